// The CPU back end against the GPU one: the same maps through both give the
// same fog, upscale, fading and query texel for texel, and the blur within a
// 16-bit float's last place per pass.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/compute/compute.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "fog_test_world.h"
#include "game/fog/blur_compute_handler.h"
#include "game/fog/fog_backend.h"
#include "game/fog/fog_of_war_check_compute_handler.h"
#include "game/fog/fog_of_war_compute_handler.h"
#include "game/fog/lerp_texture_compute_handler.h"
#include "game/fog/upscale_fog_compute_handler.h"
#include "game/fog/vision_component.h"
#include "game/fog/vision_handler.h"

using engine::Color;
using engine::GameObject;
using engine::Vec3;
using fogtest::FogWorld;
using game::FogBackend;

namespace {

// The blur's tolerance: a 16-bit float's last place in 0.5..1 (1/2048) per
// full-screen pass, two passes per iteration.
constexpr float kHalfUlp = 1.0f / 2048.0f;

// A failed read-back is recorded as a test failure but does not stop the caller, which goes on
// with whatever the vector holds.
std::vector<Color> Pixels(const engine::compute::Texture& t) {
    std::vector<Color> px;
    EXPECT_TRUE(t.ReadPixels(px));
    return px;
}

// 8-bit texels as integers (the read-back's float conversion may differ in the
// last bit between drivers and the CPU).
std::vector<int> Bytes(const std::vector<Color>& px) {
    // Each texel becomes four integers in the order r, g, b, a. Rounding matters: 127.999 and
    // 128.001 both give 128, where a plain cast would split them into 127 and 128.
    std::vector<int> out;
    for (const Color& c : px)
        for (float v : {c.r, c.g, c.b, c.a}) out.push_back(static_cast<int>(std::lround(v * 255)));
    return out;
}

// Registers n random vision sources with the shared VisionHandler for as long as the object lives.
// The handler is global, so without the removal in the destructor the sources of one map would
// also light the next.
struct Sources {
    Sources(std::mt19937& rng, int n, float spanX, float spanZ, Vec3 centre) {
        std::uniform_real_distribution<float> x(-spanX / 2, spanX / 2), z(-spanZ / 2, spanZ / 2),
            range(3, 18);
        for (int i = 0; i < n; ++i) {
            auto v = std::make_shared<game::Vision>(range(rng));
            v->SetPosition({centre.x + x(rng), 1.0f, centre.z + z(rng)});
            game::VisionHandler::INSTANCE().AddVision(v);
            visions.push_back(v);
        }
    }
    ~Sources() {
        for (auto& v : visions) game::VisionHandler::INSTANCE().RemoveVision(v);
    }
    std::vector<std::shared_ptr<game::Vision>> visions;
};

// Every stage of one fog update on one back end, from the same inputs.
struct Chain {
    // One value per texel for each stage; kept1 and kept2 are the results of two fading passes in
    // a row.
    std::vector<Color> fog, upscaled, kept1, kept2;
    std::vector<bool> query;
};

// Feeds each handler's output texture to the next: fog at W x H, upscaled to four times that on
// each side, then faded, then queried. Only the back end differs between two calls with the same
// arguments, so a difference in the results comes from the programs.
Chain RunChain(FogBackend b, const std::shared_ptr<engine::Texture2D>& blocking, int W, int H,
               int mapW, int mapH, Vec3 centre) {
    Chain out;
    auto fogProg = game::FindFogProgram(b, "FogOfWar");
    auto upProg = game::FindFogProgram(b, "FogUpscale");
    auto lerpProg = game::FindFogProgram(b, "FogLerp");
    auto checkProg = game::FindFogProgram(b, "FogCheck");
    EXPECT_TRUE(fogProg && upProg && lerpProg && checkProg);
    // The expectation above records a missing program; returning here keeps the handlers from
    // being built without one.
    if (!fogProg || !upProg || !lerpProg || !checkProg) return out;
    // The blocking map is copied into a texture that belongs to the back end under test, so both
    // start from the same cells.
    auto collision = engine::compute::Texture::Create(
        b,
        {.width = W, .height = H, .format = engine::TextureFormat::R16, .enableRandomWrite = true});
    collision->CopyFrom(blocking);
    game::FogOfWarComputeHandler fog(fogProg, W, H, mapW, mapH, centre, collision);
    game::UpscaleFogComputeHandler up(upProg, W, H);
    game::LerpTextureComputeHandler lerp(lerpProg, 4 * W, 4 * H, 1.0f, false);
    game::FogOfWarCheckComputeHandler check(checkProg);
    fog.Initialize();
    up.Initialize();
    lerp.Initialize();
    check.Initialize();
    out.fog = Pixels(*fog.Run());
    up.SetFogOfWarInput(fog.m_FogOfWarRenderTexture);
    out.upscaled = Pixels(*up.Run());
    lerp.SetLerpInput(up.m_FogOfWarUpscaledTexture);
    // No frame runs in this function, so the time since the last pass is set by hand: 0.3 s here
    // and 0.45 s for the second pass. Both back ends thus fade over the same spans.
    lerp.m_LastTime = engine::Time::time() - 0.3f;
    out.kept1 = Pixels(*lerp.Run());
    lerp.m_LastTime = engine::Time::time() - 0.45f;
    out.kept2 = Pixels(*lerp.Run());
    check.SetFogOfWarFinalTexture(lerp.m_FogOfWarFinalTexture);
    // Every seventh texel is asked for, which keeps the query short. As 7 and 4 share no factor,
    // the samples still fall on every offset within the 4 x 4 block of an upscaled cell.
    for (int y = 0; y < 4 * H; y += 7)
        for (int x = 0; x < 4 * W; x += 7) out.query.push_back(check.IsInFog({float(x), float(y)}));
    fog.Dispose();
    check.Dispose();
    return out;
}

}  // namespace

