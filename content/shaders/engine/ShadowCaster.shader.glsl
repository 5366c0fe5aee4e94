// Depth of shadow casters as the main light sees them.
#include "engine/frame.glsl"

#ifdef VERTEX
void main() {
    gl_Position = zr_ViewProj * (zrModel() * vec4(aPosition, 1.0));
}
#endif

#ifdef FRAGMENT
void main() {}
#endif
