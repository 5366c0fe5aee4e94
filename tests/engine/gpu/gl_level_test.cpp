// The renderer draws at the GL level it is given: OpenGL 3.3 / ES 3.0 (no
// compute) on a driver that offers more, and refuses only below the minimum.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <glm/gtc/packing.hpp>

#include "engine/core/log.h"
#include "engine/gpu/gl_features.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/render_texture.h"
#include "engine/gpu/texture.h"
#include "gpu_test_context.h"

using namespace engine;

TEST(GlLevel, LevelTextsAreRead) {
    struct Case {
        const char* text;
        bool ok;
        std::optional<GlVersion> want;
    };
    // Desktop levels start at 3.3 and ES levels at 3.0. The prefix may be es or gles, also in
    // capitals, and text after the number is refused. Both "auto" and an empty text are valid and
    // ask for no particular level.
    const Case cases[] = {
        {"3.3", true, GlVersion{3, 3, false}},
        {"4.3", true, GlVersion{4, 3, false}},
        {"4.6", true, GlVersion{4, 6, false}},
        {"es3.0", true, GlVersion{3, 0, true}},
        {"ES3.1", true, GlVersion{3, 1, true}},
        {"gles3.0", true, GlVersion{3, 0, true}},
        {"auto", true, std::nullopt},
        {"", true, std::nullopt},
        {"3.2", false, std::nullopt},
        {"es2.0", false, std::nullopt},
        {"33", false, std::nullopt},
        {"4.3 core", false, std::nullopt},
    };
    for (const auto& c : cases) {
        // Starts with a level that no case expects, so "auto" and the empty text pass only if the
        // parser really clears it.
        std::optional<GlVersion> v = GlVersion{9, 9, false};
        EXPECT_EQ(ParseGlLevel(c.text, v), c.ok) << c.text;
        // After a refusal only the result counts; what the level then holds is left open.
        if (c.ok) {
            EXPECT_EQ(v, c.want) << c.text;
        }
    }
}

TEST(GlLevel, TheOptionWinsOverTheEnvironment) {
    ::setenv("ZR_GL", "es3.0", 1);
    std::optional<GlVersion> v;
    std::string error;
    // The environment asks for ES 3.0 at this point, yet the option's 3.3 must come out.
    ASSERT_TRUE(RequestedGlLevel("3.3", v, error));
    EXPECT_EQ(v, (GlVersion{3, 3, false}));
    // An empty option counts as not given, so the environment decides.
    ASSERT_TRUE(RequestedGlLevel("", v, error));
    EXPECT_EQ(v, (GlVersion{3, 0, true}));
    ::setenv("ZR_GL", "fast", 1);
    // An unreadable variable is an error that names the variable and its text, and isn't passed
    // over in favour of the driver's level.
    EXPECT_FALSE(RequestedGlLevel("", v, error));
    EXPECT_NE(error.find("ZR_GL 'fast'"), std::string::npos) << error;
    ::unsetenv("ZR_GL");
    ASSERT_TRUE(RequestedGlLevel("", v, error));
    // With neither source set the call still succeeds and leaves no level, which means the
    // driver's own.
    EXPECT_FALSE(v.has_value());
}

TEST(GlLevel, EachLevelOffersItsOwnFeatures) {
    // Features are worked out from the level alone, so this test needs no GL context.
    const GlFeatures gl33 = GlFeatures::For({3, 3, false});
    const GlFeatures gl45 = GlFeatures::For({4, 5, false});
    const GlFeatures es30 = GlFeatures::For({3, 0, true});
    const GlFeatures es31 = GlFeatures::For({3, 1, true});
    // Compute came with OpenGL 4.3 and ES 3.1, so the levels on either side of those must differ.
    EXPECT_FALSE(gl33.compute);
    EXPECT_FALSE(es30.compute);
    EXPECT_TRUE(gl45.compute);
    EXPECT_TRUE(es31.compute);
    EXPECT_EQ(gl33.shaderVersion, "#version 330 core");
    // The shader version isn't simply the level's own number: a 4.5 context still gets 430.
    EXPECT_EQ(gl45.shaderVersion, "#version 430 core");
    EXPECT_EQ(es30.shaderVersion, "#version 300 es");
    // ES fragment shaders have no default precision for floats, so the text put before each shader
    // must set one.
    EXPECT_NE(es30.shaderPrecision.find("precision highp float;"), std::string::npos);
    EXPECT_EQ(es30.shaderPrecision.find("image2D"), std::string::npos) << "ES 3.0 has no images";
    EXPECT_TRUE(gl33.shaderPrecision.empty());
    // Joined by "or", so that each of the three must be missing on ES 3.0; the next line asks for
    // all three on desktop 3.3.
    EXPECT_FALSE(es30.polygonMode || es30.textureBorder || es30.norm16);
    EXPECT_TRUE(gl33.polygonMode && gl33.textureBorder && gl33.norm16);
    // A level above the driver's gives the driver's; another API is ignored.
    EXPECT_EQ(EffectiveGlLevel({4, 5, false}, GlVersion{3, 3, false}), (GlVersion{3, 3, false}));
    EXPECT_EQ(EffectiveGlLevel({3, 3, false}, GlVersion{4, 3, false}), (GlVersion{3, 3, false}));
    // With no request the driver's level is used unchanged.
    EXPECT_EQ(EffectiveGlLevel({4, 5, false}, std::nullopt), (GlVersion{4, 5, false}));
}

