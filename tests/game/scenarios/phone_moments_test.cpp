// What a new player sees at the big moments of a committed level, on a phone's
// landscape (1280 x 720) and portrait (720 x 1280) screen: a monster spotting
// the player, and the win. During the scream the card never covers the pair
// and the cut-away keeps the player in view; at the win the camera looks at
// the companion with nothing in front of her, the player out of the lens's way.
// Pictures of each moment are kept in the test's temporary folder for a look.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/gpu/gpu_context.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/image.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_renderer.h"
#include "game/camera/game_camera.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/ui/game_ui.h"
#include "game/ui/scream_overlay.h"
#include "game/ui/win_ui.h"
#include "game/world/finish_door.h"
#include "game/world/tutor_trigger.h"
#include "tests/game/scenarios/level_scenario.h"
#include "tests/game/scenarios/sight_spots.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using engine::ui::Rect;
using scenario::LevelScenario;

struct Screen {
    int width;
    int height;
    const char* name;
};

void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.width << " x " << s.height;
}

// A committed level under the shell, drawn into an offscreen screen of the
// given size.
class PhoneMoment : public ::testing::TestWithParam<Screen> {
  protected:
    void TearDown() override {
        if (level) engine::ui::UiRenderer::SetEnabled(true);
        gpu.reset();
        level.reset();
    }
    void Load(const std::string& name) {
        level = std::make_unique<LevelScenario>(name);
        ASSERT_TRUE(level->ok());
        engine::Input::SetScreenSize(
            {static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)});
        engine::ui::UiRenderer::SetEnabled(false);
        // The start overlay's play button, as the player taps it.
        if (auto* hud = dynamic_cast<game::GameUI*>(game::GameScript::Instance->UI.Get()))
            if (hud->play) hud->play->onClick.Invoke();
        level->Run(0.2f);
        std::string error;
        gpu = engine::GpuContext::Create({.width = GetParam().width, .height = GetParam().height},
                                         error);
    }
    void Shot(const std::string& moment) {
        if (!gpu) return;
        engine::ui::UiRenderer::SetEnabled(true);
        engine::Graphics::SetRenderTarget(nullptr);
        level->Step();
        engine::ui::UiRenderer::SetEnabled(false);
        const engine::Image shot = engine::GraphicsDevice::ReadScreen();
        std::string error;
        const std::string path =
            ::testing::TempDir() + "phone_" + moment + "_" + GetParam().name + ".png";
        if (engine::WritePng(path, shot, error)) std::printf("screenshot: %s\n", path.c_str());
    }
    static engine::Camera* View() {
        game::GameScript* gs = game::GameScript::Instance.Get();
        return gs && gs->gameCamera ? gs->gameCamera->Camera() : nullptr;
    }
    // A point's place on the screen, x and y 0..1; z <= 0 behind the camera.
    static Vec3 OnScreen(const Vec3& world) { return View()->WorldToViewportPoint(world); }

    std::unique_ptr<engine::GpuContext> gpu;
    std::unique_ptr<LevelScenario> level;
};

bool Inside(const Vec3& v, float margin) {
    return v.z > 0 && v.x >= margin && v.x <= 1 - margin && v.y >= margin && v.y <= 1 - margin;
}

TEST_P(PhoneMoment, BeingSpottedLeavesThePairInViewAndTheScreamCardBesideThem) {
    Load("Level_1");
    game::Monster* monster = level->monsters().front();
    for (game::Monster* m : level->monsters()) LevelScenario::Hold(*m);
    // The player walks into plain view of the monster, as far as the volume reaches.
    const scenario::SightSpots spots = scenario::FindSightSpots(*monster);
    ASSERT_FALSE(spots.inView.empty());
    Vec3 spot = spots.inView.front();
    for (const Vec3& at : spots.inView)
        if (glm::distance(at, monster->transform().position()) >
            glm::distance(spot, monster->transform().position()))
            spot = at;
    // The companion a step behind him, the camera settled on him.
    game::Zorelle* zorelle = level->zorelle();
    zorelle->StopRoutine(zorelle->ItFollow);
    zorelle->StopMove();
    const Vec3 back = glm::normalize(spot - monster->transform().position());
    ASSERT_TRUE(LevelScenario::PutOnMesh(*zorelle, spot + back * 1.5f));
    level->PutPlayer(spot);
    level->Run(1.5f);
    level->PutPlayer(spot);
    Shot("watched");

    auto* hud = dynamic_cast<game::GameUI*>(game::GameScript::Instance->UI.Get());
    ASSERT_TRUE(hud && hud->screamUI);
    game::ScreamUI* card = hud->screamUI->GetComponent<game::ScreamUI>();
    ASSERT_TRUE(card);
    LevelScenario::Release(*monster);
    float t = 0;
    while (!card->isShow && t < 1.0f) {
        level->Step();
        level->PutPlayer(spot);
        t += scenario::kDt;
    }
    ASSERT_TRUE(card->isShow) << "the monster screams at the player in plain view";

    // The whole scream: the card and the pair never share the screen's pixels,
    // and the player stays well inside the view through the cut-away.
    bool shot = false;
    for (t = 0; card->isShow && t < 3.0f; t += scenario::kDt) {
        level->Step();
        Rect pair;
        ASSERT_TRUE(game::ScreamUI::PairScreenRect(pair));
        const Rect c = card->CardScreenRect();
        const Rect both = c.Intersect(pair);
        EXPECT_LE(std::abs(both.width * both.height), 0.0f)
            << "at " << t << " s the card (" << c.x << ", " << c.y << ", " << c.width << " x "
            << c.height << ") covers the pair (" << pair.x << ", " << pair.y << ", " << pair.width
            << " x " << pair.height << ")";
        EXPECT_TRUE(Inside(OnScreen(level->player()->transform().position()), 0.05f))
            << "the player leaves the view at " << t << " s";
        EXPECT_LE(c.width, 0.35f * std::min(GetParam().width, GetParam().height));
        if (!shot && t >= 0.6f) {
            Shot("scream");
            shot = true;
        }
    }
    EXPECT_FALSE(card->isShow) << "the card is gone 2.4 s after it came";
}

