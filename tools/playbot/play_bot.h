#pragma once
// The playtest bot: plays the levels the shell loads through the player's
// own input devices, as a person at the screen would. Once a frame, before
// the interface reads the pointer, it looks at the scene the previous frame
// left and feeds engine::Input:
//   - taps PLAY on the level's start overlay (a pointer down and up on the
//     button's screen rectangle; its click only when the tap cannot land),
//   - steers with the gamepad stick, which the joystick reads as a drag of the
//     same direction and strength (see Pilot for the play itself),
//   - at the end screen lets the reward land, taps its button (next on a win,
//     retry on a loss) and waits for the scene the shell loads next,
//   - every few wins (BotSettings::hubEvery) leaves the win screen by its
//     shop button instead, looks at the hub a moment and taps the hub's exit,
//     which brings the next level.
// Each level played is one attempt with its report (AttemptReport).
//
// Determinism: the bot reads only the scene and game time, so a headless run
// with a fixed frame time and seed plays the same way every time.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "tools/playbot/bot_report.h"
#include "tools/playbot/level_view.h"
#include "tools/playbot/pilot.h"

namespace engine {
class Runtime;
class GameObject;
}  // namespace engine

namespace game {
class GameScript;
}  // namespace game

namespace playbot {

// How the bot plays. Careful: sneaks past the patrols, leaves coins in
// rooms they walk. Chase: sneaks to the key, then walks in the open, lets
// itself be seen, flees with Zorelle and jams doors behind them. Coins: goes
// for every coin (three stars), sneaking where it can, the patrols' rooms
// last, and on with the coins while a door it jammed holds the hunters off.
enum class BotStyle { Careful, Chase, Coins };
const char* ToString(BotStyle s);
// "careful", "chase" or "coins"; false for anything else.
bool ParseBotStyle(const std::string& text, BotStyle& out);
// The pilot's settings for a style, from `base`.
PilotSettings PilotFor(BotStyle style, PilotSettings base = {});

struct BotSettings {
    float attemptSeconds = 300;  // [Units: game s] [Limit: > 0] an attempt running longer times out
    int attempts = 1;            // [Limit: >= 1] attempts in a row before the bot is done
    // After the last attempt's end screen, also let the reward land, press the
    // screen's button and wait for the next scene (the saved record and the
    // analytics then hold the level's end). Earlier attempts always do.
    bool finishLastEndScreen = true;
    // [Limit: >= 0] every this many wins of the run, the win screen is left by its
    // shop button and the hub by its exit (0: never; always by the next button).
    int hubEvery = 0;
    // After an attempt that timed out, with attempts still to play: have the
    // shell load the level again (as closing and starting the game would, which
    // resumes at the saved level; the saved counters stay) instead of stopping.
    bool reloadAfterTimeout = false;
    // [Units: game s] [Limit: >= 0] how long the bot looks at the hub, from its
    // arrival, before it taps the exit (the fade that uncovers it takes 1 s).
    float hubSeconds = 2;
    uint64_t seed = 0;  // reported only
    // [Units: game s] log where the player, Zorelle and the monsters are this
    // often (0: never); the plan's changes are always logged.
    float traceSeconds = 0;
    PilotSettings pilot;
};

// Frames at `dt` [Units: s] that a run of the settings' attempts may take at
// most: their time limits plus the loads and end screens between them.
int FramesFor(const BotSettings& bot, float dt);

class PlayBot {
  public:
    explicit PlayBot(BotSettings settings = {});
    ~PlayBot();  // Detach
    PlayBot(const PlayBot&) = delete;
    PlayBot& operator=(const PlayBot&) = delete;

    // Hooks the bot into the current Runtime's Input phase (ahead of the
    // interface's pointer dispatch). The runtime must outlive the bot or the
    // bot must be detached before the runtime goes.
    void Attach();
    void Detach();

    // Every attempt has ended (and, per the settings, its end screen was left),
    // or the bot gave up (Abort, an attempt timed out).
    bool Done() const { return stage_ == Stage::Done; }
    // The attempts so far; one still under way is reported as unfinished.
    RunReport Report() const;
    // Attempts that have ended so far (cheaper than Report() for a per-frame look).
    int AttemptsEnded() const { return static_cast<int>(report_.attempts.size()); }
    // [Units: wall s] time spent reading the level and planning the stick, and
    // the frames it was spent on (the frames of play, end screens aside).
    double PlanSeconds() const { return planSeconds_; }
    int PlanFrames() const { return planFrames_; }
    // Ends the run: an attempt under way is reported unfinished with `cause`.
    // Needs no runtime (the app ends the bot after tearing its runtime down).
    void Abort(const std::string& cause);

  private:
    enum class Stage { WaitLevel, TapPlay, Play, EndScreen, Hub, WaitNext, Done };

    // One frame of the bot (the Input-phase step).
    void Tick();
    void BeginAttempt(game::GameScript& level);
    void EndAttempt(AttemptResult result, std::string cause);
    // Presses a button as a finger would, one frame step of it per call: down
    // on its screen rectangle's centre, up two frames later; again after a
    // pause while the caller still sees the button. A button no tap reaches
    // gets its click instead.
    void Press(engine::GameObject* button, float now);
    void SetStick(engine::Vec2 stick);
    // Screams, kicks, jams and pursuers of the attempt, from the monsters' and
    // doors' changes since the last frame.
    void CountMonsterDeeds(const LevelView& view);
    std::string LossCause() const;

    BotSettings s_;
    LevelReader reader_;
    Pilot pilot_;
    Stage stage_ = Stage::WaitLevel;
    int systemId_ = 0;
    engine::Runtime* runtime_ = nullptr;

    RunReport report_;
    AttemptReport current_;
    bool attemptOpen_ = false;
    engine::Ref<game::GameScript> level_;      // the level of the current attempt
    engine::Ref<game::GameScript> lastLevel_;  // the level just left (WaitNext)
    float attemptStart_ = 0;
    float lastTick_ = 0;  // [Units: game s] the time of the last frame seen
    float stageSince_ = 0;
    bool toHub_ = false;   // the current end screen is left by its shop button
    float hubSince_ = -1;  // [Units: game s] when the hub was first seen; < 0: not yet
    std::string lastActivity_;
    float lastTrace_ = -1e9f;
    engine::Vec2 lastStick_{0, 0};
    std::string catchCause_;
    std::map<std::string, game::MonsterState> monsterStates_;  // as last seen, by name
    std::map<std::string, bool> doorJams_;                     // jammed as last seen, by name
    std::set<std::string> pursuers_;                           // monsters that pursued Zorelle

    // The tap in progress.
    engine::Ref<engine::GameObject> tapTarget_;
    int tapFrame_ = -1;
    int tapsDone_ = 0;  // taps of the current stage
    float lastTapEnd_ = -1e9f;
    engine::Vec2 tapPoint_{0, 0};

    double planSeconds_ = 0;
    int planFrames_ = 0;
    double wallStart_ = 0;
    float gameStart_ = -1;
};

}  // namespace playbot
