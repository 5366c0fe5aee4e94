/*
 * Ties a mesh, a material and a tint to an object and registers it with the RenderService while
 * enabled. The mesh and shader are also kept as names, which is what Reflect saves and loads;
 * loading turns the mesh name back into a shared primitive.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/gpu/graphics_device.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"

namespace engine {

MeshRenderer::MeshRenderer() {
    RegisterRenderTypes();
}

MeshRenderer::~MeshRenderer() {
    // A renderer without a registry index has nothing to remove, and the runtime may already be
    // gone.
    if (registryIndex_ >= 0 && Runtime::HasCurrent())
        if (auto* s = Runtime::Current().FindService<RenderService>()) s->Remove(this);
}

void MeshRenderer::SetMesh(std::shared_ptr<Mesh> m) {
    mesh_ = std::move(m);
    meshName_ = mesh_ ? mesh_->name() : std::string();
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    // Treats the new material as shared even if material() made the previous one, so the next
    // material() call clones it before handing it out.
    ownMaterial_ = false;
    if (material_ && material_->shader()) shaderName_ = material_->shader()->name();
}

std::shared_ptr<Material> MeshRenderer::material() {
    if (ownMaterial_ && material_) return material_;
    if (material_) {
        material_ = material_->Clone();
    } else {
        const std::string shader = shaderName_.empty() ? "Standard" : shaderName_;
        // Without a context the material starts as a bag of values; the
        // renderer gives it its shader once one can be compiled.
        material_ = GraphicsDevice::available() ? Material::Create(shader) : nullptr;
        if (!material_) material_ = std::make_shared<Material>(nullptr);
        material_->SetName(shader);
    }
    // Later calls return this same object instead of cloning again.
    ownMaterial_ = true;
    return material_;
}

Bounds MeshRenderer::worldBounds() const {
    if (!mesh_) return {transform().position(), {0, 0, 0}};
    const Transform& t = transform();
    const unsigned version = t.version();
    const Bounds& local = mesh_->bounds();
    // The mesh pointer alone is not enough: SetData can change the box of the same mesh, so the
    // local box is compared too.
    if (kept_.valid && kept_.version == version && kept_.mesh == mesh_.get() &&
        kept_.local.center == local.center && kept_.local.extents == local.extents)
        return kept_.world;
    kept_ = {true, version, mesh_.get(), local, local.Transformed(t.localToWorldMatrix())};
    return kept_.world;
}

void MeshRenderer::Reflect(Reflector& r) {
    // The material's shader may differ from the stored name, so the name is refreshed before
    // saving.
    if (r.mode() == Reflector::Mode::Save && material_ && material_->shader())
        shaderName_ = material_->shader()->name();
    r.Field("mesh", meshName_);
    r.Field("shader", shaderName_);
    r.Field("color", color_);
    r.Field("castShadows", castShadows_);
    r.Field("receiveShadows", receiveShadows_);
    if (r.mode() == Reflector::Mode::Load) {
        PrimitiveType type;
        if (meshName_.empty()) {
            mesh_.reset();
        } else if (PrimitiveFromName(meshName_, type)) {
            mesh_ = Mesh::Primitive(type);
        } else {
            // The previous mesh_ stays in place, though meshName_ already holds the unknown name.
            r.AddError("field 'mesh': unknown primitive '" + meshName_ +
                       "' (Box, Plane, Quad, Cylinder, Sphere, Capsule)");
        }
    }
}

void MeshRenderer::OnEnable() {
    RenderService::Get().Add(this);
}

void MeshRenderer::OnDisable() {
    if (auto* s = Runtime::Current().FindService<RenderService>()) s->Remove(this);
}

}  // namespace engine
