// The CPU back end: each kernel runs the CPU kernel registered under its name.

#include <map>
#include <set>
#include <stdexcept>

#include "engine/compute/program_impl.h"
#include "engine/core/log.h"

namespace engine::compute {

namespace {

// Built on first use and never deleted, so a kernel can be registered from a static initializer in
// whatever order those run, and lookups during exit still find the map. std::less<> lets find()
// take a string_view without building a string.
std::map<std::string, std::shared_ptr<const CpuKernel>, std::less<>>& Registry() {
    static auto* registry =
        new std::map<std::string, std::shared_ptr<const CpuKernel>, std::less<>>;
    return *registry;
}

// Holds the kernels' code in the order of the program's kernels, so one index k serves both.
// Values and bindings stay in the program: the Apply methods only decide whether it may record
// them, and KernelCall reads them back during a run.
class CpuImpl final : public Program::Impl {
  public:
    explicit CpuImpl(std::vector<std::shared_ptr<const CpuKernel>> impl) : impl_(std::move(impl)) {}

    const CpuKernel& kernel(int k) const { return *impl_[k]; }

    // Accepts a value if some kernel of the program declares its name with the same kind. Kernels
    // may declare one name with different kinds, so a mismatch does not end the search and is only
    // remembered for the message.
    bool ApplyParam(Program& p, const Program::Param& param) override {
        const ParamKind kind = param.kind;
        const ParamKind* named = nullptr;
        for (const auto& k : impl_)
            for (const auto& [n, declared] : k->params) {
                if (n != param.name) continue;
                if (declared == kind) return true;
                named = &declared;
            }
        // A refused name is logged once per program but refused each time. The "param/" prefix
        // keeps these keys apart from Unknown's, which start with a kernel index, as in "0/name".
        if (warned_.insert("param/" + param.name).second) {
            if (named)
                Log::Error("Compute program '{}' (CPU): parameter '{}' is of kind {}, set as {}",
                           p.name(), param.name, ToString(*named), ToString(kind));
            else
                Log::Error("Compute program '{}' (CPU): no kernel has a parameter '{}'", p.name(),
                           param.name);
        }
        return false;
    }
    bool ApplyTexture(Program& p, int k, std::string_view name,
                      const std::shared_ptr<Texture>&) override {
        // Unknown runs only when neither kind matches, and its false ends the chain. Whether an
        // Image has random write is checked later, in Run.
        return Declared(k, name, ResourceKind::Image) || Declared(k, name, ResourceKind::Sampler) ||
               Unknown(p, k, name, "texture");
    }
    bool ApplyBuffer(Program& p, int k, std::string_view name,
                     const std::shared_ptr<Buffer>&) override {
        return Declared(k, name, ResourceKind::Buffer) || Unknown(p, k, name, "buffer");
    }
    // Checks every resource the kernel declares before any of its code runs. A binding recorded
    // with a null pointer counts as unbound. Exceptions from the kernel, such as those KernelCall
    // throws, pass through to the caller.
    bool Run(Program& p, int k, std::array<int, 3> groups) override {
        const CpuKernel& impl = *impl_[k];
        for (const auto& [name, kind] : impl.resources) {
            const Program::Binding* b = nullptr;
            for (const auto& binding : Kernels(p)[k].bindings)
                if (binding.name == name) b = &binding;
            // The declared kind picks the test: a valid texture without random write passes as a
            // Sampler but fails as an Image.
            const bool ok =
                kind == ResourceKind::Buffer
                    ? (b && b->buffer && b->buffer->valid())
                    : (b && b->texture && b->texture->valid() &&
                       (kind != ResourceKind::Image || b->texture->enableRandomWrite()));
            if (!ok) {
                Log::Error("Compute program '{}' (CPU), kernel {}: {} '{}' is not bound{}",
                           p.name(), impl.name, kind == ResourceKind::Buffer ? "buffer" : "texture",
                           name,
                           kind == ResourceKind::Image ? " to a texture with random write" : "");
                return false;
            }
        }
        impl.run(KernelCall(p, k, impl, groups));
        return true;
    }

  private:
    bool Declared(int k, std::string_view name, ResourceKind kind) const {
        for (const auto& [n, declared] : impl_[k]->resources)
            if (declared == kind && name == n) return true;
        return false;
    }
    // The key leaves out `what`, so a name refused as a texture on kernel 0 is not logged again
    // when refused there as a buffer.
    bool Unknown(Program& p, int k, std::string_view name, const char* what) {
        if (warned_.insert(std::to_string(k) + "/" + std::string(name)).second)
            Log::Warning("Compute program '{}' (CPU), kernel {}: no {} named '{}'", p.name(),
                         impl_[k]->name, what, name);
        return false;
    }