TEST_P(PhoneMoment, TheWinShowsZorelleWithNothingInFrontOfHerAndThePlayerOutOfTheLens) {
    Load("Level_1");
    for (game::Monster* m : level->monsters()) LevelScenario::Hold(*m);
    auto doors = engine::FindObjectsOfType<game::FinishDoor>();
    ASSERT_EQ(doors.size(), 1u);
    game::FinishDoor* exit = doors.front();
    exit->UnLockDoor();
    // The player has come by the tutorial's last spot on his way to the exit.
    for (game::TutorTrigger* tutor : engine::FindObjectsOfType<game::TutorTrigger>())
        if (tutor->FinishTutor) {
            level->PutPlayer(tutor->transform().position());
            level->Run(0.1f);
        }
    // She runs into the exit with the player a few steps behind her.
    const Vec3 finish = exit->FinishPoint->transform().position();
    const Vec3 out = glm::normalize(exit->transform().rotation() * Vec3{0, 0, 1});
    game::Zorelle* zorelle = level->zorelle();
    level->PutPlayer(finish + out * 2.5f);
    ASSERT_TRUE(LevelScenario::PutOnMesh(*zorelle, finish + out * 0.3f));
    float t = 0;
    while (!exit->isFinish && t < 5) {
        level->Step();
        t += scenario::kDt;
    }
    ASSERT_TRUE(exit->isFinish) << "she reaches the exit";
    level->Run(2.0f);

    engine::Camera* cam = View();
    const Vec3 her = zorelle->transform().position();
    const Vec3 head = her + Vec3{0, 1.6f, 0};
    EXPECT_TRUE(Inside(OnScreen(head), 0.1f));
    EXPECT_TRUE(Inside(OnScreen(her), 0.1f));
    // The player is not a blob in front of the lens: well away from the camera
    // and not over her head.
    const Vec3 him = level->player()->transform().position();
    EXPECT_GT(glm::distance(cam->transform().position(), him + Vec3{0, 1.6f, 0}), 3.0f);
    const Vec3 herHead = OnScreen(head), hisHead = OnScreen(him + Vec3{0, 1.6f, 0});
    EXPECT_GT(glm::distance(Vec2(herHead), Vec2(hisHead)), 0.05f);
    // No tutorial arrow crosses her head on screen: none of its parts stands
    // nearer the camera within a head's reach of it.
    const float headReach = glm::distance(Vec2(herHead), Vec2(OnScreen(head + Vec3{0, 0.5f, 0})));
    for (game::TutorTrigger* tutor : engine::FindObjectsOfType<game::TutorTrigger>()) {
        engine::GameObject* arrow = tutor->Arrow.Get();
        if (!arrow || !arrow->activeInHierarchy()) continue;
        std::vector<const engine::GameObject*> parts{arrow};
        for (size_t i = 0; i < parts.size(); ++i)
            for (int c = 0; c < parts[i]->childCount(); ++c) parts.push_back(parts[i]->GetChild(c));
        for (const engine::GameObject* part : parts) {
            const Vec3 at = part->transform().position();
            const bool nearer = glm::distance(cam->transform().position(), at) <
                                glm::distance(cam->transform().position(), head);
            EXPECT_FALSE(nearer && glm::distance(Vec2(OnScreen(at)), Vec2(herHead)) < headReach)
                << part->name() << " of the arrow over her head";
        }
    }
    Shot("win");
    // The view behind the win screen, for a look at the framing itself.
    if (game::MainScript* main = game::MainScript::Instance.Get())
        if (main->UI && main->UI->winUI && main->UI->winUI->Container) {
            main->UI->winUI->Container->SetActive(false);
            Shot("win_view");
        }
}

INSTANTIATE_TEST_SUITE_P(Phone, PhoneMoment,
                         ::testing::Values(Screen{1280, 720, "landscape"},
                                           Screen{720, 1280, "portrait"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
