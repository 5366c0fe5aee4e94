/*
 * Creates, accesses and frees a block of bytes held either in a GPU storage buffer or in a vector,
 * as chosen at creation. SetData and GetData check validity and range first, then forward to the
 * GPU buffer or copy the memory; after Release both fail.
 */
#include "game/fog/fog_buffer.h"

#include <cstring>

#include "engine/core/log.h"

namespace game {

std::shared_ptr<FogBuffer> FogBuffer::Create(FogBackend backend, int count, int stride) {
    if (count < 1 || stride < 1) {
        engine::Log::Error("Fog buffer of {} elements of {} bytes: both must be at least 1", count,
                           stride);
        return nullptr;
    }
    auto b = std::make_shared<FogBuffer>(backend, count, stride);
    if (backend == FogBackend::Gpu) {
        b->gpu_ = engine::GpuBuffer::Create(engine::BufferType::Storage, count, stride,
                                            engine::BufferUsage::Dynamic);
        // The half-made object is dropped here, so the caller gets a usable buffer or null.
        if (!b->gpu_) return nullptr;
    } else {
        b->bytes_.assign(b->sizeBytes(), 0);
    }
    return b;
}

FogBuffer::FogBuffer(FogBackend backend, int count, int stride)
    : backend_(backend), count_(count), stride_(stride) {}

FogBuffer::~FogBuffer() = default;

bool FogBuffer::valid() const {
    if (released_) return false;
    return backend_ == FogBackend::Cpu || (gpu_ && gpu_->valid());
}

bool FogBuffer::SetData(const void* data, size_t bytes, size_t offsetBytes) {
    if (!valid() || offsetBytes + bytes > sizeBytes()) {
        // A released buffer is reported as 0 bytes, because sizeBytes() still gives its old size.
        engine::Log::Error("Fog buffer: write of {} bytes at {} does not fit its {} bytes", bytes,
                           offsetBytes, valid() ? sizeBytes() : 0);
        return false;
    }
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (bytes == 0) return true;
    if (backend_ == FogBackend::Gpu) return gpu_->SetData(data, bytes, offsetBytes);
    std::memcpy(bytes_.data() + offsetBytes, data, bytes);
    return true;
}

bool FogBuffer::GetData(void* out, size_t bytes, size_t offsetBytes) const {
    if (!valid() || offsetBytes + bytes > sizeBytes()) {
        engine::Log::Error("Fog buffer: read of {} bytes at {} does not fit its {} bytes", bytes,
                           offsetBytes, valid() ? sizeBytes() : 0);
        return false;
    }
    if (bytes == 0) return true;
    if (backend_ == FogBackend::Gpu) return gpu_->GetData(out, bytes, offsetBytes);
    std::memcpy(out, bytes_.data() + offsetBytes, bytes);
    return true;
}

void FogBuffer::Release() {
    if (gpu_) gpu_->Release();
    gpu_.reset();
    bytes_.clear();
    bytes_.shrink_to_fit();
    // On the CPU back end this flag alone makes valid() false; an emptied vector would not.
    released_ = true;
}

}  // namespace game
