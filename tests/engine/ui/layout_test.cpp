/*
 * Checks where canvases, anchors and layout groups put elements, mostly by comparing screen
 * rectangles with numbers worked out by hand. Tests build a UiWorld, describe elements by anchors,
 * pivot, offset and size, then change the screen, the parent or the transform and measure again.
 * Some measure straight after a change and others run a frame first; the frame is needed where a
 * component or canvas has to react, as with a new screen size. Screen size and safe-area insets
 * are set through static calls, not on one world.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/button.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/portrait_rect.h"
#include "engine/ui/text.h"
#include "ui_test_world.h"

using namespace engine;
using namespace engine::ui;
using namespace engine::uitest;

namespace {
// Compares the bottom-left and top-right corners only, so it suits elements that are not rotated.
// It runs no frame itself: a caller that has not run one either is checking that the rectangle is
// up to date as soon as it is read.
void ExpectScreenRect(RectTransform& rt, Vec2 min, Vec2 max) {
    Vec3 c[4];
    rt.GetWorldCorners(c);
    EXPECT_NEAR(c[0].x, min.x, 1e-3f);
    EXPECT_NEAR(c[0].y, min.y, 1e-3f);
    EXPECT_NEAR(c[2].x, max.x, 1e-3f);
    EXPECT_NEAR(c[2].y, max.y, 1e-3f);
}
}  // namespace

// A match of 0 uses the width ratio and 1 the height ratio; between them the logarithms are
// blended. At 2160x1920 the ratios are 2 and 1, so a match of 0.5 gives 2^0.5 = 1.414, where a
// plain average would give 1.5.
TEST(CanvasScaler, BlendsWidthAndHeightRatiosOnALogScale) {
    struct Case {
        Vec2 screen;
        float match;
        float scale;
    };
    const Vec2 reference{1080, 1920};
    const Case cases[] = {
        {{540, 960}, 0.0f, 0.5f},
        {{540, 960}, 1.0f, 0.5f},
        {{2160, 1920}, 0.0f, 2.0f},
        {{2160, 1920}, 1.0f, 1.0f},
        {{2160, 1920}, 0.5f, std::sqrt(2.0f)},
        {{1080, 1920}, 0.3f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Canvas::ScaleForScreen(c.screen, reference, c.match), c.scale, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
}

TEST(CanvasScaler, OverlayCanvasCoversTheScreenInInterfaceUnits) {
    UiWorld w({1280, 720});
    w.canvas->SetScaleMode(ScaleMode::ScaleWithScreenSize);
    w.canvas->SetReferenceResolution({640, 360});
    w.Frame();
    EXPECT_FLOAT_EQ(w.canvas->scaleFactor(), 2.0f);
    // The rectangle is in interface units, 1280 / 2 by 720 / 2, so content laid out for the
    // reference size fits unchanged.
    EXPECT_EQ(RT(w.root)->rect().size(), Vec2(640, 360));
    // An element 50 units wide at 10 units from the corner covers 100 pixels from pixel 20.
    GameObject* e = w.Element(w.root, "E", {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50}});
    ExpectScreenRect(*RT(e), {20, 20}, {120, 120});
}

// A notch at the top of an upright phone and a gesture bar at its foot: a
// canvas that fits the safe area keeps its corner elements clear of them and
// its scale; one that does not still covers the whole screen.
TEST(CanvasSafeArea, ACanvasThatFitsTheSafeAreaKeepsItsCornersClearOfTheInsets) {
    UiWorld w({720, 1280});
    w.canvas->SetScaleMode(ScaleMode::ScaleWithScreenSize);
    w.canvas->SetReferenceResolution({360, 640});
    GameObject* topLeft = w.Element(w.root, "TL", {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {50, 20}});
    GameObject* bottomRight = w.Element(w.root, "BR", {{1, 0}, {1, 0}, {1, 0}, {0, 0}, {50, 20}});
    GameObject* stretched =
        w.Element(w.root, "All", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    // The insets are screen pixels, not interface units: at scale 2 the top one still takes 88 px,
    // which leaves 10..690 by 40..1192.
    Canvas::SetSafeAreaInsets({.left = 10, .top = 88, .right = 30, .bottom = 40});
    w.Frame();
    // The insets alone change nothing; the canvas must also ask to fit them. At scale 2 the 50 by
    // 20 element covers 100 by 40 px.
    ExpectScreenRect(*RT(topLeft), {0, 1240}, {100, 1280});
    w.canvas->SetFitSafeArea(true);
    w.Frame();
    // Taking the scale from the reduced width would give 680 / 360, about 1.89, and shrink every
    // element.
    EXPECT_FLOAT_EQ(w.canvas->scaleFactor(), 2.0f) << "the scale is the whole screen's";
    ExpectScreenRect(*RT(topLeft), {10, 1152}, {110, 1192});
    ExpectScreenRect(*RT(bottomRight), {590, 40}, {690, 80});
    ExpectScreenRect(*RT(stretched), {10, 40}, {690, 1192});
    // Insets taken away (a phone turned to a side without a notch).
    Canvas::SetSafeAreaInsets({});
    w.Frame();
    // Also leaves the static insets at zero for the tests that follow.
    ExpectScreenRect(*RT(stretched), {0, 0}, {720, 1280});
}

// A pill centred along the top on a landscape screen goes to the right, a row
// lower, when the phone stands upright, and comes back when it is turned again.
TEST(PortraitRect, AnElementTakesItsPortraitPlaceOnATallScreenAndItsOwnOnAWideOne) {
    UiWorld w({1280, 720});
    GameObject* pill =
        w.Element(w.root, "Pill", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -10}, {200, 50}});
    auto* portrait = pill->AddComponent<PortraitRect>();
    portrait->anchorMin = portrait->anchorMax = portrait->pivot = {1, 1};
    portrait->anchoredPosition = {-10, -70};
    // The portrait place then changes anchors, pivot and offset only, and the pill stays 200 by
    // 50.
    portrait->useSize = false;
    w.Frame();
    ExpectScreenRect(*RT(pill), {540, 660}, {740, 710});
    Input::SetScreenSize({720, 1280});
    w.Frame();
    EXPECT_TRUE(portrait->portraitApplied());
    // The right edge is 720 - 10 = 710 and the top 1280 - 70 = 1210.
    ExpectScreenRect(*RT(pill), {510, 1160}, {710, 1210});
    Input::SetScreenSize({1280, 720});
    w.Frame();
    // Going back depends on the landscape values having been kept when the portrait ones were
    // applied.
    ExpectScreenRect(*RT(pill), {540, 660}, {740, 710});
}

TEST(RectTransformLayout, ResizingAParentKeepsChildrenOnTheirAnchors) {
    UiWorld w;
    GameObject* panel =
        w.Element(w.root, "Panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200}});
    GameObject* corner = w.Element(panel, "Corner", {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}});
    ExpectScreenRect(*RT(corner), {440 + 400 - 60, 260 + 200 - 60}, {440 + 390, 260 + 190});
    // No frame follows, so the child's rectangle has to be worked out again from the new parent
    // size when it is read.
    RT(panel)->SetSizeDelta({600, 300});
    // The panel now spans 340..940 x 210..510; the child rides its top-right corner.
    ExpectScreenRect(*RT(corner), {940 - 60, 510 - 60}, {930, 500});
    EXPECT_EQ(RT(corner)->anchoredPosition(), Vec2(-10, -10));
}

TEST(RectTransformLayout, MovingTheTransformIsReadBackAsAnAnchoredPosition) {
    UiWorld w;
    GameObject* e = w.Element(w.root, "E", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, {50, 50}});
    e->transform().SetPosition({300, 250, 0});  // as a position tween would
    // The anchors are at the canvas's bottom-left corner and the scale is 1, so the offset equals
    // the position of the pivot, here the element's centre.
    EXPECT_NEAR(RT(e)->anchoredPosition().x, 300, 1e-3f);
    EXPECT_NEAR(RT(e)->anchoredPosition().y, 250, 1e-3f);
    w.Frame();
    // The frame must not put the element back at its old offset of 100.
    EXPECT_NEAR(e->transform().position().x, 300, 1e-3f);
}

TEST(RectTransformLayout, StretchedAnchorsAddTheSizeDeltaToTheAnchorSpan) {
    UiWorld w;
    GameObject* bar = w.Element(w.root, "Bar", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {-40, 80}});
    EXPECT_EQ(RT(bar)->rect().size(), Vec2(1240, 80));
    RT(bar)->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 1000);
    // The width asked for is stored as its difference from the anchor span, 1000 - 1280 = -280,
    // and the height is left alone. The centred pivot takes an equal amount off both ends.
    EXPECT_EQ(RT(bar)->sizeDelta(), Vec2(-280, 80));
    ExpectScreenRect(*RT(bar), {140, 0}, {1140, 80});
}

TEST(HorizontalLayoutGroup, PlacesChildrenSideBySideInsideThePadding) {
    UiWorld w;
    GameObject* row = w.Element(w.root, "Row", {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {800, 200}}, false);
    auto* group = row->AddComponent<HorizontalLayoutGroup>();
    // The order is left, right, top, bottom: the first value moves the first child to x = 20, and
    // the right side adds nothing to the preferred width.
    group->SetPadding({20, 0, 10, 10});
    group->SetSpacing(10);
    group->SetChildAlignment(VerticalAlignment::Middle);
    const float widths[] = {100, 50, 100};
    GameObject* kids[3];
    for (int i = 0; i < 3; ++i)
        kids[i] = w.Element(row, "Kid" + std::to_string(i),
                            {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {widths[i], 80}});
    GameObject* hidden = w.Element(row, "Hidden", {});
    hidden->SetActive(false);  // inactive children take no place
    EXPECT_FLOAT_EQ(group->preferredWidth(), 20 + 100 + 10 + 50 + 10 + 100);
    w.Frame();
    // Each left edge is the previous one plus that child's width and the spacing: 20 + 100 + 10 =
    // 130, then 130 + 50 + 10 = 190. The children's own centre anchors have no say in it.
    const float lefts[] = {20, 130, 190};
    for (int i = 0; i < 3; ++i) {
        Vec3 c[4];
        RT(kids[i])->GetWorldCorners(c);
        EXPECT_NEAR(c[0].x, lefts[i], 1e-3f) << i;
        // Middle of the inner 180 units below the 10-unit top padding, from the screen's top.
        EXPECT_NEAR(c[1].y, 720 - 10 - 50, 1e-3f) << i;
    }
}

TEST(RectTransformLayout, InstantiatedElementKeepsItsRectangleAndLooks) {
    UiWorld w;
    GameObject* row = w.Element(w.root, "Row", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {800, 200}}, false);
    GameObject* original =
        w.Element(w.root, "Element", {{0, 1}, {0, 1}, {0.5f, 0.5f}, {40, -30}, {120, 60}});
    auto* image = original->GetComponent<ui::Image>();
    image->SetSprite(Sprite::Find("RoundedRect"));
    image->SetColor({0.2f, 0.6f, 1, 0.8f});
    image->SetType(ui::Image::Type::Filled);
    image->SetFillAmount(0.25f);
    GameObject* label =
        w.Element(original, "Price", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, false);
    auto* text = label->AddComponent<Text>();
    text->SetText("100$");
    text->SetAlignment(TextAnchor::MiddleCenter);
    original->AddComponent<Button>()->SetInteractable(false);

    // The anchors and offset are copied as they are, so the same numbers give a different place
    // under the new parent.
    GameObject* copy = Instantiate(*original, row);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(RT(copy)->anchoredPosition(), Vec2(40, -30));
    EXPECT_EQ(RT(copy)->sizeDelta(), Vec2(120, 60));
    EXPECT_EQ(RT(copy)->anchorMin(), Vec2(0, 1));
    // Laid out in its new parent: 40 units right of and 30 below the row's top-left corner.
    EXPECT_NEAR(RT(copy)->position().x, 40, 1e-3f);
    // The row's top is at 200, and the pivot sits 30 below it.
    EXPECT_NEAR(RT(copy)->position().y, 170, 1e-3f);
    auto* copiedImage = copy->GetComponent<ui::Image>();
    EXPECT_EQ(copiedImage->sprite(), image->sprite());
    EXPECT_EQ(copiedImage->color(), image->color());
    EXPECT_EQ(copiedImage->type(), ui::Image::Type::Filled);
    EXPECT_FLOAT_EQ(copiedImage->fillAmount(), 0.25f);
    EXPECT_EQ(copy->Find("Price")->GetComponent<Text>()->text(), "100$");
    EXPECT_EQ(copy->Find("Price")->GetComponent<Text>()->alignment(), TextAnchor::MiddleCenter);
    EXPECT_FALSE(copy->GetComponent<Button>()->interactable());
    // The copied button must point at the copy's own image; still pointing at the original's, it
    // would tint the wrong element.
    EXPECT_EQ(copy->GetComponent<Button>()->targetGraphic(), copiedImage);
}
