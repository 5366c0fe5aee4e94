/*
 * Chooses between GPU and CPU for compute work. The Cpu setting never queries the device, Gpu
 * falls back with a warning, and Auto falls back silently.
 */
#include "engine/compute/compute.h"
#include "engine/core/log.h"
#include "engine/gpu/graphics_device.h"

namespace engine::compute {

bool GpuSupported() {
    // The features are read only after a device is known to be available.
    return GraphicsDevice::available() && GraphicsDevice::features().compute;
}

Backend ChooseBackend(BackendSetting setting, std::string_view user) {
    switch (setting) {
        case BackendSetting::Cpu:
            return Backend::Cpu;
        case BackendSetting::Gpu:
            if (GpuSupported()) return Backend::Gpu;
            Log::Warning(
                "{} was set to run on the GPU, but there is no GL context with compute shaders; it "
                "runs on the CPU.",
                user);
            return Backend::Cpu;
        case BackendSetting::Auto:
            break;
    }
    return GpuSupported() ? Backend::Gpu : Backend::Cpu;
}

}  // namespace engine::compute
