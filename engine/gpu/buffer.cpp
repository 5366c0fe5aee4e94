#include "engine/gpu/buffer.h"

#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/gpu/internal/gl_internal.h"

namespace engine {

// Uploads and read-backs go through the copy targets, so binding a buffer for
// transfer never changes a vertex array's index buffer or an indexed binding.

GpuBuffer::GpuBuffer(BufferType type, int count, int stride, BufferUsage usage)
    : type_(type), count_(count), stride_(stride), usage_(usage) {
    glGenBuffers(1, &id_);
    generation_ = GraphicsDevice::generation();
    glBindBuffer(GL_COPY_WRITE_BUFFER, id_);
    // Zero-filled so a kernel reading an element nobody wrote sees 0, not garbage.
    std::vector<uint8_t> zeros(sizeBytes(), 0);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(sizeBytes()), zeros.data(),
                 usage == BufferUsage::Static ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    GraphicsDevice::CheckErrors("GpuBuffer::Create");
}

std::shared_ptr<GpuBuffer> GpuBuffer::Create(BufferType type, int count, int stride,
                                             BufferUsage usage) {
    if (count < 1 || stride < 1) {
        Log::Error("GpuBuffer: count {} and stride {} must be at least 1", count, stride);
        return nullptr;
    }
    if (!GraphicsDevice::available()) {
        Log::Error("GpuBuffer ({} x {} bytes): no GL context", count, stride);
        return nullptr;
    }
    return std::make_shared<GpuBuffer>(type, count, stride, usage);
}

GpuBuffer::~GpuBuffer() {
    Release();
}

bool GpuBuffer::valid() const {
    return id_ && gl::Live(generation_);
}

void GpuBuffer::BindUniform(int binding) const {
    if (!valid() || binding < 0) return;
    glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), id_);
}

void GpuBuffer::Release() {
    if (id_ && gl::Live(generation_)) glDeleteBuffers(1, &id_);
    id_ = 0;
    generation_ = 0;
}

bool GpuBuffer::SetData(const void* data, size_t bytes, size_t offsetBytes) {
    if (!valid()) {
        Log::Error("GpuBuffer::SetData on a released buffer");
        return false;
    }
    if (offsetBytes + bytes > sizeBytes()) {
        Log::Error("GpuBuffer::SetData: {} bytes at {} overrun a buffer of {} bytes", bytes,
                   offsetBytes, sizeBytes());
        return false;
    }
    if (bytes == 0) return true;
    glBindBuffer(GL_COPY_WRITE_BUFFER, id_);
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offsetBytes),
                    static_cast<GLsizeiptr>(bytes), data);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return true;
}

bool GpuBuffer::GetData(void* out, size_t bytes, size_t offsetBytes) const {
    if (!valid()) {
        Log::Error("GpuBuffer::GetData on a released buffer");
        return false;
    }
    if (offsetBytes + bytes > sizeBytes()) {
        Log::Error("GpuBuffer::GetData: {} bytes at {} overrun a buffer of {} bytes", bytes,
                   offsetBytes, sizeBytes());
        return false;
    }
    if (bytes == 0) return true;
    glBindBuffer(GL_COPY_READ_BUFFER, id_);
    bool ok = true;
    if (GraphicsDevice::features().mapBufferRead) {
        // OpenGL ES has no glGetBufferSubData: the range is mapped for reading.
        void* p = glMapBufferRange(GL_COPY_READ_BUFFER, static_cast<GLintptr>(offsetBytes),
                                   static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
        ok = p != nullptr;
        if (p) {
            std::memcpy(out, p, bytes);
            glUnmapBuffer(GL_COPY_READ_BUFFER);
        }
    } else {
        glGetBufferSubData(GL_COPY_READ_BUFFER, static_cast<GLintptr>(offsetBytes),
                           static_cast<GLsizeiptr>(bytes), out);
    }
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    if (!ok) Log::Error("GpuBuffer::GetData: the buffer could not be mapped");
    return GraphicsDevice::CheckErrors("GpuBuffer::GetData") && ok;
}

bool GpuBuffer::Stream(const void* data, size_t bytes) {
    if (!valid()) {
        Log::Error("GpuBuffer::Stream on a released buffer");
        return false;
    }
    const int needed = static_cast<int>((bytes + stride_ - 1) / stride_);
    if (needed > count_) {
        int n = count_;
        while (n < needed) n *= 2;
        count_ = n;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, id_);
    // Orphaning: the driver hands out fresh storage while in-flight draws keep the old.
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(sizeBytes()), nullptr,
                 GL_DYNAMIC_DRAW);
    if (bytes) glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return true;
}

void GpuBuffer::Reserve(int count) {
    if (count <= count_ || !valid()) return;
    int n = count_;
    while (n < count) n *= 2;
    count_ = n;
    glBindBuffer(GL_COPY_WRITE_BUFFER, id_);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(sizeBytes()), nullptr,
                 usage_ == BufferUsage::Static ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

}  // namespace engine