    // Shared ownership keeps a kernel alive here after a new registration replaces it under its
    // name; the program goes on with the one it was made with.
    std::vector<std::shared_ptr<const CpuKernel>> impl_;
    std::set<std::string> warned_;
};

}  // namespace

void RegisterCpuKernel(CpuKernel kernel) {
    // Copied first, because the kernel is moved from before the map key is used. A second
    // registration under a name replaces the first.
    std::string name = kernel.name;
    Registry()[name] = std::make_shared<const CpuKernel>(std::move(kernel));
}

bool HasCpuKernel(std::string_view name) {
    return Registry().find(name) != Registry().end();
}

std::shared_ptr<Program> MakeCpuProgram(std::string name,
                                        const std::vector<ComputeKernelDecl>& decls,
                                        std::string& error) {
    std::vector<Program::Kernel> kernels;
    std::vector<std::shared_ptr<const CpuKernel>> impl;
    // The first kernel that is missing or has an empty run function fails the whole program, and
    // error is written only then. Both lists grow in step, which gives them their common index.
    for (const auto& d : decls) {
        auto it = Registry().find(d.name);
        if (it == Registry().end() || !it->second->run) {
            error =
                fmt::format("Compute program '{}': no CPU kernel {} is registered", name, d.name);
            return nullptr;
        }
        impl.push_back(it->second);
        Program::Kernel k;
        k.name = d.name;
        k.groupSize = d.size;
        kernels.push_back(std::move(k));
    }
    return std::make_shared<Program>(Backend::Cpu, std::move(name), std::move(kernels),
                                     std::make_unique<CpuImpl>(std::move(impl)));
}

// ---- KernelCall ----

KernelCall::KernelCall(Program& program, int kernel, const CpuKernel& impl,
                       std::array<int, 3> groups)
    : program_(program),
      kernel_(kernel),
      impl_(impl),
      groups_(groups),
      groupSize_(program.kernels_[kernel].groupSize),
      state_(program.kernels_[kernel].state) {}

const Program::Binding& KernelCall::Bound(std::string_view name) const {
    // Only declared names can be bound (the program refuses others), so a
    // missing binding here is a kernel asking for a resource it did not
    // declare: a fault in its code, not in the caller's bindings.
    const Program::Binding* b = program_.FindBinding(kernel_, name);
    if (!b) {
        Log::Error("Compute program '{}' (CPU), kernel {}: reads '{}', which it does not declare",
                   program_.name(), impl_.name, name);
        throw std::logic_error("CPU kernel " + impl_.name + " reads an undeclared resource");
    }
    return *b;
}

Texture& KernelCall::GetTexture(std::string_view name) const {
    const auto& b = Bound(name);
    // Run checked the resource by its declared kind, so this throws when a kernel asks for a
    // declared buffer as a texture.
    if (!b.texture) throw std::logic_error("CPU kernel " + impl_.name + ": no texture bound");
    return *b.texture;
}

Buffer& KernelCall::GetBuffer(std::string_view name) const {
    const auto& b = Bound(name);
    if (!b.buffer) throw std::logic_error("CPU kernel " + impl_.name + ": no buffer bound");
    return *b.buffer;
}

// Null makes the typed readers below return 0. With a Float "a" declared but never set, Float("a")
// gets null silently, while Int("a") gets null and logs an error at each read.
const Program::Param* KernelCall::Value(std::string_view name, ParamKind kind) const {
    // Values are kept only under a name and kind some kernel declares.
    const Program::Param* p = program_.FindParam(name);
    if (p && p->kind == kind) return p;
    for (const auto& [n, declared] : impl_.params)
        if (n == name && declared == kind) return nullptr;  // never set: reads 0
    Log::Error(
        "Compute program '{}' (CPU), kernel {}: reads {} parameter '{}', which it does not "
        "declare",
        program_.name(), impl_.name, ToString(kind), name);
    return nullptr;
}

float KernelCall::Float(std::string_view name) const {
    const auto* p = Value(name, ParamKind::Float);
    return p ? p->v.x : 0.0f;
}

int KernelCall::Int(std::string_view name) const {
    const auto* p = Value(name, ParamKind::Int);
    return p ? p->i : 0;
}

Vec4 KernelCall::Vector(std::string_view name) const {
    const auto* p = Value(name, ParamKind::Vector);
    return p ? p->v : Vec4(0.0f);
}

}  // namespace engine::compute
