#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <map>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/gpu/buffer.h"
#include "engine/gpu/gl_internal.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/material.h"
#include "engine/gpu/render_texture.h"
#include "engine/gpu/vertex_array.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_internal.h"
#include "engine/render/render_settings.h"

namespace engine {

namespace {
using render::InstanceData;

// std140 mirror of the shaders' zr_Frame block (engine/frame.glsl).
struct FrameBlock {
    Mat4 viewProj;
    Mat4 shadowMatrix;
    Vec4 cameraPos;
    Vec4 lightDir;
    Vec4 lightColor;
    Vec4 ambientSky;
    Vec4 ambientGround;
    Vec4 shadowParams;
    Vec4 shadowBias;
};

struct SettingsService : Runtime::Service {
    RenderSettingsData data;
};

// The six planes of a clip-space frustum (OpenGL, z in -w..w), each as
// (normal, distance) with the inside positive.
using Planes = std::array<Vec4, 6>;
Planes FrustumPlanes(const Mat4& m) {
    const Vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
    const Vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
    const Vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
    const Vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
    Planes p{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (auto& q : p) q /= glm::length(Vec3(q));
    return p;
}
bool Inside(const Planes& planes, const Bounds& b) {
    for (const auto& p : planes) {
        const Vec3 n(p);
        const float r = glm::dot(b.extents, glm::abs(n));
        if (glm::dot(n, b.center) + p.w < -r) return false;
    }
    return true;
}

Vec4 Linear(const Color& c, float intensity = 1.0f) {
    auto f = [&](float v) { return std::pow(std::max(v, 0.0f), 2.2f) * intensity; };
    return {f(c.r), f(c.g), f(c.b), 1.0f};
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Item {
    Material* material;
    Mesh* mesh;
    const Mat4* model;
    Color color;
    int queue;
    float distance;
    bool receive;
};
}  // namespace

RenderSettingsData& RenderSettings::Get() {
    return Runtime::Current().GetService<SettingsService>().data;
}

struct RenderService::Gpu {
    uint64_t generation = 0;
    std::shared_ptr<GpuBuffer> shadowFrame, mainFrame;
    std::shared_ptr<GpuBuffer> shadowInstances, mainInstances;
    GLuint shadowTex = 0, shadowFbo = 0;
    int shadowSize = 0;
    std::shared_ptr<Material> shadowMaterial;
    std::map<std::string, std::shared_ptr<Material>, std::less<>> byShader;
    std::vector<Item> items, casters;
    std::vector<InstanceData> scratch;
    bool warnedNoDepth = false;

    Gpu() : generation(GraphicsDevice::generation()) {
        shadowFrame =
            GpuBuffer::Create(BufferType::Uniform, 1, sizeof(FrameBlock), BufferUsage::Dynamic);
        mainFrame =
            GpuBuffer::Create(BufferType::Uniform, 1, sizeof(FrameBlock), BufferUsage::Dynamic);
        shadowInstances =
            GpuBuffer::Create(BufferType::Vertex, 256, sizeof(InstanceData), BufferUsage::Dynamic);
        mainInstances =
            GpuBuffer::Create(BufferType::Vertex, 256, sizeof(InstanceData), BufferUsage::Dynamic);
        if (auto s = Shader::Find("ShadowCaster")) {
            shadowMaterial = std::make_shared<Material>(s);
            shadowMaterial->renderState().cull = CullMode::Off;
        }
    }
    ~Gpu() {
        if (gl::Live(generation)) {
            if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
            if (shadowTex) glDeleteTextures(1, &shadowTex);
        }
    }
    bool EnsureShadowMap(int size) {
        if (shadowTex && shadowSize == size) return true;
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        shadowSize = size;
        glGenTextures(1, &shadowTex);
        gl::BindForEdit(shadowTex);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT24, size, size);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) Log::Error("Shadow map {}x{}: framebuffer incomplete", size, size);
        return ok;
    }
    Material* MaterialFor(MeshRenderer& r, const std::string& shaderName,
                          std::shared_ptr<Material>& own) {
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
        (void)r;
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
void RenderService::Add(MeshRenderer* r) {
    if (r->registryIndex_ >= 0) return;
    r->registryIndex_ = static_cast<int>(renderers_.size());
    renderers_.push_back(r);
}
void RenderService::Remove(MeshRenderer* r) {
    const int i = r->registryIndex_;
    if (i < 0 || i >= static_cast<int>(renderers_.size()) || renderers_[i] != r) return;
    renderers_[i] = renderers_.back();
    renderers_[i]->registryIndex_ = i;
    renderers_.pop_back();
    r->registryIndex_ = -1;
}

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
    Graphics::SetRenderTarget(nullptr);
    stats_.maxDrawCallsPerPass = GraphicsDevice::stats().maxDrawCallsPerPass;
    stats_.cpuMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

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
    if (!g.mainFrame || !g.mainInstances) return;
    ++stats_.cameras;

    const RenderSettingsData& settings = RenderSettings::Get();
    const Mat4 view = camera.worldToCameraMatrix();
    const Mat4 proj = camera.projectionMatrix();
    const Mat4 viewProj = proj * view;
    const Planes frustum = FrustumPlanes(viewProj);
    const Vec3 eye = camera.transform().position();
    const Vec3 forward = camera.transform().forward();
    const uint32_t mask = camera.cullingMask();

    // ---- gather ----
    auto prep = Clock::now();
    g.items.clear();
    g.casters.clear();
    Light* light = mainLight();
    const bool shadows = light && light->shadows() != LightShadows::None && g.shadowMaterial &&
                         light->shadowStrength() > 0;
    for (MeshRenderer* r : renderers_) {
        if (!r->isActiveAndEnabled() || r->staticBatched_ || !r->mesh_ ||
            r->mesh_->indexCount() == 0)
            continue;
        GameObject* go = r->gameObject();
        if (!(mask & (1u << (go->layer() & 31)))) continue;
        Material* m = g.MaterialFor(*r, r->shaderName_, r->material_);
        if (!m) continue;
        const Mat4& model = go->transform().localToWorldMatrix();
        const Bounds wb = r->mesh_->bounds().Transformed(model);
        const int queue = m->renderQueue();
        Item it{m,
                r->mesh_.get(),
                &model,
                r->color_,
                queue,
                glm::dot(wb.center - eye, forward),
                r->receiveShadows_};
        if (shadows && r->castShadows_ && queue < kQueueTransparent) g.casters.push_back(it);
        if (Inside(frustum, wb)) g.items.push_back(it);
    }
    stats_.visibleRenderers += static_cast<int>(g.items.size());
    stats_.prepareMilliseconds += Ms(prep, Clock::now());

    auto pack = [&](const std::vector<Item>& items) {
        g.scratch.resize(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const Mat4& m = *items[i].model;
            InstanceData& d = g.scratch[i];
            for (int c = 0; c < 4; ++c) d.model[c] = m[c];
            d.model[0].w = items[i].receive ? 1.0f : 0.0f;
            d.color = items[i].color.ToVec4();
        }
    };

    // ---- shadow pass ----
    FrameBlock frame{};
    frame.shadowParams = Vec4(0);
    if (shadows) {
        prep = Clock::now();
        const float farShadow = std::min(camera.farClipPlane(), settings.shadowDistance);
        Vec3 corners[8];
        int n = 0;
        for (float z : {camera.nearClipPlane(), farShadow})
            for (float y : {0.0f, 1.0f})
                for (float x : {0.0f, 1.0f}) corners[n++] = camera.ViewportToWorldPoint({x, y, z});
        Vec3 centre(0);
        for (auto& c : corners) centre += c / 8.0f;
        float radius = 0;
        for (auto& c : corners) radius = std::max(radius, glm::length(c - centre));
        radius = std::ceil(radius * 4.0f) /
                 4.0f;  // steps keep the map from shimmering as the camera turns
        const int size = std::clamp(settings.shadowMapSize, 256, 8192);
        const Quat rot = math::LookRotation(
            light->direction(), std::abs(light->direction().y) > 0.99f ? math::Forward : math::Up);
        // Snap the centre to whole texels in light space, so edges do not crawl as the camera
        // moves.
        const float texel = 2 * radius / size;
        Vec3 local = glm::inverse(rot) * centre;
        local.x = std::floor(local.x / texel) * texel;
        local.y = std::floor(local.y / texel) * texel;
        centre = rot * local;
        const float behind = radius + 60.0f;  // casters between the light and the view
        const Mat4 lightView = glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) *
                               glm::mat4_cast(glm::inverse(rot)) *
                               glm::translate(Mat4(1.0f), -centre);
        const Mat4 lightProj = glm::orthoRH_NO(-radius, radius, -radius, radius, -behind, radius);
        const Mat4 lightViewProj = lightProj * lightView;
        const Planes lightFrustum = FrustumPlanes(lightViewProj);
        std::erase_if(g.casters, [&](const Item& it) {
            return !Inside(lightFrustum, it.mesh->bounds().Transformed(*it.model));
        });
        std::sort(g.casters.begin(), g.casters.end(),
                  [](const Item& a, const Item& b) { return a.mesh < b.mesh; });
        pack(g.casters);
        stats_.prepareMilliseconds += Ms(prep, Clock::now());

        if (g.EnsureShadowMap(size)) {
            FrameBlock sf{};
            sf.viewProj = lightViewProj;
            g.shadowFrame->SetData(&sf, sizeof(sf));
            glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
            Graphics::SetViewport({0, 0, size, size});
            glDepthMask(GL_TRUE);
            Graphics::InvalidateState();
            glClear(GL_DEPTH_BUFFER_BIT);
            GraphicsDevice::BeginPass();
            glBindBufferBase(GL_UNIFORM_BUFFER, 0, g.shadowFrame->nativeHandle());
            g.shadowInstances->Stream(g.scratch.data(), g.scratch.size() * sizeof(InstanceData));
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(1.5f, 2.0f);
            g.shadowMaterial->Bind();
            for (size_t i = 0; i < g.casters.size();) {
                size_t j = i + 1;
                while (j < g.casters.size() && g.casters[j].mesh == g.casters[i].mesh) ++j;
                if (VertexArray* vao = g.casters[i].mesh->vertexArray()) {
                    vao->SetVertexBuffer(render::kInstanceBinding, g.shadowInstances,
                                         i * sizeof(InstanceData), sizeof(InstanceData), true);
                    vao->DrawIndexed(Topology::Triangles, 0, g.casters[i].mesh->indexCount(),
                                     static_cast<int>(j - i));
                    ++stats_.shadowDrawCalls;
                    if (j - i > 1) ++stats_.instancedBatches;
                }
                i = j;
            }
            glDisable(GL_POLYGON_OFFSET_FILL);
            const Mat4 bias =
                glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
            frame.shadowMatrix = bias * lightViewProj;
            frame.shadowParams = {light->shadowStrength(), 1.0f / size, 1.0f,
                                  light->shadows() == LightShadows::Soft ? 1.0f : 0.0f};
            frame.shadowBias = {light->shadowBias() + texel * 1.5f, 0, 0, 0};
        }
    }

