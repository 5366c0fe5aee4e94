#include "game/ui/ui_types.h"

#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "game/ui/fps.h"
#include "game/ui/joystick_variants.h"

namespace game {

namespace {
// Keys steer the joystick in its Update; the player reads it in its own.
constexpr int kJoystickOrder = -100;
}  // namespace

void RegisterUiTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    using engine::Runtime;
    using engine::TypeRegistry;
    TypeRegistry::Register<FixedJoystick>("FixedJoystick");
    TypeRegistry::Register<FloatingJoystick>("FloatingJoystick");
    TypeRegistry::Register<DynamicJoystick>("DynamicJoystick");
    TypeRegistry::Register<VariableJoystick>("VariableJoystick");
    TypeRegistry::Register<FPS>("FPS");
    Runtime::SetExecutionOrder<FixedJoystick>(kJoystickOrder);
    Runtime::SetExecutionOrder<FloatingJoystick>(kJoystickOrder);
    Runtime::SetExecutionOrder<DynamicJoystick>(kJoystickOrder);
    Runtime::SetExecutionOrder<VariableJoystick>(kJoystickOrder);
}

}  // namespace game
