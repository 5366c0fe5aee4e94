#pragma once
// Builds a joystick in code, with the game's look: a translucent disc with a
// rim for the base and a solid knob. Scenes may author the same tree by hand;
// tools, tests and code-built scenes use this.

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/joystick_variants.h"

namespace game {

struct JoystickLayout {
    // The touch area, inside the parent's rectangle (a canvas or a panel).
    engine::Vec2 anchor{0.18f, 0.25f};  // [Range: 0..1 of the parent]
    engine::Vec2 position{0, 0};        // [Units: interface units] from the anchor
    engine::Vec2 areaSize{520, 520};    // [Units: interface units]
    float baseDiameter = 260;           // [Units: interface units]
    float knobDiameter = 112;
    engine::Color baseColor{1, 1, 1, 0.22f};
    engine::Color rimColor{1, 1, 1, 0.55f};
    engine::Color knobColor{1, 1, 1, 0.85f};
};

// Makes the area (an invisible image that catches the pointer), the base and
// the knob below `parent`, and adds a joystick of type T to the area.
template <class T = FixedJoystick>
T* BuildJoystick(engine::GameObject& parent, const JoystickLayout& layout = {});

// The tree without the component: the area object, and the base's and knob's
// objects through the out parameters.
engine::GameObject* BuildJoystickTree(engine::GameObject& parent, const JoystickLayout& layout,
                                      engine::GameObject*& base, engine::GameObject*& knob);

template <class T>
T* BuildJoystick(engine::GameObject& parent, const JoystickLayout& layout) {
    engine::GameObject* base = nullptr;
    engine::GameObject* knob = nullptr;
    engine::GameObject* area = BuildJoystickTree(parent, layout, base, knob);
    T* j = area->AddComponent<T>();
    j->background = base->GetComponent<engine::ui::RectTransform>();
    j->handle = knob->GetComponent<engine::ui::RectTransform>();
    return j;
}

}  // namespace game
