// zorelle_levelbuilder: turns level maps into level scene files.
//
//   zorelle_levelbuilder [--check] [--content DIR] [MAP ...]
//
// Without MAP arguments every content/levels/*.map is built. Scenes are written
// to <content>/scenes/<scene name>.json. With --check nothing is written: the
// exit code is 1 when a committed scene differs from what its map gives today.
// Either way every map is checked first (level_map.h lists the checks: the
// pick-ups, the companion and the exit reachable from the player, every
// monster's patrol rooms reachable from it); a map that fails is reported line
// by line and the exit code is 2.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/levelbuilder/level_map.h"
#include "tools/levelbuilder/level_scene.h"

namespace fs = std::filesystem;

namespace {

bool ReadFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

int Usage() {
    std::cerr << "usage: zorelle_levelbuilder [--check] [--content DIR] [MAP ...]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    fs::path content = ZR_CONTENT_DIR;
    std::vector<fs::path> maps;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--check")
            check = true;
        else if (a == "--content" && i + 1 < argc)
            content = argv[++i];
        else if (a == "--help" || a == "-h")
            return Usage(), 0;
        else if (!a.empty() && a[0] == '-')
            return Usage();
        else
            maps.emplace_back(a);
    }
    if (maps.empty()) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(content / "levels", ec))
            if (e.path().extension() == ".map") maps.push_back(e.path());
        if (ec) {
            std::cerr << "cannot read " << (content / "levels") << ": " << ec.message() << "\n";
            return 2;
        }
        std::sort(maps.begin(), maps.end());
    }
    int failed = 0, stale = 0;
    for (const fs::path& mapPath : maps) {
        std::string text;
        if (!ReadFile(mapPath, text)) {
            std::cerr << mapPath.string() << ": cannot be read\n";
            ++failed;
            continue;
        }
        auto parsed = levelbuilder::ParseLevelMap(text);
        if (!parsed.map) {
            for (const auto& e : parsed.errors)
                std::cerr << levelbuilder::FormatError(mapPath.string(), e) << "\n";
            ++failed;
            continue;
        }
        const std::string scene = levelbuilder::LevelSceneText(*parsed.map);
        const fs::path out = content / "scenes" / (parsed.map->settings.scene + ".json");
        // The map checks keep the name plain; the builder writes nowhere else even so.
        if (out.parent_path() != content / "scenes" || out.filename() == ".json") {
            std::cerr << mapPath.string() << ": the scene name '" << parsed.map->settings.scene
                      << "' is no file name in " << (content / "scenes").string() << "\n";
            ++failed;
            continue;
        }
        if (check) {
            std::string committed;
            if (!ReadFile(out, committed) || committed != scene) {
                std::cerr << out.string() << ": differs from " << mapPath.string() << "\n";
                ++stale;
            }
            continue;
        }
        std::ofstream o(out, std::ios::binary);
        o << scene;
        if (!o) {
            std::cerr << out.string() << ": cannot be written\n";
            ++failed;
            continue;
        }
        std::cout << mapPath.string() << " -> " << out.string() << "\n";
    }
    return failed ? 2 : stale ? 1 : 0;
}
