/*
 * Builds the object tree of a joystick: the touch area under the parent, the base disc under the
 * area, and the rim and knob under the base. The layout places the area, while the round parts sit
 * at the centre of what they hang from, so moving the base carries the rim and knob along. The
 * header's template calls this first, then wires its component to the base and knob returned here.
 */
#include "game/ui/joystick_builder.h"

#include <memory>
#include <string>

#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"

namespace game {

namespace {
using engine::GameObject;
using engine::Vec2;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Sprite;

GameObject* Round(GameObject& parent, const char* name, float diameter,
                  std::shared_ptr<Sprite> sprite, const engine::Color& color) {
    GameObject* go = parent.CreateChild(name);
    auto* rt = go->AddComponent<RectTransform>();
    // With both anchors on one point they span nothing, so the size delta is the part's whole
    // size: a diameter of 112 gives 112 units whatever the parent measures.
    rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt->SetSizeDelta({diameter, diameter});
    auto* img = go->AddComponent<Image>();
    img->SetSprite(std::move(sprite));
    img->SetColor(color);
    // Only the area catches the pointer, so a touch anywhere on it steers.
    img->SetRaycastTarget(false);
    return go;
}
}  // namespace

GameObject* BuildJoystickTree(GameObject& parent, const JoystickLayout& layout, GameObject*& base,
                              GameObject*& knob) {
    GameObject* area = parent.CreateChild("Joystick");
    auto* rt = area->AddComponent<RectTransform>();
    rt->SetAnchors(layout.anchor, layout.anchor);
    rt->SetSizeDelta(layout.areaSize);
    rt->SetAnchoredPosition(layout.position);
    // Alpha 0 leaves the image unseen but present, because the area needs a graphic to receive
    // touches.
    area->AddComponent<Image>()->SetColor({1, 1, 1, 0});

    base =
        Round(*area, "Background", layout.baseDiameter, Sprite::Find("Circle"), layout.baseColor);
    // A thin rim reads as the joystick's edge without hiding the scene below.
    Round(*base, "Rim", layout.baseDiameter,
          Sprite::MakeShape(engine::ui::SpriteShape::Ring, 0.06f), layout.rimColor);
    knob = Round(*base, "Handle", layout.knobDiameter, Sprite::Find("Circle"), layout.knobColor);
    return area;
}

}  // namespace game
