/*
 * Builds each HUD icon as a list of flat shapes and hands it to AddIconPieces with the element's
 * rectangle and current colour. PiecesOf picks the list by kind, and its order is the drawing
 * order, back to front. Dark rims come from a larger shape drawn under a smaller one, not from a
 * stroke.
 */
#include "game/ui/hud_icon.h"

#include <initializer_list>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/icon_pieces.h"

namespace game {

using engine::Color;
using engine::ui::UiShape;

namespace {

using Piece = IconPiece;

Piece Grow(Piece p, float d) {
    p.x0 -= d;
    p.y0 -= d;
    p.x1 += d;
    p.y1 += d;
    return p;
}

// The key lying on its side: the bow on the left, the bit on the right.
void KeyPieces(std::vector<Piece>& out, Color body, Color edge) {
    // The shaft starts at 0.47, inside the bow's right edge at 0.51, so the two join without a
    // gap.
    const std::initializer_list<Piece> shape = {
        {UiShape::Ring, 0.05f, 0.27f, 0.51f, 0.73f, body, 0.5f},
        {UiShape::Rect, 0.47f, 0.45f, 0.95f, 0.55f, body},
        {UiShape::Rect, 0.70f, 0.29f, 0.78f, 0.45f, body},
        {UiShape::Rect, 0.84f, 0.33f, 0.95f, 0.45f, body},
    };
    // The outline first, so the body covers its inner half.
    for (const Piece& p : shape) {
        // Each side moves out by 0.035: the shaft's height of 0.45 to 0.55 becomes 0.415 to 0.585.
        Piece o = Grow(p, 0.035f);
        o.color = edge;
        if (p.shape == UiShape::Ring) o.param = 0.70f;  // the same hole, less the edge
        out.push_back(o);
    }
    // The bodies need a loop of their own. Pushed right after its outline, the bow would be
    // crossed by the shaft's outline.
    for (const Piece& p : shape) out.push_back(p);
}

// A value outside the enum matches no case and gives an empty list, which draws nothing.
std::vector<Piece> PiecesOf(HudIconKind kind) {
    std::vector<Piece> out;
    switch (kind) {
        case HudIconKind::Key:
            KeyPieces(out, {1.0f, 0.80f, 0.18f, 1}, {0.45f, 0.28f, 0.02f, 1});
            break;
        case HudIconKind::KeyMissing:
            KeyPieces(out, {0.16f, 0.18f, 0.24f, 0.9f}, {0.62f, 0.66f, 0.76f, 0.9f});
            break;
        case HudIconKind::Coin:
            // The second disc is inset by 0.07, which leaves a darker rim of that width. The pale
            // spot comes last, to lie on top as a highlight.
            out = {
                {UiShape::Circle, 0.0f, 0.0f, 1.0f, 1.0f, {0.62f, 0.40f, 0.03f, 1}},
                {UiShape::Circle, 0.07f, 0.07f, 0.93f, 0.93f, {1.0f, 0.80f, 0.20f, 1}},
                {UiShape::Ring, 0.2f, 0.2f, 0.8f, 0.8f, {0.86f, 0.60f, 0.08f, 1}, 0.14f},
                {UiShape::RoundedRect, 0.45f, 0.33f, 0.55f, 0.67f, {0.86f, 0.60f, 0.08f, 1}, 4},
                {UiShape::Circle, 0.22f, 0.58f, 0.38f, 0.74f, {1, 1, 0.9f, 0.55f}},
            };
            break;
        case HudIconKind::Star:
            out = {
                {UiShape::Star, 0.0f, 0.0f, 1.0f, 1.0f, {0.55f, 0.32f, 0.0f, 1}, 0.45f},
                {UiShape::Star, 0.07f, 0.07f, 0.93f, 0.93f, {1.0f, 0.82f, 0.15f, 1}, 0.45f},
                {UiShape::Star, 0.3f, 0.3f, 0.7f, 0.7f, {1.0f, 0.93f, 0.55f, 0.7f}, 0.45f},
            };
            break;
        case HudIconKind::StarEmpty:
            // The same two outer stars as in Star, so switching between the kinds changes the
            // colours but not the size.
            out = {
                {UiShape::Star, 0.0f, 0.0f, 1.0f, 1.0f, {0.34f, 0.36f, 0.46f, 1}, 0.45f},
                {UiShape::Star, 0.07f, 0.07f, 0.93f, 0.93f, {0.11f, 0.12f, 0.17f, 1}, 0.45f},
            };
            break;
        case HudIconKind::Player:
            out = {
                {UiShape::Circle, 0.0f, 0.0f, 1.0f, 1.0f, {1, 1, 1, 1}},
                {UiShape::Circle, 0.18f, 0.18f, 0.82f, 0.82f, {0.15f, 0.55f, 1.0f, 1}},
            };
            break;
    }
    return out;
}

}  // namespace

void HudIcon::PopulateMesh(engine::ui::UiMesh& mesh, const engine::ui::UiBuildContext&) const {
    if (const engine::ui::RectTransform* rt = rectTransform())
        AddIconPieces(mesh, rt->rect(), drawnColor(), PiecesOf(icon));
}

void HudIcon::Reflect(engine::Reflector& r) {
    // Without the base call only the icon field would be reflected, and Image's own fields would
    // be lost.
    Image::Reflect(r);
    r.Field("icon", icon);
}

}  // namespace game
