#pragma once
// Compute programs: one source file with one or more kernels, kernels found by
// name, parameters set by name, dispatched in thread groups.
//
// A file "<Name>.compute.glsl" declares each kernel with its group size and
// defines it as a function of the same name:
//
//   #pragma kernel CSFill 8 8 1
//   layout(rgba8, binding = 0) uniform writeonly highp image2D Result;
//   uniform vec4 FillColor;
//   void CSFill() { imageStore(Result, ivec2(gl_GlobalInvocationID.xy), FillColor); }
//
// Each kernel is compiled on its own with KERNEL_<name> defined, so a kernel
// may guard declarations only it uses with #ifdef. Resources are matched by
// the uniform's or block's name: an `image2D` takes a render texture with
// random write (SetTexture), a `sampler2D` any texture (SetTexture), a
// `buffer` block a storage buffer and a `uniform` block a uniform buffer
// (SetBuffer). Plain uniforms are the program's parameters (SetFloat ...).
//
// Values set by name on the program are shared by all its kernels (each kernel
// receives those it declares); textures and buffers are bound per kernel. Both
// stay set until changed. Dispatch applies what changed, runs the kernel and
// puts a memory barrier behind it, so the next draw, dispatch or read-back
// sees its writes.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/gpu/buffer.h"
#include "engine/gpu/texture.h"

namespace engine {

// A kernel as a program's source declares it: `#pragma kernel NAME X Y Z`.
struct ComputeKernelDecl {
    std::string name;
    std::array<int, 3> size{1, 1, 1};  // thread-group size; missing values are 1
};
// The kernel declarations of a source, in order. False with `error` naming the
// line for a nameless or repeated kernel or a group size below 1, or when none.
bool ParseComputeKernels(std::string_view source, std::vector<ComputeKernelDecl>& out,
                         std::string& error);

class ComputeProgram {
  public:
    // The program "<name>.compute.glsl" from the shader library, compiled once
    // per context and cached. nullptr (logged) when missing, when a kernel does
    // not compile, or without a context.
    static std::shared_ptr<ComputeProgram> Find(std::string_view name);
    // Compiles a program from a source text in the format above. nullptr with
    // `error` set (and logged) on failure.
    static std::shared_ptr<ComputeProgram> FromSource(std::string name, std::string_view source,
                                                      std::string& error);
    ~ComputeProgram();
    ComputeProgram(const ComputeProgram&) = delete;
    ComputeProgram& operator=(const ComputeProgram&) = delete;

    const std::string& name() const { return name_; }

    // Index of the kernel of this name, or -1 (logged as an error) when the
    // program has none.
    int FindKernel(std::string_view kernelName) const;
    bool HasKernel(std::string_view kernelName) const;
    int kernelCount() const { return static_cast<int>(kernels_.size()); }
    // The kernel's threads per group (x, y, z); zeros for a bad index.
    std::array<int, 3> GetKernelThreadGroupSizes(int kernel) const;

    // ---- parameters of the whole program ----
    void SetFloat(std::string_view name, float v);
    void SetInt(std::string_view name, int v);
    void SetBool(std::string_view name, bool v);
    // Goes to a vec2/3/4 (or ivec) uniform, as many components as it has.
    void SetVector(std::string_view name, const Vec4& v);
    void SetFloats(std::string_view name, const std::vector<float>& values);  // float arrays
    void SetMatrix(std::string_view name, const Mat4& m);

    // ---- resources of one kernel ----
    // Binds a texture to an image (random write; `mipLevel` picks the level) or
    // a sampler uniform of the kernel. A name the kernel lacks, or an image
    // bound to a texture without random write, is logged once.
    void SetTexture(int kernel, std::string_view name, std::shared_ptr<Texture> texture,
                    int mipLevel = 0);
    // Binds a buffer to a `buffer` (storage) or `uniform` block of the kernel.
    void SetBuffer(int kernel, std::string_view name, std::shared_ptr<GpuBuffer> buffer);

    // Runs `kernel` with the given number of groups in each direction. A count
    // of 0 in any direction runs nothing (not an error); a bad kernel index or
    // an unbound resource the kernel uses is logged and the dispatch skipped.
    // Returns whether it ran.
    bool Dispatch(int kernel, int groupsX, int groupsY, int groupsZ);

    struct Kernel;
    ComputeProgram(std::string name, std::vector<std::unique_ptr<Kernel>> kernels);  // use Find

  private:
    struct Param {
        std::string name;
        std::vector<float> f;  // SetFloat, SetVector, SetFloats, SetMatrix
        std::vector<int> i;    // SetInt, SetBool
        bool matrix = false;
        uint64_t version = 0;
    };
    Param& Slot(std::string_view name);
    void ApplyParams(Kernel& k);
    bool BindResources(Kernel& k);

    std::string name_;
    std::vector<std::unique_ptr<Kernel>> kernels_;
    std::vector<Param> params_;
    uint64_t version_ = 0;
    uint64_t generation_ = 0;
};

}  // namespace engine
