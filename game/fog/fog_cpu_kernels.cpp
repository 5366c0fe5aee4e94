// The CPU back end of the fog programs: the kernels of content/shaders/fog/
// written in C++, texel for texel the same computation (the same float
// operations in the same order, so results match the GPU's; see each kernel).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "engine/core/log.h"
#include "game/fog/fog_program_impl.h"

namespace game::fogimpl {

namespace {

using engine::Vec4;

enum class ResKind { Image, Sampler, Buffer };
struct ResourceDecl {
    const char* name;
    ResKind kind;
};

class CpuFogProgram;

// One dispatch as a CPU kernel sees it.
struct CpuCall {
    const CpuFogProgram& program;
    int kernel;
    int groupsX, groupsY, groupsZ;
    std::array<int, 3> groupSize;

    FogTexture& Texture(std::string_view name) const;
    FogBuffer& Buffer(std::string_view name) const;
    float Float(std::string_view name) const;
    int Int(std::string_view name) const;
    Vec4 Vector(std::string_view name) const;
    // Threads along x and y: gl_GlobalInvocationID covers [0, threadsX) x [0, threadsY).
    int threadsX() const { return groupsX * groupSize[0]; }
    int threadsY() const { return groupsY * groupSize[1]; }
};

struct CpuKernel {
    const char* name;
    std::vector<ResourceDecl> resources;
    void (*run)(const CpuCall&);
};

// ---- "CSFogOfWar" (FogOfWar.compute.glsl) ----

bool Blocked(const FogTexture& mask, int x, int y) {
    if (x < 0 || y < 0 || x >= mask.width() || y >= mask.height()) return false;
    return mask.texels()[static_cast<size_t>(y) * mask.width() + x].x > 0.5f;
}

// The DDA walk between two cell centres, as the shader's SightIsClear.
bool SightIsClear(const FogTexture& mask, int fromX, int fromY, int toX, int toY) {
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

void CSFogOfWar(const CpuCall& c) {
    FogTexture& result = c.Texture("Result");
    const FogTexture& mask = c.Texture("CollisionMask");
    const FogBuffer& points = c.Buffer("VisionPoints");
    const float cellSize = c.Float("CellSize");
    const Vec4 world = c.Vector("WorldPosition");
    const Vec4 size = c.Vector("Size");
    const int count =
        std::clamp(c.Int("VisionPointCount"), 0, static_cast<int>(points.sizeBytes() / 16));
    std::vector<Vec4> p(static_cast<size_t>(count));
    if (count > 0) std::memcpy(p.data(), points.bytes().data(), p.size() * sizeof(Vec4));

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
    const int w = std::min(c.threadsX(), result.width());
    const int h = std::min(c.threadsY(), result.height());
    auto& out = result.mutableTexels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool seen = false;
            for (size_t i = 0; i < p.size() && !seen; ++i) {
                const int dx = x - fromX[i], dy = y - fromY[i];
                if (std::abs(dx) > kMaxCellDistance || std::abs(dy) > kMaxCellDistance) continue;
                const float d2 = static_cast<float>(dx * dx + dy * dy);
                if (d2 * cs2 <= p[i].x * p[i].x && SightIsClear(mask, fromX[i], fromY[i], x, y))
                    seen = true;
            }
            const float v = seen ? 1.0f : 0.0f;
            out[static_cast<size_t>(y) * result.width() + x] = {v, v, v, 1.0f};
        }
    for (int y = 0; y < h; ++y) result.QuantizeRange(static_cast<size_t>(y) * result.width(), w);
}

// ---- "CSUpscale" (FogUpscale.compute.glsl) ----

void CSUpscale(const CpuCall& c) {
    FogTexture& result = c.Texture("Result");
    const FogTexture& input = c.Texture("Input");
    const int maxX = std::min(c.Int("ResolutionX"), input.width()) - 1;
    const int maxY = std::min(c.Int("ResolutionY"), input.height()) - 1;
    if (maxX < 0 || maxY < 0) return;
    const int w = std::min(c.threadsX(), result.width());
    const int h = std::min(c.threadsY(), result.height());
    auto& out = result.mutableTexels();
    const auto& in = input.texels();
    const bool sameFormat = input.format() == result.format();
    for (int y = 0; y < h; ++y) {
        const int sy = std::min(y / 4, maxY);
        for (int x = 0; x < w; ++x) {
            const Vec4& v = in[static_cast<size_t>(sy) * input.width() + std::min(x / 4, maxX)];
            out[static_cast<size_t>(y) * result.width() + x] = sameFormat ? v : result.Quantize(v);
        }
    }
}

// ---- "CSLerp" (FogLerp.compute.glsl) ----

// The kept fog moves in steps of 1/1024, which every 16-bit float in 0..1
// holds exactly, so both back ends keep the very same values.
int ToSteps(float v) {
    return std::clamp(static_cast<int>(std::floor(v * 1024.0f + 0.5f)), 0, 1024);
}

void CSLerp(const CpuCall& c) {
    FogTexture& result = c.Texture("Result");
    const FogTexture& input = c.Texture("Input");
    const int step = static_cast<int>(std::clamp(c.Float("DeltaTime"), 0.0f, 1.0f) * 1024.0f);
    const bool both = c.Int("DissapearVision") != 0;
    const int w = std::min(c.threadsX(), result.width());
    const int h = std::min(c.threadsY(), result.height());
    auto& out = result.mutableTexels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Vec4& texel = out[static_cast<size_t>(y) * result.width() + x];
            const int kept = ToSteps(texel.x);
            int target = kept;
            if (x < input.width() && y < input.height())
                target = ToSteps(input.texels()[static_cast<size_t>(y) * input.width() + x].x);
            if (!both) target = std::max(target, kept);
            const int next = kept + std::clamp(target - kept, -step, step);
            const float v = static_cast<float>(next) / 1024.0f;
            texel = {v, v, v, 1.0f};
        }
    for (int y = 0; y < h; ++y) result.QuantizeRange(static_cast<size_t>(y) * result.width(), w);
}

// ---- "CSFogCheck" (FogCheck.compute.glsl) ----

void CSFogCheck(const CpuCall& c) {
    const FogTexture& input = c.Texture("Input");
    FogBuffer& result = c.Buffer("Result");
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

void CSBlur(const CpuCall& c) {
    FogTexture& tex = c.Texture("Result");
    const int w = std::min(c.groupsX, tex.width());
    const int h = std::min(c.groupsY, tex.height());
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

const std::vector<CpuKernel>& Kernels() {
    static const std::vector<CpuKernel> kernels = {
        {"CSFogOfWar",
         {{"Result", ResKind::Image},
          {"CollisionMask", ResKind::Sampler},
          {"VisionPoints", ResKind::Buffer}},
         &CSFogOfWar},
        {"CSUpscale", {{"Result", ResKind::Image}, {"Input", ResKind::Sampler}}, &CSUpscale},
        {"CSLerp", {{"Result", ResKind::Image}, {"Input", ResKind::Sampler}}, &CSLerp},
        {"CSFogCheck", {{"Input", ResKind::Sampler}, {"Result", ResKind::Buffer}}, &CSFogCheck},
        {"CSBlur", {{"Result", ResKind::Image}}, &CSBlur},
    };
    return kernels;
}

const CpuKernel* FindCpuKernel(std::string_view name) {
    for (const auto& k : Kernels())
        if (name == k.name) return &k;
    return nullptr;
}

class CpuFogProgram final : public FogProgram {
  public:
    CpuFogProgram(std::string name, std::vector<Kernel> kernels, std::vector<const CpuKernel*> impl)
        : FogProgram(FogBackend::Cpu, std::move(name), std::move(kernels)),
          impl_(std::move(impl)) {}

    const Binding* Bound(int k, std::string_view name) const { return FindBinding(k, name); }
    const Param* Value(std::string_view name) const { return FindParam(name); }

  protected:
    void ApplyParam(const Param&) override {}
    bool ApplyTexture(int k, std::string_view name, const std::shared_ptr<FogTexture>&) override {
        return Declared(k, name, ResKind::Image) || Declared(k, name, ResKind::Sampler) ||
               Unknown(k, name, "texture");
    }
    bool ApplyBuffer(int k, std::string_view name, const std::shared_ptr<FogBuffer>&) override {
        return Declared(k, name, ResKind::Buffer) || Unknown(k, name, "buffer");
    }
    bool Run(int k, int gx, int gy, int gz) override {
        const CpuKernel& impl = *impl_[k];
        for (const ResourceDecl& r : impl.resources) {
            const Binding* b = FindBinding(k, r.name);
            const bool ok = r.kind == ResKind::Buffer
                                ? (b && b->buffer && b->buffer->valid())
                                : (b && b->texture && b->texture->valid() &&
                                   (r.kind != ResKind::Image || b->texture->enableRandomWrite()));
            if (!ok) {
                engine::Log::Error(
                    "Fog program '{}' (CPU), kernel {}: {} '{}' is not bound{}", name(), impl.name,
                    r.kind == ResKind::Buffer ? "buffer" : "texture", r.name,
                    r.kind == ResKind::Image ? " to a texture with random write" : "");
                return false;
            }
        }
        impl.run(CpuCall{*this, k, gx, gy, gz, GetKernelThreadGroupSizes(k)});
        return true;
    }

  private:
    bool Declared(int k, std::string_view name, ResKind kind) const {
        for (const ResourceDecl& r : impl_[k]->resources)
            if (r.kind == kind && name == r.name) return true;
        return false;
    }
    bool Unknown(int k, std::string_view name, const char* what) {
        if (warned_.insert(std::to_string(k) + "/" + std::string(name)).second)
            engine::Log::Warning("Fog program '{}' (CPU), kernel {}: no {} named '{}'",
                                 this->name(), impl_[k]->name, what, name);
        return false;
    }

    std::vector<const CpuKernel*> impl_;
    std::set<std::string> warned_;
};

}  // namespace

FogTexture& CpuCall::Texture(std::string_view name) const {
    return *program.Bound(kernel, name)->texture;
}
FogBuffer& CpuCall::Buffer(std::string_view name) const {
    return *program.Bound(kernel, name)->buffer;
}
float CpuCall::Float(std::string_view name) const {
    const auto* p = program.Value(name);
    return p ? p->v.x : 0.0f;
}
int CpuCall::Int(std::string_view name) const {
    const auto* p = program.Value(name);
    return p ? p->i : 0;
}
Vec4 CpuCall::Vector(std::string_view name) const {
    const auto* p = program.Value(name);
    return p ? p->v : Vec4(0.0f);
}

std::shared_ptr<FogProgram> MakeCpuProgram(std::string name, std::vector<KernelDecl> decls,
                                           std::string& error) {
    std::vector<FogProgram::Kernel> kernels;
    std::vector<const CpuKernel*> impl;
    for (auto& d : decls) {
        const CpuKernel* k = FindCpuKernel(d.name);
        if (!k) {
            error =
                fmt::format("Fog program '{}': the CPU back end has no kernel {}", name, d.name);
            return nullptr;
        }
        impl.push_back(k);
        FogProgram::Kernel fk;
        fk.name = d.name;
        fk.groupSize = d.size;
        kernels.push_back(std::move(fk));
    }
    return std::make_shared<CpuFogProgram>(std::move(name), std::move(kernels), std::move(impl));
}

}  // namespace game::fogimpl
