// The fog plane: a flat mesh over the level showing the fog manager's final
// mask (_MainTex) tinted with _Color. The mask's red channel is how much of a
// place is seen (0 fog, 1 seen), so the plane draws _Color with its alpha
// scaled by 1 - red: opaque where nothing is seen, clear where it is. The
// plane's texture coordinates run with world X and Z over the map.
#pragma queue Transparent
#pragma blend AlphaBlend
#pragma zwrite Off
#pragma cull Off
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
    float seen = clamp(texture(_MainTex, vUv).r, 0.0, 1.0);
    vec4 tint = _Color * vColor;
    outColor = vec4(tint.rgb, tint.a * (1.0 - seen));
}
#endif
