#pragma once
// Tiny worlds shared by the nav tests and benchmarks: rooms with walls and
// doorways, described once as boxes and turned either into a triangle soup or
// into a scene of box colliders (floors on "Ground", walls on "Default").

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_geometry.h"
#include "engine/physics/collider.h"

namespace navtest {

using engine::Vec3;

constexpr float kWallHeight = 3.0f;
constexpr float kWallThickness = 0.2f;
constexpr float kDoorWidth = 2.0f;

struct Slab {
    Vec3 min, max;
    bool floor;  // walkable floor, else a wall
};
using Layout = std::vector<Slab>;

inline void AddFloor(Layout& l, float x0, float z0, float x1, float z1) {
    l.push_back({{x0, -0.2f, z0}, {x1, 0, z1}, true});
}
// A wall along X at `z` from x0 to x1, or along Z at `x` from z0 to z1.
inline void AddWallX(Layout& l, float x0, float x1, float z) {
    l.push_back(
        {{x0, 0, z - kWallThickness / 2}, {x1, kWallHeight, z + kWallThickness / 2}, false});
}
inline void AddWallZ(Layout& l, float z0, float z1, float x) {
    l.push_back(
        {{x - kWallThickness / 2, 0, z0}, {x + kWallThickness / 2, kWallHeight, z1}, false});
}

// Two 10 m rooms side by side along +X: room A x 0..10, room B x 10..20, both
// z 0..10, floor at y = 0. The wall between them has a 2 m doorway at z 4..6.
// Room C (x 30..40, z 0..10) is walled all round, with no way in.
inline Vec3 RoomACenter() {
    return {5, 0, 5};
}
inline Vec3 RoomBCenter() {
    return {15, 0, 5};
}
inline Vec3 RoomCCenter() {
    return {35, 0, 5};
}
inline Vec3 DoorwayAB() {
    return {10, 0, 5};
}

inline Layout TwoRoomsAndAClosedRoomLayout() {
    Layout l;
    AddFloor(l, 0, 0, 20, 10);
    AddFloor(l, 30, 0, 40, 10);
    AddWallX(l, 0, 20, 0);
    AddWallX(l, 0, 20, 10);
    AddWallZ(l, 0, 10, 0);
    AddWallZ(l, 0, 10, 20);
    AddWallZ(l, 0, 5 - kDoorWidth / 2, 10);
    AddWallZ(l, 5 + kDoorWidth / 2, 10, 10);
    AddWallX(l, 30, 40, 0);
    AddWallX(l, 30, 40, 10);
    AddWallZ(l, 0, 10, 30);
    AddWallZ(l, 0, 10, 40);
    return l;
}

// A level of n x n rooms of `size` metres (x and z from 0 to n * size). Doors
// (2 m doorways) join the rooms as a maze: a spanning tree drawn by a seeded
// walk, so the way from one corner to the other winds through most rooms, plus
// `extraDoors` shortcuts. `doorways`, when given, gets the doorways' centres
// (floor height) and whether each lies in a wall along Z.
struct Doorway {
    Vec3 center;
    bool alongZ;
};
inline Layout GridLevelLayout(int n = 6, float size = 12, int extraDoors = 5, uint32_t seed = 7,
                              std::vector<Doorway>* doorways = nullptr) {
    Layout l;
    const float side = n * size;
    AddFloor(l, 0, 0, side, side);
    AddWallX(l, 0, side, 0);
    AddWallX(l, 0, side, side);
    AddWallZ(l, 0, side, 0);
    AddWallZ(l, 0, side, side);
    // door[e]: internal wall e has a doorway. Walls between (i, j)-(i+1, j) come
    // first (index j * (n - 1) + i), then (i, j)-(i, j+1).
    const int vertical = (n - 1) * n;
    std::vector<bool> door(2 * vertical, false), seen(n * n, false);
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    std::vector<int> stack{0};
    seen[0] = true;
    while (!stack.empty()) {
        const int room = stack.back(), i = room % n, j = room / n;
        int options[4][2], count = 0;  // neighbour, wall
        if (i > 0 && !seen[room - 1])
            options[count][0] = room - 1, options[count++][1] = j * (n - 1) + i - 1;
        if (i < n - 1 && !seen[room + 1])
            options[count][0] = room + 1, options[count++][1] = j * (n - 1) + i;
        if (j > 0 && !seen[room - n])
            options[count][0] = room - n, options[count++][1] = vertical + (j - 1) * n + i;
        if (j < n - 1 && !seen[room + n])
            options[count][0] = room + n, options[count++][1] = vertical + j * n + i;
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const int pick = static_cast<int>(next() % count);
        door[options[pick][1]] = true;
        seen[options[pick][0]] = true;
        stack.push_back(options[pick][0]);
    }
    for (int k = 0; k < extraDoors; ++k) door[next() % door.size()] = true;
    const float half = kDoorWidth / 2;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n - 1; ++i) {  // wall at x = (i + 1) * size across room row j
            const float x = (i + 1) * size, z0 = j * size, z1 = z0 + size, zc = z0 + size / 2;
            if (door[j * (n - 1) + i]) {
                AddWallZ(l, z0, zc - half, x);
                AddWallZ(l, zc + half, z1, x);
                if (doorways) doorways->push_back({{x, 0, zc}, true});
            } else {
                AddWallZ(l, z0, z1, x);
            }
        }
    for (int j = 0; j < n - 1; ++j)
        for (int i = 0; i < n; ++i) {  // wall at z = (j + 1) * size across room column i
            const float z = (j + 1) * size, x0 = i * size, x1 = x0 + size, xc = x0 + size / 2;
            if (door[vertical + j * n + i]) {
                AddWallX(l, x0, xc - half, z);
                AddWallX(l, xc + half, x1, z);
                if (doorways) doorways->push_back({{xc, 0, z}, false});
            } else {
                AddWallX(l, x0, x1, z);
            }
        }
    return l;
}

inline engine::NavGeometry ToGeometry(const Layout& l) {
    engine::NavGeometry g;
    for (const Slab& s : l)
        g.AddBounds(s.min, s.max,
                    s.floor ? engine::NavSurfaceKind::Walkable : engine::NavSurfaceKind::Obstacle);
    return g;
}

inline engine::NavGeometry TwoRoomsAndAClosedRoom() {
    return ToGeometry(TwoRoomsAndAClosedRoomLayout());
}

// One static box collider per slab (the layer table must be loaded).
inline void BuildScene(engine::Scene& scene, const Layout& l) {
    int k = 0;
    for (const Slab& s : l) {
        engine::GameObject* o =
            scene.CreateObject((s.floor ? "Floor_" : "Wall_") + std::to_string(k++));
        o->SetLayer(engine::Layers::NameToLayer(s.floor ? "Ground" : "Default"));
        o->transform().SetPosition((s.min + s.max) * 0.5f);
        o->AddComponent<engine::BoxCollider>()->SetSize(s.max - s.min);
    }
}

}  // namespace navtest
