/*
 * Takes a snapshot of the running level for the bot: the player, the companion, pick-ups, exit,
 * rooms, monsters, crates, doors and carved obstacles. The reader gathers references to the
 * scene's components once per level script and then reads their current state through them on each
 * call. World boxes of colliders are kept between calls and worked out again only when their
 * inputs change. The view holds copied values beside the references, and it is marked valid only
 * when the whole read went through.
 */
#include "tools/playbot/level_view.h"

#include <cmath>
#include <limits>

#include "engine/core/scene.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/physics/collider.h"
#include "game/characters/agent.h"
#include "game/characters/monster.h"
#include "game/characters/monster_player_checker.h"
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
std::vector<engine::Ref<T>> InScene(engine::Scene* scene) {
    std::vector<engine::Ref<T>> out;
    if (!scene) return out;
    for (engine::GameObject* root : scene->GetRootGameObjects())
        for (T* t : root->GetComponentsInChildren<T>()) out.emplace_back(t);
    return out;
}

// Drops the height and scales to unit length, so (3, 7, 4) becomes (0.6, 0, 0.8). A vector that is
// almost vertical or zero gives the zero vector instead of a division by nearly nothing; callers
// test for that.
Vec3 Flat(Vec3 v) {
    v.y = 0;
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0, 0, 0);
}

// `trigger`: the box of the door's first trigger collider, nullptr without one.
ExitView ReadExit(game::FinishDoor& door, const engine::Bounds* trigger) {
    ExitView e;
    e.door = engine::Ref<game::FinishDoor>(&door);
    e.locked = door.isLockDoor;
    e.finished = door.isFinish;
    const engine::Transform& t = door.transform();
    // Without a trigger the box shrinks to the single point of the door's position.
    e.trigger = trigger ? *trigger : engine::Bounds{t.position(), t.position()};
    e.finishPoint = door.FinishPoint ? door.FinishPoint->transform().position() : t.position();
    // The finish point lies inside the level, in front of the door.
    Vec3 inward = Flat(e.finishPoint - t.position());
    // The direction is zero when there is no finish point, or when it lies straight above or below
    // the door; the door's own forward axis then stands in.
    if (inward == Vec3(0, 0, 0)) inward = Flat(t.forward());
    e.inward = inward;
    return e;
}

// The sensing volume as authored on the monster (its PlayerChecker's box);
// without one, the box the monster templates give it.
void ReadSense(const game::Monster& m, const game::PlayerChecker* checker,
               const engine::BoxCollider* box, MonsterView& mv) {
    // The fallback volume is written first, centred 4 m ahead of the monster, and replaced only
    // when both checker and box exist. senseHalf is not touched on the fallback path, so it keeps
    // the default of MonsterView.
    mv.senseRight = Flat(m.transform().right());
    mv.senseForward = mv.forward;
    mv.senseCenter = mv.position + mv.forward * 4.0f;
    if (!checker || !box) return;
    const engine::Transform& t = checker->transform();
    mv.senseCenter = t.TransformPoint(box->center());
    mv.senseRight = Flat(t.right());
    mv.senseForward = Flat(t.forward());
    // The scale may be negative, hence the absolute values: a box 4 wide under a scale of -1.5 has
    // a half width of 3.
    const Vec3 size = box->size() * t.lossyScale();
    mv.senseHalf = {std::abs(size.x) / 2, std::abs(size.z) / 2};
}
}  // namespace

bool MonsterView::Hunting() const {
    // A kick is part of a pursuit: the monster runs on after Zorelle once the door gives.
    return state == game::MonsterState::Scream || state == game::MonsterState::Follow ||
           state == game::MonsterState::Attack || state == game::MonsterState::KickDoor;
}

// The pointers lead into this view's own monsters list, so they hold only while the view lives and
// that list is unchanged.
std::vector<const MonsterView*> LevelView::Hunters() const {
    std::vector<const MonsterView*> out;
    for (const MonsterView& m : monsters)
        if (m.Hunting()) out.push_back(&m);
    return out;
}

// Gives an empty string when the level script is gone or no room is found.
std::string LevelView::RoomAt(const Vec3& point) const {
    game::GameScript* gs = level.Get();
    game::Room* room = gs ? gs->GetClosestRoom(point, nullptr) : nullptr;
    return room ? room->name() : std::string();
}

