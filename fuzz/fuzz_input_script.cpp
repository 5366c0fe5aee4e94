// Scripted input files (--input) as the app reads them before a run; the
// events that load are applied as the run would.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/app.h"
#include "engine/platform/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("zr-fuzz-input-" + std::to_string(getpid())))
            .string();
    engine::Log::SetStderr(false);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::vector<engine::ScriptedInput> script;
    std::string error;
    if (!engine::LoadScriptedInput(path, script, error)) return 0;
    engine::Runtime rt;
    engine::Input::NewFrame();
    for (const engine::ScriptedInput& e : script) e.apply();
    return 0;
}
