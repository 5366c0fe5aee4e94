#pragma once
// A canvas: the root of an interface tree, laid over the screen or placed in
// front of a camera, with the scale factor that turns interface units into
// pixels. Everything below the canvas object with a RectTransform is laid out
// inside it; its Graphic components are drawn after the 3D scene, canvases in
// ascending sortingOrder (equal orders in the order they were enabled), and
// pointer events are sent to the topmost element under the pointer.
//
// Scale factor: ConstantPixelSize uses SetScaleFactor's value; ScaleWithScreenSize
// blends the width and height ratios of the screen to the reference
// resolution on a log scale (match 0: width only, 1: height only), so a layout
// authored for 1080 x 1920 keeps its proportions on other screens.
//
// A canvas below another canvas is a plain element of the outer one (it keeps
// the outer canvas's scale factor, camera and draw order).
//
// Safe area: a phone's notch, rounded corners and gesture bar take strips off
// the screen's edges (SafeAreaInsets, in pixels, the same for every canvas).
// A root canvas with fitSafeArea lays its rectangle over what is left, so
// everything anchored to its edges stays clear of them; the scale factor is
// still the whole screen's. A canvas without it covers the whole screen
// (backdrops, the 3D view's overlays).

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class Camera;
}  // namespace engine

namespace engine::ui {

class RectTransform;

enum class RenderMode {
    ScreenSpaceOverlay,  // over everything, one unit = scaleFactor pixels
    ScreenSpaceCamera,   // on a plane planeDistance in front of worldCamera
};
constexpr auto EnumNamesOf(RenderMode) {
    using enum RenderMode;
    return EnumNames<RenderMode>("RenderMode", {{ScreenSpaceOverlay, "ScreenSpaceOverlay"},
                                                {ScreenSpaceCamera, "ScreenSpaceCamera"}});
}
using engine::ToString;

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
constexpr auto EnumNamesOf(ScaleMode) {
    using enum ScaleMode;
    return EnumNames<ScaleMode>("ScaleMode", {{ConstantPixelSize, "ConstantPixelSize"},
                                              {ScaleWithScreenSize, "ScaleWithScreenSize"}});
}

// Strips of the screen's edges that the interface keeps clear of. [Units: px] [Limit: >= 0]
struct SafeAreaInsets {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool operator==(const SafeAreaInsets&) const = default;
};

class Canvas : public Component {
  public:
    Canvas();

    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode m);
    // The camera of a ScreenSpaceCamera canvas; without one it draws as an overlay.
    Camera* worldCamera() const;
    void SetWorldCamera(Camera* cam);
    float planeDistance() const { return planeDistance_; }  // [Units: world units] [Limit: > 0]
    void SetPlaneDistance(float d);
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

    ScaleMode scaleMode() const { return scaleMode_; }
    void SetScaleMode(ScaleMode m);
    Vec2 referenceResolution() const { return referenceResolution_; }  // [Units: px] [Limit: > 0]
    void SetReferenceResolution(const Vec2& r);
    float matchWidthOrHeight() const { return match_; }  // [Range: 0..1]
    void SetMatchWidthOrHeight(float m);
    // The effective factor: the root canvas's, for the current screen size
    // (Input::screenSize). SetScaleFactor sets the ConstantPixelSize factor.
    float scaleFactor() const;
    void SetScaleFactor(float f);  // [Limit: > 0]

    // Whether the root rectangle covers only the screen's safe area (above).
    bool fitSafeArea() const { return fitSafeArea_; }
    void SetFitSafeArea(bool on);
    // The screen's insets, for every canvas from the next layout on (all
    // canvases are laid out again at once). Negative values count as 0.
    static void SetSafeAreaInsets(const SafeAreaInsets& insets);
    static SafeAreaInsets safeAreaInsets();
    // The part of a `screen`-sized screen left by the insets, in pixels from
    // the bottom left (x, y, width, height); never smaller than 1 x 1.
    static Vec4 SafeAreaOf(const Vec2& screen);

    bool isRootCanvas() const;
    // The outermost canvas above (or this one).
    const Canvas* rootCanvas() const;
    // The camera that screen positions go through: worldCamera for a root
    // ScreenSpaceCamera canvas that has one, else nullptr (overlay).
    Camera* eventCamera() const;

    // Scale factor for a screen under ScaleWithScreenSize.
    static float ScaleForScreen(const Vec2& screen, const Vec2& reference, float match);

    // Lays out every enabled root canvas and everything below it for the
    // current screen (Input::screenSize), as the interface pass does before
    // each frame's pointer events; elements with a portrait layout switch
    // first. Callers that measure the interface between frames call it too.
    static void LayOutAll();

    // Lays the canvas's root rectangle over a screen of `screen` pixels: its
    // size, position and scale. Called by the interface pass every frame.
    void LayOutRoot(const Vec2& screen);

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    // Lays an enabled root canvas out again after a setting changed.
    void Refresh();

    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera_;
    float planeDistance_ = 100;
    int sortingOrder_ = 0;
    ScaleMode scaleMode_ = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution_{1080, 1920};
    float match_ = 0;
    float constantScale_ = 1;
    bool fitSafeArea_ = false;
};

}  // namespace engine::ui
