#include "game/fog/fog_backend.h"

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

FogBackend FogBackends::Choose() {
    return engine::compute::ChooseBackend(g_setting, "The fog of war");
}

std::shared_ptr<engine::compute::Program> FindFogProgram(FogBackend backend,
                                                         std::string_view name) {
    RegisterFogKernels();
    return engine::compute::Program::Find(backend, name);
}

}  // namespace game
