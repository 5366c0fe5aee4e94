/*
 * Drives the player's figure from the joystick. Awake publishes the player and finds its body,
 * Start dresses it and launches one routine, and that routine runs Idle or Run each frame
 * according to the stored state. The two steps hand over to each other through SetState, which
 * also switches the run effect. Room changes arrive separately, from trigger reports, and go out
 * to listeners as an event.
 */
#include "game/characters/player.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/physics/collider.h"
#include "game/camera/mini_map.h"
#include "game/characters/input_reader.h"
#include "game/characters/skin_storage.h"
#include "game/characters/wall_slide.h"
#include "game/save/sdata.h"
#include "game/world/room.h"
#include "game/world/world_scene.h"

namespace game {

namespace {
// Below this squared length the joystick counts as released.
constexpr float kNoInput = 1e-10f;

// The input of the loaded level; none (the hub, between levels) reads as released.
engine::Vec2 StickDirection() {
    InputReader* input = InputReader::Current();
    return input ? input->Direction() : engine::Vec2(0, 0);
}
engine::Vec3 StickDirection3D() {
    InputReader* input = InputReader::Current();
    return input ? input->Direction3D() : engine::Vec3(0, 0, 0);
}
}  // namespace

engine::Ref<Player> Player::Instance;

void Player::Awake() {
    Instance = this;
    Current = this;
    _rb = gameObject()->GetComponent<engine::RigidBody>();
    if (!_rb) engine::Log::Error("The player '{}' has no RigidBody; it cannot move", name());
}

void Player::Start() {
    // The mini-map is authored without a target: it follows the player.
    for (MiniMap* map : FindInScene<MiniMap>(*this, true))
        if (!map->target) map->target = gameObject();
    InitSkin();
    StartWork();
}

void Player::OnTriggerEnter(engine::Collider& other) {
    // A later player's Awake takes Instance over; from then on an older one ignores the rooms it
    // touches.
    if (Instance.Get() != this) return;
    if (Room* room = other.gameObject()->GetComponent<Room>()) ChangeRoom(room);
}

void Player::SetState(PlayerState value) {
    _state = value;
    // The state is already stored, so a player without an effect still changes state.
    if (!runEff) return;
    if (value == PlayerState::Run)
        runEff->Play();
    else if (value == PlayerState::Idle)
        runEff->Stop();
}

void Player::InitSkin() {
    SkinStorage* storage = SkinStorage::Game();
    Skin* model = nullptr;
    if (!storage || storage->skinsData.empty()) {
        engine::Log::Error("The player '{}' finds no skin list; it keeps the skin it wears",
                           name());
    } else {
        const int count = static_cast<int>(storage->skinsData.size());
        int id = SLS::Data().CurrentSkinID.Value();
        // With three skins, IDs 0 to 2 pass, while -1 and 3 fall back to 0. Skin 0 exists because
        // the empty list was handled above.
        if (id < 0 || id >= count) {
            // A damaged save must not leave every level without a player.
            engine::Log::Warning("The saved skin {} is not in the skin list of {}; wearing skin 0",
                                 id, count);
            id = 0;
        }
        model = storage->skinsData[static_cast<size_t>(id)].hand.Get();
        if (!model)
            engine::Log::Error("Skin {} of the skin list has no model; the player keeps its skin",
                               id);
    }

    if (model) {
        // The pose is read before the old model is destroyed; with no model worn, the player's own
        // pose serves.
        engine::Transform& from = skin ? skin->transform() : transform();
        const engine::Vec3 pos = from.position();
        const engine::Quat rot = from.rotation();
        engine::GameObject* copy =
            engine::Instantiate(*model->gameObject(), pos, rot, gameObject());
        if (skin) engine::Destroy(skin->gameObject());
        skin = copy ? copy->GetComponent<Skin>() : nullptr;
    }
    // Looked up even when no new model was made, so a kept skin still gets its controller.
    animator = skin ? skin->gameObject()->GetComponentInChildren<engine::Animator>(true) : nullptr;
    if (animator) animator->SetFloat("MoveSpeed", 0);
}

void Player::StartWork() {
    // A second loop would run the movement step twice a frame.
    if (!ItWork) ItWork = StartRoutine(DoWork());
}

engine::Routine Player::DoWork() {
    for (;;) {
        // The other states do nothing here, but the loop keeps waiting and resumes when Idle or
        // Run is set.
        if (_state == PlayerState::Run)
            Run();
        else if (_state == PlayerState::Idle)
            Idle();
        co_await engine::NextFrame{};
    }
}

void Player::Idle() {
    const engine::Vec2 dir = StickDirection();
    // Compares squared lengths: 1e-10 stands for a deflection of 0.00001. Run tests the exact
    // opposite, so one reading cannot satisfy both.
    if (glm::dot(dir, dir) >= kNoInput) SetState(PlayerState::Run);
}

void Player::Run() {
    // Along a wall rather than into it; the stick's own direction in the open.
    const engine::Vec3 d = SlideAlongWalls(transform().position(), StickDirection3D());
    engine::Vec3 v(0, 0, 0);
    if (engine::RigidBody* rb = _rb.Get()) {
        // Written for a zero d too, which stops the body; Idle never touches the velocity.
        rb->SetVelocity(d * speed);
        // A zero vector gives no direction to face, so the last facing stays.
        if (d != engine::Vec3(0, 0, 0))
            rb->MoveRotation(engine::math::LookRotation(d, engine::math::Up));
        v = rb->velocity();
    }
    // Vertical speed is left out: a velocity of (3, -5, 4) gives 5.
    if (animator) animator->SetFloat("MoveSpeed", glm::length(engine::Vec2(v.x, v.z)));
    const engine::Vec2 dir = StickDirection();
    // Tests the stick, not d, so a player held still by a wall stays in Run while the stick is
    // pushed.
    if (glm::dot(dir, dir) < kNoInput) SetState(PlayerState::Idle);
}

void Player::ChangeRoom(Room* newRoom) {
    if (newRoom == CurrentRoom.Get()) return;
    // Stored before the event, so listeners reading CurrentRoom already see the new room.
    CurrentRoom = newRoom;
    OnChangeRoom.Invoke(newRoom);
}

void Player::TakeKey() {
    isHaveKey = true;
}

void Player::FinishGame() {
    if (_rb) _rb->SetIsKinematic(true);
}

void Player::Reflect(engine::Reflector& r) {
    r.Field("skin", skin);
    r.Field("speed", speed);
    r.Field("runEff", runEff);
    r.Field("isHaveKey", isHaveKey);
    r.Field("animator", animator);
}

}  // namespace game
