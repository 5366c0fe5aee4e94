#pragma once
// The registry of all vision sources: one instance for the whole run, made on
// first use and tied to no scene. The fog pass (game/fog/fog_of_war_compute_handler.h)
// reads its points on every fog computation; vision components add and remove
// their sources. Main thread only.

#include <memory>
#include <vector>

#include "game/fog/vision.h"
#include "game/fog/vision_point.h"

namespace game {

class VisionHandler {
  public:
    // The registry, made with two empty lists on first use.
    static VisionHandler& INSTANCE();
    // The instance, or nullptr before the first INSTANCE().
    static VisionHandler* instance();

    // Appends the source and its current range and position. A null source is ignored.
    void AddVision(std::shared_ptr<Vision> visionPoint);
    // Removes the source's first occurrence, and then the first point so the
    // lists stay equally long; a source that is not registered changes nothing.
    void RemoveVision(const std::shared_ptr<Vision>& visionPoint);
    // Rewrites point i from source i for every source and returns the live list
    // (in the GPU element layout; no allocation).
    const std::vector<VisionPoint>& GetVisionPoints();
    int Count() const { return static_cast<int>(m_Visions.size()); }

    std::vector<std::shared_ptr<Vision>> m_Visions;  // in registration order
    std::vector<VisionPoint> m_VisionPoints;         // always as long as m_Visions

  private:
    static std::unique_ptr<VisionHandler> s_instance;
};

}  // namespace game
