// Programs of the compute module on both back ends: the same kernel, given the
// same values and textures, writes the same texels (to the format's last unit)
// and the same buffer bytes on the GPU and on the CPU; wrong names, kinds and bindings are
// reported, not run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/compute/compute.h"
#include "engine/core/log.h"
#include "tests/engine/gpu/gpu_test_context.h"

using engine::Color;
using engine::LogCapture;
using engine::LogLevel;
using engine::TextureFormat;
using engine::Vec4;
using engine::compute::Backend;
using engine::compute::Buffer;
using engine::compute::KernelCall;
using engine::compute::ParamKind;
using engine::compute::Program;
using engine::compute::ResourceKind;
using engine::compute::Texture;

namespace {

// Result = Input scaled by Gain and shifted by Offset.xy texels (clamped at
// the edges); Sums[y] = the number of texels of row y brighter than Threshold.
constexpr const char* kSource = R"(
#pragma kernel CSShiftScale 8 8 1
#pragma kernel CSCountRows 8 1 1

uniform float Gain;
uniform vec4 Offset;
uniform int Threshold;

#ifdef KERNEL_CSShiftScale
layout(binding = 0) uniform highp sampler2D Input;
layout(rgba16f, binding = 0) uniform writeonly highp image2D Result;
void CSShiftScale() {
    ivec2 size = textureSize(Input, 0);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 q = clamp(p - ivec2(Offset.xy), ivec2(0), size - 1);
    vec4 v = texelFetch(Input, q, 0);
    imageStore(Result, p, vec4(v.r * Gain, v.g * Gain, float(p.x + p.y) / 64.0, 1.0));
}
#endif

#ifdef KERNEL_CSCountRows
layout(binding = 0) uniform highp sampler2D Input;
layout(std430, binding = 0) writeonly buffer Sums { uint sums[]; };
void CSCountRows() {
    int y = int(gl_GlobalInvocationID.x);
    ivec2 size = textureSize(Input, 0);
    if (y >= size.y) return;
    uint n = 0u;
    for (int x = 0; x < size.x; ++x)
        if (texelFetch(Input, ivec2(x, y), 0).r * 255.0 > float(Threshold) + 0.5) ++n;
    sums[y] = n;
}
#endif
)";

// The CPU side of CSShiftScale. The shader body runs once per invocation; here one call covers the
// whole dispatch, and threadsX and threadsY are groups times local size, 3 x 8 = 24 by 2 x 8 = 16
// in these tests.
void ShiftScale(const KernelCall& c) {
    const Texture& in = c.GetTexture("Input");
    Texture& out = c.GetTexture("Result");
    const float gain = c.Float("Gain");
    const Vec4 offset = c.Vector("Offset");
    // GLSL drops image stores outside the image; this loop has to stop at the edge itself when the
    // groups cover more than the texture.
    const int w = std::min(c.threadsX(), out.width()), h = std::min(c.threadsY(), out.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The cast truncates as ivec2 does in the shader. Clamping repeats the edge texel: x =
            // 1 with an offset of 3 gives -2, which reads column 0.
            const int qx = std::clamp(x - static_cast<int>(offset.x), 0, in.width() - 1);
            const int qy = std::clamp(y - static_cast<int>(offset.y), 0, in.height() - 1);
            const Vec4 v = in.Load(qx, qy);
            // Blue depends on the position only. Sums up to 23 + 15 = 38 over 64 fit a 16-bit
            // float exactly, so this channel can be compared without tolerance.
            out.Store(x, y, {v.x * gain, v.y * gain, static_cast<float>(x + y) / 64.0f, 1.0f});
        }
}

void CountRows(const KernelCall& c) {
    const Texture& in = c.GetTexture("Input");
    Buffer& sums = c.GetBuffer("Sums");
    const int threshold = c.Int("Threshold");
    // One thread handles one row. The bound matches the shader's early return for threads beyond
    // the last row.
    for (int y = 0; y < std::min(c.threadsX(), in.height()); ++y) {
        uint32_t n = 0;
        // The half keeps the comparison away from whole byte values, where scaling by 255 could
        // land on either side: with a threshold of 128, a byte of 129 counts and 128 does not.
        for (int x = 0; x < in.width(); ++x)
            if (in.Load(x, y).x * 255.0f > static_cast<float>(threshold) + 0.5f) ++n;
        // The offset is in bytes, so row 3 is written at byte 12.
        sums.SetData(&n, sizeof(n), static_cast<size_t>(y) * sizeof(n));
    }
}

