#pragma once
// A structured buffer of the fog passes on either back end: `count` elements
// of `stride` bytes, zero-filled when made. GPU back end: a storage buffer;
// CPU back end: the same bytes in memory, in the same little-endian layout.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/gpu/buffer.h"
#include "game/fog/fog_backend.h"

namespace game {

class FogBuffer {
  public:
    // nullptr (logged) for a count or stride below 1, or for the GPU back end
    // without a GL context.
    static std::shared_ptr<FogBuffer> Create(FogBackend backend, int count, int stride);
    ~FogBuffer();
    FogBuffer(const FogBuffer&) = delete;
    FogBuffer& operator=(const FogBuffer&) = delete;

    FogBackend backend() const { return backend_; }
    int count() const { return count_; }
    int stride() const { return stride_; }  // [Units: bytes]
    size_t sizeBytes() const { return static_cast<size_t>(count_) * stride_; }
    // False once released.
    bool valid() const;

    // Writes `bytes` at `offsetBytes`; a range past the end is logged and ignored.
    bool SetData(const void* data, size_t bytes, size_t offsetBytes = 0);
    template <class T>
    bool SetData(std::span<const T> items, int first = 0) {
        return SetData(items.data(), items.size_bytes(), static_cast<size_t>(first) * stride_);
    }
    // Reads back (GPU: waits until the GPU has written it). False (logged) for a
    // range past the end or a released buffer.
    bool GetData(void* out, size_t bytes, size_t offsetBytes = 0) const;

    // Frees the storage; the object stays, invalid.
    void Release();

    // GPU back end: the storage buffer (null on the CPU back end).
    const std::shared_ptr<engine::GpuBuffer>& gpuBuffer() const { return gpu_; }
    // CPU back end: the bytes (empty on the GPU back end or once released).
    std::vector<uint8_t>& bytes() { return bytes_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    FogBuffer(FogBackend backend, int count, int stride);  // use Create

  private:
    FogBackend backend_;
    int count_, stride_;
    bool released_ = false;
    std::shared_ptr<engine::GpuBuffer> gpu_;
    std::vector<uint8_t> bytes_;
};

}  // namespace game
