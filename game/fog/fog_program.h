#pragma once
// A compute program of the fog passes on either back end: kernels found by
// name, parameters set by name on the whole program, textures and buffers
// bound by name per kernel, dispatched in thread groups.
//
// Both back ends read the same program file, "<name>.compute.glsl" in the
// shader library (engine/gpu/shader.h, engine/gpu/compute_program.h): the GPU
// back end compiles it; the CPU back end takes its `#pragma kernel` lines
// (names and group sizes) and runs, for each kernel, the C++ kernel of the
// same name, which reads the same parameters and bindings and writes the same
// texels. Kernels the CPU back end implements: "CSFogOfWar", "CSUpscale",
// "CSLerp", "CSFogCheck", "CSBlur".
//
// Values and bindings stay set until changed. Programs are shared freely: each
// program object keeps its own values and bindings, so two fog managers using
// the same program file do not disturb each other.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "game/fog/fog_backend.h"
#include "game/fog/fog_buffer.h"
#include "game/fog/fog_texture.h"

namespace game {

class FogProgram {
  public:
    // The program "<name>.compute.glsl" for `backend`. nullptr (logged) when
    // the file is missing, a kernel does not compile (GPU) or has no CPU
    // implementation (CPU), or for the GPU without a GL context. Each call
    // makes a new program object (the compiled GPU code is shared).
    static std::shared_ptr<FogProgram> Find(FogBackend backend, std::string_view name);
    // The same from a source text in the program file format. nullptr with
    // `error` set (and logged) on failure.
    static std::shared_ptr<FogProgram> FromSource(FogBackend backend, std::string name,
                                                  std::string_view source, std::string& error);
    virtual ~FogProgram();
    FogProgram(const FogProgram&) = delete;
    FogProgram& operator=(const FogProgram&) = delete;

    FogBackend backend() const { return backend_; }
    const std::string& name() const { return name_; }

    // Index of the kernel of this name, or -1 (logged as an error).
    int FindKernel(std::string_view kernelName) const;
    bool HasKernel(std::string_view kernelName) const;
    int kernelCount() const { return static_cast<int>(kernels_.size()); }
    // Threads per group (x, y, z) as the program declares them; zeros for a bad index.
    std::array<int, 3> GetKernelThreadGroupSizes(int kernel) const;

    // ---- parameters of the whole program ----
    void SetFloat(std::string_view name, float v);
    void SetInt(std::string_view name, int v);
    void SetBool(std::string_view name, bool v);
    void SetVector(std::string_view name, const engine::Vec4& v);

    // ---- resources of one kernel (same back end as the program) ----
    // An image (the texture needs random write) or a sampler of the kernel.
    void SetTexture(int kernel, std::string_view name, std::shared_ptr<FogTexture> texture);
    // A storage buffer of the kernel.
    void SetBuffer(int kernel, std::string_view name, std::shared_ptr<FogBuffer> buffer);

    // Runs `kernel` in groups. A count of 0 in any direction runs nothing (not
    // an error); a bad kernel or an unbound resource the kernel uses is logged
    // and skipped. Returns whether it ran. GPU work queues in call order.
    bool Dispatch(int kernel, int groupsX, int groupsY, int groupsZ);

    // ---- what the program was given (tests and diagnostics) ----
    float GetFloat(std::string_view name) const;  // 0 when never set
    int GetInt(std::string_view name) const;      // 0 when never set
    engine::Vec4 GetVector(std::string_view name) const;
    std::shared_ptr<FogTexture> GetTexture(int kernel, std::string_view name) const;
    std::shared_ptr<FogBuffer> GetBuffer(int kernel, std::string_view name) const;
    // The groups of the kernel's last dispatch that ran, {0, 0, 0} before any,
    // and the number of dispatches that ran.
    std::array<int, 3> lastDispatch(int kernel) const;
    int dispatchCount(int kernel) const;

    // ---- for the back ends' own program types ----
    enum class ParamKind { Float, Int, Vector };
    struct Param {
        std::string name;
        ParamKind kind = ParamKind::Float;
        engine::Vec4 v{0.0f};
        int i = 0;
    };
    struct Binding {
        std::string name;
        std::shared_ptr<FogTexture> texture;
        std::shared_ptr<FogBuffer> buffer;
    };
    struct Kernel {
        std::string name;
        std::array<int, 3> groupSize{1, 1, 1};
        std::vector<Binding> bindings;
        std::array<int, 3> last{0, 0, 0};
        int dispatches = 0;
    };

  protected:
    FogProgram(FogBackend backend, std::string name, std::vector<Kernel> kernels);

    const Param* FindParam(std::string_view name) const;
    const Binding* FindBinding(int kernel, std::string_view name) const;
    const std::vector<Param>& params() const { return params_; }
    const Kernel& kernel(int k) const { return kernels_[k]; }

    // The back end's side of each call (arguments already checked).
    virtual void ApplyParam(const Param& p) = 0;
    // False (logged once) when the kernel has no such resource.
    virtual bool ApplyTexture(int kernel, std::string_view name,
                              const std::shared_ptr<FogTexture>& t) = 0;
    virtual bool ApplyBuffer(int kernel, std::string_view name,
                             const std::shared_ptr<FogBuffer>& b) = 0;
    virtual bool Run(int kernel, int groupsX, int groupsY, int groupsZ) = 0;

  private:
    Param& Slot(std::string_view name, ParamKind kind);
    Binding& BindingSlot(int kernel, std::string_view name);
    bool CheckKernel(int kernel, const char* what) const;

    FogBackend backend_;
    std::string name_;
    std::vector<Kernel> kernels_;
    std::vector<Param> params_;
};

}  // namespace game
