#pragma once
// Registers the nav components by name ("NavMeshSurface", "NavMeshAgent",
// "NavMeshObstacle") so scene files can create them and Instantiate can copy
// them. Safe to call more than once; the components' constructors call it too.

namespace engine {

void RegisterNavTypes();

}  // namespace engine
