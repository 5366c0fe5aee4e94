/*
 * Makes the animation components creatable by name; the flag is set before the registrations, so a
 * call that arrives while they run returns at once.
 */
#include "engine/anim/anim_types.h"

#include "engine/anim/animator.h"
#include "engine/anim/legacy_animation.h"
#include "engine/anim/rig_builder.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/spring_bone.h"
#include "engine/core/reflect.h"

namespace engine {

void RegisterAnimationTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    TypeRegistry::Register<Animator>("Animator");
    TypeRegistry::Register<Skeleton>("Skeleton");
    TypeRegistry::Register<LegacyAnimation>("LegacyAnimation");
    TypeRegistry::Register<SpringBone>("SpringBone");
    TypeRegistry::Register<StickFigure>("StickFigure");
}

}  // namespace engine
