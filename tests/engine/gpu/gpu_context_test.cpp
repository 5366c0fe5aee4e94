/*
 * Tests parsing and checking of GL version numbers as plain functions, then the making, refusal
 * and teardown of real offscreen contexts. Tests that draw on the shared 320 by 240 context call
 * ZR_REQUIRE_GPU first, which makes it on demand or skips. Tests that make a context of their own
 * release the shared one first, and a later ZR_REQUIRE_GPU makes it again. Outcomes are judged by
 * pixels read back, error text, exit codes and captured log lines.
 */
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/texture.h"
#include "gpu_test_context.h"

using namespace engine;

TEST(GlVersion, DriverVersionStringsAreRead) {
    struct Case {
        const char* text;
        bool ok;
        GlVersion want;
    };
    const Case cases[] = {
        {"4.5 (Core Profile) Mesa 22.3.6", true, {4, 5, false}},
        {"3.3.0 NVIDIA 535.54", true, {3, 3, false}},
        {"OpenGL ES 3.2 Mesa 22.3.6", true, {3, 2, true}},
        {"OpenGL ES 3.1 V@415.0", true, {3, 1, true}},
        {"", false, {}},
        {"unknown", false, {}},
    };
    for (const auto& c : cases) {
        GlVersion v;
        EXPECT_EQ(ParseGlVersion(c.text, v), c.ok) << c.text;
        // A rejected string is judged by the return value alone, so v is not compared after a
        // failed parse.
        if (c.ok) {
            EXPECT_EQ(v, c.want) << c.text;
        }
    }
}

TEST(GlVersion, OlderDriverGetsAMessageNamingBothVersions) {
    struct Case {
        GlVersion have;
        bool accepted;
    };
    // The major number decides before the minor: 5.0 passes although its minor 0 is below the 3 of
    // 3.3, while 3.2 and 2.1 fail.
    const Case cases[] = {
        {{3, 3, false}, true}, {{4, 2, false}, true},  {{4, 6, false}, true},
        {{5, 0, false}, true}, {{3, 2, false}, false}, {{2, 1, false}, false},
        {{3, 2, true}, false},
    };
    for (const auto& c : cases) {
        // An empty message is the sign of acceptance; a refusal carries the text for the user.
        const std::string msg = CheckGlVersion(c.have, kRequiredGlVersion, "TestGPU");
        EXPECT_EQ(msg.empty(), c.accepted) << c.have.major << "." << c.have.minor;
        if (!c.accepted) {
            EXPECT_NE(msg.find("OpenGL 3.3 or newer is required"), std::string::npos) << msg;
            EXPECT_NE(msg.find("TestGPU"), std::string::npos) << msg;
            EXPECT_NE(msg.find(fmt::format("{}.{}", c.have.major, c.have.minor)), std::string::npos)
                << msg;
        }
    }
    EXPECT_EQ(ExitCodeFor(GpuFailure::VersionTooOld), 2);
    EXPECT_EQ(ExitCodeFor(GpuFailure::None), 0);
    EXPECT_NE(ExitCodeFor(GpuFailure::NoContext), 0);
}

TEST(GpuContext, DriverBelowTheRequiredVersionIsRefusedWithExitCodeTwo) {
    // The shared context has to go first, because the last check expects no graphics device to be
    // available after the refusal.
    gputest::ReleaseSharedContext();
    LogCapture log;
    std::string error;
    GpuFailure failure = GpuFailure::None;
    // No driver offers 9.9: the context made to ask the real version is refused.
    auto ctx = GpuContext::Create({.required = {9, 9, false}}, error, &failure);
    // This comes before the checks because a machine without GL fails with NoContext, which says
    // nothing about the version test.
    if (failure == GpuFailure::NoContext) GTEST_SKIP() << "no GL context at all: " << error;
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(failure, GpuFailure::VersionTooOld);
    EXPECT_EQ(ExitCodeFor(failure), 2);
    EXPECT_NE(error.find("OpenGL 9.9 or newer is required"), std::string::npos) << error;
    EXPECT_TRUE(log.Contains("OpenGL 9.9 or newer is required"));
    EXPECT_FALSE(GraphicsDevice::available());
}

