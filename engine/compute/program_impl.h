#pragma once
// Private to engine/compute: the back ends' side of a program.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compute/compute.h"
#include "engine/gpu/compute_program.h"

namespace engine::compute {

class Program::Impl {
  public:
    virtual ~Impl() = default;
    // Each call comes after the program checked its arguments and before it
    // records the new value or binding. False (logged) refuses it.
    virtual bool ApplyParam(Program& p, const Param& param) = 0;
    virtual bool ApplyTexture(Program& p, int kernel, std::string_view name,
                              const std::shared_ptr<Texture>& t) = 0;
    virtual bool ApplyBuffer(Program& p, int kernel, std::string_view name,
                             const std::shared_ptr<Buffer>& b) = 0;
    virtual bool Run(Program& p, int kernel, std::array<int, 3> groups) = 0;

  protected:
    static const std::vector<Param>& Params(const Program& p) { return p.params_; }
    static std::vector<Kernel>& Kernels(Program& p) { return p.kernels_; }
};

// GPU: `compiled` is the engine's program of that source (shared between
// program objects of the same file).
std::shared_ptr<Program> MakeGpuProgram(std::string name,
                                        const std::vector<ComputeKernelDecl>& decls,
                                        std::shared_ptr<ComputeProgram> compiled,
                                        std::string& error);
// CPU: every declared kernel must have a registered CPU kernel.
std::shared_ptr<Program> MakeCpuProgram(std::string name,
                                        const std::vector<ComputeKernelDecl>& decls,
                                        std::string& error);

}  // namespace engine::compute
