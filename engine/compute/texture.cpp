/*
 * Stores the images that compute kernels read and write: a render texture on the GPU back end, a
 * vector of float texels on the CPU one. CPU writes through Store, Clear and CopyFrom are rounded
 * to what the format can hold, while writes through mutableTexels stay raw until a Quantize call.
 * CPU changes go through NoteChanged, which takes a new version and widens the area waiting for
 * upload. ChangedSince tells readers what moved, and UpdateShownTexture sends the waiting area to
 * the texture used for drawing. Create must succeed first; after Release the texture is no longer
 * valid.
 */
#include "engine/compute/compute.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"

// clang (14, the fuzz build's) knows no "f16c" for __builtin_cpu_supports: the
// plain rounding below serves there.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
#include <immintrin.h>
#define ZR_COMPUTE_F16C 1
#endif

namespace engine::compute {

namespace {

// std::bit_cast where the standard library has it (the browser toolchain's libc++ 13
// does not).
template <class To, class From>
To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    // Copying the bytes is the defined way to reread a value's bits; a pointer cast would break
    // the aliasing rules.
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
#endif
}

#if ZR_COMPUTE_F16C
// The CPU back end rounds every texel it writes to RGBA16F; the conversion
// instructions do four channels at once where the processor has them.
__attribute__((target("f16c"))) void RoundHalf4F16c(float* v) {
    // Going to half and back leaves each channel at its nearest half value. Call this only after
    // HasF16c() said yes, since other processors lack the instructions. The unaligned load and
    // store accept any float address.
    const __m128i h = _mm_cvtps_ph(_mm_loadu_ps(v), _MM_FROUND_TO_NEAREST_INT);
    _mm_storeu_ps(v, _mm_cvtph_ps(h));
}
bool HasF16c() {
    static const bool has = __builtin_cpu_supports("f16c");
    return has;
}
// Takes 8 floats (two texels) a step, then 4. n must be a multiple of 4, or the last floats stay
// unrounded: 3 texels are 12 floats, one step of 8 and one of 4.
__attribute__((target("avx,f16c"))) void RoundHalfBulkAvx(float* v, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i h = _mm256_cvtps_ph(_mm256_loadu_ps(v + i), _MM_FROUND_TO_NEAREST_INT);
        _mm256_storeu_ps(v + i, _mm256_cvtph_ps(h));
    }
    for (; i + 4 <= n; i += 4) RoundHalf4F16c(v + i);
}
bool HasAvxF16c() {
    static const bool has = __builtin_cpu_supports("avx") && __builtin_cpu_supports("f16c");
    return has;
}
__attribute__((target("f16c"))) void ToHalvesF16c(const float* v, uint16_t* out, size_t n) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                         _mm_cvtps_ph(_mm_loadu_ps(v + i), _MM_FROUND_TO_NEAREST_INT));
    // The last 1 to 3 values go one at a time through padded buffers, because a full load or store
    // would run past the end of v or out.
    for (; i < n; ++i) {
        float tail[4] = {v[i], 0, 0, 0};
        uint16_t h[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(h),
                         _mm_cvtps_ph(_mm_loadu_ps(tail), _MM_FROUND_TO_NEAREST_INT));
        out[i] = h[0];
    }
}
#endif

uint16_t FloatToHalfBits(float value) {
    uint32_t f = BitCast<uint32_t>(value);
    const uint32_t sign = (f >> 16) & 0x8000u;
    f &= 0x7fffffffu;
    uint32_t h;
    // Values from 65520 up to this limit take the last branch, where rounding carries into the
    // exponent and gives 0x7c00, infinity, as well. NaN becomes 0x7e00 whatever its payload.
    if (f >= 0x47800000u) {  // 65536 and above, infinity, NaN
        h = f > 0x7f800000u ? 0x7e00u : 0x7c00u;
    } else if (f < 0x38800000u) {  // below the smallest normal half: subnormal or zero
        // A subnormal half counts steps of 2^-24, so scaling by 2^24 gives the bits directly:
        // 2^-15 becomes 512. Rounding up to 1024 is fine, as 0x400 is the smallest normal half.
        h = static_cast<uint32_t>(std::nearbyint(BitCast<float>(f) * 16777216.0f));
    } else {
        // Adding 0xc8000000 wraps around and takes 112 off the exponent. The extra 0xfff, plus 1
        // if the lowest kept bit is set, carries a tie up only from an odd value. For 1.0,
        // 0x3f800000 becomes 0x07800fff, and the shift leaves 0x3c00.
        const uint32_t odd = (f >> 13) & 1u;
        f += 0xc8000fffu + odd;  // rebias the exponent, round to nearest even
        h = f >> 13;
    }
    return static_cast<uint16_t>(h | sign);
}