// Must run before a CPU program is created, since a kernel with no registered function is refused.
// The kernel, resource and parameter names have to match kSource. Make calls this each time, so
// registering the same kernels again has to be harmless.
void Register() {
    engine::compute::RegisterCpuKernel(
        {.name = "CSShiftScale",
         .resources = {{"Input", ResourceKind::Sampler}, {"Result", ResourceKind::Image}},
         .params = {{"Gain", ParamKind::Float}, {"Offset", ParamKind::Vector}},
         .run = &ShiftScale});
    engine::compute::RegisterCpuKernel(
        {.name = "CSCountRows",
         .resources = {{"Input", ResourceKind::Sampler}, {"Sums", ResourceKind::Buffer}},
         .params = {{"Threshold", ParamKind::Int}},
         .run = &CountRows});
}

std::shared_ptr<Program> Make(Backend b) {
    Register();
    std::string error;
    auto p = Program::FromSource(b, "ShiftScale", kSource, error);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // Callers check for null themselves.
    EXPECT_TRUE(p) << error;
    return p;
}

struct Result {
    std::vector<Color> texels;
    std::vector<uint32_t> sums;
};

// A 24 x 16 RGBA8 pattern: the same bytes go to both back ends.
std::shared_ptr<Texture> Pattern(Backend b) {
    auto source = engine::Texture2D::Create({.width = 24, .height = 16});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            source->SetPixel(x, y,
                             {static_cast<float>((x * 37 + y * 11) % 256) / 255.0f,
                              static_cast<float>((x * y * 5) % 256) / 255.0f, 0, 1});
    source->Apply(false);
    auto t = Texture::Create(b, {.width = 24, .height = 16, .format = TextureFormat::RGBA8});
    // The null check comes first so that a failed creation is reported as a test failure, not a
    // crash.
    EXPECT_TRUE(t && t->CopyFrom(source));
    return t;
}

Result RunKernels(Backend b) {
    Result r;
    auto p = Make(b);
    if (!p) return r;
    auto input = Pattern(b);
    // The format matches the rgba16f layout of the shader's image, and random write is requested
    // because the kernel stores to it.
    auto out = Texture::Create(
        b,
        {.width = 24, .height = 16, .format = TextureFormat::RGBA16F, .enableRandomWrite = true});
    // Sixteen elements of 4 bytes, one count for each row.
    auto sums = Buffer::Create(b, 16, 4);
    const int shift = p->FindKernel("CSShiftScale"), count = p->FindKernel("CSCountRows");
    // Textures and buffers are bound per kernel, so the input is bound twice. Parameters belong to
    // the program and are set once by name.
    p->SetTexture(shift, "Input", input);
    p->SetTexture(shift, "Result", out);
    p->SetTexture(count, "Input", input);
    p->SetBuffer(count, "Sums", sums);
    p->SetFloat("Gain", 0.7f);
    // The offset is subtracted, so texel (x, y) reads (x - 3, y + 2), clamped at the edges.
    p->SetVector("Offset", {3, -2, 0, 0});
    p->SetInt("Threshold", 128);
    // 3 x 2 groups of 8 x 8 cover the 24 x 16 image exactly; 2 groups of 8 give the 16 row
    // threads.
    EXPECT_TRUE(p->Dispatch(shift, 3, 2, 1));
    EXPECT_TRUE(p->Dispatch(count, 2, 1, 1));
    EXPECT_TRUE(out->ReadPixels(r.texels));
    // GetData writes through a raw pointer, so the room has to exist first.
    r.sums.resize(16);
    EXPECT_TRUE(sums->GetData(r.sums.data(), 16 * 4));
    return r;
}

}  // namespace

TEST(ComputeBackends, TheSameKernelWritesTheSameTexelsAndBytesOnBothBackEnds) {
    ZR_REQUIRE_GPU();
    // Having a context is not enough; it may still lack compute shaders.
    if (!engine::compute::GpuSupported()) GTEST_SKIP() << "no compute shaders";
    const Result cpu = RunKernels(Backend::Cpu), gpu = RunKernels(Backend::Gpu);
    ASSERT_EQ(cpu.texels.size(), 24u * 16u);
    ASSERT_EQ(gpu.texels.size(), cpu.texels.size());
    // Drivers round a 16-bit float store either to nearest or towards zero, so
    // a product agrees within one unit of the format; values the format holds
    // exactly (the blue gradient) agree bit for bit.
    auto unit = [](float v) { return std::ldexp(1.0f, std::ilogb(std::max(v, 6.1e-5f)) - 10); };
    // The tolerance is worked out per texel: a red of 0.5 has exponent -1, and with ten fraction
    // bits its unit is 2^-11, about 0.0005. The lower bound in the lambda keeps ilogb away from
    // zero.
    for (size_t i = 0; i < cpu.texels.size(); ++i) {
        EXPECT_NEAR(cpu.texels[i].r, gpu.texels[i].r, unit(cpu.texels[i].r)) << "texel " << i;
        EXPECT_NEAR(cpu.texels[i].g, gpu.texels[i].g, unit(cpu.texels[i].g)) << "texel " << i;
        EXPECT_EQ(cpu.texels[i].b, gpu.texels[i].b) << "texel " << i;
    }
    EXPECT_EQ(cpu.sums, gpu.sums);
    // Two buffers of zeros would also be equal. Row 3 must count something: at x = 3 its byte is
    // 111 + 33 = 144, above 128.
    EXPECT_GT(cpu.sums[3], 0u);
}

