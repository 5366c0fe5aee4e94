// Every level map under content/levels has its scene committed under
// content/scenes, exactly as the builder makes it today. (The hub scene has no
// map: it is written by hand.)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/levelbuilder/level_map.h"
#include "tools/levelbuilder/level_scene.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CommittedScenes, EqualWhatTheBuilderMakesFromTheirMaps) {
    const fs::path content = ZR_CONTENT_DIR;
    int maps = 0;
    for (const auto& e : fs::directory_iterator(content / "levels")) {
        if (e.path().extension() != ".map") continue;
        ++maps;
        auto parsed = levelbuilder::ParseLevelMap(Read(e.path()));
        ASSERT_TRUE(parsed.map) << levelbuilder::FormatError(e.path().string(), parsed.errors[0]);
        const fs::path scene = content / "scenes" / (parsed.map->settings.scene + ".json");
        ASSERT_TRUE(fs::exists(scene)) << scene << " is missing: run zorelle_levelbuilder";
        EXPECT_EQ(Read(scene), levelbuilder::LevelSceneText(*parsed.map))
            << scene << " is out of date with " << e.path() << ": run zorelle_levelbuilder";
    }
    EXPECT_GE(maps, 5);  // Level_1 .. Level_5 (the hub scene is written by hand)
}

}  // namespace
