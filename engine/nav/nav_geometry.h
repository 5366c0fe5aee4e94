#pragma once
// The input of a nav mesh build: a triangle soup in world space, each triangle
// either walkable floor or a solid obstacle. Scenes fill one from their static
// colliders (see NavMeshSurface); tests and tools fill one directly.

#include <cstdint>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"

namespace engine {

enum class NavSurfaceKind : uint8_t {
    Walkable,  // floor: the parts no steeper than the agent's slope become the mesh
    Obstacle,  // solid: never walkable, blocks the space it fills (walls, furniture)
};
constexpr auto EnumNamesOf(NavSurfaceKind) {
    using enum NavSurfaceKind;
    return EnumNames<NavSurfaceKind>("NavSurfaceKind",
                                     {{Walkable, "Walkable"}, {Obstacle, "Obstacle"}});
}

class NavGeometry {
  public:
    // Either winding: a walkable triangle's slope is taken from its plane alone.
    void AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, NavSurfaceKind kind);
    // An indexed mesh already in world space; `indices` holds three per triangle,
    // each < vertices.size() (a triangle with an index out of range is skipped).
    void AddMesh(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                 NavSurfaceKind kind);
    // A box of `halfExtents` around `center`, turned by `rotation` (12 triangles).
    void AddBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                NavSurfaceKind kind);
    // An axis-aligned box between two corners.
    void AddBounds(const Vec3& min, const Vec3& max, NavSurfaceKind kind);
    void Clear();

    int triangleCount() const { return static_cast<int>(kinds_.size()); }
    bool empty() const { return kinds_.empty(); }
    // Corners of triangle `i` (0 .. triangleCount() - 1) and its kind.
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    const std::vector<NavSurfaceKind>& kinds() const { return kinds_; }

  private:
    std::vector<Vec3> vertices_;
    std::vector<int> indices_;  // three per triangle
    std::vector<NavSurfaceKind> kinds_;
};

}  // namespace engine
