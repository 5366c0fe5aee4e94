#pragma once
// The values that pass between the fog's CPU side and its programs, in their
// GPU byte layout (little-endian, IEEE-754 single-precision floats).

#include <cstdint>
#include <string>

#include "engine/core/math.h"

namespace game {

// A vision source's range and world position: one 16-byte element of the fog
// pass's vision buffer (bytes 0-3 the range, 4-15 x, y, z).
struct VisionPoint {
    float m_Range = 0;                 // [Units: world units] the radius of sight
    engine::Vec3 m_Position{0, 0, 0};  // world position of the source
};
static_assert(sizeof(VisionPoint) == 16, "VisionPoint is one 16-byte buffer element");

// The fog query's 4-byte answer. Made from a boolean, boolValue is 0 or 1; read
// as a boolean it is true only for 255 (the GPU writes a 32-bit value with all
// bits set for "true").
struct blittableboolean {
    uint8_t boolValue = 0;
    uint8_t padding1 = 0;
    uint8_t padding2 = 0;
    uint8_t padding3 = 0;

    static blittableboolean FromBool(bool value) {
        return {static_cast<uint8_t>(value ? 1 : 0), 0, 0, 0};
    }
    bool AsBool() const { return boolValue == 255; }
    explicit operator bool() const { return AsBool(); }
    // "true" when boolValue is 255, "false" otherwise.
    std::string ToString() const { return AsBool() ? "true" : "false"; }
};
static_assert(sizeof(blittableboolean) == 4, "blittableboolean is one 4-byte buffer element");

}  // namespace game
