/*
 * Draws textures, glyphs and plain shapes with one shader, so that quads of different kinds need
 * only different vertex data. The vertex stage turns pixel positions into clip space and hands the
 * rest on unchanged; the fragment stage first drops what lies outside the clip box, then what the
 * fill leaves empty, and last computes the shape's coverage and colour. Depth test and depth
 * writes are off, so the order in which quads are drawn decides which is on top. Attribute
 * locations 0 to 7 and the uniform names are the contract with the code that feeds it.
 */
#pragma once
// Private to engine/ui: the interface shader's source, in the engine's shader
// file format (both stages, VERTEX / FRAGMENT).

namespace engine::ui {

inline constexpr const char* kUiShaderSource = R"glsl(
#pragma queue Transparent
#pragma blend AlphaBlend
#pragma zwrite Off
#pragma ztest Off
#pragma cull Off

// Shapes: 0 texture, 1 rect, 2 rounded rect, 3 circle, 4 ring, 5 star, 6 glyph.
// Fill: x method (0 none, 1 horizontal, 2 vertical, 3 radial), y amount,
// z origin, w clockwise.

#ifdef VERTEX
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec2 aSize;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aShape;
layout(location = 6) in vec4 aFill;
layout(location = 7) in vec4 aClip;

uniform vec4 _Screen;  // xy: the layout's screen size in pixels

out vec2 vPos;
out vec2 vUv;
out vec2 vLocal;
out vec2 vSize;
out vec4 vColor;
out vec4 vShape;
out vec4 vFill;
out vec4 vClip;

void main() {
    vPos = aPos;
    vUv = aUv;
    vLocal = aLocal;
    vSize = aSize;
    vColor = aColor;
    vShape = aShape;
    vFill = aFill;
    vClip = aClip;
    vec2 ndc = aPos / _Screen.xy * 2.0 - 1.0;
    gl_Position = vec4(ndc, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 vPos;
in vec2 vUv;
in vec2 vLocal;
in vec2 vSize;
in vec4 vColor;
in vec4 vShape;
in vec4 vFill;
in vec4 vClip;

uniform sampler2D _MainTex;

layout(location = 0) out vec4 fragColor;

const float kTau = 6.28318530718;

float RoundBox(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// Five-pointed star pointing up, outer radius r, inner radius r * inner.
float Star(vec2 p, float r, float inner) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-0.809016994375, -0.587785252292);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = inner * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

void main() {
    if (vPos.x < vClip.x || vPos.y < vClip.y || vPos.x >= vClip.z || vPos.y >= vClip.w) discard;

    int method = int(vFill.x + 0.5);
    if (method > 0) {
        float amount = vFill.y;
        int origin = int(vFill.z + 0.5);
        if (method == 1) {
            float t = origin == 0 ? vLocal.x : 1.0 - vLocal.x;
            if (t > amount) discard;
        } else if (method == 2) {
            float t = origin == 0 ? vLocal.y : 1.0 - vLocal.y;
            if (t > amount) discard;
        } else {
            vec2 c = vLocal * 2.0 - 1.0;
            vec2 d = origin == 0 ? vec2(0.0, -1.0)
                   : origin == 1 ? vec2(1.0, 0.0)
                   : origin == 2 ? vec2(0.0, 1.0)
                                 : vec2(-1.0, 0.0);
            // Angle turned clockwise from the origin's direction (y up).
            float a = atan(d.y * c.x - d.x * c.y, dot(d, c));
            if (a < 0.0) a += kTau;
            if (vFill.w < 0.5 && a > 0.0) a = kTau - a;
            if (a > amount * kTau) discard;
        }
    }

    int kind = int(vShape.x + 0.5);
    vec2 halfSize = vSize * 0.5;
    vec2 p = (vLocal - 0.5) * vSize;  // pixels from the centre
    float coverage = 1.0;
    vec4 tex = vec4(1.0);
    if (kind == 0) {
        tex = texture(_MainTex, vUv);
    } else if (kind == 6) {
        tex = vec4(1.0, 1.0, 1.0, texture(_MainTex, vUv).r);
    } else if (kind == 2) {
        float r = min(vShape.y, min(halfSize.x, halfSize.y));
        coverage = clamp(0.5 - RoundBox(p, halfSize, r), 0.0, 1.0);
    } else if (kind == 3 || kind == 4) {
        float len = length(p / max(halfSize, vec2(1e-4)));
        float scale = min(halfSize.x, halfSize.y);
        coverage = clamp(0.5 - (len - 1.0) * scale, 0.0, 1.0);
        if (kind == 4) {
            float inner = 1.0 - clamp(vShape.y, 0.0, 1.0);
            coverage *= clamp(0.5 - (inner - len) * scale, 0.0, 1.0);
        }
    } else if (kind == 5) {
        float r = min(halfSize.x, halfSize.y);
        coverage = clamp(0.5 - Star(p, r, clamp(vShape.y, 0.0, 1.0)), 0.0, 1.0);
    }
    vec4 color = vColor * tex;
    color.a *= coverage;
    if (color.a <= 0.0) discard;
    fragColor = color;
}
#endif
)glsl";

}  // namespace engine::ui
