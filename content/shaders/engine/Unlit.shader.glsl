// Colour and texture without lighting (markers, sky cards, debug shapes).
#include "engine/frame.glsl"

uniform vec4 _Color;
uniform sampler2D _MainTex;

#ifdef VERTEX
layout(location = 0) out vec2 vUv;
layout(location = 1) out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor * iColor;
    gl_Position = zr_ViewProj * (zrModel() * vec4(aPosition, 1.0));
}
#endif

#ifdef FRAGMENT
layout(location = 0) in vec2 vUv;
layout(location = 1) in vec4 vColor;
layout(location = 0) out vec4 outColor;
void main() {
    outColor = _Color * vColor * texture(_MainTex, vUv);
}
#endif
