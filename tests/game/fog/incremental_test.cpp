// The CPU back end redoes only what changed since its last run; its results
// are the very texels of computing everything again.

#include <gtest/gtest.h>

#include <random>

#include "engine/compute/compute.h"
#include "engine/gpu/render_texture.h"
#include "engine/physics/collider.h"
#include "fog_test_world.h"
#include "game/fog/fog_blur.h"
#include "game/fog/lerp_texture_compute_handler.h"
#include "game/fog/vision_component.h"

namespace {

using engine::Vec3;
using engine::Vec4;
using engine::compute::Texture;
using fogtest::FogWorld;
using game::FogBackend;

// A room walled on three sides with two eyes in it, each seeing `range` m.
struct WalledRoom {
    std::vector<engine::Collider*> walls;
    std::vector<engine::GameObject*> eyes;
};

WalledRoom MakeWalledRoom(FogWorld& w, float range) {
    WalledRoom room;
    auto wall = [&](Vec3 at, Vec3 size) {
        engine::GameObject* o = w.scene->CreateObject("Wall");
        o->transform().SetPosition(at);
        o->transform().SetLocalScale(size);
        room.walls.push_back(o->AddComponent<engine::BoxCollider>());
    };
    wall({-5, 1.5f, 0}, {0.3f, 3, 10.3f});
    wall({5, 1.5f, 0}, {0.3f, 3, 10.3f});
    wall({-3.2f, 1.5f, 5}, {3.9f, 3, 0.3f});
    wall({3.2f, 1.5f, 5}, {3.9f, 3, 0.3f});
    for (Vec3 at : {Vec3(-3, 0, -3), Vec3(2, 0, -4)}) {
        engine::GameObject* eye = w.scene->CreateObject("Eye");
        eye->transform().SetPosition(at);
        eye->AddComponent<game::VisionComponent>()->m_VisionRange = range;
        room.eyes.push_back(eye);
    }
    return room;
}

std::shared_ptr<engine::compute::Texture> Texture(int w, int h) {
    return engine::compute::Texture::Create(
        FogBackend::Cpu, {.width = w, .height = h, .format = engine::TextureFormat::RGBA16F});
}

TEST(FogBlurChain, GivesTheFullBlurAfterEveryChangeOfItsSource) {
    constexpr int W = 40, H = 24, kIterations = 2;
    auto source = Texture(W, H), kept = Texture(W, H);
    auto full = Texture(W, H), temp = Texture(W, H);
    game::FogBlurChainCpu chain;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> x(0, W - 1), y(0, H - 1), extent(1, 6);
    std::uniform_int_distribution<int> steps(0, 1024);
    for (int round = 0; round < 12; ++round) {
        // A patch of new values (round 0: the whole texture), some at the edges.
        const int x0 = round == 0 ? 0 : x(rng), y0 = round == 0 ? 0 : y(rng);
        const int x1 = round == 0 ? W : std::min(W, x0 + extent(rng));
        const int y1 = round == 0 ? H : std::min(H, y0 + extent(rng));
        auto& t = source->texelsToPatch();
        for (int j = y0; j < y1; ++j)
            for (int i = x0; i < x1; ++i) {
                const float v = static_cast<float>(steps(rng)) / 1024.0f;
                t[static_cast<size_t>(j) * W + i] = {v, v, v, 1.0f};
            }
        source->NoteChanged({x0, y0, x1, y1});
        if (round == 5) chain.Run(*source, *kept, 2 * kIterations);  // twice: nothing new

        chain.Run(*source, *kept, 2 * kIterations);
        full->CopyFrom(*source);
        for (int i = 0; i < kIterations; ++i) {
            game::BlurFullScreenCpu(*full, *temp);
            game::BlurFullScreenCpu(*temp, *full);
        }
        ASSERT_EQ(kept->texels(), full->texels()) << "round " << round;
        // One texel alone, from the source, as a query while the blur is put
        // off asks for it (edges and corners among them).
        for (int j = 0; j < H; j += (j == 0 || j >= H - 2) ? 1 : 5)
            for (int i = 0; i < W; i += (i == 0 || i >= W - 2) ? 1 : 7)
                ASSERT_EQ(game::FogBlurChainCpu::TexelAt(*source, *kept, 2 * kIterations, i, j),
                          full->Load(i, j))
                    << "round " << round << " texel " << i << ", " << j;
    }
}

// Sources walking through a walled room, the fog computed every 0.1 s as in a
// level: at every checkpoint the CPU back end's kept passes agree with the GPU
// back end, which computes every texel of every pass.
TEST(FogIncremental, MovingSourcesGiveTheSameFogOnBothBackEnds) {
    if (!fogtest::SharedGpu() || !game::FogBackends::GpuSupported())
        GTEST_SKIP() << "no GL context with compute shaders";
    fogtest::FogWorld w;
    WalledRoom room = MakeWalledRoom(w, 7);
    auto& [walls, eyes] = room;
    game::FogOfWarManager* managers[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(fogtest::UseBackend(i == 0 ? FogBackend::Cpu : FogBackend::Gpu));
        managers[i] = w.NewManager({0.5f, 0, 0.5f});
        managers[i]->m_MapWidth = managers[i]->m_MapHeight = 64;
        managers[i]->m_FogUpdateInterval = 0.1f;
        FogWorld::Wake(managers[i]);
    }
    for (engine::Collider* c : walls)
        for (auto* m : managers) m->SetVisionBlocker(c);
    for (int checkpoint = 0; checkpoint < 4; ++checkpoint) {
        // Out through the doorway and along the wall, half a metre a step.
        for (int i = 0; i < 9; ++i) {
            eyes[0]->transform().SetPosition(eyes[0]->transform().position() +
                                             Vec3{0.15f, 0, 0.5f});
            w.Step(1, 0.05f);
        }
        SCOPED_TRACE(testing::Message() << "checkpoint " << checkpoint);
        managers[0]->FinalMask();
        std::vector<engine::Color> cpu, gpu;
        ASSERT_TRUE(managers[0]->m_FogOfWarResultRenderTexture->ReadPixels(cpu));
        ASSERT_TRUE(managers[1]->m_FogOfWarResultRenderTexture->ReadPixels(gpu));
        EXPECT_EQ(cpu, gpu) << "upscaled fog";
        ASSERT_TRUE(
            managers[0]->m_LerpComputeShaderHandler->m_FogOfWarFinalTexture->ReadPixels(cpu));
        ASSERT_TRUE(
            managers[1]->m_LerpComputeShaderHandler->m_FogOfWarFinalTexture->ReadPixels(gpu));
        EXPECT_EQ(cpu, gpu) << "kept fog";
        int between = 0;
        for (const engine::Color& c : cpu) between += c.r > 0.01f && c.r < 0.99f;
        if (checkpoint == 0) {
            EXPECT_GT(between, 0) << "the fading is under way";
        }
    }
}

// While nothing shows the mask, the CPU back end puts the fading and the blur
// off until a fog query asks; the answers, and the mask they are read from,
// are those of a manager whose mask is shown (and so made) every 0.02 s.
TEST(FogIncremental, AFogNobodyLooksAtAnswersAsOneThatIsShown) {
    if (!fogtest::SharedGpu()) GTEST_SKIP() << "no GL context for the shown fog's output";
    fogtest::FogWorld w;
    ASSERT_TRUE(fogtest::UseBackend(FogBackend::Cpu));
    WalledRoom room = MakeWalledRoom(w, 6);
    auto& [walls, eyes] = room;
    game::FogOfWarManager* shown = w.NewManager({0.5f, 0, 0.5f});
    game::FogOfWarManager* unseen = w.NewManager({0.5f, 0, 0.5f});
    for (auto* m : {shown, unseen}) m->m_MapWidth = m->m_MapHeight = 32;
    shown->m_FogOfWarOutput = engine::RenderTexture::Make(
        {.width = 256, .height = 256, .format = engine::TextureFormat::RGBA16F});
    FogWorld::Wake(shown);
    FogWorld::Wake(unseen);
    EXPECT_TRUE(shown->ShowsFog());
    EXPECT_FALSE(unseen->ShowsFog()) << "no plane, no output";
    // The second run repeats the first with the fading that forgets again.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            for (auto* m : {shown, unseen}) {
                m->m_VisionDissapear = true;
                m->OnValidate();
            }
        }
        for (engine::Collider* c : walls)
            for (auto* m : {shown, unseen}) m->SetVisionBlocker(c);
        int differing = 0, fog = 0, asked = 0;
        for (int step = 0; step < 60; ++step) {
            // Out through the doorway and back, at a run; frames of uneven
            // length, as a real frame clock gives.
            const float dir = step < 30 ? 1.0f : -1.0f;
            eyes[0]->transform().SetPosition(eyes[0]->transform().position() +
                                             dir * Vec3{0.05f, 0, 0.17f});
            eyes[1]->transform().SetPosition(eyes[1]->transform().position() +
                                             Vec3{-0.03f, 0, 0.01f});
            w.Step(1, step % 3 == 0 ? 0.031f : 0.014f);
            if (step % 6 != 5) continue;
            for (float x = -7.5f; x <= 7.5f; x += 1.0f)
                for (float z = -7.5f; z <= 7.5f; z += 1.0f) {
                    const bool a = shown->IsPositionInFog({x, 0, z});
                    const bool b = unseen->IsPositionInFog({x, 0, z});
                    differing += a != b;
                    fog += a;
                    ++asked;
                }
        }
        SCOPED_TRACE(testing::Message() << "pass " << pass);
        EXPECT_EQ(differing, 0);
        EXPECT_GT(fog, 0);
        EXPECT_LT(fog, asked) << "some of it is seen";
        EXPECT_EQ(unseen->m_LerpComputeShaderHandler->m_FogOfWarFinalTexture->texels(),
                  shown->m_LerpComputeShaderHandler->m_FogOfWarFinalTexture->texels())
            << "kept fog after the last query";
        EXPECT_EQ(unseen->FinalMask()->texels(), shown->m_BlurRenderTexture->texels())
            << "final mask after the last query";
    }
}

}  // namespace
