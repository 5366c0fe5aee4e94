/*
 * Start looks the camera up once and Update turns the object from then on, so a camera that
 * becomes the main one later is not picked up.
 */
#include "apps/fog_test/look_at_camera_component.h"

#include "engine/core/transform.h"
#include "engine/render/camera.h"

namespace fog_test {

void LookAtCameraComponent::Start() {
    engine::Camera* cam = engine::Camera::main();
    m_MainCamera = cam ? cam->gameObject() : nullptr;
}

void LookAtCameraComponent::Update() {
    engine::GameObject* cam = m_MainCamera.Get();
    if (!cam) return;
    const engine::Vec3 d = transform().position() - cam->transform().position();
    // Within 1e-6 units of the camera there is no usable direction to normalize, so the last
    // rotation stays.
    if (glm::dot(d, d) < 1e-12f) return;
    transform().SetRotation(engine::math::LookRotation(glm::normalize(d)));
    const engine::Vec3 e = transform().localEulerAngles();
    transform().SetLocalEulerAngles({e.x, 180, e.z});
}

}  // namespace fog_test
