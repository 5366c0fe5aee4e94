/*
 * Checks text by geometry, without a GPU context. Label makes a centred text element, LayOut turns
 * it into glyph quads for a given pixel density, and Measure folds the quads into the one box they
 * cover. The quads are in the rectangle's own units, with the origin at its centre and y upwards.
 * The tolerances leave room for the gaps between a letter's ink and its line. Two further tests
 * cover the font's glyph cache and the decoding of UTF-8.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "ui_test_world.h"

using namespace engine;
using namespace engine::ui;
using namespace engine::uitest;

namespace {
// Starts inside out, so the first glyph sets all four sides. With no glyphs it stays that way, and
// a check that maxX is above minX fails.
struct Extent {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
};

Extent Measure(const std::vector<TextGlyphQuad>& glyphs) {
    Extent e;
    for (const auto& g : glyphs) {
        e.minX = std::min(e.minX, g.rect.x);
        e.maxX = std::max(e.maxX, g.rect.x + g.rect.width);
        e.minY = std::min(e.minY, g.rect.y);
        e.maxY = std::max(e.maxY, g.rect.y + g.rect.height);
    }
    return e;
}

// The central pivot puts the default rectangle at x -150 to 150. The size of 24 is what the height
// limits in the wrapping test are reckoned from.
Text* Label(UiWorld& w, const std::string& s, TextAnchor a, Vec2 size = {300, 60}) {
    GameObject* go =
        w.Element(w.root, "Label", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size}, false);
    auto* t = go->AddComponent<Text>();
    t->SetText(s);
    t->SetFontSize(24);
    t->SetAlignment(a);
    return t;
}
}  // namespace

TEST(TextLabel, DefaultFontIsDejaVuSans) {
    auto font = Font::Default();
    ASSERT_TRUE(font) << "fonts-dejavu-core is missing";
    EXPECT_NE(font->path().find("DejaVuSans.ttf"), std::string::npos);
    // Held as a reference over the lookup of the blank; the address compared at the end shows that
    // the cached glyph did not move.
    const Glyph& a = font->GetGlyph(U'A', 32);
    EXPECT_GT(a.size.x, 10);
    EXPECT_GT(a.advance, 10);
    EXPECT_EQ(font->GetGlyph(U' ', 32).page, -1) << "a blank takes no atlas space";
    EXPECT_EQ(&font->GetGlyph(U'A', 32), &a) << "glyphs are cached";
}

TEST(TextLabel, AlignmentPlacesTheTextInsideTheRectangle) {
    UiWorld w;
    // Rectangle 300 x 60 centred: -150..150 x -30..30 in its own space.
    struct Case {
        TextAnchor anchor;
        int column, row;  // 0 left/top, 1 centre, 2 right/bottom
    };
    const Case cases[] = {{TextAnchor::UpperLeft, 0, 0},   {TextAnchor::MiddleCenter, 1, 1},
                          {TextAnchor::LowerRight, 2, 2},  {TextAnchor::MiddleRight, 2, 1},
                          {TextAnchor::UpperCenter, 1, 0}, {TextAnchor::LowerLeft, 0, 2}};
    for (const Case& c : cases) {
        Text* t = Label(w, "Level 12", c.anchor);
        const Extent e = Measure(t->LayOut(1));
        SCOPED_TRACE(ToString(c.anchor));
        ASSERT_GT(e.maxX, e.minX);
        if (c.column == 0) {
            EXPECT_NEAR(e.minX, -150, 3);
        }
        if (c.column == 1) {
            EXPECT_NEAR((e.minX + e.maxX) / 2, 0, 3);
        }
        if (c.column == 2) {
            EXPECT_NEAR(e.maxX, 150, 3);
        }
        if (c.row == 0) {
            EXPECT_NEAR(e.maxY, 30, 6);
        }
        if (c.row == 2) {
            // "Level 12" has no letter below the baseline, so its ink stops short of the edge by
            // the room kept for descenders; hence the widest tolerance.
            EXPECT_NEAR(e.minY, -30, 8);
        }
        EXPECT_GE(e.minY, -30 - 1);
        EXPECT_LE(e.maxY, 30 + 1);
        Destroy(t->gameObject());
        w.Frame();
    }
}

TEST(TextLabel, LongTextWrapsAtTheWidthUnlessOverflowIsAllowed) {
    UiWorld w;
    Text* t =
        Label(w, "the quick brown fox jumps over the lazy dog", TextAnchor::UpperLeft, {200, 200});
    const auto wrapped = t->LayOut(1);
    const Extent e1 = Measure(wrapped);
    EXPECT_GT(e1.maxY - e1.minY, 2 * 24) << "at least three lines";
    // The rectangle is 200 wide about its centre, so its right edge is at 100; the extra unit
    // allows for rounding.
    for (const auto& g : wrapped) EXPECT_LE(g.rect.x + g.rect.width, 100 + 1);
    // The same label is laid out again, so the new mode must show in the next layout. From the
    // left edge at -100, passing 300 means a line over 400 long.
    t->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    const Extent e = Measure(t->LayOut(1));
    EXPECT_GT(e.maxX, 300);
    EXPECT_LT(e.maxY - e.minY, 30);
}

TEST(TextLabel, KeepsItsSizeInInterfaceUnitsAtAnyPixelDensity) {
    UiWorld w;
    Text* t = Label(w, "Coins 250", TextAnchor::MiddleLeft);
    const Extent one = Measure(t->LayOut(1));
    // Three pixels to a unit must change only the glyphs' detail; quads returned in pixels would
    // come out three times as wide.
    const Extent three = Measure(t->LayOut(3));
    EXPECT_NEAR(one.maxX - one.minX, three.maxX - three.minX, 3);
    EXPECT_NEAR(t->preferredSize(1).x, t->preferredSize(3).x, 3);
    EXPECT_GT(t->preferredSize(1).x, 50);
}

TEST(TextLabel, Utf8IsDecodedAndBadBytesBecomeReplacementCharacters) {
    // One, two and three bytes in turn: C3 A9 gives 3 * 64 + 0x29 = 0xE9, and E2 82 AC gives
    // 0x2000 + 0x80 + 0x2C = 0x20AC.
    EXPECT_EQ(DecodeUtf8("A\xC3\xA9\xE2\x82\xAC"), (std::u32string{U'A', U'\u00E9', U'\u20AC'}));
    // The literal is split because b is a hex digit and would be read as part of the escape. One
    // bad byte costs one replacement character, and decoding resumes at the next byte.
    EXPECT_EQ(DecodeUtf8("\xFF"
                         "b"),
              (std::u32string{U'\uFFFD', U'b'}));
}
