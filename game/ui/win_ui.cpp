/*
 * Runs the win screen and, apart from it, a turning showcase of models. Show lays the card out,
 * activates the container and binds the buttons again. Either button hides the screen first, which
 * settles the coins still owed, and only then asks the shell through ShellLink to move on. The
 * showcase shares no state with the screen: its Show starts a routine that turns the holder frame
 * by frame until Stop ends it.
 */
#include "game/ui/win_ui.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "game/save/save_action.h"
#include "game/save/sdata.h"
#include "game/ui/coin_effect.h"
#include "game/ui/shell_link.h"
#include "game/ui/stars_ui.h"

namespace game {

void WinUI::Reflect(engine::Reflector& r) {
    r.Field("Container", Container);
    r.Field("NextButton", NextButton);
    r.Field("openShopButton", openShopButton);
    r.Field("starsUI", starsUI);
    r.Field("coinEffect", coinEffect);
    r.Field("Card", Card);
}

// Anchor and pivot are the same point in each branch, so the anchored position is simply the gap
// between that point of the parent and the same point of the card: {-40, 20} leaves 40 units at
// the right and 20 below. The orientation is read once per call, so a screen turned later keeps
// its layout until the next call.
void WinUI::PlaceCard() {
    engine::ui::RectTransform* card = Card.Get();
    if (!card) return;
    const engine::Vec2 screen = engine::Input::screenSize();
    // [Units: interface units] between the card and the screen's edge.
    constexpr float kEdge = 40;
    // A square screen counts as landscape.
    if (screen.x >= screen.y) {
        // Low at the right, so that the coin panel above it stays in sight
        // while the coins fly into it.
        card->SetAnchorMin({1, 0});
        card->SetAnchorMax({1, 0});
        card->SetPivot({1, 0});
        card->SetAnchoredPosition({-kEdge, kEdge * 0.5f});
    } else {
        card->SetAnchorMin({0.5f, 0});
        card->SetAnchorMax({0.5f, 0});
        card->SetPivot({0.5f, 0});
        card->SetAnchoredPosition({0, kEdge});
    }
}

void WinUI::Show() {
    PlaceCard();
    if (Container) Container->SetActive(true);
    PrepareButtons();
}

void WinUI::Hide() {
    if (Container) Container->SetActive(false);
    // The reward may sit outside Container and so still be running.
    if (coinEffect) coinEffect->PayUnpaid();
}

void WinUI::GiveStars(int s) {
    if (coinEffect) coinEffect->ShowReward(s);
}

void WinUI::PrepareButtons() {
    // The handlers hold a Ref instead of a raw `this`, so a press after this component is
    // destroyed skips Hide and still reaches the shell.
    engine::Ref<WinUI> self(this);
    if (openShopButton) {
        openShopButton->onClick.RemoveAllListeners();
        openShopButton->onClick.AddListener([self] {
            if (self) self->Hide();
            auto& level = SLS::Data().Level;
            // Raised before the hub is asked for, so whatever opens there already reads the new
            // number; it stays raised even when no shell answers.
            level.SetValue(SaturatingAdd(level.Value(), 1, "level number"));
            if (!ShellLink::Raise(ShellLink::OnOpenHub))
                engine::Log::Warning("The win screen found no shell to open the hub");
        });
    }
    if (NextButton) {
        NextButton->onClick.RemoveAllListeners();
        NextButton->onClick.AddListener([self] {
            // Hidden first: the reward still in flight is paid now, inside the level's
            // end, and so saved together with it.
            if (self) self->Hide();
            if (!ShellLink::Raise(ShellLink::OnNextLevel))
                engine::Log::Warning("The win screen found no shell to finish the level");
            engine::Log::Info("Press newxt");
        });
    }
}

// ---- WinReward ----

void WinReward::Reflect(engine::Reflector& r) {
    r.Field("Models", Models);
    r.Field("Items", Items);
    r.Field("RotateSpeed", RotateSpeed);
}

void WinReward::Init() {
    for (auto& item : Items)
        if (item) item->SetActive(false);
}

// An index outside Items, such as -1, leaves every model off while the holder still turns.
void WinReward::Show(int index) {
    if (Models) Models->SetActive(true);
    for (int i = 0; i < static_cast<int>(Items.size()); ++i)
        if (Items[i]) Items[i]->SetActive(i == index);
    StartRoutine(Rotate());
}

void WinReward::Stop() {
    StopAllRoutines();
    if (Models) Models->SetActive(false);
}

engine::Routine WinReward::Rotate() {
    while (true) {
        // Scaled by the frame time, so the speed doesn't depend on the frame rate: 90 deg/s over a
        // 0.02 s frame turns 1.8 degrees.
        if (Models)
            Models->transform().Rotate({0, engine::Time::deltaTime() * RotateSpeed, 0},
                                       engine::Space::Self);
        // Reached even when Models is empty; without this wait the endless loop would never give
        // the frame back.
        co_await engine::NextFrame{};
    }
}

}  // namespace game
