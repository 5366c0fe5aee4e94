#include "game/fog/fog_program.h"

#include <sstream>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/gpu/compute_program.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/shader.h"
#include "game/fog/fog_program_impl.h"

namespace game {

namespace fogimpl {

bool ParseKernelPragmas(std::string_view source, std::vector<KernelDecl>& out, std::string& error) {
    // The same declarations the GPU program reads, so both back ends agree on the kernels.
    return engine::ParseComputeKernels(source, out, error);
}

namespace {

// The GPU back end: forwards to the engine's compute program. The engine keeps
// one compiled program per file and context, whose values and bindings are
// shared; the program object that dispatched last owns that state, and any
// other one pushes its own values and bindings again before it dispatches.
class GpuFogProgram final : public FogProgram {
  public:
    GpuFogProgram(std::string name, std::vector<Kernel> kernels,
                  std::shared_ptr<engine::ComputeProgram> program, std::vector<int> engineKernels)
        : FogProgram(FogBackend::Gpu, std::move(name), std::move(kernels)),
          program_(std::move(program)),
          engineKernels_(std::move(engineKernels)) {}

    // Removes the ownership entry only if it still names this object, so a program that has
    // dispatched since keeps its claim. An entry left behind would dangle, and a new object at the
    // same address could pass for the owner and skip its push.
    ~GpuFogProgram() override {
        auto it = Owners().find(program_.get());
        if (it != Owners().end() && it->second == this) Owners().erase(it);
    }

  protected:
    // Before this object owns the engine program nothing is forwarded, as that would overwrite the
    // owner's values. Nothing is lost: the setter has already stored the value in params(), and
    // Run pushes it from there.
    void ApplyParam(const Param& p) override {
        if (Owned()) Push(p);
    }
    bool ApplyTexture(int k, std::string_view name, const std::shared_ptr<FogTexture>& t) override {
        if (Owned())
            program_->SetTexture(engineKernels_[k], name, t ? t->renderTexture() : nullptr);
        // True even when nothing was forwarded, because SetTexture records the binding only on
        // true and Run needs that record later.
        return true;
    }
    bool ApplyBuffer(int k, std::string_view name, const std::shared_ptr<FogBuffer>& b) override {
        if (Owned()) program_->SetBuffer(engineKernels_[k], name, b ? b->gpuBuffer() : nullptr);
        return true;
    }
    bool Run(int k, int gx, int gy, int gz) override {
        // Example: A sets x = 1 and dispatches, then B, on the same engine program, sets x = 2 and
        // dispatches. When A dispatches again the owner is B, so A pushes x = 1 before running; a
        // further dispatch by A skips this block.
        if (!Owned()) {
            Owners()[program_.get()] = this;
            for (const Param& p : params()) Push(p);
            // Goes through the bindings of all kernels, not just k: once this object is the owner,
            // a dispatch of another kernel no longer enters this block.
            for (int i = 0; i < kernelCount(); ++i)
                for (const Binding& b : kernel(i).bindings) {
                    if (b.texture)
                        program_->SetTexture(engineKernels_[i], b.name, b.texture->renderTexture());
                    if (b.buffer)
                        program_->SetBuffer(engineKernels_[i], b.name, b.buffer->gpuBuffer());
                }
        }
        return program_->Dispatch(engineKernels_[k], gx, gy, gz);
    }

  private:
    static std::unordered_map<const engine::ComputeProgram*, const GpuFogProgram*>& Owners() {
        // Allocated once and never freed, so a program object destroyed during static destruction
        // can still look itself up.
        static auto* owners =
            new std::unordered_map<const engine::ComputeProgram*, const GpuFogProgram*>;
        return *owners;
    }
    // False before this object's first dispatch, when the map has no entry for the engine program
    // or names another object.
    bool Owned() const {
        auto it = Owners().find(program_.get());
        return it != Owners().end() && it->second == this;
    }
    void Push(const Param& p) {
        switch (p.kind) {
            case ParamKind::Float:
                program_->SetFloat(p.name, p.v.x);
                break;
            case ParamKind::Int:
                program_->SetInt(p.name, p.i);
                break;
            case ParamKind::Vector:
                program_->SetVector(p.name, p.v);
                break;
        }
    }

