// Vision sources and blockers as the level's objects drive them.

#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "fog_test_world.h"
#include "game/fog/vision_block_component.h"
#include "game/fog/vision_component.h"
#include "game/fog/vision_handler.h"

using engine::GameObject;
using engine::Vec3;
using fogtest::FogWorld;

namespace {
// The source reaches the registry through the component, so callers step a frame before reading
// the points.
GameObject* Source(FogWorld& w, const char* name, Vec3 at, float range = 5) {
    GameObject* o = w.scene->CreateObject(name);
    o->transform().SetPosition(at);
    o->AddComponent<game::VisionComponent>()->m_VisionRange = range;
    return o;
}
}  // namespace

TEST(VisionSources, TheMiddleOfThreeDestroyedLeavesTheFirstAndTheThirdInOrder) {
    FogWorld w;
    auto& registry = game::VisionHandler::INSTANCE();
    Source(w, "A", {1, 0, 0}, 3);
    // Stepping after each creation fixes the order of registration, which the checks below rely
    // on.
    w.Step();
    GameObject* b = Source(w, "B", {2, 0, 0}, 4);
    w.Step();
    Source(w, "C", {3, 0, 0}, 5);
    w.Step();
    ASSERT_EQ(registry.GetVisionPoints().size(), 3u);
    engine::Destroy(b);
    w.Step();
    const auto& points = registry.GetVisionPoints();
    ASSERT_EQ(points.size(), 2u);
    // The three sources differ in position and in range, so the checks also show that each
    // remaining point kept its own range.
    EXPECT_EQ(points[0].m_Position, Vec3(1, 0, 0));
    EXPECT_FLOAT_EQ(points[0].m_Range, 3);
    EXPECT_EQ(points[1].m_Position, Vec3(3, 0, 0));
    EXPECT_FLOAT_EQ(points[1].m_Range, 5);
    EXPECT_EQ(&registry.GetVisionPoints(), &points);  // the live list, not a copy
}

TEST(VisionSources, ARangeChangeShowsOnTheNextFrameAndRemovingAStrangerChangesNothing) {
    FogWorld w;
    auto& registry = game::VisionHandler::INSTANCE();
    GameObject* o = Source(w, "A", {4, 0, 2}, 5);
    w.Step();
    EXPECT_FLOAT_EQ(registry.GetVisionPoints()[0].m_Range, 5);
    o->GetComponent<game::VisionComponent>()->m_VisionRange = 8;
    // The component hands its range over once per frame, so the registry keeps the old value until
    // the next step.
    EXPECT_FLOAT_EQ(registry.GetVisionPoints()[0].m_Range, 5);
    w.Step();
    EXPECT_FLOAT_EQ(registry.GetVisionPoints()[0].m_Range, 8);
    // This source was never added. Both the count and the point list must stay at one, as the two
    // have to match.
    registry.RemoveVision(std::make_shared<game::Vision>(1.0f));
    EXPECT_EQ(registry.Count(), 1);
    EXPECT_EQ(registry.m_VisionPoints.size(), 1u);
    game::Vision fresh(2.5f);
    EXPECT_EQ(fresh.GetVisionPoint().m_Position, Vec3(0, 0, 0));  // the origin until placed
}

class VisionBlockers : public ::testing::Test {
  protected:
    // A failed assertion in SetUp keeps the test body from running, so the tests may use the
    // manager without checking it for null.
    void SetUp() override {
        ASSERT_TRUE(fogtest::UseBackend(game::FogBackend::Cpu));
        // The blocking map alone: without a shader set no fog is computed.
        fog = w.NewManager();
        fog->m_ShaderReferencesObject.Reset();
        FogWorld::Wake(fog);
    }
    // A crate over cell (32, 32) (world centre (1, 1)), smaller than a cell.
    game::VisionBlockComponent* Crate(bool follow) {
        GameObject* o = w.scene->CreateObject("Crate");
        // The object is built while inactive, so that the blocker starts up only once its
        // position, collider and follow setting are in place.
        o->SetActive(false);
        o->transform().SetPosition({1, 0.5f, 1});
        // Spans 0.4 to 1.6 on both axes, inside the cell's 0 to 2, so exactly one cell is blocked.
        o->AddComponent<engine::BoxCollider>()->SetSize({1.2f, 1, 1.2f});
        auto* b = o->AddComponent<game::VisionBlockComponent>();
        b->m_UpdateOnTransform = follow;
        o->SetActive(true);
        return b;
    }
    // Reads the blocking texture itself rather than the blocker list, so it shows what was really
    // drawn. It must not be called after the manager has been destroyed.
    bool Blocked(int x, int y) const {
        return fog->m_VisionBlockingTexture->GetPixel(x, y).r > 0.5f;
    }

