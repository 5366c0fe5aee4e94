// Pointer confinement: the request as Input keeps it, where a pointer that
// never moved is taken to be once it is confined, and the desktop window's
// grab of the system pointer while Input asks for it. The grab is read as the
// window's request (SDL applies it while the window has the input focus, which
// an offscreen window never gets).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"

using namespace engine;

namespace {
bool GrabAsked(SDL_Window* w) {
    return (SDL_GetWindowFlags(w) & SDL_WINDOW_MOUSE_GRABBED) != 0;
}
}  // namespace

TEST(Window, GrabsThePointerWhileInputAsksForConfinement) {
    Runtime rt;
    std::string error;
    GpuFailure failure;
    auto win = Window::Create({.width = 160, .height = 120, .vsync = false}, error, &failure);
    if (failure == GpuFailure::NoContext) GTEST_SKIP() << "no GL window possible: " << error;
    ASSERT_TRUE(win) << error;
    SDL_Window* sdl = SDL_GL_GetCurrentWindow();
    ASSERT_NE(sdl, nullptr);
    EXPECT_TRUE(win->PollEvents());
    EXPECT_FALSE(GrabAsked(sdl));
    Input::SetPointerConfined(true);
    EXPECT_TRUE(win->PollEvents());
    EXPECT_TRUE(GrabAsked(sdl));
    Input::SetPointerConfined(false);
    EXPECT_TRUE(win->PollEvents());
    EXPECT_FALSE(GrabAsked(sdl));
    Input::Reset();
}

TEST(PointerConfinement, APointerThatNeverMovedIsTakenToTheScreensCentre) {
    engine::Runtime rt;
    Input::SetScreenSize({1000, 500});
    EXPECT_FALSE(Input::pointerConfined());
    EXPECT_EQ(Input::mousePosition(), Vec2(0, 0));
    Input::SetPointerConfined(true);
    EXPECT_TRUE(Input::pointerConfined());
    EXPECT_EQ(Input::mousePosition(), Vec2(500, 250));
    // Fed positions are the platform's: confinement does not move them.
    Input::SetMousePosition({-20, 600});
    EXPECT_EQ(Input::mousePosition(), Vec2(-20, 600));
    Input::SetPointerConfined(false);
    EXPECT_FALSE(Input::pointerConfined());
    Input::Reset();
    EXPECT_FALSE(Input::pointerConfined());
}

TEST(PointerConfinement, APointerThatHasMovedStaysWhereItIs) {
    struct Case {
        const char* how;
        void (*feed)();
    };
    const Case cases[] = {
        {"hover",
         [] {
             Input::SetMousePosition({30, 40});
         }},
        {"press",
         [] {
             Input::PushPointer({0, engine::PointerPhase::Down, {30, 40}});
         }},
    };
    for (const Case& c : cases) {
        engine::Runtime rt;
        Input::SetScreenSize({1000, 500});
        c.feed();
        Input::SetPointerConfined(true);
        EXPECT_EQ(Input::mousePosition(), Vec2(30, 40)) << c.how;
        Input::Reset();
    }
}
