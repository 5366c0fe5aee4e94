/*
 * Fits an orthographic light view around what the camera sees, then renders the casters' depth
 * into a square map through it. FitShadow is pure calculation; ShadowPass::Draw takes its result,
 * culls, sorts and packs the casters, issues one instanced call per mesh, and finally writes the
 * matrix, parameters and bias the main pass needs into the caller's FrameBlock. The map is kept
 * between calls and made again only when it is invalid or its size changes.
 */
#include "engine/render/internal/shadow_pass.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/vertex_array.h"
#include "engine/render/camera.h"
#include "engine/render/internal/frustum.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"

namespace engine::render {

// Encloses the eight corners of the view slice, from the near plane to the nearer of far plane and
// shadow distance, in a sphere. A sphere's size does not depend on how the camera is turned, so
// the map's scale stays steady.
ShadowFit FitShadow(const Camera& camera, const Light& light, float shadowDistance, int mapSize) {
    const float farShadow = std::min(camera.farClipPlane(), shadowDistance);
    Vec3 corners[8];
    int n = 0;
    for (float z : {camera.nearClipPlane(), farShadow})
        for (float y : {0.0f, 1.0f})
            for (float x : {0.0f, 1.0f}) corners[n++] = camera.ViewportToWorldPoint({x, y, z});
    Vec3 centre(0);
    for (auto& c : corners) centre += c / 8.0f;
    // The largest corner distance is rounded up to a quarter unit below: 10.1 becomes 10.25.
    // Rounding up keeps every corner inside.
    float radius = 0;
    for (auto& c : corners) radius = std::max(radius, glm::length(c - centre));
    // Steps keep the map from shimmering as the camera turns.
    radius = std::ceil(radius * 4.0f) / 4.0f;
    ShadowFit fit;
    fit.size = std::clamp(mapSize, 256, 8192);
    // A look rotation needs an up vector that is not parallel to its direction, so a nearly
    // vertical light uses Forward instead of Up.
    const Quat rot = math::LookRotation(
        light.direction(), std::abs(light.direction().y) > 0.99f ? math::Forward : math::Up);
    // Snap the centre to whole texels in light space, so edges do not crawl as
    // the camera moves.
    fit.texel = 2 * radius / fit.size;
    Vec3 local = glm::inverse(rot) * centre;
    local.x = std::floor(local.x / fit.texel) * fit.texel;
    local.y = std::floor(local.y / fit.texel) * fit.texel;
    centre = rot * local;
    const float behind = radius + 60.0f;  // casters between the light and the view
    // Read right to left: move the centre to the origin, turn into light space, then flip z,
    // because the light looks along +z there while a right-handed GL view looks along -z.
    const Mat4 lightView = glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) *
                           glm::mat4_cast(glm::inverse(rot)) * glm::translate(Mat4(1.0f), -centre);
    // The near plane is negative so the volume starts behind the centre: with radius 20 it reaches
    // 80 units towards the light and 20 away from it.
    const Mat4 lightProj = glm::orthoRH_NO(-radius, radius, -radius, radius, -behind, radius);
    fit.lightViewProj = lightProj * lightView;
    return fit;
}

// On any failure material_ stays null, which is what Draw tests before touching the buffers.
ShadowPass::ShadowPass() {
    frame_ = GpuBuffer::Create(BufferType::Uniform, 1, sizeof(FrameBlock), BufferUsage::Dynamic);
    instances_ =
        GpuBuffer::Create(BufferType::Vertex, 256, sizeof(InstanceData), BufferUsage::Dynamic);
    if (!frame_ || !instances_) return;
    if (auto s = Shader::Find("ShadowCaster")) {
        material_ = std::make_shared<Material>(s);
        material_->renderState().cull = CullMode::Off;
        material_->renderState().depthBiasFactor = 1.5f;
        material_->renderState().depthBiasUnits = 2.0f;
    }
}

// Removes casters outside the light's volume and reorders the rest in the caller's vector. On
// false, frame is left as it was.
bool ShadowPass::Draw(const ShadowFit& fit, const Light& light, std::vector<DrawItem>& casters,
                      FrameBlock& frame, RenderStats& stats) {
    if (!material_) return false;
    using Clock = std::chrono::steady_clock;
    const auto prep = Clock::now();
    const Planes lightFrustum = FrustumPlanes(fit.lightViewProj);
    std::erase_if(casters, [&](const DrawItem& it) {
        return !Inside(lightFrustum, it.mesh->bounds().Transformed(*it.model));
    });
    // Puts equal meshes side by side for instancing. It must come before packing, since the draw
    // loop uses an item's index as its offset in the instance buffer.
    std::sort(casters.begin(), casters.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.mesh < b.mesh; });
    PackInstances(casters, scratch_);
    stats.prepareMilliseconds +=
        std::chrono::duration<double, std::milli>(Clock::now() - prep).count();

    if (!map_ || !map_->valid() || map_->width() != fit.size)
        map_ = DepthTexture::Create(fit.size, fit.size);
    if (!map_) return false;

    // A separate block with the light's matrix in place of the camera's, so the caller's frame
    // keeps its own values.
    FrameBlock sf{};
    sf.viewProj = fit.lightViewProj;
    frame_->SetData(&sf, sizeof(sf));
    Graphics::SetRenderTarget(*map_);
    Graphics::Clear(true, false, {});
    frame_->BindUniform(kFrameBlockBinding);
    instances_->Stream(scratch_.data(), scratch_.size() * sizeof(InstanceData));
    material_->Bind();
    ++stats.stateChanges;
    // Each run of one mesh is one call: for meshes A, A, B the first draws two instances from
    // offset 0, the second one instance from offset 2. A mesh without a vertex array is passed
    // over.
    for (size_t i = 0; i < casters.size();) {
        size_t j = i + 1;
        while (j < casters.size() && casters[j].mesh == casters[i].mesh) ++j;
        if (VertexArray* vao = casters[i].mesh->vertexArray()) {
            vao->SetVertexBuffer(kInstanceBinding, instances_, i * sizeof(InstanceData),
                                 sizeof(InstanceData), true);
            vao->DrawIndexed(Topology::Triangles, 0, casters[i].mesh->indexCount(),
                             static_cast<int>(j - i));
            ++stats.shadowDrawCalls;
            if (j - i > 1) ++stats.instancedBatches;
            ++stats.stateChanges;  // casters are sorted by mesh: each call has its own
        }
        i = j;
    }

    // Scales, then shifts, clip coordinates from -1..1 to the 0..1 used for texture lookup and
    // stored depth.
    const Mat4 bias = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
    frame.shadowMatrix = bias * fit.lightViewProj;
    frame.shadowParams = {light.shadowStrength(), 1.0f / fit.size, 1.0f,
                          light.shadows() == LightShadows::Soft ? 1.0f : 0.0f};
    // The bias grows with the texel's world size, as coarser texels cause more self-shadowing: a
    // texel of 0.02 adds 0.03.
    frame.shadowBias = {light.shadowBias() + fit.texel * 1.5f, 0, 0, 0};
    return true;
}

}  // namespace engine::render
