/*
 * Keeps a directional light's settings and its place in the RenderService, which it joins when
 * enabled and leaves when disabled or destroyed. Its direction is read from the transform on each
 * call, so turning the object needs no update here.
 */
#include "engine/render/light.h"

#include <string>

#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"

namespace engine {

Light::Light() {
    RegisterRenderTypes();
}

Light::~Light() {
    // The light may be destroyed after the runtime has gone, and then there is no service to
    // leave.
    if (Runtime::HasCurrent())
        if (auto* s = Runtime::Current().FindService<RenderService>()) s->Remove(this);
}

Vec3 Light::direction() const {
    return glm::normalize(transform().forward());
}

void Light::Reflect(Reflector& r) {
    std::string shadows = ToString(shadows_);
    r.Field("color", color_);
    r.Field("intensity", intensity_);
    r.Field("shadows", shadows);
    r.Field("shadowStrength", shadowStrength_);
    r.Field("shadowBias", shadowBias_);
    if (r.mode() == Reflector::Mode::Load) {
        // An unknown name reports an error and leaves shadows_ as it was.
        if (shadows == "None")
            shadows_ = LightShadows::None;
        else if (shadows == "Hard")
            shadows_ = LightShadows::Hard;
        else if (shadows == "Soft")
            shadows_ = LightShadows::Soft;
        else
            r.AddError("field 'shadows': expected None, Hard or Soft, got '" + shadows + "'");
    }
}

void Light::OnEnable() {
    RenderService::Get().Add(this);
}

void Light::OnDisable() {
    if (auto* s = Runtime::Current().FindService<RenderService>()) s->Remove(this);
}

}  // namespace engine
