// The engine's lit surface: colour (material x renderer x vertex) and texture,
// one directional light with a soft shadow, hemisphere ambient light and a
// gentle highlight. Wrapped diffuse keeps the unlit side from going flat.
#include "engine/frame.glsl"

uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _Glossiness;  // 0 matte .. 1 shiny
uniform sampler2DShadow zr_ShadowMap;

#ifdef VERTEX
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadowPos;
void main() {
    mat4 model = zrModel();
    vec4 world = model * vec4(aPosition, 1.0);
    vec3 n = zrWorldNormal(model, aNormal);
    vWorldPos = world.xyz;
    vNormal = n;
    vUv = aUv;
    vColor = aColor * iColor;
    // Offsetting along the normal keeps lit surfaces from shadowing themselves.
    vec3 shadowWorld = world.xyz + n * zr_ShadowBias.x;
    vShadowPos = zr_ShadowMatrix * vec4(shadowWorld, 1.0);
    vShadowPos.w = zrReceivesShadows();
    gl_Position = zr_ViewProj * world;
}
#endif

#ifdef FRAGMENT
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadowPos;
layout(location = 0) out vec4 outColor;

float ShadowFactor() {
    if (zr_ShadowParams.z < 0.5 || vShadowPos.w < 0.5) return 1.0;
    vec3 p = vShadowPos.xyz;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float t = zr_ShadowParams.y;
    if (zr_ShadowParams.w < 0.5) return texture(zr_ShadowMap, p);
    // 3 x 3 hardware-filtered taps: a soft edge about three texels wide.
    float sum = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += texture(zr_ShadowMap, vec3(p.xy + vec2(float(x), float(y)) * t * 1.25, p.z));
    return sum / 9.0;
}

void main() {
    vec4 tex = texture(_MainTex, vUv);
    vec4 base = _Color * vColor * tex;
    vec3 albedo = zrToLinear(base.rgb);
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;

    vec3 ambient = mix(zr_AmbientGround.rgb, zr_AmbientSky.rgb, n.y * 0.5 + 0.5);
    vec3 lit = ambient;
    vec3 highlight = vec3(0.0);
    if (zr_LightDir.w > 0.5) {
        vec3 l = zr_LightDir.xyz;
        float wrap = 0.25;
        float diffuse = clamp((dot(n, l) + wrap) / (1.0 + wrap), 0.0, 1.0);
        float shadow = mix(1.0, ShadowFactor(), zr_ShadowParams.x);
        lit += zr_LightColor.rgb * diffuse * shadow;
        vec3 v = normalize(zr_CameraPos.xyz - vWorldPos);
        vec3 h = normalize(l + v);
        float gloss = clamp(_Glossiness, 0.0, 1.0);
        float spec = pow(max(dot(n, h), 0.0), mix(8.0, 96.0, gloss)) * (0.04 + 0.5 * gloss);
        highlight = zr_LightColor.rgb * spec * shadow * step(0.0, dot(n, l));
    }
    outColor = vec4(zrToDisplay(albedo * lit + highlight), base.a);
}
#endif
