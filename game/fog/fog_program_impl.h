#pragma once
// Private to game/fog: how the two back ends make their programs.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gpu/compute_program.h"
#include "game/fog/fog_program.h"

namespace game::fogimpl {

using KernelDecl = engine::ComputeKernelDecl;

// The `#pragma kernel NAME X Y Z` lines of a program source, in order.
bool ParseKernelPragmas(std::string_view source, std::vector<KernelDecl>& out, std::string& error);

// GPU: `compiled` is the engine's program of that source (shared).
std::shared_ptr<FogProgram> MakeGpuProgram(std::string name, std::vector<KernelDecl> kernels,
                                           std::shared_ptr<void> compiled, std::string& error);
// CPU: every declared kernel must have a C++ implementation.
std::shared_ptr<FogProgram> MakeCpuProgram(std::string name, std::vector<KernelDecl> kernels,
                                           std::string& error);

}  // namespace game::fogimpl
