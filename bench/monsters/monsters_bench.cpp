// Monsters in a real level: the committed Level_1 under the shell, headless,
// with twelve monsters from the Monster_M_* templates: ten patrolling the
// rooms and two chasing the companion (they press against her and never
// catch her, so the chase lasts). Sightings are switched off, so the mix
// stays as set for the whole run.
//
// Budgets: one frame of the whole level at 60 fps <= 1.5 ms (median over 3,600
// frames, counter median_ms); the line-of-sight test is reported per call,
// beside the bare ray cast it is made of.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/serial/content.h"
#include "engine/serial/scene_file.h"
#include "engine/serial/template_library.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "game/characters/monster.h"
#include "game/characters/zorelle.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
#include "game/shell/scene_loader.h"
#include "game/world/game_script.h"
#include "game/world/room.h"
#include "tests/harness/committed_level.h"

namespace {

using engine::Vec3;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kPatrolling = 10;
constexpr int kChasing = 2;

// The level with its monsters, loaded once per benchmark.
class MonsterLevel {
  public:
    MonsterLevel() {
        harness::PrepareCommittedLevel(store_, "Level_1");
        rt_ = std::make_unique<engine::Runtime>();
        ok_ = static_cast<bool>(engine::SceneManager::LoadScene("Shell"));
        rt_->Run(10, kFrame);
        game::GameScript* level = game::GameScript::Instance.Get();
        engine::Scene* scene = engine::SceneManager::GetSceneByName("Level_1");
        ok_ = ok_ && level && scene;
        if (!ok_) return;
        engine::SceneManager::SetActiveScene(scene);
        const char* kinds[] = {"Monster_M_1", "Monster_M_2", "Monster_M_3", "Monster_M_4",
                               "Monster_M_5"};
        monsters_ = engine::FindObjectsOfType<game::Monster>();
        const size_t rooms = level->Rooms.size();
        for (size_t i = monsters_.size(); i < kPatrolling + kChasing; ++i) {
            engine::GameObject* t = engine::TemplateLibrary::Current().Load(kinds[i % 5]);
            // Anywhere but the player's room.
            game::Room* room = level->Rooms[1 + i % (rooms - 1)].Get();
            if (!t || !room) {
                ok_ = false;
                return;
            }
            const Vec3 at = room->transform().position() + Vec3{1.5f - (i % 3) * 1.5f, 0, 1.5f};
            monsters_.push_back(engine::Instantiate(*t, at, engine::Quat(1, 0, 0, 0))
                                    ->GetComponent<game::Monster>());
        }
        for (size_t i = 0; i < monsters_.size(); ++i) {
            game::Monster* m = monsters_[i];
            // A held sighting handle keeps the sensing from starting a scream
            // (one already under way is stopped).
            m->StopRoutine(m->ItSeePlayer);
            m->ItSeePlayer = engine::RoutineHandle(~0ull);
            m->distCatch = 0;
        }
        rt_->Run(5, kFrame);
        for (size_t i = 0; i < monsters_.size(); ++i)
            monsters_[i]->SetState(i < kChasing ? game::MonsterState::Follow
                                                : game::MonsterState::Idle);
        rt_->Run(120, kFrame);  // paths planned, everyone under way
    }
    ~MonsterLevel() {
        rt_.reset();
        engine::SceneManager::ClearSources();
        game::SLS::ResetForTests();
        engine::PlayerPrefs::SetStore(nullptr);
    }

    bool ok() const { return ok_; }
    void Frame() { rt_->Step(kFrame); }
    engine::Runtime& runtime() { return *rt_; }
    size_t count() const { return monsters_.size(); }
    game::Monster* monster(size_t i) const { return monsters_[i]; }
    int Count(game::MonsterState s) const {
        return static_cast<int>(std::count_if(monsters_.begin(), monsters_.end(),
                                              [s](game::Monster* m) { return m->State() == s; }));
    }

