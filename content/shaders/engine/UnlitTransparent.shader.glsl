// Unlit and alpha-blended, drawn after the opaque scene, back to front.
#pragma queue Transparent
#pragma blend AlphaBlend
#pragma zwrite Off
#include "engine/unlit.glsl"
