/*
 * Builds a banner at startup and drives it each frame from the state of the preferences store.
 * Start creates the hidden strip and shows the note left from opening the save, if there is one.
 * Update then polls the store's problem text, announces a problem once, asks for retries at
 * intervals and announces the recovery. Messages share one label and one hide time, so a newer
 * message replaces the older and restarts the countdown.
 */
#include "game/shell/save_notice.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/shell/game_boot.h"

namespace game {

namespace {
constexpr float kBannerHeight = 90;  // [Units: canvas px]
constexpr int kSortingOrder = 150;   // over the splash (100), under the loading cover (200)
}  // namespace

std::string SaveProblemText(const std::string& problem) {
    return "Progress cannot be saved: " + problem;
}

void SaveNotice::Start() {
    // A canvas of its own, like every screen of the shell, over the splash that covers
    // scene switches.
    banner_ = gameObject()->CreateChild("SaveNotice");
    banner_->AddComponent<engine::ui::RectTransform>()->SetSizeDelta({1920, 1080});
    auto* canvas = banner_->AddComponent<engine::ui::Canvas>();
    canvas->SetScaleMode(engine::ui::ScaleMode::ScaleWithScreenSize);
    canvas->SetReferenceResolution({1920, 1080});
    canvas->SetMatchWidthOrHeight(0.5f);
    canvas->SetSortingOrder(kSortingOrder);
    engine::GameObject* strip = banner_->CreateChild("Strip");
    auto* rect = strip->AddComponent<engine::ui::RectTransform>();
    rect->SetAnchorMin({0, 1});
    rect->SetAnchorMax({1, 1});
    rect->SetPivot({0.5f, 1});
    rect->SetAnchoredPosition({0, 0});
    // The anchors already span the full width, so a zero width delta adds nothing to it, while the
    // height is exactly kBannerHeight.
    rect->SetSizeDelta({0, kBannerHeight});
    auto* back = strip->AddComponent<engine::ui::Image>();
    back->SetColor({0.05f, 0.05f, 0.08f, 0.9f});
    // Neither strip nor text takes raycasts, so taps reach the screens beneath the banner.
    back->SetRaycastTarget(false);
    engine::GameObject* text = strip->CreateChild("Text");
    auto* textRect = text->AddComponent<engine::ui::RectTransform>();
    textRect->SetAnchorMin({0, 0});
    textRect->SetAnchorMax({1, 1});
    textRect->SetSizeDelta({-40, 0});
    label_ = text->AddComponent<engine::ui::Text>();
    label_->SetFontSize(36);
    label_->SetRaycastTarget(false);
    label_->SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    label_->SetColor({1, 0.85f, 0.4f, 1});
    // Hiding comes before the note check, since Show activates the banner again; the other way
    // round the note would vanish at once.
    banner_->SetActive(false);

    const std::string& note = SaveOpenNote();
    if (!note.empty()) Show("Your saved progress could not be used: " + note + ".");
}

void SaveNotice::Update() {
    // Unscaled time keeps notices and retries running at real speed during slow motion.
    const float now = engine::Time::unscaledTime();
    const std::string problem = engine::PlayerPrefs::Problem();
    if (!problem.empty()) {
        waiting_ = true;
        if (!toldProblem_) {
            toldProblem_ = true;
            engine::Log::Warning("{}", SaveProblemText(problem));
            Show(SaveProblemText(problem));
            nextRetry_ = now + retrySeconds;
        } else if (now >= nextRetry_) {
            nextRetry_ = now + retrySeconds;
            engine::PlayerPrefs::Retry();
        }
    } else if (waiting_) {
        // Clearing both flags lets a later problem be announced anew.
        waiting_ = false;
        toldProblem_ = false;
        Show("Progress is saved again.");
    }
    if (banner_ && banner_->activeSelf() && now >= hideAt_) banner_->SetActive(false);
}

void SaveNotice::Show(const std::string& text) {
    if (!label_ || !banner_) return;
    label_->SetText(text);
    banner_->SetActive(true);
    // With the default 8 seconds, a notice shown at 10 stays until the first update at 18 or
    // later.
    hideAt_ = engine::Time::unscaledTime() + showSeconds;
}

std::string SaveNotice::Shown() const {
    return banner_ && banner_->activeSelf() && label_ ? label_->text() : std::string();
}

}  // namespace game
