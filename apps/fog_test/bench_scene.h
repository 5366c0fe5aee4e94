#pragma once
// The fog test bench "FogTest", built in code: a 128 x 128 ground with a nav
// mesh, a few walls that block sight, a unit that walks where the pointer
// clicks and sees 12 units far, a top-down camera rig that zooms with the
// wheel and scrolls at the screen borders, two enemies hidden while in fog,
// the fog manager with its plane, and three buttons that place a vision
// source, a wall or an enemy at the unit. The program `fog_test` runs it.
//
// Its shader set and templates are made in code too (the asset
// "FogTestShaders", the templates "FogTestVision", "FogTestWall" and
// "FogTestEnemy"), once per runtime.

#include <string>

#include "engine/core/scene.h"

namespace fog_test {

inline constexpr const char* kFogTestSceneName = "FogTest";

// Fills `scene` (not loaded yet) with the bench. False with `error` set when
// its parts cannot be made.
bool BuildFogTestScene(engine::Scene& scene, std::string& error);

// Registers what the bench's scene needs by name: the engine's and the fog's
// types, the bench's components "DemoSpawner", "CameraMovement",
// "MovementComponent", "LookAtCameraComponent", and the scene "FogTest".
// Safe to call more than once.
void RegisterBenchTypes();

}  // namespace fog_test
