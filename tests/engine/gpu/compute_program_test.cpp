#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/gpu/buffer.h"
#include "engine/gpu/compute_program.h"
#include "engine/gpu/render_texture.h"
#include "engine/gpu/texture.h"
#include "gpu_test_context.h"

using namespace engine;

namespace {
// Two kernels sharing the program's "Scale": one paints a gradient into an
// image, one writes squares into a storage buffer.
constexpr const char* kProgram = R"(
#pragma kernel CSGradient 8 8 1
#pragma kernel CSSquares 64 1 1

uniform float Scale;
uniform vec4 Tint;
uniform int Count;

#ifdef KERNEL_CSGradient
layout(rgba8, binding = 0) uniform writeonly highp image2D Result;
void CSGradient() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    imageStore(Result, p, vec4(float(p.x) / 15.0, float(p.y) / 15.0, Tint.b * Scale, 1.0));
}
#endif

#ifdef KERNEL_CSSquares
layout(std430, binding = 0) buffer Squares { float values[]; };
void CSSquares() {
    uint i = gl_GlobalInvocationID.x;
    if (int(i) < Count) values[i] = float(i * i) * Scale;
}
#endif
)";

// Reads a CPU-written R16 texture through a sampler into an RGBA16F image.
constexpr const char* kCopy = R"(
#pragma kernel CSCopy 4 4 1
uniform highp sampler2D Input;
layout(rgba16f, binding = 0) uniform writeonly highp image2D Result;
void CSCopy() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    float v = texelFetch(Input, p, 0).r;
    imageStore(Result, p, vec4(v, 1.0 - v, 0.25, 1.0));
}
)";
}  // namespace

TEST(ComputeProgram, KernelFoundByNameWritesARandomWriteTexture) {
    ZR_REQUIRE_GPU();
    std::string error;
    auto prog = ComputeProgram::FromSource("Test", kProgram, error);
    ASSERT_TRUE(prog) << error;
    const int k = prog->FindKernel("CSGradient");
    // A missing kernel gives -1, which must not go on into the calls below.
    ASSERT_GE(k, 0);
    EXPECT_EQ(prog->GetKernelThreadGroupSizes(k), (std::array<int, 3>{8, 8, 1}));

    auto rt = RenderTexture::Make({.width = 16, .height = 16, .format = TextureFormat::RGBA8});
    // A kernel can store into the texture only with random write, which is switched on before the
    // texture is created.
    rt->SetEnableRandomWrite(true);
    ASSERT_TRUE(rt->Create());
    prog->SetTexture(k, "Result", rt);
    // The kernel writes Tint.b * Scale into blue: 0.5 * 2 gives the 1.0 expected below.
    prog->SetVector("Tint", {0, 0, 0.5f, 1});
    prog->SetFloat("Scale", 2.0f);
    // Two groups of 8 each way cover the 16 x 16 pixels exactly.
    ASSERT_TRUE(prog->Dispatch(k, 16 / 8, 16 / 8, 1));

    std::vector<Color> px;
    ASSERT_TRUE(rt->ReadPixels(px));
    for (int y : {0, 7, 15})
        for (int x : {0, 3, 15}) {
            // Pixels come row by row, so (x, y) is at y * width + x.
            const Color c = px[y * 16 + x];
            // The tolerance is one step of an 8-bit channel, as 3 / 15 and the like are rounded
            // when stored.
            EXPECT_NEAR(c.r, x / 15.0f, 1.0f / 255) << x << "," << y;
            EXPECT_NEAR(c.g, y / 15.0f, 1.0f / 255) << x << "," << y;
            EXPECT_NEAR(c.b, 1.0f, 1.0f / 255);
        }
}

TEST(ComputeProgram, ProgramValuesAreSharedByItsKernelsAndBuffersReadBack) {
    ZR_REQUIRE_GPU();
    std::string error;
    auto prog = ComputeProgram::FromSource("Test", kProgram, error);
    ASSERT_TRUE(prog) << error;
    const int k = prog->FindKernel("CSSquares");
    auto buf = GpuBuffer::Create(BufferType::Storage, 100, sizeof(float));
    ASSERT_TRUE(buf);
    prog->SetBuffer(k, "Squares", buf);
    prog->SetFloat("Scale", 0.5f);
    // More than one group of 64 can write, so the second group is needed, and fewer than the 100
    // elements, so some must stay as they were.
    prog->SetInt("Count", 70);
    // Two groups make 128 invocations for 100 elements. The kernel's test against Count keeps
    // those from 70 on from writing.
    ASSERT_TRUE(prog->Dispatch(k, 2, 1, 1));

    std::vector<float> out;
    ASSERT_TRUE(buf->GetData(out));
    ASSERT_EQ(out.size(), 100u);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    // 9 * 9 * 0.5.
    EXPECT_FLOAT_EQ(out[9], 40.5f);
    EXPECT_FLOAT_EQ(out[69], 69 * 69 * 0.5f);
    EXPECT_FLOAT_EQ(out[70], 0.0f);  // beyond Count: untouched, zero-filled
    EXPECT_FLOAT_EQ(out[99], 0.0f);

    // A changed value reaches the kernel on the next dispatch; others stay.
    prog->SetFloat("Scale", 1.0f);
    // Neither the buffer nor Count is set again, so both must have been kept since the first
    // dispatch: element 9 becomes 81 and element 70 is still zero.
    ASSERT_TRUE(prog->Dispatch(k, 2, 1, 1));
    ASSERT_TRUE(buf->GetData(out));
    EXPECT_FLOAT_EQ(out[9], 81.0f);
    EXPECT_FLOAT_EQ(out[70], 0.0f);
}

