#pragma once
// The companion the player must bring to the exit. She follows the player on
// her own mover (Agent on the same object): walking within distOfRun, running
// beyond it, standing once within 3 m; her run effects play while she moves.
// Sent into the open exit she runs to its finish point and dances. Monsters
// catch her (Gotcha, IsCatch, GetStickmen). The world sees her in her
// CompanionRole; the level controller holds her as its `zorelle`.

#include <vector>

#include "engine/anim/spring_bone.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/particles/particle_system.h"
#include "game/characters/agent.h"
#include "game/characters/stickmen.h"
#include "game/world/figure_roles.h"

namespace game {

class Zorelle : public CompanionRole {
  public:
    // Arrival distance of each follow move and of the run to the finish point.
    static constexpr float kFollowDistance = 3.0f;

    float distOfRun = 10;  // [Units: m] farther than this from the player she runs
    engine::Ref<engine::SpringBone> dynamicBone;  // hair and cloth sway; off until caught
    engine::Ref<Agent> _agent;                    // the mover on her own object
    engine::Ref<engine::GameObject> camPos;       // where the camera frames her win from
    std::vector<engine::Ref<engine::ParticleSystem>> runEff;  // played while she moves
    bool Gotcha = false;                                      // a monster has screamed at the pair
    bool IsCatch = false;  // a monster holds her; refuses a second catch
    engine::RoutineHandle ItFollow;

    // The companion of the level controller (GameScript::zorelle), or nullptr.
    static Zorelle* OfLevel();

    void Awake() override;
    // Takes the player's room, switches the sway off and starts following.
    void Start() override;
    void Update() override;  // PlayRunEff
    // Follows while the level plays: a move toward where the player stands at
    // the pace its distance calls for, awaited, then one frame, again.
    engine::Routine C_Follow();
    // Run effects play while the mover's pace is not None, stop otherwise.
    void PlayRunEff();
    // One partial turn toward a point on the ground plane (see rotate_to.h).
    virtual void RotateTo(const engine::Vec3& target);
    // The open exit took her: stops following and moving, runs to `target`.
    void MoveToFinish(engine::GameObject* target) override;
    // camPos, where the camera frames her win from.
    engine::GameObject* WinFramingPoint() const override;
    // Runs to within 3 m of `target`, then dances.
    engine::Routine DoFinish(engine::Ref<engine::GameObject> target);
    // Stops her where she is.
    void StopMove();
    // Her rig, from her mover; nullptr without one.
    Stickmen* GetStickmen() const;

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
