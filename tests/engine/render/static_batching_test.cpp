// Taking a renderer back out of a room's merged mesh: the merged mesh keeps
// the others, the renderer draws on its own again, and the merged object goes
// once nothing is left in it. No graphics device is needed.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/static_batching.h"

namespace {

using namespace engine;

MeshRenderer* AddBox(GameObject& root, const char* name, const Vec3& at) {
    GameObject* o = root.CreateChild(name);
    o->transform().SetLocalPosition(at);
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetMesh(Mesh::Primitive(PrimitiveType::Box));
    return r;
}

MeshRenderer* BatchOf(GameObject& root) {
    GameObject* batch = root.Find("StaticBatch");
    return batch ? batch->GetComponent<MeshRenderer>() : nullptr;
}

}  // namespace

TEST(StaticBatchingRemove, TheMergedMeshKeepsTheOthersAndTheRemovedOneDrawsOnItsOwn) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("Room");
    GameObject* room = s->CreateObject("Room");
    MeshRenderer* a = AddBox(*room, "A", {0, 0, 0});
    MeshRenderer* b = AddBox(*room, "B", {2, 0, 0});
    MeshRenderer* c = AddBox(*room, "C", {4, 0, 0});
    ASSERT_EQ(StaticBatching::Combine(room), 3);
    MeshRenderer* batch = BatchOf(*room);
    ASSERT_NE(batch, nullptr);
    const int vertices = batch->mesh()->vertexCount();
    EXPECT_NEAR(batch->worldBounds().max().x, 4.5f, 1e-4f);

    EXPECT_TRUE(StaticBatching::Remove(c));
    EXPECT_FALSE(c->isPartOfStaticBatch());
    EXPECT_TRUE(a->isPartOfStaticBatch());
    EXPECT_EQ(batch->mesh()->vertexCount(), vertices / 3 * 2);
    // What is left spans A and B only.
    EXPECT_NEAR(batch->worldBounds().max().x, 2.5f, 1e-4f);
    EXPECT_NEAR(c->worldBounds().center.x, 4, 1e-4f);
    room->transform().SetPosition({0, 0, 10});
    EXPECT_NEAR(c->worldBounds().center.z, 10, 1e-4f) << "the bounds follow a parent's move";
    EXPECT_FALSE(StaticBatching::Remove(c)) << "already on its own";

    EXPECT_TRUE(StaticBatching::Remove(a));
    EXPECT_TRUE(StaticBatching::Remove(b));
    rt.Step(0.02f);
    EXPECT_EQ(room->Find("StaticBatch"), nullptr) << "an empty merged mesh is removed";
    EXPECT_FALSE(b->isPartOfStaticBatch());
}
