/*
 * Fits a root canvas's rectangle to the screen, or to a plane in front of a camera, and works out
 * the factor between interface units and pixels. Setters of layout settings store the value and go
 * through Refresh, which lays an enabled root canvas out at once. LayOutRoot combines the scale
 * factor, the event camera's view and the safe area into one size, rotation, position and scale.
 * The insets are a single value shared by the whole process, and enabled canvases are listed in
 * UiState.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "engine/ui/internal/camera_bridge.h"
#include "engine/ui/internal/ui_internal.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_types.h"

namespace engine::ui {

Canvas::Canvas() {
    RegisterUiTypes();
}

Camera* Canvas::worldCamera() const {
    return worldCamera_.Get();
}

// A nested canvas is skipped: LayOutRoot would overwrite the anchors, size and scale it has as an
// element of the outer one.
void Canvas::Refresh() {
    if (isActiveAndEnabled() && isRootCanvas()) LayOutRoot(Input::screenSize());
}

void Canvas::SetWorldCamera(Camera* cam) {
    worldCamera_ = Ref<Camera>(cam);
    Refresh();
}
void Canvas::SetRenderMode(RenderMode m) {
    renderMode_ = m;
    Refresh();
}
void Canvas::SetPlaneDistance(float d) {
    planeDistance_ = d;
    Refresh();
}
void Canvas::SetScaleMode(ScaleMode m) {
    scaleMode_ = m;
    Refresh();
}
void Canvas::SetReferenceResolution(const Vec2& r) {
    referenceResolution_ = r;
    Refresh();
}
void Canvas::SetMatchWidthOrHeight(float m) {
    match_ = m;
    Refresh();
}
void Canvas::SetScaleFactor(float f) {
    constantScale_ = f;
    Refresh();
}

namespace {
SafeAreaInsets g_safeArea;
}  // namespace

void Canvas::SetFitSafeArea(bool on) {
    fitSafeArea_ = on;
    Refresh();
}

void Canvas::SetSafeAreaInsets(const SafeAreaInsets& insets) {
    g_safeArea = {std::max(insets.left, 0.0f), std::max(insets.top, 0.0f),
                  std::max(insets.right, 0.0f), std::max(insets.bottom, 0.0f)};
    // Without a UiState no canvas is registered, and storing the insets is enough, since each
    // later layout reads them.
    if (UiState* ui = UiState::Find())
        for (const Ref<Canvas>& c : ui->canvases)
            if (c) c->Refresh();
}

void Canvas::LayOutAll() {
    UiState::Get().LayOutAll();
}

SafeAreaInsets Canvas::safeAreaInsets() {
    return g_safeArea;
}

Vec4 Canvas::SafeAreaOf(const Vec2& screen) {
    const SafeAreaInsets& i = g_safeArea;
    // Oversized insets still leave 1 px: on a 100 px wide screen, left 80 and right 40 give
    // max(-20, 1) = 1.
    const float w = std::max(screen.x - i.left - i.right, 1.0f);
    const float h = std::max(screen.y - i.top - i.bottom, 1.0f);
    // The minimum keeps that last pixel on the screen: a left inset of 150 on 100 px gives x =
    // min(150, 99) = 99.
    return {std::min(i.left, screen.x - w), std::min(i.bottom, screen.y - h), w, h};
}

bool Canvas::isRootCanvas() const {
    GameObject* go = gameObject();
    GameObject* parent = go ? go->parent() : nullptr;
    // Starting at the parent keeps this canvas from being found as its own outer canvas.
    return !parent || !parent->GetComponentInParent<Canvas>();
}

const Canvas* Canvas::rootCanvas() const {
    const Canvas* root = this;
    // The walk goes on to the top of the hierarchy, so the last canvas found is the outermost.
    for (GameObject* o = gameObject() ? gameObject()->parent() : nullptr; o; o = o->parent())
        if (auto* c = o->GetComponent<Canvas>()) root = c;
    return root;
}

float Canvas::ScaleForScreen(const Vec2& screen, const Vec2& reference, float match) {
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    // Blending the logarithms keeps a screen twice as wide and half as tall at
    // scale 1 with match 0.5, where a plain average would not.
    const float logW = std::log2(screen.x / reference.x);
    const float logH = std::log2(screen.y / reference.y);
    const float m = std::clamp(match, 0.0f, 1.0f);
    // Example: 2160 x 1920 against 1080 x 1920 has logW 1 and logH 0, so match 0.5 gives 2^0.5,
    // about 1.41.
    return std::exp2(logW + (logH - logW) * m);
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    // A factor of 0 or less reads as 1, because LayOutRoot divides by the result.
    if (root->scaleMode_ == ScaleMode::ConstantPixelSize)
        return root->constantScale_ > 0 ? root->constantScale_ : 1.0f;
    Vec2 screen = Input::screenSize();
    // The camera's pixel size replaces the window's, the same size LayOutRoot measures the
    // rectangle from.
    if (Camera* cam = root->eventCamera()) screen = uicam::ViewOf(*cam).pixelSize;
    return ScaleForScreen(screen, root->referenceResolution_, root->match_);
}

Camera* Canvas::eventCamera() const {
    const Canvas* root = rootCanvas();
    return root->renderMode_ == RenderMode::ScreenSpaceCamera ? root->worldCamera_.Get() : nullptr;
}

void Canvas::LayOutRoot(const Vec2& screen) {
    GameObject* go = gameObject();
    if (!go) return;
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) rt = go->AddComponent<RectTransform>();
    const float s = scaleFactor();
    Transform& t = go->transform();
    Vec2 size = screen;
    // The safe area's centre relative to the screen's. [Units: px]
    Vec2 shift{0, 0};
    // Also sets shift, so the call made last decides it. A top inset of 100 on 1080 x 1920 leaves
    // 1080 x 1820 and a shift of (0, -50).
    const auto fit = [&](const Vec2& full) {
        if (!fitSafeArea_) return full;
        const Vec4 safe = SafeAreaOf(full);
        shift = Vec2(safe.x + safe.z * 0.5f, safe.y + safe.w * 0.5f) - full * 0.5f;
        return Vec2(safe.z, safe.w);
    };
    size = fit(screen);
    Vec3 position{screen.x * 0.5f + shift.x, screen.y * 0.5f + shift.y, 0};
    Quat rotation{1, 0, 0, 0};
    float worldScale = s;
    if (Camera* cam = eventCamera()) {
        const uicam::View v = uicam::ViewOf(*cam);
        size = fit(v.pixelSize);
        const float d = planeDistance_ > 0 ? planeDistance_ : 1.0f;
        rotation = v.rotation;
        // Under perspective a pixel covers more of the world in proportion to the distance; under
        // an orthographic view it stays the same.
        const float perPixel = v.orthographic ? v.orthoWorldPerPixel : v.worldPerPixelAt1 * d;
        position = v.position + v.rotation * Vec3(shift.x * perPixel, shift.y * perPixel, d);
        worldScale = s * perPixel;
    }
    // In interface units: 2160 x 3840 px at factor 2 make 1080 x 1920.
    const Vec2 units = size / s;
    // Values are written only when they differ, so repeating the layout with unchanged input
    // leaves the transform alone.
    if (rt->anchorMin() != Vec2(0, 0) || rt->anchorMax() != Vec2(0, 0))
        rt->SetAnchors({0, 0}, {0, 0});
    if (rt->pivot() != Vec2(0.5f, 0.5f)) rt->SetPivot({0.5f, 0.5f});
    if (rt->sizeDelta() != units) rt->SetSizeDelta(units);
    // Dividing by the parent's scale cancels it: under a parent scaled by 2, a world scale of 1
    // needs a local 0.5.
    const Vec3 parentScale = go->parent() ? go->parent()->transform().lossyScale() : Vec3(1, 1, 1);
    const Vec3 wantScale(worldScale / parentScale.x, worldScale / parentScale.y,
                         worldScale / parentScale.z);
    if (t.localScale() != wantScale) t.SetLocalScale(wantScale);
    if (t.rotation() != rotation) t.SetRotation(rotation);
    if (t.position() != position) rt->SetPosition(position);
}

void Canvas::OnEnable() {
    auto& ui = UiState::Get();
    ui.canvases.emplace_back(this);
    // Laid out at once, so elements built right after it measure against the screen.
    Refresh();
}

void Canvas::OnDisable() {
    if (UiState* ui = UiState::Find())
        std::erase_if(ui->canvases, [this](const Ref<Canvas>& c) { return !c || c.Get() == this; });
}

void Canvas::Reflect(Reflector& r) {
    r.Field("renderMode", renderMode_);
    r.Field("worldCamera", worldCamera_);
    r.Field("planeDistance", planeDistance_);
    r.Field("sortingOrder", sortingOrder_);
    r.Field("scaleMode", scaleMode_);
    r.Field("referenceResolution", referenceResolution_);
    r.Field("matchWidthOrHeight", match_);
    // The stored constant, not the effective factor that scaleFactor() returns.
    r.Field("scaleFactor", constantScale_);
    r.Field("fitSafeArea", fitSafeArea_);
}

}  // namespace engine::ui
