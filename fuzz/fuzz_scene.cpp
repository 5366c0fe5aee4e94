// Scene and template files as the content loader reads them: the input up to a
// line "----" is a scene, the rest a template "Fuzzed" the scene may name. The
// game's component types are registered and the real templates and assets sit
// beside it, so references into them load as in the game.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/serial/content.h"
#include "engine/serial/scene_file.h"
#include "game/shell/game_boot.h"

namespace fs = std::filesystem;

namespace {

fs::path Root() {
    static const fs::path root = [] {
        const fs::path r =
            fs::temp_directory_path() / ("zr-fuzz-scene-" + std::to_string(getpid()));
        // Components that open sound or a window find the silent and offscreen drivers.
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        const fs::path content = ZR_CONTENT_DIR;
        fs::remove_all(r);
        fs::create_directories(r / "templates");
        fs::create_directories(r / "scenes");
        for (const auto& e : fs::directory_iterator(content / "templates"))
            fs::create_symlink(e.path(), r / "templates" / e.path().filename());
        for (const auto& e : fs::directory_iterator(content))
            if (e.path().filename() != "templates" && e.path().filename() != "scenes")
                fs::create_symlink(e.path(), r / e.path().filename());
        engine::Log::SetStderr(false);
        engine::Layers::LoadTable((content / "layers.json").string());
        game::RegisterGameTypes();
        engine::Content::SetRoot(r.string());
        return r;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path root = Root();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\n----\n");
    std::ofstream(root / "scenes" / "Fuzz.json", std::ios::binary | std::ios::trunc)
        << input.substr(0, split);
    std::ofstream(root / "templates" / "Fuzzed.json", std::ios::binary | std::ios::trunc)
        << (split == std::string_view::npos ? std::string_view() : input.substr(split + 6));
    engine::Runtime rt;
    engine::SceneManager::RegisterScene("Fuzz", [&](engine::Scene& scene, std::string& error) {
        return engine::serial::LoadSceneFile((root / "scenes" / "Fuzz.json").string(), scene,
                                             &error);
    });
    const auto loaded = engine::SceneManager::LoadScene("Fuzz");
    // ZR_FUZZ_SAY=1 tells how each input fared, to check that a corpus loads.
    if (std::getenv("ZR_FUZZ_SAY"))
        std::fprintf(stderr, "%s\n", loaded ? "loaded" : loaded.error.c_str());
    return 0;
}
