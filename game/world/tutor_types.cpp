/*
 * Puts TutorTrigger in the type registry under the name RegisterWorldTypes also gives it.
 */
#include "game/world/tutor_types.h"

#include "engine/core/reflect.h"
#include "game/world/tutor_trigger.h"

namespace game {

void RegisterTutorTypes() {
    engine::TypeRegistry::Register<TutorTrigger>("TutorTrigger");
}

}  // namespace game
