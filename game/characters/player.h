#pragma once
// The figure the user steers: a physics body that runs where the on-screen
// joystick points, faces its way, wears the skin chosen in the shop and
// announces every room it enters. The last player created is Player::Instance
// (and the world's PlayerRole::Current).
//
// It learns its room from its own trigger reports: a room volume it enters
// while it is Player::Instance is its room (ChangeRoom). On its first frame it
// hands itself to the mini-map rigs of its scene that follow nothing.
//
// The player has no character rig: its skin model carries its own Animator,
// driven by the float parameter "MoveSpeed" (0 .. speed, m/s).

#include <cstdint>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/rigidbody.h"
#include "game/characters/skin.h"
#include "game/world/figure_roles.h"

namespace game {

class Room;

enum class PlayerState : int32_t {
    Idle = 0,  // standing; waits for joystick input
    Run = 1,   // moving with the joystick
    Punch = 2,
    Take = 3,
    HaveItem = 4,
    MoveItem = 5,
};
constexpr auto EnumNamesOf(PlayerState) {
    using enum PlayerState;
    return engine::EnumNames<PlayerState>("PlayerState", {{Idle, "Idle"},
                                                          {Run, "Run"},
                                                          {Punch, "Punch"},
                                                          {Take, "Take"},
                                                          {HaveItem, "HaveItem"},
                                                          {MoveItem, "MoveItem"}});
}
using engine::ToString;

class Player : public PlayerRole {
  public:
    // The last player created; empty once it is destroyed.
    static engine::Ref<Player> Instance;

    engine::Ref<Skin> skin;  // the worn skin model, a child object; replaced by InitSkin
    float speed = 8;         // [Units: m/s] at full joystick deflection
    engine::Ref<engine::ParticleSystem> runEff;  // dust behind the running player; may be empty
    engine::Ref<Room> CurrentRoom;               // the room entered last; empty at start
    bool isHaveKey = false;                      // set by the key pick-up
    // Raised with each new room the player enters, listeners in the order added
    // (the companion, the follower, the monsters).
    engine::Event<Room*> OnChangeRoom;
    engine::Ref<engine::RigidBody> _rb;      // the body on the player's object
    engine::Ref<engine::Animator> animator;  // the worn skin's controller
    engine::RoutineHandle ItWork;            // DoWork, once started

    PlayerState State() const { return _state; }
    // Stores the state; Run plays the run effect, Idle stops it (again each write).
    void SetState(PlayerState value);

    // Sets Instance (and PlayerRole::Current) and _rb.
    void Awake() override;
    // Hands itself to the scene's mini-map rigs without a target, InitSkin,
    // then StartWork.
    void Start() override;
    // A room's trigger volume: ChangeRoom, when this is Player::Instance.
    void OnTriggerEnter(engine::Collider& other) override;

    // Dresses the player in a copy of the saved skin (SLS CurrentSkinID into the
    // shell's skin list) where the worn model stood, replacing it, and sets the
    // new controller's "MoveSpeed" to 0. A saved skin outside the list wears
    // skin 0, with a warning; with no skin list the worn model stays (an error).
    void InitSkin();
    // Starts DoWork unless ItWork holds it.
    void StartWork();
    // Once a frame for as long as the player exists: Run() or Idle() by State.
    engine::Routine DoWork();
    // The running frame: velocity along the joystick's Direction3D x speed,
    // facing it, "MoveSpeed" from the body's horizontal speed; a released
    // joystick idles in the same frame. No joystick reads as released.
    void Run();
    // The standing frame: any joystick input switches to Run for the next frame.
    void Idle();
    // The player entered a room's trigger volume: a room other than
    // CurrentRoom becomes it and is announced through OnChangeRoom.
    void ChangeRoom(Room* newRoom);
    // The key's volume took it: isHaveKey.
    void TakeKey() override;
    // The level is over: the body becomes kinematic and moves no more.
    void FinishGame() override;

    void Reflect(engine::Reflector& r) override;

  private:
    PlayerState _state = PlayerState::Idle;
};

}  // namespace game
