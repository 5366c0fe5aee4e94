/*
 * Checks the geometry that colliders report: world bounds, world-space triangles and the list of
 * colliders in the physics world. The bounds and triangle tests read straight after changing
 * transforms or shapes, with no step in between, so the answers must be current on demand. The
 * triangle test runs once for each shape type, through WorldTriangles and its ShapeCase parameter,
 * and compares the mesh it gets with the same collider's bounds.
 */
#include <gtest/gtest.h>

#include "physics_test_world.h"

using namespace physics_test;

TEST_F(World, BoundsFollowTheTransformRotationAndScale) {
    GameObject* o = Box(*scene, "Box", {1, 2, 3}, {2, 1, 4});
    o->transform().SetEulerAngles({0, 90, 0});
    o->transform().SetLocalScale({2, 2, 2});
    const Bounds b = o->GetComponent<BoxCollider>()->bounds();
    // Scale 2 turns the size (2, 1, 4) into (4, 2, 8), and the quarter turn about Y swaps X and Z,
    // giving (8, 2, 4).
    EXPECT_NEAR(b.size().x, 8, 1e-4f);
    EXPECT_NEAR(b.size().y, 2, 1e-4f);
    EXPECT_NEAR(b.size().z, 4, 1e-4f);
    EXPECT_NEAR(glm::length(b.center() - Vec3(1, 2, 3)), 0, 1e-4f);
    // Asked again after a parent moved it and after its shape changed.
    auto* box = o->GetComponent<BoxCollider>();
    GameObject* holder = scene->CreateObject("Holder");
    o->SetParent(holder);
    holder->transform().SetPosition({10, 0, 0});
    EXPECT_NEAR(glm::length(box->bounds().center() - Vec3(11, 2, 3)), 0, 1e-4f);
    box->SetSize({2, 1, 1});
    // The new size scales to (4, 2, 2); after the same quarter turn the 4 lies along Z and the 2
    // along X.
    EXPECT_NEAR(box->bounds().size().z, 4, 1e-4f);
    EXPECT_NEAR(box->bounds().size().x, 2, 1e-4f);

    GameObject* c = scene->CreateObject("Capsule");
    auto* cap = c->AddComponent<CapsuleCollider>();
    cap->SetRadius(0.5f);
    cap->SetHeight(3);
    cap->SetDirection(CapsuleCollider::Direction::X);
    cap->SetCenter({0, 1, 0});
    const Bounds cb = cap->bounds();
    // The height of 3 includes the round ends, so along X the capsule spans ±1.5. Its radius gives
    // ±0.5 across, shifted up by the centre offset to 0.5 at the bottom.
    EXPECT_NEAR(cb.min.x, -1.5f, 1e-4f);
    EXPECT_NEAR(cb.max.x, 1.5f, 1e-4f);
    EXPECT_NEAR(cb.min.y, 0.5f, 1e-4f);
    EXPECT_NEAR(cb.max.z, 0.5f, 1e-4f);
}

namespace {

struct ShapeCase {
    const char* name;
    ColliderType type;
};

class WorldTriangles : public World, public ::testing::WithParamInterface<ShapeCase> {};

}  // namespace

TEST_P(WorldTriangles, CoverTheShapeAndFaceOutwards) {
    GameObject* o = scene->CreateObject("Shape");
    // An offset and a tilt make sure the triangles really come back in world space; in local space
    // they would miss the bounds below.
    o->transform().SetPosition({3, 1, -2});
    o->transform().SetEulerAngles({10, 30, 0});
    Collider* c = nullptr;
    switch (GetParam().type) {
        case ColliderType::Box:
            c = o->AddComponent<BoxCollider>();
            break;
        case ColliderType::Sphere:
            c = o->AddComponent<SphereCollider>();
            break;
        case ColliderType::Capsule:
            c = o->AddComponent<CapsuleCollider>();
            break;
        case ColliderType::Mesh: {
            // A closed tetrahedron, wound outwards.
            auto* m = o->AddComponent<MeshCollider>();
            m->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                       {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2});
            c = m;
            break;
        }
    }
    std::vector<Vec3> tris;
    // Fills a flat list in which three successive points make one triangle, without shared
    // indices.
    c->GetWorldTriangles(tris);
    ASSERT_FALSE(tris.empty());
    ASSERT_EQ(tris.size() % 3, 0u);
    const Bounds b = c->bounds();
    // The mean of all vertices lies inside a convex shape, so an outward normal points away from
    // it. A concave shape could fail this check even with correct winding.
    Vec3 inside(0);
    for (const Vec3& p : tris) inside += p;
    inside /= static_cast<float>(tris.size());
    // Starts from a real vertex, so the box spans triangle points and nothing else.
    Bounds spanned{tris[0], tris[0]};
    for (size_t i = 0; i < tris.size(); i += 3) {
        for (int k = 0; k < 3; ++k) spanned.Encapsulate(tris[i + k]);
        const Vec3 n = glm::cross(tris[i + 1] - tris[i], tris[i + 2] - tris[i]);
        const Vec3 centroid = (tris[i] + tris[i + 1] + tris[i + 2]) / 3.0f;
        EXPECT_GT(glm::dot(n, centroid - inside), 0) << "triangle " << i / 3 << " faces inwards";
    }
    // The tessellation reaches the shape's bounds (round shapes touch them at the poles).
    EXPECT_NEAR(spanned.max.y, b.max.y, 0.05f);
    EXPECT_NEAR(spanned.min.y, b.min.y, 0.05f);
    // Along X only overshoot is ruled out, as the flat facets of a round shape may stop short of
    // its true extent.
    EXPECT_LE(spanned.max.x, b.max.x + 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, WorldTriangles,
                         ::testing::Values(ShapeCase{"Box", ColliderType::Box},
                                           ShapeCase{"Sphere", ColliderType::Sphere},
                                           ShapeCase{"Capsule", ColliderType::Capsule},
                                           ShapeCase{"Mesh", ColliderType::Mesh}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(World, GetCollidersListsWhatIsInTheWorldInOrder) {
    GameObject* a = Box(*scene, "A", {0, 0, 0}, {1, 1, 1});
    GameObject* b = Ball(*scene, "B", {3, 0, 0}, 1);
    Body(b);
    GameObject* c = Box(*scene, "C", {6, 0, 0}, {1, 1, 1}, "Default", true);
    c->SetActive(false);
    std::vector<Collider*> all;
    Physics::GetColliders(all);
    // C was deactivated, so it is missing from the list. The others come in creation order, and A
    // counts as static because it has no rigid body.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->gameObject(), a);
    EXPECT_EQ(all[1]->gameObject(), b);
    EXPECT_TRUE(all[0]->isStatic());
    EXPECT_FALSE(all[1]->isStatic());
}
