#pragma once
// A box that keeps agents out while it is enabled on an active object, e.g. a
// jammed door's leaf. The box is `size` around `center` in the object's local
// space; on a turned object it is carved as an upright box, turned about +Y to
// follow the box's flattest-lying side, that holds the turned one (exact for
// boxes turned about +Y only, or standing on any side: a door leaf whose swing
// axis is its local X works as well as one hinged about its local Y).
//
// Carving (the default): the box, grown by the mesh's agentRadius, is cut out
// of the nav mesh, so paths through it are gone (CalculatePath is no longer
// complete) and agents walking through it re-plan. Enabling, disabling,
// moving more than moveThreshold or resizing it rebuilds the tiles it touches
// at once (the first time the mesh exists, otherwise).
// Not carving: the mesh is left alone and agents only steer around the box
// locally (it stands in the crowd as a still agent as wide as the box).

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

class NavService;

class NavMeshObstacle : public Component {
  public:
    NavMeshObstacle();

    Vec3 center() const { return center_; }  // [Units: m] local
    void SetCenter(const Vec3& c);
    Vec3 size() const { return size_; }  // [Units: m] local [Limit: >= 0]
    void SetSize(const Vec3& s);
    bool carving() const { return carving_; }
    void SetCarving(bool on);
    // Movement (of the box centre) before a carving box is cut again. [Units: m] [Limit: >= 0]
    float moveThreshold() const { return moveThreshold_; }
    void SetMoveThreshold(float m) { moveThreshold_ = m; }

    // The world box as it is applied now (or would be).
    NavObstacleBox WorldBox() const;
    // Cut into the current mesh now.
    bool isCarved() const { return carveId_ != 0; }

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class NavService;
    Vec3 center_{0, 0, 0};
    Vec3 size_{1, 1, 1};
    bool carving_ = true;
    float moveThreshold_ = 0.1f;

    bool registered_ = false;
    NavObstacleId carveId_ = 0;
    int standIn_ = -1;          // crowd index of the non-carving stand-in
    Vec3 standInAt_{0, 0, 0};   // where the stand-in is held
    uint32_t standInPoly_ = 0;  // and its polygon
    NavObstacleBox applied_{};
    unsigned seenVersion_ = ~0u;
};

}  // namespace engine
