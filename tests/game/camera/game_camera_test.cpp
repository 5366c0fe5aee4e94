#include <gtest/gtest.h>

#include <ostream>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "game/camera/game_camera.h"
#include "game/camera/mini_map.h"
#include "game/ui/mini_map_ui.h"

using namespace game;
using engine::GameObject;
using engine::Vec3;

namespace {

constexpr float kDt = 0.02f;

// A camera rig 10 m behind and 8 m above a target standing at the origin.
struct CameraWorld : ::testing::Test {
    engine::Runtime rt;
    engine::Scene* scene = nullptr;
    GameObject* player = nullptr;
    GameObject* rig = nullptr;
    GameCamera* cam = nullptr;
    engine::Camera* view = nullptr;
    const Vec3 offset{0, 8, -10};

    void SetUp() override {
        engine::Log::SetStderr(false);
        scene = engine::SceneManager::CreateScene("CameraTest");
        player = scene->CreateObject("Player");
        // The component wakes when added to a live object, so its fields are set first
        // on an inactive rig, as a scene file sets them before the object wakes.
        rig = scene->CreateObject("CameraRig");
        rig->SetActive(false);
        rig->transform().SetPosition(offset);
        rig->transform().SetEulerAngles({40, 0, 0});
        view = rig->CreateChild("Camera")->AddComponent<engine::Camera>();
        cam = rig->AddComponent<GameCamera>();
        cam->target = player;
        cam->realCamera = view;
        rig->SetActive(true);
    }
    void TearDown() override { engine::Log::SetStderr(true); }

