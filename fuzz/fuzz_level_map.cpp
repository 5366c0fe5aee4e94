// Level maps as the level builder reads them; a map that passes its checks is
// turned into its scene text as well.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/levelbuilder/level_map.h"
#include "tools/levelbuilder/level_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parsed =
        levelbuilder::ParseLevelMap(std::string_view(reinterpret_cast<const char*>(data), size));
    if (parsed.map) (void)levelbuilder::LevelSceneText(*parsed.map);
    return 0;
}
