#pragma once
// Scene-wide lighting and shadow settings of the current Runtime: a
// hemisphere ambient light (sky colour from above, ground colour from below,
// blended by the surface's normal) and the shadow map's reach and size.
// Defaults give a soft, evenly lit look.

#include "engine/core/math.h"

namespace engine {

struct RenderSettingsData {
    Color ambientSkyColor{0.46f, 0.52f, 0.62f, 1};
    Color ambientGroundColor{0.27f, 0.25f, 0.23f, 1};
    float ambientIntensity = 1.0f;  // [Limit: >= 0]
    // Shadows are drawn up to this distance from the camera. [Units: world units] [Limit: > 0]
    float shadowDistance = 40.0f;
    int shadowMapSize = 2048;  // [Units: px] [Range: 256..8192]
};

class RenderSettings {
  public:
    // The settings of the current Runtime (made on first use).
    static RenderSettingsData& Get();
};

}  // namespace engine
