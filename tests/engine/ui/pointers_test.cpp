// Several pointers at once, as a phone's fingers and a laptop's mouse give
// them: each pointer's press, drag and release reach the element it went down
// on and no other, whatever the other pointers do meanwhile.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "ui_test_world.h"

using namespace engine;
using namespace engine::ui;
using namespace engine::uitest;

namespace {

// The pad, the button callbacks and the test loop all append here, so the order of the entries is
// the order in which things were heard.
std::vector<std::string> g_log;

// A drag area (a joystick's, say) that logs what it hears, with the pointer's id.
struct Pad : Component, IPointerDownHandler, IDragHandler, IPointerUpHandler {
    void OnPointerDown(PointerEventData& e) override {
        g_log.push_back("Pad.down#" + std::to_string(e.pointerId));
    }
    void OnDrag(PointerEventData& e) override {
        // Only x is logged, cut to a whole number, so a case can spell a move to (260, 300) as
        // "Pad.drag#0 260".
        g_log.push_back("Pad.drag#" + std::to_string(e.pointerId) + " " +
                        std::to_string(static_cast<int>(e.position.x)));
    }
    void OnPointerUp(PointerEventData& e) override {
        g_log.push_back("Pad.up#" + std::to_string(e.pointerId));
    }
};

// Who moves: the mouse's button, or a touch-screen finger by its number.
enum class By { Mouse, Finger };
// A case names fingers by the number the touch screen gives them. The pointer id that the pad logs
// is chosen by Input and can differ from it.
struct Step {
    By by;
    int finger;  // for By::Finger
    PointerPhase phase;
    Vec2 at;
};
Step Finger(int n, PointerPhase phase, Vec2 at) {
    return {By::Finger, n, phase, at};
}
Step Mouse(PointerPhase phase, Vec2 at) {
    return {By::Mouse, 0, phase, at};
}
constexpr auto Down = PointerPhase::Down;
// The same phase serves a pressed pointer and a hovering mouse; PointerIds pushes it with no
// button down.
constexpr auto Move = PointerPhase::Drag;
constexpr auto Up = PointerPhase::Up;

// On a 1280 x 720 screen: the pad is the left half; PLAY is 200 x 100 around
// (1000, 500), SHOP around (1000, 200).
constexpr Vec2 kPlay{1000, 500};
constexpr Vec2 kShop{1000, 200};

struct Case {
    const char* what;
    std::vector<Step> steps;  // one frame each
    // The pad's events, the buttons' clicks, and "PLAY.held" / "PLAY.free"
    // whenever PLAY's pressed look changes.
    std::vector<std::string> log;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case. A
// failing parameter is then printed as its sentence instead of as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class PointersApart : public ::testing::TestWithParam<Case> {};

TEST_P(PointersApart, EachPointerReachesOnlyWhatItWentDownOn) {
    // The log is a global that outlives each case, so the entries of the case before would
    // otherwise be compared too.
    g_log.clear();
    UiWorld w;
    // Anchors from (0, 0) to (0.5, 1) with no extra size stretch the pad over x 0 to 640. Its
    // default Image is what catches the pointer.
    w.Element(w.root, "Pad", {{0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}})->AddComponent<Pad>();
    // Anchored to the bottom-left corner with a central pivot, a button has its anchored position
    // equal to the screen point of its centre. PLAY thus covers x 900 to 1100 and y 450 to 550,
    // and the point (700, 500) used below is outside both it and the pad.
    auto button = [&](const char* name, Vec2 centre) {
        GameObject* go =
            w.Element(w.root, name, {{0, 0}, {0, 0}, {0.5f, 0.5f}, centre, {200, 100}});
        auto* b = go->AddComponent<Button>();
        // The callback keeps only the pointer to the name, which works because both callers pass
        // string literals.
        b->onClick.AddListener([name] { g_log.push_back(std::string(name) + ".click"); });
        return b;
    };
    Button* play = button("PLAY", kPlay);
    button("SHOP", kShop);
    w.Frame();

    // The look last written to the log, so that only a change adds an entry. It is compared after
    // the step, which is why a lift over PLAY gives "PLAY.click" first and "PLAY.free" second.
    bool held = false;
    for (const Step& s : GetParam().steps) {
        // Starts a fresh list of events but keeps the held pointers, so a press lasts over the
        // frames until its own Up. It must come before the push, or the event would be dropped
        // before the step sees it.
        Input::NewFrame();
        if (s.by == By::Mouse)
            Input::PushMouse(s.phase, s.at);
        else
            Input::PushFinger(s.finger, s.phase, s.at);
        w.rt.Step(0.02f);
        if (play->isPressed() != held) {
            held = play->isPressed();
            g_log.push_back(held ? "PLAY.held" : "PLAY.free");
        }
    }
    EXPECT_EQ(g_log, GetParam().log);
    // This guards the table as well: a case whose steps forget an Up fails here even when its log
    // matches.
    EXPECT_TRUE(Input::heldPointers().empty()) << "every case lifts what it pressed";
}

// The number after # is the pointer id, the lowest one free at the press, not the finger's number.
// In the third case finger 0 lifts and finger 2 then goes down, so the pad logs "Pad.down#0" twice
// for two different fingers. When the mouse presses first it takes id 0 and the finger on PLAY
// gets 1. The logs fix the order of the entries, not the frame each belongs to, and SHOP's pressed
// look is not logged.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointersApart,
    ::testing::Values(
        Case{"a second finger taps a button while the first drags the pad",
             {Finger(0, Down, {200, 300}), Finger(0, Move, {260, 300}), Finger(1, Down, kPlay),
              Finger(0, Move, {300, 300}), Finger(1, Up, kPlay), Finger(0, Move, {320, 300}),
              Finger(0, Up, {320, 300})},
             {"Pad.down#0", "Pad.drag#0 260", "PLAY.held", "Pad.drag#0 300", "PLAY.click",
              "PLAY.free", "Pad.drag#0 320", "Pad.up#0"}},
        Case{"a second finger down and up on the pad is its own pointer there",
             {Finger(0, Down, {200, 300}), Finger(1, Down, {400, 300}), Finger(0, Move, {260, 300}),
              Finger(1, Up, {400, 300}), Finger(0, Move, {300, 300}), Finger(0, Up, {300, 300})},
             {"Pad.down#0", "Pad.down#1", "Pad.drag#0 260", "Pad.up#1", "Pad.drag#0 300",
              "Pad.up#0"}},
        Case{"the first finger lifts while the second holds a button; a new finger takes id 0",
             {Finger(0, Down, {200, 300}), Finger(1, Down, kPlay), Finger(0, Up, {200, 300}),
              Finger(2, Down, {100, 100}), Finger(1, Up, kPlay), Finger(2, Up, {100, 100})},
             {"Pad.down#0", "PLAY.held", "Pad.up#0", "Pad.down#0", "PLAY.click", "PLAY.free",
              "Pad.up#0"}},
        Case{"a finger lifted outside its button clicks nothing; the other's press stands",
             {Finger(0, Down, kPlay), Finger(1, Down, kShop), Finger(0, Move, {700, 500}),
              Finger(0, Up, {700, 500}), Finger(1, Up, kShop)},
             {"PLAY.held", "PLAY.free", "SHOP.click"}},
        Case{"a finger lifted over the other finger's button clicks neither",
             {Finger(0, Down, kPlay), Finger(1, Down, kShop), Finger(0, Move, kShop),
              Finger(0, Up, kShop), Finger(1, Up, kShop)},
             {"PLAY.held", "PLAY.free", "SHOP.click"}},
        Case{"two fingers on one button click it once, held until its own finger lifts",
             {Finger(0, Down, kPlay), Finger(1, Down, kPlay), Finger(1, Up, kPlay),
              Finger(0, Up, kPlay)},
             {"PLAY.held", "PLAY.click", "PLAY.free"}},
        Case{"the mouse drags the pad while a finger taps a button",
             {Mouse(Down, {200, 300}), Finger(0, Down, kPlay), Mouse(Move, {260, 300}),
              Finger(0, Up, kPlay), Mouse(Up, {260, 300})},
             {"Pad.down#0", "PLAY.held", "Pad.drag#0 260", "PLAY.click", "PLAY.free", "Pad.up#0"}},
        Case{"a finger drags the pad while the mouse clicks a button",
             {Finger(0, Down, {200, 300}), Mouse(Down, kShop), Finger(0, Move, {260, 300}),
              Mouse(Up, kShop), Finger(0, Up, {260, 300})},
             {"Pad.down#0", "Pad.drag#0 260", "SHOP.click", "Pad.up#0"}},
        Case{"the mouse and a finger on one button click it once",
             {Mouse(Down, kPlay), Finger(3, Down, kPlay), Mouse(Up, kPlay), Finger(3, Up, kPlay)},
             {"PLAY.held", "PLAY.click", "PLAY.free"}}));

// Follows the ids through one sequence: finger 7 takes 0, the mouse 1 and finger 9 takes 2; finger
// 7 lifts and finger 4 gets the freed 0. No frame is stepped, as the push calls themselves return
// the ids.
TEST(PointerIds, TheMouseAndFingersTakeTheLowestFreeIdAndKeepIt) {
    Runtime rt;
    Input::NewFrame();
    EXPECT_EQ(Input::PushMouse(Move, {5, 5}), -1) << "a hovering mouse holds no pointer";
    EXPECT_EQ(Input::PushFinger(7, Down, {10, 10}), 0);
    EXPECT_EQ(Input::PushMouse(Down, {20, 20}), 1);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::PushFinger(9, Down, {30, 30}), 2);
    // The lift still reports the id the finger had; only later presses may take it over.
    EXPECT_EQ(Input::PushFinger(7, Up, {11, 11}), 0);
    EXPECT_EQ(Input::PushMouse(Move, {21, 21}), 1);
    EXPECT_EQ(Input::PushFinger(4, Down, {40, 40}), 0) << "the first finger's id is free again";
    EXPECT_EQ(Input::PushFinger(8, Move, {0, 0}), -1) << "a finger never seen down";
    // An assertion that stops the test, because the next line indexes the list. The list is not
    // sorted by id: its first entry is the mouse with id 1, while id 0 belongs to finger 4. Use
    // GetHeldPointer to look up by id.
    ASSERT_EQ(Input::heldPointers().size(), 3u);
    EXPECT_EQ(Input::heldPointers()[0].device, PointerDevice::Mouse);
    // The position follows the moves while the press position stays where the button went down,
    // here (21, 21) against (20, 20).
    EXPECT_EQ(Input::GetHeldPointer(1)->position, Vec2(21, 21));
    EXPECT_EQ(Input::GetHeldPointer(1)->pressPosition, Vec2(20, 20));
    EXPECT_EQ(Input::GetHeldPointer(0)->device, PointerDevice::Finger);

