/*
 * Rasterises glyphs with SDL_ttf on demand, packs them into atlas pages in main memory and uploads
 * those pages when their texture is asked for. A glyph request goes through the cache, the face
 * for its size, rendering, trimming to the visible pixels and a place from Pack, and leaves the
 * page dirty. Page sends dirty pixels to the GPU, so fetch the glyphs of a text before the pages
 * they landed on. Paths, sizes and glyphs that failed stay cached as failures.
 */
#include "engine/ui/font.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/core/log.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/texture.h"

namespace engine::ui {

namespace {
constexpr int kPadding = 1;  // texels between glyphs, so filtering never bleeds

// A failed start is not remembered, and Load returns before caching anything, so the next Load
// tries again.
bool EnsureTtf() {
    if (TTF_WasInit() > 0) return true;
    if (TTF_Init() != 0) {
        Log::Error("SDL_ttf cannot start: {}", TTF_GetError());
        return false;
    }
    return true;
}

// Holds strong references, so a loaded font lives until the process ends. A null entry marks a
// path that could not be opened.
std::map<std::string, std::shared_ptr<Font>>& Fonts() {
    static std::map<std::string, std::shared_ptr<Font>> fonts;
    return fonts;
}
}  // namespace

// Owns the font opened at one pixel size. A null font records that opening this size failed.
struct Font::Face {
    TTF_Font* font = nullptr;
    FontMetrics metrics;
    ~Face() {
        if (font) TTF_CloseFont(font);
    }
};

Font::Font(std::string path) : path_(std::move(path)) {}
// Defined here because destroying faces_ needs the complete Face type, which the header only
// declares.
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path) {
    auto& fonts = Fonts();
    if (auto it = fonts.find(path); it != fonts.end()) return it->second;
    if (!EnsureTtf()) return nullptr;
    // Opening once tells a missing or broken file apart from a missing glyph later.
    TTF_Font* probe = TTF_OpenFont(path.c_str(), 16);
    if (!probe) {
        Log::Error("Cannot open the font '{}': {}", path, TTF_GetError());
        fonts[path] = nullptr;
        return nullptr;
    }
    TTF_CloseFont(probe);
    auto font = std::shared_ptr<Font>(new Font(path));
    fonts[path] = font;
    return font;
}

std::shared_ptr<Font> Font::Default(bool bold) {
    return Load(bold ? kDefaultBoldPath : kDefaultPath);
}

Font::Face* Font::FaceAt(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto& slot = faces_[pixelSize];
    // An existing slot without a font is an earlier failure: it returns nullptr without reopening
    // the file or logging again.
    if (slot) return slot->font ? slot.get() : nullptr;
    slot = std::make_unique<Face>();
    slot->font = TTF_OpenFont(path_.c_str(), pixelSize);
    if (!slot->font) {
        Log::Error("Cannot open the font '{}' at {} px: {}", path_, pixelSize, TTF_GetError());
        return nullptr;
    }
    TTF_SetFontHinting(slot->font, TTF_HINTING_LIGHT);
    slot->metrics.ascent = static_cast<float>(TTF_FontAscent(slot->font));
    slot->metrics.descent = static_cast<float>(TTF_FontDescent(slot->font));
    slot->metrics.lineSkip = static_cast<float>(TTF_FontLineSkip(slot->font));
    return slot.get();
}

FontMetrics Font::Metrics(int pixelSize) {
    Face* f = FaceAt(pixelSize);
    return f ? f->metrics : FontMetrics{};
}

float Font::Kerning(char32_t left, char32_t right, int pixelSize) {
    Face* f = FaceAt(pixelSize);
    if (!f) return 0;
    return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(f->font, left, right));
}

// Fills the last page in shelves, left to right and then upwards; earlier pages are not revisited.
// Returns false only for a box larger than a whole page, which also guarantees that the loop ends,
// since a fresh page takes anything else.
bool Font::Pack(int w, int h, int& page, int& x, int& y) {
    if (w > kPageSize || h > kPageSize) return false;
    for (;;) {
        if (!pages_.empty()) {
            AtlasPage& p = pages_.back();
            // With shelfX at 1000, a box 30 wide would reach 1030, past 1024, so a new shelf
            // starts above the tallest box of the current one.
            if (p.shelfX + w > kPageSize) {  // next shelf
                p.shelfY += p.shelfHeight;
                p.shelfX = 0;
                p.shelfHeight = 0;
            }
            // A box too tall for the space left falls through to a new page, and the loop then
            // places it there.
            if (p.shelfY + h <= kPageSize) {
                page = static_cast<int>(pages_.size()) - 1;
                x = p.shelfX;
                y = p.shelfY;
                p.shelfX += w;
                p.shelfHeight = std::max(p.shelfHeight, h);
                return true;
            }
        }
        AtlasPage fresh;
        fresh.pixels.assign(static_cast<size_t>(kPageSize) * kPageSize, 0);
        pages_.push_back(std::move(fresh));
    }
}

