/*
 * Tests pixel storage on the CPU and GPU sides of textures, the life cycle and pooling of render
 * textures, and copies between them. Writes go through SetPixel to the CPU copy, Apply uploads
 * them, and ReadPixels brings the GPU contents back for comparison. One table of formats with
 * tolerances serves both the CPU and the upload test.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/render_texture.h"
#include "engine/gpu/texture.h"
#include "gpu_test_context.h"

using namespace engine;

namespace {
struct FormatCase {
    TextureFormat format;
    float tolerance;  // of one stored channel
};
const FormatCase kFormats[] = {
    {TextureFormat::R8, 1.0f / 255},       {TextureFormat::R16, 1.0f / 65535},
    {TextureFormat::RG8, 1.0f / 255},      {TextureFormat::RGBA8, 1.0f / 255},
    {TextureFormat::RGBA16, 1.0f / 65535}, {TextureFormat::RGBA16F, 1e-3f},
    {TextureFormat::R32F, 1e-6f},          {TextureFormat::RGBA32F, 1e-6f},
};
// Red follows x and green follows y over 0 to 1, so a swapped axis shows. (3, 5) gives 0.4286 and
// 0.7143; in R8 the red is stored as 109/255 = 0.4275, within the 1/255 tolerance.
Color Sample(int x, int y) {
    return {x / 7.0f, y / 7.0f, 0.5f, 0.25f};
}
}  // namespace

TEST(Texture2D, PixelsWrittenOnTheCpuReadBackInEveryFormat) {
    // No context needed: the CPU copy is the texture's contents.
    for (const auto& c : kFormats) {
        auto t = Texture2D::Create({.width = 8, .height = 8, .format = c.format});
        ASSERT_TRUE(t);
        t->SetPixel(3, 5, Sample(3, 5));
        const Color got = t->GetPixel(3, 5);
        EXPECT_NEAR(got.r, Sample(3, 5).r, c.tolerance) << ToString(c.format);
        if (ChannelCount(c.format) >= 2) {
            EXPECT_NEAR(got.g, Sample(3, 5).g, c.tolerance);
        }
        if (ChannelCount(c.format) == 4) {
            EXPECT_NEAR(got.a, 0.25f, c.tolerance);
        }
        t->SetPixel(-1, 0, {1, 1, 1, 1});  // outside: ignored
        t->SetPixel(1, 1, {2.0f, -1.0f, 0, 1});
        // The three float formats are left out because they can hold values above 1; in the others
        // the written 2.0 must come back as 1.0.
        if (c.format != TextureFormat::R32F && c.format != TextureFormat::RGBA32F &&
            c.format != TextureFormat::RGBA16F) {
            EXPECT_EQ(t->GetPixel(1, 1).r, 1.0f) << "unorm values clamp";
        }
    }
}

TEST(Texture2D, UploadedPixelsReachTheGpuWithTheirMipChain) {
    ZR_REQUIRE_GPU();
    for (const auto& c : kFormats) {
        auto t = Texture2D::Create({.width = 8, .height = 8, .format = c.format, .mipChain = true});
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) t->SetPixel(x, y, Sample(x, y));
        t->Apply();
        // 8, 4, 2 and 1 texels across make four levels.
        EXPECT_EQ(t->mipCount(), 4);
        std::vector<Color> px;
        ASSERT_TRUE(t->ReadPixels(px)) << ToString(c.format);
        // Rows are stored one after another, so (3, 5) is at 5 * 8 + 3 = 43.
        const Color got = px[5 * 8 + 3];
        EXPECT_NEAR(got.r, Sample(3, 5).r, c.tolerance) << ToString(c.format);
        if (ChannelCount(c.format) >= 2) {
            EXPECT_NEAR(got.g, Sample(3, 5).g, c.tolerance);
        }
    }
    // The longer side sets the count: 64, 32, 16, 8, 4, 2, 1 is seven levels, although the height
    // reaches 1 a level earlier.
    EXPECT_EQ(Texture2D::Create({.width = 64, .height = 32, .mipChain = true})->mipCount(), 7);
}

TEST(RenderTexture, RandomWriteIsChosenBeforeCreation) {
    ZR_REQUIRE_GPU();
    auto rt = RenderTexture::Make(
        {.width = 16, .height = 16, .format = TextureFormat::R16, .depthBits = 1});
    EXPECT_EQ(rt->depthBits(), 0);  // 1 means "no depth buffer"
    // Make has only described the texture so far, so the flag can still change; Create fixes it.
    rt->SetEnableRandomWrite(true);
    EXPECT_FALSE(rt->IsCreated());
    ASSERT_TRUE(rt->Create());
    EXPECT_TRUE(rt->enableRandomWrite());
    LogCapture log;
    // Once the texture exists the change is refused: the old value stays and the log says why.
    rt->SetEnableRandomWrite(false);
    EXPECT_TRUE(rt->enableRandomWrite());
    EXPECT_TRUE(log.Contains("before Create"));
    EXPECT_EQ(RenderTexture::Make({.width = 0, .height = 4}), nullptr);
}

TEST(RenderTexture, TemporaryPoolReusesReleasedTextures) {
    ZR_REQUIRE_GPU();
    // The free counts below are exact, so textures left in the pool by earlier tests must be
    // dropped first.
    RenderTexture::CollectTemporaries(-1);  // start empty
    auto a = RenderTexture::GetTemporary(32, 32, 0, TextureFormat::RGBA16);
    ASSERT_TRUE(a && a->IsCreated());
    auto b = RenderTexture::GetTemporary(32, 32, 0, TextureFormat::RGBA16);
    EXPECT_NE(a, b);  // both in use
    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(RenderTexture::temporaryFreeCount(), 1);
    auto c = RenderTexture::GetTemporary(32, 32, 0, TextureFormat::RGBA16);
    EXPECT_EQ(c, a);
    // A free texture is reused only for a matching request; a width of 64 instead of 32 gets
    // another one.
    auto d = RenderTexture::GetTemporary(64, 32, 0, TextureFormat::RGBA16);
    EXPECT_NE(d, a);
    RenderTexture::ReleaseTemporary(b);
    RenderTexture::ReleaseTemporary(c);
    RenderTexture::ReleaseTemporary(d);
    // c is the same texture as a, so b, c and d are three different entries.
    EXPECT_EQ(RenderTexture::temporaryFreeCount(), 3);
    for (int i = 0; i < 6; ++i) RenderTexture::CollectTemporaries(4);
    EXPECT_EQ(RenderTexture::temporaryFreeCount(), 0);
}

TEST(Graphics, CopyTextureCopiesTexelsOrScalesBetweenSizes) {
    ZR_REQUIRE_GPU();
    auto src = Texture2D::Create(
        {.width = 4, .height = 4, .format = TextureFormat::RGBA8, .filter = FilterMode::Point});
    // Red marks x below 2 and blue marks y below 2, so the four quadrants differ and a flipped or
    // swapped axis would be caught.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src->SetPixel(x, y, {x < 2 ? 1.0f : 0.0f, 0, y < 2 ? 1.0f : 0.0f, 1});
    src->Apply();
    auto same = RenderTexture::Make({.width = 4, .height = 4});
    ASSERT_TRUE(Graphics::CopyTexture(src, same));
    std::vector<Color> px;
    ASSERT_TRUE(same->ReadPixels(px));
    EXPECT_EQ(px[0], (Color{1, 0, 1, 1}));
    EXPECT_EQ(px[15], (Color{0, 0, 0, 1}));

    // Point filtering keeps the enlarged texels unblended, so exact colours can be compared.
    auto big = RenderTexture::Make({.width = 8, .height = 8, .filter = FilterMode::Point});
    ASSERT_TRUE(Graphics::CopyTexture(src, big));
    ASSERT_TRUE(big->ReadPixels(px));
    EXPECT_EQ(px[0], (Color{1, 0, 1, 1}));
    EXPECT_EQ(px[7 * 8 + 7], (Color{0, 0, 0, 1}));
    // (0, 7) of the large texture samples (0, 3) of the source: x below 2 gives red, y not below 2
    // gives no blue.
    EXPECT_EQ(px[7 * 8 + 0], (Color{1, 0, 0, 1}));
}