bool LevelView::Patrolled(const Vec3& point) const {
    if (monsters.empty()) return false;
    game::GameScript* gs = level.Get();
    game::Room* room = gs ? gs->GetClosestRoom(point, nullptr) : nullptr;
    // Rooms flagged monsterIgnore count as unpatrolled even while the level has monsters.
    return room && !room->monsterIgnore;
}

// Returns a reference to the slot's own box, which the next call on the same slot may overwrite;
// copy it to keep it.
const engine::Bounds& LevelReader::KeptBounds::Of(engine::Collider& c) {
    // A slot handed a different collider must forget its box, or the old collider's bounds could
    // be returned for the new one.
    if (collider.Get() != &c) {
        collider = engine::Ref<engine::Collider>(&c);
        known = false;
    }
    // A box's world box follows from its transform and its centre and size
    // alone; other shapes are worked out every time.
    if (c.type() != engine::ColliderType::Box) {
        bounds = c.bounds();
        return bounds;
    }
    const auto& box = static_cast<const engine::BoxCollider&>(c);
    const unsigned v = c.transform().version();
    // The transform's version stands for its placement, while centre and size are compared
    // directly because they belong to the collider and not to the transform.
    if (!known || v != version || box.center() != center || box.size() != size) {
        bounds = c.bounds();
        version = v;
        center = box.center();
        size = box.size();
        known = true;
    }
    return bounds;
}

void LevelReader::ReadDoor(game::Door& door, DoorVolumes& kept, DoorView& d) {
    d.door = engine::Ref<game::Door>(&door);
    d.name = door.gameObject()->parent() ? door.gameObject()->parent()->name() : door.name();
    d.jammed = door.IsLock;
    d.kicked = door.isKick;
    // Near shut (well inside the jamming angle) and hardly swinging.
    constexpr float kSettledAngle = 8.0f;   // [Units: degrees]
    constexpr float kSettledSwing = 40.0f;  // [Units: degrees/s]
    // DeltaAngle takes the shorter way round, so a start of 350 degrees and a present angle of 10
    // give a swing of 20, not 340.
    d.swing = std::fabs(
        engine::math::DeltaAngle(door.startRotate.x, door.transform().localEulerAngles().x));
    // A missing or kinematic body leaves swingSpeed at its default, so only the angle then decides
    // whether the door is settled.
    if (engine::RigidBody* rb = door.rb.Get(); rb && !rb->isKinematic())
        d.swingSpeed = glm::length(rb->angularVelocity());
    d.settled = d.swing < kSettledAngle && d.swingSpeed < kSettledSwing;
    int side = 0;
    for (const auto* ref : {&door.doorCollider1, &door.doorCollider2}) {
        // The index moves on even when a jam volume is missing, so each side keeps its own slot
        // from one read to the next.
        KeptBounds& volume = kept.volumes[side++];
        if (game::DoorCollider* dc = ref->Get())
            if (auto* box = dc->gameObject()->GetComponent<engine::Collider>()) {
                const engine::Bounds& b = volume.Of(*box);
                // The three lists grow together: the same index means the same volume in each of
                // them.
                d.jamPoints.push_back(b.center());
                d.jamBoxes.push_back(b);
                d.crateIn.push_back(dc->HaveBlockItems());
            }
    }
    // With both volumes the centre is midway between them and the normal points from the first to
    // the second. Otherwise the door's own collider is used, and failing that just its position,
    // with the normal left at its default.
    if (d.jamPoints.size() == 2) {
        d.center = (d.jamPoints[0] + d.jamPoints[1]) * 0.5f;
        d.normal = Flat(d.jamPoints[1] - d.jamPoints[0]);
    } else if (auto* leaf = door.gameObject()->GetComponent<engine::Collider>()) {
        d.center = leaf->bounds().center();
        d.normal = Flat(door.transform().TransformDirection({0, 0, 1}));
    } else {
        d.center = door.transform().position();
    }
    // The centre is brought to the height of the door's origin, whichever branch set it.
    d.center.y = door.transform().position().y;
}

