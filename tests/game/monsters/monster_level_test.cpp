// End to end, headless: a monster in a level under the real shell spots the
// pair, screams, gives chase and catches the companion, and the lose screen's
// button replays the level; and a crate jamming a door between a monster and
// the pair holds it for the 5.7 s kick.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/android_bridge.h"
#include "engine/serial/content.h"
#include "engine/serial/scene_file.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/raw_image.h"
#include "game/analytics/analytics_services.h"
#include "game/characters/monster.h"
#include "game/characters/monster_room.h"
#include "game/characters/zorelle.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/shell/scene_loader.h"
#include "game/ui/lose_ui.h"
#include "game/ui/scream_overlay.h"
#include "game/world/block_item.h"
#include "game/world/door.h"
#include "game/world/door_collider.h"
#include "game/world/game_script.h"
#include "tests/game/monsters/monster_world.h"
#include "tests/harness/recording_analytics.h"

namespace montest {
namespace {

using engine::SceneManager;
using game::MonsterState;

// The test level: one open room nobody patrols, the pair standing 6 m before a
// monster that faces them, the follow camera, the showcase and the level's
// interface with the scream overlay wired to the showcase's camera, as the
// level builder places them.
constexpr const char* kChaseLevel = R"({"objects": [
  {"name": "GameScript", "components": [{"type": "GameScript", "UI": "HUD",
    "monsterRoom": "MonsterRoom", "zorelle": "Zorelle", "gameCamera": "GameCamera"}]},
  {"name": "Floor", "layer": "Ground", "position": [0, -0.1, 0],
   "components": [{"type": "BoxCollider", "size": [40, 0.2, 40]}]},
  {"name": "Navigation", "components": [{"type": "NavMeshSurface"}]},
  {"name": "Room", "layer": "Trigger", "components": [{"type": "Room", "monsterIgnore": true},
    {"type": "BoxCollider", "isTrigger": true, "center": [0, 1.5, 0], "size": [40, 3, 40]}]},
  {"name": "Player", "template": "Player", "position": [2.5, 0, 7]},
  {"name": "Zorelle", "template": "Zorelle", "position": [0, 0, 6]},
  {"name": "Monster_1", "template": "Monster_M_2", "position": [0, 0, 0]},
  {"name": "GameCamera", "template": "GameCamera", "position": [2.5, 13, -1.5],
   "components": [{"type": "GameCamera", "target": "Player"}]},
  {"name": "MonsterRoom", "template": "MonsterRoom", "position": [-60, -40, -60]},
  {"name": "HUD", "template": "GameUI", "overrides": {
    "Canvas/ScreamUI": {"components": [{"type": "ScreamUI", "container": "HUD/Canvas/ScreamUI"}]},
    "Canvas/ScreamUI/View": {"components": [{"type": "RawImage", "sourceCamera": "MonsterRoom/Camera"}]}}}
]})";

// An Android runtime of a recent version, so the shell keeps its quality.
class RecentAndroid final : public engine::AndroidBridge {
  public:
    void* FindClass(const std::string&) override { return &level_; }
    void ReleaseClass(void*) override {}
    int GetStaticInt(void*, const std::string&) override { return level_; }

  private:
    int level_ = 33;
};

class ChaseUnderTheShell : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::AndroidBridge::Install(&android);
        engine::Log::SetStderr(false);
        game::RegisterGameTypes();
        engine::PlayerPrefs::SetStore(&store);
        game::SLS::ResetForTests();
        game::AnalyticsServices::Set(&analytics, &analytics);
        game::SceneLoader::SetFirstSceneOverride("");
        levelFile = (std::filesystem::temp_directory_path() /
                     ("zr_chase_level_" + std::to_string(::getpid()) + ".json"))
                        .string();
        std::ofstream(levelFile) << kChaseLevel;
        engine::serial::InstallContentScenes();
        const std::string path = levelFile;
        SceneManager::RegisterScene("Level_1", [path](engine::Scene& s, std::string& error) {
            return engine::serial::LoadSceneFile(path, s, &error);
        });
        rt = std::make_unique<engine::Runtime>();
        ASSERT_TRUE(SceneManager::LoadScene("Shell"));
    }
    void TearDown() override {
        rt.reset();
        engine::AndroidBridge::Install(nullptr);
        std::remove(levelFile.c_str());
        game::AnalyticsServices::Set(nullptr, nullptr);
        SceneManager::ClearSources();
        game::SLS::ResetForTests();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Log::SetStderr(true);
    }
    void Run(float seconds) { rt->Run(static_cast<int>(seconds / kDt + 0.5f), kDt); }
    game::Monster* TheMonster() const { return engine::FindObjectOfType<game::Monster>(); }
    game::LoseUI* LoseScreen() const {
        game::MainScript* shell = game::MainScript::Instance.Get();
        return shell && shell->UI ? shell->UI->loseUI.Get() : nullptr;
    }

    RecentAndroid android;
    engine::MemoryPreferenceStore store;
    testing_support::RecordingAnalytics analytics;
    engine::LogCapture log;
    std::unique_ptr<engine::Runtime> rt;
    std::string levelFile;
};

