/*
 * Checks the camera's conversions between world and screen on the headless screen, so no GPU is
 * needed. A screen point holds pixels in x and y and the distance along the view axis in z; that
 * third value is what lets ScreenToWorldPoint find the way back. The Runtime comes first in each
 * test, before the scene and the camera made in it.
 */
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "render_test_scene.h"

using namespace engine;
using namespace engine::rendertest;

namespace {
void ExpectNear(const Vec3& a, const Vec3& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}
}  // namespace

TEST(Camera, ScreenAndWorldPointsConvertBothWays) {
    Runtime rt;  // no context: the headless screen of 1280 x 720
    Scene* s = SceneManager::CreateScene("T");
    struct Case {
        const char* name;
        Vec3 position;
        Vec3 euler;
        float fov;
        bool ortho;
        Vec4 rect;
    };
    const Case cases[] = {
        {"looking ahead", {0, 0, 0}, {0, 0, 0}, 60, false, {0, 0, 1, 1}},
        {"high and tilted", {0, 10, -10}, {45, 0, 0}, 60, false, {0, 0, 1, 1}},
        {"turned and narrow", {3, 2, 1}, {20, 130, 10}, 35, false, {0, 0, 1, 1}},
        {"in a corner of the screen", {0, 5, 0}, {90, 0, 0}, 50, false, {0.7f, 0.7f, 0.3f, 0.3f}},
        {"orthographic", {1, 8, -2}, {60, 30, 0}, 60, true, {0, 0, 1, 1}},
    };
    // Given in the camera's own space with z above zero, so they lie in front of it for every
    // position and rotation in the table.
    const Vec3 points[] = {{0, 0, 5}, {2, -1, 8}, {-3, 4, 12}, {0.5f, 0.5f, 0.5f}};
    for (const auto& c : cases) {
        GameObject* go = s->CreateObject(c.name);
        go->transform().SetPosition(c.position);
        go->transform().SetEulerAngles(c.euler);
        auto* cam = go->AddComponent<Camera>();
        cam->SetFieldOfView(c.fov);
        cam->SetOrthographic(c.ortho);
        cam->SetRect(c.rect);
        for (const Vec3& local : points) {
            // A point in front of the camera, wherever it looks.
            const Vec3 world = go->transform().TransformPoint(local);
            const Vec3 screen = cam->WorldToScreenPoint(world);
            // The camera is not scaled, so depth on screen equals local z, for the orthographic
            // case as well.
            EXPECT_NEAR(screen.z, local.z, 1e-3f) << c.name;
            ExpectNear(cam->ScreenToWorldPoint(screen), world, 1e-3f, c.name);
        }
        // The centre of the camera's rectangle lies on its view axis.
        const Vec4 r = c.rect;
        // For the corner rectangle this is (0.7 + 0.15) * 1280 = 1088 and 0.85 * 720 = 612, seven
        // metres out.
        const Vec3 centre =
            cam->ScreenToWorldPoint({(r.x + r.z * 0.5f) * 1280, (r.y + r.w * 0.5f) * 720, 7.0f});
        ExpectNear(centre, c.position + go->transform().forward() * 7.0f, 1e-3f, c.name);
    }
}

TEST(Camera, ScreenOriginIsBottomLeftAndPlusXIsRight) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    // The last argument is the point looked at, so the origin falls on the middle of the screen.
    Camera* cam = AddCamera(*s, {0, 10, -10}, {0, 0, 0});
    const Vec3 right = cam->WorldToScreenPoint({1, 0, 0});
    const Vec3 centre = cam->WorldToScreenPoint({0, 0, 0});
    const Vec3 far = cam->WorldToScreenPoint({0, 0, 5});
    EXPECT_NEAR(centre.x, 640, 1e-3f);
    EXPECT_NEAR(centre.y, 360, 1e-3f);
    EXPECT_GT(right.x, centre.x);
    EXPECT_GT(far.y, centre.y);  // further along +Z is higher on screen
    // The camera is 10 m up and 10 m back: sqrt(100 + 100), about 14.14.
    EXPECT_NEAR(centre.z, std::sqrt(200.0f), 1e-3f);
    // Behind the camera: negative distance.
    EXPECT_LT(cam->WorldToScreenPoint({0, 20, -20}).z, 0);

    const Ray ray = cam->ScreenPointToRay({640, 360});
    ExpectNear(ray.direction, glm::normalize(Vec3(0, -1, 1)), 1e-4f, "ray");
}

TEST(Camera, FieldOfViewStaysInRange) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    Camera* cam = AddCamera(*s, {0, 0, 0}, {0, 0, 1});
    cam->SetFieldOfView(0);
    // Zero and 500 are outside the range and end at its limits, 1 and 179 degrees.
    EXPECT_EQ(cam->fieldOfView(), 1);
    cam->SetFieldOfView(500);
    EXPECT_EQ(cam->fieldOfView(), 179);
}
