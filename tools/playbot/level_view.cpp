#include "tools/playbot/level_view.h"

#include <limits>

#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "game/characters/agent.h"
#include "game/characters/monster.h"
#include "game/characters/player.h"
#include "game/characters/zorelle.h"
#include "game/world/block_item.h"
#include "game/world/coin.h"
#include "game/world/door.h"
#include "game/world/door_collider.h"
#include "game/world/finish_door.h"
#include "game/world/game_script.h"
#include "game/world/key.h"
#include "game/world/room.h"

namespace playbot {

using engine::Vec3;

namespace {

// Components of one scene only: during a level switch the old and the new
// level may both be loaded for a frame.
template <class T>
std::vector<T*> InScene(engine::Scene* scene) {
    std::vector<T*> out;
    if (!scene) return out;
    for (engine::GameObject* root : scene->GetRootGameObjects())
        for (T* t : root->GetComponentsInChildren<T>()) out.push_back(t);
    return out;
}

Vec3 Flat(Vec3 v) {
    v.y = 0;
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0, 0, 0);
}

ExitView ReadExit(game::FinishDoor& door) {
    ExitView e;
    e.door = engine::Ref<game::FinishDoor>(&door);
    e.locked = door.isLockDoor;
    e.finished = door.isFinish;
    const engine::Transform& t = door.transform();
    e.trigger = {t.position(), t.position()};
    for (engine::Collider* c : door.gameObject()->GetComponents<engine::Collider>())
        if (c->isTrigger()) {
            e.trigger = c->bounds();
            break;
        }
    e.finishPoint = door.FinishPoint ? door.FinishPoint->transform().position() : t.position();
    // The finish point lies inside the level, in front of the door.
    Vec3 inward = Flat(e.finishPoint - t.position());
    if (inward == Vec3(0, 0, 0)) inward = Flat(t.forward());
    e.inward = inward;
    return e;
}

DoorView ReadDoor(game::Door& door) {
    DoorView d;
    d.door = engine::Ref<game::Door>(&door);
    d.name = door.gameObject()->parent() ? door.gameObject()->parent()->name() : door.name();
    d.jammed = door.IsLock;
    for (const auto* ref : {&door.doorCollider1, &door.doorCollider2})
        if (game::DoorCollider* dc = ref->Get())
            if (auto* box = dc->gameObject()->GetComponent<engine::Collider>())
                d.jamPoints.push_back(box->bounds().center());
    if (d.jamPoints.size() == 2) {
        d.center = (d.jamPoints[0] + d.jamPoints[1]) * 0.5f;
        d.normal = Flat(d.jamPoints[1] - d.jamPoints[0]);
    } else if (auto* leaf = door.gameObject()->GetComponent<engine::Collider>()) {
        d.center = leaf->bounds().center();
        d.normal = Flat(door.transform().TransformDirection({0, 0, 1}));
    } else {
        d.center = door.transform().position();
    }
    d.center.y = door.transform().position().y;
    return d;
}

}  // namespace

bool MonsterView::Hunting() const {
    return state == game::MonsterState::Scream || state == game::MonsterState::Follow ||
           state == game::MonsterState::Attack;
}

std::vector<const MonsterView*> LevelView::Hunters() const {
    std::vector<const MonsterView*> out;
    for (const MonsterView& m : monsters)
        if (m.Hunting()) out.push_back(&m);
    return out;
}

std::string LevelView::RoomAt(const Vec3& point) const {
    game::GameScript* gs = level.Get();
    game::Room* room = gs ? gs->GetClosestRoom(point, nullptr) : nullptr;
    return room ? room->name() : std::string();
}

LevelView ReadLevel() {
    LevelView v;
    game::GameScript* gs = game::GameScript::Instance.Get();
    game::Player* player = game::Player::Instance.Get();
    if (!gs || !gs->IsPlaying || !player || !gs->zorelle) return v;
    engine::Scene* scene = gs->gameObject()->scene();
    if (!scene || player->gameObject()->scene() != scene) return v;
    game::Zorelle* zorelle = gs->zorelle.Get();

    v.level = engine::Ref<game::GameScript>(gs);
    v.scene = scene->name();
    v.player = player->transform().position();
    v.zorelle = zorelle->transform().position();
    v.zorelleCaught = zorelle->IsCatch;
    v.zorelleMoving = zorelle->_agent && zorelle->_agent->moveType != game::MoveType::None;
    v.levelHasKey = static_cast<bool>(gs->key) || player->isHaveKey;
    v.haveKey = player->isHaveKey || !v.levelHasKey;
    v.coinsInLevel = gs->AllCoinsInLevel;

    for (game::Key* key : InScene<game::Key>(scene))
        if (!player->isHaveKey)
            v.key.push_back({engine::Ref<engine::GameObject>(key->gameObject()), key->name(),
                             key->transform().position()});
    for (game::Coin* coin : InScene<game::Coin>(scene))
        if (!coin->isPick)
            v.coins.push_back({engine::Ref<engine::GameObject>(coin->gameObject()), coin->name(),
                               coin->transform().position()});
    if (auto exits = InScene<game::FinishDoor>(scene); !exits.empty()) {
        v.exit = ReadExit(*exits.front());
        v.hasExit = true;
    }
    for (const auto& ref : gs->Rooms)
        if (game::Room* room = ref.Get()) v.rooms.push_back({room->name(), room->TargetPos()});
    for (game::Monster* m : InScene<game::Monster>(scene)) {
        MonsterView mv;
        mv.monster = engine::Ref<game::Monster>(m);
        mv.name = m->name();
        mv.type = m->Type;
        mv.state = m->State();
        mv.position = m->transform().position();
        mv.forward = Flat(m->transform().forward());
        mv.room = m->CurrentRoom ? m->CurrentRoom->name() : std::string();
        mv.speed = m->walkSpeed;
        v.monsters.push_back(mv);
    }
    for (game::BlockItem* b : InScene<game::BlockItem>(scene))
        v.crates.push_back({engine::Ref<game::BlockItem>(b), b->name(), b->transform().position()});
    for (game::Door* d : InScene<game::Door>(scene)) v.doors.push_back(ReadDoor(*d));
    v.valid = true;
    return v;
}

}  // namespace playbot
