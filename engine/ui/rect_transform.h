#pragma once
// The rectangle of an interface element, as a component beside the object's
// Transform. The rectangle is laid out inside the parent's rectangle (an
// object whose parent has no RectTransform is laid out around the parent's
// origin):
//
//   anchor corners  = parent rect min + parent rect size * anchorMin / anchorMax
//   size            = anchor corners' distance + sizeDelta
//   pivot position  = anchors interpolated by the pivot + anchoredPosition
//
// The pivot position is written into the Transform's local x and y (z is left
// alone), so world positions, rotations and scales of the hierarchy apply as
// for any object. Moving the Transform directly (a tween, a drag) is read back
// as a change of anchoredPosition; resizing a parent keeps the children's
// anchoredPosition and moves them with their anchors.
//
// Units are the canvas's interface units: a screen-overlay canvas maps one unit
// to scaleFactor pixels.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/rect.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace engine::ui {

class RectTransform : public Component {
  public:
    RectTransform();

    enum class Axis { Horizontal, Vertical };

    Vec2 anchorMin() const { return anchorMin_; }  // [Range: 0..1 of the parent]
    void SetAnchorMin(const Vec2& v);
    Vec2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(const Vec2& v);
    void SetAnchors(const Vec2& min, const Vec2& max);
    Vec2 pivot() const { return pivot_; }  // [Range: 0..1 of the own rectangle]
    void SetPivot(const Vec2& v);
    // The pivot relative to the anchors' reference point. [Units: interface units]
    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(const Vec2& v);
    // Size beyond the anchors' distance (the plain size when both anchors meet).
    Vec2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(const Vec2& v);
    // Sets the size along one axis, keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The rectangle in the object's own space, the pivot at the origin.
    Rect rect() const;
    // The rectangle of the parent's RectTransform, or an empty one at the origin.
    Rect parentRect() const;
    // World positions of the corners: bottom left, top left, top right, bottom right.
    void GetWorldCorners(Vec3 corners[4]) const;
    // World position of the pivot with the layout applied.
    Vec3 position() const;
    // Places the pivot at a world position (kept as a new anchoredPosition).
    void SetPosition(const Vec3& world);

    // The parent's RectTransform, or nullptr.
    RectTransform* parentRectTransform() const;

    // Writes pending layout into the Transforms of this element's ancestors and
    // itself, top down.
    void UpdateLayout() const;
    // The same for `root` and everything below it.
    static void UpdateTree(GameObject& root);

    void Reflect(Reflector& r) override;
    void Awake() override;
    // An element that comes on is laid out at once with everything below it:
    // the interface's layout pass leaves switched-off parts alone.
    void OnEnable() override;

  private:
    void Sync() const;
    // Sync with the parent's rectangle already known (an empty one at the
    // origin when the parent has no RectTransform).
    void SyncIn(const Rect& parent) const;
    // Syncs everything below `go`, whose own rectangle is `goRect` (nullptr:
    // `go` has no RectTransform), top down.
    static void SyncBelow(GameObject& go, const Rect* goRect);
    void SetAndPropagate();
    Rect RectIn(const Vec2& parentSize) const;
    Vec2 ReferencePointIn(const Rect& parent) const;

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    // The layout's memory of what it last wrote, to tell its own moves of the
    // Transform from everybody else's.
    mutable Vec2 anchoredPosition_{0, 0};
    mutable Vec3 written_{0, 0, 0};
    mutable Handle writtenParent_{};
    mutable bool synced_ = false;
};

}  // namespace engine::ui
