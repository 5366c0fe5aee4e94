#pragma once
// A vertex array: which buffers feed which vertex attributes, plus the index
// buffer, and the draw calls on it. Meshes, the instanced renderer and the UI
// draw through it. Attribute formats and buffer bindings are separate (GL 4.3 /
// ES 3.1 vertex attribute binding; on OpenGL 3.3 / ES 3.0 the vertex array
// combines them into attribute pointers itself), so a per-instance buffer can
// be re-pointed at another offset between draws without touching the formats.
//
// Draw calls go into the current render target with the current program and
// state (Material::Bind, Graphics::ApplyState) and are counted in
// GraphicsDevice::stats().

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/gpu/buffer.h"

namespace engine {

enum class AttributeType {
    Float,            // 32-bit floats
    UByteNormalized,  // 8-bit unsigned, read as 0..1
    Half,             // 16-bit floats
};

struct VertexAttribute {
    int location = 0;    // the shader's `layout(location = N)`
    int components = 4;  // 1..4
    AttributeType type = AttributeType::Float;
    int offset = 0;   // [Units: bytes] within one vertex of its binding
    int binding = 0;  // which buffer binding feeds it
};

enum class Topology { Triangles, Lines, TriangleStrip };
enum class IndexType { U16, U32 };

class VertexArray {
  public:
    // nullptr without a context.
    static std::unique_ptr<VertexArray> Create();
    ~VertexArray();
    VertexArray(const VertexArray&) = delete;
    VertexArray& operator=(const VertexArray&) = delete;

    void SetAttribute(const VertexAttribute& a);
    // Feeds binding `binding` from `buffer` starting at `offsetBytes`, one
    // element of `strideBytes` per vertex, or per instance with `perInstance`.
    // The vertex array keeps the buffer alive.
    void SetVertexBuffer(int binding, std::shared_ptr<GpuBuffer> buffer, size_t offsetBytes,
                         int strideBytes, bool perInstance = false);
    void SetIndexBuffer(std::shared_ptr<GpuBuffer> buffer, IndexType type);

    // Non-indexed draw of `count` vertices from `first`.
    void Draw(Topology t, int first, int count, int instances = 1);
    // Indexed draw of `count` indices from index `firstIndex`.
    void DrawIndexed(Topology t, int firstIndex, int count, int instances = 1);

    uint32_t nativeHandle() const { return id_; }

    // Leaves no vertex array current, so GL code that follows cannot change
    // the attribute setup of one by accident.
    static void Unbind();

  private:
    VertexArray() = default;
    bool Bind();
    void Point(const VertexAttribute& a);  // OpenGL 3.3 / ES 3.0: the attribute from its feed

    // Without vertex attribute binding (OpenGL 3.3 / ES 3.0) the formats and
    // feeds are kept here and combined into attribute pointers.
    struct Feed {
        size_t offset = 0;
        int stride = 0;
        bool perInstance = false;
    };
    std::vector<VertexAttribute> attributes_;
    Feed feeds_[4];
    uint32_t id_ = 0;
    uint64_t generation_ = 0;
    IndexType indexType_ = IndexType::U32;
    std::shared_ptr<GpuBuffer> buffers_[4];
    std::shared_ptr<GpuBuffer> index_;
};

}  // namespace engine