const Glyph& Font::GetGlyph(char32_t c, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    // Size in the high half, code point in the low half: 'A' (0x41) at 16 px gives 0x1000000041.
    // The size is clamped first, so 600 and 512 share one entry.
    const uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | static_cast<uint32_t>(c);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    // Inserted before any work, so each early return below leaves a cached blank glyph. References
    // into an unordered_map survive rehashing, so callers may keep the result while other glyphs
    // are added.
    Glyph& g = glyphs_[key];
    Face* f = FaceAt(pixelSize);
    if (!f) return g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    // Set before rendering, so a space, or a glyph whose rendering fails, still moves the pen.
    if (TTF_GlyphMetrics32(f->font, c, &minx, &maxx, &miny, &maxy, &advance) == 0)
        g.advance = static_cast<float>(advance);
    SDL_Surface* raw = TTF_RenderGlyph32_Blended(f->font, c, SDL_Color{255, 255, 255, 255});
    if (!raw) return g;
    SDL_Surface* s = raw->format->format == SDL_PIXELFORMAT_ARGB8888
                         ? raw
                         : SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!s) {
        SDL_FreeSurface(raw);
        return g;
    }
    SDL_LockSurface(s);
    auto alphaAt = [&](int x, int y) {
        // The pitch counts bytes, not pixels, so the row address is computed on a byte pointer
        // before the cast.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                            static_cast<ptrdiff_t>(y) * s->pitch);
        return static_cast<uint8_t>(row[x] >> 24);
    };
    // The box starts inside out. If no pixel has coverage, x1 stays -1 and the glyph remains blank
    // with page -1.
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (alphaAt(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    int page = 0, px = 0, py = 0;
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    if (x1 >= 0 && Pack(w + 2 * kPadding, h + 2 * kPadding, page, px, py)) {
        // The rendered cell puts the pen at -min(0, minx) and the baseline at
        // the ascent, counted from the top row.
        const int penX = -std::min(0, minx);
        const int ascent = TTF_FontAscent(f->font);
        AtlasPage& p = pages_[page];
        for (int y = y0; y <= y1; ++y) {
            // Pages are stored bottom row first; the glyph's top row goes highest.
            const int row = py + kPadding + (y1 - y);
            uint8_t* dst = p.pixels.data() + static_cast<size_t>(row) * kPageSize + px + kPadding;
            for (int x = x0; x <= x1; ++x) dst[x - x0] = alphaAt(x, y);
        }
        p.dirty = true;
        g.page = page;
        // The surface counts rows downwards, the offset upwards from the baseline. With ascent 15
        // and y1 14 the bitmap's bottom edge sits on the baseline (0); with y1 18 it hangs 4 px
        // below (-4).
        g.offset = {static_cast<float>(x0 - penX), static_cast<float>(ascent - y1 - 1)};
        g.size = {static_cast<float>(w), static_cast<float>(h)};
        const float inv = 1.0f / kPageSize;
        // Covers the bitmap without its padding. A 10 texel wide glyph packed at px 0 spans u from
        // 1/1024 to 11/1024; v0 is the bottom edge, matching the row order of the page.
        g.uv = {(px + kPadding) * inv, (py + kPadding) * inv, (px + kPadding + w) * inv,
                (py + kPadding + h) * inv};
    } else if (x1 >= 0) {
        Log::Error("Glyph U+{:04X} at {} px does not fit a font atlas page",
                   static_cast<uint32_t>(c), pixelSize);
    }
    SDL_UnlockSurface(s);
    // The conversion may have been skipped, in which case s is raw and must be freed only once.
    if (s != raw) SDL_FreeSurface(s);
    SDL_FreeSurface(raw);
    return g;
}

std::shared_ptr<Texture2D> Font::Page(int index) {
    if (index < 0 || index >= pageCount()) return nullptr;
    auto& p = pages_[index];
    // Created on first request, so packing glyphs needs no GPU texture. The new texture is empty,
    // hence the forced upload.
    if (!p.texture) {
        Texture2DDef def;
        def.width = def.height = kPageSize;
        def.format = TextureFormat::R8;
        def.filter = FilterMode::Bilinear;
        p.texture = Texture2D::Create(def);
        p.dirty = true;
    }
    // A new context starts without the pixels uploaded to the old one.
    if (p.generation != GraphicsDevice::generation()) {
        p.generation = GraphicsDevice::generation();
        p.dirty = true;
    }
    if (p.dirty && p.texture) {
        p.texture->SetRawData(p.pixels.data(), p.pixels.size());
        p.texture->Apply(false);
        p.dirty = false;
    }
    return p.texture;
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        int len = b < 0x80           ? 1
                  : (b >> 5) == 0x6  ? 2
                  : (b >> 4) == 0xE  ? 3
                  : (b >> 3) == 0x1E ? 4
                                     : 0;
        // A stray continuation byte, an invalid lead byte or a sequence cut off by the end of the
        // text costs one replacement character, and decoding resumes at the next byte.
        if (len == 0 || i + len > n) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte. For E2 82 AC the length is 3 and the
        // mask 0x0F, leaving 2; the following bytes make it 0x82 and then 0x20AC, the euro sign.
        char32_t cp = len == 1 ? b : b & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips only the lead byte, so a valid character right after a broken sequence is
            // still decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

}  // namespace engine::ui
