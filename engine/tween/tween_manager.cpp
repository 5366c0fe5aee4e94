#include "engine/tween/tween_manager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/tween/internal/tween_impl.h"

namespace engine {

namespace {

// Frame deltas are floats: fifty steps of 0.02 s add up to a hair under one
// second, and a 1 s tween should still end on the fiftieth frame.
constexpr float kTimeEpsilon = 1e-5f;

uint64_t NextSerial() {
    static uint64_t serial = 0;
    return ++serial;
}

bool IsTransformKind(TweenKind k) {
    return k <= TweenKind::PunchRotation;
}
bool IsPunch(TweenKind k) {
    return k == TweenKind::PunchPosition || k == TweenKind::PunchScale ||
           k == TweenKind::PunchRotation;
}

// Offset of a punch at progress e, in units of the punch vector. The time is cut
// into 2 * vibrato half swings, each a sine arch; swing k reaches (1 - k / n) of
// the punch, on the far side of the start scaled by the elasticity. The last arch
// closes at 0, so the vibration ends on the start value.
float PunchShape(float e, int vibrato, float elasticity) {
    if (!(e > 0.0f) || e >= 1.0f) return 0.0f;
    const int n = 2 * std::max(1, vibrato);
    const float x = e * static_cast<float>(n);
    const int k = std::min(n - 1, static_cast<int>(x));
    const float local = x - static_cast<float>(k);
    const float amplitude = 1.0f - static_cast<float>(k) / static_cast<float>(n);
    const float side = (k % 2 == 0) ? 1.0f : -std::clamp(elasticity, 0.0f, 1.0f);
    return side * amplitude * std::sin(std::numbers::pi_v<float> * local);
}

Vec3 Snap(const Vec3& v, bool on) {
    return on ? glm::round(v) : v;
}

Vec4 EulerDelta(const Vec3& from, const Vec3& to) {
    return {math::DeltaAngle(from.x, to.x), math::DeltaAngle(from.y, to.y),
            math::DeltaAngle(from.z, to.z), 0.0f};
}

std::string TargetName(Handle h) {
    Object* o = Object::Resolve(h);
    if (auto* go = dynamic_cast<GameObject*>(o)) return go->name();
    if (auto* c = dynamic_cast<Component*>(o)) return c->name() + "." + c->TypeName();
    return "(no target)";
}

}  // namespace

// ---- Impl ----

TweenState& TweenManager::Impl::Create(TweenKind kind, uint32_t& slot) {
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    TweenState& s = slots[slot];
    s = TweenState{};
    s.serial = NextSerial();
    s.kind = kind;
    s.alive = true;
    s.createdFrame = Time::frameCount();
    if (IsPunch(kind)) s.ease = Ease::Linear;
    order.push_back(slot);
    ++aliveCount;
    return s;
}

TweenState* TweenManager::Impl::Resolve(const Tween& t) {
    const uint64_t serial = TweenAccess::Serial(t);
    const uint32_t slot = TweenAccess::Slot(t);
    if (serial == 0 || slot >= slots.size()) return nullptr;
    TweenState& s = slots[slot];
    return (s.serial == serial && s.alive) ? &s : nullptr;
}

bool TweenManager::Impl::TargetAlive(const TweenState& s) const {
    return !s.hasTarget || Object::Resolve(s.target) != nullptr;
}

bool TweenManager::Impl::Begin(TweenState& s) {
    s.started = true;
    if (IsTransformKind(s.kind)) {
        auto* go = static_cast<GameObject*>(Object::Resolve(s.target));
        if (!go) return false;
        Transform& tr = go->transform();
        const Vec3 to(s.to);
        switch (s.kind) {
            case TweenKind::Position:
                s.from = Vec4(tr.position(), 0);
                break;
            case TweenKind::LocalPosition:
                s.from = Vec4(tr.localPosition(), 0);
                break;
            case TweenKind::Rotation:
                s.from = Vec4(tr.eulerAngles(), 0);
                break;
            case TweenKind::LocalRotation:
                s.from = Vec4(tr.localEulerAngles(), 0);
                break;
            case TweenKind::Scale:
                s.from = Vec4(tr.localScale(), 0);
                break;
            case TweenKind::PunchPosition:
                s.from = Vec4(tr.localPosition(), 0);
                break;
            case TweenKind::PunchScale:
                s.from = Vec4(tr.localScale(), 0);
                break;
            case TweenKind::PunchRotation:
                s.from = Vec4(tr.localEulerAngles(), 0);
                s.startRotation = tr.localRotation();
                break;
            default:
                break;
        }
        if (s.kind == TweenKind::Rotation || s.kind == TweenKind::LocalRotation) {
            s.delta = EulerDelta(Vec3(s.from), to);
            s.end = s.from + s.delta;
        } else if (IsPunch(s.kind)) {
            s.delta = Vec4(0);
            s.end = s.from;
        } else {
            s.end = s.to;
            s.delta = s.end - s.from;
        }
        return true;
    }
    switch (s.kind) {
        case TweenKind::Color: {
            const Color c = s.getColor();
            s.from = c.ToVec4();
            break;
        }
        case TweenKind::Fade:
            s.from = Vec4(s.getColor().a, 0, 0, 0);
            break;
        case TweenKind::Value:
            if (s.getFloat) s.from = Vec4(s.getFloat(), 0, 0, 0);
            break;
        default:
            break;
    }
    s.end = s.to;
    s.delta = s.end - s.from;
    return true;
}

void TweenManager::Impl::Apply(TweenState& s, float p, bool final) {
    const bool backward = s.loopType == LoopType::Yoyo && (s.loop % 2 == 1);
    const float e = final ? (backward ? 0.0f : 1.0f) : Evaluate(s.ease, backward ? 1.0f - p : p);

    Vec4 v;
    if (IsPunch(s.kind)) {
        v = s.from + s.to * PunchShape(e, s.vibrato, s.elasticity);
    } else {
        const float k = s.loopType == LoopType::Incremental ? static_cast<float>(s.loop) : 0.0f;
        if (e >= 1.0f)
            v = k == 0.0f ? s.end : s.end + s.delta * k;
        else if (e <= 0.0f)
            v = k == 0.0f ? s.from : s.from + s.delta * k;
        else
            v = s.from + s.delta * (k + e);
    }

    if (IsTransformKind(s.kind)) {
        auto* go = static_cast<GameObject*>(Object::Resolve(s.target));
        if (!go) return;
        Transform& tr = go->transform();
        const Vec3 v3 = Snap(Vec3(v), s.snapping);
        switch (s.kind) {
            case TweenKind::Position:
                tr.SetPosition(v3);
                break;
            case TweenKind::LocalPosition:
            case TweenKind::PunchPosition:
                tr.SetLocalPosition(v3);
                break;
            case TweenKind::Rotation:
                tr.SetEulerAngles(v3);
                break;
            case TweenKind::LocalRotation:
                tr.SetLocalEulerAngles(v3);
                break;
            case TweenKind::Scale:
            case TweenKind::PunchScale:
                tr.SetLocalScale(v3);
                break;
            case TweenKind::PunchRotation:
                // Euler angles read back through a quaternion drift by round-off;
                // the punch promises the very rotation it started from.
                if (e <= 0.0f || e >= 1.0f)
                    tr.SetLocalRotation(s.startRotation);
                else
                    tr.SetLocalEulerAngles(v3);
                break;
            default:
                break;
        }
        return;
    }
    switch (s.kind) {
        case TweenKind::Color:
            s.setColor(Color{v.x, v.y, v.z, v.w});
            break;
        case TweenKind::Fade: {
            Color c = s.getColor();
            c.a = v.x;
            s.setColor(c);
            break;
        }
        case TweenKind::Value:
            s.setFloat(v.x);
            break;
        default:
            break;
    }
}

void TweenManager::Impl::Finish(TweenState& s, bool runCallback) {
    if (!s.alive) return;
    s.alive = false;
    --aliveCount;
    if (runCallback && s.onComplete) {
        // Moved out first: the callback may kill or replace this very tween.
        auto fn = std::move(s.onComplete);
        fn();
    }
}

void TweenManager::Impl::Advance(TweenState& s, float dt) {
    if (!s.started) {
        s.delayLeft -= dt;
        if (s.delayLeft > kTimeEpsilon) return;
        dt = std::max(0.0f, -s.delayLeft);
        s.delayLeft = 0;
        if (!Begin(s)) return;
    }

    bool finished = false;
    if (s.duration <= 0.0f) {
        if (s.loops > 0) s.loop = s.loops - 1;
        finished = true;
    } else {
        s.elapsed += dt;
        if (s.elapsed >= s.duration - kTimeEpsilon) {
            // A long frame may span several loops; capped so the count stays an int.
            const double loopsDone =
                std::floor((static_cast<double>(s.elapsed) + kTimeEpsilon) / s.duration);
            const int done = static_cast<int>(std::min(loopsDone, 1.0e6));
            if (s.loops >= 0 && s.loop + done >= s.loops) {
                s.loop = s.loops - 1;
                finished = true;
            } else {
                s.loop += done;
                s.elapsed = std::max(0.0f, s.elapsed - static_cast<float>(done) * s.duration);
                // Endless Restart and Yoyo loops need only the parity of the count.
                if (s.loops < 0 && s.loopType != LoopType::Incremental) s.loop %= 2;
            }
        }
    }

    Apply(s, finished ? 1.0f : s.elapsed / s.duration, finished);
    if (s.onUpdate) {
        auto fn = s.onUpdate;  // a copy: the callback may replace it
        fn();
    }
    if (finished && s.alive) Finish(s, true);
}

void TweenManager::Impl::KillState(TweenState& s, bool complete) {
    if (!s.alive) return;
    if (!complete || !TargetAlive(s)) {
        Finish(s, false);
        return;
    }
    try {
        if (!s.started && !Begin(s)) {
            Finish(s, false);
            return;
        }
        // Looping forever has no last loop: complete the one now playing.
        if (s.loops > 0) s.loop = s.loops - 1;
        Apply(s, 1.0f, true);
        Finish(s, true);
    } catch (const std::exception& e) {
        Fail(s, "completion", e.what());
    } catch (...) {
        Fail(s, "completion", "unknown exception");
    }
}

void TweenManager::Impl::Fail(TweenState& s, const char* what, const char* message) {
    Log::Error("Exception in tween {} of {}: {}", what, TargetName(s.target), message);
    if (s.alive) {
        s.alive = false;
        --aliveCount;
    }
}

void TweenManager::Impl::Step() {
    const int frame = Time::frameCount();
    const float gameDt = Time::deltaTime();
    const float realDt = Time::unscaledDeltaTime();
    // Tweens made during this pass start next frame, so the pass ends at the
    // order's present size; index access, as callbacks may grow the order.
    const size_t n = order.size();
    for (size_t i = 0; i < n; ++i) {
        TweenState& s = slots[order[i]];
        if (!s.alive) continue;
        if (!TargetAlive(s)) {
            Finish(s, false);
            continue;
        }
        if (s.paused || s.createdFrame == frame) continue;
        try {
            Advance(s, s.realTime ? realDt : gameDt);
        } catch (const std::exception& e) {
            Fail(s, "step", e.what());
        } catch (...) {
            Fail(s, "step", "unknown exception");
        }
    }
    Compact();
}

void TweenManager::Impl::Compact() {
    size_t w = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const uint32_t slot = order[i];
        if (slots[slot].alive) {
            order[w++] = slot;
        } else {
            slots[slot] = TweenState{};  // releases the callbacks and what they hold
            freeSlots.push_back(slot);
        }
    }
    order.resize(w);
}

