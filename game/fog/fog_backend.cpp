/*
 * Keeps the process-wide setting and resolves it against the attached GL context whenever Choose
 * is called; no answer is cached, so a later call can give another one.
 */
#include "game/fog/fog_backend.h"

#include "engine/core/log.h"
#include "engine/gpu/graphics_device.h"

namespace game {

namespace {
FogBackendSetting g_setting = FogBackendSetting::Auto;
}  // namespace

FogBackendSetting FogBackends::setting() {
    return g_setting;
}

void FogBackends::SetSetting(FogBackendSetting s) {
    g_setting = s;
}

bool FogBackends::GpuSupported() {
    if (!engine::GraphicsDevice::available()) return false;
    const engine::GlVersion v = engine::GraphicsDevice::info().version;
    // Versions are compared as major * 10 + minor: desktop 4.2 gives 42 and fails against 43,
    // while ES 3.2 gives 32 and passes against 31.
    const int need = v.es ? 31 : 43;
    return v.major * 10 + v.minor >= need;
}

FogBackend FogBackends::Choose() {
    switch (g_setting) {
        case FogBackendSetting::Cpu:
            return FogBackend::Cpu;
        case FogBackendSetting::Gpu:
            if (GpuSupported()) return FogBackend::Gpu;
            engine::Log::Warning(
                "The fog of war was set to run on the GPU, but there is no GL context with compute "
                "shaders; it runs on the CPU.");
            return FogBackend::Cpu;
        case FogBackendSetting::Auto:
            break;
    }
    return GpuSupported() ? FogBackend::Gpu : FogBackend::Cpu;
}

}  // namespace game
