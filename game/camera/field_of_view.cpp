/*
 * Widens a vertical view angle by way of the half-width it spans at unit distance.
 */
#include "game/camera/field_of_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace game {

float FieldOfViewForAspect(float landscapeFieldOfView, float aspect) {
    // The negated test also catches a NaN aspect.
    if (!(aspect > 0) || aspect >= kSightReferenceAspect) return landscapeFieldOfView;
    const float halfAcross =
        std::tan(glm::radians(landscapeFieldOfView) * 0.5f) * kSightReferenceAspect;
    // 60 degrees at aspect 1 gives about 91.5.
    const float vertical = glm::degrees(2.0f * std::atan(halfAcross / aspect));
    return std::min(vertical, 170.0f);
}

}  // namespace game
