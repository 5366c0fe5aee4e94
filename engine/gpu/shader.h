#pragma once
// Graphics shaders (a vertex and a fragment stage linked into one program),
// found by name, and the library of shader sources they and compute programs
// are read from.
//
// A shader file "<Name>.shader.glsl" anywhere under the shader folder holds
// both stages; the engine compiles it twice, with VERTEX or FRAGMENT defined,
// after a preamble the context's level chooses (engine/gpu/gl_features.h:
// "#version 430 core" or "#version 330 core" on desktop, "#version 310 es" or
// "#version 300 es" plus default precisions on OpenGL ES). Write the body in
// the common subset of GLSL 3.30 core and GLSL ES 3.00, so that it compiles
// under every one of them: `layout(location)` only on vertex inputs and
// fragment outputs (stages meet by name), no `layout(binding)` (samplers get
// units in declaration order, the renderer's block zr_Frame binding 0), no
// implicit int/float conversions.
//
//   #pragma queue Transparent     // Background 1000, Geometry 2000, Transparent 3000, or a number
//   #pragma blend AlphaBlend      // Opaque | AlphaBlend | Additive | Premultiplied
//   #pragma zwrite Off            // On | Off
//   #pragma ztest Off             // On (less-or-equal) | Off
//   #pragma cull Off              // Back | Front | Off
//   #include "engine/lighting.glsl"  // relative to the shader folder
//
// Uniforms become the material's named properties ("_Color", "_MainTex" ...).

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/enum_names.h"

namespace engine {

enum class BlendMode { Opaque, AlphaBlend, Additive, Premultiplied };
constexpr auto EnumNamesOf(BlendMode) {
    using enum BlendMode;
    return EnumNames<BlendMode>("BlendMode", {{Opaque, "Opaque"},
                                              {AlphaBlend, "AlphaBlend"},
                                              {Additive, "Additive"},
                                              {Premultiplied, "Premultiplied"}});
}
enum class CullMode { Back, Front, Off };
constexpr auto EnumNamesOf(CullMode) {
    using enum CullMode;
    return EnumNames<CullMode>("CullMode", {{Back, "Back"}, {Front, "Front"}, {Off, "Off"}});
}

inline constexpr int kQueueBackground = 1000;
inline constexpr int kQueueGeometry = 2000;
inline constexpr int kQueueTransparent = 3000;  // from here on: drawn back to front

// Fixed-function state a material draws with.
struct RenderState {
    BlendMode blend = BlendMode::Opaque;
    bool zWrite = true;
    bool zTest = true;
    CullMode cull = CullMode::Back;
    // Pushes the drawn depth away by factor x the polygon's depth slope + units
    // x the smallest depth step (shadow casters, against self-shadowing acne).
    float depthBiasFactor = 0;
    float depthBiasUnits = 0;
    int queue = kQueueGeometry;
};

// Where shader sources come from: sources registered in code first, then the
// files under one folder (searched recursively, so game shaders may sit in
// their own sub-folders; names must be unique across the tree).
class ShaderLibrary {
  public:
    // Default (or after SetDirectory("")): "shaders" under the content root
    // (engine/serial/content.h), so moving the content moves the shaders.
    static void SetDirectory(std::string dir);
    static const std::string& directory();
    // Registers an in-memory file (e.g. "Test.shader.glsl"), found before the folder.
    static void Register(std::string fileName, std::string source);
    // Reads a file by its name (a bare "<Name>.shader.glsl" is searched in the
    // tree, a path with '/' is relative to the folder) and expands its
    // #include lines. False with `error` set when it is missing.
    static bool Load(std::string_view fileName, std::string& source, std::string& error);
    // The text to put before a stage's source on this context's GL flavour.
    static std::string Preamble(const char* stageDefine);
};

class Shader {
  public:
    // The shader "<name>.shader.glsl", compiled once per context and cached.
    // nullptr (with an error in the log) when it is missing or does not
    // compile, or when no context is attached.
    static std::shared_ptr<Shader> Find(std::string_view name);
    // Compiles a shader from a source text in the file format above. nullptr
    // with `error` set (and logged) on failure.
    static std::shared_ptr<Shader> FromSource(std::string name, std::string_view source,
                                              std::string& error);

    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    const std::string& name() const { return name_; }
    const RenderState& defaultState() const { return state_; }
    bool valid() const;  // false once its context is gone

    struct Property {
        std::string name;
        uint32_t glType = 0;  // GL_FLOAT_VEC4, GL_SAMPLER_2D ...
        int location = -1;
        int textureUnit = -1;  // samplers only
    };
    // The active uniforms outside blocks, in declaration order of the driver.
    const std::vector<Property>& properties() const { return properties_; }
    bool HasProperty(std::string_view name) const { return FindProperty(name) != nullptr; }
    const Property* FindProperty(std::string_view name) const;
    // Uniform location of any active uniform, -1 when absent.
    int Location(std::string_view name) const;
    uint32_t program() const { return program_; }

    Shader(std::string name, uint32_t program, RenderState state);  // use Find / FromSource

  private:
    std::string name_;
    uint32_t program_;
    uint64_t generation_;
    RenderState state_;
    std::vector<Property> properties_;
};

}  // namespace engine
