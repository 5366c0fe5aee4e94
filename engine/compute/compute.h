#pragma once
// Compute programs that run on either of two back ends: on the GPU as GL
// compute (engine/gpu/compute_program.h), or on the CPU by C++ kernels
// registered under the kernels' names. Work written for compute shaders then
// still runs on drivers without them and in headless runs without a GL context.
//
// Both back ends read the same program file, "<name>.compute.glsl" in the
// shader library: the GPU back end compiles it; the CPU back end takes its
// `#pragma kernel NAME X Y Z` lines (names and group sizes) and runs, for each
// kernel, the CPU kernel registered under that name, which reads the same
// parameters and bindings and writes the same texels.
//
// A program, and the textures and buffers bound to it, belong to one back end.
// Values are set by name on the whole program; textures and buffers are bound
// by name per kernel; both stay set until changed. Each program object keeps
// its own values and bindings, even when two of them share the compiled code.

#include <any>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/gpu/buffer.h"
#include "engine/gpu/render_texture.h"
#include "engine/gpu/texture.h"

namespace engine::compute {

// ---- back ends ----

enum class Backend { Gpu, Cpu };
constexpr auto EnumNamesOf(Backend) {
    using enum Backend;
    return EnumNames<Backend>("Backend", {{Gpu, "Gpu"}, {Cpu, "Cpu"}});
}

enum class BackendSetting {
    Auto,  // the GPU when it can run compute programs, else the CPU
    Gpu,   // the GPU; the CPU (with a warning) when it cannot
    Cpu,   // always the CPU
};
constexpr auto EnumNamesOf(BackendSetting) {
    using enum BackendSetting;
    return EnumNames<BackendSetting>("BackendSetting",
                                     {{Auto, "Auto"}, {Gpu, "Gpu"}, {Cpu, "Cpu"}});
}

// A GL context is attached and its level runs compute programs (desktop
// OpenGL 4.3+ or OpenGL ES 3.1+; not the 3.3 / ES 3.0 path, engine/gpu/gl_features.h).
bool GpuSupported();
// The back end `setting` gives with the context attached now; the warning of
// a GPU setting without support names `user`.
Backend ChooseBackend(BackendSetting setting, std::string_view user);

// ---- textures ----

// A rectangle of texels, [x0, x1) x [y0, y1); empty when x0 >= x1 or y0 >= y1.
struct TexelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    TexelRect Union(const TexelRect& o) const;  // the smallest rectangle holding both
    // Grown by `n` texels on every side and clipped to [0, w) x [0, h).
    TexelRect Grown(int n, int w, int h) const;
    TexelRect Clipped(int w, int h) const { return Grown(0, w, h); }
    void Include(int x, int y);  // grows to hold texel (x, y)
};

struct TextureDef {
    int width = 1;  // [Units: texels] [Limit: 1..16384]
    int height = 1;
    TextureFormat format = TextureFormat::RGBA8;
    bool enableRandomWrite = false;  // kernels may write it as an image
};

// GPU back end: a render texture. CPU back end: texels in memory, each held
// exactly as the format stores it (unsigned normalised values rounded to the
// format's steps, 16-bit floats rounded to nearest even), so CPU kernels see
// the numbers the GPU would. Some drivers round 16-bit float stores towards
// zero: kernels that must match bit for bit store values the format holds
// exactly. Channels a format lacks read 0 (alpha 1).
class Texture {
  public:
    // GPU: a created render texture; nullptr (logged) without a GL context.
    // CPU: zero-filled texels. nullptr (logged) for a size out of range.
    static std::shared_ptr<Texture> Create(Backend backend, const TextureDef& def);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    Backend backend() const { return backend_; }
    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    bool enableRandomWrite() const { return randomWrite_; }
    bool valid() const { return valid_; }  // false once released
    TexelRect whole() const { return {0, 0, width_, height_}; }

    // ---- both back ends ----
    // Fills every texel (GPU: as the render target, colour and depth cleared).
    void Clear(const Color& c);
    // Every texel as floats, bottom row first (GPU: read back, waits).
    bool ReadPixels(std::vector<Color>& out) const;
    // Texel for texel from a texture of the same back end and size (the format
    // is converted), or from a CPU-writable texture's level 0. False (logged)
    // when they do not fit.
    bool CopyFrom(const Texture& source);
    bool CopyFrom(const std::shared_ptr<Texture2D>& source);
    // What to show it with in a material or copy into a render texture. GPU:
    // the render texture. CPU: a CPU-writable texture UpdateShownTexture fills.
    std::shared_ptr<engine::Texture> shownTexture();
    // CPU: uploads the texels to shownTexture() when a GL context is attached:
    // the first time all of them, then the smallest rectangle holding every
    // texel changed since the last upload (nothing when none did). GPU:
    // nothing to do.
    void UpdateShownTexture();
    void Release();  // frees the storage; the object stays, invalid

    // GPU back end: the render texture (null on the CPU).
    const std::shared_ptr<RenderTexture>& renderTexture() const { return rt_; }

