#pragma once
// Icons drawn from flat shapes instead of textures: each icon is a list of
// pieces laid out in a unit square and scaled into the largest centred square
// of the element's rectangle, so an icon keeps its proportions at any size.

#include <span>

#include "engine/core/math.h"
#include "engine/ui/ui_mesh.h"

namespace game {

// One shape of an icon in the unit square (0..1 on both axes, y up).
struct IconPiece {
    engine::ui::UiShape shape;
    float x0, y0, x1, y1;
    engine::Color color;
    // The shape's parameter (ring thickness, star depth...); a RoundedRect's
    // corner radius is given for an icon 100 interface units wide.
    float param = 0;
    // > 0: keep only this fraction of the quad's width, from the left (or the
    // right with keepFromRight): how arcs are cut from rings.
    float keep = 0;
    bool keepFromRight = false;
};

// Adds the pieces, in order (later ones cover earlier ones), fitted into
// `rect` and multiplied by `tint`.
void AddIconPieces(engine::ui::UiMesh& mesh, const engine::ui::Rect& rect, engine::Color tint,
                   std::span<const IconPiece> pieces);

}  // namespace game
