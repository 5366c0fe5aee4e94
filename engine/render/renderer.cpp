/*
 * Turns the registered cameras, lights and mesh renderers into draw calls, once per frame or for
 * one camera on request. RenderFrame and Render both reset the counters and go through
 * RenderCamera, which gathers renderers into draw items, hands casters to the shadow pass and
 * visible items to the main pass, and carries light and shadow values between the two in one
 * FrameBlock. The registry holds plain pointers it does not own, so a component must be removed
 * before it is destroyed. The GPU side is built on first need and rebuilt when the device
 * generation changes.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/material.h"
#include "engine/gpu/render_texture.h"
#include "engine/render/camera.h"
#include "engine/render/internal/camera_pass.h"
#include "engine/render/internal/draw_item.h"
#include "engine/render/internal/frustum.h"
#include "engine/render/internal/shadow_pass.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"

namespace engine {

namespace {
using render::DrawItem;
using render::FrameBlock;

struct SettingsService : Runtime::Service {
    RenderSettingsData data;
};

// Approximates sRGB to linear with a 2.2 power. Negative channels are clamped first, since a
// fractional power of a negative number is NaN. Intensity multiplies after the curve, so it scales
// light linearly: 0.5 becomes about 0.218, and about 0.435 at intensity 2. Alpha is set to 1
// whatever the colour holds.
Vec4 Linear(const Color& c, float intensity = 1.0f) {
    auto f = [&](float v) { return std::pow(std::max(v, 0.0f), 2.2f) * intensity; };
    return {f(c.r), f(c.g), f(c.b), 1.0f};
}
}  // namespace

RenderSettingsData& RenderSettings::Get() {
    return Runtime::Current().GetService<SettingsService>().data;
}

// The GPU side of the renderer, made with the first frame that has a context
// and made again when another context attaches.
struct RenderService::Gpu {
    // Taken when the object is built; RenderCamera compares it with the device's current value to
    // notice that these GL objects belong to an earlier context.
    uint64_t generation = GraphicsDevice::generation();
    render::ShadowPass shadows;
    render::CameraPass main;
    // The transparent comparator lets MaterialFor search with a string_view without building a
    // string per renderer.
    std::map<std::string, std::shared_ptr<Material>, std::less<>> byShader;
    // Cleared and refilled for each camera; keeping them here reuses their storage instead of
    // allocating every frame.
    std::vector<DrawItem> items, casters;

    // Picks the renderer's own material if it has one, otherwise one shared by all renderers
    // naming the same shader, which is what lets them batch. Null tells the caller to skip the
    // renderer. The shared result is cached as Create returned it, so a name is created once per
    // Gpu.
    Material* MaterialFor(const std::string& shaderName, std::shared_ptr<Material>& own) {
        const std::string_view name =
            shaderName.empty() ? std::string_view("Standard") : shaderName;
        if (own) {
            // A material filled before a context existed gets its shader now.
            if (!own->shader()) {
                auto s = Shader::Find(name);
                if (!s) return nullptr;
                own->SetShader(std::move(s));
            }
            return own->shader() ? own.get() : nullptr;
        }
        auto it = byShader.find(name);
        if (it == byShader.end())
            it = byShader.emplace(std::string(name), Material::Create(name)).first;
        return it->second.get();
    }
};

RenderService::RenderService() {
    systemId_ = Runtime::Current().AddSystem(
        Phase::Render, [this] { RenderFrame(); }, kRenderOrderCameras);
}

// Gpu is only forward declared in the header, so the delete has to sit here where the type is
// complete.
RenderService::~RenderService() {
    delete gpu_;
}

RenderService& RenderService::Get() {
    return Runtime::Current().GetService<RenderService>();
}

void RenderService::Add(Camera* c) {
    if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
}
void RenderService::Remove(Camera* c) {
    std::erase(cameras_, c);
}
void RenderService::Add(Light* l) {
    if (std::find(lights_.begin(), lights_.end(), l) == lights_.end()) lights_.push_back(l);
}
void RenderService::Remove(Light* l) {
    std::erase(lights_, l);
}
// The index stored in the renderer marks it as registered, so a second Add does nothing, and it
// lets Remove find the slot without a search.
void RenderService::Add(MeshRenderer* r) {
    if (r->registryIndex_ >= 0) return;
    r->registryIndex_ = static_cast<int>(renderers_.size());
    renderers_.push_back(r);
}
// Fills the gap with the last entry, so removal takes constant time but does not keep the order:
// removing B from A, B, C, D leaves A, D, C and gives D index 1. The index of r is reset last
// because r may itself be the last entry, whose index was just rewritten.
void RenderService::Remove(MeshRenderer* r) {
    const int i = r->registryIndex_;
    if (i < 0 || i >= static_cast<int>(renderers_.size()) || renderers_[i] != r) return;
    renderers_[i] = renderers_.back();
    renderers_[i]->registryIndex_ = i;
    renderers_.pop_back();
    r->registryIndex_ = -1;
}

// The strict comparison means that of equally bright lights the one registered first wins.
Light* RenderService::mainLight() const {
    Light* best = nullptr;
    for (Light* l : lights_)
        if (l->isActiveAndEnabled() && (!best || l->intensity() > best->intensity())) best = l;
    return best;
}

void RenderService::RenderFrame() {
    if (!GraphicsDevice::available()) return;
    const auto start = std::chrono::steady_clock::now();
    GraphicsDevice::BeginFrame();
    // The per-camera code only adds to these counters, so they must start from zero here.
    stats_ = {};
    RenderTexture::CollectTemporaries();

    bool screenCovered = false;
    for (Camera* c : Camera::allCameras()) {
        RenderCamera(*c);
        if (!c->targetTexture()) screenCovered = true;
    }
    if (!screenCovered) {
        // Nothing draws the screen: show black rather than last frame's leftovers.
        Graphics::SetRenderTarget(nullptr);
        Graphics::Clear(true, true, {0, 0, 0, 1});
    }
    // The last camera may have drawn into a texture; this leaves the screen bound for whatever
    // draws after the cameras.
    Graphics::SetRenderTarget(nullptr);
    stats_.maxDrawCallsPerPass = GraphicsDevice::stats().maxDrawCallsPerPass;
    stats_.cpuMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Resets the counters too, so lastFrame() then describes this camera alone. Unlike RenderFrame it
// neither collects temporary textures nor clears an undrawn screen.
void RenderService::Render(Camera& camera) {
    if (!GraphicsDevice::available()) return;
    const auto start = std::chrono::steady_clock::now();
    GraphicsDevice::BeginFrame();
    stats_ = {};
    RenderCamera(camera);
    stats_.maxDrawCallsPerPass = GraphicsDevice::stats().maxDrawCallsPerPass;
    stats_.cpuMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void RenderService::RenderCamera(Camera& camera) {
    if (gpu_ && gpu_->generation != GraphicsDevice::generation()) {
        delete gpu_;
        gpu_ = nullptr;
    }
    if (!gpu_) gpu_ = new Gpu();
    Gpu& g = *gpu_;
    if (!g.main.available()) return;
    ++stats_.cameras;

    const RenderSettingsData& settings = RenderSettings::Get();
    const Mat4 viewProj = camera.projectionMatrix() * camera.worldToCameraMatrix();
    const render::Planes frustum = render::FrustumPlanes(viewProj);
    const Vec3 eye = camera.transform().position();
    const Vec3 forward = camera.transform().forward();
    const uint32_t mask = camera.cullingMask();

    // ---- gather: what the camera sees, and what may cast a shadow into it ----
    const auto prep = std::chrono::steady_clock::now();
    g.items.clear();
    g.casters.clear();
    Light* light = mainLight();
    const bool shadows = light && light->shadows() != LightShadows::None && g.shadows.available() &&
                         light->shadowStrength() > 0;
    for (MeshRenderer* r : renderers_) {
        // Statically batched renderers are skipped because the merged mesh already draws them.
        if (!r->isActiveAndEnabled() || r->staticBatched_ || !r->mesh_ ||
            r->mesh_->indexCount() == 0)
            continue;
        GameObject* go = r->gameObject();
        // Masking with 31 keeps the shift within the 32 bits of the mask: layer 33 would test bit
        // 1.
        if (!(mask & (1u << (go->layer() & 31)))) continue;
        Material* m = g.MaterialFor(r->shaderName_, r->material_);
        if (!m) continue;
        const Mat4& model = go->transform().localToWorldMatrix();
        const Bounds wb = r->mesh_->bounds().Transformed(model);
        const int queue = m->renderQueue();
        // The item stores the addresses of the mesh and matrix, so both must stay in place until
        // the passes finish. Depth is measured along the view axis: with the eye at the origin
        // looking along z, a centre at (3, 0, 10) gets 10, not its straight-line distance of about
        // 10.4.
        const DrawItem it{m,
                          r->mesh_.get(),
                          &model,
                          r->color_,
                          queue,
                          glm::dot(wb.center - eye, forward),
                          r->receiveShadows_};
        // Casters are taken before the view test because an object outside the view can still
        // throw a shadow into it; the shadow pass culls them against the light's volume instead.
        if (shadows && r->castShadows_ && queue < kQueueTransparent) g.casters.push_back(it);
        if (render::Inside(frustum, wb)) g.items.push_back(it);
    }
    stats_.visibleRenderers += static_cast<int>(g.items.size());
    stats_.prepareMilliseconds +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - prep).count();

    // ---- the frame block, the shadow pass, the main pass ----
    FrameBlock frame{};
    // Zero strength stands for no shadows. It stays in place when the shadow pass is skipped or
    // returns false, as that pass writes to the frame only once it has succeeded.
    frame.shadowParams = Vec4(0);
    if (shadows)
        g.shadows.Draw(
            render::FitShadow(camera, *light, settings.shadowDistance, settings.shadowMapSize),
            *light, g.casters, frame, stats_);
    frame.viewProj = viewProj;
    frame.cameraPos = Vec4(eye, 1);
    if (light) {
        // Negated, so the vector points from the surface towards the light.
        frame.lightDir = Vec4(-light->direction(), 1);
        frame.lightColor = Linear(light->color(), light->intensity());
    }
    frame.ambientSky = Linear(settings.ambientSkyColor, settings.ambientIntensity);
    frame.ambientGround = Linear(settings.ambientGroundColor, settings.ambientIntensity);
    g.main.Draw(camera, g.items, frame, g.shadows.map(), stats_);
    stats_.drawCalls = stats_.shadowDrawCalls + stats_.mainDrawCalls;
    GraphicsDevice::CheckErrors("RenderService::RenderCamera");
}

}  // namespace engine
