#pragma once
// Where the fog of war's passes run (engine/compute/compute.h): on the GPU as
// compute programs, or on the CPU by the same kernels in C++ (the fog then
// still works on drivers without compute shaders and in headless runs without
// any GL context), and the fog's programs on either.
//
// The choice is made once per fog manager, when it initialises: the CPU back
// end when the setting asks for it, or when no context with compute shaders is
// attached; otherwise the GPU back end.

#include <memory>
#include <string_view>

#include "engine/compute/compute.h"

namespace game {

using FogBackend = engine::compute::Backend;
using FogBackendSetting = engine::compute::BackendSetting;

class FogBackends {
  public:
    // Process-wide; Auto until changed. Takes effect for managers initialised
    // afterwards.
    static FogBackendSetting setting();
    static void SetSetting(FogBackendSetting s);

    static bool GpuSupported() { return engine::compute::GpuSupported(); }
    // The back end the setting and the attached context give now.
    static FogBackend Choose();
};

// The fog's program "<name>.compute.glsl" on `backend`, with the CPU kernels
// of the fog ("CSFogOfWar", "CSUpscale", "CSLerp", "CSFogCheck", "CSBlur")
// registered first. nullptr (logged) as engine::compute::Program::Find.
std::shared_ptr<engine::compute::Program> FindFogProgram(FogBackend backend, std::string_view name);
// Registers those CPU kernels with the compute module (once; safe to repeat).
void RegisterFogKernels();

}  // namespace game
