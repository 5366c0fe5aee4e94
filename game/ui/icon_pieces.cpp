/*
 * Converts unit-square pieces to mesh quads: a centred square is fitted first, then each piece is
 * scaled, tinted and, where asked, cut by a horizontal fill.
 */
#include "game/ui/icon_pieces.h"

#include <algorithm>
#include <cmath>

namespace game {

void AddIconPieces(engine::ui::UiMesh& mesh, const engine::ui::Rect& rect, engine::Color tint,
                   std::span<const IconPiece> pieces) {
    // A 200 by 100 rectangle gives a side of 100, centred with 50 left free at either end.
    const float side = std::min(std::abs(rect.width), std::abs(rect.height));
    const engine::Vec2 c = rect.center();
    const float x0 = c.x - side * 0.5f, y0 = c.y - side * 0.5f;
    for (const IconPiece& p : pieces) {
        engine::ui::UiQuad q;
        q.rect = {x0 + p.x0 * side, y0 + p.y0 * side, (p.x1 - p.x0) * side, (p.y1 - p.y0) * side};
        q.color = {p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b, p.color.a * tint.a};
        q.shape = p.shape;
        // A corner of 4 becomes 2 on a side of 50; other parameters pass unscaled.
        q.param = p.shape == engine::ui::UiShape::RoundedRect ? p.param * side / 100.0f : p.param;
        if (p.keep > 0) {
            q.fill.enabled = true;
            q.fill.method = engine::ui::FillMethod::Horizontal;
            q.fill.origin = p.keepFromRight ? 1 : 0;
            q.fill.amount = p.keep;
        }
        mesh.Add(std::move(q));
    }
}

}  // namespace game
