#pragma once
// The seedable random source behind all game randomness.

#include <cstdint>
#include <random>

#include "engine/core/math.h"

namespace engine {

class Random {
  public:
    static void InitState(uint64_t seed);
    // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    static float value();  // [0, 1]
    static Vec3 insideUnitSphere();
    static Vec2 insideUnitCircle();
    static std::mt19937_64& Engine();
};

}  // namespace engine
