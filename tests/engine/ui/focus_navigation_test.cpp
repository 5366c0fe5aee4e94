// Keyboard and gamepad menus: what a finger could press is what the keys reach.
#include "engine/ui/focus_navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "tests/engine/ui/ui_test_world.h"

namespace engine::uitest {
namespace {

// Areas decide where the focus starts: Wide has 700 x 90 = 63000, Middle 24000, and the outer two
// 16000 each. Changing a size or position here can change the expected names in the tests below.
struct Menu : UiWorld {
    // A row of three buttons over a fourth, wide one:
    //   [left] [middle] [right]
    //       [     wide      ]
    Menu() {
        left = MakeButton(root, "Left", {-300, 100}, {160, 100});
        middle = MakeButton(root, "Middle", {0, 100}, {200, 120});
        right = MakeButton(root, "Right", {300, 100}, {160, 100});
        wide = MakeButton(root, "Wide", {0, -150}, {700, 90});
        // Lays the buttons out before a test reads the focus or presses a key.
        Frame();
    }
    Button* MakeButton(GameObject* parent, const std::string& name, Vec2 at, Vec2 size) {
        GameObject* go = Element(parent, name, {.position = at, .size = size});
        auto* b = go->AddComponent<Button>();
        // The name is copied into the listener because the parameter is gone once this returns.
        // The captured this means a Menu must stay where it was built.
        b->onClick.AddListener([this, name] { clicks.push_back(name); });
        return b;
    }
    // One step with the key down and one with it up, so that the next call is a new press and not
    // the same key held. The enum is written engine::Key because inside this struct the plain name
    // means this method.
    void Key(engine::Key k) {
        Input::NewFrame();
        Input::SetKey(k, true);
        rt.Step(0.02f);
        Input::NewFrame();
        Input::SetKey(k, false);
        rt.Step(0.02f);
    }
    void Pad(PadButton b) {
        Input::NewFrame();
        Input::SetPadButton(b, true);
        rt.Step(0.02f);
        Input::NewFrame();
        Input::SetPadButton(b, false);
        rt.Step(0.02f);
    }
    // An empty string stands for no focus, so a missing focus shows up as a failed comparison
    // instead of a null access.
    std::string Focused() const {
        Button* b = FocusNavigation::focused();
        return b ? b->gameObject()->name() : "";
    }
    Button *left, *middle, *right, *wide;
    std::vector<std::string> clicks;
};

TEST(FocusNavigation, StartsOnTheLargestButtonAndShowsItOnTheFirstKey) {
    Menu m;
    EXPECT_EQ(m.Focused(), "Wide");
    EXPECT_FALSE(FocusNavigation::highlightShown()) << "no outline before a key is used";
    // Middle lies above Wide, so a key that moved at once would end there; the focus staying on
    // Wide shows that the press was spent on the outline.
    m.Key(Key::Up);
    EXPECT_EQ(m.Focused(), "Wide") << "the first key only shows where the focus is";
    EXPECT_TRUE(FocusNavigation::highlightShown());
    // This point is on none of the buttons: any touch hides the outline, not just one that presses
    // something.
    m.Pointer(PointerPhase::Down, {10, 10});
    m.Pointer(PointerPhase::Up, {10, 10});
    EXPECT_FALSE(FocusNavigation::highlightShown()) << "a finger hides the outline";
}

// The steps build on one another, each starting from the focus the last one left. The final one
// goes up from Wide to Middle, straight above it, and not back to Left, where the focus had come
// from.
TEST(FocusNavigation, MovesToTheNearestButtonInTheDirection) {
    struct Step {
        std::function<void(Menu&)> press;
        const char* focused;
    };
    const std::vector<Step> walk = {
        {[](Menu& m) { m.Key(Key::Up); }, "Wide"},  // shows
        {[](Menu& m) { m.Key(Key::Up); }, "Middle"},
        {[](Menu& m) { m.Key(Key::Right); }, "Right"},
        {[](Menu& m) { m.Key(Key::D); }, "Right"},  // nothing further right
        {[](Menu& m) { m.Key(Key::A); }, "Middle"},
        {[](Menu& m) { m.Pad(PadButton::DpadLeft); }, "Left"},
        {[](Menu& m) { m.Key(Key::S); }, "Wide"},
        {[](Menu& m) { m.Pad(PadButton::DpadUp); }, "Middle"},
    };
    Menu m;
    for (size_t i = 0; i < walk.size(); ++i) {
        walk[i].press(m);
        EXPECT_EQ(m.Focused(), walk[i].focused) << "step " << i;
    }
    EXPECT_TRUE(m.clicks.empty()) << "moving presses nothing";
}

TEST(FocusNavigation, TheStickMovesOnceAndRepeatsWhileHeld) {
    Menu m;
    m.Key(Key::Up);  // shows the focus on Wide
    Input::NewFrame();
    // The stick's y points up. It is set once and holds its value over the following frames, which
    // is what makes it count as held.
    Input::SetGamepad(true, {0, 0.9f});
    m.rt.Step(0.02f);
    EXPECT_EQ(m.Focused(), "Middle");
    // The larger axis wins, so the slight upward tilt of 0.1 is ignored and this counts as right.
    Input::SetGamepad(true, {0.9f, 0.1f});
    for (int i = 0; i < 5; ++i) m.Frame();
    EXPECT_EQ(m.Focused(), "Right") << "a new direction steps at once";
    Input::SetGamepad(true, {-0.9f, 0});
    m.Frame();
    EXPECT_EQ(m.Focused(), "Middle");
    // The cast rounds down, so the spare frames make sure the delay has run out. Repeating too
    // often would do no harm here, as nothing lies to the left of Left.
    const int frames = static_cast<int>(FocusNavigation::kRepeatDelay / 0.02f) + 2;
    for (int i = 0; i < frames; ++i) m.Frame();
    EXPECT_EQ(m.Focused(), "Left") << "held, it repeats";
    // Input is global, so a stick left tilted would go on steering the next test's menu.
    Input::SetGamepad(false, {0, 0});
}

// Unlike a direction key, a submit key acts on its very first press: it shows the outline and
// clicks in one go. A new Menu for each key makes every press a first one.
TEST(FocusNavigation, SubmitKeysClickTheFocusedButton) {
    for (auto press : std::vector<std::function<void(Menu&)>>{
             [](Menu& m) { m.Key(Key::Enter); }, [](Menu& m) { m.Key(Key::Space); },
             [](Menu& m) { m.Pad(PadButton::A); }}) {
        Menu m;
        press(m);
        EXPECT_EQ(m.clicks, std::vector<std::string>{"Wide"});
        EXPECT_TRUE(FocusNavigation::highlightShown());
    }
}

TEST(FocusNavigation, NothingToNavigateLeavesTheKeysToTheGame) {
    Menu m;
    for (Button* b : {m.left, m.middle, m.right, m.wide}) b->gameObject()->SetActive(false);
    m.Frame();
    EXPECT_TRUE(FocusNavigation::Candidates().empty());
    // Stepped by hand because the flag covers a single frame; Key() would run the release frame
    // too, and the check would then look at the wrong one.
    Input::NewFrame();
    Input::SetKey(Key::Enter, true);
    m.rt.Step(0.02f);
    EXPECT_FALSE(FocusNavigation::tookInputThisFrame());
    EXPECT_EQ(FocusNavigation::focused(), nullptr);
    // Releases the key in the global input state so that the next test does not begin with Enter
    // held.
    Input::SetKey(Key::Enter, false);
}

// Right is ruled out as not interactable and Left because hits pass through it. Wide comes ahead
// of Middle although it was made last, and the comparison depends on that order.
TEST(FocusNavigation, OnlyWhatAFingerCouldPressIsACandidate) {
    Menu m;
    m.right->SetInteractable(false);
    m.left->gameObject()->GetComponent<Graphic>()->SetRaycastTarget(
        false);  // a finger passes through it
    m.Frame();
    std::vector<std::string> names;
    for (Button* b : FocusNavigation::Candidates()) names.push_back(b->gameObject()->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Wide", "Middle"}));

    // A full-screen backdrop drawn over them hides them from fingers and keys;
    // the buttons on it are the menu now.
    GameObject* panel =
        m.Element(m.root, "Panel", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    Button* ok = m.MakeButton(panel, "Ok", {0, 0}, {200, 100});
    m.Frame();
    names.clear();
    for (Button* b : FocusNavigation::Candidates()) names.push_back(b->gameObject()->name());
    EXPECT_EQ(names, std::vector<std::string>{"Ok"});
    // The old focus is covered, so Enter has to go to Ok without any direction key being pressed
    // first.
    m.Key(Key::Enter);
    EXPECT_EQ(m.clicks, std::vector<std::string>{"Ok"});
    (void)ok;
}

TEST(FocusNavigation, BackPressesTheCancelButtonOrElseAButtonBackdrop) {
    Menu m;
    m.right->SetCancel(true);
    // Escape and the pad's B do the same thing, and both click Right although the focus is on
    // Wide.
    m.Key(Key::Escape);
    m.Pad(PadButton::B);
    EXPECT_EQ(m.clicks, (std::vector<std::string>{"Right", "Right"}));
    EXPECT_EQ(m.Focused(), "Wide") << "back does not move the focus";

    // No cancel button: a backdrop that is a button is a tap beside the panel.
    m.right->SetCancel(false);
    GameObject* panel =
        m.Element(m.root, "Backdrop", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    // The backdrop covers the whole screen and was added last, so it lies over the menu's buttons
    // and is what a finger would touch.
    panel->AddComponent<Button>()->onClick.AddListener([&] { m.clicks.push_back("Backdrop"); });
    m.clicks.clear();
    m.Key(Key::Escape);
    EXPECT_EQ(m.clicks, std::vector<std::string>{"Backdrop"});
}

// Moving right from the last visible item has to find one that is not yet a candidate, since the
// viewport clips it, and scroll it into view before it can be pressed.
TEST(FocusNavigation, AScrollingRowScrollsToTheNextButton) {
    UiWorld w;
    // A 350-wide viewport over a row of six 100-wide buttons, 120 apart: three show.
    GameObject* view = w.Element(w.root, "View", {.size = {350, 120}}, false);
    view->AddComponent<RectMask2D>();
    auto* scroll = view->AddComponent<ScrollRect>();
    GameObject* content = w.Element(
        view, "Content",
        {.anchorMin = {0, 0.5f}, .anchorMax = {0, 0.5f}, .pivot = {0, 0.5f}, .size = {720, 100}},
        false);
    scroll->SetContent(RT(content));
    scroll->SetViewport(RT(view));
    std::vector<std::string> clicks;
    // Items start at 10 + 120i: the third ends at 350, exactly on the viewport's edge, and the
    // fourth starts at 370, outside it. The last ends at 710 in a content 720 wide.
    for (int i = 0; i < 6; ++i) {
        const std::string name = "Item" + std::to_string(i);
        GameObject* item = w.Element(content, name,
                                     {.anchorMin = {0, 0.5f},
                                      .anchorMax = {0, 0.5f},
                                      .pivot = {0, 0.5f},
                                      .position = {10.0f + 120 * i, 0},
                                      .size = {100, 100}});
        item->AddComponent<Button>()->onClick.AddListener([&, name] { clicks.push_back(name); });
    }
    w.Frame();
    const auto press = [&](Key k) {
        Input::NewFrame();
        Input::SetKey(k, true);
        w.rt.Step(0.02f);
        Input::NewFrame();
        Input::SetKey(k, false);
        w.rt.Step(0.02f);
    };
    EXPECT_EQ(FocusNavigation::Candidates().size(), 3u) << "what the viewport shows";
    press(Key::Left);  // shows the focus
    const std::string first = FocusNavigation::focused()->gameObject()->name();
    // The buttons are all the same size, so size cannot choose between them and the first in the
    // row gets the focus.
    EXPECT_EQ(first, "Item0");
    for (int i = 0; i < 5; ++i) press(Key::Right);
    EXPECT_EQ(FocusNavigation::focused()->gameObject()->name(), "Item5");
    press(Key::Enter);
    EXPECT_EQ(clicks, std::vector<std::string>{"Item5"}) << "scrolled into view and pressed";
    const auto last = FocusNavigation::Candidates();
    EXPECT_NE(std::find(last.begin(), last.end(), FocusNavigation::focused()), last.end())
        << "the focused button lies inside the viewport";
    for (int i = 0; i < 5; ++i) press(Key::Left);
    EXPECT_EQ(FocusNavigation::focused()->gameObject()->name(), "Item0");
}

}  // namespace
}  // namespace engine::uitest
