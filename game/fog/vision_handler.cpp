/*
 * Keeps shared sources beside a flat array of their points, which is refreshed from the sources on
 * each read. Adding and removing change both lists together, because the refresh indexes them with
 * one counter.
 */
#include "game/fog/vision_handler.h"

#include <algorithm>

namespace game {

std::unique_ptr<VisionHandler> VisionHandler::s_instance;

VisionHandler& VisionHandler::INSTANCE() {
    if (!s_instance) s_instance = std::make_unique<VisionHandler>();
    return *s_instance;
}

VisionHandler* VisionHandler::instance() {
    return s_instance.get();
}

void VisionHandler::AddVision(std::shared_ptr<Vision> visionPoint) {
    if (!visionPoint) return;
    m_VisionPoints.push_back(visionPoint->GetVisionPoint());
    m_Visions.push_back(std::move(visionPoint));
}

void VisionHandler::RemoveVision(const std::shared_ptr<Vision>& visionPoint) {
    auto it = std::find(m_Visions.begin(), m_Visions.end(), visionPoint);
    // An unknown source must stop here, since erasing the end iterator is undefined.
    if (it == m_Visions.end()) return;
    m_Visions.erase(it);
    // Every point is rewritten on the next read: only the lengths must agree.
    m_VisionPoints.erase(m_VisionPoints.begin());
}

const std::vector<VisionPoint>& VisionHandler::GetVisionPoints() {
    for (size_t i = 0; i < m_Visions.size(); ++i)
        m_VisionPoints[i] = m_Visions[i]->GetVisionPoint();
    // This refers to the member itself, so a later AddVision may move its elements.
    return m_VisionPoints;
}

}  // namespace game
