// Navigation on a level-sized scene: 6 x 6 rooms of 12 m joined by 2 m
// doorways as a maze (the worst case for a path across), 10 agents.
// Budgets: mesh build <= 200 ms, one path across the level <= 50 us, one crowd
// update of 10 agents <= 0.2 ms (the counters show each budget).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_service.h"
#include "tests/engine/nav/nav_test_world.h"

namespace {

using namespace engine;

constexpr int kRooms = 6;
constexpr float kRoomSize = 12;

Vec3 RoomCenter(int i, int j) {
    return {(i + 0.5f) * kRoomSize, 0, (j + 0.5f) * kRoomSize};
}

const NavGeometry& Level() {
    static const NavGeometry g = navtest::ToGeometry(navtest::GridLevelLayout(kRooms, kRoomSize));
    return g;
}

// A level's first build: Recast rasterises every tile.
void BM_BuildNavMesh(benchmark::State& state) {
    NavMeshBuildStats stats;
    for (auto _ : state) {
        NavMesh::ForgetKeptBuilds();
        auto mesh = NavMesh::Build(Level(), {}, &stats);
        if (!mesh) state.SkipWithError("build failed");
        benchmark::DoNotOptimize(mesh.get());
    }
    state.counters["budget_ms"] = 200;
    state.counters["tiles"] = stats.tiles;
    state.counters["polygons"] = stats.polygons;
    state.counters["triangles"] = Level().triangleCount();
}
BENCHMARK(BM_BuildNavMesh)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same level built again (loaded a second time): from the kept layers.
void BM_BuildNavMeshAgain(benchmark::State& state) {
    NavMeshBuildStats stats;
    NavMesh::ForgetKeptBuilds();
    NavMesh::Build(Level(), {});
    for (auto _ : state) {
        auto mesh = NavMesh::Build(Level(), {}, &stats);
        if (!mesh) state.SkipWithError("build failed");
        benchmark::DoNotOptimize(mesh.get());
    }
    state.counters["budget_ms"] = 200;
    state.counters["tiles"] = stats.tiles;
}
BENCHMARK(BM_BuildNavMeshAgain)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What a level's first load pays: gathering the scene's colliders, then the build.
void BM_BuildNavMeshFromScene(benchmark::State& state) {
    Log::SetStderr(false);
    Layers::LoadTable(ZR_CONTENT_DIR "/layers.json");
    Runtime rt;
    Scene* scene = SceneManager::CreateScene("Bench");
    navtest::BuildScene(*scene, navtest::GridLevelLayout(kRooms, kRoomSize));
    auto* surface = scene->CreateObject("Navigation")->AddComponent<NavMeshSurface>();
    for (auto _ : state) {
        NavMesh::ForgetKeptBuilds();
        if (!surface->BuildNavMesh()) state.SkipWithError("build failed");
    }
    state.counters["budget_ms"] = 200;
    Log::SetStderr(true);
}
BENCHMARK(BM_BuildNavMeshFromScene)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_CalculatePathAcrossTheLevel(benchmark::State& state) {
    static const auto mesh = NavMesh::Build(Level(), {});
    NavMeshPath path;
    const Vec3 from = RoomCenter(0, 0), to = RoomCenter(kRooms - 1, kRooms - 1);
    for (auto _ : state) {
        if (!mesh->CalculatePath(from, to, path))
            state.SkipWithError("no complete path across the level");
        benchmark::DoNotOptimize(path.corners.data());
    }
    state.counters["budget_us"] = 50;
    state.counters["corners"] = static_cast<double>(path.corners.size());
    state.counters["length_m"] = path.Length();
}
BENCHMARK(BM_CalculatePathAcrossTheLevel)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A door jammed and freed again: its doorway carved out of the mesh and back.
void BM_JamAndFreeADoor(benchmark::State& state) {
    static const auto mesh = NavMesh::Build(Level(), {});
    std::vector<navtest::Doorway> doorways;
    navtest::GridLevelLayout(kRooms, kRoomSize, 5, 7, &doorways);
    const navtest::Doorway& d = doorways.front();
    const NavObstacleBox leaf{d.center + Vec3(0, 1, 0),
                              d.alongZ ? Vec3(0.05f, 1, 1) : Vec3(1, 1, 0.05f), 0};
    NavMeshPath path;
    const Vec3 a = d.center - (d.alongZ ? Vec3(2, 0, 0) : Vec3(0, 0, 2));
    const Vec3 b = d.center + (d.alongZ ? Vec3(2, 0, 0) : Vec3(0, 0, 2));
    for (auto _ : state) {
        const NavObstacleId id = mesh->AddObstacle(leaf);
        mesh->RemoveObstacle(id);
    }
    // The carve really cuts the way through that doorway.
    const NavObstacleId id = mesh->AddObstacle(leaf);
    const bool cut = mesh->CalculatePath(a, b, path) && path.Length() < 5;
    mesh->RemoveObstacle(id);
    if (cut) state.SkipWithError("the jammed doorway still lets paths through");
}
BENCHMARK(BM_JamAndFreeADoor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One frame of the nav service with 10 agents walking between far rooms; the
// level's colliders are gone after the build, so the frame is the crowd's.
// Arg 0: the same frame with the agents disabled (the frame's fixed cost).
void BM_CrowdUpdate10Agents(benchmark::State& state) {
    Log::SetStderr(false);
    Layers::LoadTable(ZR_CONTENT_DIR "/layers.json");
    Runtime rt;
    Scene* scene = SceneManager::CreateScene("Bench");
    navtest::BuildScene(*scene, navtest::GridLevelLayout(kRooms, kRoomSize));
    scene->CreateObject("Navigation")->AddComponent<NavMeshSurface>();
    std::vector<NavMeshAgent*> agents;
    std::vector<int> leg;
    for (int k = 0; k < 10; ++k) {
        GameObject* o = scene->CreateObject("Agent" + std::to_string(k));
        o->transform().SetPosition(RoomCenter(k % kRooms, (k * 5) % kRooms) + Vec3(0.3f * k, 0, 0));
        agents.push_back(o->AddComponent<NavMeshAgent>());
        leg.push_back(k);
    }
    // Each agent walks between the room it starts in and the opposite one.
    auto target = [](int k, int leg) {
        const int i = k % kRooms, j = (k * 5) % kRooms;
        return leg % 2 ? RoomCenter(i, j) : RoomCenter(kRooms - 1 - i, kRooms - 1 - j);
    };
    rt.Step(0.02f);  // builds the mesh
    for (GameObject* root : scene->GetRootGameObjects())
        if (root->GetComponent<Collider>()) Destroy(root);
    for (int k = 0; k < 10; ++k) agents[k]->SetDestination(target(k, leg[k]));
    if (state.range(0) == 0)
        for (auto* a : agents) a->SetEnabled(false);
    rt.Run(50, 0.02f);  // everyone under way
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rt.Step(0.02f);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        for (int k = 0; k < 10; ++k)
            if (agents[k]->isActiveAndEnabled() && agents[k]->remainingDistance() < 1.0f)
                agents[k]->SetDestination(target(k, ++leg[k]));
    }
    int walking = 0;
    for (auto* a : agents) walking += a->isOnNavMesh() && glm::length(a->velocity()) > 0.5f;
    state.counters["walking"] = walking;
    state.counters["budget_ms"] = 0.2;
    Log::SetStderr(true);
}
BENCHMARK(BM_CrowdUpdate10Agents)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
