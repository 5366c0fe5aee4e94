/*
 * Breaks a string into lines, places the glyphs inside the element's rectangle and emits a quad
 * for each one that has an image. Measuring and line breaking work in glyph pixels at the
 * rasterised size, and the results are scaled back to interface units by `upp`. PopulateMesh draws
 * what LayOut returns; preferredSize shares the measuring but sets no width limit.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/gpu/texture.h"
#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

namespace {
struct Line {
    std::u32string chars;
    float width = 0;  // [Units: px]
};

// Adds up advances and kerning exactly as the pen moves in LayOut. The two must stay in step, or
// centred and right-aligned lines shift.
float Measure(Font& font, const std::u32string& s, int px) {
    float w = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i > 0) w += font.Kerning(s[i - 1], s[i], px);
        w += font.GetGlyph(s[i], px).advance;
    }
    return w;
}

// Splits into lines at '\n' and, when `maxWidth` > 0, at spaces before the
// width runs out (a word longer than the width stays whole).
std::vector<Line> BreakLines(Font& font, const std::u32string& text, int px, float maxWidth) {
    std::vector<Line> lines;
    size_t start = 0;
    // With `<=`, empty text still yields one empty line, and "a\n" yields "a" and an empty line.
    // The result is therefore never empty, which the `lines.size() - 1` of the callers depends on.
    while (start <= text.size()) {
        size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos) end = text.size();
        const std::u32string para = text.substr(start, end - start);
        if (maxWidth <= 0) {
            lines.push_back({para, Measure(font, para, px)});
        } else {
            std::u32string current;
            size_t i = 0;
            while (i <= para.size()) {
                size_t sp = para.find(U' ', i);
                if (sp == std::u32string::npos) sp = para.size();
                const std::u32string word = para.substr(i, sp - i);
                const std::u32string joined = current.empty() ? word : current + U' ' + word;
                // Greedy filling: with 10 px per character and a limit of 50, "aa bb cc" becomes
                // "aa bb" and "cc". The space at the break is dropped. An empty line accepts any
                // word, which is why an overlong one stays whole.
                if (!current.empty() && Measure(font, joined, px) > maxWidth) {
                    lines.push_back({current, Measure(font, current, px)});
                    current = word;
                } else {
                    current = joined;
                }
                i = sp + 1;
            }
            lines.push_back({current, Measure(font, current, px)});
        }
        start = end + 1;
    }
    return lines;
}
}  // namespace

std::shared_ptr<Font> Text::ResolveFont() const {
    return font_ ? font_ : Font::Default(fontStyle_ == FontStyle::Bold);
}

Vec2 Text::preferredSize(float pixelsPerUnit) const {
    auto font = ResolveFont();
    if (!font || fontSize_ <= 0) return {0, 0};
    // Example: font size 14 at 1.5 pixels per unit gives px = 21 and upp = 14 / 21. Because upp
    // uses the rounded and clamped px, the text keeps its size in interface units even when px
    // hits the limit of 512.
    const int px = std::clamp(static_cast<int>(std::lround(fontSize_ * pixelsPerUnit)), 1, 512);
    const float upp = static_cast<float>(fontSize_) / px;
    const auto lines = BreakLines(*font, DecodeUtf8(text_), px, 0);
    const FontMetrics m = font->Metrics(px);
    float w = 0;
    for (const Line& l : lines) w = std::max(w, l.width);
    // The last line adds its ascent and descent instead of a full step: three lines with a skip of
    // 20, ascent 16 and descent -4 take 2 * 20 + 20 = 60.
    const float h = m.lineSkip * lineSpacing_ * (lines.size() - 1) + (m.ascent - m.descent);
    return {w * upp, h * upp};
}

std::vector<TextGlyphQuad> Text::LayOut(float pixelsPerUnit) const {
    std::vector<TextGlyphQuad> out;
    const RectTransform* rt = rectTransform();
    auto font = ResolveFont();
    if (!rt || !font || fontSize_ <= 0 || text_.empty() || pixelsPerUnit <= 0) return out;
    const int px = std::clamp(static_cast<int>(std::lround(fontSize_ * pixelsPerUnit)), 1, 512);
    const float upp = static_cast<float>(fontSize_) / px;  // interface units per glyph pixel
    const Rect r = rt->rect();
    // The width is converted to glyph pixels to match BreakLines. 0 turns wrapping off there, so a
    // rectangle of zero width does not wrap either.
    const float maxWidth = overflow_ == HorizontalWrapMode::Wrap ? r.width / upp : 0;
    const auto lines = BreakLines(*font, DecodeUtf8(text_), px, maxWidth);
    const FontMetrics m = font->Metrics(px);
    const float lineStep = m.lineSkip * lineSpacing_ * upp;
    const float blockHeight = lineStep * (lines.size() - 1) + (m.ascent - m.descent) * upp;

    const int a = static_cast<int>(alignment_);
    // Relies on TextAnchor listing its values row by row: MiddleRight is 5, giving column 2 and
    // row 1.
    const int column = a % 3, row = a / 3;  // 0 left / upper, 1 centre / middle, 2 right / lower
    // y grows upwards and r.y is the bottom edge. With r.y = 0, height 100 and a block of 40, the
    // middle row puts the top at 70, leaving 30 above and below.
    float top = r.y + r.height;
    if (row == 1) top = r.y + (r.height + blockHeight) * 0.5f;
    if (row == 2) top = r.y + blockHeight;
    float baseline = top - m.ascent * upp;
    for (const Line& line : lines) {
        const float w = line.width * upp;
        float pen = r.x;
        if (column == 1) pen = r.x + (r.width - w) * 0.5f;
        if (column == 2) pen = r.x + r.width - w;
        for (size_t i = 0; i < line.chars.size(); ++i) {
            const char32_t c = line.chars[i];
            if (i > 0) pen += font->Kerning(line.chars[i - 1], c, px) * upp;
            const Glyph& g = font->GetGlyph(c, px);
            // A negative page means there is no image to draw, but the pen still advances below.
            if (g.page >= 0)
                out.push_back({{pen + g.offset.x * upp, baseline + g.offset.y * upp, g.size.x * upp,
                                g.size.y * upp},
                               g.uv,
                               g.page});
            pen += g.advance * upp;
        }
        baseline -= lineStep;
    }
    return out;
}

void Text::PopulateMesh(UiMesh& mesh, const UiBuildContext& ctx) const {
    // LayOut resolves its font the same way, so its page numbers are valid for this one.
    auto font = ResolveFont();
    if (!font) return;
    const Color color = drawnColor();
    for (const TextGlyphQuad& g : LayOut(ctx.pixelsPerUnit)) {
        UiQuad q;
        q.rect = g.rect;
        q.uv = g.uv;
        q.color = color;
        q.shape = UiShape::Glyph;
        q.texture = font->Page(g.page);
        mesh.Add(std::move(q));
    }
}

void Text::Reflect(Reflector& r) {
    Graphic::Reflect(r);
    r.Field("text", text_);
    r.Field("fontSize", fontSize_);
    r.Field("alignment", alignment_);
    r.Field("fontStyle", fontStyle_);
    r.Field("lineSpacing", lineSpacing_);
    r.Field("horizontalOverflow", overflow_);
    // The font is stored as its path. After loading, an empty path clears the font, and
    // ResolveFont then picks the default for the style.
    std::string path = font_ ? font_->path() : std::string();
    r.Field("font", path);
    if (r.mode() == Reflector::Mode::Load) font_ = path.empty() ? nullptr : Font::Load(path);
}

}  // namespace engine::ui
