// The fog query: reads texel TexPosition of the final mask (Input) and writes
// Result's one 32-bit element: all bits set when the texel is fog (red below
// 0.5), 0 when it is seen. A position outside the mask answers fog and reads
// nothing.
#pragma kernel CSFogCheck 1 1 1

layout(binding = 0) uniform highp sampler2D Input;
layout(std430, binding = 0) writeonly buffer Result {
    uint boolValue;
};

uniform vec4 TexPosition;

void CSFogCheck() {
    vec2 t = floor(TexPosition.xy);
    ivec2 size = textureSize(Input, 0);
    bool fog = true;
    if (t.x >= 0.0 && t.y >= 0.0 && t.x < float(size.x) && t.y < float(size.y))
        fog = texelFetch(Input, ivec2(t), 0).r < 0.5;
    boolValue = fog ? 0xffffffffu : 0u;
}
