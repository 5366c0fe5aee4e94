/*
 * Checks that a depth texture can be drawn into and then sampled by comparison, that bad sizes are
 * refused, and that a clear can be limited to the viewport. For the comparison a helper draws a
 * single pixel whose red says whether a reference depth passes against the texture, and reads it
 * back.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/gpu/depth_texture.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/material.h"
#include "engine/gpu/render_texture.h"
#include "engine/gpu/vertex_array.h"
#include "gpu_test_context.h"

using namespace engine;

namespace {
// Writes, into red, how much of the depth texture lies at or beyond `_Ref`.
constexpr const char* kCompare = R"(
#pragma ztest Off
#pragma zwrite Off
#pragma cull Off
#include "engine/fullscreen.glsl"
#ifdef FRAGMENT
uniform sampler2DShadow zr_Depth;
uniform float _Ref;
in vec2 vUv;
layout(location = 0) out vec4 outColor;
void main() {
    outColor = vec4(texture(zr_Depth, vec3(vUv, _Ref)), 0.0, 0.0, 1.0);
}
#endif
)";

// Red of the 1x1 picture `compare` draws for reference depth `ref`.
float Compared(Material& compare, const DepthTexture& depth, RenderTexture& out, float ref) {
    compare.SetFloat("_Ref", ref);
    // Also takes the depth texture off the target, because OpenGL leaves sampling a texture
    // undefined while it is being drawn into.
    Graphics::SetRenderTarget(&out);
    // Red lies in 0 to 1, so -1 can't be taken for a result of the comparison.
    if (!compare.Bind()) return -1;
    // Comes after Bind, so that the material's own texture setup can't replace the depth texture
    // on this unit.
    Graphics::BindTexture(compare.shader()->FindProperty("zr_Depth")->textureUnit, &depth);
    auto vao = VertexArray::Create();
    // Three vertices with no vertex buffer: the vertex stage has to make the positions itself, but
    // a vertex array must still be bound.
    vao->Draw(Topology::Triangles, 0, 3);
    VertexArray::Unbind();
    std::vector<Color> px;
    if (!out.ReadPixels(px)) return -1;
    return px[0].r;
}
}  // namespace

TEST(DepthTexture, IsDrawnIntoAsATargetAndSampledByComparison) {
    ZR_REQUIRE_GPU();
    auto depth = DepthTexture::Create(4, 4);
    ASSERT_TRUE(depth);
    ASSERT_TRUE(Graphics::SetRenderTarget(*depth));
    // Null although a target is set, because a depth texture isn't a RenderTexture; size and
    // viewport still follow it.
    EXPECT_EQ(Graphics::renderTarget(), nullptr);
    EXPECT_EQ(Graphics::targetWidth(), 4);
    EXPECT_EQ(Graphics::viewport(), (PixelRect{0, 0, 4, 4}));
    // Clears depth alone, to 0.5, the value both references below are compared with.
    Graphics::Clear(true, false, {}, 0.5f);

    ShaderLibrary::Register("TestDepthCompare.shader.glsl", kCompare);
    auto compare = Material::Create("TestDepthCompare");
    ASSERT_TRUE(compare);
    auto out = RenderTexture::Make({.width = 1, .height = 1, .format = TextureFormat::RGBA8});
    // The comparison passes when the reference is not beyond the stored depth: 0.25 against 0.5
    // gives 1, and 0.75 gives 0.
    EXPECT_NEAR(Compared(*compare, *depth, *out, 0.25f), 1.0f, 0.01f);  // nearer than the depth
    EXPECT_NEAR(Compared(*compare, *depth, *out, 0.75f), 0.0f, 0.01f);  // beyond it
    Graphics::SetRenderTarget(nullptr);
}

TEST(DepthTexture, SizesOutsideTheLimitAreRefusedWithAnError) {
    ZR_REQUIRE_GPU();
    LogCapture log;
    // Width and height are each checked: here the width is below the range, and in the next call
    // the height is above it.
    EXPECT_EQ(DepthTexture::Create(0, 16), nullptr);
    EXPECT_EQ(DepthTexture::Create(16, 20000), nullptr);
    EXPECT_TRUE(log.Contains("outside 1..16384"));
}

TEST(Graphics, ViewportClearLeavesTheRestOfTheTarget) {
    ZR_REQUIRE_GPU();
    auto rt = RenderTexture::Make({.width = 4, .height = 2, .format = TextureFormat::RGBA8});
    ASSERT_TRUE(Graphics::SetRenderTarget(rt.get()));
    Graphics::Clear(false, true, {0, 0, 0, 1});
    // Starts at x = 2 and is 2 wide, so it covers the right half of the 4 x 2 target.
    Graphics::SetViewport({2, 0, 2, 2});
    Graphics::ClearViewport(false, true, {1, 0, 0, 1});
    std::vector<Color> px;
    ASSERT_TRUE(rt->ReadPixels(px));
    // Exact comparison works because 0 and 1 are stored without rounding in 8 bits.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(px[y * 4 + x], x < 2 ? (Color{0, 0, 0, 1}) : (Color{1, 0, 0, 1}))
                << x << "," << y;
    // Lets go of the texture as a target before it is released at the end of the test.
    Graphics::SetRenderTarget(nullptr);
}
