#pragma once
// Triangle meshes: CPU vertex and index arrays uploaded to the GPU on first
// draw, the procedural primitives every scene is built from, and merging of
// many meshes into one (static geometry of a room).
//
// Sizes follow the usual engine primitives: a unit box, a 10 x 10 plane on
// XZ, a sphere of diameter 1, a cylinder and a capsule of radius 0.5 and
// height 2, all centred on the origin (the plane at y = 0), Y up.
// Front faces wind clockwise seen from outside in the left-handed world, so
// they are counter-clockwise on screen.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"

namespace engine {

class VertexArray;

// An axis-aligned box.
struct Bounds {
    Vec3 center{0, 0, 0};
    Vec3 extents{0, 0, 0};  // half the size
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    static Bounds FromMinMax(const Vec3& lo, const Vec3& hi) {
        return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }
    void Encapsulate(const Bounds& b);
    // The box around this one after `m` (a local-to-world matrix).
    Bounds Transformed(const Mat4& m) const;
};

struct Vertex {
    Vec3 position{0, 0, 0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0, 0};
    uint32_t color = 0xffffffffu;  // RGBA8, red in the lowest byte; multiplies the material
};

enum class PrimitiveType { Box, Plane, Quad, Cylinder, Sphere, Capsule };
constexpr auto EnumNamesOf(PrimitiveType) {
    using enum PrimitiveType;
    return EnumNames<PrimitiveType>("PrimitiveType", {{Box, "Box"},
                                                      {Plane, "Plane"},
                                                      {Quad, "Quad"},
                                                      {Cylinder, "Cylinder"},
                                                      {Sphere, "Sphere"},
                                                      {Capsule, "Capsule"}});
}
// The primitive of a name as written in scenes ("Box", "Capsule" ... or "Cube" for a box).
bool PrimitiveFromName(std::string_view name, PrimitiveType& out);

class Mesh {
  public:
    Mesh();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    // Replaces the contents (three indices per triangle) and recomputes the bounds.
    void SetData(std::vector<Vertex> vertices, std::vector<uint32_t> indices);
    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    int indexCount() const { return static_cast<int>(indices_.size()); }
    const Bounds& bounds() const { return bounds_; }

    // The GPU copy, uploaded on first use after a change; nullptr without a
    // context or for an empty mesh.
    VertexArray* vertexArray();

    // ---- procedural meshes ----
    static std::shared_ptr<Mesh> CreateBox(const Vec3& size = {1, 1, 1});
    // On XZ facing +Y; `subdivisions` quads along each side. [Limit: >= 1]
    static std::shared_ptr<Mesh> CreatePlane(const Vec2& size = {10, 10}, int subdivisions = 1);
    // 1 x 1 on XY facing -Z (towards a camera looking along +Z).
    static std::shared_ptr<Mesh> CreateQuad(const Vec2& size = {1, 1});
    // Along Y. [Limit: segments >= 3]
    static std::shared_ptr<Mesh> CreateCylinder(float radius = 0.5f, float height = 2.0f,
                                                int segments = 24);
    // [Limit: segments >= 3, rings >= 2]
    static std::shared_ptr<Mesh> CreateSphere(float radius = 0.5f, int segments = 24,
                                              int rings = 16);
    // Along Y, total height including the caps (at least the diameter).
    static std::shared_ptr<Mesh> CreateCapsule(float radius = 0.5f, float height = 2.0f,
                                               int segments = 16, int rings = 6);
    // The shared mesh of a primitive at its default size; the same object every
    // call, so renderers that use it draw together (instancing).
    static std::shared_ptr<Mesh> Primitive(PrimitiveType type);

    // ---- merging ----
    struct CombineInstance {
        const Mesh* mesh = nullptr;
        Mat4 transform{1.0f};  // into the merged mesh's space
        Color color;           // multiplies the vertex colours
    };
    // One mesh holding all parts, transformed and tinted.
    static std::shared_ptr<Mesh> Combine(const std::vector<CombineInstance>& parts);

  private:
    std::string name_;
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    Bounds bounds_;
    std::unique_ptr<VertexArray> vao_;
    uint64_t vaoGeneration_ = 0;
    bool dirty_ = true;
};

// RGBA8 of a colour, red in the lowest byte (Vertex::color).
uint32_t PackColor(const Color& c);
Color UnpackColor(uint32_t rgba);

}  // namespace engine
