/*
 * Swaps filled and empty stars slot by slot and animates a slot as it is filled. GiveStars resets
 * the display and then passes the leading slots to GiveOneStar in the same call, so their punches
 * run together and not in turn. The two lists are matched by index and may differ in length; null
 * entries are skipped.
 */
#include "game/ui/stars_ui.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/tween/tween.h"
#include "game/audio/sound_manager.h"

namespace game {

namespace {
constexpr engine::Vec3 kStarPunch{1.7f, 1.7f, 1.7f};
constexpr float kStarPunchTime = 0.5f;   // [Units: s]
constexpr float kStarPunchDelay = 0.4f;  // [Units: s]
constexpr int kStarPunchVibrato = 10;
constexpr int kMaxStars = 3;

void SetShown(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
}  // namespace

void StarsUI::Reflect(engine::Reflector& r) {
    r.Field("fillStars", fillStars);
    r.Field("hideStars", hideStars);
}

void StarsUI::HideAllStars() {
    for (auto& s : fillStars) SetShown(s, false);
    for (auto& s : hideStars) SetShown(s, true);
}

void StarsUI::GiveOneStar(int id) {
    // Negative ids fill slot 0. With three slots an id of 5 becomes 3, which ends in the error
    // below.
    id = std::clamp(id, 0, kMaxStars);
    if (id >= static_cast<int>(fillStars.size())) {
        engine::Log::Error("StarsUI '{}': no star slot {} (it has {})", name(), id,
                           fillStars.size());
        return;
    }
    if (engine::GameObject* star = fillStars[id].Get()) {
        star->SetActive(true);
        engine::Transform& t = star->transform();
        // The punch swings around the scale it starts from: finish an earlier one first.
        engine::tween::Kill(t, true);
        engine::tween::PunchScale(t, kStarPunch, kStarPunchTime, kStarPunchVibrato, 1.0f)
            .SetDelay(kStarPunchDelay)
            .OnComplete([] { SoundManager::RaisePlayOnce(SoundType::Star); });
    }
    if (id < static_cast<int>(hideStars.size())) SetShown(hideStars[id], false);
}

void StarsUI::GiveStars(int s) {
    HideAllStars();
    s = std::clamp(s, 0, kMaxStars);
    // For s = 2 this fills slots 0 and 1.
    for (int i = 0; i < s; ++i) GiveOneStar(i);
}

}  // namespace game
