/*
 * Moves a content rectangle inside a viewport in response to drags, the wheel and its own
 * velocity. A drag records where pointer and content started, and each drag event places the
 * content from those two points. CalculateOffset measures, in the viewport's space, how far a
 * planned position lies outside the limits. LateUpdate springs back or glides the content while
 * nothing drags it, and during a drag it samples the velocity that the glide starts from after
 * release.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/ui_types.h"

namespace engine::ui {

ScrollRect::ScrollRect() {
    RegisterUiTypes();
}

namespace {
// How far content pulled `overStretch` past an edge is drawn: less and less
// the further it is pulled, never more than the view's size.
float RubberDelta(float overStretch, float viewSize) {
    if (viewSize <= 0) return 0;
    const float s = std::abs(overStretch);
    // With a view of 200 and a pull of 100 this gives (1 - 1 / 1.275) * 200, about 43. The sign of
    // the pull is kept.
    return (1 - 1 / (s * 0.55f / viewSize + 1)) * viewSize * (overStretch < 0 ? -1.0f : 1.0f);
}

// Critically damped spring toward `target` over about `smoothTime` seconds.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when the smoothing time is zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    // Polynomial approximation of exp(-x), which stays stable for large time steps.
    const float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Both sides true means it overshot from below, both false that it reached or passed the
    // target from above. Either way it lands exactly on the target with no velocity, so the spring
    // does not oscillate.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0;
    }
    return out;
}
}  // namespace

RectTransform* ScrollRect::content() const {
    return content_.Get();
}
void ScrollRect::SetContent(RectTransform* rt) {
    content_ = Ref<RectTransform>(rt);
}

RectTransform* ScrollRect::viewport() const {
    if (RectTransform* v = viewport_.Get()) return v;
    return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
}
void ScrollRect::SetViewport(RectTransform* rt) {
    viewport_ = Ref<RectTransform>(rt);
}

Rect ScrollRect::ViewBounds() const {
    const RectTransform* v = viewport();
    return v ? v->rect() : Rect{};
}

Rect ScrollRect::ContentBounds() const {
    const RectTransform* c = content();
    const RectTransform* v = viewport();
    if (!c || !v) return {};
    Vec3 corners[4];
    c->GetWorldCorners(corners);
    v->UpdateLayout();
    const Transform& vt = v->gameObject()->transform();
    // Starts inverted, so the first corner replaces both limits. All four corners are needed
    // because the content may be rotated or scaled relative to the viewport.
    Vec2 lo(1e30f), hi(-1e30f);
    for (const Vec3& w : corners) {
        const Vec2 p(vt.InverseTransformPoint(w));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Content smaller than the view counts as the view's size around its pivot,
    // so it rests at its pivot side instead of sliding freely.
    const Rect view = ViewBounds();
    // Example: a view 300 wide and content 100 wide leave 200. Pivot x = 0 adds all of it on the
    // right, so the left edges line up at rest; pivot x = 0.5 adds 100 on each side.
    const Vec2 excess = view.size() - (hi - lo);
    const Vec2 pivot = c->pivot();
    if (excess.x > 0) {
        lo.x -= excess.x * pivot.x;
        hi.x += excess.x * (1 - pivot.x);
    }
    if (excess.y > 0) {
        lo.y -= excess.y * pivot.y;
        hi.y += excess.y * (1 - pivot.y);
    }
    return Rect::MinMax(lo, hi);
}

// `delta` is a move not yet made, so callers can test a position before applying it. Disabled axes
// report 0.
Vec2 ScrollRect::CalculateOffset(const Vec2& delta) const {
    Vec2 offset(0, 0);
    if (movement_ == MovementType::Unrestricted) return offset;
    const Rect content = ContentBounds();
    const Rect view = ViewBounds();
    const Vec2 lo = content.min() + delta, hi = content.max() + delta;
    for (int i = 0; i < 2; ++i) {
        if ((i == 0 && !horizontal_) || (i == 1 && !vertical_)) continue;
        // Negative when a gap opens at the min edge: view 0..100 and content 10..210 give -10.
        // Content ending at 90 gives maxOffset = 10 instead. ContentBounds is at least as large as
        // the view, so both gaps cannot occur together. The tolerance keeps rounding noise from
        // counting as out of bounds.
        const float minOffset = view.min()[i] - lo[i];
        const float maxOffset = view.max()[i] - hi[i];
        if (minOffset < -0.001f)
            offset[i] = minOffset;
        else if (maxOffset > 0.001f)
            offset[i] = maxOffset;
    }
    return offset;
}

void ScrollRect::MoveContentTo(Vec2 anchored) {
    RectTransform* c = content();
    if (!c) return;
    const Vec2 now = c->anchoredPosition();
    // A disabled axis keeps its present value, so callers may compute both axes freely.
    if (!horizontal_) anchored.x = now.x;
    if (!vertical_) anchored.y = now.y;
    c->SetAnchoredPosition(anchored);
}

bool ScrollRect::ViewportLocalPoint(const PointerEventData& e, const Vec2& screen,
                                    Vec2& out) const {
    const RectTransform* v = viewport();
    // The press camera serves both the start and the current position, which keeps the two points
    // comparable.
    return v && RectTransformUtility::ScreenPointToLocalPointInRectangle(*v, screen,
                                                                         e.pressEventCamera, out);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    // Stops a running glide even if no drag follows.
    velocity_ = {0, 0};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (dragging_ && e.pointerId != dragPointer_) return;
    // From where the finger went down, so the drag threshold is not lost.
    if (!content() || !ViewportLocalPoint(e, e.pressPosition, pointerStartLocal_)) return;
    // The drag is marked as running only once both start points are known; OnDrag relies on them.
    contentStart_ = content()->anchoredPosition();
    dragging_ = true;
    dragPointer_ = e.pointerId;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    Vec2 local;
    if (!dragging_ || e.pointerId != dragPointer_ || !content() ||
        !ViewportLocalPoint(e, e.position, local))
        return;
    // Computed from the start of the drag, not added up per event, so limiting the content never
    // makes it drift away from the finger.
    Vec2 position = contentStart_ + (local - pointerStartLocal_);
    // The content's bounds reflect its present position, so the planned position is passed as a
    // difference from it.
    const Vec2 offset = CalculateOffset(position - content()->anchoredPosition());
    position += offset;
    if (movement_ == MovementType::Elastic) {
        const Rect view = ViewBounds();
        // At this point the position sits exactly on the limit. Subtracting the damped pull moves
        // it back out: an offset of -100 in a view 200 wide ends about 43 past the edge.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, view.width);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, view.height);
    }
    MoveContentTo(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    // Another pointer lifting must not end this drag. The velocity is kept for LateUpdate to glide
    // on.
    if (e.pointerId != dragPointer_) return;
    dragging_ = false;
    dragPointer_ = -1;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    RectTransform* c = content();
    if (!c) return;
    // A row that only scrolls sideways takes the wheel sideways.
    Vec2 delta = horizontal_ && !vertical_ ? Vec2(e.scrollDelta, 0) : Vec2(0, -e.scrollDelta);
    // Elastic movement is limited here just like Clamped, so the wheel does not stretch the
    // content past an edge.
    Vec2 position = c->anchoredPosition() + delta * sensitivity_;
    if (movement_ != MovementType::Unrestricted)
        position += CalculateOffset(position - c->anchoredPosition());
    velocity_ = {0, 0};
    MoveContentTo(position);
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content();
    if (!c) return;
    const float dt = Time::unscaledDeltaTime();
    const Vec2 offset = CalculateOffset({0, 0});
    Vec2 position = c->anchoredPosition();
    if (!dragging_ && (offset != Vec2(0, 0) || velocity_ != Vec2(0, 0)) && dt > 0) {
        for (int i = 0; i < 2; ++i) {
            // Each axis is handled alone: one may spring back while the other glides.
            if (movement_ == MovementType::Elastic && offset[i] != 0) {
                float v = velocity_[i];
                position[i] = SmoothDamp(position[i], position[i] + offset[i], v, elasticity_, dt);
                if (std::abs(v) < 1) v = 0;
                velocity_[i] = v;
            } else if (inertia_) {
                // The power makes the slowdown independent of the frame rate: at 0.135, two
                // half-second steps keep about 0.367 each, which is 0.135 over the full second.
                // Speeds below 1 are cut to 0 because the decay alone would never get there.
                velocity_[i] *= std::pow(deceleration_, dt);
                if (std::abs(velocity_[i]) < 1) velocity_[i] = 0;
                position[i] += velocity_[i] * dt;
            } else {
                velocity_[i] = 0;
            }
        }
        if (movement_ == MovementType::Clamped)
            position += CalculateOffset(position - c->anchoredPosition());
        MoveContentTo(position);
    }
    // Read after any move above, so the sample below sees the final position of this frame.
    const Vec2 now = c->anchoredPosition();
    if (dragging_ && inertia_ && dt > 0 && hasPrev_) {
        // Blending smooths out uneven pointer movement: a frame of 0.02 s counts for 20 percent,
        // and one of 0.1 s or longer replaces the old value.
        const Vec2 fresh = (now - prevContentPos_) / dt;
        velocity_ = glm::mix(velocity_, fresh, std::min(1.0f, dt * 10));
    }
    // Stored on idle frames too, so the first sample of a drag spans one frame and not the time
    // since the last drag.
    prevContentPos_ = now;
    hasPrev_ = true;
}

void ScrollRect::OnDisable() {
    // Releasing the pointer lets a new drag begin after re-enabling, and dropping the previous
    // position keeps a move made meanwhile from being read as speed.
    dragging_ = false;
    dragPointer_ = -1;
    velocity_ = {0, 0};
    hasPrev_ = false;
}

float ScrollRect::horizontalNormalizedPosition() const {
    const Rect content = ContentBounds(), view = ViewBounds();
    const float range = content.width - view.width;
    if (range <= 0) return 0;
    // Example: content 500 wide in a view 200 wide has a range of 300; a left edge 150 left of the
    // view's gives 0.5.
    return (view.min().x - content.min().x) / range;
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) {
    RectTransform* c = content();
    if (!c) return;
    const Rect content = ContentBounds(), view = ViewBounds();
    const float range = content.width - view.width;
    if (range <= 0) return;
    const float wantMin = view.min().x - std::clamp(v, 0.0f, 1.0f) * range;
    const Vec2 now = c->anchoredPosition();
    // Shifts the content by the distance its left edge still has to go. This bypasses
    // MoveContentTo, so it works even with horizontal scrolling off.
    c->SetAnchoredPosition({now.x + (wantMin - content.min().x), now.y});
    velocity_ = {0, 0};
}

void ScrollRect::Reflect(Reflector& r) {
    r.Field("content", content_);
    r.Field("viewport", viewport_);
    r.Field("horizontal", horizontal_);
    r.Field("vertical", vertical_);
    r.Field("movementType", movement_);
    r.Field("elasticity", elasticity_);
    r.Field("inertia", inertia_);
    r.Field("decelerationRate", deceleration_);
    r.Field("scrollSensitivity", sensitivity_);
}

}  // namespace engine::ui
