/*
 * Holds GL storage for 2D textures and, in Texture2D, a copy of the pixels in main memory. The
 * setters change that copy only; Apply or ApplyRegion carries it to the GPU, and nativeHandle does
 * so on first use. The base class creates storage late, marks it with the context's generation and
 * treats it as absent once that context is gone, so a Texture2D can be filled without a context
 * and uploaded again to a later one. The gl helpers choose the storage format, which can differ
 * from the pixel format, in which case Upload converts.
 */
#include "engine/gpu/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/packing.hpp>

#include "engine/core/log.h"
#include "engine/gpu/internal/gl_internal.h"

namespace engine {

namespace gl {
// The internal format is how GL stores a texel, while format and type tell how upload memory is
// read; these two have to agree with the layout SetPixel writes.
FormatInfo Format(TextureFormat f, bool srgb) {
    switch (f) {
        case TextureFormat::R8:
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, true};
        case TextureFormat::R16:
            return {GL_R16, GL_RED, GL_UNSIGNED_SHORT, true};
        case TextureFormat::RG8:
            return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, true};
        case TextureFormat::RGBA8:
            // sRGB storage makes the sampler return linear values. GL does not accept it for image
            // access, so imageOk is off for it; RGBA8 is the only format that looks at srgb.
            return {srgb ? static_cast<GLenum>(GL_SRGB8_ALPHA8) : static_cast<GLenum>(GL_RGBA8),
                    GL_RGBA, GL_UNSIGNED_BYTE, !srgb};
        case TextureFormat::RGBA16:
            return {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, true};
        case TextureFormat::RGBA16F:
            return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, true};
        case TextureFormat::R32F:
            return {GL_R32F, GL_RED, GL_FLOAT, true};
        case TextureFormat::RGBA32F:
            return {GL_RGBA32F, GL_RGBA, GL_FLOAT, true};
    }
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true};
}

// Edits go through the last unit because Shader numbers its samplers from 0 up, so textures bound
// for drawing on the lower units are left alone. That unit stays active afterwards, so callers
// must select their own before binding.
void BindForEdit(GLuint texture) {
    // The last unit of the context (OpenGL 3.3 guarantees 48 combined units,
    // OpenGL ES 3.0 only 32).
    const int units = GraphicsDevice::info().maxTextureUnits;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(units > 0 ? units - 1 : 31));
    glBindTexture(GL_TEXTURE_2D, texture);
}

bool IsEs() {
    return GraphicsDevice::features().level.es;
}

FormatInfo StorageFormat(TextureFormat f, bool srgb) {
    if (GraphicsDevice::features().norm16) return Format(f, srgb);
    // Without 16-bit unsigned normalised textures the same texels are held as
    // 16-bit floats (exact for 0 and 1, within 1/2048 elsewhere).
    if (f == TextureFormat::R16) return {GL_R16F, GL_RED, GL_HALF_FLOAT, false};
    // The type here differs from the one Format gives, and Upload takes that difference as the
    // sign to convert the texels.
    if (f == TextureFormat::RGBA16) return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, true};
    return Format(f, srgb);
}
}  // namespace gl

int ChannelCount(TextureFormat f) {
    switch (f) {
        case TextureFormat::R8:
        case TextureFormat::R16:
        case TextureFormat::R32F:
            return 1;
        case TextureFormat::RG8:
            return 2;
        default:
            return 4;
    }
}

// The size in main memory, which SetPixel, Upload and the raw setters use for offsets: RGBA16
// takes 4 channels x 2 bytes = 8.
int BytesPerPixel(TextureFormat f) {
    switch (f) {
        case TextureFormat::R8:
            return 1;
        case TextureFormat::R16:
            return 2;
        case TextureFormat::RG8:
            return 2;
        case TextureFormat::RGBA8:
            return 4;
        case TextureFormat::RGBA16:
            return 8;
        case TextureFormat::RGBA16F:
            return 8;
        case TextureFormat::R32F:
            return 4;
        case TextureFormat::RGBA32F:
            return 16;
    }
    return 4;
}

