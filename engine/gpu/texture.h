#pragma once
// Textures: the shared base, and the CPU-writable Texture2D.
//
// Textures are shared (std::shared_ptr): materials, UI images and compute
// programs keep the ones they show alive. The GL texture is made lazily while
// a context is attached; without one a Texture2D still keeps its pixels on the
// CPU, so code that builds textures runs headless too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/gpu/image.h"

namespace engine {

enum class TextureFormat {
    R8,   // one 8-bit unsigned normalised channel
    R16,  // one 16-bit unsigned normalised channel
    RG8,
    RGBA8,    // four 8-bit unsigned normalised channels
    RGBA16,   // four 16-bit unsigned normalised channels
    RGBA16F,  // four 16-bit floats
    R32F,
    RGBA32F,
};
constexpr auto EnumNamesOf(TextureFormat) {
    using enum TextureFormat;
    return EnumNames<TextureFormat>("TextureFormat", {{R8, "R8"},
                                                      {R16, "R16"},
                                                      {RG8, "RG8"},
                                                      {RGBA8, "RGBA8"},
                                                      {RGBA16, "RGBA16"},
                                                      {RGBA16F, "RGBA16F"},
                                                      {R32F, "R32F"},
                                                      {RGBA32F, "RGBA32F"}});
}
int BytesPerPixel(TextureFormat f);
int ChannelCount(TextureFormat f);

enum class FilterMode { Point, Bilinear, Trilinear };
constexpr auto EnumNamesOf(FilterMode) {
    using enum FilterMode;
    return EnumNames<FilterMode>(
        "FilterMode", {{Point, "Point"}, {Bilinear, "Bilinear"}, {Trilinear, "Trilinear"}});
}
enum class WrapMode { Clamp, Repeat };
constexpr auto EnumNamesOf(WrapMode) {
    using enum WrapMode;
    return EnumNames<WrapMode>("WrapMode", {{Clamp, "Clamp"}, {Repeat, "Repeat"}});
}

class Texture {
  public:
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }  // [Units: px]
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    int mipCount() const { return mipCount_; }  // 1 without a mip chain

    FilterMode filterMode() const { return filter_; }
    void SetFilterMode(FilterMode f);
    WrapMode wrapMode() const { return wrap_; }
    void SetWrapMode(WrapMode w);

    // The GL texture name, 0 when there is none (no context, or not made yet).
    // Makes it on first use when a context is attached.
    virtual uint32_t nativeHandle() const;
    // The GL internal format (GL_RGBA8 ...), for image bindings.
    uint32_t glInternalFormat() const;

    // Reads mip level 0 back from the GPU, values as floats (a unorm texel of
    // 255 or 65535 reads 1). Rows bottom to top, `width * height` entries.
    // False (logged) without a GPU texture.
    bool ReadPixels(std::vector<Color>& out) const;
    // The same as an 8-bit picture (channels missing from the format read 0, alpha 1).
    bool ReadImage(Image& out) const;

  protected:
    Texture(int width, int height, TextureFormat format, int mipCount, FilterMode filter,
            WrapMode wrap);
    // Makes immutable storage for all levels; false (logged) without a context.
    bool AllocateStorage() const;
    void ReleaseStorage();
    void ApplySampler() const;

    int width_, height_;
    TextureFormat format_;
    int mipCount_;
    FilterMode filter_;
    WrapMode wrap_;
    mutable uint32_t id_ = 0;
    mutable uint64_t generation_ = 0;
};

struct Texture2DDef {
    int width = 1;  // [Units: px] [Limit: 1..16384]
    int height = 1;
    TextureFormat format = TextureFormat::RGBA8;
    bool mipChain = false;  // a full chain down to 1x1, filled by Apply
    // true: values are stored as given; false (RGBA8 only): the texture holds
    // sRGB-encoded colours and samples decode them.
    bool linear = true;
    FilterMode filter = FilterMode::Bilinear;
    WrapMode wrap = WrapMode::Clamp;
};

// A texture whose pixels live on the CPU and are uploaded by Apply.
class Texture2D : public Texture {
  public:
    // nullptr (logged) for a size outside 1..16384.
    static std::shared_ptr<Texture2D> Create(const Texture2DDef& def);
    // Shared 1x1 textures, opaque white and opaque black.
    static std::shared_ptr<Texture2D> white();
    static std::shared_ptr<Texture2D> black();

    bool linear() const { return linear_; }

    // Pixel (x, y), x right, y up from the bottom row. Values are clamped to the
    // format's range; positions outside the texture are ignored (read as clear).
    void SetPixel(int x, int y, const Color& c);
    Color GetPixel(int x, int y) const;
    // Every pixel, `width * height` entries, bottom row first. A wrong count is
    // logged and ignored.
    void SetPixels(const std::vector<Color>& pixels);
    void Fill(const Color& c);
    // Raw level-0 bytes in the format's layout, bottom row first.
    const std::vector<uint8_t>& rawData() const { return pixels_; }
    void SetRawData(const void* data, size_t bytes);
    // Raw bytes of the rectangle of `w` x `h` pixels at (x, y), rows bottom
    // first and tightly packed. A rectangle outside the texture is logged and ignored.
    void SetRawRegion(int x, int y, int w, int h, const void* data);

    // Uploads level 0 and, with `updateMipmaps` and a mip chain, the lower
    // levels. Without a context the pixels wait for the next Apply.
    void Apply(bool updateMipmaps = true);
    // Uploads only the rectangle of level 0 at (x, y), `w` x `h` pixels
    // (clipped to the texture), leaving the lower levels as they are: for
    // textures changed a part at a time. A texture not on the GPU yet goes
    // up whole.
    void ApplyRegion(int x, int y, int w, int h);

    uint32_t nativeHandle() const override;

    explicit Texture2D(const Texture2DDef& def);  // use Create

  private:
    void Upload(int x, int y, int w, int h) const;  // level 0, storage made

    bool linear_;
    std::vector<uint8_t> pixels_;
};

}  // namespace engine
