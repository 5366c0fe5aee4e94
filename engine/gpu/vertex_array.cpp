/*
 * Wraps a GL vertex array object and issues draws on it. Setup and draw calls first go through
 * Bind, which makes the object current or turns the call into a no-op, and they leave it current
 * until Unbind. With attribBinding, formats and buffers go to GL separately; without it, they are
 * remembered here and Point merges them whenever either side changes, so attributes and buffers
 * may be set in any order. An indexed draw needs SetIndexBuffer first.
 */
#include "engine/gpu/vertex_array.h"

#include "engine/core/log.h"
#include "engine/gpu/internal/gl_internal.h"

namespace engine {

namespace {
GLenum ToGl(Topology t) {
    switch (t) {
        case Topology::Triangles:
            return GL_TRIANGLES;
        case Topology::Lines:
            return GL_LINES;
        case Topology::TriangleStrip:
            return GL_TRIANGLE_STRIP;
    }
    return GL_TRIANGLES;
}
// Feeds only the draw statistics. A strip's first three vertices make one triangle and each
// further vertex adds one, so 6 vertices count as 4 triangles in a strip but 2 as a list; lines
// count as none.
int Triangles(Topology t, int n) {
    switch (t) {
        case Topology::Triangles:
            return n / 3;
        case Topology::TriangleStrip:
            return n > 2 ? n - 2 : 0;
        case Topology::Lines:
            return 0;
    }
    return 0;
}
}  // namespace

std::unique_ptr<VertexArray> VertexArray::Create() {
    if (!GraphicsDevice::available()) return nullptr;
    std::unique_ptr<VertexArray> v(new VertexArray());
    glGenVertexArrays(1, &v->id_);
    // Remembered so that Bind and the destructor can ask gl::Live whether id_ still belongs to the
    // current device before passing it to GL.
    v->generation_ = GraphicsDevice::generation();
    return v;
}

VertexArray::~VertexArray() {
    if (id_ && gl::Live(generation_)) glDeleteVertexArrays(1, &id_);
}

bool VertexArray::Bind() {
    if (!id_ || !gl::Live(generation_)) return false;
    glBindVertexArray(id_);
    return true;
}

void VertexArray::Unbind() {
    if (GraphicsDevice::available()) glBindVertexArray(0);
}

void VertexArray::SetAttribute(const VertexAttribute& a) {
    if (!Bind()) return;
    const auto loc = static_cast<GLuint>(a.location);
    glEnableVertexAttribArray(loc);
    if (!GraphicsDevice::features().attribBinding) {
        // OpenGL 3.3 / ES 3.0 tie the format to a buffer: the attribute is set
        // up (again) whenever its binding is fed.
        std::erase_if(attributes_,
                      [&](const VertexAttribute& o) { return o.location == a.location; });
        attributes_.push_back(a);
        // A stride of 0 marks a binding not fed yet; the attribute then waits in attributes_ until
        // SetVertexBuffer points it.
        if (a.binding >= 0 && a.binding < 4 && feeds_[a.binding].stride > 0) Point(a);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return;
    }
    switch (a.type) {
        case AttributeType::Float:
            glVertexAttribFormat(loc, a.components, GL_FLOAT, GL_FALSE,
                                 static_cast<GLuint>(a.offset));
            break;
        case AttributeType::UByteNormalized:
            glVertexAttribFormat(loc, a.components, GL_UNSIGNED_BYTE, GL_TRUE,
                                 static_cast<GLuint>(a.offset));
            break;
        case AttributeType::Half:
            glVertexAttribFormat(loc, a.components, GL_HALF_FLOAT, GL_FALSE,
                                 static_cast<GLuint>(a.offset));
            break;
    }
    glVertexAttribBinding(loc, static_cast<GLuint>(a.binding));
}

void VertexArray::Point(const VertexAttribute& a) {
    const Feed& f = feeds_[a.binding];
    const auto loc = static_cast<GLuint>(a.location);
    const std::shared_ptr<GpuBuffer>& buffer = buffers_[a.binding];
    // glVertexAttribPointer captures whichever buffer is bound to GL_ARRAY_BUFFER, so this bind
    // must come first.
    glBindBuffer(GL_ARRAY_BUFFER, buffer && buffer->valid() ? buffer->nativeHandle() : 0);
    // The feed's start and the attribute's place in the vertex add up: a feed at 256 with an
    // attribute at 12 reads from byte 268.
    const void* at = reinterpret_cast<const void*>(static_cast<uintptr_t>(f.offset + a.offset));
    switch (a.type) {
        case AttributeType::Float:
            glVertexAttribPointer(loc, a.components, GL_FLOAT, GL_FALSE, f.stride, at);
            break;
        case AttributeType::UByteNormalized:
            glVertexAttribPointer(loc, a.components, GL_UNSIGNED_BYTE, GL_TRUE, f.stride, at);
            break;
        case AttributeType::Half:
            glVertexAttribPointer(loc, a.components, GL_HALF_FLOAT, GL_FALSE, f.stride, at);
            break;
    }
    glVertexAttribDivisor(loc, f.perInstance ? 1 : 0);
}

void VertexArray::SetVertexBuffer(int binding, std::shared_ptr<GpuBuffer> buffer,
                                  size_t offsetBytes, int strideBytes, bool perInstance) {
    if (binding < 0 || binding >= 4) {
        Log::Error("VertexArray: binding {} outside 0..3", binding);
        return;
    }
    if (!Bind()) return;
    if (!GraphicsDevice::features().attribBinding) {
        // Point reads buffers_ and feeds_, so both are stored before the attributes are replayed.
        buffers_[binding] = std::move(buffer);
        feeds_[binding] = {offsetBytes, strideBytes, perInstance};
        for (const VertexAttribute& a : attributes_)
            if (a.binding == binding) Point(a);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return;
    }
    // The handle is taken before the move below empties `buffer`.
    const GLuint id = buffer && buffer->valid() ? buffer->nativeHandle() : 0;
    glBindVertexBuffer(static_cast<GLuint>(binding), id, static_cast<GLintptr>(offsetBytes),
                       strideBytes);
    glVertexBindingDivisor(static_cast<GLuint>(binding), perInstance ? 1 : 0);
    buffers_[binding] = std::move(buffer);
}

void VertexArray::SetIndexBuffer(std::shared_ptr<GpuBuffer> buffer, IndexType type) {
    if (!Bind()) return;
    // The element buffer binding is part of the vertex array's own state, so it needs Bind first
    // and, unlike GL_ARRAY_BUFFER, must not be reset to 0 afterwards.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer && buffer->valid() ? buffer->nativeHandle() : 0);
    index_ = std::move(buffer);
    indexType_ = type;
}

void VertexArray::Draw(Topology t, int first, int count, int instances) {
    if (count <= 0 || instances <= 0 || !Bind()) return;
    if (instances == 1)
        glDrawArrays(ToGl(t), first, count);
    else
        glDrawArraysInstanced(ToGl(t), first, count, instances);
    GraphicsDevice::CountDraw(Triangles(t, count), instances);
}

void VertexArray::DrawIndexed(Topology t, int firstIndex, int count, int instances) {
    if (count <= 0 || instances <= 0 || !index_ || !Bind()) return;
    const GLenum type = indexType_ == IndexType::U16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    const size_t size = indexType_ == IndexType::U16 ? 2 : 4;
    // With an index buffer bound, GL takes this pointer as a byte offset: firstIndex 6 gives 12
    // for U16 and 24 for U32.
    const void* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(firstIndex) * size);
    if (instances == 1)
        glDrawElements(ToGl(t), count, type, offset);
    else
        glDrawElementsInstanced(ToGl(t), count, type, offset, instances);
    GraphicsDevice::CountDraw(Triangles(t, count), instances);
}

}  // namespace engine
