// The GPU back end: forwards to the GPU module's compute program.

#include <unordered_map>

#include "engine/compute/program_impl.h"
#include "engine/core/log.h"

namespace engine::compute {

namespace {

// The GPU module keeps one compiled program per file and context, whose values
// and bindings are shared; the program object that dispatched last owns that
// state, and any other one pushes its own values and bindings again before it
// dispatches.
class GpuImpl final : public Program::Impl {
  public:
    GpuImpl(std::shared_ptr<ComputeProgram> program, std::vector<int> engineKernels)
        : program_(std::move(program)), engineKernels_(std::move(engineKernels)) {}

    // The map holds raw pointers, so an entry left behind could match a later object at the same
    // address, which would then skip its push. Only this object's own entry is erased, since
    // another program may have taken over the state.
    ~GpuImpl() override {
        auto it = Owners().find(program_.get());
        if (it != Owners().end() && it->second == this) Owners().erase(it);
    }

    bool ApplyParam(Program&, const Program::Param& p) override {
        // While another object owns the compiled state nothing is sent; the program records the
        // value and Run pushes it on taking over.
        if (Owned()) Push(p);
        return true;
    }
    bool ApplyTexture(Program&, int k, std::string_view name,
                      const std::shared_ptr<Texture>& t) override {
        if (Owned())
            program_->SetTexture(engineKernels_[k], name, t ? t->renderTexture() : nullptr);
        return true;
    }
    bool ApplyBuffer(Program&, int k, std::string_view name,
                     const std::shared_ptr<Buffer>& b) override {
        if (Owned()) program_->SetBuffer(engineKernels_[k], name, b ? b->gpuBuffer() : nullptr);
        return true;
    }
    bool Run(Program& p, int k, std::array<int, 3> g) override {
        // With A and B on one compiled program, runs in the order A, A, B, A push at the first,
        // third and fourth; the second finds A still the owner.
        if (!Owned()) {
            Owners()[program_.get()] = this;
            for (const Program::Param& param : Params(p)) Push(param);
            // The bindings of all kernels go out, not just those of k: a later Run of another
            // kernel finds this object the owner and pushes nothing.
            const auto& kernels = Kernels(p);
            for (size_t i = 0; i < kernels.size(); ++i)
                for (const Program::Binding& b : kernels[i].bindings) {
                    if (b.texture)
                        program_->SetTexture(engineKernels_[i], b.name, b.texture->renderTexture());
                    if (b.buffer)
                        program_->SetBuffer(engineKernels_[i], b.name, b.buffer->gpuBuffer());
                }
        }
        return program_->Dispatch(engineKernels_[k], g[0], g[1], g[2]);
    }

  private:
    static std::unordered_map<const ComputeProgram*, const GpuImpl*>& Owners() {
        // Never deleted, so a program destroyed during exit can still look itself up.
        static auto* owners = new std::unordered_map<const ComputeProgram*, const GpuImpl*>;
        return *owners;
    }
    bool Owned() const {
        auto it = Owners().find(program_.get());
        return it != Owners().end() && it->second == this;
    }
    // A Float travels in the x of the same vector that holds a Vector value; an Int has its own
    // field.
    void Push(const Program::Param& p) {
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

    std::shared_ptr<ComputeProgram> program_;
    // Turns the program's kernel index k into the compiled program's own index, which may differ.
    std::vector<int> engineKernels_;
};

}  // namespace

std::shared_ptr<Program> MakeGpuProgram(std::string name,
                                        const std::vector<ComputeKernelDecl>& decls,
                                        std::shared_ptr<ComputeProgram> compiled,
                                        std::string& error) {
    std::vector<Program::Kernel> kernels;
    std::vector<int> engineKernels;
    for (const auto& d : decls) {
        // Asked first so that FindKernel only gets names that exist. The first missing kernel
        // fails the whole program.
        if (!compiled->HasKernel(d.name)) {
            error = fmt::format("Compute program '{}': the compiled program has no kernel {}", name,
                                d.name);
            return nullptr;
        }
        engineKernels.push_back(compiled->FindKernel(d.name));
        Program::Kernel k;
        k.name = d.name;
        // The group size is taken from the compiled program; the one in the declaration is not
        // read here.
        k.groupSize = compiled->GetKernelThreadGroupSizes(engineKernels.back());
        kernels.push_back(std::move(k));
    }
    return std::make_shared<Program>(
        Backend::Gpu, std::move(name), std::move(kernels),
        std::make_unique<GpuImpl>(std::move(compiled), std::move(engineKernels)));
}

}  // namespace engine::compute
