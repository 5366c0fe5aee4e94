/*
 * Draws small interfaces with a real OpenGL context, reads the screen back and judges single
 * pixels by their colour. Each test makes the context first and skips itself where none can be
 * had, then builds a UiWorld of the same size, so that one interface unit is one pixel. The screen
 * is made the target and cleared before the frame, because the frame does the drawing, and the
 * pixels are read after it. Rows count from the bottom, as the interface's y does.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/gpu/gpu_context.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/image.h"
#include "engine/gpu/render_texture.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/focus_navigation.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_renderer.h"
#include "ui_test_world.h"

using namespace engine;
using namespace engine::ui;
using namespace engine::uitest;

namespace {
// Compares red, green and blue one by one and ignores alpha. The default tolerance is about 15
// steps of an 8-bit channel, room enough for rounding on the way through the screen.
bool Near(const Color& a, const Color& b, float tol = 0.06f) {
    return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}
}  // namespace

TEST(UiRender, LabelShapesAndFillAreDrawnOverTheScene) {
    std::string error;
    // Declared before the world, so it is destroyed after it and the context is still there while
    // the world is torn down.
    auto ctx = GpuContext::Create({.width = 320, .height = 240}, error);
    if (!ctx) GTEST_SKIP() << "no OpenGL context on this machine: " << error;

    UiWorld w({320, 240});
    const Color background{0.1f, 0.15f, 0.3f, 1};
    GameObject* bg =
        w.Element(w.root, "Background", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    // The qualifier is needed: engine::Image, the pixel buffer that ReadScreen returns, is visible
    // here too, and a bare Image would be ambiguous.
    bg->GetComponent<ui::Image>()->SetColor(background);

    // Hung from the top-left corner with a gap of 10, the box covers x 10 to 310 and y 170 to 230.
    GameObject* labelGo =
        w.Element(w.root, "Label", {{0, 1}, {0, 1}, {0, 1}, {10, -10}, {300, 60}}, false);
    auto* label = labelGo->AddComponent<Text>();
    label->SetText("Zorelle 42");
    label->SetFontSize(40);
    label->SetColor({1, 1, 1, 1});

    // A bar filled halfway from the left, and a green disc.
    GameObject* bar = w.Element(w.root, "Bar", {{0, 0}, {0, 0}, {0, 0}, {20, 20}, {200, 40}});
    auto* barImage = bar->GetComponent<ui::Image>();
    barImage->SetColor({1, 0, 0, 1});
    barImage->SetType(ui::Image::Type::Filled);
    barImage->SetFillMethod(FillMethod::Horizontal);
    // The bar spans x 20 to 220, so half of it ends at x 120; the samples at 60 and 180 lie on
    // either side.
    barImage->SetFillAmount(0.5f);
    // Set 20 in from the bottom-right corner, the box covers x 220 to 300 and y 20 to 100, with
    // its centre at (260, 60).
    GameObject* disc = w.Element(w.root, "Disc", {{1, 0}, {1, 0}, {1, 0}, {-20, 20}, {80, 80}});
    auto* discImage = disc->GetComponent<ui::Image>();
    discImage->SetSprite(Sprite::Find("Circle"));
    discImage->SetColor({0, 1, 0, 1});

    Graphics::SetRenderTarget(nullptr);
    Graphics::Clear(true, true, {0, 0, 0, 1});
    w.Frame();
    EXPECT_GE(UiRenderer::stats().quads, 4 + 8);
    EXPECT_LE(UiRenderer::stats().drawCalls, 3) << "shapes join the text's batch";
    const engine::Image shot = GraphicsDevice::ReadScreen();
    ASSERT_FALSE(shot.empty());
    const std::string path = ::testing::TempDir() + "ui_render_test.png";
    // The picture is for looking at. If it cannot be written the message is left out and the test
    // goes on.
    if (WritePng(path, shot, error)) std::printf("interface render saved to %s\n", path.c_str());

    // Glyph pixels: the label's box holds white-ish text over the background.
    int glyphPixels = 0;
    // Visits just the label's box, 300 x 60 or 18000 pixels. One counts when any channel is at
    // least 0.15 off the background. The limits of 300 and 9000 tell real text from an empty box
    // and from a solid block.
    for (int y = 240 - 70; y < 240 - 10; ++y)
        for (int x = 10; x < 310; ++x)
            if (!Near(shot.GetPixel(x, y), background, 0.15f)) ++glyphPixels;
    EXPECT_GT(glyphPixels, 300);
    EXPECT_LT(glyphPixels, 300 * 60 / 2) << "text, not a filled box";
    EXPECT_TRUE(Near(shot.GetPixel(160, 120), background)) << "nothing drawn in the middle";

    EXPECT_TRUE(Near(shot.GetPixel(60, 40), {1, 0, 0, 1})) << "the filled half of the bar";
    EXPECT_TRUE(Near(shot.GetPixel(180, 40), background)) << "the empty half of the bar";
    EXPECT_TRUE(Near(shot.GetPixel(320 - 60, 60), {0, 1, 0, 1})) << "the disc's centre";
    // The point (222, 22) is 38 left of and 38 below the centre, about 54 away, while the disc's
    // radius is 40. A square drawn without its sprite would be green here.
    EXPECT_TRUE(Near(shot.GetPixel(320 - 98, 22), background))
        << "outside the disc, inside its box";
}

TEST(UiRender, RawImageShowsWhatItsSourceCameraSees) {
    std::string error;
    auto ctx = GpuContext::Create({.width = 160, .height = 120}, error);
    if (!ctx) GTEST_SKIP() << "no OpenGL context on this machine: " << error;

    UiWorld w({160, 120});
    GameObject* camGo = w.scene->CreateObject("MiniMapCamera");
    auto* cam = camGo->AddComponent<Camera>();
    cam->SetClearFlags(CameraClearFlags::SolidColor);
    // The scene holds nothing for the camera to draw, so this colour alone fills its texture and
    // is what the picture must show.
    cam->SetBackgroundColor({1, 0.5f, 0, 1});
    cam->SetTargetTexture(RenderTexture::Make({.width = 64, .height = 64, .depthBits = 24}));
    GameObject* frame =
        w.Element(w.root, "MiniMap", {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {60, 60}}, false);
    auto* raw = frame->AddComponent<RawImage>();
    raw->SetSourceCamera(cam);
    // The texture is taken over as soon as the camera is set, before any frame runs.
    EXPECT_EQ(raw->texture(), cam->targetTexture());

    Graphics::SetRenderTarget(nullptr);
    Graphics::Clear(true, true, {0, 0, 0, 1});
    // One frame has to do both: the camera fills its texture and the picture shows it.
    w.Frame();
    const engine::Image shot = GraphicsDevice::ReadScreen();
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(Near(shot.GetPixel(40, 40), {1, 0.5f, 0, 1}));
    // The picture covers 10 to 70 both ways, so x 100 is past it and keeps the black of the clear.
    // The camera's orange must not reach the screen itself.
    EXPECT_TRUE(Near(shot.GetPixel(100, 40), {0, 0, 0, 1}));
}

TEST(UiRender, TheKeyboardFocusIsOutlinedAroundItsButton) {
    std::string error;
    auto ctx = GpuContext::Create({.width = 320, .height = 240}, error);
    if (!ctx) GTEST_SKIP() << "no OpenGL context on this machine: " << error;

    UiWorld w({320, 240});
    const Color background{0.1f, 0.15f, 0.3f, 1};
    GameObject* bg =
        w.Element(w.root, "Background", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    bg->GetComponent<ui::Image>()->SetColor(background);
    bg->GetComponent<ui::Image>()->SetRaycastTarget(false);
    GameObject* go = w.Element(w.root, "Ok", {.size = {100, 60}});  // centred: x 110..210
    go->GetComponent<ui::Image>()->SetColor({0, 0, 1, 1});
    go->AddComponent<Button>();

    // Clears each time, so the second shot holds nothing left over from the first.
    const auto draw = [&] {
        Graphics::SetRenderTarget(nullptr);
        Graphics::Clear(true, true, {0, 0, 0, 1});
        w.Frame();
        return GraphicsDevice::ReadScreen();
    };
    engine::Image shot = draw();
    EXPECT_TRUE(Near(shot.GetPixel(104, 120), background)) << "no outline before a key";

    // The key gets a frame of its own and is let go before the next draw, so the shot shows the
    // focus that remains, not a key still held.
    Input::NewFrame();
    Input::SetKey(Key::Down, true);
    w.rt.Step(0.02f);
    Input::SetKey(Key::Down, false);
    ASSERT_TRUE(FocusNavigation::highlightShown());
    shot = draw();
    const Color ring = shot.GetPixel(104, 120);  // 6 px left of the button
    EXPECT_GT(ring.r, 0.6f);
    EXPECT_GT(ring.g, 0.5f);
    EXPECT_LT(ring.b, 0.5f) << "a warm yellow ring";
    EXPECT_TRUE(Near(shot.GetPixel(160, 120), {0, 0, 1, 1}))
        << "the button itself is drawn over it";
    // 30 left of the button's edge at x 110, against 6 for the sample that hit the ring.
    EXPECT_TRUE(Near(shot.GetPixel(80, 120), background)) << "the ring is narrow";
}