    FogWorld w;
    game::FogOfWarManager* fog = nullptr;
};

TEST_F(VisionBlockers,
       AMoveOfFiveMillionthsIsNoChangeAndOneOfACentimetreIsTakenWithinATenthOfASecond) {
    auto* crate = Crate(true);
    w.Step();
    ASSERT_EQ(fog->m_VisionBlockers.size(), 1u);
    EXPECT_TRUE(Blocked(32, 32));
    Vec3 p = crate->transform().position();
    // At x = 1 a float can still hold this offset, so the move is a real one that falls below the
    // threshold, not one lost to rounding.
    crate->transform().SetPosition(p + Vec3(0.000005f, 0, 0));
    EXPECT_FALSE(crate->HasTransformUpdated());
    w.Step(10);
    // Ten frames are 0.2 s, enough for a check to have run; the stored position is still the old
    // one.
    EXPECT_EQ(crate->PreviousPosition, p);

    // Measured from the stored position p, not from the nudged one.
    crate->transform().SetPosition(p + Vec3(0.01f, 0, 0));
    EXPECT_TRUE(crate->HasTransformUpdated());
    w.Step(5);  // 0.1 s
    EXPECT_EQ(crate->PreviousPosition, p + Vec3(0.01f, 0, 0));
    // Taking the move stores the new position, so the crate counts as unchanged again.
    EXPECT_FALSE(crate->HasTransformUpdated());

    // A real move re-rasterises: the crate now covers the cell two units east.
    crate->transform().SetPosition({3, 0.5f, 1});
    // The new cell is (3 + 64) / 2 = 33.5, so 33. The old cell has to be cleared as well as the
    // new one marked.
    w.Step(5);
    EXPECT_FALSE(Blocked(32, 32));
    EXPECT_TRUE(Blocked(33, 32));
    // Turning in place counts as a change too, even though the position stays the same.
    crate->transform().SetEulerAngles({0, 45, 0});
    EXPECT_TRUE(crate->HasTransformUpdated());
}

TEST_F(VisionBlockers, AFixedBlockerThatMovesKeepsBlockingItsOldCells) {
    auto* crate = Crate(false);
    w.Step();
    crate->transform().SetPosition({3, 0.5f, 1});
    // 20 frames are 0.4 s, several times the interval at which a following blocker would have been
    // updated.
    w.Step(20);
    EXPECT_TRUE(Blocked(32, 32));
    EXPECT_FALSE(Blocked(33, 32));
}

TEST_F(VisionBlockers, ADestroyedBlockerFreesItsCellsAndOneWithoutAManagerRegistersNothing) {
    auto* crate = Crate(false);
    w.Step();
    engine::Destroy(crate->gameObject());
    w.Step();
    EXPECT_TRUE(fog->m_VisionBlockers.empty());
    // Removing the list entry is not enough: the texture must be cleared too, or the destroyed
    // crate would go on blocking sight.
    EXPECT_FALSE(Blocked(32, 32));

    engine::Destroy(fog->gameObject());
    w.Step();
    // This crate follows its transform, so the ten frames also exercise the repeated check without
    // a manager. From here on the fog pointer is stale and must not be used.
    auto* lonely = Crate(true);
    w.Step(10);
    EXPECT_FALSE(game::FogOfWarManager::INSTANCE);
    engine::Destroy(lonely->gameObject());
    w.Step();  // removal after the manager is gone is skipped
}
