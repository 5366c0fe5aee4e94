#pragma once
// Ease curves: how a tween's progress follows its time. Each maps a time fraction
// t in 0..1 to a progress in 0..1, with exactly 0 at t = 0 and exactly 1 at t = 1.

#include "engine/core/enum_names.h"

namespace engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InCirc,
    OutCirc,
    InOutCirc,
};
constexpr auto EnumNamesOf(Ease) {
    using enum Ease;
    return EnumNames<Ease>("Ease", {{Linear, "Linear"},
                                    {InSine, "InSine"},
                                    {OutSine, "OutSine"},
                                    {InOutSine, "InOutSine"},
                                    {InQuad, "InQuad"},
                                    {OutQuad, "OutQuad"},
                                    {InOutQuad, "InOutQuad"},
                                    {InCubic, "InCubic"},
                                    {OutCubic, "OutCubic"},
                                    {InOutCubic, "InOutCubic"},
                                    {InCirc, "InCirc"},
                                    {OutCirc, "OutCirc"},
                                    {InOutCirc, "InOutCirc"}});
}

// The ease of a tween that never had SetEase called: fast at first, slowing down
// towards the end, as common tween libraries do. Punches are the exception: their
// decaying vibration is the shape, so they start with Ease::Linear.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Progress at time fraction `t`; t is clamped to 0..1.
float Evaluate(Ease ease, float t);

}  // namespace engine
