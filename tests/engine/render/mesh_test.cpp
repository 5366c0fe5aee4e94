/*
 * Checks the size, normals and triangle winding of the built-in shapes and of meshes merged from
 * them. WronglyWound does the winding check for both tests, so a merged mesh is held to the same
 * rule as its parts.
 */
#include <gtest/gtest.h>

#include "engine/render/mesh.h"

using namespace engine;

namespace {
// Every triangle faces where its vertices' normals point, the left-handed way
// (clockwise seen from outside).
int WronglyWound(const Mesh& m) {
    int bad = 0;
    const auto& v = m.vertices();
    const auto& i = m.indices();
    for (size_t t = 0; t + 2 < i.size(); t += 3) {
        // With this winding the cross product of the edges points against the normals. For corners
        // (0,0,0), (1,0,0), (0,0,1) it is (0,-1,0), and with normals pointing up the dot product
        // is negative, as it should be. Zero counts as bad too, which catches triangles without
        // area.
        const Vec3 g = glm::cross(v[i[t + 1]].position - v[i[t]].position,
                                  v[i[t + 2]].position - v[i[t]].position);
        const Vec3 n = v[i[t]].normal + v[i[t + 1]].normal + v[i[t + 2]].normal;
        if (glm::dot(g, n) >= 0) ++bad;
    }
    return bad;
}
}  // namespace

TEST(Mesh, PrimitivesHaveTheirSizeAndFaceOutwards) {
    struct Case {
        PrimitiveType type;
        Vec3 size;
    };
    const Case cases[] = {
        {PrimitiveType::Box, {1, 1, 1}},      {PrimitiveType::Plane, {10, 0, 10}},
        {PrimitiveType::Quad, {1, 1, 0}},     {PrimitiveType::Sphere, {1, 1, 1}},
        {PrimitiveType::Cylinder, {1, 2, 1}}, {PrimitiveType::Capsule, {1, 2, 1}},
    };
    for (const auto& c : cases) {
        auto m = Mesh::Primitive(c.type);
        ASSERT_TRUE(m);
        // Compares the pointers: a second request has to return the same mesh, not an equal one.
        EXPECT_EQ(m, Mesh::Primitive(c.type)) << "shared, so renderers batch";
        EXPECT_GT(m->indexCount(), 0);
        EXPECT_EQ(m->indexCount() % 3, 0);
        const Vec3 size = m->bounds().size();
        EXPECT_NEAR(size.x, c.size.x, 1e-4f) << ToString(c.type);
        EXPECT_NEAR(size.y, c.size.y, 1e-4f) << ToString(c.type);
        EXPECT_NEAR(size.z, c.size.z, 1e-4f) << ToString(c.type);
        EXPECT_NEAR(glm::length(m->bounds().center), 0, 1e-4f);
        EXPECT_EQ(WronglyWound(*m), 0) << ToString(c.type);
        for (const auto& v : m->vertices()) EXPECT_NEAR(glm::length(v.normal), 1, 1e-4f);
    }
    PrimitiveType t;
    EXPECT_TRUE(PrimitiveFromName("Capsule", t));
    EXPECT_EQ(t, PrimitiveType::Capsule);
    EXPECT_FALSE(PrimitiveFromName("Teapot", t));
}

TEST(Mesh, CombinedMeshesKeepTheirPlacementColourAndWinding) {
    auto box = Mesh::Primitive(PrimitiveType::Box);
    const Mat4 moved = glm::translate(Mat4(1.0f), Vec3(5, 0, 0));
    // A negative scale on one axis turns triangles inside out, so the merge has to swap their
    // winding for the last check to find none wrong.
    const Mat4 mirrored = glm::scale(Mat4(1.0f), Vec3(-2, 1, 1));
    auto merged =
        Mesh::Combine({{box.get(), moved, {1, 0, 0, 1}}, {box.get(), mirrored, {0, 1, 0, 1}}});
    EXPECT_EQ(merged->vertexCount(), 2 * box->vertexCount());
    EXPECT_EQ(merged->indexCount(), 2 * box->indexCount());
    // The mirrored box is stretched to x from -1 to 1 and the moved one covers 4.5 to 5.5.
    EXPECT_NEAR(merged->bounds().min().x, -1.0f, 1e-4f);
    EXPECT_NEAR(merged->bounds().max().x, 5.5f, 1e-4f);
    // Parts are appended in the order given, so the first vertex carries the first part's colour
    // and the last vertex the second's.
    EXPECT_EQ(UnpackColor(merged->vertices().front().color), (Color{1, 0, 0, 1}));
    EXPECT_EQ(UnpackColor(merged->vertices().back().color), (Color{0, 1, 0, 1}));
    EXPECT_EQ(WronglyWound(*merged), 0);
}
