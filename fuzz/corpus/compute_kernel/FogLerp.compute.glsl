// The fading pass: every texel of the kept fog (Result) moves towards the texel
// of Input at the same position by DeltaTime (the elapsed game time times the
// fading speed) of the full range: linear, in steps of 1/1024, which a 16-bit
// float holds exactly in 0..1, so every back end keeps the same values. With
// DissapearVision false a texel only moves towards seen (red up), so the parts
// of the map once seen stay seen; with it true it follows Input both ways.
//
// Result is read and written as one image. OpenGL ES 3.1 allows that only for
// r32f, r32i and r32ui images; a GLES build keeps the fog in r32f there.
#pragma kernel CSLerp 8 8 1

layout(rgba16f, binding = 0) uniform highp image2D Result;
layout(binding = 0) uniform highp sampler2D Input;

uniform float DeltaTime;
uniform bool DissapearVision;

int ToSteps(float v) {
    return clamp(int(floor(v * 1024.0 + 0.5)), 0, 1024);
}

void CSLerp() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(Result);
    if (p.x >= size.x || p.y >= size.y) return;
    int kept = ToSteps(imageLoad(Result, p).r);
    int target = kept;
    ivec2 inSize = textureSize(Input, 0);
    if (p.x < inSize.x && p.y < inSize.y) target = ToSteps(texelFetch(Input, p, 0).r);
    if (!DissapearVision) target = max(target, kept);
    int stepSize = int(clamp(DeltaTime, 0.0, 1.0) * 1024.0);
    int next = kept + clamp(target - kept, -stepSize, stepSize);
    float v = float(next) / 1024.0;
    imageStore(Result, p, vec4(v, v, v, 1.0));
}
