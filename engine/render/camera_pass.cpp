/*
 * Draws one camera's items into its target with as few draw calls as their order allows. It
 * selects the target and viewport, clears, uploads the frame's uniforms, sorts the items and packs
 * one instance record per item. Neighbours sharing mesh and material then go out as one instanced
 * draw. The uniform and instance buffers are refilled on each call, so cameras take turns with
 * them.
 */
#include "engine/render/internal/camera_pass.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/log.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/vertex_array.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace engine::render {

CameraPass::CameraPass() {
    frame_ = GpuBuffer::Create(BufferType::Uniform, 1, sizeof(FrameBlock), BufferUsage::Dynamic);
    instances_ =
        GpuBuffer::Create(BufferType::Vertex, 256, sizeof(InstanceData), BufferUsage::Dynamic);
}

void CameraPass::Draw(const Camera& camera, std::vector<DrawItem>& items, const FrameBlock& frame,
                      const DepthTexture* shadowMap, RenderStats& stats) {
    RenderTexture* target = camera.targetTexture().get();
    if (!Graphics::SetRenderTarget(target)) return;
    // The flag belongs to the pass, not the camera: after the first warning, other cameras without
    // a depth buffer go unreported.
    if (target && target->depthBits() == 0 && !warnedNoDepth_) {
        Log::Warning(
            "Camera '{}' renders into a texture without a depth buffer; give it depthBits 24",
            camera.name());
        warnedNoDepth_ = true;
    }
    const int tw = Graphics::targetWidth(), th = Graphics::targetHeight();
    const Vec4 r = camera.rect();
    // With a rect of x 0.5 and width 0.5 on an 801 pixel target, x truncates to 400 and the width
    // rounds from 400.5 to 401. Width and height stay at least 1 pixel.
    Graphics::SetViewport({static_cast<int>(r.x * tw), static_cast<int>(r.y * th),
                           std::max(1, static_cast<int>(std::lround(r.z * tw))),
                           std::max(1, static_cast<int>(std::lround(r.w * th)))});
    GraphicsDevice::BeginPass();
    if (camera.clearFlags() != CameraClearFlags::Nothing)
        Graphics::ClearViewport(true, camera.clearFlags() == CameraClearFlags::SolidColor,
                                camera.backgroundColor());

    frame_->SetData(&frame, sizeof(frame));
    frame_->BindUniform(kFrameBlockBinding);

    // Opaque: grouped by shader, material and mesh (so batches form), queues in order.
    // Transparent: back to front.
    using Clock = std::chrono::steady_clock;
    const auto prep = Clock::now();
    // Pointer order serves only to bring equal shaders, materials and meshes together; it says
    // nothing about which group draws first. Transparent items compare by distance alone within a
    // queue, so they batch only where neighbours happen to match.
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.queue >= kQueueTransparent) return a.distance > b.distance;
        if (a.material->shader() != b.material->shader())
            return a.material->shader().get() < b.material->shader().get();
        if (a.material != b.material) return a.material < b.material;
        return a.mesh < b.mesh;
    });
    // Must follow the sort: the draws below find an item's instance data by its index in items.
    PackInstances(items, scratch_);
    stats.prepareMilliseconds +=
        std::chrono::duration<double, std::milli>(Clock::now() - prep).count();
    instances_->Stream(scratch_.data(), scratch_.size() * sizeof(InstanceData));

    Material* bound = nullptr;
    const Mesh* boundMesh = nullptr;
    for (size_t i = 0; i < items.size();) {
        // Finds the run [i, j) that one draw can cover. Items with mesh and material A, A, B give
        // i = 0, j = 2, then i = 2, j = 3.
        size_t j = i + 1;
        while (j < items.size() && items[j].mesh == items[i].mesh &&
               items[j].material == items[i].material)
            ++j;
        Material* m = items[i].material;
        if (m != bound) {
            if (!m->Bind()) {
                // A material that fails to bind drops its whole run; the rest still draw.
                i = j;
                continue;
            }
            bound = m;
            ++stats.stateChanges;
            if (const Shader::Property* p = m->shader()->FindProperty("zr_ShadowMap"))
                Graphics::BindTexture(p->textureUnit, shadowMap);
        }
        if (VertexArray* vao = items[i].mesh->vertexArray()) {
            // The byte offset starts the instance data at the run's first item, so the draw's
            // instance 0 reads record i.
            vao->SetVertexBuffer(kInstanceBinding, instances_, i * sizeof(InstanceData),
                                 sizeof(InstanceData), true);
            vao->DrawIndexed(Topology::Triangles, 0, items[i].mesh->indexCount(),
                             static_cast<int>(j - i));
            ++stats.mainDrawCalls;
            if (j - i > 1) ++stats.instancedBatches;
            if (items[i].mesh != boundMesh) ++stats.stateChanges;
            boundMesh = items[i].mesh;
        }
        i = j;
    }
    VertexArray::Unbind();
}

}  // namespace engine::render