  private:
    engine::MemoryPreferenceStore store_;
    std::unique_ptr<engine::Runtime> rt_;
    std::vector<game::Monster*> monsters_;
    bool ok_ = false;
};

void BM_LevelFrameWithTwelveMonsters(benchmark::State& state) {
    MonsterLevel level;
    if (!level.ok()) {
        state.SkipWithError("Level_1 did not load with its monsters");
        return;
    }
    std::vector<double> ms;
    ms.reserve(3600);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        level.Frame();
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
    state.counters["budget_ms"] = 1.5;
    state.counters["chasing"] = level.Count(game::MonsterState::Follow);
    state.counters["patrolling"] =
        level.Count(game::MonsterState::Patrule) + level.Count(game::MonsterState::Idle);
}
BENCHMARK(BM_LevelFrameWithTwelveMonsters)->Iterations(3600)->Unit(benchmark::kMillisecond);

// One line of sight: a ray from the monster's eyes toward the companion against
// the level's "Block" and "Zorelle" colliders.
void BM_LineOfSight(benchmark::State& state) {
    MonsterLevel level;
    if (!level.ok()) {
        state.SkipWithError("Level_1 did not load with its monsters");
        return;
    }
    game::Monster* m = level.monster(kChasing);
    int seen = 0;
    for (auto _ : state) seen += m->SeeZorelle() ? 1 : 0;
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_LineOfSight)->Unit(benchmark::kNanosecond);

// The same ray cast alone, for reference: what the sight test adds to it.
void BM_RayCastReference(benchmark::State& state) {
    MonsterLevel level;
    if (!level.ok()) {
        state.SkipWithError("Level_1 did not load with its monsters");
        return;
    }
    game::Monster* m = level.monster(kChasing);
    const Vec3 from = m->transform().position() + Vec3{0, game::Monster::kEyeHeight, 0};
    const Vec3 dir =
        game::GameScript::Instance->zorelle->transform().position() - m->transform().position();
    const uint32_t mask = engine::Layers::GetMask({"Block", "Zorelle"});
    int hits = 0;
    for (auto _ : state)
        hits += engine::Physics::Raycast(from, dir, engine::Physics::kInfinity, mask) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_RayCastReference)->Unit(benchmark::kNanosecond);

// Sensing: the physics steps of the level with its twelve monsters, trigger
// reports and their handlers (the sensing volumes' included), per monster and
// step. Arg 0: every layer meets every other, as before the layer table had its
// collision rows; 1: the table's rows (sensing volumes meet the player and the
// companion only). Frames of 0.02 s, one physics step each.
void BM_SensingPhysicsStepPerMonster(benchmark::State& state) {
    MonsterLevel level;
    if (!level.ok()) {
        state.SkipWithError("Level_1 did not load with its monsters");
        return;
    }
    if (state.range(0) == 0) engine::Layers::SetMeetRows({});
    using Clock = std::chrono::steady_clock;
    Clock::time_point begin;
    std::vector<double> us;
    us.reserve(3600);
    const int before = level.runtime().AddSystem(
        engine::Phase::Physics, [&begin] { begin = Clock::now(); }, -1000000);
    const int after = level.runtime().AddSystem(
        engine::Phase::Physics,
        [&] {
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
        },
        1000000);
    for (int i = 0; i < 50; ++i) level.runtime().Step(0.02f);  // pairs settled
    us.clear();
    for (auto _ : state) level.runtime().Step(0.02f);
    level.runtime().RemoveSystem(before);
    level.runtime().RemoveSystem(after);
    std::sort(us.begin(), us.end());
    const double n = static_cast<double>(level.count());
    state.counters["step_median_us"] = us[us.size() / 2];
    state.counters["per_monster_us"] = us[us.size() / 2] / n;
    state.counters["per_monster_p95_us"] = us[us.size() * 95 / 100] / n;
    engine::Layers::LoadTable(engine::Content::root() + "/layers.json");
}
BENCHMARK(BM_SensingPhysicsStepPerMonster)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
