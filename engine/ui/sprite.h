#pragma once
// Sprites: what an Image shows. Either a region of a texture (icons painted
// by code into a Texture2D) or a shape the interface shader draws at any size
// with smooth edges (plain, rounded and round panels, rings, stars).
//
// Sprites are shared and immutable once made. The per-runtime library finds
// them by name for scene files; the built-in shapes "Rect", "RoundedRect",
// "Circle", "Ring" and "Star" are always there.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/ui/ui_mesh.h"

namespace engine {
class Texture;
}  // namespace engine

namespace engine::ui {

enum class SpriteShape { Texture, Rect, RoundedRect, Circle, Ring, Star };
constexpr auto EnumNamesOf(SpriteShape) {
    using enum SpriteShape;
    return EnumNames<SpriteShape>("SpriteShape", {{Texture, "Texture"},
                                                  {Rect, "Rect"},
                                                  {RoundedRect, "RoundedRect"},
                                                  {Circle, "Circle"},
                                                  {Ring, "Ring"},
                                                  {Star, "Star"}});
}
using engine::ToString;

struct SpriteDef {
    std::string name;  // may be empty for a sprite kept only by its users
    SpriteShape shape = SpriteShape::Rect;
    std::shared_ptr<Texture> texture;  // Texture shape only; empty draws white
    // The texture region in pixels, origin bottom left; zero size: the whole texture.
    int x = 0, y = 0, width = 0, height = 0;
    // RoundedRect: corner radius [Units: interface units] [Limit: >= 0]
    // Ring: band width as a fraction of the radius [Range: 0..1]
    // Star: inner radius as a fraction of the outer [Range: 0..1]
    float param = 0;
};

class Sprite {
  public:
    explicit Sprite(SpriteDef def);

    const std::string& name() const { return def_.name; }
    SpriteShape shape() const { return def_.shape; }
    const std::shared_ptr<Texture>& texture() const { return def_.texture; }
    float param() const { return def_.param; }
    Vec4 uv() const { return uv_; }  // u0, v0, u1, v1
    // The region's size in pixels (the shape sprites: 100 x 100).
    Vec2 pixelSize() const { return pixelSize_; }
    // How a quad of this sprite is drawn.
    UiShape uiShape() const;

    // ---- the per-runtime library ----
    // Adds or replaces a named sprite; an unnamed one is refused (logged).
    static bool Register(std::shared_ptr<Sprite> sprite);
    static void Unregister(std::string_view name);
    // The named sprite, or nullptr.
    static std::shared_ptr<Sprite> Find(std::string_view name);
    // A shape sprite with a parameter (shared per shape and parameter).
    static std::shared_ptr<Sprite> MakeShape(SpriteShape shape, float param);

  private:
    SpriteDef def_;
    Vec4 uv_{0, 0, 1, 1};
    Vec2 pixelSize_{100, 100};
};

}  // namespace engine::ui
