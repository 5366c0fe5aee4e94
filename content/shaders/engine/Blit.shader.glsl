// Copies _MainTex over the whole target: the default full-screen pass.
#pragma ztest Off
#pragma zwrite Off
#pragma cull Off
#include "engine/fullscreen.glsl"

#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 vUv;
layout(location = 0) out vec4 outColor;
void main() {
    outColor = texture(_MainTex, vUv) * _Color;
}
#endif
