/*
 * Keeps cameras registered with the current Runtime's RenderService and answers which of them
 * draw, and in what order. Enabling a camera adds it to the service; disabling or destroying it
 * takes it out again, so the service's list holds no dangling pointer. The static queries read
 * that list afresh on each call.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"

namespace engine {

Camera::Camera() {
    RegisterRenderTypes();
}

Camera::~Camera() {
    // A camera may be destroyed when no Runtime is current; there is then no service to leave.
    if (Runtime::HasCurrent())
        if (auto* s = Runtime::Current().FindService<RenderService>()) s->Remove(this);
}

void Camera::SetFieldOfView(float degrees) {
    fieldOfView_ = std::clamp(degrees, 1.0f, 179.0f);
}

Camera* Camera::main() {
    if (!Runtime::HasCurrent()) return nullptr;
    auto* s = Runtime::Current().FindService<RenderService>();
    if (!s) return nullptr;
    Camera* best = nullptr;
    // The strict comparison lets the earlier camera in the service's list win a tie in depth.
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
    // Stable, so cameras of equal depth keep the service's order. A texture camera at depth 5
    // still comes before a screen camera at depth -1.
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
        // An unknown name records an error and leaves clearFlags_ as it was.
        if (clear == "SolidColor")
            clearFlags_ = CameraClearFlags::SolidColor;
        else if (clear == "Depth")
            clearFlags_ = CameraClearFlags::Depth;
        else if (clear == "Nothing")
            clearFlags_ = CameraClearFlags::Nothing;
        else
            r.AddError("field 'clearFlags': expected SolidColor, Depth or Nothing, got '" + clear +
                       "'");
        // The field was loaded straight into fieldOfView_, past the setter's clamp: a stored 200
        // becomes 179 here.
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
