// Two fingers on a phone's screen, on a committed level under the real shell,
// fed through the scripted input format the game reads with --input: the
// thumb on the joystick's half steers the player while the other hand's
// finger lands beside it, taps the empty view and presses a button on the
// pause card (the back key pauses; RESUME lets the thumb steer on without
// lifting). Only the thumb's moves and its lift ever change the steering.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/app.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "game/ui/joystick.h"
#include "game/ui/pause_ui.h"
#include "tests/game/scenarios/level_scenario.h"

namespace scenario {
namespace {

using engine::Vec2;

// The centre of an interface element on the screen (an overlay canvas).
Vec2 ScreenCentre(const engine::ui::RectTransform& rt) {
    Vec3 corners[4];
    rt.GetWorldCorners(corners);
    return engine::ui::RectTransformUtility::WorldToScreenPoint(nullptr,
                                                                (corners[0] + corners[2]) * 0.5f);
}

// Reads `text` as an input script (one file, as --input reads it) and plays
// it: each frame starts the input frame, applies its lines, then steps.
class ScriptPlayer {
  public:
    explicit ScriptPlayer(LevelScenario& level) : level_(level) {}

    // Loads the script; false with the parser's message in `error`.
    bool Load(const std::string& text, std::string& error) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("zr_two_fingers_" + std::to_string(::getpid()) + ".txt");
        std::ofstream(path) << text;
        script_.clear();
        next_ = 0;
        frame_ = 0;
        const bool ok = engine::LoadScriptedInput(path.string(), script_, error);
        std::filesystem::remove(path);
        return ok;
    }
    // Plays up to and including frame `last` of the loaded script.
    void PlayTo(int last) {
        while (frame_ < last) {
            ++frame_;
            engine::Input::NewFrame();
            while (next_ < script_.size() && script_[next_].frame <= frame_)
                script_[next_++].apply();
            level_.Step();
        }
    }

  private:
    LevelScenario& level_;
    std::vector<engine::ScriptedInput> script_;
    size_t next_ = 0;
    int frame_ = 0;
};

std::string Line(int frame, int finger, const char* phase, Vec2 at) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d finger %d %s %.1f %.1f\n", frame, finger, phase, at.x, at.y);
    return buf;
}

TEST(TwoFingersOnLevel, TheThumbSteersWhileAnotherFingerTapsAndPressesAButton) {
    ASSERT_TRUE(UseFogBackend(game::FogBackend::Cpu));
    LevelScenario level("Level_1");  // PLAY is tapped: the level is being played
    ASSERT_TRUE(level.ok());
    // A player past the tutorial: its slow motion would stretch the run tenfold.
    game::SLS::Data().TutorDone.SetValue(1);
    game::Joystick* stick = game::Joystick::Instance.Get();
    game::PauseUI* pause = game::PauseUI::Current();
    ASSERT_TRUE(stick && pause && pause->resumeButton && level.player());
    auto* area = stick->gameObject()->GetComponent<engine::ui::RectTransform>();
    ASSERT_TRUE(area);
    Vec3 corners[4];
    area->GetWorldCorners(corners);
    const Vec2 lo(corners[0]), hi(corners[2]);
    // The thumb lands in the joystick's half, a second finger above it, and
    // the view beside them is empty: no interface element there.
    const Vec2 thumb = lo + (hi - lo) * Vec2(0.3f, 0.3f);
    const Vec2 beside = lo + (hi - lo) * Vec2(0.6f, 0.7f);
    const Vec2 view(hi.x + (engine::Input::screenSize().x - hi.x) * 0.5f,
                    engine::Input::screenSize().y * 0.45f);
    ASSERT_EQ(engine::ui::EventSystem::RaycastTop(view), nullptr) << "the view is empty there";
    const float reach = 200;  // [Units: px] past any joystick radius: full strength

    std::string error;
    ScriptPlayer play(level);
    std::string steer =
        Line(1, 0, "down", thumb) + Line(2, 0, "move", thumb + Vec2(reach * 0.5f, 0)) +
        Line(3, 0, "move", thumb + Vec2(reach, 0)) +
        // A second finger on the joystick's half: down, around, up.
        Line(10, 1, "down", beside) + Line(11, 1, "move", beside + Vec2(-reach, -reach)) +
        Line(14, 1, "up", beside + Vec2(-reach, -reach)) +
        // It taps the empty view.
        Line(20, 1, "down", view) + Line(22, 1, "up", view) +
        // The back key pauses the level.
        "30 key Escape down\n31 key Escape up\n";
    ASSERT_TRUE(play.Load(steer, error)) << error;

    const Vec3 start = level.player()->transform().position();
    play.PlayTo(9);
    EXPECT_EQ(stick->steeringPointer(), 0);
    EXPECT_NEAR(stick->Horizontal(), 1, 1e-4f);
    EXPECT_NEAR(stick->Vertical(), 0, 1e-4f);
    play.PlayTo(29);
    EXPECT_NEAR(stick->Horizontal(), 1, 1e-4f) << "the second finger changed the steering";
    EXPECT_NEAR(stick->Vertical(), 0, 1e-4f);
    EXPECT_EQ(level.player()->State(), game::PlayerState::Run);
    const Vec3 running = level.player()->transform().position();
    // Full strength for the 26 frames since the thumb's second move: 8 m/s.
    EXPECT_GT(running.x - start.x, 3.5f) << "the player runs where the thumb points";
    EXPECT_LT(std::abs(running.z - start.z), 0.5f);
    play.PlayTo(35);
    ASSERT_TRUE(pause->paused());
    const Vec3 paused = level.player()->transform().position();

    // RESUME, pressed and released by the other finger while the thumb stays down.
    const Vec2 resume =
        ScreenCentre(*pause->resumeButton->gameObject()->GetComponent<engine::ui::RectTransform>());
    const std::string press = Line(1, 1, "down", resume) + Line(3, 1, "up", resume) +
                              Line(30, 0, "move", thumb + Vec2(0, reach)) +
                              Line(50, 0, "up", thumb + Vec2(0, reach));
    ASSERT_TRUE(play.Load(press, error)) << error;
    play.PlayTo(2);
    EXPECT_TRUE(pause->paused());
    EXPECT_EQ(level.player()->transform().position(), paused) << "paused, nobody moves";
    play.PlayTo(4);
    ASSERT_FALSE(pause->paused()) << "RESUME was clicked";
    EXPECT_EQ(stick->steeringPointer(), 0) << "the thumb still holds the joystick";
    EXPECT_NEAR(stick->Horizontal(), 1, 1e-4f);
    play.PlayTo(29);
    const Vec3 resumed = level.player()->transform().position();
    EXPECT_GT(resumed.x - paused.x, 2.0f) << "the thumb steers on after the resume";
    play.PlayTo(49);
    EXPECT_NEAR(stick->Vertical(), 1, 1e-4f) << "the thumb turns the player";
    EXPECT_GT(level.player()->transform().position().z - resumed.z, 2.0f);
    play.PlayTo(52);
    EXPECT_EQ(stick->Direction(), Vec2(0, 0)) << "lifting the thumb stops the steering";
    EXPECT_EQ(stick->steeringPointer(), -1);
    EXPECT_EQ(level.player()->State(), game::PlayerState::Idle);
    EXPECT_TRUE(engine::Input::heldPointers().empty());
}

}  // namespace
}  // namespace scenario
