// Colour and texture without lighting (markers, sky cards, debug shapes).
#include "engine/unlit.glsl"
