// One physics step of a level-sized scene: 6 x 6 rooms of 12 m with walls,
// 15 hinged doors with their two trigger volumes each, a trigger per room,
// 20 dynamic crates and 10 capsule characters walking through doorways.
// Budget: one step <= 0.5 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

using namespace engine;

namespace {

// Builds one fixed level through the engine's own scene calls and times two things on it: a whole
// physics step and a single raycast. Both benchmarks call BuildLevel before their timed loop and
// step the runtime first, so setup and the first contacts stay out of the figures. The returned
// Level owns the Runtime and has to outlive the loop. Patrol runs inside each step and keeps the
// characters moving, so the doors and triggers have work to do. The seeded generator and the
// counting rule for doorways make the layout repeatable.
constexpr int kRooms = 6;
constexpr float kRoom = 12;     // [m]
constexpr float kWallH = 3;     // [m]
constexpr float kWallT = 0.2f;  // [m]
constexpr float kGap = 1.2f;    // [m] doorway width
constexpr int kDoors = 15;
constexpr int kCrates = 20;
constexpr int kCharacters = 10;

// Walks between two points with a set velocity, as the player's controller does.
struct Patrol : Component {
    Vec3 a{0}, b{0};
    bool toB = true;
    void FixedUpdate() override {
        // The body is used without a check, so a Patrol needs a RigidBody on the same object.
        auto* rb = gameObject()->GetComponent<RigidBody>();
        const Vec3 target = toB ? b : a;
        Vec3 d = target - rb->position();
        // The patrol points lie at y = 0 while the body's centre is about 1 m up; with the height
        // left in, the distance would never fall below 0.5 and the walker would never turn.
        d.y = 0;
        // The flip takes effect on the next step, since d still points at the old target.
        if (glm::length(d) < 0.5f) toB = !toB;
        // Normalizing a zero vector would give NaN, so a walker right on its target stops for that
        // step.
        const Vec3 v = glm::length(d) > 1e-3f ? glm::normalize(d) * 3.0f : Vec3(0);
        // The vertical speed is passed through so that gravity keeps acting on the walker.
        rb->SetVelocity({v.x, rb->velocity().y, v.z});
    }
};

// The box stays static only while nobody adds a RigidBody; the crates do so through the returned
// object.
GameObject* StaticBox(Scene& s, const std::string& name, const Vec3& pos, const Vec3& size,
                      int layer, bool trigger = false) {
    GameObject* o = s.CreateObject(name);
    o->transform().SetPosition(pos);
    o->SetLayer(layer);
    auto* c = o->AddComponent<BoxCollider>();
    c->SetSize(size);
    c->SetIsTrigger(trigger);
    return o;
}

struct Level {
    std::unique_ptr<Runtime> rt;
    int colliders = 0;
};

// Small deterministic generator so the level is the same in every run.
struct Lcg {
    uint32_t s = 12345;
    float Next() {
        s = s * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so the result lies in [0, 1) and cannot round up to
        // 1.
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    }
};

Level BuildLevel() {
    Level level;
    level.rt = std::make_unique<Runtime>();
    Layers::LoadTable(ZR_CONTENT_DIR "/layers.json");
    const int ground = Layers::NameToLayer("Ground"), block = Layers::NameToLayer("Block");
    const int hand = Layers::NameToLayer("Hand");
    Scene& s = *SceneManager::CreateScene("Level");

    for (int i = 0; i < kRooms; ++i)
        for (int j = 0; j < kRooms; ++j) {
            const Vec3 c(kRoom * i + kRoom / 2, 0, kRoom * j + kRoom / 2);
            StaticBox(s, "Floor", c - Vec3(0, 0.1f, 0), {kRoom, 0.2f, kRoom}, ground);
            // 11.6 m wide, so each side ends 0.1 m short of the wall's face.
            StaticBox(s, "RoomVolume", c + Vec3(0, kWallH / 2, 0),
                      {kRoom - 0.4f, kWallH, kRoom - 0.4f}, 0, true);
        }

    // Walls: along X at z = 12k and along Z at x = 12k; interior ones may hold a door.
    struct Doorway {
        Vec3 centre;
        bool alongX;  // the wall runs along X (its normal is Z)
    };
    std::vector<Doorway> doorways;
    int interior = 0;
    // Seven grid lines bound six rooms, hence <= here and < for m.
    for (int k = 0; k <= kRooms; ++k)
        for (int m = 0; m < kRooms; ++m)
            for (int dir = 0; dir < 2; ++dir) {
                const bool alongX = dir == 0;
                const float fixedCoord = kRoom * k, mid = kRoom * m + kRoom / 2;
                const Vec3 centre =
                    alongX ? Vec3(mid, kWallH / 2, fixedCoord) : Vec3(fixedCoord, kWallH / 2, mid);
                const bool outer = k == 0 || k == kRooms;
                // The counter advances for interior walls only, and before the size test, so it
                // also counts walls that get no door. Interior wall n = 12(k - 1) + 2m + dir gets
                // a door when n % 4 is 0: of n = 0 to 59 that is 15, exactly kDoors.
                const bool door =
                    !outer && (interior++ % 4 == 0) && static_cast<int>(doorways.size()) < kDoors;
                // The counter has already advanced here, so this tests n + 1: wall 0 is a door, 1
                // is solid, 2 is open, 3 is solid.
                const bool open = !outer && !door && interior % 3 == 0;  // a plain doorway
                if (!door && !open) {
                    StaticBox(s, "Wall", centre,
                              alongX ? Vec3(kRoom, kWallH, kWallT) : Vec3(kWallT, kWallH, kRoom),
                              block);
                    continue;
                }
                // Each piece is 5.4 m long and centred 3.3 m from the middle, so it covers 0.6 m
                // to 6 m and leaves the 1.2 m gap.
                const float piece = (kRoom - kGap) / 2, shift = kGap / 2 + piece / 2;
                const Vec3 along = alongX ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
                const Vec3 size =
                    alongX ? Vec3(piece, kWallH, kWallT) : Vec3(kWallT, kWallH, piece);
                StaticBox(s, "Wall", centre - along * shift, size, block);
                StaticBox(s, "Wall", centre + along * shift, size, block);
                if (door) doorways.push_back({Vec3(centre.x, 0, centre.z), alongX});
            }

    for (size_t d = 0; d < doorways.size(); ++d) {
        const Doorway& w = doorways[d];
        GameObject* leaf = s.CreateObject("Door" + std::to_string(d));
        leaf->SetLayer(block);
        // The leaf is 2 m tall, so this height leaves 0.01 m of clearance above the floor, whose
        // top is at y = 0.
        leaf->transform().SetPosition(w.centre + Vec3(0, 1.01f, 0));
        if (!w.alongX) leaf->transform().SetEulerAngles({0, 90, 0});
        leaf->AddComponent<BoxCollider>()->SetSize({kGap - 0.05f, 2, 0.1f});
        auto* rb = leaf->AddComponent<RigidBody>();
        rb->SetMass(10);
        rb->SetUseGravity(false);
        rb->SetAngularDrag(0.5f);
        auto* h = leaf->AddComponent<HingeJoint>();
        // The leaf is 1.15 m wide, so the hinge sits 0.025 m beyond its edge, in line with the end
        // of the wall piece.
        h->SetAnchor({-kGap / 2, 0, 0});
        h->SetUseLimits(true);
        h->SetLimits({-95, 95});
        h->SetUseSpring(true);
        h->SetSpring({40, 8, 0});
        const Vec3 normal = w.alongX ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
        const Vec3 volume = w.alongX ? Vec3(kGap, 2, 1) : Vec3(1, 2, kGap);
        // Each volume is 1 m deep and covers 0.2 m to 1.2 m from the wall's centre line, so the
        // pair never overlaps.
        StaticBox(s, "DoorVolume", w.centre + Vec3(0, 1, 0) + normal * 0.7f, volume, 0, true);
        StaticBox(s, "DoorVolume", w.centre + Vec3(0, 1, 0) - normal * 0.7f, volume, 0, true);
        if (static_cast<int>(d) < kCharacters) {
            GameObject* who = s.CreateObject("Character" + std::to_string(d));
            who->SetLayer(hand);
            // Starts near point a, and toB begins true, so the first walk leads through the door.
            who->transform().SetPosition(w.centre - normal * 4.0f + Vec3(0.2f, 1, 0.2f));
            auto* cap = who->AddComponent<CapsuleCollider>();
            cap->SetRadius(0.3f);
            cap->SetHeight(1.8f);
            auto* body = who->AddComponent<RigidBody>();
            body->SetMass(70);
            body->SetConstraints(RigidbodyConstraints::FreezeRotation);
            auto* p = who->AddComponent<Patrol>();
            p->a = w.centre - normal * 4.0f;
            p->b = w.centre + normal * 4.0f;
        }
    }

    Lcg rng;
    for (int c = 0; c < kCrates; ++c) {
        // 7 and 36 share no factor, so the 20 crates land in 20 different rooms; c = 6 gives 42 %
        // 36 = 6, which is column 0, row 1.
        const int room = (c * 7) % (kRooms * kRooms);
        const Vec3 corner(kRoom * (room % kRooms), 0, kRoom * (room / kRooms));
        GameObject* crate =
            StaticBox(s, "Crate" + std::to_string(c),
                      corner + Vec3(1.5f + 9 * rng.Next(), 0.5f + 0.01f, 1.5f + 9 * rng.Next()),
                      {1, 1, 1}, block);
        crate->AddComponent<RigidBody>()->SetMass(20);
    }
    std::vector<Collider*> all;
    Physics::GetColliders(all);
    level.colliders = static_cast<int>(all.size());
    return level;
}

void BM_PhysicsStep(benchmark::State& state) {
    Log::SetStderr(false);
    // The 100 steps of 0.02 s below make 2 s; at 3 m/s a free walker needs about 1.3 s to cover
    // the 4 m to its door.
    Level level = BuildLevel();
    // Let the crates settle and the characters reach the doors first.
    for (int i = 0; i < 100; ++i) level.rt->Step(0.02f);
    for (auto _ : state) level.rt->Step(0.02f);  // exactly one fixed step per frame
    state.counters["colliders"] = level.colliders;
    // Only reported beside the result, not enforced; times print in microseconds, so the budget
    // reads as 500 there.
    state.counters["budget_ms"] = 0.5;
}
BENCHMARK(BM_PhysicsStep)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Line-of-sight rays as monsters cast them: 2.5 m ahead on "Block", and across a room.
void BM_Raycast(benchmark::State& state) {
    Log::SetStderr(false);
    Level level = BuildLevel();
    for (int i = 0; i < 10; ++i) level.rt->Step(0.02f);
    const uint32_t mask = Layers::GetMask({"Block", "Hand"});
    float x = 1;
    int hits = 0;
    for (auto _ : state) {
        // Starts on the centre line of the first row of rooms and drifts about 3 m sideways over
        // its 30 m, so it stays in that row. The walls crossing this row are all solid. Floors are
        // on "Ground", outside the mask.
        auto hit = Physics::Raycast({x, 1, 6}, {1, 0, 0.1f}, 30, mask);
        hits += hit ? 1 : 0;
        // Moves the origin so that successive rays differ: 161 positions from 1 to about 60.2,
        // then over again.
        x = x > 60 ? 1 : x + 0.37f;
        benchmark::DoNotOptimize(hit);
    }
    // kAvgIterations divides by the iteration count, turning the hits into a fraction of rays.
    state.counters["hit_ratio"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