    void Step(int frames) { rt.Run(frames, kDt); }
    Vec3 CamPos() const { return rig->transform().position(); }
};

void ExpectNear(const Vec3& a, const Vec3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST_F(CameraWorld, FollowKeepsTheAuthoredOffsetBehindAMovingTarget) {
    ExpectNear(cam->_offset, offset, 1e-5f);
    player->transform().SetPosition({6, 0, 4});
    Step(5);
    // Smoothed: the camera lags behind, moving no faster than the cap.
    const Vec3 lagging = CamPos();
    EXPECT_LT(glm::length(lagging - offset), 15.0f * 5 * kDt + 1e-3f);
    EXPECT_GT(glm::length(lagging - (Vec3{6, 0, 4} + offset)), 1.0f);
    Step(150);
    ExpectNear(CamPos(), Vec3{6, 0, 4} + offset, 1e-3f);
    const Vec3 angles = rig->transform().eulerAngles();
    EXPECT_NEAR(angles.x, 40, 1e-3f) << "only the position follows";
}

TEST_F(CameraWorld, WithoutATargetTheCameraStaysUntilSetTargetKeepsTheOldOffset) {
    cam->SetTarget(nullptr);
    player->transform().SetPosition({5, 0, 0});
    Step(20);
    ExpectNear(CamPos(), offset, 1e-6f);
    cam->SetTarget(player);
    Step(200);
    ExpectNear(CamPos(), Vec3{5, 0, 0} + offset, 1e-3f);
    cam->SetTarget(player, Vec3{0, 2, -3});
    Step(200);
    ExpectNear(CamPos(), Vec3{5, 2, -3}, 1e-3f);
}

TEST_F(CameraWorld, ASecondCutAwayDuringARunningOneIsIgnored) {
    // Both monsters near enough that the player stays in view of either.
    const Vec3 catchPoint{6, 0, 0};
    cam->ShowOtherTarget(catchPoint, 20);  // a catch holds the view for 20 s
    Step(10);
    cam->ShowOtherTarget({-6, 0, 0}, 1);  // another monster's 1 s sighting
    Step(190);
    EXPECT_TRUE(cam->showOtherTarget) << "the catch's view still runs after 4 s";
    ExpectNear(CamPos(), catchPoint + offset, 1e-2f);
    Step(850);  // past 20 s
    EXPECT_FALSE(cam->showOtherTarget);
    Step(200);
    ExpectNear(CamPos(), offset, 1e-2f);  // the follow glided back to the player
}

TEST_F(CameraWorld, ACutAwayToAFarPointKeepsThePlayerInView) {
    cam->ShowOtherTarget({14, 0, 0}, 1);
    for (int i = 0; i < 50; ++i) {
        Step(1);
        const Vec3 him = view->WorldToViewportPoint({0, 0, 0});
        EXPECT_TRUE(him.z > 0 && him.x >= 0.05f && him.x <= 0.95f) << "frame " << i;
    }
    // The aim is drawn from the point towards him, halfway at most.
    EXPECT_GE(CamPos().x, 7.0f - 1e-3f);
    EXPECT_LT(CamPos().x, 13.5f);
}

TEST_F(CameraWorld, AZeroSecondCutAwayEndsAtOnceWithoutMovingTheCamera) {
    cam->ShowOtherTarget({30, 0, 0}, 0);
    EXPECT_FALSE(cam->showOtherTarget);
    ExpectNear(CamPos(), offset, 1e-6f);
    Step(1);
    ExpectNear(CamPos(), offset, 1e-6f);
}

TEST_F(CameraWorld, AShowcaseCloseUpStartsStillAndSitsOnTheHeadFromOneSecond) {
    GameObject* head = scene->CreateObject("Head");
    head->transform().SetPosition({100, 3, 100});
    cam->Roomoffset_ = {0, 0.2f, -1.5f};
    const Vec3 goal = Vec3{100, 3, 100} + cam->Roomoffset_;
    cam->ShowMonsterInRoom(head, 3);
    EXPECT_TRUE(cam->showOtherTarget);
    ExpectNear(CamPos(), offset, 1e-6f);  // no move on the first frame
    Step(5);
    const Vec3 early = CamPos();
    EXPECT_GT(glm::length(early - offset), 1.0f);
    EXPECT_GT(glm::length(early - goal), 1.0f);
    Step(46);  // 1.02 s
    EXPECT_EQ(CamPos(), goal);
    Step(50);
    EXPECT_EQ(CamPos(), goal);
    EXPECT_TRUE(cam->showOtherTarget);
    Step(110);  // past 3 s
    EXPECT_FALSE(cam->showOtherTarget);
}

TEST_F(CameraWorld, TheWinSetsTheFieldOfViewAtOnceAndGlidesInOneSecondToAViewOfTheCompanion) {
    // The companion carries the framing point; the player stands at the origin.
    GameObject* zorelle = scene->CreateObject("Zorelle");
    zorelle->transform().SetPosition({3, 0, 5});
    GameObject* framing = zorelle->CreateChild("CamPos");
    framing->transform().SetLocalPosition({0, 2.2f, 4.5f});
    auto seenAt = [&](const Vec3& p) { return view->WorldToViewportPoint(p + Vec3{0, 1.1f, 0}); };

    cam->ShowZorelle(framing);
    EXPECT_FLOAT_EQ(view->fieldOfView(), 50);
    EXPECT_TRUE(cam->showOtherTarget);
    Step(51);
    // From above, her chest in the middle of the picture, with the player.
    Vec3 her = seenAt({3, 0, 5});
    EXPECT_NEAR(her.x, 0.5f, 0.3f);
    EXPECT_NEAR(her.y, 0.5f, 0.3f);
    EXPECT_GT(CamPos().y, 3.0f);
    const Vec3 him = seenAt({0, 0, 0});
    EXPECT_TRUE(him.z > 0 && him.x > 0 && him.x < 1 && him.y > 0 && him.y < 1);
    // She dances on; the camera stays with her for good.
    zorelle->transform().SetPosition({4, 0, 6});
    Step(100);
    EXPECT_TRUE(cam->showOtherTarget);
    her = seenAt({4, 0, 6});
    EXPECT_NEAR(her.x, 0.5f, 0.3f);
    EXPECT_NEAR(her.y, 0.5f, 0.3f);
}

TEST(MiniMap, TheRigGlidesOverItsTargetAndTheFrameShowsItsCamerasPicture) {
    engine::Runtime rt;
    engine::Log::SetStderr(false);
    engine::Scene* scene = engine::SceneManager::CreateScene("MiniMapTest");
    GameObject* player = scene->CreateObject("Player");
    GameObject* rig = scene->CreateObject("MiniMapRig");
    rig->SetActive(false);
    GameObject* camObj = rig->CreateChild("MapCamera");
    camObj->transform().SetLocalPosition({0, 30, 0});
    camObj->transform().SetLocalEulerAngles({90, 0, 0});
    camObj->AddComponent<engine::Camera>();
    auto* map = rig->AddComponent<MiniMap>();
    map->target = player;

    GameObject* canvas = scene->CreateObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    GameObject* frame = canvas->CreateChild("MiniMap");
    frame->AddComponent<engine::ui::RectTransform>();
    auto* picture = frame->CreateChild("Picture")->AddComponent<engine::ui::RawImage>();
    frame->SetActive(false);
    frame->AddComponent<MiniMapUI>()->Container = frame;
    frame->SetActive(true);
    rig->SetActive(true);

    ASSERT_TRUE(map->Texture());
    EXPECT_EQ(map->Texture()->width(), MiniMap::kTextureSize);
    player->transform().SetPosition({8, 0, -3});
    rt.Run(200, kDt);
    EXPECT_EQ(picture->texture(), map->Texture());
    ExpectNear(rig->transform().position(), {8, 0, -3}, 1e-3f);
    ExpectNear(camObj->transform().position(), {8, 30, -3}, 1e-3f);
    engine::Log::SetStderr(true);
}

namespace {

struct SightScreen {
    float width;
    float height;
};

void PrintTo(const SightScreen& s, std::ostream* os) {
    *os << s.width << " x " << s.height;
}

// The width of ground seen across the view's middle, `distance` ahead.
float SeenAcross(const engine::Camera& view, float distance) {
    const Vec3 left = view.ViewportToWorldPoint({0, 0.5f, distance});
    const Vec3 right = view.ViewportToWorldPoint({1, 0.5f, distance});
    return glm::distance(left, right);
}

struct SightWorld : CameraWorld, ::testing::WithParamInterface<SightScreen> {
    void TearDown() override {
        engine::Input::SetScreenSize({1280, 720});
        CameraWorld::TearDown();
    }
};

}  // namespace

// An upright phone sees the level as far across as a 16:9 landscape screen,
// while following, during a cut-away and at the win; a screen wider than 16:9
// keeps the authored view and sees more at the sides.
TEST_P(SightWorld, TheViewShowsTheLevelAsFarAcrossAsALandscapeScreen) {
    const float authored = view->fieldOfView();
    engine::Input::SetScreenSize({1280, 720});
    Step(1);
    EXPECT_FLOAT_EQ(view->fieldOfView(), authored) << "16:9 keeps the authored view";
    const float landscape = SeenAcross(*view, 10);

    engine::Input::SetScreenSize({GetParam().width, GetParam().height});
    Step(1);
    const float aspect = GetParam().width / GetParam().height;
    if (aspect <= 16.0f / 9.0f) {
        EXPECT_NEAR(SeenAcross(*view, 10), landscape, 1e-3f * landscape);
    } else {
        EXPECT_FLOAT_EQ(view->fieldOfView(), authored);
    }
    cam->ShowOtherTarget({4, 0, 4}, 1);
    Step(10);
    if (aspect <= 16.0f / 9.0f) {
        EXPECT_NEAR(SeenAcross(*view, 10), landscape, 1e-3f * landscape);
    }

    // The win's 50 degrees are the landscape screen's too.
    engine::Input::SetScreenSize({1280, 720});
    GameObject* zorelle = scene->CreateObject("Zorelle");
    GameObject* framing = zorelle->CreateChild("CamPos");
    cam->ShowZorelle(framing);
    const float winLandscape = SeenAcross(*view, 10);
    engine::Input::SetScreenSize({GetParam().width, GetParam().height});
    Step(2);
    if (aspect <= 16.0f / 9.0f) {
        EXPECT_NEAR(SeenAcross(*view, 10), winLandscape, 1e-3f * winLandscape);
    } else {
        EXPECT_FLOAT_EQ(view->fieldOfView(), 50);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, SightWorld,
                         ::testing::Values(SightScreen{720, 1280}, SightScreen{1080, 2340},
                                           SightScreen{1170, 2532}, SightScreen{800, 600},
                                           SightScreen{1920, 1080}, SightScreen{2560, 1080}));
