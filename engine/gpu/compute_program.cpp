#include "engine/gpu/compute_program.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/enum_names.h"
#include "engine/core/log.h"
#include "engine/gpu/internal/gl_internal.h"
#include "engine/gpu/internal/program_cache.h"
#include "engine/gpu/render_texture.h"
#include "engine/gpu/shader.h"

namespace engine {

// What one kernel needs to run. It has no destructor, so whoever drops the record must delete its
// GL program: FromSource does so when a later kernel fails, ~ComputeProgram otherwise.
struct ComputeProgram::Kernel {
    enum class Kind { Image, Sampler, Storage, UniformBlock };
    friend constexpr auto EnumNamesOf(Kind) {
        using enum Kind;
        return EnumNames<Kind>("Kind", {{Image, "image"},
                                        {Sampler, "sampler"},
                                        {Storage, "storage buffer"},
                                        {UniformBlock, "uniform block"}});
    }
    // A uniform that is neither image nor sampler. The applied version is kept per kernel because
    // each kernel is a separate GL program with its own uniform values.
    struct Uniform {
        std::string name;
        GLenum type;
        GLint location;
        GLint size;
        uint64_t applied = 0;  // version of the parameter last uploaded
    };
    // One bindable name, found by reflection. Image and Sampler use the texture, Storage and
    // UniformBlock the buffer; shared ownership keeps a bound object alive until another replaces
    // it.
    struct Resource {
        std::string name;
        Kind kind;
        GLuint binding = 0;
        std::shared_ptr<Texture> texture;
        int mip = 0;
        std::shared_ptr<GpuBuffer> buffer;
    };
    std::string name;
    GLuint program = 0;
    std::array<int, 3> groupSize{1, 1, 1};
    std::vector<Uniform> uniforms;
    std::vector<Resource> resources;
    // Names already complained about, shared by SetTexture and SetBuffer, so a setter called every
    // frame logs a bad name once.
    std::set<std::string, std::less<>> warned;

    Resource* FindResource(std::string_view n) {
        for (auto& r : resources)
            if (r.name == n) return &r;
        return nullptr;
    }
};

namespace {
using KernelDecl = ComputeKernelDecl;

bool ParseKernels(std::string_view source, std::vector<KernelDecl>& out, std::string& error) {
    std::istringstream in{std::string(source)};
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line);
        std::string hash, key;
        ls >> hash >> key;
        if (hash != "#pragma" || key != "kernel") continue;
        KernelDecl d;
        ls >> d.name;
        if (d.name.empty()) {
            error = fmt::format("line {}: #pragma kernel without a name", lineNo);
            return false;
        }
        int x = 1, y = 1, z = 1;
        // 'A 8 8' gives 8, 8, 1, and 'A' alone gives 1, 1, 1. A failed read of a non-number stores
        // 0, so y and z are put back to 1.
        if (ls >> x) {
            if (!(ls >> y)) y = 1;
            if (!(ls >> z)) z = 1;
        }
        if (x < 1 || y < 1 || z < 1) {
            error = fmt::format("line {}: kernel {} has a group size below 1", lineNo, d.name);
            return false;
        }
        d.size = {x, y, z};
        for (auto& e : out)
            if (e.name == d.name) {
                error = fmt::format("line {}: kernel {} declared twice", lineNo, d.name);
                return false;
            }
        out.push_back(d);
    }
    if (out.empty()) {
        error = "no '#pragma kernel NAME X Y Z' line";
        return false;
    }
    return true;
}

// Lists the active blocks of one interface. It must run after a successful link, when GL knows
// which blocks the kernel uses; a block the linker dropped gets no entry and so needs no buffer.
void ReflectBlocks(ComputeProgram::Kernel& k, GLenum iface, ComputeProgram::Kernel::Kind kind) {
    GLint count = 0;
    glGetProgramInterfaceiv(k.program, iface, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei len = 0;
        glGetProgramResourceName(k.program, iface, static_cast<GLuint>(i), sizeof(name), &len,
                                 name);
        const GLenum prop = GL_BUFFER_BINDING;
        GLint binding = 0;
        glGetProgramResourceiv(k.program, iface, static_cast<GLuint>(i), 1, &prop, 1, nullptr,
                               &binding);
        ComputeProgram::Kernel::Resource r;
        r.name.assign(name, static_cast<size_t>(len));
        r.kind = kind;
        r.binding = static_cast<GLuint>(binding);
        k.resources.push_back(std::move(r));
    }
}

