#pragma once
// Draws a mesh with a material at its object's transform. Drawn while the
// component is enabled on an active object, by every camera whose culling mask
// has the object's layer.
//
// Renderers sharing a mesh and a material are drawn together in one
// instanced draw call, each with its own transform and `color`; keep the
// material shared (sharedMaterial) and vary `color` to keep them together.
//
// Scene files name the mesh by primitive and the material by shader:
//   {"type": "MeshRenderer", "mesh": "Capsule", "shader": "Standard",
//    "color": "#e8b04a", "castShadows": true}

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/gpu/material.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshRenderer : public Component {
  public:
    MeshRenderer();
    ~MeshRenderer() override;

    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<Mesh> m);

    // The material shared with other renderers (may be null: the renderer then
    // draws with the engine's "Standard" material once a context exists).
    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own material: the shared one is copied on the first call
    // and the copy replaces it, so changes here touch no other renderer.
    std::shared_ptr<Material> material();
    // The shader the renderer draws with when it has no material of its own
    // ("Standard" when empty).
    const std::string& shaderName() const { return shaderName_; }

    // Tint multiplied with the material's colour, per renderer.
    Color color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }

    bool castShadows() const { return castShadows_; }
    void SetCastShadows(bool on) { castShadows_ = on; }
    bool receiveShadows() const { return receiveShadows_; }
    void SetReceiveShadows(bool on) { receiveShadows_ = on; }

    // World-space box of the mesh at the current transform.
    Bounds worldBounds() const;
    // True once StaticBatching has merged this renderer into a combined mesh;
    // it is then drawn only as part of that mesh.
    bool isPartOfStaticBatch() const { return staticBatched_; }

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class StaticBatching;
    friend class RenderService;
    std::shared_ptr<Mesh> mesh_;
    std::shared_ptr<Material> material_;
    bool ownMaterial_ = false;
    Color color_{1, 1, 1, 1};
    bool castShadows_ = true;
    bool receiveShadows_ = true;
    bool staticBatched_ = false;
    Ref<MeshRenderer> batch_;  // the merged renderer drawing this one, while staticBatched_
    // names kept for saving what a scene file gave
    std::string meshName_;
    std::string shaderName_;
    int registryIndex_ = -1;
    // worldBounds as last worked out, for the transform version and the mesh
    // box it came from: asked for every renderer every frame (culling, the
    // camera's checks), and most of a level does not move.
    struct KeptBounds {
        bool valid = false;
        unsigned version = 0;
        const Mesh* mesh = nullptr;
        Bounds local, world;
    };
    mutable KeptBounds kept_;
};

}  // namespace engine
