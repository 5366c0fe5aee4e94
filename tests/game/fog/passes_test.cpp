// The fog passes as the manager runs them, on both back ends.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/compute/compute.h"
#include "engine/core/time.h"
#include "engine/gpu/render_texture.h"
#include "fog_test_world.h"
#include "game/fog/fog_backend.h"
#include "game/fog/fog_of_war_check_compute_handler.h"
#include "game/fog/fog_of_war_compute_handler.h"
#include "game/fog/lerp_texture_compute_handler.h"
#include "game/fog/upscale_fog_compute_handler.h"
#include "game/fog/vision_component.h"
#include "game/fog/vision_handler.h"
#include "game/fog/vision_point.h"

using engine::GameObject;
using engine::Vec3;
using fogtest::FogWorld;
using game::FogBackend;

namespace {

// Returns the texels row by row, so callers index them as y * width + x. The check is an EXPECT
// because a fatal assertion cannot be used in a function that returns a value.
std::vector<engine::Color> Pixels(const engine::compute::Texture& t) {
    std::vector<engine::Color> px;
    EXPECT_TRUE(t.ReadPixels(px));
    return px;
}

// Sources added straight to the registry, removed again however the test ends.
struct ManySources {
    // Each source has range 1 and is never placed, so it stays at the origin.
    explicit ManySources(int n) {
        for (int i = 0; i < n; ++i) {
            visions.push_back(std::make_shared<game::Vision>(1.0f));
            game::VisionHandler::INSTANCE().AddVision(visions.back());
        }
    }
    // The registry is shared by the whole test program. Sources left behind would break later
    // tests, such as the one that requires a count of zero.
    ~ManySources() {
        for (auto& v : visions) game::VisionHandler::INSTANCE().RemoveVision(v);
    }
    // Keeps the same pointers that were registered, since removal needs them to find the entries.
    std::vector<std::shared_ptr<game::Vision>> visions;
};

}  // namespace

// Runs each test once per back end. Skipping in SetUp keeps the test body from running when the
// back end is not available.
class FogPasses : public ::testing::TestWithParam<FogBackend> {
  protected:
    void SetUp() override {
        if (!fogtest::UseBackend(GetParam())) GTEST_SKIP() << "no GL context with compute shaders";
    }
    FogWorld w;
};

INSTANTIATE_TEST_SUITE_P(Backends, FogPasses, ::testing::Values(FogBackend::Cpu, FogBackend::Gpu),
                         fogtest::BackendName);

