#pragma once
// Registers the render components by name ("MeshRenderer", "Camera", "Light")
// so scene files can create them and Instantiate can copy them. Safe to call
// more than once; the components' constructors call it too.

namespace engine {

void RegisterRenderTypes();

}  // namespace engine
