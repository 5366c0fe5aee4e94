#pragma once
// Private state of the TweenManager, shared by the module's source files.

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_manager.h"

namespace engine {

class Runtime;

enum class TweenKind : uint8_t {
    Position,
    LocalPosition,
    Rotation,  // Euler angles, world
    LocalRotation,
    Scale,
    PunchPosition,
    PunchScale,
    PunchRotation,
    Color,
    Fade,
    Value,
};

struct TweenState {
    uint64_t serial = 0;  // 0: a free slot
    TweenKind kind = TweenKind::Value;
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    bool alive = false;
    bool started = false;  // delay over, start value read
    bool paused = false;
    bool realTime = false;
    bool snapping = false;
    bool hasTarget = false;
    Handle target;
    int createdFrame = 0;
    int loops = 1;  // plays in all, -1 forever
    int loop = 0;   // the loop now playing, 0-based
    float duration = 0;
    float delayLeft = 0;
    float elapsed = 0;  // within the current loop

    // Kind-dependent values, in the first components used (a float in x, a Vec3 in
    // xyz, a Color in xyzw). `to` is the authored target (the punch vector for a
    // punch); from/end/delta are read at the start; end is written exactly when a
    // play ends so round-off never leaves a tween short of its target.
    Vec4 to{0};
    Vec4 from{0};
    Vec4 end{0};
    Vec4 delta{0};
    Quat startRotation{1, 0, 0, 0};  // a rotation punch ends on exactly this
    int vibrato = 10;
    float elasticity = 1;

    std::function<Color()> getColor;
    std::function<void(Color)> setColor;
    std::function<float()> getFloat;
    std::function<void(float)> setFloat;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;
};

// Builds and resolves handles for the module's own code.
struct TweenAccess {
    static Tween Make(uint32_t slot, uint64_t serial) { return Tween(slot, serial); }
    static uint32_t Slot(const Tween& t) { return t.slot_; }
    static uint64_t Serial(const Tween& t) { return t.serial_; }
};

struct TweenManager::Impl {
    Runtime* runtime = nullptr;
    int systemId = 0;
    // A deque keeps every state where it is while callbacks add tweens mid-frame.
    std::deque<TweenState> slots;
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> order;  // live slots, oldest first
    int aliveCount = 0;

    // A fresh state at the end of the order; `slot` receives its index.
    TweenState& Create(TweenKind kind, uint32_t& slot);
    TweenState* Resolve(const Tween& t);
    void Step();
    void Advance(TweenState& s, float dt);
    // Reads the start value; false when the target has gone.
    bool Begin(TweenState& s);
    // Writes the value of time fraction `p` of the current loop; `final` writes the
    // exact value the tween ends on.
    void Apply(TweenState& s, float p, bool final);
    void Finish(TweenState& s, bool runCallback);
    void KillState(TweenState& s, bool complete);
    void Compact();
    bool TargetAlive(const TweenState& s) const;
    void Fail(TweenState& s, const char* what, const char* message);
};

}  // namespace engine
