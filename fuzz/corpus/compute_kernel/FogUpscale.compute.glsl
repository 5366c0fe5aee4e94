// The upscale pass: every texel of Result (4 x ResolutionX by 4 x ResolutionY)
// takes the texel of Input (ResolutionX by ResolutionY) at its position divided
// by 4, unfiltered; the blur that follows the fading smooths the steps.
#pragma kernel CSUpscale 8 8 1

layout(rgba8, binding = 0) uniform writeonly highp image2D Result;
layout(binding = 0) uniform highp sampler2D Input;

uniform int ResolutionX;
uniform int ResolutionY;

void CSUpscale() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(Result);
    if (p.x >= size.x || p.y >= size.y) return;
    ivec2 last = min(ivec2(ResolutionX, ResolutionY), textureSize(Input, 0)) - 1;
    if (last.x < 0 || last.y < 0) return;
    imageStore(Result, p, texelFetch(Input, min(p / 4, last), 0));
}
