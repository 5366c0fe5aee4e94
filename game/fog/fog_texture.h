#pragma once
// A texture of the fog passes, on either back end (game/fog/fog_backend.h).
//
// On the GPU back end it is a render texture (with random write when a kernel
// writes it as an image). On the CPU back end its texels live in memory, each
// held exactly as the format stores it (8-bit and 16-bit unsigned normalised
// values, 16-bit floats rounded to nearest even), so the CPU kernels see the
// same numbers as the GPU ones. Channels a format lacks read 0 (alpha 1).
//
// Shared (std::shared_ptr): the passes and the manager hand the same texture
// from one pass to the next.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/gpu/render_texture.h"
#include "engine/gpu/texture.h"
#include "game/fog/fog_backend.h"

namespace game {

// A rectangle of texels, [x0, x1) x [y0, y1); empty when x0 >= x1 or y0 >= y1.
struct TexelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    // The smallest rectangle holding both (an empty one adds nothing).
    TexelRect Union(const TexelRect& o) const;
    // Grown by `n` texels on every side and clipped to [0, w) x [0, h).
    TexelRect Grown(int n, int w, int h) const;
    TexelRect Clipped(int w, int h) const { return Grown(0, w, h); }
};

struct FogTextureDef {
    int width = 1;  // [Units: texels] [Limit: 1..16384]
    int height = 1;
    // R16, RGBA8 or RGBA16F (the formats the fog uses); others are stored as
    // 32-bit floats on the CPU.
    engine::TextureFormat format = engine::TextureFormat::RGBA8;
    bool enableRandomWrite = false;  // GPU: kernels may write it as an image
};

class FogTexture {
  public:
    // GPU: a created render texture; nullptr (logged) without a GL context.
    // CPU: zero-filled texels. nullptr (logged) for a size out of range.
    static std::shared_ptr<FogTexture> Create(FogBackend backend, const FogTextureDef& def);
    ~FogTexture();
    FogTexture(const FogTexture&) = delete;
    FogTexture& operator=(const FogTexture&) = delete;

    FogBackend backend() const { return backend_; }
    int width() const { return width_; }
    int height() const { return height_; }
    engine::TextureFormat format() const { return format_; }
    bool enableRandomWrite() const { return randomWrite_; }
    // False once released.
    bool valid() const { return valid_; }

    // GPU back end: the render texture (null on the CPU back end).
    const std::shared_ptr<engine::RenderTexture>& renderTexture() const { return rt_; }

    // ---- CPU back end: texels, x right, y up, bottom row first ----
    // Reads (0, 0, 0, 0) outside the texture.
    engine::Vec4 Load(int x, int y) const;
    // Rounds to the format; outside the texture it is ignored.
    void Store(int x, int y, const engine::Vec4& v);
    // Every texel, width * height entries (what Store keeps).
    const std::vector<engine::Vec4>& texels() const { return texels_; }
    // For writing; counts as a change of every texel (see version()).
    std::vector<engine::Vec4>& mutableTexels();
    // For a writer that reports what it changed itself with NoteChanged.
    std::vector<engine::Vec4>& texelsToPatch() { return texels_; }

    // ---- CPU back end: what changed ----
    // A number that changes (to a value no texture had before) with every
    // change of the texels: Store, Clear, the copies, mutableTexels and
    // NoteChanged. Readers keep the version they last saw to skip work when
    // nothing changed since.
    uint64_t version() const { return version_; }
    // Records that the texels inside `changed` (and no others) were written.
    void NoteChanged(const TexelRect& changed);
    // What changed since `seen` (a version read before): nothing (false), the
    // rectangle of the last change when `seen` was the version just before it,
    // or else the whole texture.
    bool ChangedSince(uint64_t seen, TexelRect& changed) const;
    TexelRect whole() const { return {0, 0, width_, height_}; }
    // Rounds a value to what this texture's format keeps of it.
    engine::Vec4 Quantize(const engine::Vec4& v) const;
    // Rounds every texel, or `count` texels from index `first`, to the format
    // (after writing mutableTexels() directly).
    void QuantizeAll();
    void QuantizeRange(size_t first, size_t count);

    // ---- both back ends ----
    // Fills every texel (GPU: the texture becomes the render target, its
    // colour and depth are cleared, and the target goes back to none).
    void Clear(const engine::Color& c);
    // Every texel as floats, bottom row first (GPU: read back, waits).
    bool ReadPixels(std::vector<engine::Color>& out) const;
    // Copies `source` texel for texel (same back end, same size; the format is
    // converted). GPU: a copy on the GPU. False (logged) when they do not fit.
    bool CopyFrom(const FogTexture& source);
    // Copies a CPU-writable texture of the same size into this one (GPU: a GPU
    // copy of its uploaded level 0).
    bool CopyFrom(const std::shared_ptr<engine::Texture2D>& source);
    // The texture to show it with in a material, or to copy into another
    // render texture. GPU: the render texture. CPU: a CPU-writable texture that
    // UpdateShownTexture refreshes.
    std::shared_ptr<engine::Texture> shownTexture();
    // CPU back end: copies the texels into shownTexture() and uploads them
    // when a GL context is attached and they changed since the last upload.
    // Nothing to do on the GPU back end.
    void UpdateShownTexture();

    // Frees the GPU texture (or the CPU texels); the object stays, invalid.
    void Release();

    FogTexture(FogBackend backend, const FogTextureDef& def);  // use Create

  private:
    FogBackend backend_;
    int width_, height_;
    engine::TextureFormat format_;
    bool randomWrite_;
    bool valid_ = true;
    uint64_t version_;
    uint64_t versionBeforeChange_ = 0;  // the version the last change started from
    TexelRect lastChange_;
    uint64_t shownVersion_ = 0;  // the version UpdateShownTexture last uploaded
    std::shared_ptr<engine::RenderTexture> rt_;
    std::vector<engine::Vec4> texels_;
    std::shared_ptr<engine::Texture2D> shown_;
};

// Rounds a float to the nearest 16-bit float (ties to even), as the GPU stores
// RGBA16F; overflow gives infinity.
float RoundToHalf(float v);

}  // namespace game