TEST_P(FogPasses, DispatchInGroupsOfEightAndLeaveRowsBeyondTheLastGroupUncomputed) {
    struct Case {
        int mapW, mapH;
        std::array<int, 3> fog, upscale, fade;
    };
    // For the 100 x 70 map, 44 rows make only 5 whole groups of 8, so rows 0 to 39 are computed
    // and 4 are left. The upscaled 256 x 176 divides evenly into 32 x 22 groups.
    const Case cases[] = {
        {128, 128, {8, 8, 1}, {32, 32, 1}, {32, 32, 1}},
        {100, 70, {8, 5, 1}, {32, 22, 1}, {32, 22, 1}},  // W 64, H 44
    };
    for (const Case& c : cases) {
        auto* m = w.NewManager();
        m->m_MapWidth = c.mapW;
        m->m_MapHeight = c.mapH;
        // The map size has to be set before waking, because the textures and group counts are laid
        // out from it.
        FogWorld::Wake(m);
        ASSERT_EQ(m->backend(), GetParam());
        w.Step();
        auto& fog = *m->m_FogOfWarComputeHandler;
        auto& up = *m->m_UpscaleFogOfWarHandler;
        auto& fade = *m->m_LerpComputeShaderHandler;
        EXPECT_EQ(fog.m_ComputeShader->lastDispatch(fog.m_KernelHandle), c.fog);
        EXPECT_EQ(up.m_ComputeShader->lastDispatch(up.m_KernelHandle), c.upscale);
        // The final mask runs the fading where it waits for one (a fog nobody
        // looks at); the query kernel reads one texel of it.
        m->FinalMask();
        EXPECT_EQ(fade.m_ComputeShader->lastDispatch(fade.m_KernelHandle), c.fade);
        auto& query = *m->m_FogOfWarCheckComputeHandler;
        query.IsInFog({0, 0});
        EXPECT_EQ(query.m_ComputeShader->lastDispatch(query.m_KernelHandle),
                  (std::array<int, 3>{1, 1, 1}));
        if (c.mapH == 70) {
            // Rows 40..43 keep the output's first contents (transparent black);
            // the computed rows have alpha 1. The upscale covers 256 x 176 fully.
            const auto px = Pixels(*fog.m_FogOfWarRenderTexture);
            EXPECT_EQ(px[39 * 64 + 5].a, 1.0f);
            for (int y = 40; y < 44; ++y) EXPECT_EQ(px[y * 64 + 5].a, 0.0f) << y;
            const auto big = Pixels(*up.m_FogOfWarUpscaledTexture);
            EXPECT_EQ(big[175 * 256 + 255].a, 0.0f);  // from the uncomputed row 43
            // Row 159 comes from fog row 39 (159 / 4 = 39.75), the last computed one.
            EXPECT_EQ(big[159 * 256 + 255].a, 1.0f);
        }
        // The destruction takes effect during the step, so the next case starts without this
        // manager as the instance.
        engine::Destroy(m->gameObject());
        w.Step();
    }
}

TEST_P(FogPasses, WithoutVisionSourcesEveryCellIsFog) {
    // Guards the precondition: a source left over from another test would clear cells and make the
    // failure below misleading.
    ASSERT_EQ(game::VisionHandler::INSTANCE().Count(), 0);
    auto* m = FogWorld::Wake(w.NewManager());
    w.Step();
    auto& fog = *m->m_FogOfWarComputeHandler;
    EXPECT_EQ(fog.m_ComputeShader->GetInt("VisionPointCount"), 0);
    // Red 0 means fog and red 1 means seen, throughout the fog texture.
    for (const engine::Color& c : Pixels(*fog.m_FogOfWarRenderTexture)) ASSERT_EQ(c.r, 0.0f);
    EXPECT_TRUE(m->IsPositionInFog({0, 0, 0}));
}

TEST_P(FogPasses, ASourceClearsTheCellsInItsRangeAndTheMaskFollows) {
    GameObject* eye = w.scene->CreateObject("Eye");
    // The centre of cell (32, 32): cells are 2 units wide and the map's middle is the origin, so
    // (1 + 64) / 2 = 32.5.
    eye->transform().SetPosition({1, 0, 1});
    eye->AddComponent<game::VisionComponent>()->m_VisionRange = 8;
    auto* m = FogWorld::Wake(w.NewManager());
    w.Step(4, 0.1f);  // the fading clears 30 % of the way per 0.1 s
    const auto px = Pixels(*m->m_FogOfWarComputeHandler->m_FogOfWarRenderTexture);
    EXPECT_EQ(px[32 * 64 + 32].r, 1.0f);  // the source's own cell
    // The distance runs between cell centres, and the limit is inclusive: cell 36 has its centre
    // at x = 9, exactly 8 from the source.
    EXPECT_EQ(px[32 * 64 + 36].r, 1.0f);  // 4 cells = 8 units away: in range
    EXPECT_EQ(px[32 * 64 + 37].r, 0.0f);  // 10 units away
    EXPECT_FALSE(m->IsPositionInFog({1, 0, 1}));
    // Lies in cell (34, 33), two cells across and one up, about 4.5 units from the source. The
    // next position is 20 units away, well past the range.
    EXPECT_FALSE(m->IsPositionInFog({5, 0, 3}));
    EXPECT_TRUE(m->IsPositionInFog({21, 0, 1}));
}

