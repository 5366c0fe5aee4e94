#pragma once
// A scrolling area: dragging (or the mouse wheel) moves the content rectangle
// inside the viewport (the scroll rectangle's own, unless set); the content
// follows the finger from where it went down. With Clamped
// movement the content never leaves the viewport's edges; with Elastic it can
// be pulled past them and springs back; with inertia it glides on after a
// release, slowing down by decelerationRate per second.
//
// Put a RectMask2D on the viewport so the content outside it is not drawn, and
// a HorizontalLayoutGroup on the content to arrange a row. Buttons on the
// content still click; a drag that starts on them scrolls instead. One pointer
// drags it at a time: a second finger's drag is ignored until the first lifts.

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect.h"

namespace engine::ui {

class RectTransform;

enum class MovementType { Unrestricted, Elastic, Clamped };
constexpr auto EnumNamesOf(MovementType) {
    using enum MovementType;
    return EnumNames<MovementType>(
        "MovementType",
        {{Unrestricted, "Unrestricted"}, {Elastic, "Elastic"}, {Clamped, "Clamped"}});
}
using engine::ToString;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  public:
    ScrollRect();

    RectTransform* content() const;
    void SetContent(RectTransform* rt);
    // nullptr: the scroll rectangle's own.
    RectTransform* viewport() const;
    void SetViewport(RectTransform* rt);
    bool horizontal() const { return horizontal_; }
    void SetHorizontal(bool on) { horizontal_ = on; }
    bool vertical() const { return vertical_; }
    void SetVertical(bool on) { vertical_ = on; }
    MovementType movementType() const { return movement_; }
    void SetMovementType(MovementType m) { movement_ = m; }
    float elasticity() const { return elasticity_; }  // [Units: s] spring-back time
    void SetElasticity(float s) { elasticity_ = s; }
    bool inertia() const { return inertia_; }
    void SetInertia(bool on) { inertia_ = on; }
    float decelerationRate() const { return deceleration_; }  // [Range: 0..1] speed kept per second
    void SetDecelerationRate(float r) { deceleration_ = r; }
    float scrollSensitivity() const {
        return sensitivity_;
    }  // [Units: interface units per wheel step]
    void SetScrollSensitivity(float s) { sensitivity_ = s; }

    // Content velocity. [Units: interface units / s]
    Vec2 velocity() const { return velocity_; }
    void SetVelocity(const Vec2& v) { velocity_ = v; }
    // 0: the content's left edge at the viewport's left, 1: its right edge at
    // the viewport's right. 0 when the content is not wider than the viewport.
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v);
    void StopMovement() { velocity_ = {0, 0}; }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void LateUpdate() override;
    void OnDisable() override;
    void Reflect(Reflector& r) override;

  private:
    // The content's bounds in the viewport's space.
    Rect ContentBounds() const;
    Rect ViewBounds() const;
    // How far the content must move to be back inside the limits.
    Vec2 CalculateOffset(const Vec2& delta) const;
    void MoveContentTo(Vec2 anchored);
    bool ViewportLocalPoint(const PointerEventData& e, const Vec2& screen, Vec2& out) const;

    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    bool horizontal_ = true;
    bool vertical_ = false;
    MovementType movement_ = MovementType::Elastic;
    float elasticity_ = 0.1f;
    bool inertia_ = true;
    float deceleration_ = 0.135f;
    float sensitivity_ = 40;

    Vec2 velocity_{0, 0};
    bool dragging_ = false;
    int dragPointer_ = -1;  // the pointer dragging it
    Vec2 pointerStartLocal_{0, 0};
    Vec2 contentStart_{0, 0};
    Vec2 prevContentPos_{0, 0};
    bool hasPrev_ = false;
};

}  // namespace engine::ui
