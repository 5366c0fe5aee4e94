/*
 * Builds each icon as a list of coloured circles, rings and rectangles in a unit square, with x to
 * the right and y up. PopulateMesh asks PiecesOf for the list that matches the icon field and
 * hands it to AddIconPieces with the image's rectangle and colour. The order of the list matters:
 * later pieces lie over earlier ones, so screens follow their phone body and the slash comes last.
 */
#include "game/ui/settings_icon.h"

#include <cmath>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/icon_pieces.h"

namespace game {

using engine::Color;
using engine::ui::UiShape;

namespace {

using Piece = IconPiece;

// White, so that the image's colour shows through unchanged when it tints the piece.
constexpr Color kInk{1, 1, 1, 1};
constexpr Color kDim{0.66f, 0.69f, 0.78f, 1};  // opaque, so overlapping pieces do not show
constexpr Color kScreen{0.11f, 0.13f, 0.19f, 1};
constexpr Color kSlash{0.93f, 0.27f, 0.25f, 1};
constexpr Color kSlashEdge{0.07f, 0.08f, 0.12f, 1};

// Keeps a detail's own colour but takes over the ink's opacity; with an opaque ink the colour
// comes back as it was.
Color Faded(Color c, const Color& ink) {
    c.a *= ink.a;
    return c;
}

// A round-ended stroke from (ax, ay) to (bx, by), as overlapping dots close
// enough that the edge reads straight.
void Stroke(std::vector<Piece>& out, float ax, float ay, float bx, float by, float width, Color c) {
    // 28 steps give 29 dots, both ends included. The slash is about 1.02 long, so its dots sit
    // 0.036 apart against a width of 0.11.
    const int dots = 28;
    const float r = width * 0.5f;
    for (int i = 0; i <= dots; ++i) {
        const float t = static_cast<float>(i) / dots;
        const float x = ax + (bx - ax) * t, y = ay + (by - ay) * t;
        out.push_back({UiShape::Circle, x - r, y - r, x + r, y + r, c});
    }
}

// An arc of a circle around (cx, cy): the ring's part beyond `from` of its
// radius toward +x (right) or -x.
void Arc(std::vector<Piece>& out, float cx, float cy, float radius, float width, float from,
         bool right, Color c) {
    // The visible share runs across the ring's box: the part from `from` * radius to the radius is
    // (1 - from) / 2 of the diameter, so 0.30 shows 0.35 of it. Thickness is passed relative to
    // the radius.
    out.push_back({UiShape::Ring, cx - radius, cy - radius, cx + radius, cy + radius, c,
                   width / radius, (1 - from) * 0.5f, right});
}

// Two heads with a stem at the right of each; the beam comes down over the stem tops to join them.
void Note(std::vector<Piece>& out, Color ink) {
    out.push_back({UiShape::Circle, 0.10f, 0.10f, 0.42f, 0.34f, ink});
    out.push_back({UiShape::Rect, 0.35f, 0.22f, 0.42f, 0.86f, ink});
    out.push_back({UiShape::Circle, 0.56f, 0.18f, 0.88f, 0.42f, ink});
    out.push_back({UiShape::Rect, 0.81f, 0.30f, 0.88f, 0.86f, ink});
    out.push_back({UiShape::Rect, 0.35f, 0.73f, 0.88f, 0.88f, ink});
}

void Speaker(std::vector<Piece>& out, Color ink, bool waves) {
    out.push_back({UiShape::RoundedRect, 0.06f, 0.36f, 0.30f, 0.64f, ink, 3});
    // The cone widens from the body to the mouth in thin slices.
    const int slices = 16;
    // The cone starts at 0.27, inside the body that ends at 0.30, so no gap shows.
    const float x0 = 0.27f, x1 = 0.52f;
    for (int i = 0; i < slices; ++i) {
        const float a = x0 + (x1 - x0) * i / slices, b = x0 + (x1 - x0) * (i + 1) / slices;
        // The half height grows from about 0.154 in the first slice to 0.36 in the last; the
        // body's own is 0.14.
        const float half = 0.14f + 0.22f * (i + 1) / slices;
        out.push_back({UiShape::Rect, a, 0.5f - half, b, 0.5f + half, ink});
    }
    if (!waves) return;
    Arc(out, 0.50f, 0.5f, 0.20f, 0.065f, 0.30f, true, ink);
    Arc(out, 0.50f, 0.5f, 0.36f, 0.065f, 0.40f, true, ink);
}

void Phone(std::vector<Piece>& out, Color ink) {
    out.push_back({UiShape::RoundedRect, 0.35f, 0.12f, 0.65f, 0.88f, ink, 9});
    out.push_back({UiShape::RoundedRect, 0.39f, 0.26f, 0.61f, 0.80f, Faded(kScreen, ink), 3});
    out.push_back({UiShape::Circle, 0.475f, 0.16f, 0.525f, 0.21f, Faded(kScreen, ink)});
    for (bool right : {false, true}) {
        // The inner arc begins 0.30 * 0.66 = 0.198 from the centre, clear of the body's half width
        // of 0.15.
        Arc(out, 0.5f, 0.5f, 0.30f, 0.055f, 0.66f, right, ink);
        Arc(out, 0.5f, 0.5f, 0.44f, 0.055f, 0.68f, right, ink);
    }
}

// The wider dark stroke goes first and leaves a border of 0.04 on each side of the red one.
void Slash(std::vector<Piece>& out) {
    Stroke(out, 0.14f, 0.86f, 0.86f, 0.14f, 0.19f, kSlashEdge);
    Stroke(out, 0.14f, 0.86f, 0.86f, 0.14f, 0.11f, kSlash);
}

void Gear(std::vector<Piece>& out) {
    constexpr float kPi = 3.14159265f;
    for (int i = 0; i < 8; ++i) {
        // Eight teeth, 45 degrees apart. Each reaches from 0.28 to 0.46 from the centre, so its
        // inner end is sunk into the ring of radius 0.34.
        const float a = kPi * 0.25f * static_cast<float>(i);
        const float x = 0.5f + 0.37f * std::cos(a), y = 0.5f + 0.37f * std::sin(a);
        out.push_back({UiShape::Circle, x - 0.09f, y - 0.09f, x + 0.09f, y + 0.09f, kInk});
    }
    out.push_back({UiShape::Ring, 0.16f, 0.16f, 0.84f, 0.84f, kInk, 0.62f});
}

// A kind outside the enum gives an empty list, so nothing is drawn.
std::vector<Piece> PiecesOf(SettingsIconKind kind) {
    std::vector<Piece> out;
    switch (kind) {
        case SettingsIconKind::Music:
            Note(out, kInk);
            break;
        case SettingsIconKind::MusicOff:
            Note(out, kDim);
            Slash(out);
            break;
        case SettingsIconKind::Sound:
            Speaker(out, kInk, true);
            break;
        case SettingsIconKind::SoundOff:
            Speaker(out, kDim, true);
            Slash(out);
            break;
        case SettingsIconKind::Vibro:
            Phone(out, kInk);
            break;
        case SettingsIconKind::VibroOff:
            Phone(out, kDim);
            Slash(out);
            break;
        case SettingsIconKind::Gear:
            Gear(out);
            break;
        case SettingsIconKind::Close:
            Stroke(out, 0.2f, 0.2f, 0.8f, 0.8f, 0.14f, kInk);
            Stroke(out, 0.2f, 0.8f, 0.8f, 0.2f, 0.14f, kInk);
            break;
    }
    return out;
}

}  // namespace

void SettingsIcon::PopulateMesh(engine::ui::UiMesh& mesh, const engine::ui::UiBuildContext&) const {
    if (const engine::ui::RectTransform* rt = rectTransform())
        AddIconPieces(mesh, rt->rect(), drawnColor(), PiecesOf(icon));
}

void SettingsIcon::Reflect(engine::Reflector& r) {
    // The base goes first, so the image's own fields, such as its colour, stay available to
    // scenes.
    Image::Reflect(r);
    r.Field("icon", icon);
}

}  // namespace game