TEST_F(ChaseUnderTheShell, MonsterCatchesZorelleAndTheLoseButtonReplaysTheLevel) {
    Run(0.2f);
    ASSERT_NE(game::GameScript::Instance.Get(), nullptr) << "Level_1 loaded under the shell";
    game::Monster* monster = TheMonster();
    ASSERT_NE(monster, nullptr);
    game::Zorelle* zorelle = game::Zorelle::OfLevel();
    ASSERT_NE(zorelle, nullptr);

    // Sighting: the scream with its overlay, then the chase.
    for (int i = 0; i < 50 && !log.Contains("Monster: AaaGgGGrrRR!!!!"); ++i) Run(kDt);
    ASSERT_TRUE(log.Contains("Monster: AaaGgGGrrRR!!!!"));
    EXPECT_EQ(monster->State(), MonsterState::Scream);
    auto* overlay = dynamic_cast<game::GameUI*>(game::GameScript::Instance->UI.Get())
                        ->screamUI->GetComponent<game::ScreamUI>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isShow);
    EXPECT_TRUE(zorelle->Gotcha);
    Run(4.1f);
    EXPECT_NE(monster->State(), MonsterState::Scream);

    // The catch and the lost level.
    for (int i = 0; i < 300 && !zorelle->IsCatch; ++i) Run(kDt);
    ASSERT_TRUE(zorelle->IsCatch);
    EXPECT_EQ(monster->State(), MonsterState::Attack);
    game::LoseUI* lose = LoseScreen();
    ASSERT_NE(lose, nullptr);
    EXPECT_FALSE(lose->Container->activeInHierarchy());
    Run(2.7f);
    EXPECT_TRUE(lose->Container->activeInHierarchy()) << "the lose screen shows";

    // Its button replays the same level.
    const int countBefore = game::SLS::Data().LevelCountAnalytic.Value();
    const int levelBefore = game::SLS::Data().Level.Value();
    ASSERT_TRUE(lose->NextButton);
    lose->NextButton->onClick.Invoke();
    Run(2.5f);
    EXPECT_EQ(game::SLS::Data().LevelCountAnalytic.Value(), countBefore + 1);
    EXPECT_EQ(game::SLS::Data().Level.Value(), levelBefore);
    auto finishes = analytics.Named("level_finish");
    ASSERT_EQ(finishes.size(), 1u);
    bool lost = false;
    for (const auto& [key, value] : finishes[0].params)
        if (key == "result") lost = std::get<std::string>(value) == "lose";
    EXPECT_TRUE(lost);
    ASSERT_NE(SceneManager::GetSceneByName("Level_1"), nullptr);
    game::Monster* again = TheMonster();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, monster) << "a fresh copy of the level";
    ASSERT_NE(game::Zorelle::OfLevel(), nullptr);
    EXPECT_FALSE(game::Zorelle::OfLevel()->IsCatch);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

// The committed levels under the shell: their monsters, doors, crates, showcase
// and overlay are wired, and a few seconds of play log no error.
class CommittedThreats : public ChaseUnderTheShell,
                         public ::testing::WithParamInterface<std::pair<const char*, bool>> {
  protected:
    void SetUp() override {
        ChaseUnderTheShell::SetUp();
        SceneManager::ClearSources();
        engine::serial::InstallContentScenes();
        game::SceneLoader::SetFirstSceneOverride(GetParam().first);
        rt = std::make_unique<engine::Runtime>();
        ASSERT_TRUE(SceneManager::LoadScene("Shell"));
    }
};