namespace {
int FullMipCount(int w, int h) {
    int n = 1;
    for (int s = std::max(w, h); s > 1; s /= 2) ++n;
    return n;
}
}  // namespace

// ---- Texture ----

Texture::Texture(int width, int height, TextureFormat format, int mipCount, FilterMode filter,
                 WrapMode wrap)
    : width_(width),
      height_(height),
      format_(format),
      mipCount_(mipCount),
      filter_(filter),
      wrap_(wrap) {}

Texture::~Texture() {
    ReleaseStorage();
}

void Texture::ReleaseStorage() {
    // Ids from a lost context are forgotten without a delete call, since the same number may name
    // a different texture now.
    if (id_ && gl::Live(generation_)) glDeleteTextures(1, &id_);
    id_ = 0;
    generation_ = 0;
}

uint32_t Texture::nativeHandle() const {
    return gl::Live(generation_) ? id_ : 0;
}

uint32_t Texture::glInternalFormat() const {
    bool srgb = false;
    // Only a Texture2D can be sRGB, and its linear_ is set for each format but RGBA8, so render
    // textures get linear storage.
    if (auto* t2 = dynamic_cast<const Texture2D*>(this)) srgb = !t2->linear();
    return gl::StorageFormat(format_, srgb).internal;
}

// Does nothing when live storage exists already. New storage has undefined texels until Upload or
// drawing fills it.
bool Texture::AllocateStorage() const {
    if (!GraphicsDevice::available()) {
        Log::Error("Texture {}x{} {}: no GL context", width_, height_, ToString(format_));
        return false;
    }
    if (id_ && gl::Live(generation_)) return true;
    glGenTextures(1, &id_);
    gl::BindForEdit(id_);
    if (GraphicsDevice::features().textureStorage) {
        glTexStorage2D(GL_TEXTURE_2D, mipCount_, glInternalFormat(), width_, height_);
    } else {
        bool srgb = false;
        if (auto* t2 = dynamic_cast<const Texture2D*>(this)) srgb = !t2->linear();
        const gl::FormatInfo f = gl::StorageFormat(format_, srgb);
        for (int level = 0, w = width_, h = height_; level < mipCount_; ++level) {
            glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(f.internal), w, h, 0, f.format,
                         f.type, nullptr);
            // Sides stop at 1 separately: 8x2 goes to 4x1, 2x1, 1x1.
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
        }
    }
    // Has to be set before ApplySampler, which returns at once for a texture whose generation is
    // not live.
    generation_ = GraphicsDevice::generation();
    ApplySampler();
    return GraphicsDevice::CheckErrors("Texture storage");
}

void Texture::ApplySampler() const {
    if (!id_ || !gl::Live(generation_)) return;
    gl::BindForEdit(id_);
    const bool mips = mipCount_ > 1;
    GLenum minF = GL_LINEAR, magF = GL_LINEAR;
    switch (filter_) {
        case FilterMode::Point:
            minF = mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
            magF = GL_NEAREST;
            break;
        case FilterMode::Bilinear:
            minF = mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
            break;
        case FilterMode::Trilinear:
            minF = mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
            break;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minF));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magF));
    const GLint w = wrap_ == WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
    // GL's default maximum is 1000; limiting it to the levels that exist keeps the texture
    // complete when sampled with a mipmap filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mipCount_ - 1);
}

void Texture::SetFilterMode(FilterMode f) {
    filter_ = f;
    ApplySampler();
}

void Texture::SetWrapMode(WrapMode w) {
    wrap_ = w;
    ApplySampler();
}

