/*
 * Turns a time fraction into progress along the chosen curve, as plain arithmetic with no state.
 * The two ends are settled first, so the curve formulas see only 0 < t < 1. Apart from the sine,
 * the in-out curves join two halves at 0.5, the second mirroring the first through a u that falls
 * from 1 to 0.
 */
#include "engine/tween/ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

// A NaN `t` fails the t > 0 test as well and gives 0, so it never reaches a curve.
float Evaluate(Ease ease, float t) {
    // The end points are returned as they are: the curves' float round-off
    // must never keep a finished tween a hair short of its end value.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    constexpr float pi = std::numbers::pi_v<float>;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * pi * 0.5f);
        case Ease::OutSine:
            return std::sin(t * pi * 0.5f);
        case Ease::InOutSine:
            return 0.5f * (1.0f - std::cos(pi * t));
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.0f - (1.0f - t) * (1.0f - t);
        // t = 0.25 gives 2 * 0.0625 = 0.125; t = 0.75 gives u = 0.5 and 1 - 0.125 = 0.875, its
        // mirror.
        case Ease::InOutQuad: {
            if (t < 0.5f) return 2.0f * t * t;
            const float u = 2.0f - 2.0f * t;
            return 1.0f - 0.5f * u * u;
        }
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = 2.0f - 2.0f * t;
            return 1.0f - 0.5f * u * u * u;
        }
        case Ease::InCirc:
            return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t));
        case Ease::OutCirc: {
            const float u = t - 1.0f;
            return std::sqrt(std::max(0.0f, 1.0f - u * u));
        }
        case Ease::InOutCirc: {
            if (t < 0.5f) {
                const float u = 2.0f * t;
                return 0.5f * (1.0f - std::sqrt(std::max(0.0f, 1.0f - u * u)));
            }
            const float u = 2.0f - 2.0f * t;
            return 0.5f * (1.0f + std::sqrt(std::max(0.0f, 1.0f - u * u)));
        }
    }
    // Reached only when `ease` holds none of the enumerators; progress is then linear.
    return t;
}

}  // namespace engine
