#pragma once
// Tweens: value animations of a transform (position, rotation, scale, punches),
// of a colour or alpha, or of a plain float, advanced once per frame in the
// Tweens phase (after LateUpdate) by the runtime's TweenManager.
//
//   engine::tween::Move(obj->transform(), {0, 2, 0}, 1.0f)
//       .SetEase(engine::Ease::InOutSine)
//       .OnComplete([] { ... });
//
// Timing. A tween counts time from the frame it is made in: it is first advanced
// by the next frame's delta, so a 1 s tween ends on the frame at which one second
// of its clock (game time, or real time with SetUpdate(true)) has passed since it
// was made. The delay, if any, comes first; the start value is read from the target
// when the delay is over, not when the tween is made.
//
// Lifetime. A tween holds a safe reference to its target (the transform's
// GameObject, or the owner passed to the colour, alpha and float tweens) and is
// removed silently — no more setter calls, no callbacks — once that target is
// destroyed. A tween with no owner lives until it completes or is killed. Tweens
// keep running while their target is inactive.
//
// Two tweens on one property both run. Each frame the tweens are advanced in the
// order they were made, so the newer one writes last and its value is the one seen
// for that frame; when it ends, the older one (which kept counting) is in control
// again. Kill the older one first (tween::Kill(target)) to hand over explicitly.
//
// Callbacks (OnUpdate, OnComplete) run on the main thread inside the frame's
// Tweens phase (or inside Kill(true)). They may make, kill or change tweens. An
// exception escaping a callback or setter is logged as an error and kills that tween.

#include <cstdint>
#include <functional>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/tween/ease.h"

namespace engine {

class Object;
class Transform;

enum class LoopType {
    Restart,      // every loop plays from the start value to the end value
    Yoyo,         // odd loops play back from the end value to the start value
    Incremental,  // every loop starts where the last ended: loop k goes by k times the change
};
constexpr auto EnumNamesOf(LoopType) {
    using enum LoopType;
    return EnumNames<LoopType>(
        "LoopType", {{Restart, "Restart"}, {Yoyo, "Yoyo"}, {Incremental, "Incremental"}});
}

// A small copyable handle to a tween. It never dangles: once the tween has
// completed, been killed or lost its target, IsActive() is false and every call
// on it does nothing. Setters return the handle for chaining.
class Tween {
  public:
    Tween() = default;  // empty: never active

    // Neither completed nor killed, and its target (if any) still exists.
    bool IsActive() const;
    // Active and not paused (a tween waiting out its delay counts as playing).
    bool IsPlaying() const;
    explicit operator bool() const { return IsActive(); }

    // Stops the tween where it is. With `complete`, it first jumps to its final
    // value (the end of its last loop; of the current loop when it loops forever)
    // and runs its completion callback.
    void Kill(bool complete = false);
    void Pause();
    void Play();

    Tween& SetEase(Ease ease);
    // [Units: s] [Limit: >= 0] Time waited before the first loop; set it before
    // the delay is over.
    Tween& SetDelay(float seconds);
    // `count` is the number of plays: 1 plays once (the default, also for 0), 2
    // plays twice, -1 (any negative) loops until killed. Incremental loops of a
    // punch behave as Restart.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    // Advance on real (unscaled) time instead of game time: runs under time scale 0.
    Tween& SetUpdate(bool realTime);
    // Rounds every written component to whole units (transform tweens only).
    Tween& SetSnapping(bool snapping);
    // Called once when the last loop ends (not when killed without completing,
    // nor when the target is destroyed). Replaces an earlier callback.
    Tween& OnComplete(std::function<void()> fn);
    // Called after every frame in which the tween wrote a value.
    Tween& OnUpdate(std::function<void()> fn);

    bool operator==(const Tween&) const = default;

  private:
    friend struct TweenAccess;  // the module's private side
    Tween(uint32_t slot, uint64_t serial) : slot_(slot), serial_(serial) {}
    uint32_t slot_ = 0;
    uint64_t serial_ = 0;  // 0: empty; serials are never reused in a process
};

namespace tween {

// Transform tweens. The target is the transform's GameObject. Durations are in
// seconds [Limit: >= 0]; a tween of duration 0 jumps to its end on its first frame.

// World position to `to`.
Tween Move(Transform& t, const Vec3& to, float duration);
Tween MoveLocal(Transform& t, const Vec3& to, float duration);
// World rotation to the Euler angles `to` (degrees, applied Z, X, Y). Each angle
// turns its shortest way from the current angle (at most 180 degrees per play);
// a larger turn is an Incremental loop of a smaller one.
Tween Rotate(Transform& t, const Vec3& to, float duration);
Tween RotateLocal(Transform& t, const Vec3& to, float duration);
// Local scale to `to`.
Tween Scale(Transform& t, const Vec3& to, float duration);
Tween Scale(Transform& t, float to, float duration);

// Punches: a decaying vibration of the local position, local scale or local Euler
// angles (degrees) around their value at the start, that ends exactly at that
// value. The first swing reaches start + `punch`; each of the `vibrato` back-and-
// forth swings [Limit: >= 1] is smaller than the last; `elasticity` [Range: 0..1]
// scales the swings to the other side of the start (0: never beyond it).
Tween PunchPosition(Transform& t, const Vec3& punch, float duration, int vibrato = 10,
                    float elasticity = 1.0f, bool snapping = false);
Tween PunchScale(Transform& t, const Vec3& punch, float duration, int vibrato = 10,
                 float elasticity = 1.0f);
Tween PunchRotation(Transform& t, const Vec3& punch, float duration, int vibrato = 10,
                    float elasticity = 1.0f);

// Colour through a getter (read once, at the start) and a setter (every frame).
// `owner` may be nullptr; when given, the tween dies with it. Missing getter or
// setter: an error in the log and an empty handle.
Tween ColorTo(std::function<Color()> get, std::function<void(Color)> set, const Color& to,
              float duration, Object* owner = nullptr);
// Alpha of a colour: reads the colour every frame and writes it back with only its
// alpha changed, so the other channels stay free for another tween.
Tween Fade(std::function<Color()> get, std::function<void(Color)> set, float alpha, float duration,
           Object* owner = nullptr);
// A plain float from `from` to `to`, written through `set`.
Tween Value(float from, float to, float duration, std::function<void(float)> set,
            Object* owner = nullptr);
// A plain float from its current value (read once at the start) to `to`.
Tween Value(std::function<float()> get, std::function<void(float)> set, float to, float duration,
            Object* owner = nullptr);

// Kills every tween whose target is `target` (a GameObject or a component); with
// `complete`, each first jumps to its end and completes. Returns how many.
int Kill(const Object* target, bool complete = false);
int Kill(const Transform& t, bool complete = false);  // the transform's GameObject

}  // namespace tween
}  // namespace engine
