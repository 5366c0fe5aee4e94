#pragma once
// The character rig of an animated figure (the companion, monsters, showcase
// models): owns the figure's Animator and plays character states on it by
// their names in the animation map. Callers only write State; they never name
// animation states themselves.
//
// The rig also switches a ragdoll over its bodies, picks one of several skin
// models, and raises OnAttack when the attack clip's "AttackEvent" fires.

#include <vector>

#include "engine/anim/animation_event_receiver.h"
#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"
#include "game/characters/anim_data.h"
#include "game/characters/stickman_state.h"

namespace game {

class Stickmen : public engine::Component, public engine::AnimationEventReceiver {
  public:
    // Seconds of every cross-fade between character states (a duration, not a
    // fraction of the clip).
    static constexpr float kCrossFadeSeconds = 0.2f;

    Stickmen();

    engine::Ref<engine::Animator> animator;     // the figure's controller; authored
    engine::Ref<AnimData> animData;             // the map naming its states; authored
    engine::Ref<engine::GameObject> HeadPoint;  // a point on the head; authored
    // The ragdoll's bodies; each body's object also carries its collider. May be empty.
    std::vector<engine::Ref<engine::RigidBody>> rigids;
    // Alternative skin models under the figure. May be empty.
    std::vector<engine::Ref<engine::GameObject>> skins;
    engine::Event<> OnAttack;  // raised by AttackEvent; no listener by default

    StickmanState State() const { return _state; }
    // A new state is stored and, while the animator is enabled, cross-faded to
    // over kCrossFadeSeconds from its start (ending the animator's recorded
    // playback first). The current state again changes nothing; while the
    // animator is disabled only the stored state changes.
    void SetState(StickmanState value);

    // On: the animator is disabled, the bodies' colliders enabled and the bodies
    // driven by physics. Off: the reverse, bodies kinematic. `resetVel` zeroes
    // each body's linear velocity. No bodies: nothing changes.
    void SetActivateRagDoll(bool activ, bool resetVel);
    // Shows skins[id], id clamped into the list, and hides the others. An empty
    // list shows nothing.
    void SetSkin(int id);
    // The attack clip's animation event: raises OnAttack when it has listeners.
    void AttackEvent();

    void Reflect(engine::Reflector& r) override;

  private:
    StickmanState _state = StickmanState::Idle;
};

}  // namespace game