TEST(ComputeBackends, TheCpuBackEndRunsWithoutAnyGlContext) {
    // No ZR_REQUIRE_GPU: the CPU back end needs none.
    const Result cpu = RunKernels(Backend::Cpu);
    ASSERT_EQ(cpu.texels.size(), 24u * 16u);
    // Texel (5, 4) reads input (2, 6), scaled by 0.7.
    const float r = static_cast<float>((2 * 37 + 6 * 11) % 256) / 255.0f * 0.7f;
    // Texels are stored row by row, so (5, 4) is index 101. The input byte is 74 + 66 = 140, which
    // makes about 0.384 after scaling.
    EXPECT_NEAR(cpu.texels[4 * 24 + 5].r, r, 1e-3f);
    EXPECT_EQ(cpu.texels[4 * 24 + 5].b, 9.0f / 64.0f);
}

TEST(ComputeBackends, ParameterAndBindingFaultsAreReportedAndNotRun) {
    auto p = Make(Backend::Cpu);
    ASSERT_TRUE(p);
    const int shift = p->FindKernel("CSShiftScale");
    // The calls are plain function pointers, so the lambdas capture nothing and get the program
    // and kernel index as arguments.
    struct Case {
        const char* what;
        void (*call)(Program&, int);
        LogLevel level;
        const char* text;
    };
    // All cases share one program. The "unbound" case relies on the earlier ones being refused
    // without binding anything to 'Input'.
    const Case cases[] = {
        {"unknown name", [](Program& q, int) { q.SetFloat("Gian", 1); }, LogLevel::Error,
         "no kernel has a parameter 'Gian'"},
        {"wrong kind", [](Program& q, int) { q.SetInt("Gain", 1); }, LogLevel::Error,
         "'Gain' is of kind float, set as int"},
        {"unknown texture", [](Program& q, int k) { q.SetTexture(k, "Output", nullptr); },
         LogLevel::Warning, "no texture named 'Output'"},
        {"buffer for a texture", [](Program& q, int k) { q.SetBuffer(k, "Input", nullptr); },
         LogLevel::Warning, "no buffer named 'Input'"},
        {"unbound", [](Program& q, int k) { EXPECT_FALSE(q.Dispatch(k, 1, 1, 1)); },
         LogLevel::Error, "texture 'Input' is not bound"},
        {"bad kernel", [](Program& q, int) { EXPECT_FALSE(q.Dispatch(7, 1, 1, 1)); },
         LogLevel::Error, "bad kernel index 7"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the count covers this one call. The ASSERT guards the
        // back() below, which needs at least one entry.
        LogCapture log;
        c.call(*p, shift);
        ASSERT_EQ(log.Count(c.level), 1) << c.what;
        EXPECT_NE(log.Entries().back().text.find(c.text), std::string::npos)
            << c.what << ": " << log.Entries().back().text;
    }
    // A refused value is not kept; the right kind is.
    EXPECT_EQ(p->GetFloat("Gian"), 0.0f);
    EXPECT_EQ(p->GetInt("Gain"), 0);
    p->SetFloat("Gain", 2.5f);
    EXPECT_EQ(p->GetFloat("Gain"), 2.5f);

    // A texture of the other back end is refused by name.
    auto gpuSide = std::make_shared<Texture>(Backend::Gpu, engine::compute::TextureDef{});
    LogCapture log;
    p->SetTexture(shift, "Input", gpuSide);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    // The refused texture leaves the slot empty.
    EXPECT_FALSE(p->GetTexture(shift, "Input"));
}

TEST(ComputeBackends, AProgramWithAKernelThatHasNoCpuImplementationIsRefused) {
    LogCapture log;
    std::string error;
    // The source itself is well formed and only the registered function is lacking. Creation
    // returns null, fills the error string and logs once.
    auto p = Program::FromSource(
        Backend::Cpu, "Lonely",
        "#pragma kernel CSNobodyWroteThis 8 8 1\nvoid CSNobodyWroteThis() {}\n", error);
    EXPECT_FALSE(p);
    EXPECT_NE(error.find("no CPU kernel CSNobodyWroteThis is registered"), std::string::npos)
        << error;
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}
