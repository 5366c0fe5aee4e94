#pragma once
// An axis-aligned rectangle in interface units: a corner (x, y) at the bottom
// left and a size. Widths and heights may be negative after a layout squeezes
// a rectangle below zero; min and max then swap.

#include <algorithm>

#include "engine/core/math.h"

namespace engine::ui {

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    static Rect MinMax(const Vec2& min, const Vec2& max) {
        return {min.x, min.y, max.x - min.x, max.y - min.y};
    }

    Vec2 position() const { return {x, y}; }
    Vec2 size() const { return {width, height}; }
    Vec2 min() const { return {std::min(x, x + width), std::min(y, y + height)}; }
    Vec2 max() const { return {std::max(x, x + width), std::max(y, y + height)}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Inside when min <= p < max on both axes (the right and top edges belong to
    // the next rectangle, so touching tiles never both contain a point).
    bool Contains(const Vec2& p) const {
        const Vec2 lo = min(), hi = max();
        return p.x >= lo.x && p.x < hi.x && p.y >= lo.y && p.y < hi.y;
    }
    // The common part of two rectangles; zero-sized when they do not meet.
    Rect Intersect(const Rect& o) const {
        const Vec2 lo = glm::max(min(), o.min());
        const Vec2 hi = glm::max(lo, glm::min(max(), o.max()));
        return MinMax(lo, hi);
    }
    bool operator==(const Rect&) const = default;
};

}  // namespace engine::ui