    // ---- CPU back end: texels, x right, y up, bottom row first ----
    Vec4 Load(int x, int y) const;            // (0, 0, 0, 0) outside
    void Store(int x, int y, const Vec4& v);  // rounded to the format; ignored outside
    const std::vector<Vec4>& texels() const { return texels_; }
    std::vector<Vec4>& mutableTexels();  // counts as a change of every texel
    // For a writer that reports what it changed itself with NoteChanged.
    std::vector<Vec4>& texelsToPatch() { return texels_; }
    Vec4 Quantize(const Vec4& v) const;  // what the format keeps of a value
    // Rounds every texel, or `count` from index `first`, to the format.
    void QuantizeAll();
    void QuantizeRange(size_t first, size_t count);
    // Rounds `count` values held elsewhere to this texture's format, as
    // Quantize does one by one.
    void QuantizeValues(Vec4* values, size_t count) const;

    // ---- CPU back end: what changed ----
    // Changes, to a value no texture of the run had before, with every change
    // of the texels, so a reader that keeps (texture, version) can skip work.
    uint64_t version() const { return version_; }
    // Records that the texels inside `changed` (and no others) were written.
    void NoteChanged(const TexelRect& changed);
    // Since version `seen`: nothing (false), the last change's rectangle when
    // `seen` was the version just before it, or else the whole texture.
    bool ChangedSince(uint64_t seen, TexelRect& changed) const;

    Texture(Backend backend, const TextureDef& def);  // use Create

  private:
    Backend backend_;
    int width_, height_;
    TextureFormat format_;
    bool randomWrite_;
    bool valid_ = true;
    uint64_t version_;
    uint64_t versionBeforeChange_ = 0;
    TexelRect lastChange_;
    TexelRect notShown_;  // changed since the last UpdateShownTexture
    std::vector<uint16_t> staging_;
    std::shared_ptr<RenderTexture> rt_;
    std::vector<Vec4> texels_;
    std::shared_ptr<Texture2D> shown_;
};

// The nearest 16-bit float (ties to even), as the GPU stores RGBA16F.
float RoundToHalf(float v);

// ---- buffers ----

// `count` elements of `stride` bytes, zero-filled when made, in the same
// little-endian layout on both back ends. GPU: a storage buffer.
class Buffer {
  public:
    // nullptr (logged) for a count or stride below 1, or for the GPU without
    // a GL context.
    static std::shared_ptr<Buffer> Create(Backend backend, int count, int stride);
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    Backend backend() const { return backend_; }
    int count() const { return count_; }
    int stride() const { return stride_; }  // [Units: bytes]
    size_t sizeBytes() const { return static_cast<size_t>(count_) * stride_; }
    bool valid() const;  // false once released

    // False (logged) for a range past the end.
    bool SetData(const void* data, size_t bytes, size_t offsetBytes = 0);
    template <class T>
    bool SetData(std::span<const T> items, int first = 0) {
        return SetData(items.data(), items.size_bytes(), static_cast<size_t>(first) * stride_);
    }
    // Reads back (GPU: waits for the GPU). False (logged) past the end or released.
    bool GetData(void* out, size_t bytes, size_t offsetBytes = 0) const;
    void Release();  // frees the storage; the object stays, invalid

    const std::shared_ptr<GpuBuffer>& gpuBuffer() const { return gpu_; }  // GPU only
    const std::vector<uint8_t>& bytes() const { return bytes_; }          // CPU only

    Buffer(Backend backend, int count, int stride);  // use Create

  private:
    Backend backend_;
    int count_, stride_;
    bool released_ = false;
    std::shared_ptr<GpuBuffer> gpu_;
    std::vector<uint8_t> bytes_;
};

// ---- CPU kernels ----

enum class ResourceKind { Image, Sampler, Buffer };  // Image: written, needs random write
enum class ParamKind { Float, Int, Vector };         // SetBool sets an Int
constexpr auto EnumNamesOf(ResourceKind) {
    using enum ResourceKind;
    return EnumNames<ResourceKind>("ResourceKind",
                                   {{Image, "image"}, {Sampler, "sampler"}, {Buffer, "buffer"}});
}
constexpr auto EnumNamesOf(ParamKind) {
    using enum ParamKind;
    return EnumNames<ParamKind>("ParamKind", {{Float, "float"}, {Int, "int"}, {Vector, "vector"}});
}

class KernelCall;

// A kernel's CPU implementation and what it reads: every resource must be
// bound for a dispatch to run; parameters never set read 0, as on the GPU.
struct CpuKernel {
    std::string name;
    std::vector<std::pair<std::string, ResourceKind>> resources;
    std::vector<std::pair<std::string, ParamKind>> params;
    void (*run)(const KernelCall&) = nullptr;
};
// Registers (or replaces) the CPU kernel of that name, for programs made
// afterwards.
void RegisterCpuKernel(CpuKernel kernel);
bool HasCpuKernel(std::string_view name);

// ---- programs ----

