#include "engine/compute/compute.h"
#include "engine/core/log.h"
#include "engine/gpu/graphics_device.h"

namespace engine::compute {

const char* ToString(Backend b) {
    switch (b) {
        case Backend::Gpu:
            return "Gpu";
        case Backend::Cpu:
            return "Cpu";
    }
    return "?";
}

const char* ToString(BackendSetting s) {
    switch (s) {
        case BackendSetting::Auto:
            return "Auto";
        case BackendSetting::Gpu:
            return "Gpu";
        case BackendSetting::Cpu:
            return "Cpu";
    }
    return "?";
}

const char* ToString(ResourceKind k) {
    switch (k) {
        case ResourceKind::Image:
            return "image";
        case ResourceKind::Sampler:
            return "sampler";
        case ResourceKind::Buffer:
            return "buffer";
    }
    return "?";
}

const char* ToString(ParamKind k) {
    switch (k) {
        case ParamKind::Float:
            return "float";
        case ParamKind::Int:
            return "int";
        case ParamKind::Vector:
            return "vector";
    }
    return "?";
}

bool GpuSupported() {
    if (!GraphicsDevice::available()) return false;
    const GlVersion v = GraphicsDevice::info().version;
    const int need = v.es ? 31 : 43;
    return v.major * 10 + v.minor >= need;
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
