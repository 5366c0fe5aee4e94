// The music switch on the content: every level and the hub, played through the
// shell with the saved music setting off, are silent of melody; with it on,
// their own melody plays through the mixer's music group.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "game/audio/sound_manager.h"
#include "game/save/sdata.h"
#include "game/shell/scene_loader.h"
#include "tests/harness/committed_level.h"

namespace {

// Runs before main, so the variable is set before a test can open any audio. The last argument of
// 0 leaves a driver already chosen in the environment as it is, and setenv returns 0 in that case
// too.
const bool kDummyAudio = [] { return setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();
constexpr float kDt = 0.02f;

using game::SoundManager;
using game::SoundType;

// The sources that reach the output with a melody's clip.
std::vector<std::string> HeardMelodies() {
    std::vector<std::string> heard;
    for (engine::AudioSource* s : engine::FindObjectsOfType<engine::AudioSource>(true)) {
        // A source that runs at zero volume counts as unheard, so muting passes as well as
        // stopping.
        if (!s->isPlaying() || !s->clip() || s->effectiveVolume() <= 0) continue;
        const std::string& clip = s->clip()->name();
        if (clip.find("melody") != std::string::npos)
            heard.push_back(clip + " through '" + s->group() + "'");
    }
    return heard;
}

class MusicSwitch : public ::testing::TestWithParam<const char*> {
  protected:
    // The order matters: the level and the saved setting are in place before the runtime starts
    // and the shell loads, so the shell meets the setting as a player's saved choice. One second
    // of frames must then have brought it to the scene under test.
    void Play(bool music) {
        harness::PrepareCommittedLevel(store_, GetParam());
        game::SLS::Data().MusicActive.SetValue(music);
        rt_ = std::make_unique<engine::Runtime>();
        ASSERT_TRUE(engine::SceneManager::LoadScene("Shell"));
        Run(1.0f);
        ASSERT_EQ(engine::SceneManager::GetActiveScene()->name(), GetParam());
    }
    void Run(float seconds) {
        // Adding a half rounds to the nearest step, so a quotient just under 50 still gives 50
        // steps for one second.
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) rt_->Step(kDt);
    }
    void TearDown() override {
        // The runtime goes first, while the scene sources and the saved data it was using are
        // still there.
        rt_.reset();
        engine::SceneManager::ClearSources();
        game::SceneLoader::SetFirstSceneOverride("");
        // These switches are static, so the off state of one test would otherwise carry over to
        // the next.
        SoundManager::SetCanPlayMusic(true);
        SoundManager::SetCanPlaySounds(true);
        game::SLS::ResetForTests();
        // The store is a member of the fixture and dies with it, so the preferences must not keep
        // pointing at it.
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Log::SetStderr(true);
    }

    engine::MemoryPreferenceStore store_;
    std::unique_ptr<engine::Runtime> rt_;
};

TEST_P(MusicSwitch, WithMusicOffNoMelodyIsHeard) {
    Play(false);
    // The streamed part runs only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(HeardMelodies().empty()) << HeardMelodies().front();
    // Whichever melody the scene had drawn stays silent too.
    for (SoundType melody : {SoundType::MainMelody, SoundType::MainMelody2, SoundType::Hub_Melody})
        SoundManager::RaisePlayContinuous(melody, [] { return true; });
    // The condition passed with each request stays true, so silence after these 25 steps cannot
    // come from its having ended.
    Run(0.5f);
    EXPECT_TRUE(HeardMelodies().empty()) << HeardMelodies().front();
}

TEST_P(MusicSwitch, WithMusicOnItsMelodyPlaysThroughTheMusicGroup) {
    Play(true);
    const std::vector<std::string> heard = HeardMelodies();
    // Exactly one: a second melody playing under the first would fail here.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NE(heard[0].find("through 'Music'"), std::string::npos) << heard[0];
}

// Each name serves both as the level to prepare and as the scene that must be active after
// loading.
INSTANTIATE_TEST_SUITE_P(Content, MusicSwitch,
                         testing::Values("Level_1", "Level_2", "Level_3", "Level_4", "Level_5",
                                         "Hub"));

}  // namespace