// Resources of one kind that share a binding point (none declared) get their
// own; shaders meant for OpenGL ES declare them, where the API cannot move them.
void SpreadBindings(ComputeProgram::Kernel& k) {
    using K = ComputeProgram::Kernel::Kind;
    // GL numbers each kind separately, so image unit 0 and storage binding 0 do not collide and
    // the kinds are handled apart.
    for (K kind : {K::Image, K::Sampler, K::Storage, K::UniformBlock}) {
        std::set<GLuint> used;
        std::vector<ComputeProgram::Kernel::Resource*> clash;
        // The first resource at a binding keeps it and later ones are collected, so the kept
        // numbers are all known before a free one is handed out. With storage blocks at 0, 0 and
        // 1, the second moves to 2.
        for (auto& r : k.resources) {
            if (r.kind != kind) continue;
            if (!used.insert(r.binding).second) clash.push_back(&r);
        }
        GLuint next = 0;
        for (auto* r : clash) {
            while (used.count(next)) ++next;
            r->binding = next;
            used.insert(next);
            // The new number must reach the program as well as the record: BindResources binds at
            // the one, the shader reads from the other.
            if (kind == K::Image || kind == K::Sampler) {
                glProgramUniform1i(k.program, glGetUniformLocation(k.program, r->name.c_str()),
                                   static_cast<GLint>(next));
            } else if (kind == K::Storage) {
                glShaderStorageBlockBinding(
                    k.program,
                    glGetProgramResourceIndex(k.program, GL_SHADER_STORAGE_BLOCK, r->name.c_str()),
                    next);
            } else {
                glUniformBlockBinding(k.program, glGetUniformBlockIndex(k.program, r->name.c_str()),
                                      next);
            }
        }
    }
}

std::unique_ptr<ComputeProgram::Kernel> BuildKernel(const std::string& programName,
                                                    const KernelDecl& d, std::string_view source,
                                                    std::string& error) {
    const std::string text =
        ShaderLibrary::Preamble("COMPUTE") + fmt::format("#define KERNEL_{} 1\n", d.name) +
        fmt::format("layout(local_size_x = {}, local_size_y = {}, local_size_z = {}) in;\n",
                    d.size[0], d.size[1], d.size[2]) +
        "#line 1\n" + std::string(source) + fmt::format("\nvoid main() {{ {}(); }}\n", d.name);
    std::string log;
    GLuint cs = gl::CompileStage(GL_COMPUTE_SHADER, text, log);
    if (!cs) {
        error = fmt::format("Compute program '{}', kernel {} does not compile:\n{}", programName,
                            d.name, log);
        return nullptr;
    }
    auto k = std::make_unique<ComputeProgram::Kernel>();
    k->name = d.name;
    k->groupSize = d.size;
    k->program = glCreateProgram();
    glAttachShader(k->program, cs);
    const bool linked = gl::LinkProgram(k->program, log);
    // The linked program no longer needs the shader object. Detaching comes first because GL puts
    // off deleting a shader that is still attached.
    glDetachShader(k->program, cs);
    glDeleteShader(cs);
    if (!linked) {
        glDeleteProgram(k->program);
        error = fmt::format("Compute program '{}', kernel {} does not link:\n{}", programName,
                            d.name, log);
        return nullptr;
    }
    using K = ComputeProgram::Kernel::Kind;
    // Images and samplers are reached through a unit number, so they become resources; other
    // uniforms become parameter targets. The integer read back is the declared unit, or 0 when
    // none is declared.
    for (auto& u : gl::ActiveUniforms(k->program)) {
        if (gl::IsImageType(u.type) || gl::IsSamplerType(u.type)) {
            GLint binding = 0;
            glGetUniformiv(k->program, u.location, &binding);
            ComputeProgram::Kernel::Resource r;
            r.name = u.name;
            r.kind = gl::IsImageType(u.type) ? K::Image : K::Sampler;
            r.binding = static_cast<GLuint>(binding);
            k->resources.push_back(std::move(r));
        } else {
            k->uniforms.push_back({u.name, u.type, u.location, u.size});
        }
    }
    ReflectBlocks(*k, GL_SHADER_STORAGE_BLOCK, K::Storage);
    ReflectBlocks(*k, GL_UNIFORM_BLOCK, K::UniformBlock);
    SpreadBindings(*k);
    return k;
}

