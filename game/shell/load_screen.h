#pragma once
// The loading cover shown from launch until the first scene has loaded.

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game {

class LoadScreen : public engine::Component {
  public:
    // Set when the component is constructed, not when it wakes.
    static engine::Ref<LoadScreen> Instance;
    LoadScreen();
    void Hide();  // deactivates the cover's object
};

}  // namespace game
