#pragma once
// Registers the animation components by name ("Animator", "Skeleton",
// "LegacyAnimation", "SpringBone", "StickFigure") so scene files can create them
// and Instantiate can copy them. Safe to call more than once; the components'
// constructors call it too.

namespace engine {

void RegisterAnimationTypes();

}  // namespace engine
