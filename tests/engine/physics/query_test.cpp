/*
 * Casts rays and overlap shapes into small worlds of boxes and balls and checks which colliders
 * come back, in what order and how far away. RayWorld puts three boxes in a line for the ray
 * tests, and RaycastMask runs one test body over a table of masks, lengths and trigger flags. The
 * other tests start from the bare World and place their own colliders. Ray distances count to the
 * surface facing the ray, so half the box's depth comes off its centre's distance.
 */
#include <gtest/gtest.h>

#include "physics_test_world.h"

using namespace physics_test;

namespace {

// Along +Z from the origin: a trigger at z = 2, a wall ("Block") at z = 5, the
// player ("Hand") at z = 10.
class RayWorld : public World {
  protected:
    void SetUp() override {
        World::SetUp();
        // The box is 0.2 deep, so its near face lies at 2 - 0.1 = 1.9, the distance the trigger
        // case expects.
        Box(*scene, "Sensor", {0, 0, 2}, {2, 2, 0.2f}, "Default", true);
        Box(*scene, "Wall", {0, 0, 5}, {2, 2, 1}, "Block");
        GameObject* player = Box(*scene, "Player", {0, 0, 10}, {1, 2, 1}, "Hand");
        // Only the player gets a body. RaycastAllListsEveryColliderNearestFirst needs that
        // difference: rigidbody() is set for the player's hit and null for the wall's.
        Body(player, 70);
    }
};

struct RayCase {
    const char* name;
    std::vector<std::string_view> layers;  // empty: all layers
    float maxDistance;
    bool triggers;
    const char* expected;  // nullptr: no hit
    float distance;
};

// One body of two colliders: a box 1 m ahead of its centre, a ball 1 m behind.
std::pair<BoxCollider*, SphereCollider*> Cart(Scene& s) {
    GameObject* o = s.CreateObject("Cart");
    auto* front = o->AddComponent<BoxCollider>();
    front->SetCenter({0, 0, 1});
    auto* back = o->AddComponent<SphereCollider>();
    back->SetCenter({0, 0, -1});
    Body(o, 2, false);
    return {front, back};
}

class RaycastMask : public RayWorld, public ::testing::WithParamInterface<RayCase> {};

}  // namespace

TEST_P(RaycastMask, FirstHitHonoursMaskLengthAndTriggers) {
    const RayCase& c = GetParam();
    uint32_t mask = Physics::kAllLayers;
    // An empty list leaves the all-layers mask alone. Otherwise the mask is built up from zero,
    // one bit for a name, so {"Block", "Hand"} ends with two bits set.
    if (!c.layers.empty()) {
        mask = 0;
        for (auto l : c.layers) mask |= 1u << Layers::NameToLayer(l);
    }
    auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, c.maxDistance, mask, c.triggers);
    if (!c.expected) {
        // The message dereferences hit, which is fine because gtest evaluates the streamed part
        // only when the expectation fails, and then there is a hit.
        EXPECT_FALSE(hit) << "hit " << hit->collider->gameObject()->name();
        return;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject()->name(), c.expected);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    // The ray runs from the origin along +Z, so the hit point's z equals the distance, and the
    // normal of the face it meets points back at -Z.
    EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1, 1e-3f);
}

// The wall's face is at 5 - 0.5 = 4.5, so a length of 4.4 ends 0.1 short of it. The last case lets
// triggers in, so the mask alone has to keep all three boxes out.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastMask,
    ::testing::Values(
        RayCase{"AllLayersSkipTheTrigger", {}, Physics::kInfinity, false, "Wall", 4.5f},
        RayCase{"TriggersWhenAsked", {}, Physics::kInfinity, true, "Sensor", 1.9f},
        RayCase{"BlockAndHandMeetTheWallFirst", {"Block", "Hand"}, 100, false, "Wall", 4.5f},
        RayCase{"HandOnlyPassesTheWall", {"Hand"}, 100, false, "Player", 9.5f},
        RayCase{"TooShortToReachTheWall", {"Block"}, 4.4f, false, nullptr, 0},
        RayCase{"NoLayerOfTheWorld", {"Ground"}, 100, true, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RayWorld, RaycastAllListsEveryColliderNearestFirst) {
    auto hits = Physics::RaycastAll({{0, 0, 0}, {0, 0, 1}}, 100, Physics::kAllLayers, true);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider->gameObject()->name(), "Sensor");
    EXPECT_EQ(hits[1].collider->gameObject()->name(), "Wall");
    EXPECT_EQ(hits[2].collider->gameObject()->name(), "Player");
    EXPECT_NE(hits[2].rigidbody(), nullptr);
    EXPECT_EQ(hits[1].rigidbody(), nullptr);
}

TEST_F(RayWorld, ColliderRaycastSeesOnlyThatCollider) {
    GameObject* player = scene->Find("Player");
    auto* c = player->GetComponent<BoxCollider>();
    // The wall's face at 4.5 stands in the way, yet the collider's own ray test passes it and
    // reports 10 - 0.5 = 9.5.
    auto hit = c->Raycast({{0, 0, 0}, {0, 0, 1}}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, c);
    EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
    EXPECT_FALSE(c->Raycast({{0, 0, 0}, {0, 0, 1}}, 9)) << "too short";
    c->SetEnabled(false);
    EXPECT_FALSE(c->Raycast({{0, 0, 0}, {0, 0, 1}}, 100)) << "a disabled collider is not hit";
    // The player is the one box on "Hand", so the world query finds nothing once its collider is
    // off, with no physics step in between.
    EXPECT_EQ(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, 1u << Layers::NameToLayer("Hand")),
              std::nullopt);
}

