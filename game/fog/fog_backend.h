#pragma once
// Where the fog of war's passes run: on the GPU as compute programs, or on the
// CPU by the same kernels written in C++ (the fog then still works on drivers
// without compute shaders and in headless runs without any GL context).
//
// The choice is made once per fog manager, when it initialises: the CPU back
// end when the setting asks for it, or when no context with compute shaders is
// attached (desktop OpenGL below 4.3, OpenGL ES below 3.1, or none at all);
// otherwise the GPU back end.

#include "engine/core/enum_names.h"

namespace game {

enum class FogBackend { Gpu, Cpu };
constexpr auto EnumNamesOf(FogBackend) {
    using enum FogBackend;
    return engine::EnumNames<FogBackend>("FogBackend", {{Gpu, "Gpu"}, {Cpu, "Cpu"}});
}
using engine::ToString;

enum class FogBackendSetting {
    Auto,  // the GPU when it can run compute programs, else the CPU
    Gpu,   // the GPU; falls back to the CPU (with a warning) when it cannot
    Cpu,   // always the CPU
};
constexpr auto EnumNamesOf(FogBackendSetting) {
    using enum FogBackendSetting;
    return engine::EnumNames<FogBackendSetting>("FogBackendSetting",
                                                {{Auto, "Auto"}, {Gpu, "Gpu"}, {Cpu, "Cpu"}});
}

class FogBackends {
  public:
    // Process-wide; Auto until changed. Takes effect for managers initialised
    // afterwards.
    static FogBackendSetting setting();
    static void SetSetting(FogBackendSetting s);

    // A GL context is attached and runs compute programs (desktop OpenGL 4.3+
    // or OpenGL ES 3.1+).
    static bool GpuSupported();
    // The back end the setting and the attached context give now.
    static FogBackend Choose();
};

}  // namespace game