    // ---- main pass ----
    RenderTexture* target = camera.targetTexture().get();
    if (!Graphics::SetRenderTarget(target)) return;
    if (target && target->depthBits() == 0 && !g.warnedNoDepth) {
        Log::Warning(
            "Camera '{}' renders into a texture without a depth buffer; give it depthBits 24",
            camera.name());
        g.warnedNoDepth = true;
    }
    const int tw = Graphics::targetWidth(), th = Graphics::targetHeight();
    const Vec4 r = camera.rect();
    const PixelRect vp{static_cast<int>(r.x * tw), static_cast<int>(r.y * th),
                       std::max(1, static_cast<int>(std::lround(r.z * tw))),
                       std::max(1, static_cast<int>(std::lround(r.w * th)))};
    Graphics::SetViewport(vp);
    GraphicsDevice::BeginPass();
    if (camera.clearFlags() != CameraClearFlags::Nothing) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(vp.x, vp.y, vp.width, vp.height);
        glDepthMask(GL_TRUE);
        Graphics::InvalidateState();
        GLbitfield bits = GL_DEPTH_BUFFER_BIT;
        if (camera.clearFlags() == CameraClearFlags::SolidColor) {
            const Color bg = camera.backgroundColor();
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(bg.r, bg.g, bg.b, bg.a);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        glClear(bits);
        glDisable(GL_SCISSOR_TEST);
    }