TEST(FogBackends, GiveTheSameFogUpscaleFadingAndQueryOnRandomMaps) {
    if (!fogtest::SharedGpu() || !game::FogBackends::GpuSupported())
        GTEST_SKIP() << "no GL context with compute shaders";
    FogWorld w;
    w.Step();
    struct Case {
        int W, H, mapW, mapH;
        Vec3 centre;
        unsigned seed;
    };
    // The second map is neither square nor centred, and its cells are not square either: 100 / 64
    // is about 1.56 and 70 / 44 about 1.59. Mixing up width and height would show there.
    for (const Case& c :
         {Case{64, 64, 128, 128, {0, 0, 0}, 1}, Case{64, 44, 100, 70, {3, 0, -2}, 2},
          Case{64, 64, 64, 64, {10.5f, 0, 10.5f}, 3}}) {
        std::mt19937 rng(c.seed);
        // Scattered blocked cells and a few straight walls with gaps.
        auto blocking = engine::Texture2D::Create(
            {.width = c.W, .height = c.H, .format = engine::TextureFormat::R16, .linear = true});
        blocking->Fill({0, 0, 0, 1});
        std::uniform_int_distribution<int> cx(1, c.W - 1), cy(1, c.H - 1), len(3, 20);
        // About 8 in 100 cells are blocked. The loops start at 1, so row 0 and column 0 stay open;
        // the walls below start at 1 or more as well.
        std::bernoulli_distribution sparse(0.08);
        for (int y = 1; y < c.H; ++y)
            for (int x = 1; x < c.W; ++x)
                if (sparse(rng)) blocking->SetPixel(x, y, {1, 1, 1, 1});
        for (int i = 0; i < 12; ++i) {
            const int x0 = cx(rng), y0 = cy(rng), n = len(rng);
            const bool horizontal = i % 2 == 0;
            for (int k = 0; k < n; ++k)
                blocking->SetPixel(horizontal ? x0 + k : x0, horizontal ? y0 : y0 + k,
                                   {1, 1, 1, 1});
        }
        blocking->Apply(true);
        // The sources are spread over 1.1 times the map, so some may lie just outside its edge.
        // For a map 128 wide they reach 70.4 from the centre, while the edge is at 64. They must
        // stay registered during both runs.
        Sources sources(rng, 10, static_cast<float>(c.mapW) * 1.1f,
                        static_cast<float>(c.mapH) * 1.1f, c.centre);

        const Chain cpu = RunChain(FogBackend::Cpu, blocking, c.W, c.H, c.mapW, c.mapH, c.centre);
        const Chain gpu = RunChain(FogBackend::Gpu, blocking, c.W, c.H, c.mapW, c.mapH, c.centre);
        SCOPED_TRACE(testing::Message() << "map " << c.mapW << " x " << c.mapH);
        ASSERT_EQ(cpu.fog.size(), gpu.fog.size());
        // Fog and upscale are compared as 8-bit values, whereas the fading results below must
        // match exactly as floats.
        EXPECT_EQ(Bytes(cpu.fog), Bytes(gpu.fog));
        EXPECT_EQ(Bytes(cpu.upscaled), Bytes(gpu.upscaled));
        EXPECT_EQ(cpu.kept1, gpu.kept1);
        EXPECT_EQ(cpu.kept2, gpu.kept2);
        EXPECT_EQ(cpu.query, gpu.query);
        // The maps are not trivial: some cells seen, some not.
        int seen = 0;
        for (const Color& p : cpu.fog) seen += p.r > 0.5f;
        EXPECT_GT(seen, 50);
        // For the 64 x 44 map this asks for between 51 and 2765 seen cells out of 2816; a map all
        // fogged or all seen would let the comparison pass without testing much.
        EXPECT_LT(seen, c.W * c.H - 50);
    }
}