void ClearCache();
// Never destroyed: programs left at exit are not released after the context is gone.
gpu_internal::ProgramCache<ComputeProgram>& Cache() {
    static auto* c = new gpu_internal::ProgramCache<ComputeProgram>("Compute program",
                                                                    ".compute.glsl", &ClearCache);
    return *c;
}
void ClearCache() {
    Cache().Clear();
}

bool IsIntType(GLenum t) {
    switch (t) {
        case GL_INT:
        case GL_INT_VEC2:
        case GL_INT_VEC3:
        case GL_INT_VEC4:
        case GL_BOOL:
        case GL_BOOL_VEC2:
        case GL_BOOL_VEC3:
        case GL_BOOL_VEC4:
        case GL_UNSIGNED_INT:
        case GL_UNSIGNED_INT_VEC2:
        case GL_UNSIGNED_INT_VEC3:
        case GL_UNSIGNED_INT_VEC4:
            return true;
        default:
            return false;
    }
}
int Components(GLenum t) {
    switch (t) {
        case GL_FLOAT_VEC2:
        case GL_INT_VEC2:
        case GL_BOOL_VEC2:
        case GL_UNSIGNED_INT_VEC2:
            return 2;
        case GL_FLOAT_VEC3:
        case GL_INT_VEC3:
        case GL_BOOL_VEC3:
        case GL_UNSIGNED_INT_VEC3:
            return 3;
        case GL_FLOAT_VEC4:
        case GL_INT_VEC4:
        case GL_BOOL_VEC4:
        case GL_UNSIGNED_INT_VEC4:
            return 4;
        case GL_FLOAT_MAT4:
            return 16;
        default:
            return 1;
    }
}
}  // namespace

bool ParseComputeKernels(std::string_view source, std::vector<ComputeKernelDecl>& out,
                         std::string& error) {
    return ParseKernels(source, out, error);
}

ComputeProgram::ComputeProgram(std::string name, std::vector<std::unique_ptr<Kernel>> kernels)
    : name_(std::move(name)),
      kernels_(std::move(kernels)),
      generation_(GraphicsDevice::generation()) {}

// Program names mean something only in the context that made them, so nothing is deleted once it
// is gone.
ComputeProgram::~ComputeProgram() {
    if (gl::Live(generation_))
        for (auto& k : kernels_) glDeleteProgram(k->program);
}

// All or nothing: one kernel that fails to build discards those built before it. Context and
// compute support are checked before any parsing or GL work.
std::shared_ptr<ComputeProgram> ComputeProgram::FromSource(std::string name,
                                                           std::string_view source,
                                                           std::string& error) {
    if (!GraphicsDevice::available()) {
        error = fmt::format("Compute program '{}': no GL context", name);
        Log::Error("{}", error);
        return nullptr;
    }
    if (!GraphicsDevice::features().compute) {
        error = fmt::format("Compute program '{}': {} has no compute shaders", name,
                            ToString(GraphicsDevice::features().level));
        Log::Error("{}", error);
        return nullptr;
    }
    std::vector<KernelDecl> decls;
    if (!ParseKernels(source, decls, error)) {
        error = fmt::format("Compute program '{}': {}", name, error);
        Log::Error("{}", error);
        return nullptr;
    }
    std::vector<std::unique_ptr<Kernel>> kernels;
    for (auto& d : decls) {
        auto k = BuildKernel(name, d, source, error);
        if (!k) {
            // The records free their memory but not their GL programs, so those are deleted here.
            for (auto& built : kernels) glDeleteProgram(built->program);
            Log::Error("{}", error);
            return nullptr;
        }
        kernels.push_back(std::move(k));
    }
    return std::make_shared<ComputeProgram>(std::move(name), std::move(kernels));
}

