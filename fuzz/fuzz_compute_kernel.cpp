// Compute program sources as the compute module reads their kernel
// declarations (names, thread group sizes, resources).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gpu/compute_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<engine::ComputeKernelDecl> kernels;
    std::string error;
    engine::ParseComputeKernels(std::string_view(reinterpret_cast<const char*>(data), size),
                                kernels, error);
    return 0;
}
