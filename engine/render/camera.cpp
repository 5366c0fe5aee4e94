#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/gpu/graphics_device.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"

namespace engine {

Camera::Camera() {
    RegisterRenderTypes();
}

Camera::~Camera() {
    if (Runtime::HasCurrent())
        if (auto* s = Runtime::Current().FindService<RenderService>()) s->Remove(this);
}

void Camera::SetFieldOfView(float degrees) {
    fieldOfView_ = std::clamp(degrees, 1.0f, 179.0f);
}

namespace {
struct Viewport {
    float x, y, w, h;
};
Viewport PixelViewport(const Camera& c) {
    float tw, th;
    if (const auto& t = c.targetTexture()) {
        tw = static_cast<float>(t->width());
        th = static_cast<float>(t->height());
    } else {
        tw = static_cast<float>(GraphicsDevice::screenWidth());
        th = static_cast<float>(GraphicsDevice::screenHeight());
    }
    const Vec4 r = c.rect();
    return {r.x * tw, r.y * th, std::max(1.0f, r.z * tw), std::max(1.0f, r.w * th)};
}
}  // namespace

int Camera::pixelWidth() const {
    return static_cast<int>(std::lround(PixelViewport(*this).w));
}

int Camera::pixelHeight() const {
    return static_cast<int>(std::lround(PixelViewport(*this).h));
}

float Camera::aspect() const {
    const Viewport v = PixelViewport(*this);
    return v.w / v.h;
}

// Camera space here is the left-handed one of the world: x right, y up, z
// along the view. Only the OpenGL matrices flip z.

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const Transform& t = transform();
    const Vec3 v = glm::inverse(t.rotation()) * (world - t.position());
    float x, y;
    if (orthographic_) {
        x = v.x / (orthographicSize_ * aspect());
        y = v.y / orthographicSize_;
    } else {
        const float tanHalf = std::tan(glm::radians(fieldOfView_) * 0.5f);
        // A point in the camera's plane has no projection; keep it finite.
        const float z = std::abs(v.z) < 1e-6f ? (v.z < 0 ? -1e-6f : 1e-6f) : v.z;
        x = v.x / (z * tanHalf * aspect());
        y = v.y / (z * tanHalf);
    }
    return {(x + 1) * 0.5f, (y + 1) * 0.5f, v.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& vp) const {
    const Transform& t = transform();
    const float x = vp.x * 2 - 1, y = vp.y * 2 - 1;
    Vec3 v;
    if (orthographic_) {
        v = {x * orthographicSize_ * aspect(), y * orthographicSize_, vp.z};
    } else {
        const float tanHalf = std::tan(glm::radians(fieldOfView_) * 0.5f);
        v = {x * vp.z * tanHalf * aspect(), y * vp.z * tanHalf, vp.z};
    }
    return t.position() + t.rotation() * v;
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const Viewport p = PixelViewport(*this);
    const Vec3 vp = WorldToViewportPoint(world);
    return {p.x + vp.x * p.w, p.y + vp.y * p.h, vp.z};
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    const Viewport p = PixelViewport(*this);
    return ViewportToWorldPoint({(screen.x - p.x) / p.w, (screen.y - p.y) / p.h, screen.z});
}

Ray Camera::ScreenPointToRay(const Vec2& screen) const {
    const Vec3 a = ScreenToWorldPoint({screen.x, screen.y, near_});
    const Vec3 b = ScreenToWorldPoint({screen.x, screen.y, near_ + 1.0f});
    return {a, glm::normalize(b - a)};
}

Mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    const Mat4 worldToLocal =
        glm::mat4_cast(glm::inverse(t.rotation())) * glm::translate(Mat4(1.0f), -t.position());
    // Left-handed camera space (z ahead) to OpenGL's eye space (z behind).
    return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * worldToLocal;
}

Mat4 Camera::projectionMatrix() const {
    const float a = aspect();
    if (orthographic_)
        return glm::orthoRH_NO(-orthographicSize_ * a, orthographicSize_ * a, -orthographicSize_,
                               orthographicSize_, near_, far_);
    return glm::perspectiveRH_NO(glm::radians(fieldOfView_), a, near_, far_);
}

Camera* Camera::main() {
    if (!Runtime::HasCurrent()) return nullptr;
    auto* s = Runtime::Current().FindService<RenderService>();
    if (!s) return nullptr;
    Camera* best = nullptr;
    for (Camera* c : s->cameras())
        if (c->isActiveAndEnabled() && !c->targetTexture() && (!best || c->depth() < best->depth()))
            best = c;
    return best;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    if (!Runtime::HasCurrent()) return out;
    auto* s = Runtime::Current().FindService<RenderService>();
    if (!s) return out;
    for (Camera* c : s->cameras())
        if (c->isActiveAndEnabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) {
        const bool ta = a->targetTexture() != nullptr, tb = b->targetTexture() != nullptr;
        if (ta != tb) return ta;
        return a->depth() < b->depth();
    });
    return out;
}

void Camera::Reflect(Reflector& r) {
    std::string clear = ToString(clearFlags_);
    r.Field("fieldOfView", fieldOfView_);
    r.Field("orthographic", orthographic_);
    r.Field("orthographicSize", orthographicSize_);
    r.Field("nearClipPlane", near_);
    r.Field("farClipPlane", far_);
    r.Field("depth", depth_);
    r.Field("clearFlags", clear);
    r.Field("backgroundColor", background_);
    r.Field("cullingMask", cullingMask_);
    r.Field("rect", rect_);
    if (r.mode() == Reflector::Mode::Load) {
        if (clear == "SolidColor")
            clearFlags_ = CameraClearFlags::SolidColor;
        else if (clear == "Depth")
            clearFlags_ = CameraClearFlags::Depth;
        else if (clear == "Nothing")
            clearFlags_ = CameraClearFlags::Nothing;
        else
            r.AddError("field 'clearFlags': expected SolidColor, Depth or Nothing, got '" + clear +
                       "'");
        SetFieldOfView(fieldOfView_);
    }
}

void Camera::OnEnable() {
    RenderService::Get().Add(this);
}

void Camera::OnDisable() {
    if (auto* s = Runtime::Current().FindService<RenderService>()) s->Remove(this);
}

}  // namespace engine