TEST_F(World, RaycastFollowsAMovedObjectAtOnce) {
    GameObject* wall = Box(*scene, "Wall", {0, 0, 5}, {2, 2, 1});
    Steps(1);
    // No step follows the move, so the query itself has to pick up the new place: 8 - 0.5 = 7.5
    // instead of 4.5.
    wall->transform().SetPosition({0, 0, 8});
    auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 7.5f, 1e-3f);
    // Downward rays onto a rotated static mesh, as the fog rasterises blockers.
    GameObject* ramp = scene->CreateObject("Ramp");
    auto* mesh = ramp->AddComponent<MeshCollider>();
    // Two triangles make a flat square of 2 x 2 m. Moved to x = 20, it covers x from 19 to 21, so
    // the ray at 20.5 lands on it and the one at 22 misses.
    mesh->SetMesh({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 2, 1, 0, 3, 2});
    ramp->transform().SetPosition({20, 1, 0});
    auto down = mesh->Raycast({{20.5f, 5, 0.5f}, {0, -1, 0}}, 10);
    ASSERT_TRUE(down);
    EXPECT_NEAR(down->point.y, 1, 1e-3f);
    EXPECT_FALSE(mesh->Raycast({{22, 5, 0}, {0, -1, 0}}, 10)) << "beside the mesh";
}

TEST_F(World, RayHitsNameTheColliderOfACompoundBody) {
    auto [front, back] = Cart(*scene);
    auto fromFront = Physics::Raycast({0, 0, 5}, {0, 0, -1});
    auto fromBack = Physics::Raycast({0, 0, -5}, {0, 0, 1});
    ASSERT_TRUE(fromFront && fromBack);
    // Both colliders sit on the same object, so its name could not tell them apart and the
    // pointers are compared.
    EXPECT_EQ(fromFront->collider, front);
    EXPECT_EQ(fromBack->collider, back);
    EXPECT_NEAR(fromBack->distance, 3.5f, 1e-3f);
}

TEST_F(World, OverlapQueriesFindCollidersByShapeAndMask) {
    GameObject* a = Ball(*scene, "A", {0, 0, 0}, 0.5f, "Block");
    GameObject* b = Box(*scene, "B", {2, 0, 0}, {1, 1, 1}, "Hand");
    Box(*scene, "T", {0, 0, 2}, {1, 1, 1}, "Block", true);
    // The sphere covers x from 0.2 to 1.8. A ends at 0.5 and B begins at 1.5, so it cuts into
    // both.
    auto near = Physics::OverlapSphere({1, 0, 0}, 0.8f);
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(near[0]->gameObject(), a);
    EXPECT_EQ(near[1]->gameObject(), b);
    EXPECT_EQ(Physics::OverlapSphere({1, 0, 0}, 0.8f, 1u << Layers::NameToLayer("Hand")).size(),
              1u);
    EXPECT_TRUE(Physics::OverlapBox({0, 0, 2}, {0.2f, 0.2f, 0.2f}).empty()) << "triggers skipped";
    // The rotation has to be spelt out to reach the mask and trigger arguments behind it.
    EXPECT_EQ(Physics::OverlapBox({0, 0, 2}, {0.2f, 0.2f, 0.2f}, Quat(1, 0, 0, 0),
                                  Physics::kAllLayers, true)
                  .size(),
              1u);
}

TEST_F(World, OverlapBoundsFindsCollidersByTheirBoxesAndThePartOfACompound) {
    auto [front, back] = Cart(*scene);
    GameObject* wall = Box(*scene, "Wall", {4, 0, 0}, {1, 1, 1}, "Block");
    Box(*scene, "Sensor", {4, 0, 2}, {1, 1, 1}, "Block", true);

    // The second vector holds half sizes: this box covers z from 1.35 to 1.45, inside the front
    // box and far from the ball behind.
    const auto part = Physics::OverlapBounds({0, 0, 1.4f}, {0.05f, 0.05f, 0.05f});
    ASSERT_EQ(part.size(), 1u);
    EXPECT_EQ(part[0], front);
    // A box reaching from the cart to the wall: in the order they were added.
    const auto all = Physics::OverlapBounds({2, 0, 0}, {2, 0.1f, 1.2f});
    // The box covers x from 0 to 4 and z from -1.2 to 1.2. The sensor begins at z = 1.5, so it
    // would be left out even if it were no trigger.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], front);
    EXPECT_EQ(all[1], back);
    EXPECT_EQ(all[2]->gameObject(), wall);
    EXPECT_EQ(Physics::OverlapBounds({2, 0, 0}, {2, 0.1f, 1.2f}, 1u << Layers::NameToLayer("Block"))
                  .size(),
              1u);
    EXPECT_TRUE(Physics::OverlapBounds({4, 0, 2}, {0.1f, 0.1f, 0.1f}).empty())
        << "triggers skipped";
    EXPECT_EQ(
        Physics::OverlapBounds({4, 0, 2}, {0.1f, 0.1f, 0.1f}, Physics::kAllLayers, true).size(),
        1u);
    EXPECT_TRUE(Physics::OverlapBounds({0, 3, 0}, {0.5f, 0.5f, 0.5f}).empty());
}
