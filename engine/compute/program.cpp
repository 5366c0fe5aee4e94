/*
 * Builds compute programs from source text and keeps each one's parameters, bindings and dispatch
 * records. Find and FromSource obtain compiled code for the GPU, then share Make, which parses the
 * kernel declarations and hands them to the chosen back end. Afterwards every setter and Dispatch
 * asks impl_ first and records the change only if it was accepted, so the getters report what the
 * back end took rather than what was requested.
 */
#include <set>

#include "engine/compute/program_impl.h"
#include "engine/core/log.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/shader.h"

namespace engine::compute {

namespace {

// The source is parsed for both back ends, since the kernel declarations are needed even when the
// GPU code is already compiled. For the CPU, `compiled` is null and unused. Failures come back
// through `error`; the callers log them.
std::shared_ptr<Program> Make(Backend backend, std::string name, std::string_view source,
                              std::shared_ptr<ComputeProgram> compiled, std::string& error) {
    std::vector<ComputeKernelDecl> decls;
    if (!ParseComputeKernels(source, decls, error)) {
        error = fmt::format("Compute program '{}': {}", name, error);
        return nullptr;
    }
    if (backend == Backend::Cpu) return MakeCpuProgram(std::move(name), decls, error);
    return MakeGpuProgram(std::move(name), decls, std::move(compiled), error);
}

}  // namespace

std::shared_ptr<Program> Program::Find(Backend backend, std::string_view name) {
    std::string source, error;
    if (!ShaderLibrary::Load(std::string(name) + ".compute.glsl", source, error)) {
        Log::Error("Compute program '{}' not found: {}", name, error);
        return nullptr;
    }
    std::shared_ptr<ComputeProgram> compiled;
    if (backend == Backend::Gpu) {
        // Checked before compiling, so a missing context gets its own message.
        if (!GraphicsDevice::available()) {
            Log::Error("Compute program '{}': no GL context for the GPU back end", name);
            return nullptr;
        }
        compiled = ComputeProgram::Find(name);  // logs its own errors
        if (!compiled) return nullptr;
    }
    auto p = Make(backend, std::string(name), source, std::move(compiled), error);
    if (!p) Log::Error("{}", error);
    return p;
}

std::shared_ptr<Program> Program::FromSource(Backend backend, std::string name,
                                             std::string_view source, std::string& error) {
    std::shared_ptr<ComputeProgram> compiled;
    if (backend == Backend::Gpu) {
        // `name` is passed unmoved because Make still needs it below.
        compiled = ComputeProgram::FromSource(name, source, error);
        if (!compiled) return nullptr;  // logged by the GPU module
    }
    auto p = Make(backend, std::move(name), source, std::move(compiled), error);
    if (!p) Log::Error("{}", error);
    return p;
}

Program::Program(Backend backend, std::string name, std::vector<Kernel> kernels,
                 std::unique_ptr<Impl> impl)
    : backend_(backend),
      name_(std::move(name)),
      kernels_(std::move(kernels)),
      impl_(std::move(impl)) {}

Program::~Program() = default;

// The index returned is what the setters and Dispatch take. A miss gives -1, which CheckKernel
// refuses, so passing it on logs a second error but touches no kernel. Use HasKernel to probe
// without logging.
int Program::FindKernel(std::string_view kernelName) const {
    for (size_t i = 0; i < kernels_.size(); ++i)
        if (kernels_[i].name == kernelName) return static_cast<int>(i);
    Log::Error("Compute program '{}' has no kernel {}", name_, kernelName);
    return -1;
}

bool Program::HasKernel(std::string_view kernelName) const {
    for (const auto& k : kernels_)
        if (k.name == kernelName) return true;
    return false;
}

std::array<int, 3> Program::GetKernelThreadGroupSizes(int kernel) const {
    if (kernel < 0 || kernel >= kernelCount()) return {0, 0, 0};
    return kernels_[kernel].groupSize;
}

void Program::SetParam(std::string_view name, ParamKind kind, const Vec4& v, int i) {
    // Some callers set values every frame: a known name is written in place.
    for (auto& p : params_) {
        if (p.name != name) continue;
        // The entry is overwritten before the back end sees it, so the old values are kept to put
        // back if it refuses. The name does not change and is left empty here to save copying a
        // string.
        const Param before{std::string(), p.kind, p.v, p.i};
        p.kind = kind;
        p.v = v;
        p.i = i;
        if (!impl_->ApplyParam(*this, p)) {
            p.kind = before.kind;
            p.v = before.v;
            p.i = before.i;
        }
        return;
    }
    Param next{std::string(name), kind, v, i};
    // A new name is stored only once accepted. A refused one leaves no entry, so setting it again
    // takes this path again.
    if (impl_->ApplyParam(*this, next)) params_.push_back(std::move(next));
}

void Program::SetFloat(std::string_view name, float v) {
    SetParam(name, ParamKind::Float, {v, 0, 0, 0}, static_cast<int>(v));
}

void Program::SetInt(std::string_view name, int v) {
    // The integer is kept exactly in i, while its float copy can round: 16777217 becomes 16777216
    // in v.x.
    SetParam(name, ParamKind::Int, {static_cast<float>(v), 0, 0, 0}, v);
}

void Program::SetBool(std::string_view name, bool v) {
    SetInt(name, v ? 1 : 0);
}

void Program::SetVector(std::string_view name, const Vec4& v) {
    SetParam(name, ParamKind::Vector, v, static_cast<int>(v.x));
}

bool Program::CheckKernel(int kernel, const char* what) const {
    if (kernel >= 0 && kernel < kernelCount()) return true;
    Log::Error("Compute program '{}': {} on bad kernel index {}", name_, what, kernel);
    return false;
}

namespace {
// Finds the binding of that name or appends an empty one. The reference is good only until the
// vector next grows, so callers assign through it at once.
Program::Binding& BindingSlot(Program::Kernel& k, std::string_view name) {
    for (auto& b : k.bindings)
        if (b.name == name) return b;
    k.bindings.push_back(Program::Binding{std::string(name), nullptr, nullptr});
    return k.bindings.back();
}
}  // namespace

void Program::SetTexture(int kernel, std::string_view name, std::shared_ptr<Texture> texture) {
    if (!CheckKernel(kernel, "SetTexture")) return;
    // A null texture skips this check and goes on to the back end; if accepted, it clears the
    // slot's texture but keeps the slot.
    if (texture && texture->backend() != backend_) {
        Log::Error("Compute program '{}' ({}): texture '{}' belongs to the {} back end", name_,
                   ToString(backend_), name, ToString(texture->backend()));
        return;
    }
    // Asked before the slot is touched, so a refusal leaves the earlier binding in place. The
    // pointer is moved only afterwards, as the back end still needs it here.
    if (!impl_->ApplyTexture(*this, kernel, name, texture)) return;
    BindingSlot(kernels_[kernel], name).texture = std::move(texture);
}

void Program::SetBuffer(int kernel, std::string_view name, std::shared_ptr<Buffer> buffer) {
    if (!CheckKernel(kernel, "SetBuffer")) return;
    if (buffer && buffer->backend() != backend_) {
        Log::Error("Compute program '{}' ({}): buffer '{}' belongs to the {} back end", name_,
                   ToString(backend_), name, ToString(buffer->backend()));
        return;
    }
    if (!impl_->ApplyBuffer(*this, kernel, name, buffer)) return;
    // Only the buffer member changes; a texture bound under the same name stays in the slot.
    BindingSlot(kernels_[kernel], name).buffer = std::move(buffer);
}

bool Program::Dispatch(int kernel, int groupsX, int groupsY, int groupsZ) {
    if (!CheckKernel(kernel, "Dispatch")) return false;
    // Zero or negative counts return false without logging, and without reaching the back end.
    if (groupsX <= 0 || groupsY <= 0 || groupsZ <= 0) return false;
    if (!impl_->Run(*this, kernel, {groupsX, groupsY, groupsZ})) return false;
    // Recorded only after a successful run. If 8 x 8 x 1 groups ran and the next dispatch fails,
    // `last` stays {8, 8, 1} and the count stays 1.
    kernels_[kernel].last = {groupsX, groupsY, groupsZ};
    ++kernels_[kernel].dispatches;
    return true;
}

const Program::Param* Program::FindParam(std::string_view name) const {
    for (const auto& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}

// Unlike CheckKernel, a bad index is not logged here, so the getters can be used to probe. The
// pointer is invalidated when a later SetTexture or SetBuffer adds a slot.
const Program::Binding* Program::FindBinding(int kernel, std::string_view name) const {
    if (kernel < 0 || kernel >= kernelCount()) return nullptr;
    for (const auto& b : kernels_[kernel].bindings)
        if (b.name == name) return &b;
    return nullptr;
}

// The stored kind is not checked: after SetInt with 3 this returns 3.0, and after SetVector it
// returns x.
float Program::GetFloat(std::string_view name) const {
    const Param* p = FindParam(name);
    return p ? p->v.x : 0.0f;
}

int Program::GetInt(std::string_view name) const {
    const Param* p = FindParam(name);
    return p ? p->i : 0;
}

Vec4 Program::GetVector(std::string_view name) const {
    const Param* p = FindParam(name);
    return p ? p->v : Vec4(0.0f);
}

std::shared_ptr<Texture> Program::GetTexture(int kernel, std::string_view name) const {
    const Binding* b = FindBinding(kernel, name);
    // Null means either that the name has no slot or that its slot holds no texture.
    return b ? b->texture : nullptr;
}

std::shared_ptr<Buffer> Program::GetBuffer(int kernel, std::string_view name) const {
    const Binding* b = FindBinding(kernel, name);
    return b ? b->buffer : nullptr;
}

// A bad index gives the same zeros as a kernel that has not run yet.
std::array<int, 3> Program::lastDispatch(int kernel) const {
    if (kernel < 0 || kernel >= kernelCount()) return {0, 0, 0};
    return kernels_[kernel].last;
}

int Program::dispatchCount(int kernel) const {
    if (kernel < 0 || kernel >= kernelCount()) return 0;
    return kernels_[kernel].dispatches;
}

}  // namespace engine::compute
