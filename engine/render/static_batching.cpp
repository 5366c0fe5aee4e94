/*
 * Merges groups of compatible meshes into child objects and can take single renderers out again.
 * Combine marks each source with staticBatched_ and a reference to its batch; the sources keep
 * their mesh, transform and colour, and Remove relies on these to rebuild the merged mesh without
 * the one that leaves.
 */
#include "engine/render/static_batching.h"

#include <map>
#include <tuple>

#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

int StaticBatching::Combine(GameObject* root) {
    if (!root) return 0;
    // Key: the shared material (or, before one exists, the shader's name) and
    // the shadow flags, which are per draw.
    using Key = std::tuple<Material*, std::string, bool, bool>;
    std::map<Key, std::vector<MeshRenderer*>> groups;
    for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>(true)) {
        if (!r->enabled() || !r->gameObject()->activeInHierarchy() || r->staticBatched_ ||
            !r->mesh_)
            continue;
        if (r->ownMaterial_) continue;  // a renderer with its own material may change it
        if (r->material_ && r->material_->renderQueue() >= kQueueTransparent) continue;
        if (!r->material_ && r->shaderName_.find("Transparent") != std::string::npos) continue;
        // With a material set, the shader name is kept out of the key, so renderers sharing that
        // material group together whatever name they carry.
        groups[{r->material_.get(), r->material_ ? std::string() : r->shaderName_, r->castShadows_,
                r->receiveShadows_}]
            .push_back(r);
    }
    // Vertices are merged in the root's space, so the batch child shows them in place only while
    // its own local transform is the identity. The root can still move, and the batch follows.
    const Mat4 toRoot = root->transform().worldToLocalMatrix();
    int merged = 0;
    for (auto& [key, list] : groups) {
        if (list.size() < 2) continue;
        std::vector<Mesh::CombineInstance> parts;
        parts.reserve(list.size());
        for (MeshRenderer* r : list)
            parts.push_back(
                {r->mesh_.get(), toRoot * r->transform().localToWorldMatrix(), r->color_});
        GameObject* batch = root->CreateChild("StaticBatch");
        batch->SetLayer(list.front()->gameObject()->layer());
        auto* mr = batch->AddComponent<MeshRenderer>();
        auto mesh = Mesh::Combine(parts);
        mesh->SetName("StaticBatch");
        mr->mesh_ = std::move(mesh);
        mr->material_ = list.front()->material_;
        mr->shaderName_ = list.front()->shaderName_;
        mr->castShadows_ = std::get<2>(key);
        mr->receiveShadows_ = std::get<3>(key);
        // The flag stops RenderCamera from drawing the source as well, and a later Combine from
        // merging it again.
        for (MeshRenderer* r : list) {
            r->staticBatched_ = true;
            r->batch_ = mr;
        }
        merged += static_cast<int>(list.size());
    }
    return merged;
}

bool StaticBatching::Remove(MeshRenderer* renderer) {
    if (!renderer || !renderer->staticBatched_) return false;
    MeshRenderer* batch = renderer->batch_.Get();
    // Cleared before the scan below, which then leaves this renderer out of the rebuilt mesh.
    renderer->staticBatched_ = false;
    renderer->batch_.Reset();
    if (!batch) return true;  // the merged mesh went with its object: nothing draws it twice
    GameObject* root = batch->gameObject()->parent();
    std::vector<Mesh::CombineInstance> parts;
    if (root) {
        const Mat4 toRoot = root->transform().worldToLocalMatrix();
        // Matching on the batch leaves other groups alone. Transforms and colours are read as they
        // are now, so a part that changed since Combine appears in its new state.
        for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>(true))
            if (r->staticBatched_ && r->batch_ == batch)
                parts.push_back(
                    {r->mesh_.get(), toRoot * r->transform().localToWorldMatrix(), r->color_});
    }
    // Also reached when the batch has no parent, since no parts are gathered then.
    if (parts.empty()) {
        Destroy(batch->gameObject());
        batch->SetEnabled(false);  // not drawn for the rest of this frame either
        return true;
    }
    auto mesh = Mesh::Combine(parts);
    mesh->SetName("StaticBatch");
    batch->mesh_ = std::move(mesh);
    return true;
}

}  // namespace engine
