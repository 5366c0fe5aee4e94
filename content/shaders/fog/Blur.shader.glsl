// The fog manager's blur: one full-screen pass reads _MainTex and writes a
// 3 x 3 binomial blur of it (weights 1 2 1 / 2 4 2 / 1 2 1, sixteenths; edges
// clamped), texel for texel, source and target of the same size. All four
// channels are blurred. The multiplications are by powers of two, so the CPU
// back end's copy of this filter (game/fog/fog_blur.cpp) adds the same numbers
// in the same order.
#pragma ztest Off
#pragma zwrite Off
#pragma cull Off
#include "engine/fullscreen.glsl"

#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
in vec2 vUv;
layout(location = 0) out vec4 outColor;

vec4 At(ivec2 p, ivec2 size) {
    return texelFetch(_MainTex, clamp(p, ivec2(0), size - 1), 0);
}

vec4 Row(ivec2 p, ivec2 size) {
    return At(p + ivec2(-1, 0), size) + 2.0 * At(p, size) + At(p + ivec2(1, 0), size);
}

void main() {
    ivec2 size = textureSize(_MainTex, 0);
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 sum = Row(p + ivec2(0, -1), size) + 2.0 * Row(p, size) + Row(p + ivec2(0, 1), size);
    outColor = sum * 0.0625;
}
#endif
