// The fog manager's blocking map: which cells each blocker covers, found by
// one downward ray per cell against the blocker alone.

#include <algorithm>

#include "engine/physics/collider.h"
#include "game/fog/fog_of_war_manager.h"

namespace game {

// Matches by handle and never touches the collider itself. The result points into
// m_VisionBlockers, so adding or erasing an entry makes it stale.
VisionBlocker* FogOfWarManager::FindBlocker(const engine::Ref<engine::Collider>& c) {
    for (auto& b : m_VisionBlockers)
        if (b.collider.GetHandle() == c.GetHandle()) return &b;
    return nullptr;
}

// Registering a collider again recomputes its cells instead of adding a second entry, which is
// also how a moved blocker is brought up to date.
void FogOfWarManager::SetVisionBlocker(const engine::Ref<engine::Collider>& visionblocker) {
    if (!visionblocker) return;
    VisionBlocker* entry = FindBlocker(visionblocker);
    if (!entry) {
        m_VisionBlockers.push_back({visionblocker, {}});
        // Taken again after the push, because FindBlocker returned null and the vector may have
        // moved its elements.
        entry = &m_VisionBlockers.back();
    }
    // GetColliderPositions only appends, so without this the old cells would stay blocked.
    entry->cells.clear();
    GetColliderPositions(visionblocker);
    RecalculateBlockingMap();
}

void FogOfWarManager::RemoveVisionBlocker(const engine::Ref<engine::Collider>& visionblocker) {
    // Only an unset handle is refused. The collider is not asked for, so removal does not depend
    // on it still being there.
    if (visionblocker.GetHandle() == engine::Handle{}) return;
    std::erase_if(m_VisionBlockers, [&](const VisionBlocker& b) {
        return b.collider.GetHandle() == visionblocker.GetHandle();
    });
    // The map is rebuilt from the remaining blockers, since a cell of the removed one may also be
    // covered by another.
    RecalculateBlockingMap();
}

void FogOfWarManager::GetColliderPositions(const engine::Ref<engine::Collider>& collider) {
    engine::Collider* c = collider.Get();
    VisionBlocker* entry = FindBlocker(collider);
    if (!c || !entry || m_CellSize <= 0) return;
    const engine::Bounds bounds = c->bounds();
    glm::ivec2 lo = WorldPositionToMapPosition(bounds.min);
    glm::ivec2 hi = WorldPositionToMapPosition(bounds.max);
    // Cells outside 1..W-1 and 1..H-1 are never marked: the loop need not visit them.
    lo = glm::max(lo, glm::ivec2(1, 1));
    hi = glm::min(hi, glm::ivec2(m_Resolution - 1, m_ResolutionHeight - 1));
    // The ray starts 1 above the top and runs height + 2, so it ends 1 below the bottom. With a
    // top at 3 and a height of 3 it goes from 4 down to -1.
    const float height = bounds.size().y;
    for (int x = lo.x; x <= hi.x; ++x)
        for (int y = lo.y; y <= hi.y; ++y) {
            const engine::Vec3 corner = MapPositionToWorldPosition({x, y});
            // Aimed at the cell's centre: with cells of 2 units and a corner at x = 4, the ray
            // falls at x = 5. A blocker that misses the centre does not cover the cell.
            const engine::Ray ray{
                {corner.x + m_CellSize / 2, bounds.max.y + 1, corner.z + m_CellSize / 2},
                {0, -1, 0}};
            if (c->Raycast(ray, height + 2)) entry->cells.push_back({x, y});
        }
}

// Recomputes each blocker's cells, which are indices into the grid and lose their meaning once the
// cell size or resolution changes.
void FogOfWarManager::ResizeVisionBlockerMap() {
    for (auto& b : m_VisionBlockers) {
        b.cells.clear();
        GetColliderPositions(b.collider);
    }
    RecalculateBlockingMap();
}

void FogOfWarManager::RecalculateBlockingMap() {
    if (!m_VisionBlockingTexture) return;
    const int w = m_VisionBlockingTexture->width(), h = m_VisionBlockingTexture->height();
    // Row by row, at y * w + x: with w = 64, cell (3, 2) is entry 131. Cells shared by blockers
    // simply become 1 twice.
    std::vector<uint8_t> cells(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (const auto& b : m_VisionBlockers)
        for (const glm::ivec2& cell : b.cells)
            if (cell.x >= 0 && cell.y >= 0 && cell.x < w && cell.y < h)
                cells[static_cast<size_t>(cell.y) * static_cast<size_t>(w) + cell.x] = 1;
    // An unchanged map costs no upload. Initialize empties blockingCells_, so the first call after
    // it always differs and fills the new textures.
    if (cells == blockingCells_) return;
    blockingCells_ = std::move(cells);
    m_VisionBlockingTexture->Fill({0, 0, 0, 1});
    for (const auto& b : m_VisionBlockers)
        for (const glm::ivec2& cell : b.cells)
            m_VisionBlockingTexture->SetPixel(cell.x, cell.y, {1, 1, 1, 1});
    m_VisionBlockingTexture->Apply(true);
    if (!m_VisionBlockingRenderTexture) return;
    if (m_VisionBlockingRenderTexture->backend() == FogBackend::Gpu ||
        m_VisionBlockingRenderTexture->width() != w ||
        m_VisionBlockingRenderTexture->height() != h) {
        m_VisionBlockingRenderTexture->CopyFrom(m_VisionBlockingTexture);
        return;
    }
    // The CPU copy takes the cells themselves: 0 and 1 are what the texture
    // would hold, and only the cells that changed are written.
    std::vector<engine::Vec4>& texels = m_VisionBlockingRenderTexture->texelsToPatch();
    // Grows to the rectangle around the changed texels, which is what NoteChanged is told.
    engine::compute::TexelRect changed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + x;
            const engine::Vec4 v{static_cast<float>(blockingCells_[i]), 0.0f, 0.0f, 1.0f};
            if (texels[i] != v) {
                texels[i] = v;
                changed.Include(x, y);
            }
        }
    m_VisionBlockingRenderTexture->NoteChanged(changed);
}

}  // namespace game