std::shared_ptr<ComputeProgram> ComputeProgram::Find(std::string_view name) {
    return Cache().Find(name, [](std::string n, const std::string& source, std::string& error) {
        return FromSource(std::move(n), source, error);
    });
}

// The index is the kernel's place in declaration order and stays valid for the life of the
// program, so it can be looked up once and kept. The setters and Dispatch refuse -1.
int ComputeProgram::FindKernel(std::string_view kernelName) const {
    for (size_t i = 0; i < kernels_.size(); ++i)
        if (kernels_[i]->name == kernelName) return static_cast<int>(i);
    Log::Error("Compute program '{}' has no kernel {}", name_, kernelName);
    return -1;
}

bool ComputeProgram::HasKernel(std::string_view kernelName) const {
    for (auto& k : kernels_)
        if (k->name == kernelName) return true;
    return false;
}

std::array<int, 3> ComputeProgram::GetKernelThreadGroupSizes(int kernel) const {
    if (kernel < 0 || kernel >= kernelCount()) return {0, 0, 0};
    return kernels_[kernel]->groupSize;
}

// Finds or adds the named parameter and stamps it with a fresh version. One counter serves all
// parameters, and its first value, 1, is above the initial 0 in Uniform::applied, so a first value
// counts as new. Setting A then B gives 1 and 2; setting A again gives 3, and a kernel that had
// taken 1 and 2 uploads A alone. The reference holds only until a new name grows the vector.
ComputeProgram::Param& ComputeProgram::Slot(std::string_view name) {
    ++version_;
    for (auto& p : params_)
        if (p.name == name) {
            p.version = version_;
            return p;
        }
    params_.push_back(Param{std::string(name), {}, {}, false, version_});
    return params_.back();
}

// Clears the integers because ApplyParams prefers them on an integer uniform, where a leftover
// from SetInt would win over the new float.
void ComputeProgram::SetFloat(std::string_view name, float v) {
    auto& p = Slot(name);
    p.f = {v};
    p.i.clear();
    p.matrix = false;
}
void ComputeProgram::SetInt(std::string_view name, int v) {
    auto& p = Slot(name);
    p.i = {v};
    p.f.clear();
    p.matrix = false;
}
void ComputeProgram::SetBool(std::string_view name, bool v) {
    SetInt(name, v ? 1 : 0);
}
void ComputeProgram::SetVector(std::string_view name, const Vec4& v) {
    auto& p = Slot(name);
    p.f = {v.x, v.y, v.z, v.w};
    p.i.clear();
    p.matrix = false;
}
void ComputeProgram::SetFloats(std::string_view name, const std::vector<float>& values) {
    auto& p = Slot(name);
    p.f = values;
    p.i.clear();
    p.matrix = false;
}
void ComputeProgram::SetMatrix(std::string_view name, const Mat4& m) {
    auto& p = Slot(name);
    p.f.assign(&m[0][0], &m[0][0] + 16);
    p.i.clear();
    p.matrix = true;
}

