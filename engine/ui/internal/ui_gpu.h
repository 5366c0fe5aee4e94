#pragma once
// Private to engine/ui: the GPU objects of the interface renderer, made per
// context and made again when a new context attaches.

#include <cstdint>
#include <memory>

namespace engine {
class GpuBuffer;
class Material;
class Shader;
class VertexArray;
}  // namespace engine

namespace engine::ui {

struct UiGpu {
    UiGpu();
    ~UiGpu();
    uint64_t generation = 0;
    std::shared_ptr<Shader> shader;
    std::shared_ptr<Material> material;
    std::unique_ptr<VertexArray> vao;
    std::shared_ptr<GpuBuffer> vertices;
    std::shared_ptr<GpuBuffer> indices;
    int vertexCapacity = 0;  // vertices
    int indexQuads = 0;      // quads the index buffer covers
};

}  // namespace engine::ui