class Program {
  public:
    // The program "<name>.compute.glsl" on `backend`. nullptr (logged) when
    // the file is missing, a kernel does not compile (GPU) or has no CPU
    // kernel registered (CPU), or for the GPU without a GL context. Each call
    // makes a new program object; the compiled GPU code is shared.
    static std::shared_ptr<Program> Find(Backend backend, std::string_view name);
    // The same from a source text. nullptr with `error` set (and logged).
    static std::shared_ptr<Program> FromSource(Backend backend, std::string name,
                                               std::string_view source, std::string& error);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Backend backend() const { return backend_; }
    const std::string& name() const { return name_; }

    int FindKernel(std::string_view kernelName) const;  // -1 (logged) when missing
    bool HasKernel(std::string_view kernelName) const;
    int kernelCount() const { return static_cast<int>(kernels_.size()); }
    // Threads per group (x, y, z) as declared; zeros for a bad index.
    std::array<int, 3> GetKernelThreadGroupSizes(int kernel) const;

    // Values of the whole program. On the CPU a name no kernel reads, or one
    // of another kind, is logged (once per name) and ignored.
    void SetFloat(std::string_view name, float v);
    void SetInt(std::string_view name, int v);
    void SetBool(std::string_view name, bool v);
    void SetVector(std::string_view name, const Vec4& v);

    // Resources of one kernel, of this program's back end. A name the kernel
    // lacks is logged once and ignored.
    void SetTexture(int kernel, std::string_view name, std::shared_ptr<Texture> texture);
    void SetBuffer(int kernel, std::string_view name, std::shared_ptr<Buffer> buffer);

    // Runs `kernel` in groups. A count of 0 in any direction runs nothing (not
    // an error); a bad kernel or an unbound resource is logged and skipped.
    // Returns whether it ran. GPU work queues in call order behind a barrier.
    bool Dispatch(int kernel, int groupsX, int groupsY, int groupsZ);

    // What the program was given (tests and diagnostics).
    float GetFloat(std::string_view name) const;  // 0 when never set
    int GetInt(std::string_view name) const;
    Vec4 GetVector(std::string_view name) const;
    std::shared_ptr<Texture> GetTexture(int kernel, std::string_view name) const;
    std::shared_ptr<Buffer> GetBuffer(int kernel, std::string_view name) const;
    std::array<int, 3> lastDispatch(int kernel) const;  // {0, 0, 0} before any
    int dispatchCount(int kernel) const;

    struct Param {
        std::string name;
        ParamKind kind = ParamKind::Float;
        Vec4 v{0.0f};
        int i = 0;
    };
    struct Binding {
        std::string name;
        std::shared_ptr<Texture> texture;
        std::shared_ptr<Buffer> buffer;
    };
    struct Kernel {
        std::string name;
        std::array<int, 3> groupSize{1, 1, 1};
        std::vector<Binding> bindings;
        std::array<int, 3> last{0, 0, 0};
        int dispatches = 0;
        std::any state;  // the CPU kernel's, kept between dispatches
    };
    class Impl;  // the back end's side
    Program(Backend backend, std::string name, std::vector<Kernel> kernels,
            std::unique_ptr<Impl> impl);  // use Find

  private:
    friend class KernelCall;
    const Param* FindParam(std::string_view name) const;
    const Binding* FindBinding(int kernel, std::string_view name) const;
    void SetParam(std::string_view name, ParamKind kind, const Vec4& v, int i);
    bool CheckKernel(int kernel, const char* what) const;

    Backend backend_;
    std::string name_;
    std::vector<Kernel> kernels_;
    std::vector<Param> params_;
    std::unique_ptr<Impl> impl_;
};

// One dispatch as a CPU kernel sees it: its bound resources and the values,
// by the names its registration declares (any other name is a fault, logged).
class KernelCall {
  public:
    Texture& GetTexture(std::string_view name) const;
    Buffer& GetBuffer(std::string_view name) const;
    float Float(std::string_view name) const;
    int Int(std::string_view name) const;
    Vec4 Vector(std::string_view name) const;

    const std::array<int, 3>& groups() const { return groups_; }
    const std::array<int, 3>& groupSize() const { return groupSize_; }
    // Threads along x and y: gl_GlobalInvocationID covers [0, threadsX) x [0, threadsY).
    int threadsX() const { return groups_[0] * groupSize_[0]; }
    int threadsY() const { return groups_[1] * groupSize_[1]; }

    // What this program's kernel keeps between its dispatches (made on first use).
    template <class T>
    T& State() const {
        if (!state_.has_value()) state_.emplace<T>();
        return std::any_cast<T&>(state_);
    }

    KernelCall(Program& program, int kernel, const CpuKernel& impl, std::array<int, 3> groups);

  private:
    const Program::Param* Value(std::string_view name, ParamKind kind) const;
    const Program::Binding& Bound(std::string_view name) const;

    Program& program_;
    int kernel_;
    const CpuKernel& impl_;
    std::array<int, 3> groups_;
    std::array<int, 3> groupSize_;
    std::any& state_;
};

}  // namespace engine::compute