TEST(FogBackends, TwoManagersOnTheSameLevelAgreeUpToTheBlurTolerance) {
    if (!fogtest::SharedGpu() || !game::FogBackends::GpuSupported())
        GTEST_SKIP() << "no GL context with compute shaders";
    FogWorld w;
    // A room with a doorway and two sources, one inside and one out.
    std::vector<engine::Collider*> walls;
    auto wall = [&](Vec3 at, Vec3 size) {
        GameObject* o = w.scene->CreateObject("Wall");
        o->transform().SetPosition(at);
        o->transform().SetLocalScale(size);
        walls.push_back(o->AddComponent<engine::BoxCollider>());
    };
    wall({-9, 1.5f, 0}, {0.5f, 3, 18});
    wall({9, 1.5f, 0}, {0.5f, 3, 18});
    wall({0, 1.5f, 9}, {18.5f, 3, 0.5f});
    // This side is built in two pieces, from x = -9 to -2 and from 2 to 9, which leaves a doorway
    // 4 wide.
    wall({-5.5f, 1.5f, -9}, {7, 3, 0.5f});
    wall({5.5f, 1.5f, -9}, {7, 3, 0.5f});
    for (Vec3 at : {Vec3(-3, 0, 3), Vec3(13, 0, -15)}) {
        GameObject* eye = w.scene->CreateObject("Eye");
        eye->transform().SetPosition(at);
        eye->AddComponent<game::VisionComponent>()->m_VisionRange = 14;
    }
    // The selected back end is global and a manager takes it up when set up, so each one is
    // created and woken right after its own UseBackend call. The two asserts below confirm that
    // they really differ.
    ASSERT_TRUE(fogtest::UseBackend(FogBackend::Cpu));
    auto* cpu = FogWorld::Wake(w.NewManager());
    ASSERT_TRUE(fogtest::UseBackend(FogBackend::Gpu));
    auto* gpu = FogWorld::Wake(w.NewManager());
    ASSERT_EQ(cpu->backend(), FogBackend::Cpu);
    ASSERT_EQ(gpu->backend(), FogBackend::Gpu);
    for (engine::Collider* c : walls) {
        cpu->SetVisionBlocker(c);
        gpu->SetVisionBlocker(c);
    }
    // Both managers live in the same world and step together, so they see the same sources and the
    // same time for fading.
    w.Step(6);
    cpu->FinalMask();
    EXPECT_EQ(Bytes(Pixels(*cpu->m_FogOfWarInputRenderTexture)),
              Bytes(Pixels(*gpu->m_FogOfWarInputRenderTexture)));
    EXPECT_EQ(Bytes(Pixels(*cpu->m_FogOfWarResultRenderTexture)),
              Bytes(Pixels(*gpu->m_FogOfWarResultRenderTexture)));
    EXPECT_EQ(Pixels(*cpu->m_LerpComputeShaderHandler->m_FogOfWarFinalTexture),
              Pixels(*gpu->m_LerpComputeShaderHandler->m_FogOfWarFinalTexture));
    const auto a = Pixels(*cpu->m_BlurRenderTexture), b = Pixels(*gpu->m_BlurRenderTexture);
    ASSERT_EQ(a.size(), b.size());
    // The allowance grows with the passes: three iterations, for example, would allow 6/2048,
    // about 0.003.
    const float tolerance = 2 * cpu->m_BlurIterations * kHalfUlp;
    float worst = 0;
    // The inner loop reads r, g, b and a as four consecutive floats starting at r, so it depends
    // on that layout of Color.
    for (size_t i = 0; i < a.size(); ++i)
        for (int ch = 0; ch < 4; ++ch)
            worst = std::max(worst, std::abs((&a[i].r)[ch] - (&b[i].r)[ch]));
    EXPECT_LE(worst, tolerance);
    // The blur really blurs: some texels lie between fog and seen.
    int between = 0;
    for (const Color& p : a) between += p.r > 0.01f && p.r < 0.99f;
    EXPECT_GT(between, 100);
    for (float z = -30; z <= 30; z += 1.3f)
        for (float x = -30; x <= 30; x += 1.3f) {
            const glm::ivec2 cell = cpu->WorldPositionToMapPosition({x, 0, z});
            // Takes the first texel of the cell's 4 x 4 block from a texture 256 wide. Cell (10,
            // 5) gives 20 * 256 + 40 = 5160. The fixed width must match the manager's blurred
            // texture.
            const float v = a[static_cast<size_t>(4 * cell.y) * 256 + 4 * cell.x].r;
            // Where the blurred value is this close to 0.5, the permitted difference alone can put
            // the two back ends on opposite sides of the threshold, so such points are not
            // compared.
            if (std::abs(v - 0.5f) <= tolerance) continue;
            EXPECT_EQ(cpu->IsPositionInFog({x, 0, z}), gpu->IsPositionInFog({x, 0, z}))
                << x << ", " << z;
        }
}