bool Texture::ReadPixels(std::vector<Color>& out) const {
    // A virtual call, so a texture not yet on the GPU is created or uploaded first.
    const GLuint tex = nativeHandle();
    if (!tex) {
        Log::Error("ReadPixels: texture {}x{} has no GPU storage", width_, height_);
        return false;
    }
    GLint prevRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prevRead);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    // Attaches the texture to a throwaway framebuffer, since OpenGL ES has no glGetTexImage. Only
    // the read binding is used, so the current draw target stays in place.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    std::vector<float> raw;
    // OpenGL ES reads 8-bit colour targets only as bytes.
    const bool bytes = !GraphicsDevice::features().readFloatFromUnorm &&
                       (format_ == TextureFormat::R8 || format_ == TextureFormat::RG8 ||
                        format_ == TextureFormat::RGBA8);
    if (complete) {
        // Four components are read whatever the format; GL fills missing colours with 0 and
        // missing alpha with 1.
        const size_t n = static_cast<size_t>(width_) * height_ * 4;
        raw.resize(n);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        if (bytes) {
            std::vector<uint8_t> b(n);
            glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, b.data());
            for (size_t i = 0; i < n; ++i) raw[i] = static_cast<float>(b[i]) / 255.0f;
        } else {
            glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, raw.data());
        }
    }
    // Cleaned up before the completeness test, so the failing path restores the binding as well;
    // out is written only after success.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(prevRead));
    glDeleteFramebuffers(1, &fbo);
    if (!complete) {
        Log::Error("ReadPixels: a {} texture cannot be read back", ToString(format_));
        return false;
    }
    if (!GraphicsDevice::CheckErrors("Texture::ReadPixels")) return false;
    out.resize(static_cast<size_t>(width_) * height_);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = {raw[i * 4], raw[i * 4 + 1], raw[i * 4 + 2], raw[i * 4 + 3]};
    return true;
}

bool Texture::ReadImage(Image& out) const {
    std::vector<Color> px;
    if (!ReadPixels(px)) return false;
    out.width = width_;
    out.height = height_;
    out.rgba.assign(px.size() * 4, 0);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            out.SetPixel(x, y, px[static_cast<size_t>(y) * width_ + x]);
    return true;
}

// ---- Texture2D ----

Texture2D::Texture2D(const Texture2DDef& def)
    : Texture(def.width, def.height, def.format,
              def.mipChain ? FullMipCount(def.width, def.height) : 1, def.filter, def.wrap),
      linear_(def.linear || def.format != TextureFormat::RGBA8),
      pixels_(static_cast<size_t>(def.width) * def.height * BytesPerPixel(def.format), 0) {
    // Textures start opaque black, as a fresh texture is expected to.
    if (ChannelCount(format_) == 4) Fill({0, 0, 0, 1});
}

std::shared_ptr<Texture2D> Texture2D::Create(const Texture2DDef& def) {
    if (def.width < 1 || def.height < 1 || def.width > 16384 || def.height > 16384) {
        Log::Error("Texture2D: size {}x{} is outside 1..16384", def.width, def.height);
        return nullptr;
    }
    return std::make_shared<Texture2D>(def);
}

std::shared_ptr<Texture2D> Texture2D::white() {
    // Kept through a pointer that is not freed, so no destructor runs at exit. One texture is
    // shared by all callers, and a change to it shows everywhere; its pixels reach the GPU on the
    // first nativeHandle call.
    static auto* t = [] {
        auto p = new std::shared_ptr<Texture2D>(Create({.width = 1, .height = 1}));
        (*p)->Fill({1, 1, 1, 1});
        return p;
    }();
    return *t;
}