TEST(ComputeProgram, SamplerInputReadsACpuWrittenR16Texture) {
    ZR_REQUIRE_GPU();
    std::string error;
    auto prog = ComputeProgram::FromSource("Copy", kCopy, error);
    ASSERT_TRUE(prog) << error;
    auto src = Texture2D::Create({.width = 8,
                                  .height = 8,
                                  .format = TextureFormat::R16,
                                  .mipChain = true,
                                  .filter = FilterMode::Point});
    // Ones on the diagonal and zeros elsewhere, so swapped or shifted coordinates between
    // neighbours show up.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) src->SetPixel(x, y, {(x == y) ? 1.0f : 0.0f, 0, 0, 1});
    // The pixels are set on the CPU side and must be applied before a kernel can sample them.
    src->Apply();
    // Sizes 8, 4, 2 and 1.
    EXPECT_EQ(src->mipCount(), 4);
    auto dst = RenderTexture::Make(
        {.width = 8, .height = 8, .format = TextureFormat::RGBA16F, .enableRandomWrite = true});
    const int k = prog->FindKernel("CSCopy");
    prog->SetTexture(k, "Input", src);
    prog->SetTexture(k, "Result", dst);
    // Two groups of 4 each way cover 8 x 8 pixels.
    ASSERT_TRUE(prog->Dispatch(k, 2, 2, 1));
    std::vector<Color> px;
    ASSERT_TRUE(dst->ReadPixels(px));
    // Index 3 * 8 + 3 is on the diagonal and the next one just beside it. The kernel puts the
    // value into red and one minus it into green, so the two pixels are opposites.
    EXPECT_FLOAT_EQ(px[3 * 8 + 3].r, 1.0f);
    EXPECT_FLOAT_EQ(px[3 * 8 + 3].g, 0.0f);
    EXPECT_FLOAT_EQ(px[3 * 8 + 4].r, 0.0f);
    EXPECT_FLOAT_EQ(px[3 * 8 + 4].g, 1.0f);
    EXPECT_FLOAT_EQ(px[0].b, 0.25f);
}

TEST(ComputeProgram, MisuseIsLoggedAndSkipped) {
    ZR_REQUIRE_GPU();
    std::string error;
    auto prog = ComputeProgram::FromSource("Test", kProgram, error);
    ASSERT_TRUE(prog) << error;
    // Starts after the program has been built, so it holds only what the wrong calls below cause.
    LogCapture log;
    EXPECT_EQ(prog->FindKernel("CSMissing"), -1);
    EXPECT_TRUE(log.Contains("no kernel CSMissing"));

    const int k = prog->FindKernel("CSSquares");
    // Refused before anything runs, since the kernel would have no buffer to write to.
    EXPECT_FALSE(prog->Dispatch(k, 1, 1, 1));  // "Squares" never bound
    EXPECT_TRUE(log.Contains("'Squares' is not bound"));

    auto buf = GpuBuffer::Create(BufferType::Storage, 64, sizeof(float));
    prog->SetBuffer(k, "Squares", buf);
    // Drops the earlier messages, so that the count below covers the empty dispatch alone.
    log.Clear();
    // The result is false because no work was done, but it isn't logged as an error: a caller may
    // well compute a count of zero.
    EXPECT_FALSE(prog->Dispatch(k, 0, 1, 1));  // no groups: nothing runs, nothing wrong
    EXPECT_EQ(log.Count(LogLevel::Error), 0);

    // An image needs a render texture made with random write.
    const int g = prog->FindKernel("CSGradient");
    // The message comes from SetTexture itself, without a dispatch.
    prog->SetTexture(g, "Result", RenderTexture::Make({.width = 8, .height = 8}));
    EXPECT_TRUE(log.Contains("random write"));
}

TEST(ComputeProgram, BrokenSourceGivesAnErrorNamingTheKernel) {
    ZR_REQUIRE_GPU();
    LogCapture log;
    std::string error;
    // The kernel assigns to x, which is declared nowhere, so compilation fails. The returned error
    // names the kernel and the log names the program.
    auto prog = ComputeProgram::FromSource(
        "Broken", "#pragma kernel CSBad 1 1 1\nvoid CSBad() { x = 1; }\n", error);
    EXPECT_EQ(prog, nullptr);
    EXPECT_NE(error.find("CSBad"), std::string::npos) << error;
    EXPECT_TRUE(log.Contains("Broken"));
    EXPECT_EQ(ComputeProgram::FromSource("NoKernels", "void f() {}\n", error), nullptr);
    EXPECT_NE(error.find("#pragma kernel"), std::string::npos) << error;
}
