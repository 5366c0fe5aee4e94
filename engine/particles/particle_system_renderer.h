#pragma once
// Draws the ParticleSystem of its object as quads that face the main camera.
// Each frame, after the systems have stepped and before the cameras draw, it
// rebuilds a mesh of one quad per live particle (its size, colour and spin),
// farthest first, in its object's space, and shows it through a MeshRenderer on
// the same object (added when missing) with an alpha-blended, unlit material
// and a soft round dot. Without a camera the quads face -Z.
//
// Scene files: {"type": "ParticleSystemRenderer", "sortByDistance": true}

#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

class Camera;
class Material;
class MeshRenderer;
class ParticleSystem;

class ParticleSystemRenderer : public Component {
  public:
    ParticleSystemRenderer();
    ~ParticleSystemRenderer() override;

    // Stored field: "sortByDistance" (draw far particles first; default true).
    void Reflect(Reflector& r) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    bool sortByDistance() const { return sortByDistance_; }
    void SetSortByDistance(bool on) { sortByDistance_ = on; }

    // Rebuilds the quads facing `camera` (nullptr: facing -Z). The particle
    // pass calls this once a frame.
    void BuildMesh(const Camera* camera);
    // The mesh shown (four vertices per particle); never null after Awake.
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }

    // The material every particle renderer shares (a soft dot, alpha blended);
    // its shader is found once a GPU context exists.
    static std::shared_ptr<Material> SharedMaterial();

  private:
    bool sortByDistance_ = true;
    std::shared_ptr<Mesh> mesh_;
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<std::pair<float, int>> order_;
};

}  // namespace engine
