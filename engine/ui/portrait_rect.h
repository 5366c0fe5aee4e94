#pragma once
// A second layout of an element for screens taller than wide: while the
// screen is portrait the element's RectTransform takes these anchors, pivot,
// anchored position and size delta; on a landscape (or square) screen it has
// the ones it was authored or last given there. The switch happens in the
// interface pass's layout, before the frame's input, so the element never
// shows a frame in the other orientation's place.
//
// Fields left at their defaults copy nothing: each `use` flag says which of
// the rectangle's values the portrait layout replaces.

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine::ui {

class PortraitRect : public Component {
  public:
    // The rectangle's values on a portrait screen. [Units: as RectTransform's]
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    bool useAnchors = true;  // anchorMin and anchorMax
    bool usePivot = true;
    bool usePosition = true;  // anchoredPosition
    bool useSize = true;      // sizeDelta

    // Lays the element out for a screen of `screen` pixels (portrait when
    // taller than wide). Called for every enabled one by the interface pass.
    void Apply(const Vec2& screen);
    // Whether the portrait layout is the one in place.
    bool portraitApplied() const { return portrait_; }

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;  // gives the element its landscape layout back

  private:
    void Swap(bool portrait);

    bool portrait_ = false;
    // The landscape values, kept while the portrait ones are in place.
    Vec2 keptMin_{0, 0}, keptMax_{0, 0}, keptPivot_{0, 0}, keptPosition_{0, 0}, keptSize_{0, 0};
};

}  // namespace engine::ui
