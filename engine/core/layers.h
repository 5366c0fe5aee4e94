#pragma once
// Named object layers (0..31) and masks of them. The names come from the
// content's layer table; until it is loaded only "Default" (0) is known.
//
// The table also says which layers meet in physics (contacts and trigger
// reports): every pair meets unless a layer has a row of its own, which names
// the only layers it meets. Meeting is symmetric: two layers meet when neither
// one's row leaves the other out. A physics world starts from this matrix.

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
    // Whether colliders on the two layers meet by the table (false out of 0..31).
    static bool Meet(int layerA, int layerB);
    // The layers `layer` meets, as a mask (0 out of 0..31).
    static uint32_t MeetMask(int layer);
    // Replaces the matrix: layer i keeps only the layers of rows[i]; the result is
    // made symmetric. Missing rows meet everything.
    static void SetMeetRows(const std::vector<uint32_t>& rows);
    // Bumped whenever the names or the matrix change, so worlds can refresh.
    static unsigned version();
    // Reads {"layers": ["Default", "Ground", ...], "collisions": {"Sense": ["Hand"], ...}}
    // from a JSON file ("collisions" may be left out: every pair meets); false on
    // error (logged), the table then unchanged.
    static bool LoadTable(const std::string& path);
};

}  // namespace engine
