/*
 * Owns one GL buffer object: creates it zero-filled, writes and reads ranges of it, and replaces
 * its storage when it has to grow. Create checks the size and the context before constructing;
 * after that, transfers and binds first ask valid(), which fails once the buffer is released or
 * its generation is no longer live. Writes go through EditBinding, which picks the target and
 * undoes the binding when its scope ends.
 */
#include "engine/gpu/buffer.h"

#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/gpu/internal/gl_internal.h"

namespace engine {

// Uploads and read-backs go through the copy targets, so binding a buffer for
// transfer never changes a vertex array's index buffer or an indexed binding.
// Index buffers are the exception: WebGL ties a buffer to index data or to
// everything else at its first binding (the copy targets count as everything
// else), so they go through the index target with no vertex array bound.

namespace {
class EditBinding {
  public:
    EditBinding(BufferType type, GLuint id, GLenum copyTarget)
        : target_(type == BufferType::Index ? GL_ELEMENT_ARRAY_BUFFER : copyTarget) {
        // The index buffer binding is stored in the bound vertex array, so binding here with one
        // active would swap that array's index buffer.
        if (target_ == GL_ELEMENT_ARRAY_BUFFER) {
            glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
            if (vertexArray_) glBindVertexArray(0);
        }
        glBindBuffer(target_, id);
    }
    ~EditBinding() {
        // Unbind first, then restore: the other way round, binding 0 would take the index buffer
        // away from the restored vertex array.
        glBindBuffer(target_, 0);
        if (vertexArray_) glBindVertexArray(static_cast<GLuint>(vertexArray_));
    }
    EditBinding(const EditBinding&) = delete;
    EditBinding& operator=(const EditBinding&) = delete;
    GLenum target() const { return target_; }

  private:
    GLenum target_;
    GLint vertexArray_ = 0;
};
}  // namespace

GpuBuffer::GpuBuffer(BufferType type, int count, int stride, BufferUsage usage)
    : type_(type), count_(count), stride_(stride), usage_(usage) {
    glGenBuffers(1, &id_);
    generation_ = GraphicsDevice::generation();
    {
        // The inner scope ends the binding before CheckErrors, so the unbinding calls are covered
        // by that check too.
        const EditBinding bound(type_, id_, GL_COPY_WRITE_BUFFER);
        // Zero-filled so a kernel reading an element nobody wrote sees 0, not garbage.
        std::vector<uint8_t> zeros(sizeBytes(), 0);
        glBufferData(bound.target(), static_cast<GLsizeiptr>(sizeBytes()), zeros.data(),
                     usage == BufferUsage::Static ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    }
    GraphicsDevice::CheckErrors("GpuBuffer::Create");
}

std::shared_ptr<GpuBuffer> GpuBuffer::Create(BufferType type, int count, int stride,
                                             BufferUsage usage) {
    // A count of at least 1 also matters later: Stream and Reserve grow by doubling, and 0 would
    // never get there.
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
    // A negative slot would turn into a huge unsigned index in the cast below.
    if (!valid() || binding < 0) return;
    glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), id_);
}

void GpuBuffer::Release() {
    // Ids belong to the context that made them; in a newer one the same number may name another
    // buffer, so it is then forgotten, not deleted. Clearing id_ makes a second call harmless.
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
    // An empty write succeeds without touching `data`, but its offset has already been checked.
    if (bytes == 0) return true;
    const EditBinding bound(type_, id_, GL_COPY_WRITE_BUFFER);
    glBufferSubData(bound.target(), static_cast<GLintptr>(offsetBytes),
                    static_cast<GLsizeiptr>(bytes), data);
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
    // A read-back waits for earlier GPU commands that write this buffer, so it can stall the
    // frame.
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
    // CheckErrors stands first so that it runs even when the mapping failed.
    return GraphicsDevice::CheckErrors("GpuBuffer::GetData") && ok;
}

bool GpuBuffer::Stream(const void* data, size_t bytes) {
    if (!valid()) {
        Log::Error("GpuBuffer::Stream on a released buffer");
        return false;
    }
    // Rounds up to whole elements: 100 bytes at stride 16 need 7. A count_ of 3 then doubles to 6
    // and 12, and later calls keep the 12.
    const int needed = static_cast<int>((bytes + stride_ - 1) / stride_);
    if (needed > count_) {
        int n = count_;
        while (n < needed) n *= 2;
        count_ = n;
    }
    const EditBinding bound(type_, id_, GL_COPY_WRITE_BUFFER);
    // Orphaning: the driver hands out fresh storage while in-flight draws keep the old.
    glBufferData(bound.target(), static_cast<GLsizeiptr>(sizeBytes()), nullptr, GL_DYNAMIC_DRAW);
    // Past these bytes the fresh storage is undefined, so draws must stay within what was
    // streamed.
    if (bytes) glBufferSubData(bound.target(), 0, static_cast<GLsizeiptr>(bytes), data);
    return true;
}

// Grows by doubling and never shrinks. New storage replaces the old under the same id, so earlier
// contents are lost and, unlike at creation, nothing is zeroed: fill the buffer again after a
// growing call.
void GpuBuffer::Reserve(int count) {
    if (count <= count_ || !valid()) return;
    int n = count_;
    while (n < count) n *= 2;
    count_ = n;
    const EditBinding bound(type_, id_, GL_COPY_WRITE_BUFFER);
    glBufferData(bound.target(), static_cast<GLsizeiptr>(sizeBytes()), nullptr,
                 usage_ == BufferUsage::Static ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
}

}  // namespace engine
