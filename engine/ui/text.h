#pragma once
// A text label: a UTF-8 string drawn in a font inside the element's
// rectangle, aligned on both axes, wrapped at the rectangle's width unless
// overflow is allowed. The font size is in interface units; glyphs are
// rasterised at the size they cover on screen.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect.h"

namespace engine::ui {

class Font;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
constexpr auto EnumNamesOf(TextAnchor) {
    using enum TextAnchor;
    return EnumNames<TextAnchor>("TextAnchor", {{UpperLeft, "UpperLeft"},
                                                {UpperCenter, "UpperCenter"},
                                                {UpperRight, "UpperRight"},
                                                {MiddleLeft, "MiddleLeft"},
                                                {MiddleCenter, "MiddleCenter"},
                                                {MiddleRight, "MiddleRight"},
                                                {LowerLeft, "LowerLeft"},
                                                {LowerCenter, "LowerCenter"},
                                                {LowerRight, "LowerRight"}});
}
using engine::ToString;
// Lines wrap at the rectangle's width, or run on past it.
enum class HorizontalWrapMode { Wrap, Overflow };
constexpr auto EnumNamesOf(HorizontalWrapMode) {
    using enum HorizontalWrapMode;
    return EnumNames<HorizontalWrapMode>("HorizontalWrapMode",
                                         {{Wrap, "Wrap"}, {Overflow, "Overflow"}});
}
enum class FontStyle { Normal, Bold };
constexpr auto EnumNamesOf(FontStyle) {
    using enum FontStyle;
    return EnumNames<FontStyle>("FontStyle", {{Normal, "Normal"}, {Bold, "Bold"}});
}

// One laid-out glyph, in the element's own space.
struct TextGlyphQuad {
    Rect rect;  // [Units: interface units]
    Vec4 uv;
    int page = 0;
};

class Text : public Graphic {
  public:
    const std::string& text() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }
    int fontSize() const { return fontSize_; }  // [Units: interface units] [Limit: 1..512]
    void SetFontSize(int s) { fontSize_ = s; }
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a) { alignment_ = a; }
    FontStyle fontStyle() const { return fontStyle_; }
    void SetFontStyle(FontStyle s) { fontStyle_ = s; }
    float lineSpacing() const { return lineSpacing_; }  // multiple of the font's line height
    void SetLineSpacing(float s) { lineSpacing_ = s; }
    HorizontalWrapMode horizontalOverflow() const { return overflow_; }
    void SetHorizontalOverflow(HorizontalWrapMode m) { overflow_ = m; }
    // Another font file than DejaVu Sans; nullptr: the default for the style.
    const std::shared_ptr<Font>& font() const { return font_; }
    void SetFont(std::shared_ptr<Font> f) { font_ = std::move(f); }

    // The size the text takes unwrapped. [Units: interface units]
    Vec2 preferredSize(float pixelsPerUnit = 1) const;
    // The glyphs as they are laid out in the rectangle at a pixel density.
    std::vector<TextGlyphQuad> LayOut(float pixelsPerUnit) const;

    void PopulateMesh(UiMesh& mesh, const UiBuildContext& ctx) const override;
    void Reflect(Reflector& r) override;

  private:
    std::shared_ptr<Font> ResolveFont() const;

    std::string text_;
    int fontSize_ = 14;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    FontStyle fontStyle_ = FontStyle::Normal;
    float lineSpacing_ = 1;
    HorizontalWrapMode overflow_ = HorizontalWrapMode::Wrap;
    std::shared_ptr<Font> font_;
};

}  // namespace engine::ui
