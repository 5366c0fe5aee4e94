#pragma once
// GPU buffers: structured storage buffers that compute kernels read and write,
// uniform buffers, and the vertex / index / instance buffers of meshes.
//
// A buffer is `count` elements of `stride` bytes. Element layouts written from
// C++ must match the shader's std430 (storage) or std140 (uniform) layout.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/enum_names.h"

namespace engine {

enum class BufferType { Storage, Uniform, Vertex, Index };
constexpr auto EnumNamesOf(BufferType) {
    using enum BufferType;
    return EnumNames<BufferType>(
        "BufferType",
        {{Storage, "Storage"}, {Uniform, "Uniform"}, {Vertex, "Vertex"}, {Index, "Index"}});
}

enum class BufferUsage {
    Static,   // written once, drawn or read many times
    Dynamic,  // rewritten often (every frame)
};

class GpuBuffer {
  public:
    // Allocates count * stride bytes on the GPU, zero-filled. nullptr (logged)
    // without a context, or for a count or stride below 1.
    static std::shared_ptr<GpuBuffer> Create(BufferType type, int count, int stride,
                                             BufferUsage usage = BufferUsage::Static);
    ~GpuBuffer();
    GpuBuffer(const GpuBuffer&) = delete;
    GpuBuffer& operator=(const GpuBuffer&) = delete;

    BufferType type() const { return type_; }
    int count() const { return count_; }
    int stride() const { return stride_; }  // [Units: bytes]
    size_t sizeBytes() const { return static_cast<size_t>(count_) * stride_; }
    bool valid() const;  // false once released or its context is gone

    // Writes `bytes` at `offsetBytes`; a range past the end is logged and ignored.
    bool SetData(const void* data, size_t bytes, size_t offsetBytes = 0);
    // Writes elements starting at element `first`.
    template <class T>
    bool SetData(std::span<const T> items, int first = 0) {
        return SetData(items.data(), items.size_bytes(), static_cast<size_t>(first) * stride_);
    }
    template <class T>
    bool SetData(const std::vector<T>& items, int first = 0) {
        return SetData(std::span<const T>(items), first);
    }

    // Reads back (waits for the GPU to finish writing it). False (logged) for a
    // range past the end or an invalid buffer.
    bool GetData(void* out, size_t bytes, size_t offsetBytes = 0) const;
    template <class T>
    bool GetData(std::vector<T>& out, int first = 0, int n = -1) const {
        if (n < 0) n = static_cast<int>(sizeBytes() / sizeof(T)) - first;
        out.resize(n > 0 ? n : 0);
        return GetData(out.data(), out.size() * sizeof(T), static_cast<size_t>(first) * sizeof(T));
    }

    // Replaces the whole contents with `bytes` of new data (growing the buffer
    // as needed) without waiting for draws still reading the old contents: the
    // per-frame path for instance and UI vertex data.
    bool Stream(const void* data, size_t bytes);

    // Grows (contents lost) so that at least `count` elements fit.
    void Reserve(int count);
    // Frees the GPU buffer; the object stays, invalid.
    void Release();

    // Makes it the uniform block at `binding` (the shader's layout(binding)) for
    // the draws that follow. No-op when invalid.
    void BindUniform(int binding) const;

    uint32_t nativeHandle() const { return id_; }

    GpuBuffer(BufferType type, int count, int stride, BufferUsage usage);  // use Create

  private:
    BufferType type_;
    int count_, stride_;
    BufferUsage usage_;
    uint32_t id_ = 0;
    uint64_t generation_ = 0;
};

}  // namespace engine