// Sends the kernel the parameters that changed since it last took them. A uniform no parameter
// matches keeps its value in the GL program. The glProgramUniform calls name their program, so
// this can run before glUseProgram.
void ComputeProgram::ApplyParams(Kernel& k) {
    for (auto& u : k.uniforms) {
        const Param* p = nullptr;
        for (auto& q : params_)
            if (q.name == u.name) p = &q;
        if (!p || p->version <= u.applied) continue;
        u.applied = p->version;
        const int n = Components(u.type);
        if (u.type == GL_FLOAT_MAT4) {
            // With fewer than sixteen values, as after SetFloat on this name, GL would read past
            // the end of the vector.
            if (p->f.size() >= 16)
                glProgramUniformMatrix4fv(k.program, u.location, 1, GL_FALSE, p->f.data());
            continue;
        }
        if (IsIntType(u.type)) {
            // Integers come first, and floats fill in where there are none, truncated toward zero:
            // SetVector with 2.7, -1.5, 0, 0 on an ivec2 sends 2, -1. Missing components are 0, so
            // SetInt 5 on an ivec3 sends 5, 0, 0.
            std::vector<GLint> v(4, 0);
            for (int c = 0; c < std::min(n, 4); ++c) {
                if (c < static_cast<int>(p->i.size()))
                    v[c] = p->i[c];
                else if (c < static_cast<int>(p->f.size()))
                    v[c] = static_cast<GLint>(p->f[c]);
            }
            switch (n) {
                case 1:
                    glProgramUniform1i(k.program, u.location, v[0]);
                    break;
                case 2:
                    glProgramUniform2i(k.program, u.location, v[0], v[1]);
                    break;
                case 3:
                    glProgramUniform3i(k.program, u.location, v[0], v[1], v[2]);
                    break;
                default:
                    glProgramUniform4i(k.program, u.location, v[0], v[1], v[2], v[3]);
                    break;
            }
            continue;
        }
        std::vector<float> v = p->f;
        if (v.empty())
            for (int x : p->i) v.push_back(static_cast<float>(x));
        // The count is the smaller of the array length and the values given: 3 values for an array
        // of 8 change elements 0 to 2 and leave the others as they were.
        if (u.type == GL_FLOAT && u.size > 1) {  // a float array
            const GLsizei count = std::min<GLsizei>(u.size, static_cast<GLsizei>(v.size()));
            if (count > 0) glProgramUniform1fv(k.program, u.location, count, v.data());
            continue;
        }
        // Padding to four keeps v[0] to v[3] readable in the cases below; floats 1, 2 on a vec3
        // arrive as 1, 2, 0.
        v.resize(4, 0.0f);
        switch (n) {
            case 1:
                glProgramUniform1f(k.program, u.location, v[0]);
                break;
            case 2:
                glProgramUniform2f(k.program, u.location, v[0], v[1]);
                break;
            case 3:
                glProgramUniform3f(k.program, u.location, v[0], v[1], v[2]);
                break;
            default:
                glProgramUniform4f(k.program, u.location, v[0], v[1], v[2], v[3]);
                break;
        }
    }
}

// Records the texture for the next Dispatch. A refused call leaves the earlier texture in place,
// while a null one is accepted and makes Dispatch fail until another is set.
void ComputeProgram::SetTexture(int kernel, std::string_view name, std::shared_ptr<Texture> texture,
                                int mipLevel) {
    if (kernel < 0 || kernel >= kernelCount()) {
        Log::Error("Compute program '{}': SetTexture '{}' on bad kernel index {}", name_, name,
                   kernel);
        return;
    }
    Kernel& k = *kernels_[kernel];
    Kernel::Resource* r = k.FindResource(name);
    if (!r || (r->kind != Kernel::Kind::Image && r->kind != Kernel::Kind::Sampler)) {
        if (k.warned.insert(std::string(name)).second)
            Log::Warning("Compute program '{}', kernel {}: no texture named '{}'", name_, k.name,
                         name);
        return;
    }
    if (r->kind == Kernel::Kind::Image && texture) {
        auto* rt = dynamic_cast<RenderTexture*>(texture.get());
        if (!rt || !rt->enableRandomWrite()) {
            // The '#rw' suffix keeps this message apart from the missing-name one in the same set;
            // '#' cannot occur in a GLSL name.
            if (k.warned.insert(std::string(name) + "#rw").second)
                Log::Error(
                    "Compute program '{}', kernel {}: image '{}' needs a render texture with "
                    "random write",
                    name_, k.name, name);
            return;
        }
    }
    r->texture = std::move(texture);
    r->mip = mipLevel;
}