// n counts floats, not texels, so callers pass four per texel.
void ToHalves(const float* v, uint16_t* out, size_t n) {
#if ZR_COMPUTE_F16C
    if (HasF16c()) {
        ToHalvesF16c(v, out, n);
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i) out[i] = FloatToHalfBits(v[i]);
}

float HalfBitsToFloat(uint16_t h) {
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
    const uint32_t exp = (h >> 10) & 0x1fu;
    const uint32_t mant = h & 0x3ffu;
    if (exp == 0) {
        // Zero and subnormals have no implicit leading bit, so the value is mant steps of 2^-24.
        // Negating the result keeps the sign of -0.
        const float v = static_cast<float>(mant) / 16777216.0f;
        return sign ? -v : v;
    }
    if (exp == 31) return BitCast<float>(sign | 0x7f800000u | (mant << 13));
    // 112 is the difference of the exponent biases, 127 - 15: 0x3c00 has exponent 15, which
    // becomes 127, giving 1.0.
    return BitCast<float>(sign | ((exp + 112u) << 23) | (mant << 13));
}

// Versions are unique over every texture of the run, so a reader that keeps
// (texture, version) never mistakes one texture's state for another's.
uint64_t NextVersion() {
    // The first version handed out is 1, so 0 never names a state of a texture.
    static uint64_t next = 0;
    return ++next;
}

// Snaps v to one of the max + 1 levels and returns it as 0..1. With max 255, 0.5 scales to 127.5,
// rounds to the even 128 and comes back as about 0.502.
float Unorm(float v, float max) {
    return std::nearbyint(std::clamp(v, 0.0f, 1.0f) * max) / max;
}

}  // namespace

float RoundToHalf(float v) {
    return HalfBitsToFloat(FloatToHalfBits(v));
}

// Returns null, after logging a bad size or a failed GPU creation, rather than a texture without
// storage. CPU texels start at zero in all four channels.
std::shared_ptr<Texture> Texture::Create(Backend backend, const TextureDef& def) {
    if (def.width < 1 || def.height < 1 || def.width > 16384 || def.height > 16384) {
        Log::Error("Compute texture of {} x {} texels: the size must be 1..16384", def.width,
                   def.height);
        return nullptr;
    }
    auto t = std::make_shared<Texture>(backend, def);
    if (backend == Backend::Gpu) {
        auto rt = engine::RenderTexture::Make({.width = def.width,
                                               .height = def.height,
                                               .format = def.format,
                                               .depthBits = 1,
                                               .filter = engine::FilterMode::Bilinear});
        if (!rt) return nullptr;
        rt->SetEnableRandomWrite(def.enableRandomWrite);
        if (!rt->Create()) {
            Log::Error("Compute texture of {} x {} texels: no GPU texture (no GL context)",
                       def.width, def.height);
            return nullptr;
        }
        t->rt_ = std::move(rt);
    } else {
        t->texels_.assign(static_cast<size_t>(def.width) * def.height, Vec4(0.0f));
    }
    return t;
}

// Allocates no storage; Create adds the render texture or the texels.
Texture::Texture(Backend backend, const TextureDef& def)
    : backend_(backend),
      width_(def.width),
      height_(def.height),
      format_(def.format),
      randomWrite_(def.enableRandomWrite),
      version_(NextVersion()) {}

// Bounding box of both, so it can cover texels that are in neither: {2,2,3,3} and {5,1,6,2} give
// {2,1,6,3}. An empty side is skipped, as its corners would otherwise stretch the box.
TexelRect TexelRect::Union(const TexelRect& o) const {
    if (o.empty()) return *this;
    if (empty()) return o;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

// Widens by n texels on each side and clips to w x h: {0,3,2,5} grown by 2 in 8 x 8 gives
// {0,1,4,7}. A rectangle wholly outside ends with crossed corners and is returned as the plain
// empty one.
TexelRect TexelRect::Grown(int n, int w, int h) const {
    if (empty()) return {};
    TexelRect r{std::max(x0 - n, 0), std::max(y0 - n, 0), std::min(x1 + n, w), std::min(y1 + n, h)};
    return r.empty() ? TexelRect{} : r;
}

// x1 and y1 lie one past the last texel, hence the + 1.
void TexelRect::Include(int x, int y) {
    if (empty()) {
        *this = {x, y, x + 1, y + 1};
        return;
    }
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x + 1);
    y1 = std::max(y1, y + 1);
}

