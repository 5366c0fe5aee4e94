#pragma once
// Private to engine/gpu: the by-name cache that Shader::Find and
// ComputeProgram::Find share. Programs belong to the GL context, so the cache
// empties itself when the context goes; a program that failed to load or
// build is cached as empty too, so the error shows once, not once a frame.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/shader.h"

namespace engine::gpu_internal {

template <class Program>
class ProgramCache {
  public:
    // `kind` names the program in errors ("Shader"); `extension` is the
    // library file's suffix (".shader.glsl"); `clearOnDetach` empties this
    // cache (installed as the context's detach hook at the first Find).
    ProgramCache(const char* kind, const char* extension, void (*clearOnDetach)())
        : kind_(kind), extension_(extension), clearOnDetach_(clearOnDetach) {}

    // The cached program, else one built by `build(name, source, error)` from
    // the library's file; empty (with an error logged) without a GL context,
    // without the file or when the build fails.
    template <class Build>
    std::shared_ptr<Program> Find(std::string_view name, Build&& build) {
        if (!GraphicsDevice::available()) {
            Log::Error("{} '{}': no GL context", kind_, name);
            return nullptr;
        }
        if (!hooked_) {
            GraphicsDevice::AddDetachHook(clearOnDetach_);
            hooked_ = true;
        }
        if (auto it = byName_.find(name); it != byName_.end()) return it->second;
        std::string source, error;
        std::shared_ptr<Program> p;
        if (!ShaderLibrary::Load(std::string(name) + extension_, source, error))
            Log::Error("{} '{}' not found: {}", kind_, name, error);
        else
            p = build(std::string(name), source, error);
        byName_.emplace(std::string(name), p);
        return p;
    }
    void Clear() { byName_.clear(); }

  private:
    const char* kind_;
    const char* extension_;
    void (*clearOnDetach_)();
    bool hooked_ = false;
    std::map<std::string, std::shared_ptr<Program>, std::less<>> byName_;
};

}  // namespace engine::gpu_internal
