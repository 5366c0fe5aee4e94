// The fog pass: one texel per cell of the map, written 1 (seen) or 0 (fog) in
// red, green and blue, alpha 1. The fog's convention everywhere (upscale,
// fading, blur, query, fog plane): the red channel carries how much of a cell
// is seen, 0 fog, 1 seen; a texel is "in fog" below 0.5.
//
// A cell is seen when some vision point is within range of it and the way from
// the point's cell to it is open. Range is measured on the ground (X, Z) from
// the centre of the point's cell to the centre of this cell. The way is the
// DDA walk (Amanatides and Woo) from cell centre to cell centre, in exact
// integer steps: every cell the straight line passes through, where a cell of
// CollisionMask above 0.5 closes it. The point's own cell and the target cell
// do not close it (a wall cell is seen when it can be reached); where the line
// passes exactly through a corner, the corner is closed only when both cells
// beside it are blocked. Cells outside the map are open.
//
// The map's lower corner is WorldPosition.xz - floor(Size / 2): the fog
// manager halves its map size as integers, and so does this pass.
//
// The CPU back end (game/fog/fog_cpu_kernels.cpp) runs the same steps.
#pragma kernel CSFogOfWar 8 8 1

layout(rgba8, binding = 0) uniform writeonly highp image2D Result;
layout(binding = 0) uniform highp sampler2D CollisionMask;
// One vec4 per vision point: x the range in world units, yzw the world position.
layout(std430, binding = 0) readonly buffer VisionPoints {
    vec4 points[];
};

uniform float CellSize;
uniform vec4 WorldPosition;
uniform vec4 Size;
uniform int VisionPointCount;

const int kMaxCellDistance = 16384;

bool Blocked(ivec2 c, ivec2 size) {
    if (c.x < 0 || c.y < 0 || c.x >= size.x || c.y >= size.y) return false;
    return texelFetch(CollisionMask, c, 0).r > 0.5;
}

bool SightIsClear(ivec2 from, ivec2 to, ivec2 size) {
    ivec2 d = abs(to - from);
    ivec2 s = sign(to - from);
    ivec2 c = from;
    int ix = 0;
    int iy = 0;
    while (ix < d.x || iy < d.y) {
        int ex = (1 + 2 * ix) * d.y;
        int ey = (1 + 2 * iy) * d.x;
        if (ex < ey) {
            c.x += s.x;
            ix += 1;
        } else if (ex > ey) {
            c.y += s.y;
            iy += 1;
        } else {
            if (Blocked(ivec2(c.x + s.x, c.y), size) && Blocked(ivec2(c.x, c.y + s.y), size))
                return false;
            c += s;
            ix += 1;
            iy += 1;
        }
        if (c == to) return true;
        if (Blocked(c, size)) return false;
    }
    return true;
}

void CSFogOfWar() {
    ivec2 cell = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(Result);
    if (cell.x >= size.x || cell.y >= size.y) return;
    ivec2 maskSize = textureSize(CollisionMask, 0);
    vec2 corner = WorldPosition.xz - floor(Size.xy * 0.5);
    float cs2 = CellSize * CellSize;
    int count = clamp(VisionPointCount, 0, points.length());
    bool seen = false;
    for (int i = 0; i < count && !seen; ++i) {
        vec4 p = points[i];
        ivec2 from = ivec2(clamp(floor((vec2(p.y, p.w) - corner) / CellSize), -1.0e6, 1.0e6));
        ivec2 d = cell - from;
        if (abs(d.x) > kMaxCellDistance || abs(d.y) > kMaxCellDistance) continue;
        float d2 = float(d.x * d.x + d.y * d.y);
        if (d2 * cs2 <= p.x * p.x && SightIsClear(from, cell, maskSize)) seen = true;
    }
    float v = seen ? 1.0 : 0.0;
    imageStore(Result, cell, vec4(v, v, v, 1.0));
}
