/*
 * Builds triangle meshes on the CPU and copies them to the GPU when the vertex array is first
 * asked for. The shape functions fill a Builder with vertices and loosely ordered triangles, and
 * Finish settles the winding before handing the arrays to SetData. SetData recomputes the box and
 * marks the GPU copy stale; vertexArray then rebuilds it, and does so again when the graphics
 * device's generation changes. Combine bakes each part's transform and tint into copied vertices,
 * so the source meshes stay as they were.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <glm/gtc/constants.hpp>

#include "engine/core/log.h"
#include "engine/gpu/buffer.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/vertex_array.h"
#include "engine/render/internal/render_internal.h"

namespace engine {

// 12 + 12 + 8 + 4 bytes without padding; vertexArray uses this size as the buffer stride.
static_assert(sizeof(Vertex) == 36, "the vertex layout the shaders read");

namespace {
constexpr float kPi = glm::pi<float>();

// Shapes may add triangles in either order, because Finish turns them by their normals. Finish
// moves the vertices out, so a Builder serves for one mesh.
struct Builder {
    std::vector<Vertex> v;
    std::vector<uint32_t> i;

    uint32_t Add(const Vec3& p, const Vec3& n, const Vec2& uv) {
        v.push_back({p, n, uv, 0xffffffffu});
        return static_cast<uint32_t>(v.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) { i.insert(i.end(), {a, b, c}); }
    // A flat rectangle around `c` spanned by the half axes `u` and `w`.
    void Quad(const Vec3& c, const Vec3& u, const Vec3& w, const Vec3& n) {
        const uint32_t a = Add(c - u - w, n, {0, 0});
        const uint32_t b = Add(c + u - w, n, {1, 0});
        const uint32_t d = Add(c + u + w, n, {1, 1});
        const uint32_t e = Add(c - u + w, n, {0, 1});
        Tri(a, b, d);
        Tri(a, d, e);
    }
    // Orders every triangle so that it faces where its vertex normals point
    // (clockwise from outside in the left-handed world), and drops slivers of
    // zero area (the poles of round shapes).
    std::shared_ptr<Mesh> Finish(const char* name) {
        std::vector<uint32_t> out;
        out.reserve(i.size());
        for (size_t t = 0; t + 2 < i.size(); t += 3) {
            uint32_t a = i[t], b = i[t + 1], c = i[t + 2];
            // The cross product's length is twice the area. For corners (0,0,0), (1,0,0), (0,0,1)
            // it is (0,-1,0): with normals along +Y the dot product is negative and the order
            // stays, while the reverse order would be swapped.
            const Vec3 g = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
            // This compares the squared length, so the limit on twice the area is 1e-7.
            if (glm::dot(g, g) < 1e-14f) continue;
            const Vec3 n = v[a].normal + v[b].normal + v[c].normal;
            if (glm::dot(g, n) > 0) std::swap(b, c);
            out.insert(out.end(), {a, b, c});
        }
        auto m = std::make_shared<Mesh>();
        m->SetName(name);
        m->SetData(std::move(v), std::move(out));
        return m;
    }
};
}  // namespace

// ---- Bounds ----

void Bounds::Encapsulate(const Bounds& b) {
    *this = FromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max()));
}

Bounds Bounds::Transformed(const Mat4& m) const {
    // Arvo's method: the new extents are the absolute rotation-scale times the old.
    const Vec3 c = Vec3(m * Vec4(center, 1.0f));
    Vec3 e(0);
    // Taking absolute values picks the furthest corner on each axis: extents (1, 1, 1) turned 45
    // degrees about Y become about (1.41, 1, 1.41). The result encloses the turned box, so it can
    // be looser than a box fitted to the mesh itself.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) e[row] += std::abs(m[col][row]) * extents[col];
    return {c, e};
}

// ---- colours ----

uint32_t PackColor(const Color& c) {
    // Values outside 0..1 are clamped first, so one channel cannot spill into the next. 0.5 gives
    // 127.5, which rounds to 128.
    auto b = [](float f) {
        return static_cast<uint32_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
    };
    return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

Color UnpackColor(uint32_t x) {
    return {(x & 0xff) / 255.0f, ((x >> 8) & 0xff) / 255.0f, ((x >> 16) & 0xff) / 255.0f,
            ((x >> 24) & 0xff) / 255.0f};
}

// An unknown name leaves `out` untouched, so the result must be checked before it is used.
bool PrimitiveFromName(std::string_view name, PrimitiveType& out) {
    // The common alias of a unit box.
    const auto p = FromString<PrimitiveType>(name == "Cube" ? "Box" : name);
    if (p) out = *p;
    return p.has_value();
}

// ---- Mesh ----

Mesh::Mesh() = default;
// Defined here because the header only declares VertexArray, and the unique_ptr needs the full
// type to delete it.
Mesh::~Mesh() = default;

void Mesh::SetData(std::vector<Vertex> vertices, std::vector<uint32_t> indices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    if (vertices_.empty()) {
        bounds_ = {};
    } else {
        // Starting from the first vertex rather than from zero keeps the origin out of the box of
        // a mesh that lies elsewhere. Vertices that no triangle uses count too.
        Vec3 lo = vertices_[0].position, hi = lo;
        for (auto& v : vertices_) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        bounds_ = Bounds::FromMinMax(lo, hi);
    }
    dirty_ = true;
}

VertexArray* Mesh::vertexArray() {
    if (!GraphicsDevice::available() || indices_.empty()) return nullptr;
    // A new device generation makes the kept array stale even when the mesh data has not changed.
    if (!vao_ || dirty_ || GraphicsDevice::generation() != vaoGeneration_) {
        vao_ = VertexArray::Create();
        if (!vao_) return nullptr;
        auto vb = GpuBuffer::Create(BufferType::Vertex, vertexCount(), sizeof(Vertex));
        auto ib = GpuBuffer::Create(BufferType::Index, indexCount(), sizeof(uint32_t));
        if (!vb || !ib) return nullptr;
        vb->SetData(vertices_);
        ib->SetData(indices_);
        using render::kInstanceBinding;
        using render::kVertexBinding;
        vao_->SetAttribute(
            {0, 3, AttributeType::Float, offsetof(Vertex, position), kVertexBinding});
        vao_->SetAttribute({1, 3, AttributeType::Float, offsetof(Vertex, normal), kVertexBinding});
        vao_->SetAttribute({2, 2, AttributeType::Float, offsetof(Vertex, uv), kVertexBinding});
        vao_->SetAttribute(
            {3, 4, AttributeType::UByteNormalized, offsetof(Vertex, color), kVertexBinding});
        // A matrix fills four attribute locations, one per column: 4 to 7 at byte offsets 0, 16,
        // 32 and 48, with the instance colour following at 64.
        for (int c = 0; c < 4; ++c)
            vao_->SetAttribute({4 + c, 4, AttributeType::Float,
                                static_cast<int>(offsetof(render::InstanceData, model) + c * 16),
                                kInstanceBinding});
        vao_->SetAttribute({8, 4, AttributeType::Float,
                            static_cast<int>(offsetof(render::InstanceData, color)),
                            kInstanceBinding});
        // Only the per-vertex binding gets its buffer here; the mesh holds no instance data to
        // attach to the other one.
        vao_->SetVertexBuffer(kVertexBinding, vb, 0, sizeof(Vertex));
        vao_->SetIndexBuffer(ib, IndexType::U32);
        // Recorded only after both buffers exist, so a failed attempt is repeated on the next
        // call.
        vaoGeneration_ = GraphicsDevice::generation();
        dirty_ = false;
    }
    return vao_.get();
}

std::shared_ptr<Mesh> Mesh::CreateBox(const Vec3& size) {
    Builder b;
    const Vec3 h = size * 0.5f;
    // Each face has four vertices of its own, 24 in all, since neighbouring faces need different
    // normals at the same corner. The first half axis points right as seen from outside, which
    // keeps textures from being mirrored.
    b.Quad({h.x, 0, 0}, {0, 0, h.z}, {0, h.y, 0}, {1, 0, 0});
    b.Quad({-h.x, 0, 0}, {0, 0, -h.z}, {0, h.y, 0}, {-1, 0, 0});
    b.Quad({0, h.y, 0}, {h.x, 0, 0}, {0, 0, h.z}, {0, 1, 0});
    b.Quad({0, -h.y, 0}, {h.x, 0, 0}, {0, 0, -h.z}, {0, -1, 0});
    b.Quad({0, 0, h.z}, {-h.x, 0, 0}, {0, h.y, 0}, {0, 0, 1});
    b.Quad({0, 0, -h.z}, {h.x, 0, 0}, {0, h.y, 0}, {0, 0, -1});
    return b.Finish("Box");
}

std::shared_ptr<Mesh> Mesh::CreatePlane(const Vec2& size, int subdivisions) {
    Builder b;
    const int n = std::max(1, subdivisions);
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            const float u = static_cast<float>(x) / n, w = static_cast<float>(z) / n;
            b.Add({(u - 0.5f) * size.x, 0, (w - 0.5f) * size.y}, {0, 1, 0}, {u, w});
        }
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // Rows hold n + 1 vertices, not n. With n = 10, the cell x = 3, z = 2 starts at 2 * 11
            // + 3 = 25, and the vertex one row further is 36.
            const auto a = static_cast<uint32_t>(z * (n + 1) + x);
            const auto c = a + static_cast<uint32_t>(n + 1);
            b.Tri(a, a + 1, c + 1);
            b.Tri(a, c + 1, c);
        }
    return b.Finish("Plane");
}

std::shared_ptr<Mesh> Mesh::CreateQuad(const Vec2& size) {
    Builder b;
    b.Quad({0, 0, 0}, {size.x * 0.5f, 0, 0}, {0, size.y * 0.5f, 0}, {0, 0, -1});
    return b.Finish("Quad");
}

std::shared_ptr<Mesh> Mesh::CreateCylinder(float radius, float height, int segments) {
    Builder b;
    const int s = std::max(3, segments);
    const float h = height * 0.5f;
    for (int side = 0; side < 2; ++side) {
        const float y = side ? h : -h;
        // The last vertex repeats the position of the first so that u can end at 1; sharing it
        // would squeeze the whole texture backwards into the last segment.
        for (int k = 0; k <= s; ++k) {
            const float a = 2 * kPi * k / s;
            const Vec3 n(std::cos(a), 0, std::sin(a));
            b.Add(n * radius + Vec3(0, y, 0), n,
                  {static_cast<float>(k) / s, static_cast<float>(side)});
        }
    }
    for (int k = 0; k < s; ++k) {
        // The upper ring starts after the s + 1 vertices of the lower one: with 24 segments,
        // vertex 0 lies below vertex 25.
        const auto a = static_cast<uint32_t>(k), c = static_cast<uint32_t>(k + s + 1);
        b.Tri(a, a + 1, c + 1);
        b.Tri(a, c + 1, c);
    }
    for (int side = 0; side < 2; ++side) {
        const float y = side ? h : -h;
        const Vec3 n(0, side ? 1.0f : -1.0f, 0);
        // The caps get their own centre and ring because their normals point along Y, while those
        // of the wall point outwards.
        const uint32_t centre = b.Add({0, y, 0}, n, {0.5f, 0.5f});
        const uint32_t first = static_cast<uint32_t>(b.v.size());
        for (int k = 0; k <= s; ++k) {
            const float a = 2 * kPi * k / s;
            b.Add({std::cos(a) * radius, y, std::sin(a) * radius}, n,
                  {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        // Both caps are added in the same order; Finish turns the bottom one.
        for (int k = 0; k < s; ++k) b.Tri(centre, first + k, first + k + 1);
    }
    return b.Finish("Cylinder");
}

namespace {
// Rows of latitude from the top pole down; each row is a ring of `s + 1`
// vertices (the seam doubled for texture coordinates). `offset(lat)` moves a
// row up or down (a capsule's hemispheres).
template <class Offset>
void Sweep(Builder& b, float radius, int s, const std::vector<float>& lats, Offset offset,
           float totalHeight) {
    // Rows are indexed from here, so the sweep can be appended to a Builder that already holds
    // vertices.
    const auto first = static_cast<uint32_t>(b.v.size());
    for (size_t r = 0; r < lats.size(); ++r) {
        const float lat = lats[r];
        for (int k = 0; k <= s; ++k) {
            const float lon = 2 * kPi * k / s;
            const Vec3 n(std::cos(lat) * std::cos(lon), std::sin(lat),
                         std::cos(lat) * std::sin(lon));
            // `offset` receives the row index, not the latitude, because a capsule has two rows at
            // latitude 0 with different offsets. The normal ignores the offset, so shading stays
            // smooth where cap and wall meet.
            const Vec3 p = n * radius + Vec3(0, offset(r), 0);
            // v follows the height: on a sphere of radius 0.5, a row at y = 0.25 gets 0.75.
            b.Add(p, n, {static_cast<float>(k) / s, 0.5f + p.y / totalHeight});
        }
    }
    // At a pole the whole row shares one position, so one triangle of each quad there has no area
    // and is dropped by Finish.
    for (size_t r = 0; r + 1 < lats.size(); ++r)
        for (int k = 0; k < s; ++k) {
            const auto a = first + static_cast<uint32_t>(r * (s + 1) + k);
            const auto c = a + static_cast<uint32_t>(s + 1);
            b.Tri(a, a + 1, c + 1);
            b.Tri(a, c + 1, c);
        }
}
}  // namespace

std::shared_ptr<Mesh> Mesh::CreateSphere(float radius, int segments, int rings) {
    Builder b;
    const int s = std::max(3, segments), r = std::max(2, rings);
    std::vector<float> lats;
    // r rings need r + 1 rows, from +90 to -90 degrees: 16 rings make 17 rows, 11.25 degrees
    // apart.
    for (int i = 0; i <= r; ++i) lats.push_back(kPi / 2 - kPi * i / r);
    Sweep(
        b, radius, s, lats, [](size_t) { return 0.0f; }, radius * 2);
    return b.Finish("Sphere");
}

std::shared_ptr<Mesh> Mesh::CreateCapsule(float radius, float height, int segments, int rings) {
    Builder b;
    const int s = std::max(3, segments), r = std::max(1, rings);
    // Half the length of the straight wall. Radius 0.5 and height 2 give 0.5, which puts the poles
    // at +1 and -1; a height below the diameter gives 0 and so a sphere.
    const float half = std::max(0.0f, height * 0.5f - radius);
    std::vector<float> lats;
    std::vector<float> offsets;
    for (int i = 0; i <= r; ++i) {  // top cap, pole to equator
        lats.push_back(kPi / 2 - (kPi / 2) * i / r);
        offsets.push_back(half);
    }
    // The equator is repeated at the lower offset, and the quads between the two equator rows form
    // the wall. With no wall they coincide, and Finish drops the empty triangles.
    for (int i = 0; i <= r; ++i) {  // bottom cap, equator to pole
        lats.push_back(-(kPi / 2) * i / r);
        offsets.push_back(-half);
    }
    Sweep(
        b, radius, s, lats, [&](size_t row) { return offsets[row]; }, std::max(height, radius * 2));
    return b.Finish("Capsule");
}

std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type) {
    // Never destroyed: renderers in other statics may hold them at exit.
    static auto* cache = new std::array<std::shared_ptr<Mesh>, 6>();
    // The enum value is the index, so the array's size must grow with PrimitiveType.
    auto& slot = (*cache)[static_cast<size_t>(type)];
    if (!slot) {
        switch (type) {
            case PrimitiveType::Box:
                slot = CreateBox();
                break;
            case PrimitiveType::Plane:
                // Ten subdivisions make cells of one unit, finer than CreatePlane's default of a
                // single quad.
                slot = CreatePlane({10, 10}, 10);
                break;
            case PrimitiveType::Quad:
                slot = CreateQuad();
                break;
            case PrimitiveType::Cylinder:
                slot = CreateCylinder();
                break;
            case PrimitiveType::Sphere:
                slot = CreateSphere();
                break;
            case PrimitiveType::Capsule:
                slot = CreateCapsule();
                break;
        }
    }
    return slot;
}

std::shared_ptr<Mesh> Mesh::Combine(const std::vector<CombineInstance>& parts) {
    std::vector<Vertex> verts;
    std::vector<uint32_t> idx;
    for (const auto& p : parts) {
        if (!p.mesh) continue;
        // Indices count from the start of their own part: after a 24-vertex box, index 5 of the
        // next part becomes 29.
        const auto base = static_cast<uint32_t>(verts.size());
        // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1,
        // 1), the normal direction (1, 1, 0) becomes (0.5, 1, 0) before normalizing.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(p.transform)));
        for (Vertex v : p.mesh->vertices()) {
            v.position = Vec3(p.transform * Vec4(v.position, 1.0f));
            const Vec3 n = normalMatrix * v.normal;
            // A zero or NaN result fails this test and the original normal is kept.
            v.normal = glm::dot(n, n) > 0 ? glm::normalize(n) : v.normal;
            const Color c = UnpackColor(v.color);
            // The tint is multiplied in and stored in 8 bits per channel, so products above 1 are
            // cut to 1.
            v.color =
                PackColor({c.r * p.color.r, c.g * p.color.g, c.b * p.color.b, c.a * p.color.a});
            verts.push_back(v);
        }
        // A mirroring transform turns the winding inside out.
        const bool mirrored = glm::determinant(glm::mat3(p.transform)) < 0;
        const auto& src = p.mesh->indices();
        for (size_t t = 0; t + 2 < src.size(); t += 3) {
            idx.push_back(base + src[t]);
            // Swapping the last two corners restores the facing: 0, 1, 2 is written as 0, 2, 1
            // when mirrored.
            idx.push_back(base + src[t + (mirrored ? 2 : 1)]);
            idx.push_back(base + src[t + (mirrored ? 1 : 2)]);
        }
    }
    auto m = std::make_shared<Mesh>();
    m->SetName("Combined");
    m->SetData(std::move(verts), std::move(idx));
    return m;
}

}  // namespace engine