TEST_P(FogPasses, TheFirstFadingStepTenSecondsAfterStartMovesThirtyTimesTheElapsedSpeed) {
    auto prog = game::FindFogProgram(GetParam(), "FogLerp");
    ASSERT_TRUE(prog);
    // 16 x 16 texels, a speed of 3 per second, and vision that does not fade back into fog.
    game::LerpTextureComputeHandler fade(prog, 16, 16, 3.0f, false);
    fade.Initialize();
    auto input = fade.CreateRenderTexture(16, 16, true, engine::TextureFormat::RGBA8);
    input->Clear({1, 1, 1, 1});
    fade.SetLerpInput(input);
    w.rt.Step(10.0f);
    ASSERT_FLOAT_EQ(engine::Time::time(), 10.0f);
    fade.Run();
    // The last time is still 0 on the first run, so the step is (10 - 0) * 3 = 30.
    EXPECT_FLOAT_EQ(prog->GetFloat("DeltaTime"), 30.0f);
    EXPECT_FLOAT_EQ(fade.m_LastTime, 10.0f);
    EXPECT_EQ(Pixels(*fade.m_FogOfWarFinalTexture)[0].r, 1.0f);  // a step of 30 goes all the way
    w.rt.Step(0.02f);
    fade.Run();
    // 0.02 s * 3 = 0.06. The tolerance is needed because the elapsed time is the difference of two
    // floats near 10, which loses some digits.
    EXPECT_NEAR(prog->GetFloat("DeltaTime"), 0.06f, 1e-5f);
}

TEST_P(FogPasses, FadingOnlyClearsFogUnlessVisionDisappears) {
    auto prog = game::FindFogProgram(GetParam(), "FogLerp");
    ASSERT_TRUE(prog);
    for (bool disappear : {false, true}) {
        game::LerpTextureComputeHandler fade(prog, 8, 8, 1.0f, disappear);
        fade.Initialize();
        auto input = fade.CreateRenderTexture(8, 8, true, engine::TextureFormat::RGBA8);
        input->Clear({1, 1, 1, 1});
        fade.SetLerpInput(input);
        // Moving the last time back by hand sets the step without running frames. At speed 1 it is
        // exactly 0.25, a value floats hold exactly, so the results can be compared for equality.
        fade.m_LastTime = engine::Time::time() - 0.25f;  // a quarter of the way per run
        fade.Run();
        EXPECT_EQ(Pixels(*fade.m_FogOfWarFinalTexture)[0].r, 0.25f);
        input->Clear({0, 0, 0, 1});
        fade.m_LastTime = engine::Time::time() - 0.125f;
        fade.Run();
        // The fade moves by a fixed amount, not by a share of the remaining distance: 0.25 - 0.125
        // = 0.125. Without disappearing vision the darker input is ignored and 0.25 stays.
        EXPECT_EQ(Pixels(*fade.m_FogOfWarFinalTexture)[0].r, disappear ? 0.125f : 0.25f);
    }
}

