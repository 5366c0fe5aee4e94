#pragma once
// The render parts of the fog test bench, kept apart from its physics code
// (the render and physics modules both name types
// Bounds and Ray).

#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine {
class MeshRenderer;
}  // namespace engine

namespace game {
class FogHideComponent;
}  // namespace game

namespace fog_test {

// Mesh renderers of the shared primitives with the "Standard" shader, tinted.
engine::MeshRenderer* AddBox(engine::GameObject& o, const engine::Color& c);
engine::MeshRenderer* AddSphere(engine::GameObject& o, const engine::Color& c);
engine::MeshRenderer* AddCapsule(engine::GameObject& o, const engine::Color& c);
// An unlit quad (a sign facing the camera).
engine::MeshRenderer* AddQuad(engine::GameObject& o, const engine::Color& c);
// The fog plane: the 10 x 10 plane mesh with the "FogPlane" shader, no shadows.
engine::MeshRenderer* AddFogPlaneRenderer(engine::GameObject& o);
void AddRendererToHide(game::FogHideComponent& hide, engine::MeshRenderer* renderer);
void AddCamera(engine::GameObject& o);
void AddLight(engine::GameObject& o);

}  // namespace fog_test
