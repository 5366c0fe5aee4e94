/*
 * Gives drawn elements their shared behaviour: the final colour, lookups of the rectangle and
 * canvas through the owning object, a rectangle hit test and the serialised fields.
 */
#include "engine/ui/graphic.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/ui_types.h"

namespace engine::ui {

Graphic::Graphic() {
    RegisterUiTypes();
}

// Multiplied per channel, alpha included: alpha 0.5 under a tint alpha of 0.5 draws at 0.25.
Color Graphic::drawnColor() const {
    return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a};
}

RectTransform* Graphic::rectTransform() const {
    return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
}

Canvas* Graphic::canvas() const {
    return gameObject() ? gameObject()->GetComponentInParent<Canvas>() : nullptr;
}

// Does not consult raycastTarget_; callers must check it themselves.
bool Graphic::Raycast(const Vec2& screenPoint, const Camera* cam) const {
    const RectTransform* rt = rectTransform();
    return rt && RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, cam);
}

void Graphic::Reflect(Reflector& r) {
    r.Field("color", color_);
    r.Field("raycastTarget", raycastTarget_);
}

}  // namespace engine::ui
