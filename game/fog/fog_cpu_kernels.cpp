// The fog's kernels of content/shaders/fog/ for the CPU back end of the
// compute module: texel for texel the same computation (the same float
// operations in the same order, so results match the GPU's; see each kernel).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/compute/compute.h"
#include "game/fog/fog_backend.h"

namespace game {

namespace {

using engine::Vec4;
using engine::compute::KernelCall;
using engine::compute::TexelRect;
using engine::compute::Texture;

// What a kernel keeps between its runs to skip the texels whose inputs did not
// change since: the textures it last read and wrote, by object and version
// (versions are unique over the run, so a new texture never passes for an old
// one), and the values it used. A kernel that finds its result written by
// someone else, or other values, computes every texel again.
struct KernelMemo {
    bool valid = false;
    const Texture* result = nullptr;
    uint64_t resultVersion = 0;
    const Texture* input = nullptr;
    uint64_t inputVersion = 0;
    int w = 0, h = 0;
    std::array<float, 9> values{};
    std::vector<uint8_t> points;  // the fog pass: the vision points it used
    TexelRect active;             // the fading: texels not yet at their target

    bool SameResult(const Texture& r, int rw, int rh) const {
        return valid && result == &r && resultVersion == r.version() && w == rw && h == rh;
    }
    void Keep(const Texture& r, const Texture& in, int rw, int rh) {
        valid = true;
        result = &r;
        resultVersion = r.version();
        input = &in;
        inputVersion = in.version();
        w = rw;
        h = rh;
    }
};

// ---- "CSFogOfWar" (FogOfWar.compute.glsl) ----

bool Blocked(const Texture& mask, int x, int y) {
    if (x < 0 || y < 0 || x >= mask.width() || y >= mask.height()) return false;
    return mask.texels()[static_cast<size_t>(y) * mask.width() + x].x > 0.5f;
}

// The DDA walk between two cell centres, as the shader's SightIsClear.
bool SightIsClear(const Texture& mask, int fromX, int fromY, int toX, int toY) {
    const int dx = std::abs(toX - fromX), dy = std::abs(toY - fromY);
    const int sx = toX > fromX ? 1 : (toX < fromX ? -1 : 0);
    const int sy = toY > fromY ? 1 : (toY < fromY ? -1 : 0);
    int x = fromX, y = fromY, ix = 0, iy = 0;
    while (ix < dx || iy < dy) {
        const int ex = (1 + 2 * ix) * dy, ey = (1 + 2 * iy) * dx;
        if (ex < ey) {
            x += sx;
            ++ix;
        } else if (ex > ey) {
            y += sy;
            ++iy;
        } else {
            if (Blocked(mask, x + sx, y) && Blocked(mask, x, y + sy)) return false;
            x += sx;
            y += sy;
            ++ix;
            ++iy;
        }
        if (x == toX && y == toY) return true;
        if (Blocked(mask, x, y)) return false;
    }
    return true;
}

constexpr int kMaxCellDistance = 16384;

// The texels are computed again only when a vision point, the blocking map or
// a value changed since the last run, and only the texels whose value changes
// are written (and reported changed).
void CSFogOfWar(const KernelCall& c) {
    Texture& result = c.GetTexture("Result");
    const Texture& mask = c.GetTexture("CollisionMask");
    const engine::compute::Buffer& points = c.GetBuffer("VisionPoints");
    const float cellSize = c.Float("CellSize");
    const Vec4 world = c.Vector("WorldPosition");
    const Vec4 size = c.Vector("Size");
    const int count =
        std::clamp(c.Int("VisionPointCount"), 0, static_cast<int>(points.sizeBytes() / 16));
    const int w = std::min(c.threadsX(), result.width());
    const int h = std::min(c.threadsY(), result.height());
    const size_t bytes = static_cast<size_t>(count) * sizeof(Vec4);
    const std::array<float, 9> values{cellSize, world.x, world.y, world.z, world.w,
                                      size.x,   size.y,  size.z,  size.w};
    KernelMemo& m = c.State<KernelMemo>();
    if (m.SameResult(result, w, h) && m.input == &mask && m.inputVersion == mask.version() &&
        m.values == values && m.points.size() == bytes &&
        (bytes == 0 || std::memcmp(m.points.data(), points.bytes().data(), bytes) == 0))
        return;
    std::vector<Vec4> p(static_cast<size_t>(count));
    if (count > 0) std::memcpy(p.data(), points.bytes().data(), bytes);

    const float cornerX = world.x - std::floor(size.x * 0.5f);
    const float cornerY = world.z - std::floor(size.y * 0.5f);
    const float cs2 = cellSize * cellSize;
    // Each point's cell, as the shader computes it per texel.
    std::vector<int> fromX(p.size()), fromY(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        fromX[i] = static_cast<int>(
            std::clamp(std::floor((p[i].y - cornerX) / cellSize), -1.0e6f, 1.0e6f));
        fromY[i] = static_cast<int>(
            std::clamp(std::floor((p[i].w - cornerY) / cellSize), -1.0e6f, 1.0e6f));
    }
    // The texels no point reaches (a cell beyond its range on either axis)
    // are fog without a look at the points.
    int reachX0 = w, reachY0 = h, reachX1 = -1, reachY1 = -1;
    for (size_t i = 0; i < p.size(); ++i) {
        const float cells = std::abs(p[i].x) / std::abs(cellSize);
        if (!(cells < 1.0e6f)) {
            reachX0 = reachY0 = 0;
            reachX1 = w;
            reachY1 = h;
            break;
        }
        const int r = static_cast<int>(cells) + 1;
        reachX0 = std::min(reachX0, fromX[i] - r);
        reachX1 = std::max(reachX1, fromX[i] + r);
        reachY0 = std::min(reachY0, fromY[i] - r);
        reachY1 = std::max(reachY1, fromY[i] + r);
    }
    const Vec4 fog = result.Quantize({0.0f, 0.0f, 0.0f, 1.0f});
    const Vec4 seenTexel = result.Quantize({1.0f, 1.0f, 1.0f, 1.0f});
    auto& out = result.texelsToPatch();
    TexelRect changed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool seen = false;
            const bool reached = x >= reachX0 && x <= reachX1 && y >= reachY0 && y <= reachY1;
            for (size_t i = 0; reached && i < p.size() && !seen; ++i) {
                const int dx = x - fromX[i], dy = y - fromY[i];
                if (std::abs(dx) > kMaxCellDistance || std::abs(dy) > kMaxCellDistance) continue;
                const float d2 = static_cast<float>(dx * dx + dy * dy);
                if (d2 * cs2 <= p[i].x * p[i].x && SightIsClear(mask, fromX[i], fromY[i], x, y))
                    seen = true;
            }
            Vec4& texel = out[static_cast<size_t>(y) * result.width() + x];
            const Vec4& v = seen ? seenTexel : fog;
            if (texel != v) {
                texel = v;
                changed.Include(x, y);
            }
        }
    result.NoteChanged(changed);
    m.Keep(result, mask, w, h);
    m.values = values;
    m.points.assign(points.bytes().begin(), points.bytes().begin() + static_cast<ptrdiff_t>(bytes));
}

// ---- "CSUpscale" (FogUpscale.compute.glsl) ----

// Only the texels over input texels that changed since the last run are
// computed again (all of them when the result was written by someone else).
void CSUpscale(const KernelCall& c) {
    Texture& result = c.GetTexture("Result");
    const Texture& input = c.GetTexture("Input");
    const int maxX = std::min(c.Int("ResolutionX"), input.width()) - 1;
    const int maxY = std::min(c.Int("ResolutionY"), input.height()) - 1;
    if (maxX < 0 || maxY < 0) return;
    const int w = std::min(c.threadsX(), result.width());
    const int h = std::min(c.threadsY(), result.height());
    KernelMemo& m = c.State<KernelMemo>();
    const std::array<float, 9> values{static_cast<float>(maxX), static_cast<float>(maxY)};
    TexelRect work{0, 0, w, h};
    if (m.SameResult(result, w, h) && m.input == &input && m.values == values) {
        TexelRect in;
        if (!input.ChangedSince(m.inputVersion, in)) return;
        // Output x reads input column min(x / 4, maxX): the last column feeds
        // every texel beyond it.
        work = TexelRect{std::min(in.x0, maxX) * 4, std::min(in.y0, maxY) * 4,
                         in.x1 > maxX ? w : in.x1 * 4, in.y1 > maxY ? h : in.y1 * 4}
                   .Clipped(w, h);
    }
    auto& out = result.texelsToPatch();
    const auto& src = input.texels();
    const bool sameFormat = input.format() == result.format();
    TexelRect changed;
    for (int y = work.y0; y < work.y1; ++y) {
        const int sy = std::min(y / 4, maxY);
        for (int x = work.x0; x < work.x1; ++x) {
            const Vec4& v = src[static_cast<size_t>(sy) * input.width() + std::min(x / 4, maxX)];
            const Vec4 q = sameFormat ? v : result.Quantize(v);
            Vec4& texel = out[static_cast<size_t>(y) * result.width() + x];
            if (texel != q) {
                texel = q;
                changed.Include(x, y);
            }
        }
    }
    result.NoteChanged(changed);
    m.Keep(result, input, w, h);
    m.values = values;
}

// ---- "CSLerp" (FogLerp.compute.glsl) ----

// The kept fog moves in steps of 1/1024, which every 16-bit float in 0..1
// holds exactly, so both back ends keep the very same values.
int ToSteps(float v) {
    return std::clamp(static_cast<int>(std::floor(v * 1024.0f + 0.5f)), 0, 1024);
}

// A texel at its target with an unchanged input stays where it is, so a run
// computes only the texels still on their way and those whose input changed
// since the last run (all of them when the result was written by someone
// else or the values changed).
void CSLerp(const KernelCall& c) {
    Texture& result = c.GetTexture("Result");
    const Texture& input = c.GetTexture("Input");
    const int step = static_cast<int>(std::clamp(c.Float("DeltaTime"), 0.0f, 1.0f) * 1024.0f);
    const bool both = c.Int("DissapearVision") != 0;
    const int w = std::min(c.threadsX(), result.width());
    const int h = std::min(c.threadsY(), result.height());
    KernelMemo& m = c.State<KernelMemo>();
    const std::array<float, 9> values{both ? 1.0f : 0.0f};
    TexelRect work{0, 0, w, h};
    if (m.SameResult(result, w, h) && m.input == &input && m.values == values) {
        TexelRect in;
        input.ChangedSince(m.inputVersion, in);
        work = m.active.Union(in).Clipped(w, h);
    }
    auto& out = result.texelsToPatch();
    const auto& src = input.texels();
    const int iw = input.width(), ih = input.height();
    // Whole steps of 1/1024 are exact in 16- and 32-bit floats: nothing to round.
    const bool exact = result.format() == engine::TextureFormat::RGBA16F ||
                       result.format() == engine::TextureFormat::RGBA32F;
    TexelRect changed, active;
    for (int y = work.y0; y < work.y1; ++y)
        for (int x = work.x0; x < work.x1; ++x) {
            Vec4& texel = out[static_cast<size_t>(y) * result.width() + x];
            const int kept = ToSteps(texel.x);
            int target = kept;
            if (x < iw && y < ih) target = ToSteps(src[static_cast<size_t>(y) * iw + x].x);
            if (!both) target = std::max(target, kept);
            const int next = kept + std::clamp(target - kept, -step, step);
            const float v = static_cast<float>(next) / 1024.0f;
            const Vec4 q = exact ? Vec4{v, v, v, 1.0f} : result.Quantize({v, v, v, 1.0f});
            if (texel != q) {
                texel = q;
                changed.Include(x, y);
            }
            if (next != target) active.Include(x, y);
        }
    result.NoteChanged(changed);
    m.Keep(result, input, w, h);
    m.values = values;
    m.active = active;
}

// ---- "CSFogCheck" (FogCheck.compute.glsl) ----

void CSFogCheck(const KernelCall& c) {
    const Texture& input = c.GetTexture("Input");
    engine::compute::Buffer& result = c.GetBuffer("Result");
    const Vec4 pos = c.Vector("TexPosition");
    const float tx = std::floor(pos.x), ty = std::floor(pos.y);
    bool fog = true;  // outside the mask: fog, and nothing is read there
    if (tx >= 0.0f && ty >= 0.0f && tx < static_cast<float>(input.width()) &&
        ty < static_cast<float>(input.height()))
        fog = input.Load(static_cast<int>(tx), static_cast<int>(ty)).x < 0.5f;
    const uint32_t value = fog ? 0xffffffffu : 0u;
    result.SetData(&value, sizeof(value));
}

// ---- "CSBlur" (FogBlur.compute.glsl) ----

void CSBlur(const KernelCall& c) {
    Texture& tex = c.GetTexture("Result");
    const int w = std::min(c.groups()[0], tex.width());
    const int h = std::min(c.groups()[1], tex.height());
    auto& t = tex.mutableTexels();
    const int W = tex.width(), H = tex.height();
    auto r = [&](int x, int y) {
        x = std::clamp(x, 0, W - 1);
        y = std::clamp(y, 0, H - 1);
        return t[static_cast<size_t>(y) * W + x].x;
    };
    // Texels that smooth read only texels that do not, so the order in which
    // they run cannot matter (see the shader).
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Vec4& texel = t[static_cast<size_t>(y) * W + x];
            const int parity = texel.w < 0.5f ? 1 : 0;
            float v = texel.x;
            if (((x + y + parity) & 1) == 0) {
                const float n = r(x, y + 1), s = r(x, y - 1), e = r(x + 1, y), wv = r(x - 1, y);
                v = 0.5f * texel.x + 0.125f * ((n + s) + (e + wv));
            }
            texel = tex.Quantize({v, v, v, parity == 1 ? 1.0f : 0.0f});
        }
}

}  // namespace

