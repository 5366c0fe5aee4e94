// The body of the unlit shaders: a colour (_Color) times the vertex and
// instance colours times a texture (_MainTex), no lighting. A shader that
// defines UNLIT_CUSTOM_FRAGMENT before including this writes its own fragment
// main() over the same inputs (vUv, vColor) and output (outColor).
#include "engine/frame.glsl"

uniform vec4 _Color;
uniform sampler2D _MainTex;

#ifdef VERTEX
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor * iColor;
    gl_Position = zr_ViewProj * (zrModel() * vec4(aPosition, 1.0));
}
#endif

#ifdef FRAGMENT
in vec2 vUv;
in vec4 vColor;
layout(location = 0) out vec4 outColor;
#ifndef UNLIT_CUSTOM_FRAGMENT
void main() {
    outColor = _Color * vColor * texture(_MainTex, vUv);
}
#endif
#endif
