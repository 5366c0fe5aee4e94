/*
 * Turns the live particles of the ParticleSystem on the same object into one mesh of camera-facing
 * quads. Awake creates the mesh and hands it to a MeshRenderer together with the shared material;
 * enabling and disabling add this renderer to the ParticleService and take it out again. BuildMesh
 * then refills that same mesh without touching the MeshRenderer. The vertex, index and order
 * arrays are members, so their capacity carries over between rebuilds.
 */
#include "engine/particles/particle_system_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/material.h"
#include "engine/gpu/shader.h"
#include "engine/gpu/texture.h"
#include "engine/particles/internal/particle_service.h"
#include "engine/particles/particle_system.h"
#include "engine/particles/particle_types.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

namespace {

// White with an alpha that falls off smoothly from the centre: reads as a puff.
std::shared_ptr<Texture2D> SoftDot() {
    constexpr int n = 32;
    Texture2DDef def;
    def.width = def.height = n;
    def.mipChain = true;
    def.filter = FilterMode::Trilinear;
    auto t = Texture2D::Create(def);
    if (!t) return nullptr;
    std::vector<Color> px(n * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Pixel centres mapped to -1..1: x = 0 gives -0.969 and x = 31 gives +0.969, so the
            // dot is symmetric.
            const float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1;
            const float dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
            // The corners lie outside the unit circle; clamping gives them alpha 0. Halfway out, d
            // = 0.5 gives 1 - 0.25 * 2 = 0.5.
            const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            const float a = 1 - d * d * (3 - 2 * d);  // smoothstep falloff
            px[static_cast<size_t>(y * n + x)] = {1, 1, 1, a};
        }
    t->SetPixels(px);
    t->Apply();
    return t;
}

}  // namespace

std::shared_ptr<Material> ParticleSystemRenderer::SharedMaterial() {
    static std::shared_ptr<Material> m;
    if (!m) {
        m = std::make_shared<Material>(nullptr);
        m->SetName("Particles");
        m->SetMainTexture(SoftDot());
    }
    // Looked up on every call until a valid shader is set, so a material created before the
    // graphics device exists gets its shader on a later call.
    if (GraphicsDevice::available() && (!m->shader() || !m->shader()->valid())) {
        if (auto s = Shader::Find("UnlitTransparent")) m->SetShader(std::move(s));
    }
    return m;
}

ParticleSystemRenderer::ParticleSystemRenderer() {
    RegisterParticleTypes();
}
ParticleSystemRenderer::~ParticleSystemRenderer() = default;

void ParticleSystemRenderer::Reflect(Reflector& r) {
    r.Field("sortByDistance", sortByDistance_);
}

void ParticleSystemRenderer::Awake() {
    // Unnamed: a copy of this object must not look for a primitive of its name;
    // the copy's renderer makes its own mesh when it wakes.
    mesh_ = std::make_shared<Mesh>();
    // A MeshRenderer already on the object is taken over: its mesh, material and shadow settings
    // are replaced.
    MeshRenderer* mr = gameObject()->GetComponent<MeshRenderer>();
    if (!mr) mr = gameObject()->AddComponent<MeshRenderer>();
    mr->SetMesh(mesh_);
    mr->SetSharedMaterial(SharedMaterial());
    mr->SetCastShadows(false);
    mr->SetReceiveShadows(false);
}

void ParticleSystemRenderer::OnEnable() {
    if (auto* s = ParticleService::Get()) s->Add(this);
}

void ParticleSystemRenderer::OnDisable() {
    if (auto* s = ParticleService::Find()) s->Remove(this);
}

void ParticleSystemRenderer::BuildMesh(const Camera* camera) {
    if (!mesh_) return;
    const ParticleSystem* ps = gameObject()->GetComponent<ParticleSystem>();
    vertices_.clear();
    indices_.clear();
    if (!ps || ps->particles().empty()) {
        // Emptied only while it still holds vertices, so an idle system does not reset its mesh on
        // each call.
        if (mesh_->vertexCount() > 0) mesh_->SetData({}, {});
        return;
    }
    // The mesh is drawn with this object's transform: world-space particles go
    // back through its inverse, local ones already are in its space.
    const Mat4& toWorld = transform().localToWorldMatrix();
    const Mat4 toLocal = glm::inverse(toWorld);
    const bool world = ps->worldSpace();
    // Without a camera the eye sits far down -Z, so particles near the origin sort by Z, largest
    // first.
    Vec3 right(1, 0, 0), up(0, 1, 0), facing(0, 0, -1), eye(0, 0, -1000);
    if (camera) {
        const Transform& ct = camera->transform();
        right = ct.right();
        up = ct.up();
        facing = -ct.forward();
        eye = ct.position();
    }
    // Quad axes and normal in the mesh's space.
    const Vec3 r = Vec3(toLocal * Vec4(right, 0));
    // w = 0 keeps translation out. The axes are not normalized: under an object scale of 2 they
    // have length 0.5, which drawing doubles again, so quads keep their size in metres.
    const Vec3 u = Vec3(toLocal * Vec4(up, 0));
    const Vec3 n = glm::normalize(Vec3(toLocal * Vec4(facing, 0)));

    const auto& parts = ps->particles();
    order_.resize(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const Vec3 wp = world ? parts[i].position : Vec3(toWorld * Vec4(parts[i].position, 1));
        // Squared distance is enough for ordering. Without the sort below, quads keep the order of
        // the particle list.
        order_[i] = {glm::dot(wp - eye, wp - eye), static_cast<int>(i)};
    }
    if (sortByDistance_)
        std::sort(order_.begin(), order_.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });

    vertices_.reserve(parts.size() * 4);
    indices_.reserve(parts.size() * 6);
    for (const auto& [dist, idx] : order_) {
        const Particle& p = parts[static_cast<size_t>(idx)];
        const Vec3 c = world ? Vec3(toLocal * Vec4(p.position, 1)) : p.position;
        const float h = p.size * 0.5f;
        const float a = glm::radians(p.rotation);
        const float ca = std::cos(a) * h, sa = std::sin(a) * h;
        // The axes turned by the spin, at half the edge length: 0 degrees gives dx = r * h, dy = u
        // * h; 90 degrees gives dx = u * h, dy = -r * h.
        const Vec3 dx = r * ca + u * sa, dy = u * ca - r * sa;
        const uint32_t col = PackColor(p.color);
        // Must be read before the four pushes. The second quad has base 4 and indices 4, 5, 6, 4,
        // 6, 7.
        const uint32_t base = static_cast<uint32_t>(vertices_.size());
        vertices_.push_back({c - dx - dy, n, {0, 0}, col});
        vertices_.push_back({c + dx - dy, n, {1, 0}, col});
        vertices_.push_back({c + dx + dy, n, {1, 1}, col});
        vertices_.push_back({c - dx + dy, n, {0, 1}, col});
        // Counter-clockwise on screen: the front side (see engine/render/mesh.h).
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + k);
    }
    mesh_->SetData(vertices_, indices_);
}

}  // namespace engine
