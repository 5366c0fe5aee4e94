/*
 * Plays character states on a figure's Animator and switches its ragdoll and skin models.
 * Animation goes out through SetState and comes back through the "AttackEvent" handler bound in
 * the constructor, which raises OnAttack.
 */
#include "game/characters/stickmen.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/physics/collider.h"

namespace game {

Stickmen::Stickmen() {
    AddAnimationEvent("AttackEvent", [this] { AttackEvent(); });
}

void Stickmen::SetState(StickmanState value) {
    if (value == _state) return;
    // Stored before the animator is looked at, so State() reports the new value even when nothing
    // can be played.
    _state = value;
    engine::Animator* anim = animator.Get();
    if (!anim || !anim->enabled()) return;
    if (!animData) {
        engine::Log::Error("The rig on '{}' has no animation map: {} is not played", name(),
                           ToString(value));
        return;
    }
    anim->StopPlayback();
    anim->CrossFadeInFixedTime(animData->GetAnimName(value), kCrossFadeSeconds);
}

void Stickmen::SetActivateRagDoll(bool activ, bool resetVel) {
    // Leaves before touching the animator: with no bodies to take over, switching it off would
    // only freeze the figure.
    if (rigids.empty()) return;
    if (animator) animator->SetEnabled(!activ);
    for (const auto& ref : rigids) {
        engine::RigidBody* body = ref.Get();
        if (!body) continue;
        if (auto* col = body->gameObject()->GetComponent<engine::Collider>())
            col->SetEnabled(activ);
        body->SetIsKinematic(!activ);
        if (resetVel) body->SetVelocity({0, 0, 0});
    }
}

void Stickmen::SetSkin(int id) {
    if (skins.empty()) return;
    for (const auto& s : skins)
        if (s) s->SetActive(false);
    // With three skins, last is 2: id 5 shows skins[2] and id -1 shows skins[0].
    const int last = static_cast<int>(skins.size()) - 1;
    if (engine::GameObject* shown = skins[static_cast<size_t>(std::clamp(id, 0, last))].Get())
        shown->SetActive(true);
}

void Stickmen::AttackEvent() {
    if (OnAttack.HasSubscribers()) OnAttack.Invoke();
}

void Stickmen::Reflect(engine::Reflector& r) {
    r.Field("animator", animator);
    r.Field("animData", animData);
    r.Field("HeadPoint", HeadPoint);
    r.Field("rigids", rigids);
    r.Field("skins", skins);
}

}  // namespace game
