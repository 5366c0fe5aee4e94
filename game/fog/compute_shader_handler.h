#pragma once
// The base of every fog pass: a thin object around one compute program
// (engine/compute/compute.h) on either back end. A pass goes: constructed
// (fields stored, no GPU resources) -> Initialize (kernel found, its textures
// and buffers made, fixed bindings set) -> Run any number of times -> Dispose
// (its buffers released). Render textures are released by their owner, the
// fog manager. Main thread only.

#include <memory>

#include "engine/compute/compute.h"
#include "engine/gpu/texture.h"

namespace game {

class ComputeShaderHandler {
  public:
    // `computeShader` may be null: the pass then makes nothing and runs nothing.
    explicit ComputeShaderHandler(std::shared_ptr<engine::compute::Program> computeShader);
    virtual ~ComputeShaderHandler();
    ComputeShaderHandler(const ComputeShaderHandler&) = delete;
    ComputeShaderHandler& operator=(const ComputeShaderHandler&) = delete;

    // Performs the pass; returns its output texture (or null).
    virtual std::shared_ptr<engine::compute::Texture> Run() = 0;
    virtual void Initialize() = 0;
    // Releases the pass's buffers.
    virtual void Dispose() = 0;

    // A texture of width x height on the program's back end (no depth buffer),
    // created at once; null (logged) when it cannot be made.
    std::shared_ptr<engine::compute::Texture> CreateRenderTexture(
        int width, int height, bool enablerandomwrite,
        engine::TextureFormat renderTextureFormat) const;

    // The pass's program; shared, not owned.
    std::shared_ptr<engine::compute::Program> m_ComputeShader;
};

}  // namespace game
