#pragma once
// A camera: renders the scene from its object's position and rotation (+Z is
// the view direction, +Y up, +X right on screen) into the screen or a render
// texture, and converts between screen and world positions.
//
// Screen positions are pixels of the camera's target with the origin at the
// bottom left, y up (engine::Input uses the same). A screen point's z is the
// distance in world units in front of the camera along its view direction.
//
// Cameras render every frame in order of `depth` (lower first); cameras with
// a target texture render before those drawing to the screen, so a raw image
// on screen shows this frame's picture.

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/core/ray.h"
#include "engine/gpu/render_texture.h"

namespace engine {

enum class CameraClearFlags { SolidColor, Depth, Nothing };
constexpr auto EnumNamesOf(CameraClearFlags) {
    using enum CameraClearFlags;
    return EnumNames<CameraClearFlags>(
        "CameraClearFlags", {{SolidColor, "SolidColor"}, {Depth, "Depth"}, {Nothing, "Nothing"}});
}

class Camera : public Component {
  public:
    Camera();
    ~Camera() override;

    // Vertical field of view in degrees. [Range: 1..179]
    float fieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees);
    bool orthographic() const { return orthographic_; }
    void SetOrthographic(bool on) { orthographic_ = on; }
    // Half the vertical view size in world units (orthographic only). [Limit: > 0]
    float orthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float s) { orthographicSize_ = s; }
    // [Units: world units] [Limit: 0 < near < far]
    float nearClipPlane() const { return near_; }
    void SetNearClipPlane(float d) { near_ = d; }
    float farClipPlane() const { return far_; }
    void SetFarClipPlane(float d) { far_ = d; }

    // Draw order among cameras (lower first).
    float depth() const { return depth_; }
    void SetDepth(float d) { depth_ = d; }
    CameraClearFlags clearFlags() const { return clearFlags_; }
    void SetClearFlags(CameraClearFlags c) { clearFlags_ = c; }
    Color backgroundColor() const { return background_; }
    void SetBackgroundColor(const Color& c) { background_ = c; }
    // Layers drawn (bit i: layer i). Default: all.
    uint32_t cullingMask() const { return cullingMask_; }
    void SetCullingMask(uint32_t m) { cullingMask_ = m; }
    // Part of the target drawn into, in 0..1 of its size (x, y, width, height).
    Vec4 rect() const { return rect_; }
    void SetRect(const Vec4& r) { rect_ = r; }

    // The render texture drawn into instead of the screen; may be null.
    const std::shared_ptr<RenderTexture>& targetTexture() const { return target_; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> t) { target_ = std::move(t); }

    // Pixel size of the camera's part of its target (the screen's size comes
    // from Input::screenSize() when no context is attached). [Units: px]
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    // ---- conversions ----
    // World point to screen: x, y in pixels (origin bottom left), z the
    // distance in front of the camera (negative behind it).
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // Screen point (x, y in pixels, z distance in front) to world.
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    // The ray from the camera through a screen point.
    Ray ScreenPointToRay(const Vec2& screen) const;
    // Viewport point: 0..1 across the camera's rect instead of pixels.
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;

    // ---- matrices (OpenGL clip space; the z flip from the left-handed world is in the view) ----
    Mat4 worldToCameraMatrix() const;
    Mat4 projectionMatrix() const;

    // The enabled camera drawing to the screen with the lowest depth; nullptr
    // when there is none.
    static Camera* main();
    // Enabled cameras in draw order.
    static std::vector<Camera*> allCameras();

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    float fieldOfView_ = 60.0f;
    bool orthographic_ = false;
    float orthographicSize_ = 5.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    float depth_ = 0.0f;
    CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
    Color background_{0.19f, 0.24f, 0.32f, 1.0f};
    uint32_t cullingMask_ = 0xffffffffu;
    Vec4 rect_{0, 0, 1, 1};
    std::shared_ptr<RenderTexture> target_;
};

}  // namespace engine
