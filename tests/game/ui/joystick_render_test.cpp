/*
 * Draws a built joystick through a real OpenGL context and judges it by the brightness of a few
 * pixels. The Left key pushes the knob, one frame is rendered to the screen and read back, and
 * samples are taken on the knob, the base, its rim and the area around it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/gpu/gpu_context.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/image.h"
#include "engine/platform/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/joystick_builder.h"

using namespace engine;

namespace {
// Plain mean of the channels; alpha is left out.
float Brightness(const Color& c) {
    return (c.r + c.g + c.b) / 3;
}
}  // namespace

TEST(JoystickLook, TheKnobIsDrawnWhereTheKeysPushIt) {
    std::string error;
    auto ctx = GpuContext::Create({.width = 400, .height = 300}, error);
    // Skips before the log is silenced, so nothing needs restoring.
    if (!ctx) GTEST_SKIP() << "no OpenGL context on this machine: " << error;
    Log::SetStderr(false);
    Runtime rt;
    Input::SetScreenSize({400, 300});
    GameObject* root = SceneManager::CreateScene("Look")->CreateObject("Canvas");
    root->AddComponent<ui::RectTransform>();
    root->AddComponent<ui::Canvas>()->SetScaleMode(ui::ScaleMode::ConstantPixelSize);
    game::JoystickLayout layout;
    layout.anchor = {0.5f, 0.5f};
    layout.areaSize = {300, 300};
    layout.baseDiameter = 200;
    layout.knobDiameter = 60;
    auto* joystick = game::BuildJoystick<game::FixedJoystick>(*root, layout);
    // One frame without input lets the joystick start before the key goes down.
    rt.Step(0.02f);

    Input::SetKey(Key::Left, true);
    Graphics::SetRenderTarget(nullptr);
    // Opaque black, so a pixel the joystick leaves alone reads close to 0.
    Graphics::Clear(true, true, {0, 0, 0, 1});
    Input::NewFrame();
    rt.Step(0.02f);
    EXPECT_NEAR(joystick->Horizontal(), -1, 1e-4f);
    const engine::Image shot = GraphicsDevice::ReadScreen();
    ASSERT_FALSE(shot.empty());
    const std::string path = ::testing::TempDir() + "joystick_look.png";
    // The picture is for looking at; failing to save it does not fail the test.
    if (WritePng(path, shot, error)) std::printf("joystick picture saved to %s\n", path.c_str());
    Log::SetStderr(true);

    // Base centre (200, 150); the knob sits one radius (100 px) to the left.
    const float knob = Brightness(shot.GetPixel(100, 150));
    const float base = Brightness(shot.GetPixel(200, 150));
    // 97 px from the centre is just inside the base's 100 px edge.
    const float rim = Brightness(shot.GetPixel(200, 150 + 97));
    // 120 px out is past the base but still within the touch area, which reaches 150 px from the
    // centre.
    const float outside = Brightness(shot.GetPixel(200, 150 + 120));
    EXPECT_GT(knob, 0.75f);
    EXPECT_GT(base, 0.12f);
    EXPECT_LT(base, 0.35f);
    EXPECT_GT(rim, base + 0.2f);
    EXPECT_LT(outside, 0.02f) << "the touch area itself is invisible";
}
