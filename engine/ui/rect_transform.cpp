/*
 * Computes interface rectangles from anchors, pivot and size, and keeps each Transform's local x
 * and y in step with them. SyncIn is the centre: it first reads back moves made directly on the
 * Transform, then writes the laid-out position. The layout passes call it from the top down,
 * handing each element its parent's rectangle. Setters settle pending layout, change a field and
 * then propagate to the children. Const getters such as anchoredPosition() also run the layout, so
 * they may write Transforms.
 */
#include "engine/ui/rect_transform.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/ui/ui_types.h"

namespace engine::ui {

RectTransform::RectTransform() {
    RegisterUiTypes();
}

RectTransform* RectTransform::parentRectTransform() const {
    GameObject* go = gameObject();
    GameObject* parent = go ? go->parent() : nullptr;
    return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::parentRect() const {
    const RectTransform* p = parentRectTransform();
    return p ? p->rect() : Rect{};
}

// Climbs the whole chain of parents on each call, which is why the layout passes carry sizes down
// through RectIn instead.
Rect RectTransform::rect() const {
    return RectIn(parentRect().size());
}

Rect RectTransform::RectIn(const Vec2& parentSize) const {
    // In a parent 200 wide, anchors 0 to 1 with sizeDelta -20 give a width of 180; a pivot of 0.5
    // then puts x at -90.
    const Vec2 size = (anchorMax_ - anchorMin_) * parentSize + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vec2 RectTransform::ReferencePointIn(const Rect& p) const {
    // With anchors that meet, the pivot drops out: anchor (0, 1) is the parent's top left corner
    // whatever the pivot.
    const Vec2 anchor = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
    return p.position() + p.size() * anchor;
}

void RectTransform::Sync() const {
    SyncIn(parentRect());
}

void RectTransform::SyncIn(const Rect& parent) const {
    GameObject* go = gameObject();
    if (!go) return;
    Transform& t = go->transform();
    GameObject* parentObject = go->parent();
    const Handle parentHandle = parentObject ? parentObject->GetHandle() : Handle{};
    const Vec3 local = t.localPosition();
    const Vec2 ref = ReferencePointIn(parent);
    // Before the first sync written_ means nothing, so the fields win over the Transform's
    // position.
    if (synced_) {
        if (parentHandle != writtenParent_) {
            // Re-parented: the Transform already holds the pose the move chose.
            anchoredPosition_ = Vec2(local) - ref;
        } else if (local != written_) {
            // Somebody moved the Transform since the last layout.
            anchoredPosition_ += Vec2(local) - Vec2(written_);
        }
    }
    const Vec3 want(ref + anchoredPosition_, local.z);
    if (want != local) t.SetLocalPosition(want);
    written_ = want;
    writtenParent_ = parentHandle;
    synced_ = true;
}

// A rectangle depends only on the rectangles above it, never on positions, so
// one pass from the top hands each element its parent's rectangle: every
// element is looked at once, however deep the tree. Switched-off parts (the
// closed panels, most of an interface) are left out: they are laid out when
// they come on (OnEnable).
void RectTransform::SyncBelow(GameObject& go, const Rect* goRect) {
    // Below an object without a rectangle the anchors have no effect: the reference point is the
    // origin and the size is sizeDelta.
    const Rect none{};
    const Rect& parent = goRect ? *goRect : none;
    for (int i = 0; i < go.childCount(); ++i) {
        GameObject* child = go.GetChild(i);
        if (!child->activeSelf()) continue;
        if (const auto* rt = child->GetComponent<RectTransform>()) {
            rt->SyncIn(parent);
            const Rect own = rt->RectIn(parent.size());
            SyncBelow(*child, &own);
        } else {
            SyncBelow(*child, nullptr);
        }
    }
}

void RectTransform::UpdateLayout() const {
    // Collected from this element upwards and walked in reverse, because each rectangle needs its
    // parent's size first.
    std::vector<const RectTransform*> chain;
    for (const RectTransform* r = this; r; r = r->parentRectTransform()) chain.push_back(r);
    // The topmost element's parent has no rectangle.
    Rect parent{};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->SyncIn(parent);
        parent = (*it)->RectIn(parent.size());
    }
}

void RectTransform::UpdateTree(GameObject& root) {
    if (auto* rt = root.GetComponent<RectTransform>()) {
        rt->UpdateLayout();
        const Rect own = rt->rect();
        SyncBelow(root, &own);
    } else {
        SyncBelow(root, nullptr);
    }
}

void RectTransform::SetAndPropagate() {
    const Rect parent = parentRect();
    SyncIn(parent);
    GameObject* go = gameObject();
    if (!go) return;
    // A child element's layout settles this element's ancestors too: they are
    // laid out whenever an element below them is.
    for (int i = 0; i < go->childCount(); ++i) {
        if (!go->GetChild(i)->GetComponent<RectTransform>()) continue;
        if (const RectTransform* above = parentRectTransform()) above->UpdateLayout();
        break;
    }
    const Rect own = RectIn(parent.size());
    SyncBelow(*go, &own);
}

Vec2 RectTransform::anchoredPosition() const {
    UpdateLayout();
    return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(const Vec2& v) {
    // Takes in a pending Transform move before comparing and assigning; otherwise the next SyncIn
    // would add that move on top of v.
    UpdateLayout();
    if (anchoredPosition_ == v) return;
    anchoredPosition_ = v;
    SetAndPropagate();
}

void RectTransform::SetAnchorMin(const Vec2& v) {
    SetAnchors(v, anchorMax_);
}
void RectTransform::SetAnchorMax(const Vec2& v) {
    SetAnchors(anchorMin_, v);
}

void RectTransform::SetAnchors(const Vec2& min, const Vec2& max) {
    if (anchorMin_ == min && anchorMax_ == max) return;
    // Settles with the old anchors first, since a pending change of parent is resolved against the
    // reference point they give.
    UpdateLayout();
    anchorMin_ = min;
    anchorMax_ = max;
    SetAndPropagate();
}

void RectTransform::SetPivot(const Vec2& v) {
    if (pivot_ == v) return;
    UpdateLayout();
    pivot_ = v;
    SetAndPropagate();
}

void RectTransform::SetSizeDelta(const Vec2& v) {
    if (sizeDelta_ == v) return;
    UpdateLayout();
    sizeDelta_ = v;
    SetAndPropagate();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = axis == Axis::Horizontal ? 0 : 1;
    // With anchors 0 to 1 in a parent 200 wide, asking for 150 stores a sizeDelta of -50. A later
    // resize of the parent still changes the size.
    const float anchorsSpan = (anchorMax_[i] - anchorMin_[i]) * parentRect().size()[i];
    Vec2 d = sizeDelta_;
    d[i] = size - anchorsSpan;
    SetSizeDelta(d);
}

void RectTransform::GetWorldCorners(Vec3 corners[4]) const {
    UpdateLayout();
    const Rect r = rect();
    // The component must be on an object here; the corners then follow its rotation and scale.
    const Transform& t = gameObject()->transform();
    corners[0] = t.TransformPoint({r.x, r.y, 0});
    corners[1] = t.TransformPoint({r.x, r.y + r.height, 0});
    corners[2] = t.TransformPoint({r.x + r.width, r.y + r.height, 0});
    corners[3] = t.TransformPoint({r.x + r.width, r.y, 0});
}

Vec3 RectTransform::position() const {
    UpdateLayout();
    return gameObject()->transform().position();
}

void RectTransform::SetPosition(const Vec3& world) {
    // Brings the ancestors and written_ up to date first, so that SyncIn sees the new position as
    // one move and turns it into anchoredPosition.
    UpdateLayout();
    gameObject()->transform().SetPosition(world);
    SetAndPropagate();
}

void RectTransform::Awake() {
    SetAndPropagate();
}

void RectTransform::OnEnable() {
    UpdateLayout();
    GameObject* go = gameObject();
    if (!go) return;
    const Rect own = rect();
    SyncBelow(*go, &own);
}

void RectTransform::Reflect(Reflector& r) {
    // Takes in direct Transform moves, so that the saved anchoredPosition matches what is on
    // screen.
    if (r.mode() == Reflector::Mode::Save) UpdateLayout();
    r.Field("anchorMin", anchorMin_);
    r.Field("anchorMax", anchorMax_);
    r.Field("pivot", pivot_);
    r.Field("anchoredPosition", anchoredPosition_);
    r.Field("sizeDelta", sizeDelta_);
    // Loaded fields are the truth for the next layout, whatever the Transform holds.
    if (r.mode() == Reflector::Mode::Load) synced_ = false;
}

}  // namespace engine::ui
