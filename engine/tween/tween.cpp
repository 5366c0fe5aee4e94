/*
 * Makes tweens and lets callers adjust them through small handles. A maker checks its arguments,
 * has the manager create a state, fills in the target value and accessors, and returns a handle of
 * slot and serial. Each later call on the handle looks the state up again, so a handle whose tween
 * is gone does nothing instead of touching freed data. Nothing is animated here: the makers and
 * setters only write the state that the manager reads when it steps.
 */
#include "engine/tween/tween.h"

#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/tween/internal/tween_impl.h"
#include "engine/tween/tween_manager.h"

namespace engine {

namespace {

// Null when there is no manager or the handle no longer resolves, so callers test the result
// before use. The pointer is meant for immediate use and is not kept between calls.
TweenState* StateOf(const Tween& t) {
    TweenManager* m = TweenManager::Find();
    return m ? m->impl().Resolve(t) : nullptr;
}

// NaN fails the comparison too, so it is also replaced by 0 with a warning.
float CheckedDuration(float duration, const char* what) {
    if (duration >= 0.0f) return duration;
    Log::Warning("tween {}: duration {} is not >= 0; using 0", what, duration);
    return 0.0f;
}

// A new state in the current runtime's manager; `out` receives its handle.
TweenState& NewState(TweenKind kind, float duration, const char* what, Tween& out) {
    // Only making a tween goes through GetService on the current runtime; the handle methods use
    // Find and accept that there may be no manager.
    auto& impl = Runtime::Current().GetService<TweenManager>().impl();
    uint32_t slot = 0;
    TweenState& s = impl.Create(kind, slot);
    s.duration = CheckedDuration(duration, what);
    // Slots are reused, so the serial goes into the handle to tell this tween from a later one in
    // the same slot.
    out = TweenAccess::Make(slot, s.serial);
    return s;
}

// Shared by the moves, rotations, scales and punches. The start value is not read here, since the
// tween may wait out a delay first; only the target value is stored.
Tween TransformTween(TweenKind kind, Transform& t, const Vec3& to, float duration,
                     const char* what) {
    Tween handle;
    TweenState& s = NewState(kind, duration, what, handle);
    s.hasTarget = true;
    // The game object's handle is kept rather than a pointer to the transform, so the tween can
    // find out that its target has gone.
    s.target = t.gameObject()->GetHandle();
    s.to = Vec4(to, 0);
    return handle;
}

// For a punch, `to` carries the punch vector instead of a value to end on. The state is looked up
// again through the new handle to add the punch settings.
Tween Punch(TweenKind kind, Transform& t, const Vec3& punch, float duration, int vibrato,
            float elasticity, const char* what) {
    Tween handle = TransformTween(kind, t, punch, duration, what);
    TweenState* s = StateOf(handle);
    if (vibrato < 1) {
        Log::Warning("tween {}: vibrato {} is below 1; using 1", what, vibrato);
        vibrato = 1;
    }
    s->vibrato = vibrato;
    s->elasticity = elasticity;
    return handle;
}

// Without an owner hasTarget stays false, and the tween is tied to no object's lifetime.
void SetOwner(TweenState& s, Object* owner) {
    if (!owner) return;
    s.hasTarget = true;
    s.target = owner->GetHandle();
}

}  // namespace

// ---- handle ----

bool Tween::IsActive() const {
    // A state can still resolve after its target has gone, so the target is checked as well; such
    // a tween counts as inactive.
    TweenManager* m = TweenManager::Find();
    if (!m) return false;
    TweenState* s = m->impl().Resolve(*this);
    return s && m->impl().TargetAlive(*s);
}

// A tween still waiting out its delay counts as playing, because neither `started` nor delayLeft
// is looked at.
bool Tween::IsPlaying() const {
    TweenState* s = StateOf(*this);
    return s && !s->paused && IsActive();
}

void Tween::Kill(bool complete) {
    TweenManager* m = TweenManager::Find();
    if (!m) return;
    if (TweenState* s = m->impl().Resolve(*this)) m->impl().KillState(*s, complete);
}

void Tween::Pause() {
    if (TweenState* s = StateOf(*this)) s->paused = true;
}

void Tween::Play() {
    if (TweenState* s = StateOf(*this)) s->paused = false;
}

// Like the other setters, this returns the handle even when nothing resolves, so a chain of calls
// runs on without effect.
Tween& Tween::SetEase(Ease ease) {
    if (TweenState* s = StateOf(*this)) s->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    TweenState* s = StateOf(*this);
    if (!s) return *this;
    // delayLeft matters only before the start value is read, so a late call is refused with a
    // warning and the chain goes on.
    if (s->started) {
        Log::Warning("tween: SetDelay({}) after the tween has started is ignored", seconds);
        return *this;
    }
    if (!(seconds >= 0.0f)) {
        Log::Warning("tween: delay {} is not >= 0; using 0", seconds);
        seconds = 0.0f;
    }
    // Replaces the remaining delay rather than adding to it: SetDelay(1) then SetDelay(2) waits 2
    // seconds.
    s->delayLeft = seconds;
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    if (TweenState* s = StateOf(*this)) {
        // Any negative count means forever and 0 becomes one play: -5 is stored as -1, 0 as 1, 3
        // as 3.
        s->loops = count < 0 ? -1 : std::max(1, count);
        s->loopType = type;
    }
    return *this;
}

Tween& Tween::SetUpdate(bool realTime) {
    if (TweenState* s = StateOf(*this)) s->realTime = realTime;
    return *this;
}

Tween& Tween::SetSnapping(bool snapping) {
    if (TweenState* s = StateOf(*this)) s->snapping = snapping;
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    if (TweenState* s = StateOf(*this)) s->onComplete = std::move(fn);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
    if (TweenState* s = StateOf(*this)) s->onUpdate = std::move(fn);
    return *this;
}

// ---- makers ----

namespace tween {

Tween Move(Transform& t, const Vec3& to, float duration) {
    return TransformTween(TweenKind::Position, t, to, duration, "Move");
}

Tween MoveLocal(Transform& t, const Vec3& to, float duration) {
    return TransformTween(TweenKind::LocalPosition, t, to, duration, "MoveLocal");
}

Tween Rotate(Transform& t, const Vec3& to, float duration) {
    return TransformTween(TweenKind::Rotation, t, to, duration, "Rotate");
}

Tween RotateLocal(Transform& t, const Vec3& to, float duration) {
    return TransformTween(TweenKind::LocalRotation, t, to, duration, "RotateLocal");
}

Tween Scale(Transform& t, const Vec3& to, float duration) {
    return TransformTween(TweenKind::Scale, t, to, duration, "Scale");
}

Tween Scale(Transform& t, float to, float duration) {
    return Scale(t, Vec3(to), duration);
}

Tween PunchPosition(Transform& t, const Vec3& punch, float duration, int vibrato, float elasticity,
                    bool snapping) {
    // SetSnapping returns a reference to the temporary handle, which is copied into the result
    // before the temporary ends.
    return Punch(TweenKind::PunchPosition, t, punch, duration, vibrato, elasticity, "PunchPosition")
        .SetSnapping(snapping);
}

Tween PunchScale(Transform& t, const Vec3& punch, float duration, int vibrato, float elasticity) {
    return Punch(TweenKind::PunchScale, t, punch, duration, vibrato, elasticity, "PunchScale");
}

Tween PunchRotation(Transform& t, const Vec3& punch, float duration, int vibrato,
                    float elasticity) {
    return Punch(TweenKind::PunchRotation, t, punch, duration, vibrato, elasticity,
                 "PunchRotation");
}

Tween ColorTo(std::function<Color()> get, std::function<void(Color)> set, const Color& to,
              float duration, Object* owner) {
    // Tested before NewState, so a refused call takes no slot and returns an empty handle.
    if (!get || !set) {
        Log::Error("tween ColorTo: a getter and a setter are needed; no tween made");
        return {};
    }
    Tween handle;
    TweenState& s = NewState(TweenKind::Color, duration, "ColorTo", handle);
    s.getColor = std::move(get);
    s.setColor = std::move(set);
    s.to = to.ToVec4();
    SetOwner(s, owner);
    return handle;
}

Tween Fade(std::function<Color()> get, std::function<void(Color)> set, float alpha, float duration,
           Object* owner) {
    if (!get || !set) {
        Log::Error("tween Fade: a getter and a setter are needed; no tween made");
        return {};
    }
    Tween handle;
    TweenState& s = NewState(TweenKind::Fade, duration, "Fade", handle);
    s.getColor = std::move(get);
    s.setColor = std::move(set);
    // Only the target alpha is stored, in x; the getter and setter still deal in whole colors.
    s.to = Vec4(alpha, 0, 0, 0);
    SetOwner(s, owner);
    return handle;
}

Tween Value(float from, float to, float duration, std::function<void(float)> set, Object* owner) {
    if (!set) {
        Log::Error("tween Value: a setter is needed; no tween made");
        return {};
    }
    Tween handle;
    TweenState& s = NewState(TweenKind::Value, duration, "Value", handle);
    s.setFloat = std::move(set);
    // The start value is given here, so getFloat stays empty; the overload with a getter sets
    // getFloat and leaves `from` alone.
    s.from = Vec4(from, 0, 0, 0);
    s.to = Vec4(to, 0, 0, 0);
    SetOwner(s, owner);
    return handle;
}

Tween Value(std::function<float()> get, std::function<void(float)> set, float to, float duration,
            Object* owner) {
    if (!get || !set) {
        Log::Error("tween Value: a getter and a setter are needed; no tween made");
        return {};
    }
    Tween handle;
    TweenState& s = NewState(TweenKind::Value, duration, "Value", handle);
    s.getFloat = std::move(get);
    s.setFloat = std::move(set);
    s.to = Vec4(to, 0, 0, 0);
    SetOwner(s, owner);
    return handle;
}

int Kill(const Object* target, bool complete) {
    TweenManager* m = TweenManager::Find();
    return m ? m->Kill(target, complete) : 0;
}

// Transform tweens record the game object as their target, so the search must use it and not the
// transform.
int Kill(const Transform& t, bool complete) {
    return Kill(t.gameObject(), complete);
}

}  // namespace tween
}  // namespace engine