TEST(FogBackends, TheComputeBlurAgreesWithinOneHalfFloatUnit) {
    if (!fogtest::SharedGpu() || !game::FogBackends::GpuSupported())
        GTEST_SKIP() << "no GL context with compute shaders";
    FogWorld w;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0, 1);
    std::vector<Color> input(48 * 40);
    for (Color& c : input) {
        // Roughly half the texels are black and the rest random, which gives the blur many hard
        // edges to smooth.
        const float v = u(rng) < 0.5f ? 0.0f : u(rng);
        c = {v, v, v, 1};
    }
    std::vector<Color> results[2];
    for (FogBackend b : {FogBackend::Cpu, FogBackend::Gpu}) {
        auto prog = game::FindFogProgram(b, "FogBlur");
        ASSERT_TRUE(prog);
        auto tex = engine::compute::Texture::Create(b, {.width = 48,
                                                        .height = 40,
                                                        .format = engine::TextureFormat::RGBA16F,
                                                        .enableRandomWrite = true});
        auto src = engine::Texture2D::Create(
            {.width = 48, .height = 40, .format = engine::TextureFormat::RGBA16F, .linear = true});
        // Both back ends load the same input vector, so the random numbers are drawn only once.
        src->SetPixels(input);
        src->Apply(false);
        tex->CopyFrom(src);
        game::BlurComputeHandler blur(prog, 3);
        blur.Initialize();
        blur.SetBlurInput(tex);
        blur.Run();
        EXPECT_EQ(prog->lastDispatch(blur.m_KernelHandle), (std::array<int, 3>{48, 40, 1}));
        // Three iterations must mean three dispatches, the last of them covering the full 48 x 40
        // texture.
        EXPECT_EQ(prog->dispatchCount(blur.m_KernelHandle), 3);
        // The comparison is used as an index: the CPU result goes to 0 and the GPU result to 1.
        // The blur works in place, so the result is read from its input texture.
        results[b == FogBackend::Gpu] = Pixels(*tex);
    }
    float worst = 0, changed = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        worst = std::max(worst, std::abs(results[0][i].r - results[1][i].r));
        changed = std::max(changed, std::abs(results[0][i].r - input[i].r));
        // The input alpha of 1 goes to 0, 1 and 0 again.
        EXPECT_EQ(results[0][i].a, 0.0f);  // three dispatches flip the alpha three times
    }
    EXPECT_LE(worst, 2 * kHalfUlp);
    // Without this check, two back ends that both left the texture untouched would agree perfectly
    // and pass.
    EXPECT_GT(changed, 0.1f);
}
