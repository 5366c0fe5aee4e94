#pragma once
// Named object layers (0..31) and masks of them. The names come from the
// content's layer table; until it is loaded only "Default" (0) is known.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Layers {
  public:
    static constexpr int kCount = 32;
    // Index of a named layer, or -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    // Name of a layer, or "" when it has none.
    static std::string LayerToName(int layer);
    // Bit mask of the named layers; unknown names are skipped with a warning.
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
    // Replaces the table: names[i] names layer i (at most kCount entries).
    static void SetNames(const std::vector<std::string>& names);
    // Reads {"layers": ["Default", "Ground", ...]} from a JSON file; false on error (logged).
    static bool LoadTable(const std::string& path);
};

}  // namespace engine
