/*
 * Turns sprite definitions into the texture coordinates and pixel size used for drawing, and
 * shares sprites through a per-runtime table. The table starts out with the built-in shapes under
 * their names. Register, Unregister and Find work on that named map, while MakeShape fills a
 * separate cache keyed by shape and parameter, so its sprites have no name and are not found by
 * one.
 */
#include "engine/ui/sprite.h"

#include <map>
#include <string>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/gpu/texture.h"

namespace engine::ui {

namespace {
// Default parameters of the built-in shapes.
constexpr float kRoundedRadius = 16;
constexpr float kRingBand = 0.2f;
constexpr float kStarInner = 0.45f;

struct SpriteTable : Runtime::Service {
    std::unordered_map<std::string, std::shared_ptr<Sprite>> named;
    // The parameter is compared exactly, so 16 and 16.5 are separate entries.
    std::map<std::pair<int, float>, std::shared_ptr<Sprite>> shapes;
    SpriteTable() {
        auto add = [&](SpriteShape s, float param) {
            SpriteDef d;
            d.name = ToString(s);
            d.shape = s;
            d.param = param;
            named[d.name] = std::make_shared<Sprite>(d);
        };
        add(SpriteShape::Rect, 0);
        add(SpriteShape::RoundedRect, kRoundedRadius);
        add(SpriteShape::Circle, 0);
        add(SpriteShape::Ring, kRingBand);
        add(SpriteShape::Star, kStarInner);
    }
};
SpriteTable& Table() {
    return Runtime::Current().GetService<SpriteTable>();
}
}  // namespace

Sprite::Sprite(SpriteDef def) : def_(std::move(def)) {
    // Shape sprites keep the default full texture coordinates and the 100 x 100 size.
    if (def_.shape != SpriteShape::Texture) return;
    const Texture* t = def_.texture.get();
    // Without a texture a 1 x 1 size stands in, which avoids dividing by zero.
    const int tw = t ? t->width() : 1, th = t ? t->height() : 1;
    const int w = def_.width > 0 ? def_.width : tw;
    const int h = def_.height > 0 ? def_.height : th;
    // Example: a 64 x 32 region at (64, 0) of a 256 x 128 texture gives 0.25, 0, 0.5, 0.25.
    uv_ = {static_cast<float>(def_.x) / tw, static_cast<float>(def_.y) / th,
           static_cast<float>(def_.x + w) / tw, static_cast<float>(def_.y + h) / th};
    pixelSize_ = {static_cast<float>(w), static_cast<float>(h)};
}

UiShape Sprite::uiShape() const {
    switch (def_.shape) {
        case SpriteShape::Texture:
            return UiShape::Texture;
        case SpriteShape::Rect:
            return UiShape::Rect;
        case SpriteShape::RoundedRect:
            return UiShape::RoundedRect;
        case SpriteShape::Circle:
            return UiShape::Circle;
        case SpriteShape::Ring:
            return UiShape::Ring;
        case SpriteShape::Star:
            return UiShape::Star;
    }
    // Reached only by a value outside the enum.
    return UiShape::Rect;
}

bool Sprite::Register(std::shared_ptr<Sprite> sprite) {
    if (!sprite || sprite->name().empty()) {
        Log::Error("A sprite needs a name to be registered");
        return false;
    }
    // Replacing a name, built-in ones included, affects later lookups only; holders of the old
    // sprite keep it alive.
    Table().named[sprite->name()] = std::move(sprite);
    return true;
}

void Sprite::Unregister(std::string_view name) {
    Table().named.erase(std::string(name));
}

std::shared_ptr<Sprite> Sprite::Find(std::string_view name) {
    auto& t = Table().named;
    auto it = t.find(std::string(name));
    return it == t.end() ? nullptr : it->second;
}

std::shared_ptr<Sprite> Sprite::MakeShape(SpriteShape shape, float param) {
    auto& shapes = Table().shapes;
    // Indexing creates an empty slot on first use, which is then filled in place.
    auto& slot = shapes[{static_cast<int>(shape), param}];
    if (!slot) {
        SpriteDef d;
        d.shape = shape;
        d.param = param;
        slot = std::make_shared<Sprite>(d);
    }
    return slot;
}

}  // namespace engine::ui
