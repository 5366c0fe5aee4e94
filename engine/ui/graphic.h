#pragma once
// Base of everything an interface draws: a colour, whether it catches the
// pointer, and the quads it hands the interface renderer. A Graphic draws when
// its object is active, the component enabled and it sits below a Canvas;
// children draw over their parents, later siblings over earlier ones.
//
// The drawn colour is color() times tint(): tweens and game code own the
// colour, selectables (buttons) own the tint that shows pressed and disabled.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/ui_mesh.h"

namespace engine {
class Camera;
}  // namespace engine

namespace engine::ui {

class Canvas;
class RectTransform;

class Graphic : public Component {
  public:
    Graphic();

    Color color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    float alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    Color tint() const { return tint_; }
    void SetTint(const Color& c) { tint_ = c; }
    Color drawnColor() const;

    // Takes part in pointer hit tests (even when fully transparent).
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }

    // The element's rectangle; nullptr when the object has none (it then draws nothing).
    RectTransform* rectTransform() const;
    // The nearest enclosing canvas, or nullptr.
    Canvas* canvas() const;

    // True when the screen point falls on this element (its rectangle, through `cam`).
    virtual bool Raycast(const Vec2& screenPoint, const Camera* cam) const;
    // Appends this frame's quads, in the element's own space.
    virtual void PopulateMesh(UiMesh& mesh, const UiBuildContext& ctx) const = 0;

    void Reflect(Reflector& r) override;

  private:
    Color color_{1, 1, 1, 1};
    Color tint_{1, 1, 1, 1};
    bool raycastTarget_ = true;
};

}  // namespace engine::ui
