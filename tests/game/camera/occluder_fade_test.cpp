// Level geometry between the camera and a figure it keeps in sight fades out
// over the fade time and back once the figure has left; only the drawing
// changes. A small world: the level camera's placement 13 m up and 8.5 m
// south of a figure, a wall panel just south of it with a trim fixed on top,
// a wall north of it, and a crate.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/static_batching.h"
#include "game/camera/occluder_colliders.h"
#include "game/camera/occluder_fade.h"
#include "game/shell/game_boot.h"
#include "tests/engine/gpu/gpu_test_context.h"

using engine::GameObject;
using engine::MeshRenderer;
using engine::Vec3;
using game::OccluderFade;

namespace {

constexpr float kDt = 0.02f;
const engine::Color kWallColor{0.85f, 0.82f, 0.77f, 1.0f};

struct FadeWorld : ::testing::Test {
    engine::Runtime rt;
    engine::Scene* scene = nullptr;
    GameObject* figure = nullptr;  // 1.8 m tall at the origin
    GameObject* room = nullptr;
    MeshRenderer* panel = nullptr;  // south of the figure: between it and the camera
    MeshRenderer* trim = nullptr;   // fixed on the panel's top, no collider of its own
    MeshRenderer* back = nullptr;   // north of the figure
    MeshRenderer* crate = nullptr;  // low, south of a second spot
    OccluderFade* fade = nullptr;

    MeshRenderer* Box(GameObject& parent, const char* name, const Vec3& at, const Vec3& size,
                      bool solid) {
        GameObject* o = parent.CreateChild(name);
        o->SetLayer(engine::Layers::NameToLayer("Block"));
        o->transform().SetLocalPosition(at);
        o->transform().SetLocalScale(size);
        // By its registered name: the physics' headers stay out of this file.
        if (solid) o->AddComponent(engine::TypeRegistry::Find("BoxCollider")->create());
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetMesh(engine::Mesh::Primitive(engine::PrimitiveType::Box));
        r->SetColor(kWallColor);
        return r;
    }

    void SetUp() override {
        // Nothing fades where nothing is drawn.
        ZR_REQUIRE_GPU();
        engine::Log::SetStderr(false);
        ASSERT_TRUE(engine::Layers::LoadTable(ZR_CONTENT_DIR "/layers.json"));
        game::RegisterGameTypes();
        scene = engine::SceneManager::CreateScene("FadeTest");
        figure = scene->CreateObject("Figure");
        room = scene->CreateObject("Room");
        GameObject* south = room->CreateChild("Wall_Down");
        south->transform().SetLocalPosition({0, 0, -1.2f});
        panel = Box(*south, "Panel", {0, 1.5f, 0}, {10.3f, 3, 0.3f}, true);
        trim = Box(*south, "Trim", {0, 2.9f, 0}, {10.3f, 0.2f, 0.42f}, false);
        GameObject* north = room->CreateChild("Wall_Up");
        north->transform().SetLocalPosition({0, 0, 3});
        back = Box(*north, "Panel", {0, 1.5f, 0}, {10.3f, 3, 0.3f}, true);
        crate = Box(*scene->CreateObject("Items"), "Crate", {30, 0.6f, -1.4f}, Vec3(1.2f), true);

        GameObject* rig = scene->CreateObject("GameCamera");
        rig->SetActive(false);
        rig->transform().SetPosition({0, 13, -8.5f});
        rig->transform().SetEulerAngles({56, 0, 0});
        auto* view = rig->AddComponent<engine::Camera>();
        fade = rig->AddComponent<OccluderFade>();
        fade->camera = view;
        fade->targets = {figure};
        rig->SetActive(true);
    }
    void TearDown() override { engine::Log::SetStderr(true); }

    void Step(int frames) { rt.Run(frames, kDt); }
};

}  // namespace

TEST_F(FadeWorld, AWallBetweenTheCameraAndTheFigureFadesOverTheFadeTime) {
    Step(1);
    EXPECT_TRUE(fade->IsFaded(panel));
    EXPECT_GT(fade->AlphaOf(panel), fade->fadedAlpha) << "a fade starts, it does not pop";
    EXPECT_LT(fade->AlphaOf(panel), 1.0f);
    Step(static_cast<int>(fade->fadeTime / kDt) + 1);
    EXPECT_FLOAT_EQ(fade->AlphaOf(panel), fade->fadedAlpha);
    EXPECT_FLOAT_EQ(panel->color().a, fade->fadedAlpha);
    EXPECT_FLOAT_EQ(panel->color().r, kWallColor.r);
    EXPECT_TRUE(fade->IsFaded(trim)) << "what is fixed to the wall fades with it";
    EXPECT_FALSE(fade->IsFaded(back)) << "the wall behind the figure stays solid";
    EXPECT_FLOAT_EQ(back->color().a, 1.0f);
}

TEST_F(FadeWorld, AFadedWallStillStopsRaysAndComesBackSolidOnceTheFigureHasLeft) {
    Step(20);
    ASSERT_TRUE(fade->IsFaded(panel));
    game::SolidBox box;
    ASSERT_TRUE(game::SolidBoxOf(*panel->gameObject(), box)) << "its collider stays";
    EXPECT_FALSE(game::SolidBoxesIn(box.min + Vec3(0.1f), Vec3(0.05f), ~0u).empty());

    figure->transform().SetPosition({0, 0, 6});  // past the north wall, in sight over the south one
    Step(2);
    EXPECT_TRUE(fade->IsFaded(panel)) << "the way back is a fade too";
    EXPECT_GT(fade->AlphaOf(panel), fade->fadedAlpha);
    Step(static_cast<int>(fade->fadeTime / kDt) + 1);
    EXPECT_FALSE(fade->IsFaded(panel));
    EXPECT_FALSE(fade->IsFaded(trim));
    EXPECT_FLOAT_EQ(panel->color().a, 1.0f);
    EXPECT_FLOAT_EQ(panel->color().g, kWallColor.g);
    EXPECT_EQ(panel->sharedMaterial(), nullptr) << "the renderer's own material is back";
    EXPECT_TRUE(fade->IsFaded(back)) << "now the north wall stands in front of the figure";
}

TEST_F(FadeWorld, AnOccluderLowerThanAFigureStaysSolid) {
    // The crate stands just south of the figure, the camera follows it there.
    figure->transform().SetPosition({30, 0, 0});
    fade->transform().SetPosition({30, 13, -8.5f});
    Step(20);
    EXPECT_FALSE(fade->IsFaded(crate));
    EXPECT_FLOAT_EQ(crate->color().a, 1.0f);
}

TEST_F(FadeWorld, AFadingWallLeavesTheRoomsMergedMeshAndTheRestStaysMerged) {
    ASSERT_EQ(engine::StaticBatching::Combine(room), 3);
    Step(1);
    EXPECT_FALSE(panel->isPartOfStaticBatch());
    EXPECT_FALSE(trim->isPartOfStaticBatch());
    EXPECT_TRUE(back->isPartOfStaticBatch());
}

TEST_F(FadeWorld, AFigureOffScreenIsNotKeptInSight) {
    figure->transform().SetPosition({0, 0, -60});  // behind the camera
    Step(5);
    EXPECT_EQ(fade->fadedCount(), 0);
}

TEST_F(FadeWorld, DisablingPutsEverythingBackAtOnce) {
    Step(20);
    ASSERT_GT(fade->fadedCount(), 0);
    fade->SetEnabled(false);
    EXPECT_EQ(fade->fadedCount(), 0);
    EXPECT_FLOAT_EQ(panel->color().a, 1.0f);
}