void ComputeProgram::SetBuffer(int kernel, std::string_view name,
                               std::shared_ptr<GpuBuffer> buffer) {
    if (kernel < 0 || kernel >= kernelCount()) {
        Log::Error("Compute program '{}': SetBuffer '{}' on bad kernel index {}", name_, name,
                   kernel);
        return;
    }
    Kernel& k = *kernels_[kernel];
    Kernel::Resource* r = k.FindResource(name);
    if (!r || (r->kind != Kernel::Kind::Storage && r->kind != Kernel::Kind::UniformBlock)) {
        if (k.warned.insert(std::string(name)).second)
            Log::Warning("Compute program '{}', kernel {}: no buffer named '{}'", name_, k.name,
                         name);
        return;
    }
    r->buffer = std::move(buffer);
}

// Stops at the first resource without a usable object. Bindings made before that stay in GL, but
// the kernel does not run, since Dispatch returns on false.
bool ComputeProgram::BindResources(Kernel& k) {
    for (auto& r : k.resources) {
        switch (r.kind) {
            case Kernel::Kind::Image:
            case Kernel::Kind::Sampler: {
                const GLuint id = r.texture ? r.texture->nativeHandle() : 0;
                if (!id) {
                    Log::Error("Compute program '{}', kernel {}: {} '{}' is not bound", name_,
                               k.name, ToString(r.kind), r.name);
                    return false;
                }
                if (r.kind == Kernel::Kind::Image) {
                    glBindImageTexture(r.binding, id, r.mip, GL_FALSE, 0, GL_READ_WRITE,
                                       r.texture->glInternalFormat());
                } else {
                    glActiveTexture(GL_TEXTURE0 + r.binding);
                    glBindTexture(GL_TEXTURE_2D, id);
                }
                break;
            }
            case Kernel::Kind::Storage:
            case Kernel::Kind::UniformBlock: {
                if (!r.buffer || !r.buffer->valid()) {
                    Log::Error("Compute program '{}', kernel {}: {} '{}' is not bound", name_,
                               k.name, ToString(r.kind), r.name);
                    return false;
                }
                glBindBufferBase(
                    r.kind == Kernel::Kind::Storage ? GL_SHADER_STORAGE_BUFFER : GL_UNIFORM_BUFFER,
                    r.binding, r.buffer->nativeHandle());
                break;
            }
        }
    }
    // Sampler cases move the active unit. Going back to unit 0 keeps a later glBindTexture that
    // selects no unit from replacing a sampler's texture at a higher one.
    glActiveTexture(GL_TEXTURE0);
    return true;
}

// The context check comes first, as the program names mean nothing without it. An empty group
// count returns before ApplyParams, so pending values wait for the next real dispatch. Counts are
// in groups, not threads: with group size 8 8 1, covering 100 x 50 texels takes 13 x 7 x 1 groups.
bool ComputeProgram::Dispatch(int kernel, int groupsX, int groupsY, int groupsZ) {
    if (!gl::Live(generation_)) {
        Log::Error("Compute program '{}': its GL context is gone", name_);
        return false;
    }
    if (kernel < 0 || kernel >= kernelCount()) {
        Log::Error("Compute program '{}': Dispatch on bad kernel index {}", name_, kernel);
        return false;
    }
    if (groupsX <= 0 || groupsY <= 0 || groupsZ <= 0) return false;
    Kernel& k = *kernels_[kernel];
    ApplyParams(k);
    if (!BindResources(k)) return false;
    glUseProgram(k.program);
    glDispatchCompute(static_cast<GLuint>(groupsX), static_cast<GLuint>(groupsY),
                      static_cast<GLuint>(groupsZ));
    // Whatever reads the results next (a draw, a kernel, a read-back) sees them.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    GraphicsDevice::CountDispatch();
    return GraphicsDevice::CheckErrors("ComputeProgram::Dispatch");
}

}  // namespace engine
