#pragma once
// A TrueType font (SDL2_ttf) with its glyph atlas. Glyphs are rasterised on
// first use at the pixel size they are drawn at and packed into 8-bit
// coverage pages (1024 x 1024 each), so text stays sharp at every canvas
// scale and each glyph costs one rasterisation per size.
//
// Fonts are shared and per process; their atlas pages upload to the GPU when
// drawn (and again for a new context). The default font is DejaVu Sans from
// fonts-dejavu-core.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace engine {
class Texture2D;
}  // namespace engine

namespace engine::ui {

struct Glyph {
    // Bitmap placement relative to the pen on the baseline, y up. [Units: px]
    Vec2 offset{0, 0};
    Vec2 size{0, 0};  // zero for blanks (spaces)
    float advance = 0;
    int page = -1;        // atlas page, -1 for blanks
    Vec4 uv{0, 0, 0, 0};  // u0, v0, u1, v1 in the page
};

struct FontMetrics {
    float ascent = 0;    // [Units: px] above the baseline
    float descent = 0;   // below it (negative)
    float lineSkip = 0;  // baseline to baseline
};

class Font {
  public:
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kDefaultBoldPath =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    static constexpr int kPageSize = 1024;

    // The font of a file, shared per path. nullptr (logged once) when the file
    // cannot be opened.
    static std::shared_ptr<Font> Load(const std::string& path);
    // DejaVu Sans (or its bold face).
    static std::shared_ptr<Font> Default(bool bold = false);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& path() const { return path_; }
    // Sizes are whole pixels. [Limit: 1..512], clamped
    FontMetrics Metrics(int pixelSize);
    // The glyph of a code point at a pixel size, rasterised now when new. A code
    // point the font lacks gives its missing-glyph box.
    const Glyph& GetGlyph(char32_t c, int pixelSize);
    float Kerning(char32_t left, char32_t right, int pixelSize);

    int pageCount() const { return static_cast<int>(pages_.size()); }
    // A page's texture with this frame's new glyphs uploaded.
    std::shared_ptr<Texture2D> Page(int index);

    struct Face;

  private:
    explicit Font(std::string path);
    Face* FaceAt(int pixelSize);
    bool Pack(int w, int h, int& page, int& x, int& y);

    struct AtlasPage {
        std::vector<uint8_t> pixels;  // bottom row first
        std::shared_ptr<Texture2D> texture;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
        bool dirty = false;
        uint64_t generation = 0;  // of the context the texture was last uploaded to
    };
    std::string path_;
    std::unordered_map<int, std::unique_ptr<Face>> faces_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::vector<AtlasPage> pages_;
};

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace engine::ui
