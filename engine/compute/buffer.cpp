/*
 * Keeps a block of elements in a GPU storage buffer or in a byte vector, and sends reads and
 * writes to whichever the back end uses. Create must be used to make one, because the constructor
 * only records the sizes and allocates nothing.
 */
#include "engine/compute/compute.h"

#include <cstring>

#include "engine/core/log.h"

namespace engine::compute {

std::shared_ptr<Buffer> Buffer::Create(Backend backend, int count, int stride) {
    if (count < 1 || stride < 1) {
        Log::Error("Compute buffer of {} elements of {} bytes: both must be at least 1", count,
                   stride);
        return nullptr;
    }
    auto b = std::make_shared<Buffer>(backend, count, stride);
    if (backend == Backend::Gpu) {
        b->gpu_ = GpuBuffer::Create(BufferType::Storage, count, stride, BufferUsage::Dynamic);
        if (!b->gpu_) return nullptr;
    } else {
        b->bytes_.assign(b->sizeBytes(), 0);
    }
    return b;
}

Buffer::Buffer(Backend backend, int count, int stride)
    : backend_(backend), count_(count), stride_(stride) {}

Buffer::~Buffer() = default;

bool Buffer::valid() const {
    if (released_) return false;
    return backend_ == Backend::Cpu || (gpu_ && gpu_->valid());
}

bool Buffer::SetData(const void* data, size_t bytes, size_t offsetBytes) {
    // With 4 elements of 16 bytes, 16 bytes at offset 48 fit exactly in the 64, while the same
    // write at 52 would end at 68 and is refused.
    if (!valid() || offsetBytes + bytes > sizeBytes()) {
        Log::Error("Compute buffer: write of {} bytes at {} does not fit its {} bytes", bytes,
                   offsetBytes, valid() ? sizeBytes() : 0);
        return false;
    }
    // Returning here keeps a null pointer with zero bytes away from memcpy.
    if (bytes == 0) return true;
    if (backend_ == Backend::Gpu) return gpu_->SetData(data, bytes, offsetBytes);
    std::memcpy(bytes_.data() + offsetBytes, data, bytes);
    return true;
}

bool Buffer::GetData(void* out, size_t bytes, size_t offsetBytes) const {
    if (!valid() || offsetBytes + bytes > sizeBytes()) {
        Log::Error("Compute buffer: read of {} bytes at {} does not fit its {} bytes", bytes,
                   offsetBytes, valid() ? sizeBytes() : 0);
        return false;
    }
    if (bytes == 0) return true;
    if (backend_ == Backend::Gpu) return gpu_->GetData(out, bytes, offsetBytes);
    std::memcpy(out, bytes_.data() + offsetBytes, bytes);
    return true;
}

void Buffer::Release() {
    if (gpu_) gpu_->Release();
    gpu_.reset();
    bytes_.clear();
    bytes_.shrink_to_fit();
    // A CPU buffer has no handle to test, so this flag is what makes valid() false after release.
    released_ = true;
}

}  // namespace engine::compute
