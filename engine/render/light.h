#pragma once
// A directional light: parallel rays along its object's +Z (forward), with a
// colour and an intensity, and optionally a soft shadow. The renderer uses the
// brightest enabled directional light of the scene; further ones are ignored.
// Ambient light comes from RenderSettings.

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/math.h"

namespace engine {

enum class LightShadows { None, Hard, Soft };
constexpr auto EnumNamesOf(LightShadows) {
    using enum LightShadows;
    return EnumNames<LightShadows>("LightShadows",
                                   {{None, "None"}, {Hard, "Hard"}, {Soft, "Soft"}});
}

class Light : public Component {
  public:
    Light();
    ~Light() override;

    Color color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    float intensity() const { return intensity_; }  // [Limit: >= 0]
    void SetIntensity(float i) { intensity_ = i; }
    LightShadows shadows() const { return shadows_; }
    void SetShadows(LightShadows s) { shadows_ = s; }
    // How dark the shadow is: 0 no shadow, 1 only ambient light. [Range: 0..1]
    float shadowStrength() const { return shadowStrength_; }
    void SetShadowStrength(float s) { shadowStrength_ = s; }
    // Depth bias against shadow acne, in world units. [Limit: >= 0]
    float shadowBias() const { return shadowBias_; }
    void SetShadowBias(float b) { shadowBias_ = b; }

    // The direction the light travels, unit length (the object's forward).
    Vec3 direction() const;

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    Color color_{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity_ = 1.0f;
    LightShadows shadows_ = LightShadows::Soft;
    float shadowStrength_ = 0.8f;
    float shadowBias_ = 0.04f;
};

}  // namespace engine
