// Per-frame values the renderer fills for each camera (std140; the engine binds
// the block at 0, as GLSL 3.30 and ES 3.00 have no layout(binding)), and
// the vertex inputs of every mesh draw: per vertex at locations 0..3, per
// instance at 4..8 (the model matrix's columns and a colour).
layout(std140) uniform zr_Frame {
    mat4 zr_ViewProj;
    mat4 zr_ShadowMatrix;    // world to shadow map (xy texture position, z depth, all 0..1)
    vec4 zr_CameraPos;       // xyz world position
    vec4 zr_LightDir;        // xyz towards the light; w 1 when there is a light
    vec4 zr_LightColor;      // rgb linear colour times intensity
    vec4 zr_AmbientSky;      // rgb linear, from above
    vec4 zr_AmbientGround;   // rgb linear, from below
    vec4 zr_ShadowParams;    // x strength, y texel size, z 1 when shadows are on, w 1 for soft
    vec4 zr_ShadowBias;      // x normal offset in world units
};

#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;

// The instance's model matrix. Its bottom row is always (0, 0, 0, 1); the
// renderer keeps flags in the spare slots (row 3 of column 0: receives shadows).
mat4 zrModel() {
    return mat4(vec4(iModel0.xyz, 0.0), vec4(iModel1.xyz, 0.0), vec4(iModel2.xyz, 0.0),
                vec4(iModel3.xyz, 1.0));
}
// Turns an object-space normal into world space: the cofactor matrix equals
// the inverse transpose up to a positive scale (fixed up for mirroring), and
// costs three cross products instead of an inverse per vertex.
vec3 zrWorldNormal(mat4 model, vec3 n) {
    vec3 a = model[0].xyz, b = model[1].xyz, c = model[2].xyz;
    mat3 cofactor = mat3(cross(b, c), cross(c, a), cross(a, b));
    float det = dot(a, cofactor[0]);
    return normalize(cofactor * n) * (det < 0.0 ? -1.0 : 1.0);
}
float zrReceivesShadows() {
    return iModel0.w;
}
#endif

// Authored colours are what the eye should see; lighting happens in linear light.
vec3 zrToLinear(vec3 c) {
    return pow(max(c, vec3(0.0)), vec3(2.2));
}
vec3 zrToDisplay(vec3 c) {
    return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2));
}