TEST_P(CommittedThreats, MonstersDoorsAndCratesAreWiredAndPlay) {
    Run(0.5f);
    ASSERT_NE(SceneManager::GetSceneByName(GetParam().first), nullptr);
    game::GameScript* level = game::GameScript::Instance.Get();
    ASSERT_NE(level, nullptr);
    game::MonsterRoom* showcase = game::MonsterRoom::OfLevel();
    ASSERT_NE(showcase, nullptr);
    EXPECT_EQ(showcase->models.size(), 5u);
    auto* overlay =
        dynamic_cast<game::GameUI*>(level->UI.Get())->screamUI->GetComponent<game::ScreamUI>();
    ASSERT_NE(overlay, nullptr);
    auto* view = overlay->container->GetComponentInChildren<engine::ui::RawImage>(true);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->sourceCamera(), showcase->monsterCamera->Camera());

    const auto monsters = engine::FindObjectsOfType<game::Monster>();
    ASSERT_GE(monsters.size(), 1u);
    const auto doors = engine::FindObjectsOfType<game::Door>();
    ASSERT_GE(doors.size(), 1u);
    for (game::Door* d : doors) {
        EXPECT_TRUE(d->doorCollider1 && d->doorCollider2) << d->name();
        EXPECT_EQ(d->doorCollider1->door.Get(), d);
        EXPECT_FALSE(d->IsLock);
    }
    const auto crates = engine::FindObjectsOfType<game::BlockItem>();
    ASSERT_GE(crates.size(), 1u);
    // Each crate stands beside a door, within a shove of its doorway.
    for (game::BlockItem* crate : crates) {
        float nearest = 1e9f;
        for (game::Door* d : doors)
            nearest = std::min(nearest, glm::distance(crate->transform().position(),
                                                      d->doorCollider1->transform().position()));
        EXPECT_LT(nearest, 4.0f);
    }
    const engine::Vec3 start = monsters[0]->transform().position();
    Run(4.0f);
    const float moved = glm::distance(monsters[0]->transform().position(), start);
    if (GetParam().second) {
        EXPECT_GT(moved, 1.0f) << "the monster patrols";
    } else {
        // A guard walks to its one patrol room and stands there.
        const engine::Vec3 post = monsters[0]->transform().position();
        Run(4.0f);
        EXPECT_LT(glm::distance(monsters[0]->transform().position(), post), 0.5f)
            << "the monster guards its room";
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    for (const auto& e : log.Entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
}

// Level_1's monster paces the west column; Level_2's stands guard beside the key room.
INSTANTIATE_TEST_SUITE_P(Levels, CommittedThreats,
                         ::testing::Values(std::pair<const char*, bool>{"Level_1", true},
                                           std::pair<const char*, bool>{"Level_2", false}),
                         [](const auto& info) { return std::string(info.param.first); });

// Two rooms joined by one door: the monster chases on the far side of a door
// that a crate on the pair's side jams.
class JammedChase : public MonsterWorld {};

TEST_F(JammedChase, CrateHoldsTheDoorUntilTheMonsterKicksItOpenInFivePointSevenSeconds) {
    MakeWall("Wall_A", {-15.575f, 0, 0}, {28.85f, 3, 0.3f});
    MakeWall("Wall_B", {15.575f, 0, 0}, {28.85f, 3, 0.3f});
    TestDoor d = MakeDoor({-1.15f, 0, 0});
    game::BlockItem* crate = MakeCrate({0, 0, 0.7f});
    game::Zorelle* zorelle = MakeZorelle({0, 0, 6});
    MakePlayer({2, 0, 8});
    game::Monster* monster = MakeMonster({0, 0, -7});
    Steps(3);
    ASSERT_TRUE(d.door->IsLock) << "the crate stood in the doorway's volume from the start";
    EXPECT_EQ(d.door->blockItem.Get(), crate);
    monster->SetState(MonsterState::Follow);
    // A pursuer has screamed already: its sighting handle is held until the kick ends.
    monster->ItSeePlayer = engine::RoutineHandle(~0ull);

    float t = 0;
    while (t < 6 && monster->State() != MonsterState::KickDoor) {
        Steps(1);
        t += kDt;
    }
    ASSERT_EQ(monster->State(), MonsterState::KickDoor) << "it walked up to the jammed door";
    EXPECT_LT(monster->transform().position().z, -0.5f) << "the jam held it on its side";
    EXPECT_TRUE(d.door->IsLock);
    Run(4.6f);
    EXPECT_TRUE(d.door->IsLock) << "4.6 s of kicking";
    Run(0.2f);
    EXPECT_FALSE(d.door->IsLock) << "the breaking blow at 4.7 s";
    Run(0.8f);  // 5.6 s
    EXPECT_EQ(monster->State(), MonsterState::KickDoor);
    Run(0.2f);  // 5.8 s
    EXPECT_NE(monster->State(), MonsterState::KickDoor) << "the kick is over";
    EXPECT_EQ(Count(once, game::SoundType::hit_Door), 3);

    // Free again, it sees the pair through the open door and screams first; the
    // crate thrown back can jam the door once more for another kick.
    for (int i = 0; i < 1500 && !zorelle->IsCatch; ++i) Steps(1);
    EXPECT_GT(monster->transform().position().z, 0.5f) << "through the doorway";
    EXPECT_TRUE(zorelle->IsCatch);
}

}  // namespace
}  // namespace montest