    // Losing the focus lifts them all where they are.
    Input::NewFrame();
    // The new frame has dropped the earlier events, so the list afterwards holds just the three
    // lifts, for the mouse and fingers 9 and 4. Each lift carries the pointer's last position,
    // hence (21, 21) for the mouse.
    Input::ReleasePointers();
    EXPECT_TRUE(Input::heldPointers().empty());
    EXPECT_FALSE(Input::GetMouseButton(0));
    ASSERT_EQ(Input::pointerEvents().size(), 3u);
    for (const PointerEvent& e : Input::pointerEvents()) EXPECT_EQ(e.phase, Up);
    EXPECT_EQ(Input::pointerEvents()[0].position, Vec2(21, 21));
}

TEST(UiScrollRowPointers, ASecondFingerOnTheRowDoesNotMoveItWhileTheFirstDrags) {
    UiWorld w;
    // Centred on the screen, the view covers x 340 to 940 and y 260 to 460, so both fingers go
    // down inside it.
    GameObject* view =
        w.Element(w.root, "View", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 200}});
    view->AddComponent<RectMask2D>();
    // Fixed to the view's left edge and 1000 wide against the view's 600, the row has 400 units to
    // travel. The drags below use at most 150 of them, so clamping never cuts a move short.
    GameObject* content =
        w.Element(view, "Content", {{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {1000, 0}}, false);
    content->AddComponent<HorizontalLayoutGroup>();
    for (int i = 0; i < 5; ++i)
        w.Element(content, "Item" + std::to_string(i),
                  {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {200, 200}});
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->SetContent(RT(content));
    scroll->SetMovementType(MovementType::Clamped);
    // With inertia the row could go on moving between the events, and the exact offsets below
    // would no longer hold.
    scroll->SetInertia(false);
    w.Frame();
    // Read after a frame has laid out the row; the checks compare against this, not against zero.
    const float start = RT(content)->anchoredPosition().x;

    auto frame = [&](int finger, PointerPhase phase, Vec2 at) {
        Input::NewFrame();
        Input::PushFinger(finger, phase, at);
        w.rt.Step(0.02f);
    };
    frame(0, Down, {800, 360});
    frame(0, Move, {700, 360});  // the row follows: 100 to the left
    frame(1, Down, {500, 360});
    frame(1, Move, {300, 360});  // ignored: the first finger drags it
    // 800 to 700 is 100 to the left. Had the second finger's move from 500 to 300 counted, the row
    // would be off by up to 200 more.
    EXPECT_NEAR(RT(content)->anchoredPosition().x, start - 100, 1e-3f);
    frame(1, Up, {300, 360});
    frame(0, Move, {650, 360});
    // 800 to 650 makes 150 in all, so the second finger's press, move and lift leave no jump
    // behind.
    EXPECT_NEAR(RT(content)->anchoredPosition().x, start - 150, 1e-3f)
        << "the first finger still drags after the second lifts";
    frame(0, Up, {650, 360});
}

}  // namespace