void RegisterFogKernels() {
    using engine::compute::ParamKind;
    using engine::compute::RegisterCpuKernel;
    using engine::compute::ResourceKind;
    static const bool registered = [] {
        RegisterCpuKernel({.name = "CSFogOfWar",
                           .resources = {{"Result", ResourceKind::Image},
                                         {"CollisionMask", ResourceKind::Sampler},
                                         {"VisionPoints", ResourceKind::Buffer}},
                           .params = {{"CellSize", ParamKind::Float},
                                      {"WorldPosition", ParamKind::Vector},
                                      {"Size", ParamKind::Vector},
                                      {"VisionPointCount", ParamKind::Int}},
                           .run = &CSFogOfWar});
        RegisterCpuKernel(
            {.name = "CSUpscale",
             .resources = {{"Result", ResourceKind::Image}, {"Input", ResourceKind::Sampler}},
             .params = {{"ResolutionX", ParamKind::Int}, {"ResolutionY", ParamKind::Int}},
             .run = &CSUpscale});
        RegisterCpuKernel(
            {.name = "CSLerp",
             .resources = {{"Result", ResourceKind::Image}, {"Input", ResourceKind::Sampler}},
             .params = {{"DeltaTime", ParamKind::Float}, {"DissapearVision", ParamKind::Int}},
             .run = &CSLerp});
        RegisterCpuKernel(
            {.name = "CSFogCheck",
             .resources = {{"Input", ResourceKind::Sampler}, {"Result", ResourceKind::Buffer}},
             .params = {{"TexPosition", ParamKind::Vector}},
             .run = &CSFogCheck});
        RegisterCpuKernel({.name = "CSBlur",
                           .resources = {{"Result", ResourceKind::Image}},
                           .params = {},
                           .run = &CSBlur});
        return true;
    }();
    (void)registered;
}

}  // namespace game
