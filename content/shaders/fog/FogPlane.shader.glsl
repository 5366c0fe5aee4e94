// The fog plane: a flat mesh over the level showing the fog manager's final
// mask (_MainTex) tinted with _Color. The mask's red channel is how much of a
// place is seen (0 fog, 1 seen), so the plane draws _Color with its alpha
// scaled by 1 - red: opaque where nothing is seen, clear where it is. The
// plane's texture coordinates run with world X and Z over the map.
#pragma queue Transparent
#pragma blend AlphaBlend
#pragma zwrite Off
#pragma cull Off
#define UNLIT_CUSTOM_FRAGMENT
#include "engine/unlit.glsl"

#ifdef FRAGMENT
void main() {
    float seen = clamp(texture(_MainTex, vUv).r, 0.0, 1.0);
    vec4 tint = _Color * vColor;
    outColor = vec4(tint.rgb, tint.a * (1.0 - seen));
}
#endif
