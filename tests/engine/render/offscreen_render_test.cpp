/*
 * Draws small scenes for one frame and checks the pixels read back and the frame's draw counts.
 * World points are projected through the same camera that drew the picture, so a test can ask for
 * the colour at a place in the scene instead of at a fixed pixel. Tests that draw begin with
 * ZR_REQUIRE_GPU and use a shared context. The last one gives that context up to show that a frame
 * without it passes quietly.
 */
#include <gtest/gtest.h>

#include "../gpu/gpu_test_context.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/image.h"
#include "engine/render/renderer.h"
#include "engine/render/static_batching.h"
#include "render_test_scene.h"

using namespace engine;
using namespace engine::rendertest;

namespace {
// The Rec. 709 weights. They add up to 1, so white gives 1 and results can be compared with plain
// fractions.
float Luma(const Color& c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

// The colour the camera shows at a world point (the picture's pixel there).
Color At(const Image& img, const Camera& cam, const Vec3& world) {
    // The picture shows whatever is nearest at that pixel, so the point has to be on screen and
    // not hidden from the camera.
    const Vec3 s = cam.WorldToScreenPoint(world);
    return img.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
}

// Where a point inside an object throws its shadow on the floor (y = 0).
Vec3 ShadowOnFloor(const Vec3& inside) {
    // Follows the light until y is 0, which needs kLightTravel.y below zero. With a y of -2, a
    // point at height 1 moves by half the vector, and 1 + 0.5 * -2 = 0.
    return inside + kLightTravel * (inside.y / -kLightTravel.y);
}

void Save(const Image& img, const char* name) {
    std::string error;
    const std::string path = std::string(ZR_TEST_OUTPUT_DIR) + "/" + name;
    // A failed ASSERT leaves only this function, so the calling test goes on to its own checks.
    ASSERT_TRUE(WritePng(path, img, error)) << error;
    std::printf("picture: %s\n", path.c_str());
}
}  // namespace

TEST(OffscreenRender, LitBoxAndCapsuleOnAFloorShowLightShadowAndBackground) {
    ZR_REQUIRE_GPU();
    gputest::SharedContext()->SetScreenSize(640, 360);
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    auto standard = Material::Create("Standard");
    ASSERT_TRUE(standard);
    BuildBoxAndCapsule(*s, standard);
    Camera* cam = AddCamera(*s, {-4.5f, 5.5f, -6.5f}, {-0.8f, 0.4f, 0.5f});
    // Set up before the step, so that errors and warnings logged while drawing are caught.
    LogCapture log;
    rt.Step(0.02f);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);

    const Image img = GraphicsDevice::ReadScreen();
    ASSERT_EQ(img.width, 640);
    Save(img, "offscreen_box_capsule.png");

    // Nothing at the top of the picture: the camera's background colour.
    const Color sky = img.GetPixel(320, 350);
    // Allows two steps of an 8-bit colour channel for rounding.
    EXPECT_NEAR(sky.r, kBackground.r, 2.0f / 255);
    EXPECT_NEAR(sky.g, kBackground.g, 2.0f / 255);
    EXPECT_NEAR(sky.b, kBackground.b, 2.0f / 255);

    // The box's face towards the light is brighter than the face turned away.
    const Color litFace = At(img, *cam, {-0.5f, 0.5f, 0.1f});
    const Color darkFace = At(img, *cam, {0.1f, 0.5f, -0.5f});
    EXPECT_GT(Luma(litFace), Luma(darkFace) + 0.15f);
    EXPECT_GT(litFace.r, litFace.b);  // still the box's warm colour

    // Shadows of the box and the capsule are darker than the open floor.
    const Color floor = At(img, *cam, {-2.0f, 0, -2.5f});
    const Color boxShadow = At(img, *cam, ShadowOnFloor({0.3f, 0.95f, -0.3f}));
    const Color capsuleShadow = At(img, *cam, ShadowOnFloor({-2.5f, 1.6f, 1.5f}));
    // Measured against the open floor in the same picture, so the check does not hang on absolute
    // brightness.
    EXPECT_LT(Luma(boxShadow), Luma(floor) * 0.75f);
    EXPECT_LT(Luma(capsuleShadow), Luma(floor) * 0.75f);
    EXPECT_GT(Luma(boxShadow), 0.05f);  // ambient light: shadows are not black

