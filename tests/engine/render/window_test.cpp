/*
 * Feeds hand-built SDL events to SdlInput and reads the result back through the static Input
 * state, then opens real windows to check drawing, pausing, closing and the refusal of a driver
 * that is too old. The SdlInput tests need no window: those that feed events make a Runtime, set a
 * geometry where positions matter, and call Input::NewFrame to start a fresh set of pointer events
 * and key edges. The Window tests that need events push them on SDL's own queue and let PollEvents
 * take them, and a Window test skips itself where no GL context can be had.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/gpu/graphics_device.h"
#include "engine/platform/input.h"
#include "engine/platform/internal/sdl_input.h"
#include "engine/platform/screenshot.h"
#include "engine/platform/window.h"
#include "render_test_scene.h"

using namespace engine;

namespace {
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
    }
    return e;
}
// Finger positions are fractions of the window from 0 to 1, with y running down from the top. The
// touch device stays 0 unless a test sets touchId itself.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
// The scancode is filled in and the layout-dependent keysym.sym is left at 0, so a key can be
// recognised here by its physical place alone.
SDL_Event KeyEvent(Uint32 type, SDL_Scancode sc, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = sc;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
SDL_Event WindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    return e;
}
}  // namespace

TEST(SdlInput, MouseBecomesPointerZeroInBottomLeftPixels) {
    Runtime rt;
    SdlInput in;
    // With 2 px per point and a 720 px high screen, the point (100, 50) becomes (200, 720 - 100) =
    // (200, 620): scaled first, then flipped so that y counts up from the bottom.
    in.SetGeometry({640, 360}, {1280, 720});  // a high-DPI screen: 2 px per point
    Input::NewFrame();
    in.Handle(Mouse(SDL_MOUSEMOTION, 10, 10));  // hover: no pointer event
    in.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 50));
    in.Handle(Mouse(SDL_MOUSEMOTION, 110, 60));
    in.Handle(Mouse(SDL_MOUSEBUTTONUP, 110, 60));
    const auto& ev = Input::pointerEvents();
    // Four events went in and three come out: the hover before the press moves the mouse position
    // but is no pointer event.
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].phase, PointerPhase::Down);
    EXPECT_EQ(ev[0].id, 0);
    EXPECT_EQ(ev[0].position, Vec2(200, 620));
    EXPECT_EQ(ev[1].phase, PointerPhase::Drag);
    EXPECT_EQ(ev[1].position, Vec2(220, 600));
    EXPECT_EQ(ev[2].phase, PointerPhase::Up);
    EXPECT_EQ(Input::mousePosition(), Vec2(220, 600));
    EXPECT_FALSE(Input::GetMouseButton(0));

    // SDL's mouse copies of touches are ignored (the finger events carry them).
    Input::NewFrame();
    // SDL marks a mouse event made from a touch with this `which`. Were it let through, one finger
    // would count as two pointers.
    SDL_Event copy = Mouse(SDL_MOUSEBUTTONDOWN, 5, 5);
    copy.button.which = SDL_TOUCH_MOUSEID;
    in.Handle(copy);
    EXPECT_TRUE(Input::pointerEvents().empty());
}

TEST(SdlInput, FingersTakeTheLowestFreePointerIds) {
    Runtime rt;
    SdlInput in;
    // Points and pixels are the same size here, so a finger at (0.25, 0.25) lands on 0.25 * 1280 =
    // 320 and 720 - 0.25 * 720 = 540.
    in.SetGeometry({1280, 720}, {1280, 720});
    Input::NewFrame();
    in.Handle(Finger(SDL_FINGERDOWN, 70, 0.25f, 0.25f));
    in.Handle(Finger(SDL_FINGERDOWN, 71, 0.5f, 0.5f));
    in.Handle(Finger(SDL_FINGERMOTION, 70, 0.30f, 0.25f));
    in.Handle(Finger(SDL_FINGERUP, 70, 0.30f, 0.25f));
    // Finger 71 still holds id 1 while id 0 was given back by finger 70, so the new finger gets 0
    // and not 2.
    in.Handle(Finger(SDL_FINGERDOWN, 72, 0.9f, 0.9f));
    const auto& ev = Input::pointerEvents();
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].id, 0);
    EXPECT_EQ(ev[0].position, Vec2(320, 540));
    EXPECT_EQ(ev[1].id, 1);
    EXPECT_EQ(ev[2].id, 0);
    EXPECT_EQ(ev[2].phase, PointerPhase::Drag);
    EXPECT_EQ(ev[3].phase, PointerPhase::Up);
    EXPECT_EQ(ev[4].id, 0);  // freed by the first finger
    // Fingers 71 and 72 are still down.
    EXPECT_EQ(in.activePointers(), 2);

    // Losing focus lifts every finger, so nothing stays pressed.
    in.ReleaseAll();
    // No new frame was begun, so the Up events made by the release are added behind the five
    // already there, and the last one in the list is one of them.
    EXPECT_EQ(in.activePointers(), 0);
    EXPECT_EQ(Input::pointerEvents().back().phase, PointerPhase::Up);
}

TEST(SdlInput, TheMouseAndFingersHeldTogetherAreSeparatePointers) {
    Runtime rt;
    SdlInput in;
    in.SetGeometry({1280, 720}, {1280, 720});
    Input::NewFrame();
    // The finger goes down first and takes id 0, which pushes the mouse to id 1. The mouse is thus
    // pointer 0 when it is alone, not by a fixed rule.
    in.Handle(Finger(SDL_FINGERDOWN, 5, 0.25f, 0.5f));
    in.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 1000, 100));
    in.Handle(Mouse(SDL_MOUSEMOTION, 1010, 100));
    in.Handle(Finger(SDL_FINGERMOTION, 5, 0.3f, 0.5f));
    in.Handle(Mouse(SDL_MOUSEBUTTONUP, 1010, 100));
    in.Handle(Finger(SDL_FINGERUP, 5, 0.3f, 0.5f));
    const auto& ev = Input::pointerEvents();
    ASSERT_EQ(ev.size(), 6u);
    EXPECT_EQ(ev[0].id, 0);  // the finger, first down
    EXPECT_EQ(ev[1].id, 1);  // the mouse beside it
    EXPECT_EQ(ev[2].id, 1);
    EXPECT_EQ(ev[2].position, Vec2(1010, 620));
    EXPECT_EQ(ev[3].id, 0);
    // 0.3 * 1280 = 384 across, and half of 720 from either edge is 360.
    EXPECT_EQ(ev[3].position, Vec2(384, 360));
    EXPECT_EQ(ev[4].phase, PointerPhase::Up);
    EXPECT_EQ(ev[4].id, 1);
    EXPECT_EQ(ev[5].phase, PointerPhase::Up);
    EXPECT_EQ(ev[5].id, 0);
    EXPECT_EQ(in.activePointers(), 0);

    // SDL's touch copies of the mouse are dropped: the mouse already is a pointer.
    Input::NewFrame();
    // The mirror of the touch-made mouse event: SDL gives a finger event made from the mouse this
    // touchId.
    SDL_Event copy = Finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f);
    copy.tfinger.touchId = SDL_MOUSE_TOUCHID;
    in.Handle(copy);
    EXPECT_TRUE(Input::pointerEvents().empty());
    // A finger on a second touch screen with the same finger number is a finger of its own.
    SDL_Event first = Finger(SDL_FINGERDOWN, 0, 0.1f, 0.1f);
    // Both fingers carry number 0, the first on touch device 0 and this one on device 2, so a
    // finger has to be told apart by device and number together.
    SDL_Event second = Finger(SDL_FINGERDOWN, 0, 0.9f, 0.9f);
    second.tfinger.touchId = 2;
    in.Handle(first);
    in.Handle(second);
    EXPECT_EQ(in.activePointers(), 2);
    in.ReleaseAll();
}

TEST(SdlInput, KeysMapByPositionAndRepeatsAreIgnored) {
    Runtime rt;
    SdlInput in;
    Input::NewFrame();
    in.Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_W));
    in.Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT));
    in.Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_3));
    EXPECT_TRUE(Input::GetKey(Key::W));
    EXPECT_TRUE(Input::GetKeyDown(Key::W));
    EXPECT_TRUE(Input::GetKey(Key::Left));
    EXPECT_TRUE(Input::GetKey(Key::Num3));
    Input::NewFrame();
    // The repeat comes in a new frame, where the first press no longer counts as an edge. If a
    // repeat were taken as a press, GetKeyDown would turn true again here.
    in.Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_W, true));
    EXPECT_TRUE(Input::GetKey(Key::W));
    EXPECT_FALSE(Input::GetKeyDown(Key::W));
    in.Handle(KeyEvent(SDL_KEYUP, SDL_SCANCODE_W));
    EXPECT_FALSE(Input::GetKey(Key::W));
    EXPECT_TRUE(Input::GetKeyUp(Key::W));
}

TEST(SdlInput, GameControllerButtonsMapByPosition) {
    struct Case {
        SDL_GameControllerButton sdl;
        PadButton want;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, PadButton::A},
        {SDL_CONTROLLER_BUTTON_B, PadButton::B},
        {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
    };
    Runtime rt;
    // One SdlInput serves all the cases, so each case has to release its button before the next
    // one starts.
    SdlInput in;
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = static_cast<Uint8>(c.sdl);
        Input::NewFrame();
        EXPECT_TRUE(in.Handle(e));
        EXPECT_TRUE(Input::GetPadButtonDown(c.want)) << ToString(c.want);
        EXPECT_TRUE(Input::GetPadButton(c.want)) << ToString(c.want);
        // A new frame clears the down edge but not the held state. The release below is then sent
        // within this same frame, so its up edge can still be read.
        Input::NewFrame();
        EXPECT_FALSE(Input::GetPadButtonDown(c.want)) << "an edge lasts one frame";
        e.type = SDL_CONTROLLERBUTTONUP;
        in.Handle(e);
        EXPECT_FALSE(Input::GetPadButton(c.want));
        EXPECT_TRUE(Input::GetPadButtonUp(c.want));
    }
    // Losing the focus lets go of held buttons too.
    SDL_Event down{};
    down.type = SDL_CONTROLLERBUTTONDOWN;
    down.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    in.Handle(down);
    in.ReleaseAll();
    EXPECT_FALSE(Input::GetPadButton(PadButton::A));
}

TEST(SdlInput, StickDeadZoneAndScaling) {
    struct Case {
        int x, y;
        Vec2 want;
    };
    // 6000 / 32767 is about 0.18 and reads as rest, while 19660 / 32767 is 0.6 and reads as 0.5.
    // With even scaling up to 1 at full tilt that fits a dead zone of 0.2: (0.6 - 0.2) / (1 - 0.2)
    // = 0.5.
    const Case cases[] = {
        {0, 0, {0, 0}},         {6000, 0, {0, 0}},  // inside the dead zone
        {32767, 0, {1, 0}},                         // full tilt right
        {0, -32768, {0, 1}},                        // SDL's y runs down: pushed up reads +1
        {0, 19660, {0, -0.5f}},                     // 60 % down: half way past the dead zone
    };
    for (const auto& c : cases) {
        const Vec2 v = SdlInput::StickFromAxes(c.x, c.y);
        // The tolerance also takes up the uneven axis range, where -32768 lies one step further
        // out than 32767.
        EXPECT_NEAR(v.x, c.want.x, 1e-3f) << c.x << "," << c.y;
        EXPECT_NEAR(v.y, c.want.y, 1e-3f) << c.x << "," << c.y;
    }
}

TEST(Window, OpensAGlContextDrawsAFrameAndSavesAScreenshot) {
    Runtime rt;
    std::string error;
    GpuFailure failure;
    auto win = Window::Create({.width = 320, .height = 200, .vsync = false}, error, &failure);
    // A machine without a display or GL is no fault of the window code, so this one failure skips
    // the test. Any other failure falls through to the assertion below.
    if (failure == GpuFailure::NoContext) GTEST_SKIP() << "no GL window possible: " << error;
    ASSERT_TRUE(win) << error;
    EXPECT_TRUE(GraphicsDevice::available());
    EXPECT_EQ(win->drawableSize(), Vec2(320, 200));
    EXPECT_FALSE(win->paused());

    Scene* s = SceneManager::CreateScene("T");
    rendertest::BuildBoxAndCapsule(*s, nullptr);
    rendertest::AddCamera(*s, {-4.5f, 5.5f, -6.5f}, {-0.8f, 0.4f, 0.5f});
    EXPECT_TRUE(win->PollEvents());
    EXPECT_EQ(Input::screenSize(), Vec2(320, 200));
    rt.Step(0.02f);
    const std::string path = std::string(ZR_TEST_OUTPUT_DIR) + "/window_frame.png";
    // A picture left by an earlier run would otherwise let the size check pass without anything
    // being saved.
    std::filesystem::remove(path);
    ASSERT_TRUE(SaveScreenshot(path, error)) << error;
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    // Read before Present, because the contents of GL's back buffer are undefined once the buffers
    // are swapped.
    const Image img = GraphicsDevice::ReadScreen();
    // The middle column close to one edge of the picture, where the background is expected to
    // show. Two steps of an 8-bit channel are allowed for rounding.
    EXPECT_NEAR(img.GetPixel(160, 195).b, rendertest::kBackground.b, 2.0f / 255);
    win->Present();
}

TEST(Window, EventsPauseAndCloseIt) {
    Runtime rt;
    std::string error;
    GpuFailure failure;
    auto win = Window::Create({.width = 160, .height = 120, .vsync = false}, error, &failure);
    if (failure == GpuFailure::NoContext) GTEST_SKIP() << "no GL window possible: " << error;
    ASSERT_TRUE(win) << error;
    // SDL_PushEvent copies the event into its queue, so the address of the lambda's own parameter
    // is good enough.
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };

    // Losing the focus is told to the game, which gets a few frames to show it
    // (a pause screen) before the frames are held.
    push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_TRUE(win->PollEvents());
    EXPECT_TRUE(Input::focusLostThisFrame());
    EXPECT_FALSE(Input::hasFocus());
    // Each Present uses up one of the frames left after the loss. Were the constant 3, frames 0, 1
    // and 2 would be drawn unpaused and the window would be paused after the third Present. The
    // loss itself is an edge, gone at the next poll.
    for (int i = 0; i < Window::kFocusLostFrames; ++i) {
        EXPECT_FALSE(win->paused()) << "frame " << i << " after the focus went";
        win->Present();
        EXPECT_TRUE(win->PollEvents());
        EXPECT_FALSE(Input::focusLostThisFrame());
    }
    EXPECT_TRUE(win->paused());
    push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    // The key press waits in the queue right behind the regained focus, and both are handled by
    // one poll. The press must count and not be lost with the pause.
    push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    EXPECT_TRUE(win->PollEvents());
    EXPECT_FALSE(win->paused());
    EXPECT_TRUE(Input::hasFocus());
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));
    // Minimizing pauses at the very next poll, without the extra frames a lost focus is given.
    push(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    win->PollEvents();
    EXPECT_TRUE(win->paused());
    push(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    win->PollEvents();
    EXPECT_FALSE(win->paused());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    // A false result is how the main loop learns that the window is to close.
    EXPECT_FALSE(win->PollEvents());
}

TEST(Window, DriverBelowTheRequiredVersionGivesExitCodeTwo) {
    std::string error;
    GpuFailure failure;
    auto win =
        Window::Create({.width = 64, .height = 64, .required = {9, 9, false}}, error, &failure);
    if (failure == GpuFailure::NoContext) GTEST_SKIP() << "no GL window possible: " << error;
    EXPECT_EQ(win, nullptr);
    EXPECT_EQ(failure, GpuFailure::VersionTooOld);
    EXPECT_EQ(ExitCodeFor(failure), 2);
    EXPECT_NE(error.find("OpenGL 9.9 or newer is required"), std::string::npos) << error;
    // A refused window must not leave its graphics device behind as the current one.
    EXPECT_FALSE(GraphicsDevice::available());
}