// ---- TweenManager ----

TweenManager::TweenManager() : impl_(std::make_unique<Impl>()) {
    impl_->runtime = &Runtime::Current();
    impl_->systemId = impl_->runtime->AddSystem(Phase::Tweens, [this] { impl_->Step(); });
}

TweenManager::~TweenManager() {
    impl_->runtime->RemoveSystem(impl_->systemId);
}

int TweenManager::ActiveCount() const {
    return impl_->aliveCount;
}

// Kills only mark: dead states leave the order at the end of the next frame's
// pass, so a kill from inside a callback never pulls a state from under it.
int TweenManager::Kill(const Object* target, bool complete) {
    if (!target) return 0;
    const Handle h = target->GetHandle();
    auto& I = *impl_;
    int killed = 0;
    // Tweens that completion callbacks make here are new and stay.
    const size_t n = I.order.size();
    for (size_t i = 0; i < n; ++i) {
        TweenState& s = I.slots[I.order[i]];
        if (!s.alive || !s.hasTarget || !(s.target == h)) continue;
        I.KillState(s, complete);
        ++killed;
    }
    return killed;
}

void TweenManager::KillAll(bool complete) {
    auto& I = *impl_;
    const size_t n = I.order.size();
    for (size_t i = 0; i < n; ++i) I.KillState(I.slots[I.order[i]], complete);
}

TweenManager* TweenManager::Find() {
    return Runtime::HasCurrent() ? Runtime::Current().FindService<TweenManager>() : nullptr;
}

}  // namespace engine