std::shared_ptr<Texture2D> Texture2D::black() {
    static auto* t = [] {
        auto p = new std::shared_ptr<Texture2D>(Create({.width = 1, .height = 1}));
        (*p)->Fill({0, 0, 0, 1});
        return p;
    }();
    return *t;
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const int bpp = BytesPerPixel(format_);
    // Rows lie one after another with no padding: in a 10 wide RGBA8 texture, (3, 2) starts at
    // byte (2 x 10 + 3) x 4 = 92.
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * bpp];
    const float v[4] = {c.r, c.g, c.b, c.a};
    const int n = ChannelCount(format_);
    for (int i = 0; i < n; ++i) {
        const float f = v[i];
        switch (format_) {
            case TextureFormat::R8:
            case TextureFormat::RG8:
            case TextureFormat::RGBA8:
                // Clamped and rounded to nearest: 0.5 x 255 = 127.5 is stored as 128, and GetPixel
                // returns 128 / 255, about 0.502.
                p[i] = static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
                break;
            case TextureFormat::R16:
            case TextureFormat::RGBA16: {
                const auto u =
                    static_cast<uint16_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 65535.0f));
                // Copied with memcpy because the aliasing rules do not allow the bytes of pixels_
                // to be written through a uint16_t pointer.
                std::memcpy(p + i * 2, &u, 2);
                break;
            }
            case TextureFormat::RGBA16F: {
                const uint16_t h = glm::packHalf1x16(f);
                std::memcpy(p + i * 2, &h, 2);
                break;
            }
            case TextureFormat::R32F:
            case TextureFormat::RGBA32F:
                std::memcpy(p + i * 4, &f, 4);
                break;
        }
    }
}

Color Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    const int bpp = BytesPerPixel(format_);
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * bpp];
    // Channels the format lacks keep these defaults: an R8 pixel reads as (r, 0, 0, 1).
    float v[4] = {0, 0, 0, 1};
    const int n = ChannelCount(format_);
    for (int i = 0; i < n; ++i) {
        switch (format_) {
            case TextureFormat::R8:
            case TextureFormat::RG8:
            case TextureFormat::RGBA8:
                v[i] = p[i] / 255.0f;
                break;
            case TextureFormat::R16:
            case TextureFormat::RGBA16: {
                uint16_t u;
                std::memcpy(&u, p + i * 2, 2);
                v[i] = u / 65535.0f;
                break;
            }
            case TextureFormat::RGBA16F: {
                uint16_t h;
                std::memcpy(&h, p + i * 2, 2);
                v[i] = glm::unpackHalf1x16(h);
                break;
            }
            case TextureFormat::R32F:
            case TextureFormat::RGBA32F:
                std::memcpy(&v[i], p + i * 4, 4);
                break;
        }
    }
    return {v[0], v[1], v[2], v[3]};
}

void Texture2D::SetPixels(const std::vector<Color>& pixels) {
    // A wrong count leaves the pixels unchanged. The list runs row by row, x fastest.
    if (pixels.size() != static_cast<size_t>(width_) * height_) {
        Log::Error("Texture2D::SetPixels: {} colours for a {}x{} texture", pixels.size(), width_,
                   height_);
        return;
    }
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            SetPixel(x, y, pixels[static_cast<size_t>(y) * width_ + x]);
}

void Texture2D::Fill(const Color& c) {
    // Encodes the colour once, then copies the bytes of the first texel over the rest, which
    // avoids a conversion per pixel. Relies on at least one texel, which Create's size check
    // ensures.
    SetPixel(0, 0, c);
    const int bpp = BytesPerPixel(format_);
    for (size_t i = bpp; i < pixels_.size(); i += bpp) std::memcpy(&pixels_[i], &pixels_[0], bpp);
}

void Texture2D::SetRawData(const void* data, size_t bytes) {
    // The data must be in the texture's own format, even where the GPU holds another: a 4x4 RGBA16
    // texture takes 4 x 4 x 8 = 128 bytes.
    if (bytes != pixels_.size()) {
        Log::Error("Texture2D::SetRawData: {} bytes for a {}x{} {} texture ({} expected)", bytes,
                   width_, height_, ToString(format_), pixels_.size());
        return;
    }
    std::memcpy(pixels_.data(), data, bytes);
}

