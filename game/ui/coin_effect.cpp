/*
 * Plays the win reward as one routine that launches coins to the counter, then stars to their
 * slots, then coins to the wallet, while tween callbacks do the counting and paying as copies
 * land. The two sides share counter_, the number shown, unpaid_, the coins still owed to the save,
 * and flying_, the copies in the air. PayUnpaid ends a reward early: it stops the routine, removes
 * the copies and pays what is owed in one sum. It runs on disable and before each new reward.
 */
#include "game/ui/coin_effect.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/save/save_action.h"
#include "game/save/sdata.h"
#include "game/ui/game_panel_ui.h"
#include "game/ui/shell_link.h"
#include "game/ui/stars_ui.h"
#include "game/ui/win_ui.h"
#include "game/world/game_script.h"

namespace game {

using engine::GameObject;
using engine::Ref;
using engine::Routine;
using engine::Vec3;
using engine::WaitForSeconds;

namespace {
constexpr float kFlightTime = 0.5f;    // [Units: s] of every coin and star
constexpr float kCoinInterval = 0.1f;  // [Units: s] between two coins leaving
constexpr float kStarInterval = 0.3f;  // [Units: s] between two stars leaving
constexpr float kStagePause = 0.3f;    // [Units: s] between the stages
constexpr float kStarSpinTime = 0.4f;  // [Units: s] one play of a star's turn
const Vec3 kStarSpin{1, 0, 0};         // [Units: degrees] the turn's end angles

// Where an element's pivot stands in the world, with the layout applied.
Vec3 WorldPointOf(const GameObject& go) {
    // A UI element is placed by its rectangle, so that position is preferred; other objects use
    // their plain transform.
    if (auto* rt = go.GetComponent<engine::ui::RectTransform>()) return rt->position();
    return go.transform().position();
}

GamePanelUI* ShellPanel() {
    return ShellLink::Panel();
}
}  // namespace

void CoinEffect::Reflect(engine::Reflector& r) {
    r.Field("startFly", startFly);
    r.Field("endFly", endFly);
    r.Field("coinImage", coinImage);
    r.Field("rewardText", rewardText);
    r.Field("starImage", starImage);
    r.Field("starPos", starPos);
    r.Field("starsCount", starsCount);
}

void CoinEffect::OnDisable() {
    PayUnpaid();
}

void CoinEffect::ShowCounter() {
    if (rewardText) rewardText->SetText(std::to_string(counter_));
}

void CoinEffect::ShowReward(int stars) {
    // Must come before the new routine starts: doShow overwrites unpaid_ and itShow_ takes a new
    // handle, so coins still owed from an earlier reward would be lost.
    PayUnpaid();
    if (rewardText) rewardText->SetText("0");
    starsCount = stars;
    // A win screen above this object in the hierarchy wins; the shell's is the fallback.
    WinUI* screen = gameObject()->GetComponentInParent<WinUI>();
    if (!screen) screen = ShellLink::WinScreen();
    if (screen && screen->starsUI) screen->starsUI->HideAllStars();
    GameScript* level = GameScript::Instance.Get();
    itShow_ = StartRoutine(doShow(level ? level->ObtainCoin : 0));
}

// Returns null when there is no template, which callers use to skip the flight. Without a start
// place the copy appears at this object's own position.
GameObject* CoinEffect::MakeCopy(const engine::ui::Image* image, const GameObject* at) {
    if (!image || !image->gameObject()) return nullptr;
    const Vec3 where = at ? WorldPointOf(*at) : transform().position();
    GameObject* copy =
        engine::Instantiate(*image->gameObject(), where, engine::Quat{1, 0, 0, 0}, gameObject());
    copy->SetActive(true);
    // The copy's rectangle would lay it out at the template's anchored position.
    if (auto* rect = copy->GetComponent<engine::ui::RectTransform>()) rect->SetPosition(where);
    // Listed so that PayUnpaid can find and remove the copy if the reward ends before it lands.
    flying_.emplace_back(copy);
    return copy;
}

void CoinEffect::Land(Ref<GameObject> copy) {
    // Also drops entries whose object has already gone.
    std::erase_if(flying_, [&](const Ref<GameObject>& f) { return !f || f == copy; });
    engine::Destroy(copy.Get());
}

Routine CoinEffect::doShow(int rewardCoins) {
    counter_ = 0;
    // The whole reward is owed from the start, though paying begins only in the last stage. With
    // 10 coins, a stop during the stars pays 10; a stop after 4 have reached the wallet pays 6.
    unpaid_ = rewardCoins;
    // Landing callbacks run later than this code, so they hold a reference they can test instead
    // of a bare this.
    Ref<CoinEffect> self(this);

    for (int i = 0; i < rewardCoins; ++i) {
        if (GameObject* copy = MakeCopy(coinImage.Get(), startFly.Get())) {
            // Without endFly the coin's target is its own position: it stays put for the flight
            // time and is then counted as usual.
            const Vec3 to = endFly ? WorldPointOf(*endFly) : copy->transform().position();
            Ref<GameObject> ref(copy);
            engine::tween::Move(copy->transform(), to, kFlightTime)
                .SetEase(engine::Ease::InCirc)
                .OnComplete([self, ref] {
                    if (!self) return;
                    ++self->counter_;
                    self->ShowCounter();
                    self->Land(ref);
                });
        } else {
            // With no picture there is no landing to wait for, so the coin counts at once and the
            // pace stays the same.
            ++counter_;
            ShowCounter();
        }
        co_await WaitForSeconds{kCoinInterval};
    }
    // The wait after each coin adds to this pause. With 3 coins, launches fall at about 0, 0.1 and
    // 0.2 s, the loop ends at 0.3 s and stars start at 0.6 s, while the last coin lands at about
    // 0.7 s.
    co_await WaitForSeconds{kStagePause};

    for (int k = 0; k < starsCount; ++k) {
        // The range test comes first so that starPos[k] is read only for a slot that exists. A
        // star without a place is logged and still takes its interval.
        if (k >= static_cast<int>(starPos.size()) || !starPos[k]) {
            engine::Log::Error("CoinEffect '{}': no place for star {}", name(), k);
        } else if (GameObject* copy = MakeCopy(starImage.Get(), startFly.Get())) {
            Ref<GameObject> ref(copy);
            engine::tween::Rotate(copy->transform(), kStarSpin, kStarSpinTime).SetLoops(2);
            engine::tween::Move(copy->transform(), WorldPointOf(*starPos[k]), kFlightTime)
                .SetEase(engine::Ease::InCirc)
                .OnComplete([self, ref, k] {
                    if (!self) return;
                    WinUI* screen = self->gameObject()->GetComponentInParent<WinUI>();
                    if (!screen) screen = ShellLink::WinScreen();
                    if (screen && screen->starsUI) screen->starsUI->GiveOneStar(k);
                    self->Land(ref);
                });
        }
        co_await WaitForSeconds{kStarInterval};
    }
    co_await WaitForSeconds{kStagePause};

    // The counter keeps showing what was earned while the coins go on to the
    // wallet: counted down to 0 it read as a reward taken away again.
    for (int j = 0; j < rewardCoins; ++j) {
        GamePanelUI* panel = ShellPanel();
        // Without a panel the coin flies towards (0, 0) and is paid straight into the save when it
        // lands.
        const engine::Vec2 icon = panel ? panel->GetCoinPos() : engine::Vec2(0, 0);
        if (GameObject* copy = MakeCopy(coinImage.Get(), endFly.Get())) {
            Ref<GameObject> ref(copy);
            engine::tween::Move(copy->transform(), Vec3(icon.x, icon.y, 0), kFlightTime)
                .SetEase(engine::Ease::InCirc)
                .OnComplete([self, ref] {
                    if (!self) return;
                    // The panel is looked up again on landing because it may have changed during
                    // the flight. Both branches raise the same saved total; the panel also
                    // refreshes its display.
                    if (GamePanelUI* p = ShellPanel()) {
                        p->AddCoin(1);
                    } else {
                        auto& coins = SLS::Data().Coins;
                        coins.SetValue(SaturatingAdd(coins.Value(), 1, "coin balance"));
                    }
                    // Goes down together with each payment; if the two came apart, PayUnpaid would
                    // pay a coin twice or not at all.
                    --self->unpaid_;
                    self->Land(ref);
                });
        } else {
            // Without a coin picture the coin is still paid, just not shown flying.
            if (panel) {
                panel->AddCoin(1);
            } else {
                auto& coins = SLS::Data().Coins;
                coins.SetValue(SaturatingAdd(coins.Value(), 1, "coin balance"));
            }
            --unpaid_;
        }
        co_await WaitForSeconds{kCoinInterval};
    }
}

void CoinEffect::PayUnpaid() {
    // Stopped first so that no further coin is launched once its value is part of the sum paid
    // below.
    if (itShow_) StopRoutine(itShow_);
    // Copies still in flight would pay again on landing: they go without landing.
    for (auto& copy : flying_) {
        if (!copy) continue;
        engine::tween::Kill(copy->transform());
        engine::Destroy(copy.Get());
    }
    flying_.clear();
    // A reward that ran to its end has brought unpaid_ to 0, so disabling the component afterwards
    // neither pays nor logs.
    if (unpaid_ <= 0) return;
    const int owed = unpaid_;
    // Cleared before paying, so a repeated call finds nothing left to pay.
    unpaid_ = 0;
    if (GamePanelUI* panel = ShellPanel()) {
        panel->AddCoin(owed);
    } else {
        auto& coins = SLS::Data().Coins;
        coins.SetValue(SaturatingAdd(coins.Value(), owed, "coin balance"));
    }
    engine::Log::Info("Reward cut short: {} coins paid at once", owed);
}

}  // namespace game
