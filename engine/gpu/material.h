#pragma once
// A material: a shader plus named property values (colours, floats, vectors,
// textures) and the render state it draws with. Properties are kept by name
// whether or not the shader uses them, so a material can be filled before its
// shader is known to declare a name; setting one the shader lacks is not an
// error.
//
// Well-known names: "_Color" (color(), default opaque white) and "_MainTex"
// (mainTexture(), default a white texel).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/gpu/shader.h"
#include "engine/gpu/texture.h"

namespace engine {

class Material {
  public:
    // A material of the shader found by `shaderName` (Shader::Find). nullptr
    // (logged) when there is no such shader or no context.
    static std::shared_ptr<Material> Create(std::string_view shaderName);
    // A material of `shader`; a null shader makes a material that draws nothing.
    explicit Material(std::shared_ptr<Shader> shader);
    // A copy with its own property values (a renderer's own instance).
    std::shared_ptr<Material> Clone() const;

    const std::shared_ptr<Shader>& shader() const { return shader_; }
    // Changes the shader, keeping the property values; the render state becomes
    // the new shader's default.
    void SetShader(std::shared_ptr<Shader> shader);
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

    // ---- the well-known properties ----
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& c) { SetColor("_Color", c); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

    // ---- named properties (getters return the default of the type when unset) ----
    void SetFloat(std::string_view name, float v);
    float GetFloat(std::string_view name) const;  // 0
    void SetInt(std::string_view name, int v);
    int GetInt(std::string_view name) const;  // 0
    void SetColor(std::string_view name, const Color& c);
    Color GetColor(std::string_view name) const;  // opaque white
    void SetVector(std::string_view name, const Vec4& v);
    Vec4 GetVector(std::string_view name) const;  // zero
    // A null texture unsets it (the shader then samples a white texel).
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t);
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;  // may be null
    // The shader declares a uniform of this name.
    bool HasProperty(std::string_view name) const;

    // Draw state, from the shader's pragmas unless changed here.
    const RenderState& renderState() const { return state_; }
    RenderState& renderState() { return state_; }
    int renderQueue() const { return state_.queue; }
    void SetRenderQueue(int q) { state_.queue = q; }

    // Makes the program current, uploads every property the shader declares and
    // binds its textures, and sets the blend / depth / cull state. False when
    // it cannot draw (no shader, no context).
    bool Bind() const;
    // Changes whenever a property or the state changes.
    uint64_t version() const { return version_; }

  private:
    enum class Kind { Float, Int, Vector, Texture };
    struct Value {
        std::string name;
        Kind kind;
        Vec4 v{0};
        std::shared_ptr<Texture> texture;
    };
    Value& Slot(std::string_view name, Kind kind);
    const Value* FindValue(std::string_view name) const;

    std::shared_ptr<Shader> shader_;
    std::string name_;
    RenderState state_;
    std::vector<Value> values_;
    uint64_t version_ = 0;
};

}  // namespace engine
