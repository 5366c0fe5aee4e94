/*
 * Tests materials as named property stores, shader lookup by name, and full-screen passes that run
 * a texture through a material. The first test needs no GL context because its material has no
 * shader; the others start with ZR_REQUIRE_GPU. Drawing is checked by blitting a 2 by 2 texture
 * into a pooled render texture and reading the pixels back, and failures by the error string and
 * the captured log.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/material.h"
#include "engine/gpu/render_texture.h"
#include "gpu_test_context.h"

using namespace engine;

namespace {
// _Amount blends from the source colour at 0 to its inverse at 1, and alpha is forced to 1 so it
// does not affect the comparisons.
constexpr const char* kInvert = R"(
#pragma blend Opaque
#include "engine/fullscreen.glsl"
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform float _Amount;
in vec2 vUv;
layout(location = 0) out vec4 outColor;
void main() {
    vec4 c = texture(_MainTex, vUv);
    outColor = vec4(mix(c.rgb, 1.0 - c.rgb, _Amount), 1.0);
}
#endif
)";
}  // namespace

TEST(Material, PropertiesAreKeptByNameWithTypeDefaults) {
    Material m(nullptr);  // no shader: still a property bag
    EXPECT_EQ(m.color(), (Color{1, 1, 1, 1}));
    EXPECT_EQ(m.GetFloat("_Glossiness"), 0.0f);
    EXPECT_EQ(m.mainTexture(), nullptr);
    m.SetColor({0.5f, 0.25f, 1, 1});
    m.SetFloat("_Glossiness", 0.7f);
    m.SetVector("_Offset", {1, 2, 3, 4});
    EXPECT_EQ(m.color(), (Color{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(m.GetFloat("_Glossiness"), 0.7f);
    EXPECT_EQ(m.GetVector("_Offset"), Vec4(1, 2, 3, 4));
    auto copy = m.Clone();
    copy->SetColor({0, 0, 0, 1});
    EXPECT_EQ(m.color(), (Color{0.5f, 0.25f, 1, 1}));  // the clone has its own values
    // With no shader there is nothing to bind, so Bind reports false even though the properties
    // are set.
    EXPECT_FALSE(m.Bind());
}

TEST(Material, ShadersAreFoundByName) {
    ZR_REQUIRE_GPU();
    auto blit = Material::Create("Blit");
    ASSERT_TRUE(blit);
    EXPECT_EQ(blit->shader()->name(), "Blit");
    EXPECT_TRUE(blit->HasProperty("_MainTex"));
    EXPECT_FALSE(blit->renderState().zTest);          // from the file's pragmas
    EXPECT_EQ(Shader::Find("Blit"), blit->shader());  // compiled once

    LogCapture log;
    EXPECT_EQ(Material::Create("NoSuchShader"), nullptr);
    EXPECT_TRUE(log.Contains("NoSuchShader"));
}

TEST(Material, FullScreenPassDrawsTheSourceThroughTheMaterial) {
    ZR_REQUIRE_GPU();
    // The shader is registered under a file name but looked up without the ".shader.glsl" ending.
    ShaderLibrary::Register("TestInvert.shader.glsl", kInvert);
    auto invert = Material::Create("TestInvert");
    ASSERT_TRUE(invert);
    invert->SetFloat("_Amount", 1.0f);

    auto src = Texture2D::Create({.width = 2, .height = 2, .filter = FilterMode::Point});
    // Pixels run row by row, so index 3 is (1, 1). Inverted, red gives {0, 1, 1}, green {1, 0, 1}
    // and white {0, 0, 0}.
    src->SetPixels({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}});
    src->Apply();
    auto dst = RenderTexture::GetTemporary(2, 2);
    ASSERT_TRUE(Graphics::Blit(src, dst.get(), invert.get()));
    EXPECT_EQ(Graphics::renderTarget(), dst.get());
    std::vector<Color> px;
    ASSERT_TRUE(dst->ReadPixels(px));
    EXPECT_EQ(px[0], (Color{0, 1, 1, 1}));
    EXPECT_EQ(px[1], (Color{1, 0, 1, 1}));
    EXPECT_EQ(px[3], (Color{0, 0, 0, 1}));

    // The plain copy multiplies by the material colour when one is given.
    auto tint = Material::Create("Blit");
    tint->SetColor({0.5f, 0.5f, 0.5f, 1});
    ASSERT_TRUE(Graphics::Blit(src, dst.get(), tint.get()));
    ASSERT_TRUE(dst->ReadPixels(px));
    EXPECT_NEAR(px[3].r, 0.5f, 0.01f);
    RenderTexture::ReleaseTemporary(dst);
    // Blit leaves its destination as the current target, so the screen is selected again once dst
    // is back in the pool.
    Graphics::SetRenderTarget(nullptr);
}

TEST(Shader, CompileErrorsNameTheShaderAndStage) {
    ZR_REQUIRE_GPU();
    LogCapture log;
    std::string error;
    // The vertex stage is valid and the fragment stage calls an undeclared function, so the
    // message has to name the fragment stage.
    auto s = Shader::FromSource(
        "TestBroken",
        "#ifdef FRAGMENT\nvoid main() { nope(); }\n#endif\n#ifdef VERTEX\nvoid main() {}\n#endif\n",
        error);
    EXPECT_EQ(s, nullptr);
    EXPECT_NE(error.find("TestBroken"), std::string::npos);
    EXPECT_NE(error.find("fragment"), std::string::npos) << error;
    EXPECT_TRUE(log.Contains("TestBroken"));
}