// Finds the object's first live collider, or its first live trigger when asked, and refreshes its
// box before returning it. The list is gathered again when the object or its component count
// changes, which invalidates pointers returned earlier. Gives nullptr when nothing matches.
LevelReader::KeptBounds* LevelReader::KeptColliders::First(engine::GameObject& go, bool trigger) {
    if (object.Get() != &go || components != go.componentCount()) {
        object = engine::Ref<engine::GameObject>(&go);
        components = go.componentCount();
        colliders.clear();
        for (engine::Collider* c : go.GetComponents<engine::Collider>())
            colliders.push_back({engine::Ref<engine::Collider>(c)});
    }
    for (KeptBounds& k : colliders)
        if (engine::Collider* c = k.collider.Get(); c && (!trigger || c->isTrigger())) {
            k.Of(*c);
            return &k;
        }
    return nullptr;
}

std::vector<RoomView> LevelReader::ReadRooms(game::GameScript& level) {
    std::vector<RoomView> out;
    out.reserve(level.Rooms.size());
    size_t slot = 0;
    for (const auto& ref : level.Rooms) {
        game::Room* room = ref.Get();
        if (!room) continue;
        // Slots are handed out to live rooms in order. If a room disappears, the later ones move
        // down a slot, and First notices the different object and gathers its colliders again.
        if (rooms_.size() <= slot) rooms_.emplace_back();
        const Vec3 target = room->TargetPos();
        // The bounds start as a single point at the room's target and stay so when the room has no
        // trigger.
        RoomView rv{room->name(), target, {target, target}};
        if (const KeptBounds* k = rooms_[slot++].First(*room->gameObject(), true))
            rv.bounds = k->bounds;
        out.push_back(std::move(rv));
    }
    return out;
}

// Looks the checker up once per monster and remembers it. The reference points into senses_, so a
// later call that adds a monster may invalidate it.
LevelReader::MonsterSense& LevelReader::SenseOf(game::Monster& m) {
    for (MonsterSense& s : senses_)
        if (s.monster.Get() == &m) return s;
    MonsterSense& s = senses_.emplace_back();
    s.monster = engine::Ref<game::Monster>(&m);
    const auto checkers = m.gameObject()->GetComponentsInChildren<game::PlayerChecker>(true);
    // Only a lone checker is remembered. With none or several, single stays false and Read
    // searches again each time, since the one found may depend on which is active.
    if (checkers.size() == 1) {
        s.single = true;
        s.checker = engine::Ref<game::PlayerChecker>(checkers.front());
        if (auto* box = checkers.front()->gameObject()->GetComponent<engine::BoxCollider>())
            s.box = engine::Ref<engine::BoxCollider>(box);
    }
    return s;
}

// Rebuilds every list for a new level and drops the boxes kept for the old one. Objects added to
// the scene afterwards are not picked up until the level script changes.
void LevelReader::Index(game::GameScript& level) {
    level_ = engine::Ref<game::GameScript>(&level);
    engine::Scene* scene = level.gameObject()->scene();
    keys_ = InScene<game::Key>(scene);
    coins_ = InScene<game::Coin>(scene);
    exits_ = InScene<game::FinishDoor>(scene);
    monsters_ = InScene<game::Monster>(scene);
    crates_ = InScene<game::BlockItem>(scene);
    doors_ = InScene<game::Door>(scene);
    obstacles_ = InScene<engine::NavMeshObstacle>(scene);
    rooms_.clear();
    exit_ = {};
    // One slot per crate, at the same index as in crates_; Read relies on this pairing.
    crateColliders_.assign(crates_.size(), {});
    senses_.clear();
    doorVolumes_.clear();
    for (const auto& door : doors_) doorVolumes_.push_back({door, {}});
}

