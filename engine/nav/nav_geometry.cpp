/*
 * Gathers triangles into flat arrays of vertices, indices and kinds. Boxes are split into single
 * triangles, while indexed meshes are appended with their indices shifted past the vertices
 * already held. Indices and kind are added together, so kind i belongs to indices 3i to 3i + 2.
 */
#include "engine/nav/nav_geometry.h"

namespace engine {

void NavGeometry::AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, NavSurfaceKind kind) {
    const int base = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), {a, b, c});
    indices_.insert(indices_.end(), {base, base + 1, base + 2});
    kinds_.push_back(kind);
}

void NavGeometry::AddMesh(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                          NavSurfaceKind kind) {
    const int base = static_cast<int>(vertices_.size());
    const int n = static_cast<int>(vertices.size());
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    // A trailing group of fewer than three indices is ignored. Skipping a bad triangle adds
    // neither indices nor a kind, which keeps the two arrays in step.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        indices_.insert(indices_.end(), {base + a, base + b, base + c});
        kinds_.push_back(kind);
    }
}

void NavGeometry::AddBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                         NavSurfaceKind kind) {
    Vec3 corner[8];
    // Bits 0, 1 and 2 of i pick the sign of x, y and z: corner 5 (binary 101) is +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        const Vec3 local{(i & 1) ? halfExtents.x : -halfExtents.x,
                         (i & 2) ? halfExtents.y : -halfExtents.y,
                         (i & 4) ? halfExtents.z : -halfExtents.z};
        corner[i] = center + rotation * local;
    }
    // Two triangles per face, wound the same way seen from outside.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& f : kFaces) {
        AddTriangle(corner[f[0]], corner[f[1]], corner[f[2]], kind);
        AddTriangle(corner[f[0]], corner[f[2]], corner[f[3]], kind);
    }
}

void NavGeometry::AddBounds(const Vec3& min, const Vec3& max, NavSurfaceKind kind) {
    // Corners (0, 0, 0) and (4, 2, 6) give centre (2, 1, 3) and half extents (2, 1, 3).
    AddBox((min + max) * 0.5f, (max - min) * 0.5f, Quat{1, 0, 0, 0}, kind);
}

void NavGeometry::Clear() {
    vertices_.clear();
    indices_.clear();
    kinds_.clear();
}

}  // namespace engine
