#pragma once
// The small lit scene the render tests and the renderer benchmark share: a
// floor, a box and a capsule under one directional light.

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/gpu/material.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"

namespace engine::rendertest {

// The light travels to the camera's right and down, so the box's -X face is
// lit, its -Z face turned away, and shadows fall on the visible floor.
inline const Vec3 kLightTravel = glm::normalize(Vec3(0.857f, -1.5f, -0.514f));
inline const Color kBackground{0.19f, 0.24f, 0.32f, 1};

inline MeshRenderer* AddShape(Scene& s, const char* name, PrimitiveType type, const Vec3& pos,
                              const Vec3& scale, const Color& color,
                              const std::shared_ptr<Material>& material) {
    GameObject* go = s.CreateObject(name);
    go->transform().SetPosition(pos);
    go->transform().SetLocalScale(scale);
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetMesh(Mesh::Primitive(type));
    r->SetSharedMaterial(material);
    r->SetColor(color);
    return r;
}

inline Camera* AddCamera(Scene& s, const Vec3& pos, const Vec3& lookAt, float fov = 60) {
    GameObject* go = s.CreateObject("Camera");
    go->transform().SetPosition(pos);
    go->transform().LookAt(lookAt);
    auto* c = go->AddComponent<Camera>();
    c->SetFieldOfView(fov);
    c->SetBackgroundColor(kBackground);
    return c;
}

inline Light* AddSun(Scene& s, const Vec3& travel = kLightTravel) {
    GameObject* go = s.CreateObject("Sun");
    go->transform().SetRotation(math::LookRotation(travel));
    return go->AddComponent<Light>();
}

// Floor, box at the origin, capsule to the left.
inline void BuildBoxAndCapsule(Scene& s, const std::shared_ptr<Material>& standard) {
    AddShape(s, "Floor", PrimitiveType::Plane, {0, 0, 0}, {1, 1, 1}, {0.80f, 0.76f, 0.70f, 1},
             standard);
    AddShape(s, "Box", PrimitiveType::Box, {0, 0.5f, 0}, {1, 1, 1}, {0.92f, 0.50f, 0.36f, 1},
             standard);
    AddShape(s, "Capsule", PrimitiveType::Capsule, {-2.5f, 1, 1.5f}, {1, 1, 1},
             {0.26f, 0.66f, 0.72f, 1}, standard);
    AddSun(s);
}

}  // namespace engine::rendertest