    const RenderStats& st = RenderService::Get().lastFrame();
    EXPECT_EQ(st.cameras, 1);
    EXPECT_GE(st.shadowDrawCalls, 1);
    // Box, capsule and floor are different meshes and cannot share a draw.
    EXPECT_GE(st.mainDrawCalls, 3);
}

TEST(OffscreenRender, CameraInFrontOfTheOriginSeesPlusXOnTheRight) {
    ZR_REQUIRE_GPU();
    gputest::SharedContext()->SetScreenSize(320, 180);
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    // Unlit material shows the colour as given, which is why the pixels below can be compared
    // exactly.
    auto unlit = Material::Create("Unlit");
    ASSERT_TRUE(unlit);
    AddShape(*s, "Right", PrimitiveType::Box, {3, 0, 0}, {1, 1, 1}, {1, 0, 0, 1}, unlit);
    AddShape(*s, "Left", PrimitiveType::Box, {-3, 0, 0}, {1, 1, 1}, {0, 0, 1, 1}, unlit);
    AddShape(*s, "Up", PrimitiveType::Box, {0, 3, 0}, {1, 1, 1}, {0, 1, 0, 1}, unlit);
    Camera* cam = AddCamera(*s, {0, 10, -10}, {0, 0, 0});
    rt.Step(0.02f);
    const Image img = GraphicsDevice::ReadScreen();
    Save(img, "offscreen_axes.png");
    const Vec3 right = cam->WorldToScreenPoint({3, 0, 0});
    const Vec3 left = cam->WorldToScreenPoint({-3, 0, 0});
    // 160 is half the screen's width of 320, and 90 further down is half its height.
    EXPECT_GT(right.x, 160);
    EXPECT_LT(left.x, 160);
    EXPECT_EQ(img.GetPixel(static_cast<int>(right.x), static_cast<int>(right.y)),
              (Color{1, 0, 0, 1}));
    EXPECT_EQ(img.GetPixel(static_cast<int>(left.x), static_cast<int>(left.y)),
              (Color{0, 0, 1, 1}));
    const Vec3 up = cam->WorldToScreenPoint({0, 3, 0});
    EXPECT_GT(up.y, 90);
    EXPECT_EQ(img.GetPixel(static_cast<int>(up.x), static_cast<int>(up.y)), (Color{0, 1, 0, 1}));
}

TEST(OffscreenRender, CameraRendersIntoATargetTextureBeforeTheScreen) {
    ZR_REQUIRE_GPU();
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    auto unlit = Material::Create("Unlit");
    AddShape(*s, "Marker", PrimitiveType::Sphere, {0, 0, 0}, {2, 2, 2}, {1, 0.5f, 0, 1}, unlit);
    Camera* screen = AddCamera(*s, {0, 0, -5}, {0, 0, 0});
    screen->SetDepth(-10);  // lower depth, yet drawn after the texture camera
    Camera* mini = AddCamera(*s, {0, 10, 0}, {0, 0, 0});
    // A pitch of 90 degrees points the camera straight down at the sphere.
    mini->transform().SetRotation(math::Euler({90, 0, 0}));
    auto rt64 = RenderTexture::Make({.width = 64, .height = 64, .depthBits = 24});
    mini->SetTargetTexture(rt64);
    mini->SetBackgroundColor({0, 0, 0, 1});
    // The main camera is the one drawing to the screen, although the texture camera comes first in
    // the drawing order.
    EXPECT_EQ(Camera::main(), screen);
    const auto order = Camera::allCameras();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], mini);

    rt.Step(0.02f);
    std::vector<Color> px;
    ASSERT_TRUE(rt64->ReadPixels(px));
    // Pixels lie row by row, so row 32, column 32 of a 64-wide picture is index 2080, the middle,
    // where the sphere is.
    EXPECT_NEAR(px[32 * 64 + 32].r, 1.0f, 0.01f);
    EXPECT_NEAR(px[32 * 64 + 32].g, 0.5f, 0.01f);
    EXPECT_NEAR(px[0].r, 0.0f, 0.01f);  // corner: the black background
}

