/*
 * Stores shader parameters by name and turns them into GL state when something is drawn. Setters
 * go through Slot, which finds or appends an entry, and getters go through FindValue. Bind walks
 * the shader's declared properties rather than the stored values and looks each one up by name. A
 * value the shader does not declare is therefore kept but not uploaded, and takes effect if
 * SetShader later brings in a shader that declares it.
 */
#include "engine/gpu/material.h"

#include "engine/core/log.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/internal/gl_internal.h"

namespace engine {

namespace {
bool EndsWith(std::string_view s, std::string_view tail) {
    // The size test must come first: for a shorter `s` the subtraction would wrap around.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

std::shared_ptr<Material> Material::Create(std::string_view shaderName) {
    auto shader = Shader::Find(shaderName);
    if (!shader) return nullptr;
    auto m = std::make_shared<Material>(std::move(shader));
    m->SetName(std::string(shaderName));
    return m;
}

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
    if (shader_) {
        state_ = shader_->defaultState();
        name_ = shader_->name();
    }
}

// Changes made through renderState() are lost here, unless the new shader is null, in which case
// the old state stays. The material's name does not change.
void Material::SetShader(std::shared_ptr<Shader> shader) {
    shader_ = std::move(shader);
    if (shader_) state_ = shader_->defaultState();
    ++version_;
}

// The value list is copied, but its entries and the shader are shared pointers to the same
// textures and program. The clone counts versions from 0, so its numbers cannot be compared with
// the source's.
std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(*this);
    m->version_ = 0;
    return m;
}

// The version goes up even when the value written equals the old one. Use the returned reference
// at once: a later Slot call may grow the vector and move its entries.
Material::Value& Material::Slot(std::string_view name, Kind kind) {
    ++version_;
    for (auto& v : values_)
        if (v.name == name) {
            v.kind = kind;
            return v;
        }
    values_.push_back(Value{std::string(name), kind, Vec4(0), nullptr});
    return values_.back();
}

const Material::Value* Material::FindValue(std::string_view name) const {
    for (auto& v : values_)
        if (v.name == name) return &v;
    return nullptr;
}

void Material::SetFloat(std::string_view name, float v) {
    Slot(name, Kind::Float).v = Vec4(v, 0, 0, 0);
}
float Material::GetFloat(std::string_view name) const {
    auto* v = FindValue(name);
    return v ? v->v.x : 0.0f;
}
void Material::SetInt(std::string_view name, int v) {
    // Ints are held as floats, which are exact up to 16777216; 16777217 would read back as
    // 16777216.
    Slot(name, Kind::Int).v = Vec4(static_cast<float>(v), 0, 0, 0);
}
int Material::GetInt(std::string_view name) const {
    auto* v = FindValue(name);
    return v ? static_cast<int>(v->v.x) : 0;
}
void Material::SetColor(std::string_view name, const Color& c) {
    Slot(name, Kind::Vector).v = c.ToVec4();
}
Color Material::GetColor(std::string_view name) const {
    auto* v = FindValue(name);
    if (!v) return {1, 1, 1, 1};
    return {v->v.x, v->v.y, v->v.z, v->v.w};
}
void Material::SetVector(std::string_view name, const Vec4& v) {
    Slot(name, Kind::Vector).v = v;
}
Vec4 Material::GetVector(std::string_view name) const {
    auto* v = FindValue(name);
    return v ? v->v : Vec4(0);
}
void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> t) {
    Slot(name, Kind::Texture).texture = std::move(t);
}
std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
    auto* v = FindValue(name);
    return v ? v->texture : nullptr;
}
bool Material::HasProperty(std::string_view name) const {
    return shader_ && shader_->HasProperty(name);
}

bool Material::Bind() const {
    // Returns before any GL call, so a material that cannot draw leaves the current program and
    // state untouched.
    if (!shader_ || !shader_->valid()) return false;
    glUseProgram(shader_->program());
    for (const auto& p : shader_->properties()) {
        // "zr_" uniforms belong to the renderer (matrices, the shadow map ...).
        if (p.name.compare(0, 3, "zr_") == 0) continue;
        const Value* v = FindValue(p.name);
        // A unit of 0 or more marks a sampler, which needs a bound texture here instead of a
        // uniform upload.
        if (p.textureUnit >= 0) {
            std::shared_ptr<Texture> tex = v ? v->texture : nullptr;
            GLuint id = tex ? tex->nativeHandle() : 0;
            // Covers both an unset texture and one whose handle is 0, so the unit does not keep a
            // texture from an earlier draw.
            if (!id) id = Texture2D::white()->nativeHandle();
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(p.textureUnit));
            glBindTexture(GL_TEXTURE_2D, id);
            continue;
        }
        // Unset values fall back to the type's default, so a program shared by
        // several materials never shows another material's value.
        Vec4 x = v ? v->v : (EndsWith(p.name, "Color") ? Vec4(1) : Vec4(0));
        // The uniform's declared type decides the upload, not the setter used: 2.7 set as a float
        // reaches an int uniform as 2, and a vec2 takes only x and y of a stored vector.
        switch (p.glType) {
            case GL_FLOAT:
                glUniform1f(p.location, x.x);
                break;
            case GL_FLOAT_VEC2:
                glUniform2f(p.location, x.x, x.y);
                break;
            case GL_FLOAT_VEC3:
                glUniform3f(p.location, x.x, x.y, x.z);
                break;
            case GL_FLOAT_VEC4:
                glUniform4f(p.location, x.x, x.y, x.z, x.w);
                break;
            case GL_INT:
            case GL_BOOL:
                glUniform1i(p.location, static_cast<GLint>(x.x));
                break;
            case GL_INT_VEC2:
                glUniform2i(p.location, static_cast<GLint>(x.x), static_cast<GLint>(x.y));
                break;
            default:
                break;  // matrices and arrays are not material properties
        }
    }
    // The loop leaves the last sampler's unit active, so unit 0 is selected again for the code
    // that follows.
    glActiveTexture(GL_TEXTURE0);
    Graphics::ApplyState(state_);
    return true;
}

}  // namespace engine