    std::shared_ptr<engine::ComputeProgram> program_;
    // Engine kernel index for each of this program's kernels, by position. The two numberings need
    // not agree, so an index must be translated here before it reaches program_.
    std::vector<int> engineKernels_;
};

}  // namespace

std::shared_ptr<FogProgram> MakeGpuProgram(std::string name, std::vector<KernelDecl> decls,
                                           std::shared_ptr<void> compiled, std::string& error) {
    // The cast is unchecked: the caller must pass a pointer that really holds an
    // engine::ComputeProgram.
    auto program = std::static_pointer_cast<engine::ComputeProgram>(compiled);
    std::vector<FogProgram::Kernel> kernels;
    std::vector<int> engineKernels;
    for (auto& d : decls) {
        if (!program->HasKernel(d.name)) {
            error = fmt::format("Fog program '{}': the compiled program has no kernel {}", name,
                                d.name);
            return nullptr;
        }
        // Filled in step with kernels below, so that position i means the same kernel in both
        // lists.
        engineKernels.push_back(program->FindKernel(d.name));
        FogProgram::Kernel k;
        k.name = d.name;
        k.groupSize = program->GetKernelThreadGroupSizes(engineKernels.back());
        kernels.push_back(std::move(k));
    }
    return std::make_shared<GpuFogProgram>(std::move(name), std::move(kernels), std::move(program),
                                           std::move(engineKernels));
}

}  // namespace fogimpl

// ---- FogProgram ----

std::shared_ptr<FogProgram> FogProgram::Find(FogBackend backend, std::string_view name) {
    std::string source, error;
    if (!engine::ShaderLibrary::Load(std::string(name) + ".compute.glsl", source, error)) {
        engine::Log::Error("Fog program '{}' not found: {}", name, error);
        return nullptr;
    }
    std::vector<fogimpl::KernelDecl> decls;
    if (!fogimpl::ParseKernelPragmas(source, decls, error)) {
        engine::Log::Error("Fog program '{}': {}", name, error);
        return nullptr;
    }
    std::shared_ptr<FogProgram> p;
    if (backend == FogBackend::Gpu) {
        if (!engine::GraphicsDevice::available()) {
            engine::Log::Error("Fog program '{}': no GL context for the GPU back end", name);
            return nullptr;
        }
        auto compiled = engine::ComputeProgram::Find(name);  // logs its own errors
        if (!compiled) return nullptr;
        p = fogimpl::MakeGpuProgram(std::string(name), std::move(decls), compiled, error);
    } else {
        p = fogimpl::MakeCpuProgram(std::string(name), std::move(decls), error);
    }
    if (!p) engine::Log::Error("{}", error);
    return p;
}

// Takes the same steps as Find on text the caller already has. The failure message is left in
// error for the caller as well as logged.
std::shared_ptr<FogProgram> FogProgram::FromSource(FogBackend backend, std::string name,
                                                   std::string_view source, std::string& error) {
    std::vector<fogimpl::KernelDecl> decls;
    std::shared_ptr<FogProgram> p;
    if (!fogimpl::ParseKernelPragmas(source, decls, error)) {
        error = fmt::format("Fog program '{}': {}", name, error);
    } else if (backend == FogBackend::Gpu) {
        auto compiled = engine::ComputeProgram::FromSource(name, source, error);
        if (!compiled) return nullptr;  // logged by the engine
        p = fogimpl::MakeGpuProgram(std::move(name), std::move(decls), compiled, error);
    } else {
        p = fogimpl::MakeCpuProgram(std::move(name), std::move(decls), error);
    }
    if (!p) engine::Log::Error("{}", error);
    return p;
}

FogProgram::FogProgram(FogBackend backend, std::string name, std::vector<Kernel> kernels)
    : backend_(backend), name_(std::move(name)), kernels_(std::move(kernels)) {}

FogProgram::~FogProgram() = default;

// The index is the kernel's position in this program's own list. The -1 for an unknown name can be
// passed on without harm: the setters and Dispatch log it and do nothing.
int FogProgram::FindKernel(std::string_view kernelName) const {
    for (size_t i = 0; i < kernels_.size(); ++i)
        if (kernels_[i].name == kernelName) return static_cast<int>(i);
    engine::Log::Error("Fog program '{}' has no kernel {}", name_, kernelName);
    return -1;
}

// Unlike FindKernel, logs nothing when the name is absent, so it suits asking about an optional
// kernel.
bool FogProgram::HasKernel(std::string_view kernelName) const {
    for (const auto& k : kernels_)
        if (k.name == kernelName) return true;
    return false;
}

// A bad index gives zeros without a log; check for them before dividing by a group size.
std::array<int, 3> FogProgram::GetKernelThreadGroupSizes(int kernel) const {
    if (kernel < 0 || kernel >= kernelCount()) return {0, 0, 0};
    return kernels_[kernel].groupSize;
}

// A name has one slot whatever its kind: setting it again with another kind changes the slot in
// place, and the latest kind decides which engine setter Push calls.
FogProgram::Param& FogProgram::Slot(std::string_view name, ParamKind kind) {
    for (auto& p : params_)
        if (p.name == name) {
            p.kind = kind;
            return p;
        }
    params_.push_back(Param{std::string(name), kind, engine::Vec4(0.0f), 0});
    return params_.back();
}

void FogProgram::SetFloat(std::string_view name, float v) {
    Param& p = Slot(name, ParamKind::Float);
    p.v = {v, 0, 0, 0};
    // Both fields are filled so that either getter works: after SetFloat with 2.7, GetFloat gives
    // 2.7 and GetInt gives 2.
    p.i = static_cast<int>(v);
    ApplyParam(p);
}

void FogProgram::SetInt(std::string_view name, int v) {
    Param& p = Slot(name, ParamKind::Int);
    p.i = v;
    // The float copy may round above 16777216 (2^24); the GPU back end sends the exact p.i.
    p.v = {static_cast<float>(v), 0, 0, 0};
    ApplyParam(p);
}

void FogProgram::SetBool(std::string_view name, bool v) {
    // Stored as an Int, so it reads back through GetInt as 1 or 0.
    SetInt(name, v ? 1 : 0);
}

void FogProgram::SetVector(std::string_view name, const engine::Vec4& v) {
    Param& p = Slot(name, ParamKind::Vector);
    p.v = v;
    p.i = static_cast<int>(v.x);
    ApplyParam(p);
}

bool FogProgram::CheckKernel(int kernel, const char* what) const {
    if (kernel >= 0 && kernel < kernelCount()) return true;
    engine::Log::Error("Fog program '{}': {} on bad kernel index {}", name_, what, kernel);
    return false;
}

// The kernel index must have passed CheckKernel. One entry holds both a texture and a buffer, so
// setting one under a name leaves the other as it was.
FogProgram::Binding& FogProgram::BindingSlot(int kernel, std::string_view name) {
    for (auto& b : kernels_[kernel].bindings)
        if (b.name == name) return b;
    kernels_[kernel].bindings.push_back(Binding{std::string(name), nullptr, nullptr});
    return kernels_[kernel].bindings.back();
}

void FogProgram::SetTexture(int kernel, std::string_view name,
                            std::shared_ptr<FogTexture> texture) {
    if (!CheckKernel(kernel, "SetTexture")) return;
    // A texture of the other back end is refused and the earlier binding stays. Null passes this
    // check and clears the recorded texture.
    if (texture && texture->backend() != backend_) {
        engine::Log::Error("Fog program '{}' ({}): texture '{}' belongs to the {} back end", name_,
                           ToString(backend_), name, ToString(texture->backend()));
        return;
    }
    // The hook comes first because it can refuse the texture, and because it reads the pointer
    // that the next line moves away.
    if (!ApplyTexture(kernel, name, texture)) return;
    BindingSlot(kernel, name).texture = std::move(texture);
}

void FogProgram::SetBuffer(int kernel, std::string_view name, std::shared_ptr<FogBuffer> buffer) {
    if (!CheckKernel(kernel, "SetBuffer")) return;
    if (buffer && buffer->backend() != backend_) {
        engine::Log::Error("Fog program '{}' ({}): buffer '{}' belongs to the {} back end", name_,
                           ToString(backend_), name, ToString(buffer->backend()));
        return;
    }
    if (!ApplyBuffer(kernel, name, buffer)) return;
    BindingSlot(kernel, name).buffer = std::move(buffer);
}

// A bad kernel index is logged, while a group count of zero or less just returns false.
bool FogProgram::Dispatch(int kernel, int groupsX, int groupsY, int groupsZ) {
    if (!CheckKernel(kernel, "Dispatch")) return false;
    if (groupsX <= 0 || groupsY <= 0 || groupsZ <= 0) return false;
    if (!Run(kernel, groupsX, groupsY, groupsZ)) return false;
    // Reached only after a successful run, so a failed dispatch changes neither the last group
    // counts nor the total.
    kernels_[kernel].last = {groupsX, groupsY, groupsZ};
    ++kernels_[kernel].dispatches;
    return true;
}

const FogProgram::Param* FogProgram::FindParam(std::string_view name) const {
    for (const auto& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}

const FogProgram::Binding* FogProgram::FindBinding(int kernel, std::string_view name) const {
    if (kernel < 0 || kernel >= kernelCount()) return nullptr;
    for (const auto& b : kernels_[kernel].bindings)
        if (b.name == name) return &b;
    return nullptr;
}

// Gives 0 for a name that was never set, which looks the same as a stored 0. A vector answers with
// its x.
float FogProgram::GetFloat(std::string_view name) const {
    const Param* p = FindParam(name);
    return p ? p->v.x : 0.0f;
}

int FogProgram::GetInt(std::string_view name) const {
    const Param* p = FindParam(name);
    return p ? p->i : 0;
}

engine::Vec4 FogProgram::GetVector(std::string_view name) const {
    const Param* p = FindParam(name);
    return p ? p->v : engine::Vec4(0.0f);
}

// Null may mean a bad kernel index, an unknown name, or an entry that holds only a buffer.
std::shared_ptr<FogTexture> FogProgram::GetTexture(int kernel, std::string_view name) const {
    const Binding* b = FindBinding(kernel, name);
    return b ? b->texture : nullptr;
}

std::shared_ptr<FogBuffer> FogProgram::GetBuffer(int kernel, std::string_view name) const {
    const Binding* b = FindBinding(kernel, name);
    return b ? b->buffer : nullptr;
}

std::array<int, 3> FogProgram::lastDispatch(int kernel) const {
    if (kernel < 0 || kernel >= kernelCount()) return {0, 0, 0};
    return kernels_[kernel].last;
}

int FogProgram::dispatchCount(int kernel) const {
    if (kernel < 0 || kernel >= kernelCount()) return 0;
    return kernels_[kernel].dispatches;
}

}  // namespace game