LevelView LevelReader::Read() {
    LevelView v;
    game::GameScript* gs = game::GameScript::Instance.Get();
    game::Player* player = game::Player::Instance.Get();
    game::Zorelle* zorelle = game::Zorelle::OfLevel();
    // The early returns hand back a view without valid set, so callers must check that flag before
    // using the rest.
    if (!gs || !gs->IsPlaying || !player || !zorelle) return v;
    engine::Scene* scene = gs->gameObject()->scene();
    // While levels are switching, the player and the level script can belong to different scenes;
    // such a mix is not read.
    if (!scene || player->gameObject()->scene() != scene) return v;
    if (level_.Get() != gs) Index(*gs);

    v.level = level_;
    v.scene = scene->name();
    v.player = player->transform().position();
    v.zorelle = zorelle->transform().position();
    v.zorelleCaught = zorelle->IsCatch;
    v.zorelleMoving = zorelle->_agent && zorelle->_agent->moveType != game::MoveType::None;
    if (v.zorelleMoving)
        if (engine::NavMeshAgent* nav = zorelle->_agent->_agent.Get(); nav && nav->hasPath())
            v.zorelleTarget = nav->destination();
    // Once the key is held, the player's flag still shows that the level had one, even if the
    // script's reference is empty. A level without a key counts as haveKey, so the exit needs no
    // special case.
    v.levelHasKey = static_cast<bool>(gs->key) || player->isHaveKey;
    v.haveKey = player->isHaveKey || !v.levelHasKey;
    v.coinsInLevel = gs->AllCoinsInLevel;

    for (const auto& ref : keys_)
        if (game::Key* key = ref.Get();
            key && !player->isHaveKey && key->gameObject()->activeInHierarchy())
            v.key.push_back({engine::Ref<engine::GameObject>(key->gameObject()), key->name(),
                             key->transform().position()});
    for (const auto& ref : coins_)
        if (game::Coin* coin = ref.Get();
            coin && !coin->isPick && coin->gameObject()->activeInHierarchy())
            v.coins.push_back({engine::Ref<engine::GameObject>(coin->gameObject()), coin->name(),
                               coin->transform().position()});
    for (const auto& ref : exits_)
        if (game::FinishDoor* exit = ref.Get()) {
            const KeptBounds* trigger = exit_.First(*exit->gameObject(), true);
            v.exit = ReadExit(*exit, trigger ? &trigger->bounds : nullptr);
            v.hasExit = true;
            // Only the first live exit is reported.
            break;
        }
    v.rooms = ReadRooms(*gs);
    for (const auto& ref : monsters_) {
        game::Monster* m = ref.Get();
        if (!m || !m->gameObject()->activeInHierarchy()) continue;
        MonsterView mv;
        mv.monster = ref;
        mv.name = m->name();
        mv.type = m->Type;
        mv.state = m->State();
        mv.position = m->transform().position();
        mv.forward = Flat(m->transform().forward());
        mv.room = m->CurrentRoom ? m->CurrentRoom->name() : std::string();
        mv.speed = m->walkSpeed;
        mv.catchDistance = m->distCatch;
        // The patrol target is copied only in the patrol state; in other states destination keeps
        // its default.
        if (mv.state == game::MonsterState::Patrule) mv.destination = m->patruleTarget;
        // The checker as GetComponentInChildren finds it: only while active.
        const MonsterSense& sense = SenseOf(*m);
        const game::PlayerChecker* checker =
            sense.single ? sense.checker.Get()
                         : m->gameObject()->GetComponentInChildren<game::PlayerChecker>();
        // A remembered checker may have been switched off since it was found, so its activity is
        // tested on each read. ReadSense then uses the fallback volume.
        if (checker && !checker->gameObject()->activeInHierarchy()) checker = nullptr;
        const engine::BoxCollider* box =
            !checker       ? nullptr
            : sense.single ? sense.box.Get()
                           : checker->gameObject()->GetComponent<engine::BoxCollider>();
        ReadSense(*m, checker, box, mv);
        v.monsters.push_back(std::move(mv));
    }
    for (size_t i = 0; i < crates_.size(); ++i)
        if (game::BlockItem* b = crates_[i].Get()) {
            CrateView c{crates_[i], b->name(), b->transform().position(), {}};
            if (const KeptBounds* box = crateColliders_[i].First(*b->gameObject(), false))
                c.bounds = box->bounds;
            v.crates.push_back(std::move(c));
        }
    // The new DoorView is filled in place, and a door that no longer exists adds no entry.
    for (DoorVolumes& kept : doorVolumes_)
        if (game::Door* d = kept.door.Get()) ReadDoor(*d, kept, v.doors.emplace_back());
    // Only obstacles cutting the navigation mesh at this moment are listed.
    for (const auto& ref : obstacles_)
        if (engine::NavMeshObstacle* o = ref.Get(); o && o->isCarved())
            v.carved.push_back(o->WorldBox());
    v.valid = true;
    return v;
}

}  // namespace playbot