TEST(OffscreenRender, RepeatedMeshesAreInstancedAndRoomsMergeIntoOneDraw) {
    ZR_REQUIRE_GPU();
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    auto standard = Material::Create("Standard");
    AddSun(*s);
    AddCamera(*s, {0, 9, -12}, {0, 0, 1});
    // Ten columns by six rows; i / 10 is a whole-number division, so capsule 37 stands at x = 7 -
    // 5 = 2 and z = 3 - 3 = 0. The colours differ from one to the next, yet all 60 are expected in
    // one draw, so colour must not split a batch.
    for (int i = 0; i < 60; ++i)
        AddShape(*s, "Capsule", PrimitiveType::Capsule, {(i % 10) - 5.0f, 1, (i / 10) - 3.0f},
                 {0.3f, 0.5f, 0.3f}, {0.3f + 0.01f * i, 0.5f, 0.6f, 1}, standard);
    GameObject* room = s->CreateObject("Room");
    for (int i = 0; i < 12; ++i) {
        GameObject* wall = room->CreateChild("Wall");
        wall->transform().SetLocalPosition({i - 6.0f, 1, 6});
        auto* r = wall->AddComponent<MeshRenderer>();
        r->SetMesh(Mesh::Primitive(PrimitiveType::Box));
        r->SetSharedMaterial(standard);
        r->SetColor({0.8f, 0.8f, 0.75f, 1});
    }
    GameObject* floor = room->CreateChild("Floor");
    auto* fr = floor->AddComponent<MeshRenderer>();
    fr->SetMesh(Mesh::Primitive(PrimitiveType::Plane));
    fr->SetSharedMaterial(standard);
    rt.Step(0.02f);
    // Kept as a copy, since the second step below renders a new frame.
    const RenderStats before = RenderService::Get().lastFrame();
    // 60 capsules in one draw, the walls in one, the floor in one.
    EXPECT_EQ(before.mainDrawCalls, 3);
    // The capsules and the walls repeat a mesh; the floor is there only once.
    EXPECT_GE(before.instancedBatches, 2);

    // Twelve walls and the floor, all children of the room, are merged.
    EXPECT_EQ(StaticBatching::Combine(room), 13);
    EXPECT_TRUE(fr->isPartOfStaticBatch());
    rt.Step(0.02f);
    const RenderStats after = RenderService::Get().lastFrame();
    // The capsules, and the room as one merged mesh.
    EXPECT_EQ(after.mainDrawCalls, 2);
    Save(GraphicsDevice::ReadScreen(), "offscreen_instancing.png");
}

TEST(OffscreenRender, WithoutAContextRenderingIsSkippedQuietly) {
    // Gives up the context that the other tests share; the next line makes sure it is really gone
    // before anything is checked.
    gputest::ReleaseSharedContext();
    ASSERT_FALSE(GraphicsDevice::available());
    LogCapture log;
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    BuildBoxAndCapsule(*s, nullptr);
    Camera* cam = AddCamera(*s, {0, 10, -10}, {0, 0, 0});
    rt.Step(0.02f);
    // A count of zero shows that the camera was passed over, not drawn to nowhere.
    EXPECT_EQ(RenderService::Get().lastFrame().cameras, 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // Screen conversions still work, on the headless screen size.
    EXPECT_EQ(cam->pixelWidth(), 1280);
    // The camera looks at the origin, so it lands in the middle of 1280 x 720.
    const Vec3 p = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(p.x, 640, 0.01f);
    EXPECT_NEAR(p.y, 360, 0.01f);
}
