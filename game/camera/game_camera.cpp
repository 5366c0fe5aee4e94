#include "game/camera/game_camera.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "game/camera/smooth_damp.h"

namespace game {

using engine::GameObject;
using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::Time;
using engine::Vec3;

namespace {
// The win framing's field of view. [Units: degrees]
constexpr float kWinFieldOfView = 50.0f;
}  // namespace

void GameCamera::Reflect(engine::Reflector& r) {
    r.Field("target", target);
    r.Field("realCamera", realCamera);
    r.Field("smoothTime", smoothTime);
    r.Field("maxSpeed", maxSpeed);
    r.Field("_velocity", _velocity);
    r.Field("_offset", _offset);
    r.Field("_Roomoffset", Roomoffset_);
    r.Field("showOtherTarget", showOtherTarget);
}

void GameCamera::Awake() {
    if (GameObject* t = target.Get())
        SetTarget(t, transform().position() - t->transform().position());
}

void GameCamera::SetTarget(GameObject* newTarget, std::optional<Vec3> offset) {
    target = newTarget;
    if (offset) _offset = *offset;
}

void GameCamera::StepTowards(const Vec3& goal, float dt) {
    transform().SetPosition(
        SmoothDamp(transform().position(), goal, _velocity, smoothTime, maxSpeed, dt));
}

void GameCamera::LateUpdate() {
    GameObject* t = target.Get();
    if (!t || showOtherTarget) return;
    StepTowards(t->transform().position() + _offset, Time::deltaTime());
}

void GameCamera::ShowOtherTarget(const Vec3& otherTarget, float duration) {
    if (showOtherTarget) return;
    showOtherTarget = true;
    StartRoutine(showOther(otherTarget, duration));
}

void GameCamera::ShowMonsterInRoom(GameObject* otherTarget, float duration) {
    if (showOtherTarget || !otherTarget) return;
    showOtherTarget = true;
    StartRoutine(showMonsterInRoom(otherTarget, duration));
}

void GameCamera::ShowZorelle(GameObject* framingPoint) {
    showOtherTarget = true;
    StartRoutine(showZorelle(framingPoint));
}

Routine GameCamera::showOther(Vec3 otherTarget, float duration) {
    float t = 0;
    while (t < duration) {
        const float dt = Time::deltaTime();
        t += dt;
        StepTowards(otherTarget + _offset, dt);
        co_await NextFrame{};
    }
    showOtherTarget = false;
}

Routine GameCamera::showMonsterInRoom(Ref<GameObject> otherTarget, float duration) {
    float t = 0;
    while (t < duration) {
        // The showcase model may go with its stage; the close-up ends with it.
        if (!otherTarget) break;
        const Vec3 current = transform().position();
        const Vec3 goal = otherTarget->transform().position() + Roomoffset_;
        // From t = 1 the step lands exactly on the goal and stays there.
        const float k = std::clamp(t, 0.0f, 1.0f);
        transform().SetPosition(k >= 1.0f ? goal : current + (goal - current) * k);
        co_await NextFrame{};
        t += Time::deltaTime();
    }
    showOtherTarget = false;
}

Routine GameCamera::showZorelle(Ref<GameObject> framing) {
    if (engine::Camera* cam = realCamera.Get()) cam->SetFieldOfView(kWinFieldOfView);
    if (!framing) {
        engine::Log::Error("GameCamera '{}': no companion framing point to show the win from",
                           name());
        co_return;
    }
    float t = 0;
    // The framing point travels with the dancing companion; the camera stays on it.
    while (framing) {
        t += Time::deltaTime();
        const float k = std::clamp(t, 0.0f, 1.0f);
        const engine::Transform& goal = framing->transform();
        if (k >= 1.0f) {
            transform().SetPositionAndRotation(goal.position(), goal.rotation());
        } else {
            const Vec3 current = transform().position();
            transform().SetPositionAndRotation(
                current + (goal.position() - current) * k,
                engine::math::Slerp(transform().rotation(), goal.rotation(), k));
        }
        co_await NextFrame{};
    }
}

}  // namespace game