// The whole texture is marked changed before the caller writes. Writes made later through a kept
// reference are not noticed, so call this again for each round of changes.
std::vector<Vec4>& Texture::mutableTexels() {
    NoteChanged(whole());
    return texels_;
}

void Texture::NoteChanged(const TexelRect& changed) {
    if (changed.empty()) return;
    // Must be saved before the new version is taken, since ChangedSince compares a reader's
    // version with it. lastChange_ covers only the latest change, while notShown_ gathers all
    // since the last upload.
    versionBeforeChange_ = version_;
    version_ = NextVersion();
    lastChange_ = changed.Clipped(width_, height_);
    notShown_ = notShown_.Union(lastChange_);
}

bool Texture::ChangedSince(uint64_t seen, TexelRect& changed) const {
    if (seen == version_) {
        changed = {};
        return false;
    }
    // Only a reader exactly one change behind gets the small rectangle. If versions went 7, 9, 12,
    // a reader at 9 gets the last change and one at 7 gets the whole texture.
    changed = seen == versionBeforeChange_ ? lastChange_ : whole();
    return true;
}

Texture::~Texture() = default;

// Gives the value a kernel would read back after storing v: channels the format lacks become 0, or
// 1 for alpha.
Vec4 Texture::Quantize(const Vec4& v) const {
    switch (format_) {
        case TextureFormat::R8:
            return {Unorm(v.x, 255.0f), 0, 0, 1};
        case TextureFormat::R16:
            return {Unorm(v.x, 65535.0f), 0, 0, 1};
        case TextureFormat::RG8:
            return {Unorm(v.x, 255.0f), Unorm(v.y, 255.0f), 0, 1};
        case TextureFormat::RGBA8:
            return {Unorm(v.x, 255.0f), Unorm(v.y, 255.0f), Unorm(v.z, 255.0f), Unorm(v.w, 255.0f)};
        case TextureFormat::RGBA16:
            return {Unorm(v.x, 65535.0f), Unorm(v.y, 65535.0f), Unorm(v.z, 65535.0f),
                    Unorm(v.w, 65535.0f)};
        case TextureFormat::RGBA16F: {
            Vec4 r = v;
#if ZR_COMPUTE_F16C
            if (HasF16c()) {
                // Treats the Vec4 as four floats in a row, so it depends on x, y, z, w being
                // stored in that order without gaps.
                RoundHalf4F16c(&r.x);
                return r;
            }
#endif
            return {RoundToHalf(r.x), RoundToHalf(r.y), RoundToHalf(r.z), RoundToHalf(r.w)};
        }
        case TextureFormat::R32F:
            return {v.x, 0, 0, 1};
        case TextureFormat::RGBA32F:
            return v;
    }
    return v;
}

void Texture::QuantizeAll() {
    QuantizeRange(0, texels_.size());
}

// first and count are in texels, and a range past the end is cut short. The version does not move
// here; mutableTexels has already done that.
void Texture::QuantizeRange(size_t first, size_t count) {
    if (first >= texels_.size()) return;
    count = std::min(count, texels_.size() - first);
    QuantizeValues(texels_.data() + first, count);
}

void Texture::QuantizeValues(Vec4* p, size_t count) const {
#if ZR_COMPUTE_F16C
    if (format_ == TextureFormat::RGBA16F && HasAvxF16c()) {
        RoundHalfBulkAvx(&p->x, count * 4);
        return;
    }
#endif
    for (size_t i = 0; i < count; ++i) p[i] = Quantize(p[i]);
}

// Outside the texture reads 0. The empty() test covers GPU and released textures, which keep their
// width and height but have no texels.
Vec4 Texture::Load(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || texels_.empty()) return Vec4(0.0f);
    return texels_[static_cast<size_t>(y) * width_ + x];
}

void Texture::Store(int x, int y, const Vec4& v) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || texels_.empty()) return;
    texels_[static_cast<size_t>(y) * width_ + x] = Quantize(v);
    // Each Store is a change of its own, so after two of them a reader of the earlier state is
    // told that everything changed.
    NoteChanged({x, y, x + 1, y + 1});
}

void Texture::Clear(const Color& c) {
    if (!valid_) return;
    if (backend_ == Backend::Gpu) {
        if (!engine::Graphics::SetRenderTarget(rt_.get())) return;
        engine::Graphics::Clear(true, true, c);
        engine::Graphics::SetRenderTarget(nullptr);
        // Kernels read cleared textures next, and some drivers (Mesa's llvmpipe)
        // do not finish a pending clear before a dispatch that reads its target.
        // Clears happen only when the fog is made.
        engine::GraphicsDevice::Finish();
        return;
    }
    // The colour is rounded once and then copied to all texels.
    std::fill(texels_.begin(), texels_.end(), Quantize(c.ToVec4()));
    NoteChanged(whole());
}