TEST_P(FogPasses, TheQueryReadsOnlyAllBitsSetAsFog) {
    // One byte of 255 is enough for true, while 1 reads as false. FromBool writes 1 for true, so
    // its result is not in the form that AsBool accepts.
    EXPECT_TRUE((game::blittableboolean{255, 0, 0, 0}).AsBool());
    EXPECT_FALSE((game::blittableboolean{1, 0, 0, 0}).AsBool());
    EXPECT_EQ((game::blittableboolean{255, 0, 0, 0}).ToString(), "true");
    EXPECT_EQ((game::blittableboolean{1, 0, 0, 0}).ToString(), "false");
    EXPECT_EQ(game::blittableboolean::FromBool(true).boolValue, 1);
    EXPECT_EQ(game::blittableboolean::FromBool(false).boolValue, 0);

    auto prog = game::FindFogProgram(GetParam(), "FogCheck");
    ASSERT_TRUE(prog);
    game::FogOfWarCheckComputeHandler query(prog);
    query.Initialize();
    // The sevens show that the bytes really were overwritten by the read.
    game::blittableboolean initial{7, 7, 7, 7};
    ASSERT_TRUE(query.m_ComputeBuffer->GetData(&initial, 4));
    EXPECT_EQ(initial.boolValue, 0);  // made from false
    auto mask = query.CreateRenderTexture(8, 8, true, engine::TextureFormat::RGBA16F);
    mask->Clear({1, 1, 1, 1});
    query.SetFogOfWarFinalTexture(mask);
    EXPECT_FALSE(query.IsInFog({3, 3}));
    mask->Clear({0.25f, 0.25f, 0.25f, 1});
    // A partly cleared texel still counts as fog, so objects do not appear at the very start of a
    // fade.
    EXPECT_TRUE(query.IsInFog({3, 3}));
    game::blittableboolean answer;
    ASSERT_TRUE(query.m_ComputeBuffer->GetData(&answer, 4));
    EXPECT_EQ(answer.boolValue, 255);
    EXPECT_EQ(answer.padding3, 255);  // a 32-bit value with every bit set
}

TEST_P(FogPasses, APositionOutsideTheMapIsFogWithoutAQuery) {
    GameObject* eye = w.scene->CreateObject("Eye");
    // From the origin a range of 200 covers the whole 128 x 128 map, whose corners are about 90.5
    // away. Any fog answer below therefore comes from the bounds check, not from unseen cells.
    eye->AddComponent<game::VisionComponent>()->m_VisionRange = 200;
    auto* m = FogWorld::Wake(w.NewManager());
    w.Step(4, 0.1f);
    auto& query = *m->m_FogOfWarCheckComputeHandler;
    const int before = query.m_ComputeShader->dispatchCount(query.m_KernelHandle);
    // The map's upper edge is exclusive: x = 64 gives (64 + 64) / 2 = 64, one past the last cell.
    // The last position is far too large for an int, so the bounds must hold for that as well.
    for (const Vec3& p : {Vec3(-67, 0, 0), Vec3(64, 0, 0), Vec3(0, 0, 5000), Vec3(1e30f, 0, 0)})
        EXPECT_TRUE(m->IsPositionInFog(p)) << p.x << ", " << p.z;
    // An unchanged count proves that the answer was given without running the kernel.
    EXPECT_EQ(query.m_ComputeShader->dispatchCount(query.m_KernelHandle), before);
    // The kernel itself answers fog for a texel outside the mask, too.
    m->FinalMask();
    EXPECT_TRUE(query.IsInFog({-4, 0}));
    // These are texels of the 256 x 256 mask, so 255 is the last valid index and 256 the first
    // outside.
    EXPECT_TRUE(query.IsInFog({256, 0}));
    EXPECT_FALSE(query.IsInFog({128, 128}));
}

TEST_P(FogPasses, NoBlurIterationsLeaveTheFinalMaskEqualToTheFadingResult) {
    GameObject* eye = w.scene->CreateObject("Eye");
    eye->AddComponent<game::VisionComponent>()->m_VisionRange = 9;
    auto* m = w.NewManager();
    m->m_BlurIterations = 0;
    FogWorld::Wake(m);
    // Four short frames leave the fade part-way, so the comparison also covers values between 0
    // and 1.
    w.Step(4);
    m->FinalMask();
    const auto kept = Pixels(*m->m_LerpComputeShaderHandler->m_FogOfWarFinalTexture);
    const auto mask = Pixels(*m->m_BlurRenderTexture);
    ASSERT_EQ(kept.size(), mask.size());
    for (size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(kept[i], mask[i]) << i;
    // The query reads the blur texture even when nothing is blurred, which is why the fading
    // result has to reach it unchanged.
    EXPECT_EQ(m->m_FogOfWarCheckComputeHandler->m_StartTexture, m->m_BlurRenderTexture);
}

TEST_P(FogPasses, AnOutputTextureOfTheWrongSizeIsReportedAndStillFilled) {
    engine::LogCapture log;
    auto* m = w.NewManager();
    // The missing fog plane is only a warning, expected below with this switch on; the size
    // mismatches are errors.
    m->m_LogWarnings = true;
    m->m_FogOfWarOutput = engine::RenderTexture::Make({.width = 128, .height = 128});
    FogWorld::Wake(m);
    // The sizes are checked while waking, so the messages are there before the first step.
    EXPECT_EQ(
        log.Count(engine::LogLevel::Error,
                  "The width of the fog of war output render texture should be 256 but is 128"),
        1);
    EXPECT_EQ(
        log.Count(engine::LogLevel::Error,
                  "The height of the fog of war output render texture should be 256 but is 128"),
        1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning,
                        "You have not assigned a fog plane. You can ignore "
                        "this message if you use a custom fog shader."),
              1);
    w.Step();
    EXPECT_TRUE(m->m_FogOfWarComputeHandler);  // the rest runs on
}

