#include "tools/playbot/play_bot.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "game/characters/monster.h"
#include "game/characters/player.h"
#include "game/shell/hub_script.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/ui/coin_effect.h"
#include "game/ui/game_ui.h"
#include "game/ui/hub_ui.h"
#include "game/ui/lose_ui.h"
#include "game/ui/win_ui.h"
#include "game/world/game_script.h"
#include "tools/playbot/level_view.h"

namespace playbot {

using engine::Input;
using engine::Vec2;
using engine::Vec3;

namespace {
// Ahead of the interface's pointer dispatch (engine/ui runs at 100), so that a
// tap pushed here reaches the buttons in the same frame.
constexpr int kInputOrder = 50;
// Frames a finger rests on a button between its down and its up.
constexpr int kTapFrames = 2;
// A tap that did not land is tried again after this, twice, then the click. [Units: game s]
constexpr float kTapRetrySeconds = 0.3f;
constexpr int kTapsBeforeClick = 2;
// An end screen shows at least this long before the bot presses on. [Units: game s]
constexpr float kEndScreenPause = 1.5f;
// Beyond an attempt's own time: the level load, the end screen and the next load.
constexpr float kAttemptOverhead = 30.0f;  // [Units: game s]
// Waiting for the next scene after an end screen's button. [Units: game s]
constexpr float kNextSceneWait = 15.0f;

double WallNow() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

bool Shown(const engine::Ref<engine::GameObject>& container) {
    return container && container->activeInHierarchy();
}

game::MainUI* ShellUI() {
    game::MainScript* main = game::MainScript::Instance.Get();
    return main ? main->UI.Get() : nullptr;
}

game::WinUI* WinScreen() {
    game::MainUI* ui = ShellUI();
    game::WinUI* win = ui ? ui->winUI.Get() : nullptr;
    return win && Shown(win->Container) ? win : nullptr;
}

game::LoseUI* LoseScreen() {
    game::MainUI* ui = ShellUI();
    game::LoseUI* lose = ui ? ui->loseUI.Get() : nullptr;
    return lose && Shown(lose->Container) ? lose : nullptr;
}

// The centre of an interface element on the screen, and whether a pointer
// there reaches it (nothing else on top).
bool ScreenCentre(engine::GameObject& element, Vec2& out) {
    auto* rect = element.GetComponent<engine::ui::RectTransform>();
    auto* canvas = element.GetComponentInParent<engine::ui::Canvas>();
    if (!rect || !canvas) return false;
    const engine::Camera* cam = canvas->rootCanvas()->eventCamera();
    Vec3 corners[4];
    rect->GetWorldCorners(corners);
    Vec2 sum(0, 0);
    for (const Vec3& c : corners)
        sum += engine::ui::RectTransformUtility::WorldToScreenPoint(cam, c);
    out = sum / 4.0f;
    for (engine::GameObject* top = engine::ui::EventSystem::RaycastTop(out); top;
         top = top->parent())
        if (top == &element) return true;
    return false;
}
}  // namespace

int FramesFor(const BotSettings& bot, float dt) {
    const float seconds = (bot.attemptSeconds + kAttemptOverhead) * std::max(1, bot.attempts);
    return static_cast<int>(std::ceil(seconds / std::max(dt, 1e-4f)));
}

const char* ToString(BotStyle s) {
    switch (s) {
        case BotStyle::Careful:
            return "careful";
        case BotStyle::Chase:
            return "chase";
        case BotStyle::Coins:
            return "coins";
    }
    return "?";
}

bool ParseBotStyle(const std::string& text, BotStyle& out) {
    for (BotStyle s : {BotStyle::Careful, BotStyle::Chase, BotStyle::Coins})
        if (text == ToString(s)) {
            out = s;
            return true;
        }
    return false;
}

PilotSettings PilotFor(BotStyle style, PilotSettings base) {
    switch (style) {
        case BotStyle::Careful:
            break;
        case BotStyle::Chase:
            base.sneak = false;
            base.sneakToKey = true;
            base.riskyCoins = true;
            break;
        case BotStyle::Coins:
            base.riskyCoins = true;
            base.coinsWhileHeld = true;
            base.coinsWhileHunted = true;
            base.riskyLast = true;
            base.starsEnough = true;
            break;
    }
    return base;
}

PlayBot::PlayBot(BotSettings settings) : s_(settings), pilot_(settings.pilot) {
    report_.seed = settings.seed;
    if (s_.attempts < 1) s_.attempts = 1;
}

PlayBot::~PlayBot() {
    Detach();
}

void PlayBot::Attach() {
    Detach();
    runtime_ = &engine::Runtime::Current();
    systemId_ = runtime_->AddSystem(
        engine::Phase::Input, [this] { Tick(); }, kInputOrder);
}

void PlayBot::Detach() {
    if (!runtime_) return;
    // The runtime may already be gone (the app tears it down before its last hook).
    if (engine::Runtime::HasCurrent() && &engine::Runtime::Current() == runtime_) {
        runtime_->RemoveSystem(systemId_);
        Input::SetGamepad(false, {0, 0});
    }
    runtime_ = nullptr;
}

void PlayBot::SetStick(Vec2 stick) {
    Input::SetGamepad(true, stick);
}

RunReport PlayBot::Report() const {
    RunReport r = report_;
    if (attemptOpen_) {
        AttemptReport open = current_;
        open.result = AttemptResult::Unfinished;
        open.cause = "the run ended while " + (lastActivity_.empty() ? "starting" : lastActivity_);
        r.attempts.push_back(open);
    }
    return r;
}

void PlayBot::Abort(const std::string& cause) {
    if (attemptOpen_) EndAttempt(AttemptResult::Unfinished, cause);
    stage_ = Stage::Done;
}

void PlayBot::BeginAttempt(game::GameScript& level) {
    pilot_.Reset();
    level_ = engine::Ref<game::GameScript>(&level);
    current_ = AttemptReport{};
    current_.attempt = static_cast<int>(report_.attempts.size()) + 1;
    current_.level = level.gameObject()->scene() ? level.gameObject()->scene()->name() : "";
    current_.coinsInLevel = level.AllCoinsInLevel;
    attemptStart_ = engine::Time::time();
    attemptOpen_ = true;
    catchCause_.clear();
    lastActivity_.clear();
    monsterStates_.clear();
    doorJams_.clear();
    pursuers_.clear();
}

void PlayBot::CountMonsterDeeds(const LevelView& view) {
    for (const MonsterView& m : view.monsters) {
        auto [it, first] = monsterStates_.try_emplace(m.name, m.state);
        const game::MonsterState before = first ? game::MonsterState::Idle : it->second;
        if (m.state != before) {
            if (m.state == game::MonsterState::Scream) ++current_.screams;
            if (m.state == game::MonsterState::KickDoor) ++current_.kicks;
        }
        if (m.state == game::MonsterState::Follow) pursuers_.insert(m.name);
        it->second = m.state;
    }
    for (const DoorView& d : view.doors) {
        auto [it, first] = doorJams_.try_emplace(d.name, false);
        if (d.jammed && !it->second) ++current_.jams;
        it->second = d.jammed;
    }
}

void PlayBot::EndAttempt(AttemptResult result, std::string cause) {
    current_.result = result;
    current_.cause = std::move(cause);
    // The last frame's time: Abort may come after the runtime has gone.
    current_.time = lastTick_ - attemptStart_;
    report_.attempts.push_back(current_);
    attemptOpen_ = false;
}

std::string PlayBot::LossCause() const {
    if (!catchCause_.empty()) return catchCause_;
    return "the lose screen showed without a catch seen";
}

void PlayBot::Press(engine::GameObject* button, float now) {
    if (!button) return;
    if (tapTarget_.Get() == button) {
        if (++tapFrame_ < kTapFrames) return;
        Input::PushPointer({0, engine::PointerPhase::Up, tapPoint_});
        Input::SetMouseButton(0, false);
        tapTarget_.Reset();
        lastTapEnd_ = now;
        return;
    }
    // The screen reacts in the frame of the up; give it a moment before tapping again.
    if (now - lastTapEnd_ < kTapRetrySeconds) return;
    const bool reachable = ScreenCentre(*button, tapPoint_);
    if (!reachable || tapsDone_ >= kTapsBeforeClick) {
        // Nothing laid out under a pointer there (no screen mapping), or taps
        // that did not land: the click a tap would have given.
        engine::Log::Warning("Playbot: '{}' is not pressed by a tap at its centre; clicking it",
                             button->name());
        if (auto* b = button->GetComponent<engine::ui::Button>()) b->onClick.Invoke();
        lastTapEnd_ = now;
        tapsDone_ = 0;
        return;
    }
    ++tapsDone_;
    tapTarget_ = engine::Ref<engine::GameObject>(button);
    tapFrame_ = 0;
    Input::SetMousePosition(tapPoint_);
    Input::PushPointer({0, engine::PointerPhase::Down, tapPoint_});
    Input::SetMouseButton(0, true);
}

void PlayBot::Tick() {
    const float now = engine::Time::time();
    lastTick_ = now;
    if (gameStart_ < 0) {
        gameStart_ = now;
        wallStart_ = WallNow();
    }
    ++report_.frames;
    report_.gameSeconds = now - gameStart_;
    report_.wallSeconds = WallNow() - wallStart_;
    const auto enter = [&](Stage s) {
        stage_ = s;
        stageSince_ = now;
        tapsDone_ = 0;
    };

    switch (stage_) {
        case Stage::Done:
            SetStick({0, 0});
            return;

        case Stage::WaitLevel: {
            SetStick({0, 0});
            game::GameScript* gs = game::GameScript::Instance.Get();
            if (gs && gs->IsPlaying && gs != lastLevel_.Get() && game::Player::Instance) {
                BeginAttempt(*gs);
                enter(Stage::TapPlay);
            }
            return;
        }

        case Stage::TapPlay: {
            SetStick({0, 0});
            game::GameScript* gs = level_.Get();
            auto* ui = gs ? dynamic_cast<game::GameUI*>(gs->UI.Get()) : nullptr;
            if (!gs) return enter(Stage::WaitLevel);
            if (!ui || !Shown(ui->Container) || !ui->play) {
                enter(Stage::Play);
                break;
            }
            Press(ui->play->gameObject(), now);
            return;
        }

        case Stage::Play:
            break;

        case Stage::EndScreen: {
            SetStick({0, 0});
            const bool last = static_cast<int>(report_.attempts.size()) >= s_.attempts;
            if (last && !s_.finishLastEndScreen) return enter(Stage::Done);
            game::WinUI* win = WinScreen();
            game::LoseUI* lose = LoseScreen();
            if (!win && !lose) {
                // The screen went (its button pressed): the shell loads the next scene.
                lastLevel_ = level_;
                if (toHub_) {
                    hubSince_ = -1;
                    return enter(Stage::Hub);
                }
                return enter(Stage::WaitNext);
            }
            game::CoinEffect* reward = win ? win->coinEffect.Get() : nullptr;
            const bool landed = !reward || reward->unpaidCoins() == 0;
            if (now - stageSince_ < kEndScreenPause || !landed) return;
            if (win && toHub_ && !win->openShopButton) {
                engine::Log::Warning("Playbot: the win screen has no shop button; pressing next");
                toHub_ = false;
            }
            engine::ui::Button* button = lose     ? lose->NextButton.Get()
                                         : toHub_ ? win->openShopButton.Get()
                                                  : win->NextButton.Get();
            if (button) Press(button->gameObject(), now);
            return;
        }

        case Stage::Hub: {
            SetStick({0, 0});
            game::HubScript* hub = game::HubScript::Instance.Get();
            game::HubUI* ui = hub ? hub->UI.Get() : nullptr;
            engine::ui::Button* exit = ui ? ui->ExitButton.Get() : nullptr;
            if (!exit) {
                if (now - stageSince_ > kNextSceneWait) {
                    engine::Log::Warning("Playbot: no hub with an exit {} s after the shop button",
                                         kNextSceneWait);
                    enter(Stage::Done);
                }
                return;
            }
            if (hubSince_ < 0) hubSince_ = now;
            if (now - hubSince_ < s_.hubSeconds) return;
            if (!exit->gameObject()->activeInHierarchy()) {
                // The exit hides itself when pressed; the shell brings the level that is due.
                if (lastTapEnd_ >= hubSince_) {  // a press of ours, not an exit shown hidden
                    report_.attempts.back().hub = true;
                    return enter(Stage::WaitNext);
                }
                if (now - hubSince_ > s_.hubSeconds + kNextSceneWait) {
                    engine::Log::Warning("Playbot: the hub's exit is not shown");
                    enter(Stage::Done);
                }
                return;
            }
            Press(exit->gameObject(), now);
            return;
        }

        case Stage::WaitNext: {
            SetStick({0, 0});
            game::GameScript* gs = game::GameScript::Instance.Get();
            const bool arrived = gs && gs != lastLevel_.Get() && gs->IsPlaying;
            const bool last = static_cast<int>(report_.attempts.size()) >= s_.attempts;
            if (arrived) return enter(last ? Stage::Done : Stage::WaitLevel);
            if (now - stageSince_ > kNextSceneWait) {
                engine::Log::Warning("Playbot: no new level {} s after the end screen",
                                     kNextSceneWait);
                enter(Stage::Done);
            }
            return;
        }
    }

    // ---- Play ----
    if (!level_) {
        Abort("the level went away while " + lastActivity_);
        return;
    }
    const double planStart = WallNow();
    const LevelView view = reader_.Read();
    if (view.valid && view.zorelleCaught && catchCause_.empty()) {
        for (const MonsterView& m : view.monsters)
            if (m.state == game::MonsterState::Attack)
                catchCause_ = fmt::format("caught by {} ({}) in {}", m.name, ToString(m.type),
                                          view.RoomAt(view.zorelle));
        if (catchCause_.empty())
            catchCause_ = fmt::format("Zorelle caught in {}", view.RoomAt(view.zorelle));
    }
    if (view.valid) CountMonsterDeeds(view);
    if (view.valid) {
        current_.key = view.haveKey;
        current_.coins = current_.coinsInLevel - static_cast<int>(view.coins.size());
    }
    if (game::WinUI* win = WinScreen()) {
        SetStick({0, 0});
        if (game::GameScript* gs = level_.Get()) current_.coins = gs->ObtainCoin;
        current_.stars = win->coinEffect ? win->coinEffect->starsCount : 0;
        current_.chasesEscaped = static_cast<int>(pursuers_.size());
        EndAttempt(AttemptResult::Win, "");
        toHub_ = s_.hubEvery > 0 && report_.Wins() % s_.hubEvery == 0;  // wins of the run
        enter(Stage::EndScreen);
        return;
    }
    if (LoseScreen()) {
        SetStick({0, 0});
        EndAttempt(AttemptResult::Lose, LossCause());
        toHub_ = false;
        enter(Stage::EndScreen);
        return;
    }
    if (now - attemptStart_ > s_.attemptSeconds) {
        SetStick({0, 0});
        std::string cause =
            fmt::format("out of time after {:.0f} s while {}; {} of {} coins, {}",
                        s_.attemptSeconds, lastActivity_, current_.coins, current_.coinsInLevel,
                        current_.key ? "with the key" : "without the key");
        for (const std::string& skipped : pilot_.Skipped()) cause += "; gave up " + skipped;
        EndAttempt(AttemptResult::Timeout, std::move(cause));
        game::MainScript* shell = game::MainScript::Instance.Get();
        if (s_.reloadAfterTimeout && shell && AttemptsEnded() < s_.attempts) {
            engine::Log::Info("Playbot: loading {} again after the time-out", current_.level);
            shell->onLoadLevel();
            lastLevel_ = level_;
            enter(Stage::WaitNext);
            return;
        }
        enter(Stage::Done);
        return;
    }
    const Vec2 stick = pilot_.Drive(view, now);
    planSeconds_ += WallNow() - planStart;
    ++planFrames_;
    SetStick(stick);
    lastStick_ = stick;
    if (s_.traceSeconds > 0 && now - lastTrace_ >= s_.traceSeconds && view.valid) {
        lastTrace_ = now;
        std::string hunters;
        for (const MonsterView& m : view.monsters)
            hunters += fmt::format(" | {} {} ({:.1f}, {:.1f})", m.name, ToString(m.state),
                                   m.position.x, m.position.z);
        for (const DoorView& d : view.doors)
            if (d.jammed || d.kicked)
                hunters += fmt::format(" | {} {}", d.name, d.kicked ? "kicked" : "jammed");
            else if (!d.settled)
                hunters += fmt::format(" | {} swinging {:.0f} deg at {:.0f} deg/s", d.name, d.swing,
                                       d.swingSpeed);
        for (const CrateView& c : view.crates)
            hunters += fmt::format(" | {} ({:.1f}, {:.1f})", c.name, c.position.x, c.position.z);
        const auto& goal = pilot_.Goal();
        engine::Log::Info(
            "Playbot trace {:.2f} s: player ({:.1f}, {:.1f}) to ({:.1f}, {:.1f}) stick ({:.2f}, "
            "{:.2f}) Zorelle ({:.1f}, {:.1f}){}",
            now - attemptStart_, view.player.x, view.player.z, goal ? goal->x : 0.0f,
            goal ? goal->z : 0.0f, lastStick_.x, lastStick_.y, view.zorelle.x, view.zorelle.z,
            hunters);
    }
    // The log tells the attempt's story, one line per change of plan.
    if (pilot_.Activity() != lastActivity_)
        engine::Log::Info("Playbot {:.2f} s: {}", now - attemptStart_, pilot_.Activity());
    lastActivity_ = pilot_.Activity();
}

}  // namespace playbot
