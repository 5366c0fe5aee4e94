// The blocking map: which cells a blocker marks.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "engine/physics/collider.h"
#include "fog_test_world.h"

using engine::GameObject;
using engine::Vec3;
using fogtest::FogWorld;

namespace {

using Cells = std::set<std::pair<int, int>>;

Cells CellsOf(const game::FogOfWarManager& m) {
    Cells out;
    for (const auto& b : m.m_VisionBlockers)
        for (const auto& c : b.cells) out.insert({c.x, c.y});
    return out;
}

// Every cell of the 64 x 64 map (cell size 2, centred on the origin) whose
// centre satisfies `inside`.
Cells CellsWhere(const std::function<bool(float x, float z)>& inside) {
    Cells out;
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
            if (inside(-63.0f + 2 * x, -63.0f + 2 * y)) out.insert({x, y});
    return out;
}

// A flat mesh collider at height 1 made of axis-aligned rectangles (x0, z0, x1, z1).
engine::MeshCollider* Slab(engine::Scene& scene, std::initializer_list<glm::vec4> rects) {
    std::vector<Vec3> v;
    std::vector<uint32_t> idx;
    for (const glm::vec4& r : rects) {
        const auto base = static_cast<uint32_t>(v.size());
        v.insert(v.end(), {{r.x, 1, r.y}, {r.z, 1, r.y}, {r.z, 1, r.w}, {r.x, 1, r.w}});
        idx.insert(idx.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    auto* c = scene.CreateObject("Slab")->AddComponent<engine::MeshCollider>();
    c->SetMesh(std::move(v), std::move(idx));
    return c;
}

engine::BoxCollider* Box(engine::Scene& scene, Vec3 centre, Vec3 size) {
    GameObject* o = scene.CreateObject("Box");
    o->transform().SetPosition(centre);
    auto* b = o->AddComponent<engine::BoxCollider>();
    b->SetSize(size);
    return b;
}

}  // namespace

class FogBlockers : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fogtest::UseBackend(game::FogBackend::Cpu));
        m = FogWorld::Wake(w.NewManager());
    }
    FogWorld w;
    game::FogOfWarManager* m = nullptr;
};

TEST_F(FogBlockers, AHollowColliderMarksOnlyTheCellsOverItsFrame) {
    // A square frame 20 wide around a hole 8 wide.
    auto* frame =
        Slab(*w.scene, {{-10, -10, 10, -4}, {-10, 4, 10, 10}, {-10, -4, -4, 4}, {4, -4, 10, 4}});
    m->SetVisionBlocker(frame);
    EXPECT_EQ(CellsOf(*m), CellsWhere([](float x, float z) {
                  const bool outer = std::abs(x) < 10 && std::abs(z) < 10;
                  const bool hole = std::abs(x) < 4 && std::abs(z) < 4;
                  return outer && !hole;
              }));
}

TEST_F(FogBlockers, AnLShapedColliderLeavesItsBoundingBoxCornerFree) {
    auto* l = Slab(*w.scene, {{0, 0, 12, 4}, {0, 4, 4, 12}});
    m->SetVisionBlocker(l);
    const Cells cells = CellsOf(*m);
    EXPECT_EQ(cells, CellsWhere([](float x, float z) {
                  return (x > 0 && x < 12 && z > 0 && z < 4) || (x > 0 && x < 4 && z > 4 && z < 12);
              }));
    EXPECT_FALSE(cells.count({32 + 4, 32 + 4}));  // world (9, 9): inside the box, not the L
    // The texture shows the same cells, white on black.
    EXPECT_EQ(m->m_VisionBlockingTexture->GetPixel(32, 32).r, 1.0f);
    EXPECT_EQ(m->m_VisionBlockingTexture->GetPixel(36, 36).r, 0.0f);
    EXPECT_EQ(m->m_VisionBlockingRenderTexture->Load(32, 32).x, 1.0f);
}

TEST_F(FogBlockers, ColumnZeroAndRowZeroAreNeverMarkedAndTheFarEdgesAreClipped) {
    m->SetVisionBlocker(Box(*w.scene, {-62, 1, -62}, {8, 2, 8}));   // cells 0..2 on both axes
    m->SetVisionBlocker(Box(*w.scene, {66, 1, 1}, {10, 2, 1.5f}));  // reaches past x = 64
    const Cells cells = CellsOf(*m);
    for (const auto& [x, y] : cells) {
        EXPECT_GE(x, 1);
        EXPECT_GE(y, 1);
        EXPECT_LT(x, 64);
    }
    EXPECT_TRUE(cells.count({1, 1}));
    EXPECT_TRUE(cells.count({2, 2}));
    EXPECT_TRUE(cells.count({63, 32}));
}

TEST_F(FogBlockers, TheSameColliderTwiceKeepsOneEntryWithFreshCells) {
    // Boxes smaller than a cell, each over one cell centre.
    engine::BoxCollider* b = Box(*w.scene, {1, 1, 1}, {1.5f, 2, 1.5f});
    m->SetVisionBlocker(b);
    EXPECT_EQ(CellsOf(*m), (Cells{{32, 32}}));
    b->transform().SetPosition({21, 1, 1});
    m->SetVisionBlocker(b);
    ASSERT_EQ(m->m_VisionBlockers.size(), 1u);
    EXPECT_EQ(CellsOf(*m), (Cells{{42, 32}}));
    m->RemoveVisionBlocker(b);
    EXPECT_TRUE(m->m_VisionBlockers.empty());
    EXPECT_EQ(m->m_VisionBlockingTexture->GetPixel(42, 32).r, 0.0f);
    m->RemoveVisionBlocker(engine::Ref<engine::Collider>());  // none given: nothing happens
}
