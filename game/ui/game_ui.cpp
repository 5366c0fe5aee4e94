/*
 * Connects level and monster events to the current level's interface, and runs its play and shop
 * buttons and its screen flash. The event handlers are free functions that find the interface
 * through the level controller on every event, so they belong to no particular HUD and do nothing
 * when there is none. The constructor subscribes them; Awake fills the level label, records the
 * flash image's resting colour and binds the buttons. PlayFlashScreen starts a flash, whose pulses
 * then chain through tween callbacks until their count runs out.
 */
#include "game/ui/game_ui.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/characters/monster_events.h"
#include "game/save/sdata.h"
#include "game/ui/mini_map_ui.h"
#include "game/ui/other_items_ui.h"
#include "game/ui/scream_overlay.h"
#include "game/ui/shell_link.h"
#include "game/world/game_script.h"

namespace game {

namespace {
constexpr float kFlashAlpha = 0.5f;
constexpr float kFlashFadeTime = 0.5f;   // [Units: s] in at the start, out at the end
constexpr float kFlashPulseTime = 0.7f;  // [Units: s] each half of a pulse

// Colour access of an image for tweens, safe once the image is gone.
std::function<engine::Color()> Getter(engine::Ref<engine::ui::Image> image) {
    return [image] { return image ? image->color() : engine::Color{}; };
}
std::function<void(engine::Color)> Setter(engine::Ref<engine::ui::Image> image) {
    return [image](engine::Color c) {
        if (image) image->SetColor(c);
    };
}
// The level controller's own interface, the one the level's events are for.
GameUI* LevelHud() {
    GameScript* level = GameScript::Instance.Get();
    // Yields null when there is no level or when its UI is not a GameUI; the handlers treat both
    // as nothing to update.
    return level ? dynamic_cast<GameUI*>(level->UI.Get()) : nullptr;
}
OtherItemsUI* LevelItems() {
    GameUI* hud = LevelHud();
    return hud ? hud->otherItemsUI.Get() : nullptr;
}

void OnLevelStep(LevelStep step, const LevelInfo& info) {
    GameUI* hud = LevelHud();
    if (!hud) return;
    OtherItemsUI* items = hud->otherItemsUI.Get();
    switch (step) {
        case LevelStep::KeyShown:
            if (!items) return;
            // False marks the key as not yet taken; OnKeyTaken later passes true. A level without
            // a key hides the key display instead.
            if (info.hasKey)
                items->SetAvalibeKey(false);
            else
                items->HideKeyUI();
            return;
        case LevelStep::CoinsShown:
            if (items) items->SetCoins(info.coins, 0);
            return;
        case LevelStep::CoinsHidden:
            if (items) items->HideObtainCoin();
            return;
        case LevelStep::MiniMapHidden:
            // Both the map and its Container may be unset; the step is then ignored.
            if (MiniMapUI* map = hud->miniMapUI.Get())
                if (engine::GameObject* frame = map->Container.Get()) frame->SetActive(false);
            return;
        default:
            return;
    }
}
void OnCoinCounted() {
    if (OtherItemsUI* items = LevelItems()) items->AddObtainCoin(1);
}
void OnKeyTaken() {
    if (OtherItemsUI* items = LevelItems()) items->SetAvalibeKey(true);
}
void OnSeePlayer() {
    if (GameUI* hud = LevelHud()) hud->PlayFlashScreen();
}
void OnScream(MonsterType type) {
    GameUI* hud = LevelHud();
    // screamUI refers to an object, so the component that shows the scream is looked up on it, and
    // a missing one means no scream is shown.
    engine::GameObject* overlay = hud ? hud->screamUI.Get() : nullptr;
    if (ScreamUI* scream = overlay ? overlay->GetComponent<ScreamUI>() : nullptr)
        scream->ShowScream(type);
}
}  // namespace

engine::Event<> GameUI::OnTapToPlay;

GameUI::GameUI() {
    // Free functions subscribe by identity: once for every HUD made.
    GameScript::OnLevelStep.Remove(&OnLevelStep);
    GameScript::OnLevelStep.Add(&OnLevelStep);
    GameScript::OnCoinCounted.Remove(&OnCoinCounted);
    GameScript::OnCoinCounted.Add(&OnCoinCounted);
    GameScript::OnKeyTaken.Remove(&OnKeyTaken);
    GameScript::OnKeyTaken.Add(&OnKeyTaken);
    MonsterEvents::OnSeePlayer.Remove(&OnSeePlayer);
    MonsterEvents::OnSeePlayer.Add(&OnSeePlayer);
    MonsterEvents::OnScream.Remove(&OnScream);
    MonsterEvents::OnScream.Add(&OnScream);
}

// On false, screen is left as it was, so callers must test the result before using it. GetCoinPos
// follows the same rule.
bool GameUI::GetKeyPos(engine::Vec2& screen) const {
    if (!otherItemsUI) return false;
    screen = otherItemsUI->GetKeyPos();
    return true;
}

bool GameUI::GetCoinPos(engine::Vec2& screen) const {
    if (!otherItemsUI) return false;
    screen = otherItemsUI->GetCoinPos();
    return true;
}

// Null when there is no items panel or the panel has no HideKey image.
engine::GameObject* GameUI::MissingKeyIcon() const {
    engine::ui::Image* icon = otherItemsUI ? otherItemsUI->HideKey.Get() : nullptr;
    return icon ? icon->gameObject() : nullptr;
}

engine::GameObject* GameUI::TutorTextObject() const {
    return TutorText.Get();
}

void GameUI::Reflect(engine::Reflector& r) {
    r.Field("_currentLevelText", _currentLevelText);
    r.Field("screamUI", screamUI);
    r.Field("miniMapUI", miniMapUI);
    r.Field("otherItemsUI", otherItemsUI);
    r.Field("smoothScreen", smoothScreen);
    r.Field("FlashCount", FlashCount);
    r.Field("redcolor", redcolor);
    r.Field("Container", Container);
    r.Field("play", play);
    r.Field("shop", shop);
    r.Field("TutorText", TutorText);
    r.Field("Canvas", Canvas);
    r.Field("smoothScreenColor", smoothScreenColor);
    r.Field("curCountFlash", curCountFlash);
    r.Field("isFlashing", isFlashing);
}

void GameUI::Awake() {
    const int level = GameScript::LevelNumberOf(*gameObject());
    // Level 3 reads "LEVEL3", without a space; zero and negative numbers read "TUTORIAL".
    if (_currentLevelText)
        _currentLevelText->SetText(level <= 0 ? std::string("TUTORIAL")
                                              : "LEVEL" + std::to_string(level));
    // Taken before this HUD has flashed. Read during a flash it would hold a tinted colour, and
    // each pulse would return to that instead.
    if (smoothScreen) smoothScreenColor = smoothScreen->color();

    engine::Ref<GameUI> self(this);
    if (play) {
        // Drops listeners added to the button earlier in code, so a press runs TapToPlay once. The
        // shop button below is treated the same way.
        play->onClick.RemoveAllListeners();
        play->onClick.AddListener([self] {
            if (self) self->TapToPlay();
        });
    }
    if (shop) {
        shop->onClick.RemoveAllListeners();
        shop->onClick.AddListener([] {
            // Raise reports whether the request was taken up; if not, the press has no effect
            // beyond this warning.
            if (!ShellLink::Raise(ShellLink::OnOpenHub))
                engine::Log::Warning("The shop button found no shell to open the hub");
        });
    }
}

void GameUI::TapToPlay() {
    if (Container) Container->SetActive(false);
    // The shell's hint shows a player who has not moved yet how to steer.
    if (OnTapToPlay.HasSubscribers()) OnTapToPlay.Invoke();
}

void GameUI::PlayFlashScreen() {
    // A request during a flash is dropped, not queued. Two chains at once would both advance
    // curCountFlash and write to the same image.
    if (isFlashing) return;
    if (!smoothScreen) {
        engine::Log::Warning("GameUI '{}': no flash image to flash", name());
        return;
    }
    isFlashing = true;
    // The colour pulses below are made later and so write last: they carry the
    // alpha while they run, and the fade-out after the last one ends the flash
    // fully transparent whatever the resting colour's alpha.
    engine::tween::Fade(Getter(smoothScreen), Setter(smoothScreen), kFlashAlpha, kFlashFadeTime,
                        smoothScreen.Get());
    FlashSmoothScreen();
}

// Plays one pulse, to redcolor and back to the resting colour at 0.7 s each way, then calls itself
// for the next. curCountFlash carries the number of finished pulses from one call to the next.
void GameUI::FlashSmoothScreen() {
    if (!smoothScreen) {
        // Clears the state so that a flash can start again once there is an image.
        isFlashing = false;
        curCountFlash = 0;
        return;
    }
    // The callbacks run after this method has returned, so they test this reference before
    // touching the HUD.
    engine::Ref<GameUI> self(this);
    engine::ui::Image* image = smoothScreen.Get();
    engine::tween::ColorTo(Getter(image), Setter(image), redcolor, kFlashPulseTime, image)
        .OnComplete([self] {
            if (!self || !self->smoothScreen) return;
            engine::ui::Image* img = self->smoothScreen.Get();
            engine::tween::ColorTo(Getter(img), Setter(img), self->smoothScreenColor,
                                   kFlashPulseTime, img)
                .OnComplete([self] {
                    if (!self) return;
                    ++self->curCountFlash;
                    // The count is raised before the test, so FlashCount is the number of repeats
                    // after the first pulse. With FlashCount 2 the count reaches 1, 2 and 3,
                    // giving three pulses: 4.2 s, then the 0.5 s fade.
                    if (self->curCountFlash <= self->FlashCount) {
                        self->FlashSmoothScreen();
                        return;
                    }
                    // Reset here so that the next flash starts counting from zero.
                    self->curCountFlash = 0;
                    engine::ui::Image* last = self->smoothScreen.Get();
                    if (!last) {
                        self->isFlashing = false;
                        return;
                    }
                    // isFlashing stays set until this fade completes; a flash begun earlier would
                    // have its alpha pulled to 0 by the fade still running.
                    engine::tween::Fade(Getter(last), Setter(last), 0.0f, kFlashFadeTime, last)
                        .OnComplete([self] {
                            if (self) self->isFlashing = false;
                        });
                });
        });
}

}  // namespace game
