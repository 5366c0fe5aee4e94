#pragma once
// Private to game/fog: the fog manager's steps that need the render module.
// (The render and physics modules both name types Bounds and Ray, so no file
// includes both: the manager's physics steps live in fog_manager_blockers.cpp,
// its render steps in fog_plane_material.cpp.)

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/gpu/material.h"

namespace game::fogimpl {

// The plane's renderer's own material (a copy the plane alone uses), or null
// when the plane has no MeshRenderer.
std::shared_ptr<engine::Material> FogPlaneMaterial(engine::GameObject& plane);

}  // namespace game::fogimpl
