/*
 * Checks what the joystick variants read and where they draw base and knob. A Rig lays out the
 * canvas and the rectangles, Add puts one variant on them and runs its first frame, and fingers,
 * keys or a gamepad stick then drive it one frame at a time. Offsets are mostly given in radii of
 * the base, so a drag of 0.5 should read 0.5. Input is static state shared between tests, so
 * presses are fed in as new frames through the same few helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/joystick_variants.h"

using namespace engine;
using namespace engine::ui;
using game::AxisOptions;
using game::Joystick;

namespace {
// Screen 1280 x 720, canvas at scale 1. The joystick's area is 400 x 400 with
// its bottom-left corner at (100, 100); the base (radius 100) sits in its
// centre, (300, 300) on screen; the knob is 80 units wide.
constexpr Vec2 kCentre{300, 300};
// Half of the base's 200 units; at scale 1 it also turns radii into pixels.
constexpr float kRadius = 100;

// One scene with the rectangles in place but no joystick yet, so a test can change anchors or load
// settings before the first frame. The runtime is the first member, so it is there when the
// constructor creates the scene.
struct Rig {
    Runtime rt;
    Scene* scene = nullptr;
    Canvas* canvas = nullptr;
    GameObject* area = nullptr;
    RectTransform* background = nullptr;
    RectTransform* handle = nullptr;

    Rig() {
        Log::SetStderr(false);
        Input::SetScreenSize({1280, 720});
        scene = SceneManager::CreateScene("Joystick");
        GameObject* root = scene->CreateObject("Canvas");
        root->AddComponent<RectTransform>();
        canvas = root->AddComponent<Canvas>();
        canvas->SetScaleMode(ScaleMode::ConstantPixelSize);
        // With anchor and pivot at (0, 0), the position is the area's bottom-left corner.
        area = Rect(root, "Joystick", {0, 0}, {0, 0}, {100, 100}, {400, 400});
        area->GetComponent<ui::Image>()->SetColor({1, 1, 1, 0});  // invisible touch area
        background = Rect(area, "Background", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200})
                         ->GetComponent<RectTransform>();
        // Starts off-centre on purpose: anchored to the base's corner and shifted by 10, so a test
        // can see that the first frame centres it.
        handle = Rect(background->gameObject(), "Handle", {0, 0}, {0, 0}, {10, 10}, {80, 80})
                     ->GetComponent<RectTransform>();
    }
    ~Rig() { Log::SetStderr(true); }

    static GameObject* Rect(GameObject* parent, const char* name, Vec2 anchor, Vec2 pivot, Vec2 pos,
                            Vec2 size) {
        GameObject* go = parent->CreateChild(name);
        auto* rt = go->AddComponent<RectTransform>();
        // Both anchors are the same point, so the size delta is the rectangle's size whatever the
        // parent measures.
        rt->SetAnchors(anchor, anchor);
        rt->SetPivot(pivot);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        go->AddComponent<ui::Image>();
        return go;
    }

    // Both references are set before the frame runs, because starting the joystick already
    // arranges the base and the handle. The caller gets a joystick that has started.
    template <class T>
    T* Add() {
        auto* j = area->AddComponent<T>();
        j->background = background;
        j->handle = handle;
        Frame();  // first frame: Start
        return j;
    }
    // Each event gets a frame to itself, as pointer 0, so a down and a drag are handled one after
    // the other.
    void Pointer(PointerPhase phase, Vec2 position) {
        Input::NewFrame();
        Input::PushPointer({0, phase, position});
        rt.Step(0.02f);
    }
    void Frame() {
        Input::NewFrame();
        rt.Step(0.02f);
    }
    // A finger goes down at an offset from the base's centre, in radii.
    void Touch(Vec2 radii) { Pointer(PointerPhase::Down, kCentre + radii * kRadius); }
    // Lifts at the base's centre, wherever the finger was before; no drag is sent for the way
    // back.
    void Lift() { Pointer(PointerPhase::Up, kCentre); }
};

// Zero degrees points up and positive angles turn clockwise, hence sine for x and cosine for y. 30
// degrees at length 0.5 gives about (0.25, 0.43).
Vec2 AtDegreesRightOfUp(float degrees, float length) {
    const float a = glm::radians(degrees);
    return Vec2(std::sin(a), std::cos(a)) * length;
}
}  // namespace

TEST(Joystick, FirstFrameCentresTheHandleAndMakesSettingsNonNegative) {
    Rig rig;
    auto* j = rig.area->AddComponent<game::FixedJoystick>();
    j->background = rig.background;
    j->handle = rig.handle;
    // Loading follows this call, so the 0.2 expected below can only come from the loaded -0.2.
    j->SetDeadZone(0.1f);
    // Negative settings authored in a scene come back as their absolute values.
    nlohmann::json fields = {{"deadZone", -0.2}, {"handleRange", -1.5}};
    LoadComponent(*j, fields);
    rig.Frame();
    EXPECT_FLOAT_EQ(j->DeadZone(), 0.2f);
    EXPECT_FLOAT_EQ(j->HandleRange(), 1.5f);
    // The Rig anchored the handle at (0, 0), so these values prove that the first frame changed
    // them.
    EXPECT_EQ(rig.handle->anchorMin(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(rig.handle->anchorMax(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(rig.handle->pivot(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(rig.handle->anchoredPosition(), Vec2(0, 0));
    EXPECT_EQ(Joystick::Instance.Get(), j);
}

TEST(Joystick, NegativeSettingsAreStoredAsTheirAbsoluteValues) {
    Rig rig;
    auto* j = rig.Add<game::DynamicJoystick>();
    // No frame runs after the setters, so the sign has to be dropped when the value is stored, not
    // at start-up.
    j->SetDeadZone(-0.3f);
    j->SetHandleRange(-2);
    j->SetMoveThreshold(-1.5f);
    EXPECT_FLOAT_EQ(j->DeadZone(), 0.3f);
    EXPECT_FLOAT_EQ(j->HandleRange(), 2);
    EXPECT_FLOAT_EQ(j->MoveThreshold(), 1.5f);
}

TEST(Joystick, ADragOfExactlyTheDeadZoneReadsZeroAndJustBeyondPassesThrough) {
    Rig rig;
    auto* j = rig.Add<game::FixedJoystick>();
    j->SetDeadZone(0.25f);
    // 25 px over a radius of 100 is 0.25, which a float holds exactly, so the equal case is really
    // hit.
    rig.Touch({0.25f, 0});
    EXPECT_EQ(j->Direction(), Vec2(0, 0));
    EXPECT_EQ(rig.handle->anchoredPosition(), Vec2(0, 0));
    rig.Lift();
    rig.Touch({0.26f, 0});
    // Beyond the dead zone the value passes unchanged; it is not stretched to start again from 0.
    EXPECT_NEAR(j->Horizontal(), 0.26f, 1e-5f);
    EXPECT_EQ(j->Vertical(), 0);
}

TEST(Joystick, TwiceTheRadiusReadsLengthOneAndDrawsTheHandleAtHandleRange) {
    Rig rig;
    auto* j = rig.Add<game::FixedJoystick>();
    j->SetHandleRange(0.8f);
    // (3, 4) becomes (0.6, 0.8), so the touch is 120 px right and 160 px up from the centre, still
    // on the area.
    const Vec2 dir = glm::normalize(Vec2(3, 4));
    rig.Touch(dir * 2.0f);
    EXPECT_NEAR(glm::length(j->Direction()), 1, 1e-5f);
    EXPECT_NEAR(j->Horizontal(), dir.x, 1e-5f);
    EXPECT_NEAR(j->Vertical(), dir.y, 1e-5f);
    const Vec2 knob = rig.handle->anchoredPosition();
    // The handle range scales the drawing alone: the reading is 1 while the knob stands at 80
    // units.
    EXPECT_NEAR(glm::length(knob), 0.8f * kRadius, 1e-3f);
    EXPECT_NEAR(knob.x / glm::length(knob), dir.x, 1e-5f);
}

TEST(Joystick, HorizontalAxisIgnoresAStraightUpwardDrag) {
    Rig rig;
    auto* j = rig.Add<game::FixedJoystick>();
    j->SetAxisOptions(AxisOptions::Horizontal);
    // The unused axis is dropped for the knob too, not just for the reading.
    rig.Touch({0, 0.7f});
    EXPECT_EQ(j->Direction(), Vec2(0, 0));
    EXPECT_EQ(rig.handle->anchoredPosition(), Vec2(0, 0));
}

TEST(Joystick, BothSnapsGiveEightSectorsAroundTheCentre) {
    struct Case {
        float degrees;
        Vec2 reads;
    };
    // Either side of a diagonal: 10 degrees reads straight up, 30 reads both axes and 80 straight
    // right. A diagonal reads (1, 1), so a snapped direction can be longer than 1.
    const Case cases[] = {{30, {1, 1}},   {10, {0, 1}},   {80, {1, 0}},   {-30, {-1, 1}},
                          {135, {1, -1}}, {180, {0, -1}}, {-100, {-1, 0}}};
    Rig rig;
    auto* j = rig.Add<game::FixedJoystick>();
    j->SetSnapX(true);
    j->SetSnapY(true);
    for (const Case& c : cases) {
        rig.Touch(AtDegreesRightOfUp(c.degrees, 0.5f));
        EXPECT_EQ(j->Direction(), c.reads) << c.degrees << " degrees";
        // Snapping applies to reading only: the raw input keeps its length.
        EXPECT_NEAR(glm::length(j->RawInput()), 0.5f, 1e-4f);
        rig.Lift();
    }
}

TEST(Joystick, VerticalAxisWithSnapReadsExactlyPlusOrMinusOne) {
    Rig rig;
    auto* j = rig.Add<game::FixedJoystick>();
    j->SetAxisOptions(AxisOptions::Vertical);
    j->SetSnapY(true);
    // With x out of play the sign of y decides alone: 0.05 up beside 0.9 sideways reads 1, and
    // 0.01 down reads -1.
    const Vec2 drags[] = {{0.9f, 0.05f}, {-0.3f, 0.4f}, {0.2f, -0.01f}, {0, -1.5f}};
    const float expected[] = {1, 1, -1, -1};
    for (int i = 0; i < 4; ++i) {
        rig.Touch(drags[i]);
        EXPECT_EQ(j->Vertical(), expected[i]) << i;
        EXPECT_EQ(j->Horizontal(), 0) << i;
        rig.Lift();
    }
}

TEST(Joystick, Direction3DLiesOnTheGroundAndClearsOnLiftAndOnDisable) {
    Rig rig;
    auto* j = rig.Add<game::FixedJoystick>();
    rig.Touch({0.3f, -0.6f});
    // The vertical reading goes to z and y stays 0, so down on the stick is -z in the world.
    EXPECT_EQ(j->Direction3D(), Vec3(j->Horizontal(), 0, j->Vertical()));
    EXPECT_NEAR(j->Direction3D().z, -0.6f, 1e-5f);
    rig.Lift();
    EXPECT_EQ(j->Direction3D(), Vec3(0, 0, 0));
    EXPECT_EQ(rig.handle->anchoredPosition(), Vec2(0, 0));

    rig.Touch({0.5f, 0.5f});
    // The finger is still down here, and no frame runs before the checks, so disabling must clear
    // the reading and the knob by itself.
    j->SetEnabled(false);
    EXPECT_EQ(j->Direction3D(), Vec3(0, 0, 0));
    EXPECT_EQ(rig.handle->anchoredPosition(), Vec2(0, 0));
    // A disabled joystick hears no more of the finger.
    rig.Pointer(PointerPhase::Drag, kCentre + Vec2(90, 0));
    EXPECT_EQ(j->Direction3D(), Vec3(0, 0, 0));
}

TEST(Joystick, UseStartComesBeforeTheFirstDragStepAndUseEndBeforeClearing) {
    Rig rig;
    auto* j = rig.Add<game::FixedJoystick>();
    std::vector<std::string> log;
    // Records the state at the moment of the call. Two zeros show that the start event comes
    // before the finger's offset is applied to the input or the knob.
    j->OnUseStart.Add(&log, [&] {
        log.push_back("start " + std::to_string(glm::length(j->RawInput())) + " " +
                      std::to_string(glm::length(rig.handle->anchoredPosition())));
    });
    // The raw length of 0.5 shows that listeners can still read the last input when the use ends.
    j->OnUseEnd.Add(&log,
                    [&] { log.push_back("end " + std::to_string(glm::length(j->RawInput()))); });
    rig.Touch({0.5f, 0});
    EXPECT_NEAR(j->Horizontal(), 0.5f, 1e-5f);
    rig.Lift();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "start 0.000000 0.000000");
    EXPECT_EQ(log[1], "end 0.500000");

    rig.Touch({0.5f, 0});
    j->SetEnabled(false);
    // Two entries from the first touch and one start from the second; a fourth would be an end
    // event.
    EXPECT_EQ(log.size(), 3u) << "disabling raises no OnUseEnd";
}

TEST(Joystick, LogsAnErrorWhenNotInsideACanvas) {
    Runtime rt;
    LogCapture capture;
    Log::SetStderr(false);
    // Built without a Rig, since the object must have no canvas above it.
    GameObject* go = SceneManager::CreateScene("Bare")->CreateObject("Stick");
    go->AddComponent<RectTransform>();
    go->AddComponent<game::FixedJoystick>();
    rt.Step(0.02f);
    Log::SetStderr(true);
    EXPECT_EQ(capture.Count(LogLevel::Error, "The Joystick is not placed inside a canvas"), 1);
}

TEST(FloatingJoystick, BaseAppearsUnderTheFingerAndHidesOnLift) {
    struct Case {
        Vec2 anchor;  // the base's anchors inside the joystick's area
    };
    // The same screen point has to come out whichever anchors the base has, so corners and an
    // uneven point are tried as well as the centre.
    const Case cases[] = {{{0.5f, 0.5f}}, {{0, 0}}, {{1, 1}}, {{0.2f, 0.8f}}};
    const Vec2 finger{180, 420};
    for (const Case& c : cases) {
        Rig rig;
        // Changed before Add, so the joystick starts with these anchors.
        rig.background->SetAnchors(c.anchor, c.anchor);
        auto* j = rig.Add<game::FloatingJoystick>();
        EXPECT_FALSE(rig.background->gameObject()->activeSelf()) << "hidden until touched";
        rig.Pointer(PointerPhase::Down, finger);
        ASSERT_TRUE(rig.background->gameObject()->activeSelf());
        const Vec3 centre = rig.background->position();
        EXPECT_NEAR(centre.x, finger.x, 1e-3f) << c.anchor.x << "," << c.anchor.y;
        EXPECT_NEAR(centre.y, finger.y, 1e-3f) << c.anchor.x << "," << c.anchor.y;
        EXPECT_EQ(j->Direction(), Vec2(0, 0)) << "the finger is on the centre";
        rig.Pointer(PointerPhase::Drag, finger + Vec2(50, 0));
        // 50 px from the base's new centre is half a radius.
        EXPECT_NEAR(j->Horizontal(), 0.5f, 1e-4f);
        rig.Pointer(PointerPhase::Up, finger + Vec2(50, 0));
        EXPECT_FALSE(rig.background->gameObject()->activeSelf());
        EXPECT_EQ(j->Direction(), Vec2(0, 0));
    }
}

TEST(DynamicJoystick, PullingBeyondTheThresholdDragsTheBaseAlong) {
    Rig rig;
    auto* j = rig.Add<game::DynamicJoystick>();
    rig.Pointer(PointerPhase::Down, kCentre);
    rig.Pointer(PointerPhase::Drag, kCentre + Vec2(3 * kRadius, 0));
    // Three radii out with a threshold of one: the base follows by two radii.
    EXPECT_NEAR(rig.background->position().x, kCentre.x + 2 * kRadius, 1e-3f);
    // After the base has followed, the finger is one radius from its centre, which reads 1.
    EXPECT_NEAR(j->Horizontal(), 1, 1e-5f);
    rig.Pointer(PointerPhase::Up, kCentre + Vec2(3 * kRadius, 0));
    EXPECT_FALSE(rig.background->gameObject()->activeSelf());
}

TEST(VariableJoystick, ModesSwitchBetweenFixedAndFloatingBehaviour) {
    Rig rig;
    auto* j = rig.Add<game::VariableJoystick>();
    EXPECT_TRUE(rig.background->gameObject()->activeSelf()) << "fixed by default";
    // On the area but about 212 px from the base's centre, so a base that follows the finger would
    // visibly move.
    rig.Pointer(PointerPhase::Down, {150, 150});
    EXPECT_NEAR(rig.background->position().x, kCentre.x, 1e-3f) << "a fixed base stays put";
    rig.Pointer(PointerPhase::Up, {150, 150});

    // Takes effect inside the call: the base is hidden with no frame run.
    j->SetMode(game::JoystickType::Floating);
    EXPECT_FALSE(rig.background->gameObject()->activeSelf());
    rig.Pointer(PointerPhase::Down, {150, 150});
    EXPECT_NEAR(rig.background->position().x, 150, 1e-3f);
    rig.Pointer(PointerPhase::Up, {150, 150});

    // The floating touch left the base at x 150, so the mode change has to put it back at 300.
    j->SetMode(game::JoystickType::Fixed);
    EXPECT_TRUE(rig.background->gameObject()->activeSelf());
    EXPECT_NEAR(rig.background->position().x, kCentre.x, 1e-3f) << "back at its laid-out place";
}

TEST(JoystickDesktop, ArrowKeysSteerAsAFullDragWould) {
    Rig rig;
    auto* j = rig.Add<game::FixedJoystick>();
    int starts = 0, ends = 0;
    j->OnUseStart.Add(&starts, [&] { ++starts; });
    j->OnUseEnd.Add(&ends, [&] { ++ends; });
    // The key stays down until it is set to false, so later frames need no new event.
    Input::SetKey(Key::Right, true);
    rig.Frame();
    EXPECT_NEAR(j->Horizontal(), 1, 1e-4f);
    EXPECT_NEAR(rig.handle->anchoredPosition().x, kRadius, 1e-2f);
    // Right and up together would be (1, 1); scaled to length 1, each axis reads about 0.707.
    Input::SetKey(Key::W, true);
    rig.Frame();
    EXPECT_NEAR(j->Horizontal(), std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(j->Vertical(), std::sqrt(0.5f), 1e-4f);
    Input::SetKey(Key::Right, false);
    Input::SetKey(Key::W, false);
    rig.Frame();
    EXPECT_EQ(j->Direction(), Vec2(0, 0));
    // From the first key down to the last key up is one use; adding W to a held key starts no
    // second one.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
}

TEST(JoystickDesktop, GamepadStickStrengthPassesTheSameProcessing) {
    Rig rig;
    auto* j = rig.Add<game::FixedJoystick>();
    j->SetDeadZone(0.2f);
    // 0.15 is below the dead zone of 0.2, just as a short drag would be.
    Input::SetGamepad(true, {0, -0.15f});
    rig.Frame();
    EXPECT_EQ(j->Direction(), Vec2(0, 0)) << "inside the dead zone";
    Input::SetGamepad(true, {0, -0.6f});
    rig.Frame();
    EXPECT_NEAR(j->Vertical(), -0.6f, 1e-4f);
    // A stick pushed to (1, 1) is about 1.41 long and is cut back to length 1.
    Input::SetGamepad(true, {1, 1});
    rig.Frame();
    EXPECT_NEAR(glm::length(j->Direction()), 1, 1e-4f);
    // A finger takes over from the stick.
    rig.Touch({-0.5f, 0});
    EXPECT_NEAR(j->Horizontal(), -0.5f, 1e-4f);
    // The stick is still at (1, 1) and no pointer event arrives, yet the held finger keeps
    // control.
    rig.Frame();
    EXPECT_NEAR(j->Horizontal(), -0.5f, 1e-4f);
}

// One finger steers; others landing on the joystick's area change nothing, in
// every variant (the floating ones keep their base under the first finger).
template <class T>
class JoystickFingers : public ::testing::Test {};
using JoystickKinds =
    ::testing::Types<game::FixedJoystick, game::FloatingJoystick, game::DynamicJoystick>;
// Each test below is compiled and run once for every type in the list, with TypeParam as the
// variant.
TYPED_TEST_SUITE(JoystickFingers, JoystickKinds);

TYPED_TEST(JoystickFingers, TheFirstFingerSteersAndOthersOnTheAreaChangeNothing) {
    Rig rig;
    auto* j = rig.Add<TypeParam>();
    int starts = 0, ends = 0;
    j->OnUseStart.Add(&starts, [&] { ++starts; });
    j->OnUseEnd.Add(&ends, [&] { ++ends; });
    // Like Rig::Pointer, but with a finger number, which several fingers at once need.
    auto finger = [&](int n, PointerPhase phase, Vec2 at) {
        Input::NewFrame();
        Input::PushFinger(n, phase, at);
        rig.rt.Step(0.02f);
    };
    finger(0, PointerPhase::Down, kCentre);
    // Read after the touch, because a floating base moves on finger down; drags measured from here
    // mean the same in all the variants.
    const Vec2 base = Vec2(rig.background->position());
    finger(0, PointerPhase::Drag, base + Vec2(0, 0.5f * kRadius));
    EXPECT_NEAR(j->Vertical(), 0.5f, 1e-4f);
    EXPECT_EQ(j->steeringPointer(), 0);

    // A second finger on the area: its down, drags and up are not the joystick's.
    finger(1, PointerPhase::Down, {450, 150});
    finger(1, PointerPhase::Drag, {480, 120});
    EXPECT_NEAR(j->Vertical(), 0.5f, 1e-4f);
    EXPECT_NEAR(j->Horizontal(), 0, 1e-4f);
    EXPECT_EQ(Vec2(rig.background->position()), base) << "the base stays under the first finger";
    finger(1, PointerPhase::Up, {480, 120});
    EXPECT_NEAR(j->Vertical(), 0.5f, 1e-4f) << "lifting the second finger clears nothing";
    EXPECT_EQ(ends, 0);

    // The first finger steers on, and its lift ends the use, outside the area too.
    finger(0, PointerPhase::Drag, base + Vec2(0.5f * kRadius, 0));
    EXPECT_NEAR(j->Horizontal(), 0.5f, 1e-4f);
    // Far outside the area, which ends at (500, 500): the lift still reaches the joystick that the
    // finger holds.
    finger(0, PointerPhase::Up, {900, 600});
    EXPECT_EQ(j->Direction(), Vec2(0, 0));
    // -1 stands for no steering finger.
    EXPECT_EQ(j->steeringPointer(), -1);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
}

TYPED_TEST(JoystickFingers, AFingerThatLandedWhileAnotherSteeredNeverSteers) {
    Rig rig;
    auto* j = rig.Add<TypeParam>();
    auto finger = [&](int n, PointerPhase phase, Vec2 at) {
        Input::NewFrame();
        Input::PushFinger(n, phase, at);
        rig.rt.Step(0.02f);
    };
    finger(0, PointerPhase::Down, kCentre);
    finger(1, PointerPhase::Down, {200, 400});
    finger(0, PointerPhase::Up, kCentre);
    // Finger 0 is gone and the joystick is free, but a drag does not claim it; that takes a new
    // finger going down.
    finger(1, PointerPhase::Drag, {260, 400});
    EXPECT_EQ(j->Direction(), Vec2(0, 0)) << "the second finger went down on a held joystick";
    EXPECT_EQ(j->steeringPointer(), -1);
    finger(1, PointerPhase::Up, {260, 400});
    // The next touch steers, with the id the first finger freed.
    finger(2, PointerPhase::Down, kCentre);
    // Read again, since this touch may have placed the base anew.
    const Vec2 base = Vec2(rig.background->position());
    finger(2, PointerPhase::Drag, base + Vec2(-0.5f * kRadius, 0));
    EXPECT_NEAR(j->Horizontal(), -0.5f, 1e-4f);
    EXPECT_EQ(j->steeringPointer(), 0);
    finger(2, PointerPhase::Up, base);
}
