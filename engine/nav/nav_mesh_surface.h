#pragma once
// The nav mesh of a scene: build settings for Recast and the rule that picks
// the scene's geometry. Put one on any object of a level; the nav service
// builds its mesh when it is first needed after the surface is enabled (see
// NavService) and drops it when the surface is disabled or destroyed.
//
// Geometry rule: every collider in the surface's own scene that is enabled on
// an active object, is not a trigger and is static (no enabled RigidBody on its
// object) takes part, as its world triangles:
//   - on the layer named walkableLayer ("Ground"): walkable floor (its faces no
//     steeper than agentSlope become the mesh);
//   - on any other layer: a solid obstacle (walls, fixed furniture).
// Colliders with a RigidBody (doors, crates, characters) are left out: doors
// stay passable, and a jammed one blocks through its NavMeshObstacle.
// Colliders added, moved or removed after the build are not seen until the
// mesh is built again (BuildNavMesh, new settings, or re-enabling the surface).

#include <string>

#include "engine/core/component.h"
#include "engine/nav/nav_build_settings.h"
#include "engine/nav/nav_geometry.h"

namespace engine {

class NavMesh;

class NavMeshSurface : public Component {
  public:
    NavMeshSurface();

    const NavMeshBuildSettings& settings() const { return settings_; }
    // New settings rebuild the mesh when it is next needed.
    void SetSettings(const NavMeshBuildSettings& s);
    const std::string& walkableLayer() const { return walkableLayer_; }
    void SetWalkableLayer(std::string name);

    // Builds the mesh now (this surface must be the enabled, active one). False
    // when it is not, or when the build fails (logged).
    bool BuildNavMesh();
    // The mesh built from this surface, or nullptr (not built yet, not active,
    // or the build failed).
    NavMesh* navMesh() const;
    // Appends the scene's geometry by the rule above. Empty when the object is
    // not in a loaded scene.
    void CollectGeometry(NavGeometry& out) const;

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    NavMeshBuildSettings settings_;
    std::string walkableLayer_ = "Ground";
};

}  // namespace engine
