#pragma once
// The win screen's reward animation. With c coins won and s stars:
//   - from 0 s, one coin every 0.1 s flies (0.5 s, ease-in circular) from
//     startFly to endFly, where the reward counter counts it;
//   - 0.3 s after the last coin left, one star every 0.3 s flies from startFly
//     to its slot (starPos[k]) and fills it;
//   - 0.3 s after the last star left, the coins fly one every 0.1 s from endFly
//     to the shell panel's coin icon, each adding one coin to the saved total
//     as it arrives; the counter stays at c, the coins earned.
// Flying coins and stars are copies of the templates, children of this object,
// destroyed when they land. No coin won is lost: when the reward is cut short
// (the screen left or switched off before the last coin has landed), the
// coins not yet added are added to the saved total at once.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class CoinEffect : public engine::Component {
  public:
    engine::Ref<engine::GameObject> startFly;              // where coins and stars appear
    engine::Ref<engine::GameObject> endFly;                // the reward counter's place
    engine::Ref<engine::ui::Image> coinImage;              // template of a flying coin
    engine::Ref<engine::ui::Text> rewardText;              // the reward counter
    engine::Ref<engine::ui::Image> starImage;              // template of a flying star
    std::vector<engine::Ref<engine::GameObject>> starPos;  // one per star slot, slot 0 first
    int32_t starsCount = 0;                                // stars of the current reward

    // Starts the reward for `stars` stars and the level controller's ObtainCoin
    // coins (0 without a controller). An unfinished earlier reward is paid first.
    void ShowReward(int stars);
    // The reward as a timed routine.
    engine::Routine doShow(int rewardCoins);
    // Stops a running reward and adds its coins not yet added to the saved
    // total (through the shell panel when there is one). Does nothing when no
    // reward is unfinished.
    void PayUnpaid();
    // Coins of the running reward not yet added to the saved total.
    int unpaidCoins() const { return unpaid_; }

    void Reflect(engine::Reflector& r) override;
    void OnDisable() override;  // PayUnpaid

  private:
    // A copy of `image`'s object at `at`'s position under this object, switched on.
    engine::GameObject* MakeCopy(const engine::ui::Image* image, const engine::GameObject* at);
    void ShowCounter();
    void Land(engine::Ref<engine::GameObject> copy);

    int counter_ = 0;  // the reward counter
    int unpaid_ = 0;
    engine::RoutineHandle itShow_;
    std::vector<engine::Ref<engine::GameObject>> flying_;
};

}  // namespace game
