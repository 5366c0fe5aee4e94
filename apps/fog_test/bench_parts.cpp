/*
 * Adds the bench's visible parts to objects that the caller has already made: tinted primitives,
 * the fog plane, a camera and a light. The mesh helpers go through one function that fills a
 * renderer from JSON fields and returns it to the caller, who can then pass it on to the fog's
 * hide list.
 */
#include "apps/fog_test/bench_parts.h"

#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "game/fog/fog_hide_component.h"

namespace fog_test {

namespace {
// Through the renderer's scene fields, so the shader is named the way scene
// files name it (and found once a GL context can compile it).
engine::MeshRenderer* Add(engine::GameObject& o, const char* mesh, const char* shader,
                          const engine::Color& c, bool shadows) {
    auto* r = o.AddComponent<engine::MeshRenderer>();
    // One flag sets both casting and receiving, so a part takes full part in shadows or none.
    engine::LoadComponent(*r, engine::Json{{"mesh", mesh},
                                           {"shader", shader},
                                           {"color", c},
                                           {"castShadows", shadows},
                                           {"receiveShadows", shadows}});
    return r;
}
}  // namespace

engine::MeshRenderer* AddBox(engine::GameObject& o, const engine::Color& c) {
    return Add(o, "Box", "Standard", c, true);
}
engine::MeshRenderer* AddSphere(engine::GameObject& o, const engine::Color& c) {
    return Add(o, "Sphere", "Standard", c, true);
}
engine::MeshRenderer* AddCapsule(engine::GameObject& o, const engine::Color& c) {
    return Add(o, "Capsule", "Standard", c, true);
}
engine::MeshRenderer* AddQuad(engine::GameObject& o, const engine::Color& c) {
    return Add(o, "Quad", "Unlit", c, false);
}
// White leaves the shader's colour untinted.
engine::MeshRenderer* AddFogPlaneRenderer(engine::GameObject& o) {
    return Add(o, "Plane", "FogPlane", {1, 1, 1, 1}, false);
}

// Lets a caller that knows the renderer only by its forward declaration add it to the list.
void AddRendererToHide(game::FogHideComponent& hide, engine::MeshRenderer* renderer) {
    hide.m_RenderersToHide.emplace_back(renderer);
}

void AddCamera(engine::GameObject& o) {
    auto* cam = o.AddComponent<engine::Camera>();
    cam->SetFieldOfView(60);
    cam->SetBackgroundColor({0.05f, 0.06f, 0.08f, 1});
}

void AddLight(engine::GameObject& o) {
    // Turns the whole object, so the light needs an object of its own.
    o.transform().SetEulerAngles({55, -35, 0});
    o.AddComponent<engine::Light>()->SetIntensity(1.1f);
}

}  // namespace fog_test