bool Texture::ReadPixels(std::vector<Color>& out) const {
    if (!valid_) {
        Log::Error("Compute texture: read of a released texture");
        return false;
    }
    if (backend_ == Backend::Gpu) return rt_->ReadPixels(out);
    out.resize(texels_.size());
    for (size_t i = 0; i < texels_.size(); ++i)
        out[i] = {texels_[i].x, texels_[i].y, texels_[i].z, texels_[i].w};
    return true;
}

bool Texture::CopyFrom(const Texture& source) {
    if (source.backend_ != backend_ || source.width_ != width_ || source.height_ != height_ ||
        !valid_ || !source.valid_) {
        Log::Error("Compute texture copy of {} x {} ({}) into {} x {} ({}): they do not fit",
                   source.width_, source.height_, ToString(source.backend_), width_, height_,
                   ToString(backend_));
        return false;
    }
    if (backend_ == Backend::Gpu) return engine::Graphics::CopyTexture(source.rt_, rt_);
    // Back end and size must match, but CPU formats may differ: the values are then rounded again
    // to this texture's format.
    if (source.format_ == format_) {
        texels_ = source.texels_;
    } else {
        for (size_t i = 0; i < texels_.size(); ++i) texels_[i] = Quantize(source.texels_[i]);
    }
    NoteChanged(whole());
    return true;
}

bool Texture::CopyFrom(const std::shared_ptr<engine::Texture2D>& source) {
    if (!source || source->width() != width_ || source->height() != height_ || !valid_) {
        Log::Error("Compute texture: copy of a texture that does not fit {} x {}", width_, height_);
        return false;
    }
    if (backend_ == Backend::Gpu) return engine::Graphics::CopyTexture(source, rt_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Color c = source->GetPixel(x, y);
            texels_[static_cast<size_t>(y) * width_ + x] = Quantize({c.r, c.g, c.b, c.a});
        }
    NoteChanged(whole());
    return true;
}

std::shared_ptr<engine::Texture> Texture::shownTexture() {
    // The GPU texture can be drawn as it is. For the CPU one a separate texture is made on first
    // request, and UpdateShownTexture fills it.
    if (backend_ == Backend::Gpu) return rt_;
    if (!shown_) {
        shown_ = engine::Texture2D::Create({.width = width_,
                                            .height = height_,
                                            .format = format_,
                                            .mipChain = false,
                                            .linear = true,
                                            .filter = engine::FilterMode::Bilinear});
    }
    return shown_;
}

void Texture::UpdateShownTexture() {
    // Leaving before notShown_ is cleared keeps the changes waiting until a graphics device is
    // there.
    if (backend_ == Backend::Gpu || !valid_ || !engine::GraphicsDevice::available()) return;
    // Read before shownTexture() is called, which creates the texture and would hide that it is
    // new.
    const bool fresh = !shown_;
    shownTexture();
    if (!shown_) return;
    // A texture made just now (or lost with its context) goes up whole once;
    // after that only the texels changed since the last upload.
    const bool lost = shown_->nativeHandle() == 0;
    const TexelRect r = fresh || lost ? whole() : notShown_;
    notShown_ = {};
    if (r.empty()) return;
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    if (format_ == TextureFormat::RGBA16F) {
        // The region is packed without gaps, so its rows are w texels apart, not width_: for 3 x 2
        // texels the second row starts at half 12 of 24.
        staging_.resize(static_cast<size_t>(w) * h * 4);
        for (int y = r.y0; y < r.y1; ++y)
            ToHalves(&texels_[static_cast<size_t>(y) * width_ + r.x0].x,
                     &staging_[static_cast<size_t>(y - r.y0) * w * 4], static_cast<size_t>(w) * 4);
        shown_->SetRawRegion(r.x0, r.y0, w, h, staging_.data());
    } else {
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const Vec4& t = texels_[static_cast<size_t>(y) * width_ + x];
                shown_->SetPixel(x, y, {t.x, t.y, t.z, t.w});
            }
    }
    shown_->ApplyRegion(r.x0, r.y0, w, h);
}

void Texture::Release() {
    if (rt_) rt_->Release();
    rt_.reset();
    texels_.clear();
    // clear() alone would keep the memory reserved.
    texels_.shrink_to_fit();
    shown_.reset();
    valid_ = false;
    // A new version lets readers that keep an old one notice the release.
    NoteChanged(whole());
}

}  // namespace engine::compute