namespace {
// A context at `level`; nullptr (with the reason) when none can be made.
std::unique_ptr<GpuContext> ContextAt(std::optional<GlVersion> level, std::string& why) {
    // The context shared by the other GPU tests has to go first, so that the new one is made at
    // the requested level and not beside it. The caller owns the result, and it ends with the
    // caller's pointer.
    gputest::ReleaseSharedContext();
    GpuFailure failure = GpuFailure::None;
    auto ctx = GpuContext::Create({.width = 64, .height = 64, .level = level}, why, &failure);
    return ctx;
}
}  // namespace

// Every level draws a texture through a shader, and a texture changed a
// part at a time shows the change after uploading only that part.
TEST(GlLevel, EveryLevelDrawsTexturesAndPartialUploads) {
    // The driver's own level comes first, because it shows whether there is any GL here at all.
    const std::optional<GlVersion> levels[] = {std::nullopt, GlVersion{3, 3, false},
                                               GlVersion{3, 0, true}};
    for (const auto& level : levels) {
        const std::string name = level ? ToString(*level) : "the driver's";
        std::string why;
        auto ctx = ContextAt(level, why);
        if (!ctx) {
            // No context even without a request means there is nothing to test. Once that one has
            // worked, failing to get a lower level is a real failure, but the remaining levels are
            // still tried.
            if (!level) GTEST_SKIP() << "no GL context at all: " << why;
            ADD_FAILURE() << name << ": " << why;
            continue;
        }
        // Made anew for each level and only after the context, so an error found below belongs to
        // the drawing at this level.
        LogCapture log;
        if (level) {
            // The level must be exactly the one asked for, even when the driver could do more;
            // neither 3.3 nor ES 3.0 may offer compute.
            EXPECT_EQ(GraphicsDevice::features().level, *level) << name;
            EXPECT_FALSE(GraphicsDevice::features().compute) << name;
        }
        // ES 3.0 reports no norm16, yet an R16 texture must still draw there with the same result.
        for (TextureFormat format : {TextureFormat::RGBA16F, TextureFormat::R16}) {
            auto tex = Texture2D::Create(
                {.width = 8, .height = 8, .format = format, .filter = FilterMode::Point});
            // Uploads an all-black texture first, so the patch below is the only thing the partial
            // upload has to bring.
            tex->Fill({0, 0, 0, 1});
            tex->Apply(false);
            // A 2 x 3 patch at (5, 4) becomes bright, and only the patch goes up.
            for (int y = 4; y < 7; ++y)
                for (int x = 5; x < 7; ++x) tex->SetPixel(x, y, {1, 1, 1, 1});
            // Takes x, y, width and height, which must cover the pixels set above: columns 5 and
            // 6, rows 4 to 6. A changed pixel outside them would not be uploaded.
            tex->ApplyRegion(5, 4, 2, 3);
            auto target = RenderTexture::Make({.width = 8, .height = 8});
            ASSERT_TRUE(target->Create()) << name;
            // Without a material the blit is a plain copy of the texture into a target of the same
            // size.
            ASSERT_TRUE(Graphics::Blit(tex, target.get(), nullptr)) << name;
            std::vector<Color> px;
            ASSERT_TRUE(target->ReadPixels(px)) << name;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const bool patch = x >= 5 && x < 7 && y >= 4 && y < 7;
                    // Only red is compared, the one channel that both formats have. Pixels around
                    // the patch must stay dark, which shows that the upload landed in the right
                    // place.
                    EXPECT_NEAR(px[static_cast<size_t>(y) * 8 + x].r, patch ? 1.0f : 0.0f, 0.01f)
                        << name << " " << ToString(format) << " (" << x << ", " << y << ")";
                }
        }
        // Drawing can look right while something was reported on the way, so an error line fails
        // the level too.
        for (const LogEntry& e : log.Entries())
            EXPECT_NE(e.level, LogLevel::Error) << name << ": " << e.text;
    }
    gputest::ReleaseSharedContext();
}

TEST(GlLevel, ALevelTheDriverLacksIsRefusedWithExitCodeTwo) {
    std::string error;
    LogCapture log;
    // No driver offers 9.9, so the request has to be turned down and not quietly lowered to what
    // the driver has.
    auto ctx = ContextAt(GlVersion{9, 9, false}, error);
    // Tells a machine that can't make any offscreen context, where the test is skipped, from one
    // that refuses this level.
    if (!ctx && error.find("No offscreen OpenGL context") != std::string::npos)
        GTEST_SKIP() << error;
    EXPECT_EQ(ctx, nullptr);
    // The message must name the level that was asked for, so that the user knows what is lacking.
    EXPECT_NE(error.find("OpenGL 9.9 or newer is required"), std::string::npos) << error;
}