void Texture2D::Apply(bool updateMipmaps) {
    if (!GraphicsDevice::available()) return;
    if (!AllocateStorage()) return;
    // Storage comes first because Upload writes into existing storage; mip levels are built last,
    // from the level 0 just sent. With updateMipmaps false the smaller levels keep what they had.
    Upload(0, 0, width_, height_);
    gl::BindForEdit(id_);
    if (updateMipmaps && mipCount_ > 1) glGenerateMipmap(GL_TEXTURE_2D);
    GraphicsDevice::CheckErrors("Texture2D::Apply");
}

void Texture2D::ApplyRegion(int x, int y, int w, int h) {
    if (!GraphicsDevice::available()) return;
    // Both ends are clamped rather than the width: x = -5, w = 20 becomes 0..15, so 15 columns are
    // sent. An empty result is dropped. Mip levels are not rebuilt here.
    const int x0 = std::clamp(x, 0, width_), y0 = std::clamp(y, 0, height_);
    const int x1 = std::clamp(x + w, 0, width_), y1 = std::clamp(y + h, 0, height_);
    if (x0 >= x1 || y0 >= y1) return;
    // A texture without storage yet goes up whole.
    if (!gl::Live(generation_)) {
        Apply(false);
        return;
    }
    Upload(x0, y0, x1 - x0, y1 - y0);
    GraphicsDevice::CheckErrors("Texture2D::ApplyRegion");
}

void Texture2D::Upload(int x, int y, int w, int h) const {
    const gl::FormatInfo f = gl::StorageFormat(format_, !linear_);
    const int bpp = BytesPerPixel(format_);
    gl::BindForEdit(id_);
    // Rows in pixels_ have no padding; under GL's default alignment of 4, each row of a 3 wide R8
    // texture would be taken as 4 bytes long.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const gl::FormatInfo given = gl::Format(format_, !linear_);
    if (f.type == given.type) {
        // The rows of the rectangle are read in place from the whole image.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, width_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, f.format, f.type,
                        pixels_.data() + (static_cast<size_t>(y) * width_ + x) * bpp);
        // Row length is context state and would skew later uploads if left set.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    // 16-bit unsigned normalised texels held as 16-bit floats.
    std::vector<uint16_t> half(static_cast<size_t>(w) * h * ChannelCount(format_));
    const int n = ChannelCount(format_);
    size_t k = 0;
    for (int row = y; row < y + h; ++row)
        for (int i = 0; i < w * n; ++i) {
            uint16_t u;
            // Only R16 and RGBA16 get here, so i * 2 steps over 16-bit channels, and 65535 becomes
            // 1.0.
            std::memcpy(&u, &pixels_[(static_cast<size_t>(row) * width_ + x) * bpp + i * 2], 2);
            half[k++] = glm::packHalf1x16(static_cast<float>(u) / 65535.0f);
        }
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, f.format, f.type, half.data());
}

void Texture2D::SetRawRegion(int x, int y, int w, int h, const void* data) {
    // Rejected whole rather than clipped, as data is laid out for the full w x h: row r starts at
    // byte r x w x bpp of data. Only main memory changes; ApplyRegion with the same rectangle
    // sends it.
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > width_ || y + h > height_) {
        Log::Error("Texture2D::SetRawRegion: {}x{} at ({}, {}) is outside a {}x{} texture", w, h, x,
                   y, width_, height_);
        return;
    }
    const size_t bpp = static_cast<size_t>(BytesPerPixel(format_));
    const auto* src = static_cast<const uint8_t*>(data);
    for (int row = 0; row < h; ++row)
        std::memcpy(&pixels_[(static_cast<size_t>(y + row) * width_ + x) * bpp],
                    src + static_cast<size_t>(row) * w * bpp, static_cast<size_t>(w) * bpp);
}

uint32_t Texture2D::nativeHandle() const {
    if (!GraphicsDevice::available()) return 0;
    // A texture filled before this context existed goes up on first use; later
    // changes wait for Apply, as callers expect.
    if (!gl::Live(generation_)) const_cast<Texture2D*>(this)->Apply(true);
    return gl::Live(generation_) ? id_ : 0;
}

}  // namespace engine