    frame.viewProj = viewProj;
    frame.cameraPos = Vec4(eye, 1);
    if (light) {
        frame.lightDir = Vec4(-light->direction(), 1);
        frame.lightColor = Linear(light->color(), light->intensity());
    }
    frame.ambientSky = Linear(settings.ambientSkyColor, settings.ambientIntensity);
    frame.ambientGround = Linear(settings.ambientGroundColor, settings.ambientIntensity);
    g.mainFrame->SetData(&frame, sizeof(frame));
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, g.mainFrame->nativeHandle());

    // Opaque: grouped by shader, material and mesh (so batches form), queues in order.
    // Transparent: back to front.
    prep = Clock::now();
    std::sort(g.items.begin(), g.items.end(), [](const Item& a, const Item& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.queue >= kQueueTransparent) return a.distance > b.distance;
        if (a.material->shader() != b.material->shader())
            return a.material->shader().get() < b.material->shader().get();
        if (a.material != b.material) return a.material < b.material;
        return a.mesh < b.mesh;
    });
    pack(g.items);
    stats_.prepareMilliseconds += Ms(prep, Clock::now());
    g.mainInstances->Stream(g.scratch.data(), g.scratch.size() * sizeof(InstanceData));
    Material* bound = nullptr;
    for (size_t i = 0; i < g.items.size();) {
        size_t j = i + 1;
        while (j < g.items.size() && g.items[j].mesh == g.items[i].mesh &&
               g.items[j].material == g.items[i].material)
            ++j;
        Material* m = g.items[i].material;
        if (m != bound) {
            if (!m->Bind()) {
                i = j;
                continue;
            }
            bound = m;
            if (const Shader::Property* p = m->shader()->FindProperty("zr_ShadowMap")) {
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(p->textureUnit));
                glBindTexture(GL_TEXTURE_2D, g.shadowTex);
                glActiveTexture(GL_TEXTURE0);
            }
        }
        if (VertexArray* vao = g.items[i].mesh->vertexArray()) {
            vao->SetVertexBuffer(render::kInstanceBinding, g.mainInstances,
                                 i * sizeof(InstanceData), sizeof(InstanceData), true);
            vao->DrawIndexed(Topology::Triangles, 0, g.items[i].mesh->indexCount(),
                             static_cast<int>(j - i));
            ++stats_.mainDrawCalls;
            if (j - i > 1) ++stats_.instancedBatches;
        }
        i = j;
    }
    stats_.drawCalls = stats_.shadowDrawCalls + stats_.mainDrawCalls;
    glBindVertexArray(0);
    GraphicsDevice::CheckErrors("RenderService::RenderCamera");
}

}  // namespace engine
