/*
 * Checks which element a screen point lands on and what pointer input then does: hit areas, event
 * routing, button clicks and scroll drags. Apart from the listener test, which needs only the
 * event object, the tests build a UiWorld, hang elements under its canvas root, then ask
 * EventSystem::RaycastTop directly or feed pointer phases that step the world. Routing tests
 * attach recorders that append to one shared list, so they assert the order of events as well as
 * the receiver. Expected numbers assume a 1280 by 720 screen with y pointing up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/scroll_rect.h"
#include "ui_test_world.h"

using namespace engine;
using namespace engine::ui;
using namespace engine::uitest;

namespace {
// Lists are compared whole and in order, so a stray or repeated event fails a test just as a
// missing one does.
std::vector<std::string> g_events;

// Writes the name of the object that received the event, which need not be the element under the
// pointer: a press can travel up to an ancestor, and a drag can leave the element it began on.
struct Recorder : Component, IPointerDownHandler, IDragHandler, IPointerUpHandler {
    void OnPointerDown(PointerEventData&) override { g_events.push_back(name() + ".down"); }
    void OnDrag(PointerEventData& e) override {
        // The cast drops the decimals std::to_string prints for a float, giving "655" instead of
        // "655.000000".
        g_events.push_back(name() + ".drag " + std::to_string(static_cast<int>(e.position.x)));
    }
    void OnPointerUp(PointerEventData&) override { g_events.push_back(name() + ".up"); }
};

// Tests that attach a Recorder must use this fixture: the list is a global and would otherwise
// still hold the entries of an earlier test run in the same process.
class UiEvents : public ::testing::Test {
  protected:
    void SetUp() override { g_events.clear(); }
};
}  // namespace

// A rectangle's size is the span between its anchors plus the size given, and its pivot sits at
// the matching point of that span plus the offset. For the bottom bar the span is 1280, so the
// width is 1280 - 40 = 1240, centred on x = 640: 20 to 1260.
TEST(UiHitTest, AnchorsPivotsAndSizesPlaceTheHitArea) {
    struct Case {
        const char* what;
        ElementDef def;
        Vec2 min, max;  // expected screen rectangle
    };
    // The last case mixes both rules. Its anchors span 320 to 960, so it is 640 wide; the left
    // pivot plus 30 puts it at 350 to 990. Vertically the anchors meet at 360, the top pivot minus
    // 10 gives 350, and the height of 60 reaches down to 290.
    const Case cases[] = {
        {"bottom-left corner", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}}, {10, 20}, {110, 70}},
        {"top-right corner",
         {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}},
         {1170, 650},
         {1270, 700}},
        {"centre",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
         {540, 310},
         {740, 410}},
        {"bottom bar", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {-40, 80}}, {20, 0}, {1260, 80}},
        {"inset full screen",
         {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100}},
         {50, 50},
         {1230, 670}},
        {"stretched across the middle, top-left pivot",
         {{0.25f, 0.5f}, {0.75f, 0.5f}, {0, 1}, {30, -10}, {0, 60}},
         {350, 290},
         {990, 350}},
    };
    for (const Case& c : cases) {
        // A fresh world for each case keeps the previous case's element from being hit in this
        // one.
        UiWorld w;
        GameObject* e = w.Element(w.root, "E", c.def);
        w.Frame();
        SCOPED_TRACE(c.what);
        Vec3 corners[4];
        // Corner 0 is the bottom-left and corner 2 the top-right. They can be compared with pixels
        // directly because one world unit is one pixel on this canvas.
        RT(e)->GetWorldCorners(corners);
        EXPECT_NEAR(corners[0].x, c.min.x, 1e-3f);
        EXPECT_NEAR(corners[0].y, c.min.y, 1e-3f);
        EXPECT_NEAR(corners[2].x, c.max.x, 1e-3f);
        EXPECT_NEAR(corners[2].y, c.max.y, 1e-3f);
        // Half a pixel inside two opposite corners must hit and half a pixel outside must miss, so
        // an area that is shifted or wrongly sized fails even when the reported corners are right.
        EXPECT_EQ(EventSystem::RaycastTop(c.min + Vec2(0.5f, 0.5f)), e);
        EXPECT_EQ(EventSystem::RaycastTop(c.max - Vec2(0.5f, 0.5f)), e);
        EXPECT_EQ(EventSystem::RaycastTop(c.min - Vec2(0.5f, 0.5f)), nullptr);
        EXPECT_EQ(EventSystem::RaycastTop(c.max + Vec2(0.5f, 0.5f)), nullptr);
        // The right and top edges belong to the next pixel.
        EXPECT_EQ(EventSystem::RaycastTop({c.max.x, c.min.y + 1}), nullptr);
    }
}

// The panel's pivot is its own bottom-left corner, placed at the screen centre, so it covers
// 640..1040 by 360..560. The child sits in its bottom-right corner at 940..1040 by 360..460.
// Measuring the child's anchors from the panel's pivot as if that were its middle would put it
// elsewhere.
TEST(UiHitTest, ChildOfAPivotedParentIsLaidOutInTheParentsRectangle) {
    UiWorld w;
    GameObject* panel =
        w.Element(w.root, "Panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {400, 200}});
    GameObject* child = w.Element(panel, "Child", {{1, 0}, {1, 0}, {1, 0}, {0, 0}, {100, 100}});
    w.Frame();
    EXPECT_EQ(EventSystem::RaycastTop({1000, 400}), child);
    EXPECT_EQ(EventSystem::RaycastTop({900, 400}), panel);
    // Above the child's top edge at 460 but still inside the panel, so the hit falls through to
    // the parent.
    EXPECT_EQ(EventSystem::RaycastTop({1000, 470}), panel);
}

TEST(UiHitTest, ScaledAndRotatedElementsAreHitWhereTheyAreDrawn) {
    UiWorld w;
    GameObject* e =
        w.Element(w.root, "E", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}});
    // Doubling the scale about the centred pivot widens the half size from 50 to 100, so 90 px out
    // is a hit only if the scale counts.
    e->transform().SetLocalScale({2, 2, 1});
    w.Frame();
    EXPECT_EQ(EventSystem::RaycastTop({640 + 90, 360}), e);
    e->transform().SetLocalScale({1, 1, 1});
    // No frame is run after this change, so the hit test has to read the current transform rather
    // than one kept from the last step.
    e->transform().SetLocalEulerAngles({0, 0, 45});
    // The square's corner turned onto the axis reaches 70 px out; its old corner area is empty.
    EXPECT_EQ(EventSystem::RaycastTop({640 + 65, 360}), e);
    // Unrotated, this point would be inside, 45 being less than 50. Turned by 45 degrees the
    // square covers only |x| + |y| up to about 70.7, and here the sum is 90.
    EXPECT_EQ(EventSystem::RaycastTop({640 + 45, 360 + 45}), nullptr);
}

TEST_F(UiEvents, TopmostElementUnderThePointerReceivesTheDown) {
    UiWorld w;
    const ElementDef square{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}};
    GameObject* a = w.Element(w.root, "A", square);
    GameObject* b = w.Element(w.root, "B", square);  // later sibling: drawn over A
    a->AddComponent<Recorder>();
    b->AddComponent<Recorder>();
    w.Pointer(PointerPhase::Down, {640, 360});
    w.Pointer(PointerPhase::Up, {640, 360});
    EXPECT_EQ(g_events, (std::vector<std::string>{"B.down", "B.up"}));

    g_events.clear();
    // B stays active and on top, but hits now pass through it to A beneath.
    b->GetComponent<ui::Image>()->SetRaycastTarget(false);
    w.Pointer(PointerPhase::Down, {640, 360});
    EXPECT_EQ(g_events, (std::vector<std::string>{"A.down"}));
    w.Pointer(PointerPhase::Up, {640, 360});

    // A canvas of a higher sorting order is over the first whatever the order of creation.
    g_events.clear();
    GameObject* low = w.scene->CreateObject("LowCanvas");
    low->AddComponent<RectTransform>();
    auto* lowCanvas = low->AddComponent<Canvas>();
    lowCanvas->SetScaleMode(ScaleMode::ConstantPixelSize);
    // Created last but sorted lowest, so A must still win; creation order alone would have handed
    // the press to C.
    lowCanvas->SetSortingOrder(-1);
    w.Element(low, "C", square)->AddComponent<Recorder>();
    w.Pointer(PointerPhase::Down, {640, 360});
    EXPECT_EQ(g_events, (std::vector<std::string>{"A.down"}));
    w.Pointer(PointerPhase::Up, {640, 360});
    g_events.clear();
    lowCanvas->SetSortingOrder(5);
    w.Pointer(PointerPhase::Down, {640, 360});
    EXPECT_EQ(g_events, (std::vector<std::string>{"C.down"}));
}

// Icon is what the pointer hits, but it has no handler, so the event climbs its parents until an
// enabled one is found: Inner first, then Outer once Inner's recorder is switched off.
TEST_F(UiEvents, DownGoesToTheNearestAncestorWithAHandlerAndDisabledOnesAreSkipped) {
    UiWorld w;
    GameObject* outer =
        w.Element(w.root, "Outer", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 300}});
    GameObject* inner =
        w.Element(outer, "Inner", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}});
    GameObject* icon =
        w.Element(inner, "Icon", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50}});
    (void)icon;
    outer->AddComponent<Recorder>();
    auto* innerRec = inner->AddComponent<Recorder>();
    w.Pointer(PointerPhase::Down, {640, 360});
    w.Pointer(PointerPhase::Up, {640, 360});
    EXPECT_EQ(g_events, (std::vector<std::string>{"Inner.down", "Inner.up"}));
    g_events.clear();
    innerRec->SetEnabled(false);
    w.Pointer(PointerPhase::Down, {640, 360});
    w.Pointer(PointerPhase::Up, {640, 360});
    EXPECT_EQ(g_events, (std::vector<std::string>{"Outer.down", "Outer.up"}));
}

// The element that took the down keeps the pointer until the up, wherever it goes. The move to 645
// leaves no entry; the one to 655 is 15 px from the press and starts the drag, and the final up
// still reaches Knob though the pointer is far away.
TEST_F(UiEvents, DragsStartPastTheThresholdAndFollowThePointerAnywhere) {
    UiWorld w;
    GameObject* knob =
        w.Element(w.root, "Knob", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}});
    knob->AddComponent<Recorder>();
    w.Pointer(PointerPhase::Down, {640, 360});
    w.Pointer(PointerPhase::Drag, {645, 360});  // 5 px: below the 10 px threshold
    w.Pointer(PointerPhase::Drag, {655, 360});
    w.Pointer(PointerPhase::Drag, {1000, 100});  // far outside the knob
    w.Pointer(PointerPhase::Up, {1000, 100});
    EXPECT_EQ(g_events, (std::vector<std::string>{"Knob.down", "Knob.drag 655", "Knob.drag 1000",
                                                  "Knob.up"}));
}

TEST_F(UiEvents, TwoFingersAreTrackedApart) {
    UiWorld w;
    GameObject* left =
        w.Element(w.root, "L", {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {200, 200}});
    GameObject* right =
        w.Element(w.root, "R", {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0}, {200, 200}});
    left->AddComponent<Recorder>();
    right->AddComponent<Recorder>();
    // Both fingers are pushed by hand so that they land within one step; their events come out in
    // the order pushed.
    Input::NewFrame();
    Input::PushPointer({0, PointerPhase::Down, {100, 360}});
    Input::PushPointer({1, PointerPhase::Down, {1180, 360}});
    w.rt.Step(0.02f);
    Input::NewFrame();
    Input::PushPointer({1, PointerPhase::Up, {1180, 360}});
    // Finger 0 has moved 200 px and left L, which ends at x = 200. It must still report to L, and
    // finger 1 lifting just before must not end its press.
    Input::PushPointer({0, PointerPhase::Drag, {300, 360}});
    w.rt.Step(0.02f);
    EXPECT_EQ(g_events, (std::vector<std::string>{"L.down", "R.down", "R.up", "L.drag 300"}));
}

TEST(UiButton, ClickNeedsDownAndUpOnTheButtonWhileInteractable) {
    UiWorld w;
    GameObject* go =
        w.Element(w.root, "Play", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 80}});
    auto* button = go->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    w.Pointer(PointerPhase::Down, {640, 360});
    EXPECT_TRUE(button->isPressed());
    // The tint follows the state within the same step, so no extra frame is needed before reading
    // it.
    EXPECT_EQ(go->GetComponent<ui::Image>()->tint(), button->colors().pressedColor);
    w.Pointer(PointerPhase::Up, {640, 360});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(go->GetComponent<ui::Image>()->tint(), button->colors().normalColor);

    w.Pointer(PointerPhase::Down, {640, 360});
    // Letting go off the button ends the press without a click, so sliding away cancels it.
    w.Pointer(PointerPhase::Up, {100, 100});  // released elsewhere
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isPressed());

    button->SetInteractable(false);
    EXPECT_EQ(go->GetComponent<ui::Image>()->tint(), button->colors().disabledColor);
    w.Pointer(PointerPhase::Down, {640, 360});
    w.Pointer(PointerPhase::Up, {640, 360});
    EXPECT_EQ(clicks, 1);

    button->SetInteractable(true);
    // The press goes through as normal here; the count stays at 1 because nobody is listening any
    // more.
    button->onClick.RemoveAllListeners();
    w.Pointer(PointerPhase::Down, {640, 360});
    w.Pointer(PointerPhase::Up, {640, 360});
    EXPECT_EQ(clicks, 1);
}

// Changes made while the event is running are not treated alike: an added listener waits for the
// next Invoke, whereas a removed one that has not run yet is already skipped in the current one.
TEST(UiButton, ListenersAddedOrRemovedDuringAClickTakeEffectNextTime) {
    ButtonClickedEvent onClick;
    std::vector<int> calls;
    // Captured by reference because the first listener is registered before the second one's id
    // exists; the id is filled in before Invoke runs.
    int second = 0;
    onClick.AddListener([&] {
        calls.push_back(1);
        onClick.AddListener([&] { calls.push_back(3); });
        onClick.RemoveListener(second);
    });
    second = onClick.AddListener([&] { calls.push_back(2); });
    onClick.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1}));
    onClick.Invoke();
    // The second run calls 1 and the 3 added by the first run. The further 3 it adds has to wait
    // again, so only one appears.
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 3}));
}

// The view covers x = 340..940 and the content is 400 units wider than it, so the content's
// position runs from 0 down to -400. Normalized position is the distance moved over that 400.
TEST(UiScrollRow, DraggingMovesTheContentWithinItsEdgesAndDoesNotClickItsButtons) {
    UiWorld w;
    // A 600-unit viewport holding a row of five 200-unit elements.
    GameObject* view =
        w.Element(w.root, "View", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 200}});
    view->AddComponent<RectMask2D>();
    GameObject* content =
        w.Element(view, "Content", {{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {1000, 0}}, false);
    auto* row = content->AddComponent<HorizontalLayoutGroup>();
    (void)row;
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->SetContent(RT(content));
    scroll->SetMovementType(MovementType::Clamped);
    // With inertia the content could glide on after the release, and the exact positions below
    // would not hold.
    scroll->SetInertia(false);
    int clicks = 0;
    for (int i = 0; i < 5; ++i) {
        GameObject* item = w.Element(content, "Item" + std::to_string(i),
                                     {{0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {200, 200}});
        item->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    }
    w.Frame();
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0);
    // Element 3 sits outside the viewport (clipped): the pointer cannot reach it.
    EXPECT_EQ(EventSystem::RaycastTop({340 + 650, 360}), nullptr);

    w.Pointer(PointerPhase::Down, {640, 360});
    w.Pointer(PointerPhase::Drag, {540, 360});
    w.Pointer(PointerPhase::Drag, {440, 360});
    w.Pointer(PointerPhase::Up, {440, 360});
    // Item1 moved along with the pointer: it now spans 340..540 and is still under the release at
    // 440. The click is therefore dropped because a drag took place, not because the pointer left
    // the button.
    EXPECT_EQ(clicks, 0);
    // The full 200 px count, including the stretch below the drag threshold.
    EXPECT_NEAR(RT(content)->anchoredPosition().x, -200, 1e-3f);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.5f, 1e-4f);

    // Pulling far past the end stops at the last element.
    w.Pointer(PointerPhase::Down, {640, 360});
    w.Pointer(PointerPhase::Drag, {100, 360});
    w.Pointer(PointerPhase::Up, {100, 360});
    EXPECT_NEAR(RT(content)->anchoredPosition().x, -400, 1e-3f);

    // A tap without a drag still clicks.
    w.Pointer(PointerPhase::Down, {640, 360});
    w.Pointer(PointerPhase::Up, {640, 360});
    // With the content at -400, Item3 lies at 540..740, so this tap lands on a button that was
    // clipped at the start.
    EXPECT_EQ(clicks, 1);
}

// The camera is moved and tilted, so a hit test that took world coordinates for pixels would miss.
// The canvas keeps its 1280 by 720 rectangle, and points are carried through the camera to its
// plane.
TEST(UiHitTest, CameraCanvasIsHitWhereTheCameraSeesIt) {
    UiWorld w;
    GameObject* camGo = w.scene->CreateObject("Camera");
    camGo->transform().SetPosition({3, 1, -5});
    camGo->transform().SetEulerAngles({10, 20, 0});
    auto* cam = camGo->AddComponent<Camera>();
    w.canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    w.canvas->SetPlaneDistance(10);
    w.canvas->SetWorldCamera(cam);
    GameObject* centre =
        w.Element(w.root, "Centre", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}});
    GameObject* corner = w.Element(w.root, "Corner", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {50, 50}});
    // The canvas is placed before the camera during the frame, so hits and conversions come after
    // it.
    w.Frame();
    EXPECT_EQ(w.canvas->eventCamera(), cam);
    EXPECT_EQ(RT(w.root)->rect().size(), Vec2(1280, 720));
    // One interface unit covers one pixel on the plane the canvas sits on.
    EXPECT_EQ(EventSystem::RaycastTop({640 + 45, 360 - 45}), centre);
    EXPECT_EQ(EventSystem::RaycastTop({640 + 55, 360}), nullptr);
    EXPECT_EQ(EventSystem::RaycastTop({5, 45}), corner);
    EXPECT_EQ(EventSystem::RaycastTop({55, 20}), nullptr);
    Vec2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*RT(centre), {650, 340},
                                                                         cam, local));
    // The centred pivot is the local origin and appears at (640, 360), so (650, 340) is 10 right
    // and 20 down. The tolerance is wider than for an overlay canvas because the point passes
    // through the camera's projection.
    EXPECT_NEAR(local.x, 10, 0.05f);
    EXPECT_NEAR(local.y, -20, 0.05f);
    const Vec2 back = RectTransformUtility::WorldToScreenPoint(cam, RT(corner)->position());
    EXPECT_NEAR(back.x, 0, 0.05f);
    EXPECT_NEAR(back.y, 0, 0.05f);
}
