#pragma once
// What an interface element hands the interface renderer each frame: quads in
// the element's own space (its RectTransform's rectangle coordinates), each
// a texture region or a shape the interface shader draws with smooth edges.

#include <memory>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/ui/rect.h"

namespace engine {
class Texture;
}  // namespace engine

namespace engine::ui {

// How a quad's pixels are coloured.
enum class UiShape {
    Texture,      // the texture region times the colour (a white texel without a texture)
    Rect,         // a plain rectangle
    RoundedRect,  // param: corner radius [Units: interface units]
    Circle,       // the ellipse inscribed in the quad
    Ring,         // param: band width as a fraction of the radius [Range: 0..1]
    Star,         // five points; param: inner radius as a fraction of the outer [Range: 0..1]
    Glyph,        // the texture's red channel is the coverage (text)
};
constexpr auto EnumNamesOf(UiShape) {
    using enum UiShape;
    return EnumNames<UiShape>("UiShape", {{Texture, "Texture"},
                                          {Rect, "Rect"},
                                          {RoundedRect, "RoundedRect"},
                                          {Circle, "Circle"},
                                          {Ring, "Ring"},
                                          {Star, "Star"},
                                          {Glyph, "Glyph"}});
}
using engine::ToString;

// Partial drawing of a quad ("fill amount"), as progress bars and timers show.
enum class FillMethod {
    Horizontal,  // origin 0: from the left, 1: from the right
    Vertical,    // origin 0: from the bottom, 1: from the top
    Radial360,   // origin 0: bottom, 1: right, 2: top, 3: left; clockwise or not
};
constexpr auto EnumNamesOf(FillMethod) {
    using enum FillMethod;
    return EnumNames<FillMethod>(
        "FillMethod",
        {{Horizontal, "Horizontal"}, {Vertical, "Vertical"}, {Radial360, "Radial360"}});
}

struct UiFill {
    bool enabled = false;
    FillMethod method = FillMethod::Horizontal;
    int origin = 0;
    bool clockwise = true;
    float amount = 1;  // [Range: 0..1]
};

struct UiQuad {
    Rect rect;            // [Units: interface units] in the element's own space
    Vec4 uv{0, 0, 1, 1};  // texture region: u0, v0, u1, v1 (v up)
    Color color;          // straight (not premultiplied) alpha
    UiShape shape = UiShape::Texture;
    float param = 0;
    std::shared_ptr<Texture> texture;  // may be empty: a white texel
    UiFill fill;
};

// Per-frame facts an element may need to build its quads.
struct UiBuildContext {
    float pixelsPerUnit = 1;  // screen pixels per interface unit on this canvas
};

class UiMesh {
  public:
    void Add(UiQuad q) { quads_.push_back(std::move(q)); }
    void Clear() { quads_.clear(); }
    const std::vector<UiQuad>& quads() const { return quads_; }

  private:
    std::vector<UiQuad> quads_;
};

}  // namespace engine::ui