TEST_P(FogPasses, MoreThan1024SourcesUploadTheFirst1024AndWarnOnce) {
    engine::LogCapture log;
    // Six more than fit. They are registered before the manager wakes, so its first pass already
    // meets the full list.
    ManySources many(1030);
    auto* m = FogWorld::Wake(w.NewManager());
    w.Step(3);
    auto& fog = *m->m_FogOfWarComputeHandler;
    EXPECT_EQ(fog.m_ComputeShader->GetInt("VisionPointCount"), 1024);
    EXPECT_EQ(fog.m_VisionBuffer->count(), 1024);
    // The message gives the registered number, not the uploaded one. Three frames have run over
    // the limit by now, yet it appears once.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "1030 vision sources are registered"), 1);
    // All of them sit at the origin: its cell is seen.
    EXPECT_EQ(Pixels(*fog.m_FogOfWarRenderTexture)[32 * 64 + 32].r, 1.0f);
}

TEST_P(FogPasses, DestroyingTheManagerReleasesItsTexturesAndBuffersAndTheInstance) {
    auto* m = FogWorld::Wake(w.NewManager());
    w.Step();
    ASSERT_EQ(game::FogOfWarManager::INSTANCE.Get(), m);
    // These handles are taken now because the manager is gone after the step. They also keep the
    // wrappers alive, so an invalid one means the manager released the resource itself instead of
    // merely dropping its reference.
    auto fogOut = m->m_FogOfWarComputeHandler->m_FogOfWarRenderTexture;
    auto buffer = m->m_FogOfWarComputeHandler->m_VisionBuffer;
    auto queryBuffer = m->m_FogOfWarCheckComputeHandler->m_ComputeBuffer;
    auto blur = m->m_BlurRenderTexture;
    engine::Destroy(m->gameObject());
    w.Step();
    EXPECT_FALSE(game::FogOfWarManager::INSTANCE);
    EXPECT_FALSE(fogOut->valid());
    EXPECT_FALSE(buffer->valid());
    EXPECT_FALSE(queryBuffer->valid());
    EXPECT_FALSE(blur->valid());
}

TEST(FogManager, WithoutAShaderSetThereIsNoFogAndNothingIsHidden) {
    FogWorld w;
    ASSERT_TRUE(fogtest::UseBackend(FogBackend::Cpu));
    engine::LogCapture log;
    auto* m = w.NewManager();
    // Has to happen before waking, which is when the handlers are made.
    m->m_ShaderReferencesObject.Reset();
    FogWorld::Wake(m);
    w.Step(2);
    EXPECT_FALSE(m->m_FogOfWarComputeHandler);
    // Without the passes every position counts as clear; answering fog here would leave hidden
    // objects hidden for good.
    EXPECT_FALSE(m->IsPositionInFog({0, 0, 0}));
    EXPECT_TRUE(m->m_Initialized);
    // Reported once, although two frames ran after waking.
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "no shader set"), 1);
}
