#pragma once
// The win screen's star slots: each slot has a filled star and an empty one,
// one of them shown. A star given to a slot pops in (a scale punch after 0.4 s)
// and plays the Star sound when the punch ends.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace game {

class StarsUI : public engine::Component {
  public:
    std::vector<engine::Ref<engine::GameObject>>
        fillStars;  // one filled star per slot, slot 0 first
    std::vector<engine::Ref<engine::GameObject>> hideStars;  // the empty star of each slot

    void HideAllStars();  // every slot empty
    // Fills slot `id` (clamped to 0..3); a slot the display lacks is logged and skipped.
    void GiveOneStar(int id);
    // Empties every slot, then fills the first `s` (clamped to 0..3) at once.
    void GiveStars(int s);

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
