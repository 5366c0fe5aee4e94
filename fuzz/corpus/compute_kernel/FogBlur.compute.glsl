// The compute blur: smooths Result in place, one texel per group. Groups run
// in any order, so a texel must never read a neighbour that the same dispatch
// writes: each dispatch smooths one colour of a checkerboard, reading only the
// four neighbours of the other colour (centre 1/2, each neighbour 1/8, edges
// clamped), and the colour alternates from dispatch to dispatch. The colour of
// a dispatch is kept in the alpha channel, which every texel flips (the fog's
// textures start with alpha 1 everywhere); red, green and blue all get the
// smoothed red. Two dispatches smooth every texel once.
#pragma kernel CSBlur 1 1 1

layout(rgba16f, binding = 0) uniform highp image2D Result;

float RedAt(ivec2 p, ivec2 size) {
    return imageLoad(Result, clamp(p, ivec2(0), size - 1)).r;
}

void CSBlur() {
    ivec2 p = ivec2(gl_WorkGroupID.xy);
    ivec2 size = imageSize(Result);
    if (p.x >= size.x || p.y >= size.y) return;
    vec4 c = imageLoad(Result, p);
    int parity = c.a < 0.5 ? 1 : 0;
    float v = c.r;
    if (((p.x + p.y + parity) & 1) == 0) {
        float n = RedAt(p + ivec2(0, 1), size);
        float s = RedAt(p + ivec2(0, -1), size);
        float e = RedAt(p + ivec2(1, 0), size);
        float w = RedAt(p + ivec2(-1, 0), size);
        v = 0.5 * c.r + 0.125 * ((n + s) + (e + w));
    }
    imageStore(Result, p, vec4(v, v, v, parity == 1 ? 1.0 : 0.0));
}
