#include "game/ui/game_ui.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/save/sdata.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/ui/hold_to_move.h"
#include "game/ui/mini_map_ui.h"
#include "game/ui/other_items_ui.h"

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
}  // namespace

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
    const int level = SLS::Data().Level.Value();
    if (_currentLevelText)
        _currentLevelText->SetText(level <= 0 ? std::string("TUTORIAL")
                                              : "LEVEL" + std::to_string(level));
    if (smoothScreen) smoothScreenColor = smoothScreen->color();

    engine::Ref<GameUI> self(this);
    if (play) {
        play->onClick.RemoveAllListeners();
        play->onClick.AddListener([self] {
            if (self) self->TapToPlay();
        });
    }
    if (shop) {
        shop->onClick.RemoveAllListeners();
        shop->onClick.AddListener([] {
            if (MainScript::Instance)
                MainScript::Instance->OpenHub();
            else
                engine::Log::Warning("The shop button found no shell to open the hub");
        });
    }
}

void GameUI::TapToPlay() {
    if (Container) Container->SetActive(false);
    // The hint shows a player who has not moved yet how to steer.
    MainUI* shellUI = MainScript::Instance ? MainScript::Instance->UI.Get() : nullptr;
    if (HoldToMove* hint = shellUI ? shellUI->holdToMove.Get() : nullptr) hint->StartTutor();
}

void GameUI::PlayFlashScreen() {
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

void GameUI::FlashSmoothScreen() {
    if (!smoothScreen) {
        isFlashing = false;
        curCountFlash = 0;
        return;
    }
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
                    if (self->curCountFlash <= self->FlashCount) {
                        self->FlashSmoothScreen();
                        return;
                    }
                    self->curCountFlash = 0;
                    engine::ui::Image* last = self->smoothScreen.Get();
                    if (!last) {
                        self->isFlashing = false;
                        return;
                    }
                    engine::tween::Fade(Getter(last), Setter(last), 0.0f, kFlashFadeTime, last)
                        .OnComplete([self] {
                            if (self) self->isFlashing = false;
                        });
                });
        });
}

}  // namespace game
