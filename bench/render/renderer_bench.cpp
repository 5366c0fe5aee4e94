// Renderer cost of a level-sized scene at 1280 x 720 on the offscreen context:
// 6 x 6 rooms (floor, walls with door gaps, pillars and props, merged per room),
// 30 characters of 11 capsules each that move every frame, one shadowed sun.
//
//   frame      whole frames, GPU work included (glFinish), in ms per frame
//   cpu_ms     main-thread wall time inside the render step (engine + GL calls)
//   thread_cpu_ms  CPU time of the main thread for the whole frame step
//   prep_ms    the engine's own part of it (gather, cull, sort, pack instances)
//   draws      draw calls per frame; shadow / main per pass; max_per_pass
//   state_changes  material binds and vertex-array switches per frame
//
// The follow view is what the game shows (a camera trailing the player); the
// whole-level view sees all 36 rooms at once, the worst case for draw calls.
// Reference: the same frames drawn without merging the rooms.

#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/gpu/gpu_context.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/image.h"
#include "engine/gpu/material.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/static_batching.h"

using namespace engine;

namespace {

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

constexpr float kRoom = 10.0f;  // room size, world units
constexpr int kRooms = 6;

struct Level {
    std::vector<GameObject*> characters;
    Camera* camera = nullptr;
};

MeshRenderer* Piece(GameObject* parent, const char* name, PrimitiveType type, const Vec3& pos,
                    const Vec3& scale, const Color& color, const std::shared_ptr<Material>& m,
                    const Vec3& euler = {0, 0, 0}) {
    GameObject* go = parent->CreateChild(name);
    go->transform().SetLocalPosition(pos);
    go->transform().SetLocalEulerAngles(euler);
    go->transform().SetLocalScale(scale);
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetMesh(Mesh::Primitive(type));
    r->SetSharedMaterial(m);
    r->SetColor(color);
    return r;
}

// A wall along one side of a room with a door gap in its middle.
void Wall(GameObject* room, const Vec3& centre, bool alongX, const std::shared_ptr<Material>& m) {
    const float segment = (kRoom - 2.0f) * 0.5f;  // 2 units of door gap
    const Color wall{0.86f, 0.83f, 0.78f, 1};
    for (int side : {-1, 1}) {
        const float offset = side * (1.0f + segment * 0.5f);
        const Vec3 p = centre + (alongX ? Vec3(offset, 1.25f, 0) : Vec3(0, 1.25f, offset));
        const Vec3 s = alongX ? Vec3(segment, 2.5f, 0.3f) : Vec3(0.3f, 2.5f, segment);
        Piece(room, "Wall", PrimitiveType::Box, p, s, wall, m);
    }
}

GameObject* Character(Scene& s, const Vec3& at, const Color& skin,
                      const std::shared_ptr<Material>& m) {
    GameObject* root = s.CreateObject("Character");
    root->transform().SetPosition(at);
    // A stick figure: 11 capsules (torso, neck, head, two-part arms and legs).
    struct Part {
        Vec3 pos, scale, euler;
    };
    const Part parts[] = {
        {{0, 1.15f, 0}, {0.36f, 0.34f, 0.30f}, {0, 0, 0}},        // torso
        {{0, 1.55f, 0}, {0.12f, 0.08f, 0.12f}, {0, 0, 0}},        // neck
        {{0, 1.78f, 0}, {0.34f, 0.18f, 0.34f}, {0, 0, 0}},        // head
        {{-0.28f, 1.28f, 0}, {0.11f, 0.16f, 0.11f}, {0, 0, 20}},  // upper arms
        {{0.28f, 1.28f, 0}, {0.11f, 0.16f, 0.11f}, {0, 0, -20}},
        {{-0.36f, 0.98f, 0.04f}, {0.10f, 0.15f, 0.10f}, {-15, 0, 8}},  // forearms
        {{0.36f, 0.98f, 0.04f}, {0.10f, 0.15f, 0.10f}, {-15, 0, -8}},
        {{-0.11f, 0.62f, 0}, {0.13f, 0.19f, 0.13f}, {0, 0, 4}},  // thighs
        {{0.11f, 0.62f, 0}, {0.13f, 0.19f, 0.13f}, {0, 0, -4}},
        {{-0.12f, 0.22f, 0}, {0.11f, 0.19f, 0.11f}, {0, 0, 0}},  // shins
        {{0.12f, 0.22f, 0}, {0.11f, 0.19f, 0.11f}, {0, 0, 0}},
    };
    for (const auto& p : parts)
        Piece(root, "Part", PrimitiveType::Capsule, p.pos, p.scale, skin, m, p.euler);
    return root;
}

Level Build(Scene& s, bool mergeRooms) {
    Level level;
    auto standard = Material::Create("Standard");
    const Color floors[] = {{0.78f, 0.74f, 0.66f, 1}, {0.70f, 0.74f, 0.70f, 1}};
    for (int rz = 0; rz < kRooms; ++rz)
        for (int rx = 0; rx < kRooms; ++rx) {
            GameObject* room = s.CreateObject("Room");
            room->transform().SetPosition({rx * kRoom, 0, rz * kRoom});
            Piece(room, "Floor", PrimitiveType::Box, {0, -0.05f, 0}, {kRoom, 0.1f, kRoom},
                  floors[(rx + rz) % 2], standard);
            Wall(room, {0, 0, -kRoom * 0.5f}, true, standard);
            Wall(room, {-kRoom * 0.5f, 0, 0}, false, standard);
            if (rz == kRooms - 1) Wall(room, {0, 0, kRoom * 0.5f}, true, standard);
            if (rx == kRooms - 1) Wall(room, {kRoom * 0.5f, 0, 0}, false, standard);
            for (int c = 0; c < 4; ++c)  // pillars in the corners
                Piece(room, "Pillar", PrimitiveType::Cylinder,
                      {(c % 2 ? 1 : -1) * 4.3f, 1.25f, (c / 2 ? 1 : -1) * 4.3f},
                      {0.5f, 1.25f, 0.5f}, {0.62f, 0.58f, 0.55f, 1}, standard);
            Piece(room, "Crate", PrimitiveType::Box, {2.5f, 0.4f, 1.5f}, {0.8f, 0.8f, 0.8f},
                  {0.72f, 0.52f, 0.34f, 1}, standard, {0, 20, 0});
            Piece(room, "Crate", PrimitiveType::Box, {-2.0f, 0.3f, -2.5f}, {0.6f, 0.6f, 0.6f},
                  {0.72f, 0.52f, 0.34f, 1}, standard, {0, -35, 0});
            Piece(room, "Barrel", PrimitiveType::Cylinder, {-2.8f, 0.45f, 2.6f},
                  {0.6f, 0.45f, 0.6f}, {0.45f, 0.50f, 0.58f, 1}, standard);
            if (mergeRooms) StaticBatching::Combine(room);
        }
    const Color skins[] = {
        {0.95f, 0.80f, 0.30f, 1}, {0.90f, 0.45f, 0.55f, 1}, {0.45f, 0.30f, 0.55f, 1}};
    for (int i = 0; i < 30; ++i) {
        const Vec3 at{(i % 6) * kRoom + 1.5f * std::sin(float(i)), 0,
                      (i / 6) * kRoom + 1.5f * std::cos(float(i))};
        level.characters.push_back(Character(s, at, skins[i % 3], standard));
    }
    GameObject* sun = s.CreateObject("Sun");
    sun->transform().SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>();
    GameObject* cam = s.CreateObject("Camera");
    level.camera = cam->AddComponent<Camera>();
    level.camera->SetFieldOfView(55);
    level.camera->SetBackgroundColor({0.19f, 0.24f, 0.32f, 1});
    return level;
}

enum class View { Follow, WholeLevel };

void RunFrames(benchmark::State& state, View view, bool merge) {
    Log::SetStderr(false);
    std::string error;
    auto ctx = GpuContext::Create({.width = 1280, .height = 720, .debugOutput = false}, error);
    if (!ctx) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    {
        Runtime rt;
        Scene* s = SceneManager::CreateScene("Bench");
        Level level = Build(*s, merge);
        Transform& cam = level.camera->transform();
        if (view == View::Follow) {
            // Trailing a character in the middle of the level, as the game camera does.
            cam.SetPosition({25, 12, 16});
            cam.SetEulerAngles({55, 0, 0});
        } else {
            cam.SetPosition({25, 48, -14});
            cam.SetEulerAngles({52, 0, 0});
            level.camera->SetFarClipPlane(200);
        }
        rt.Step(0.02f);  // uploads meshes, compiles shaders
        GraphicsDevice::Finish();
        auto& renderer = RenderService::Get();
        double cpu = 0, prep = 0, thread = 0;
        int frames = 0;
        RenderStats last;
        for (auto _ : state) {
            ++frames;
            // The characters walk and turn, so their matrices change every frame.
            for (size_t i = 0; i < level.characters.size(); ++i) {
                Transform& t = level.characters[i]->transform();
                t.SetPosition(t.position() + Vec3(0.01f * std::sin(frames * 0.1f + i), 0, 0.01f));
                t.SetEulerAngles({0, frames * 2.0f + i * 12.0f, 0});
            }
            const double t0 = ThreadCpuMs();
            rt.Step(0.02f);
            thread += ThreadCpuMs() - t0;
            GraphicsDevice::Finish();
            last = renderer.lastFrame();
            cpu += last.cpuMilliseconds;
            prep += last.prepareMilliseconds;
        }
        // ZR_BENCH_PICTURES=DIR keeps the last frame of each view, to look at.
        if (const char* dir = std::getenv("ZR_BENCH_PICTURES")) {
            std::string err;
            WritePng(std::string(dir) + "/" +
                         std::string(view == View::Follow ? "follow"
                                     : merge              ? "whole"
                                                          : "whole_unmerged") +
                         ".png",
                     GraphicsDevice::ReadScreen(), err);
        }
        state.counters["cpu_ms"] = cpu / std::max(frames, 1);
        state.counters["prep_ms"] = prep / std::max(frames, 1);
        state.counters["thread_cpu_ms"] = thread / std::max(frames, 1);
        state.counters["draws"] = last.drawCalls;
        state.counters["shadow_draws"] = last.shadowDrawCalls;
        state.counters["main_draws"] = last.mainDrawCalls;
        state.counters["max_per_pass"] = last.maxDrawCallsPerPass;
        state.counters["state_changes"] = last.stateChanges;
        state.counters["visible"] = last.visibleRenderers;
    }
}

void BM_LevelFrame_Follow(benchmark::State& s) {
    RunFrames(s, View::Follow, true);
}
void BM_LevelFrame_WholeLevel(benchmark::State& s) {
    RunFrames(s, View::WholeLevel, true);
}
void BM_LevelFrame_WholeLevel_Unmerged(benchmark::State& s) {
    RunFrames(s, View::WholeLevel, false);
}
BENCHMARK(BM_LevelFrame_Follow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LevelFrame_WholeLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LevelFrame_WholeLevel_Unmerged)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
