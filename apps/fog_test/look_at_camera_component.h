#pragma once
// Fog test bench: turns a label or sprite to face the main camera every frame
// (its forward is the direction from the camera to it), keeping its local x
// and z angles and taking 180 degrees for y.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace fog_test {

class LookAtCameraComponent : public engine::Component {
  public:
    engine::Ref<engine::GameObject>
        m_MainCamera;  // the main camera's object, found on the first frame

    void Start() override;
    void Update() override;
};

}  // namespace fog_test