TEST(GpuContext, OffscreenContextDrawsIntoItsScreen) {
    ZR_REQUIRE_GPU();
    ASSERT_TRUE(GraphicsDevice::available());
    const GlVersion v = GraphicsDevice::info().version;
    EXPECT_TRUE(v.major > 3 || (v.major == 3 && v.minor >= 3));
    EXPECT_EQ(GraphicsDevice::screenWidth(), 320);
    EXPECT_EQ(GraphicsDevice::screenHeight(), 240);

    // A null target stands for the context's own screen, which is what ReadScreen reads below.
    ASSERT_TRUE(Graphics::SetRenderTarget(nullptr));
    Graphics::Clear(true, true, {0.2f, 0.4f, 0.6f, 1});
    const Image img = GraphicsDevice::ReadScreen();
    ASSERT_EQ(img.width, 320);
    ASSERT_EQ(img.height, 240);
    const Color c = img.GetPixel(10, 200);
    EXPECT_NEAR(c.r, 0.2f, 0.01f);
    EXPECT_NEAR(c.g, 0.4f, 0.01f);
    EXPECT_NEAR(c.b, 0.6f, 0.01f);
}

TEST(GpuContext, BothOffscreenBackEndsGiveAWorkingContext) {
    gputest::ReleaseSharedContext();
    // ctx lives inside the loop body, so the first back end's context is destroyed before the
    // second is made.
    for (bool sdl : {false, true}) {
        std::string error;
        GpuFailure failure;
        auto ctx =
            GpuContext::Create({.width = 64, .height = 32, .preferSdl = sdl}, error, &failure);
        if (failure == GpuFailure::NoContext) GTEST_SKIP() << "no GL context at all: " << error;
        ASSERT_TRUE(ctx) << error;
        EXPECT_EQ(ctx->backend(), sdl ? "SDL offscreen" : "EGL surfaceless");
        ASSERT_TRUE(Graphics::SetRenderTarget(nullptr));
        Graphics::Clear(true, true, {1, 0.5f, 0, 1});
        const Image img = GraphicsDevice::ReadScreen();
        ASSERT_EQ(img.width, 64);
        // (63, 31) is the last pixel of a 64 by 32 screen, so the clear must have covered the full
        // size.
        EXPECT_NEAR(img.GetPixel(63, 31).g, 0.5f, 0.01f) << ctx->backend();
    }
    EXPECT_FALSE(GraphicsDevice::available());
}

TEST(GraphicsDevice, GlErrorsAreReportedThroughTheLog) {
    ZR_REQUIRE_GPU();
    LogCapture log;
    // A name never generated cannot be bound in a core profile.
    glBindTexture(GL_TEXTURE_2D, 987654);
    GraphicsDevice::CheckErrors("the test");
    // CheckErrors returns true when nothing is pending. The first call logs and drains the error,
    // so the second one finds none.
    EXPECT_GE(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("GL"));
    EXPECT_TRUE(GraphicsDevice::CheckErrors("the test, again"));  // cleared
}

TEST(GpuContext, ObjectsOutlivingTheirContextBecomeInert) {
    ZR_REQUIRE_GPU();
    auto tex = Texture2D::Create({.width = 4, .height = 4});
    tex->Fill({1, 0, 0, 1});
    tex->Apply();
    EXPECT_NE(tex->nativeHandle(), 0u);
    // The texture is still alive here on purpose: losing the context must zero its handle while
    // its pixels stay readable.
    gputest::ReleaseSharedContext();
    EXPECT_FALSE(GraphicsDevice::available());
    EXPECT_EQ(tex->nativeHandle(), 0u);
    EXPECT_EQ(tex->GetPixel(1, 1), (Color{1, 0, 0, 1}));  // the CPU copy stays
    tex.reset();                                          // must not touch GL
    ZR_REQUIRE_GPU();
    EXPECT_TRUE(GraphicsDevice::available());
}
