/*
 * Drives SoundManager through its static Raise calls and reads the result from its pool of
 * AudioSourceObjects, where IsBusy and SourceSoundType tell which source was taken for which kind.
 * Tests step time in fixed frames with rt.Run, because one-shots are released and continuous
 * sounds are ended by watchers that check about every quarter second, not in the frame where the
 * reason arises. The music and sound switches are static, so the fixture sets them on before and
 * after each of its tests. The SoundList tests skip the fixture and examine the "Sounds" asset
 * that the library loads by name.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/serial/asset_library.h"
#include "engine/serial/template_library.h"
#include "game/audio/audio_source_object.h"
#include "game/audio/audio_types.h"
#include "game/audio/sound_manager.h"
#include "game/audio/sounds_storage.h"

using namespace game;
using engine::AudioSystem;

namespace {

// The silent output device that runs everywhere, unless the caller chose a driver
// (the environment registered with the tests reaches CTest as its first variable only).
const bool kDummyAudio = [] { return setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

// A continuous sound given this condition never ends by its own condition, so when it falls silent
// the cause is a stop request or a switch.
bool Always() {
    return true;
}

// A manager in a tiny scene, with clips made in code: every kind but Coin plays
// a one-second clip, Coin picks one of three, Pick_Key plays 0.3 s.
class SoundManagerTest : public ::testing::Test {
  protected:
    SoundManagerTest() {
        RegisterAudioTypes();
        SoundManager::SetCanPlayMusic(true);
        SoundManager::SetCanPlaySounds(true);
        scene = engine::SceneManager::CreateScene("Shell");

        // The library takes ownership; the raw pointer is kept to fill the list here and to hand
        // it to the manager below.
        auto* storage = static_cast<SoundsStorage*>(
            engine::AssetLibrary::Current().Add("Sounds", std::make_unique<SoundsStorage>()));
        // Kinds are made by casting 1 up to Refuse, so a kind with a larger value than Refuse
        // would get no clip here and no check in the SoundList tests.
        for (int k = 1; k <= static_cast<int>(SoundType::Refuse); ++k) {
            const auto kind = static_cast<SoundType>(k);
            SomeSound entry{kind, 0.8f, {}, SoundManager::IsMusic(kind) ? "Music" : ""};
            if (kind == SoundType::Coin)
                for (const char* n : {"coin_a", "coin_b", "coin_c"})
                    entry.audioClip.push_back(Clip(n, 1.0f));
            else
                entry.audioClip.push_back(
                    Clip(ToString(kind), kind == SoundType::Pick_Key ? 0.3f : 1.0f));
            storage->someSounds.push_back(entry);
        }

        auto tpl = std::make_unique<engine::GameObject>("PooledSource");
        tpl->AddComponent<engine::AudioSource>()->SetGroup("Sound");
        tpl->AddComponent<AudioSourceObject>();
        // Add takes over tpl, which is empty after the move, so the returned pointer is what the
        // manager gets as its template.
        engine::GameObject* tplRoot =
            engine::TemplateLibrary::Current().Add("PooledSource", std::move(tpl));

        engine::GameObject* go = scene->CreateObject("SoundManager");
        // The object is inactive while the component is added, so the manager wakes only at the
        // last SetActive, with its sound list and source template already set.
        go->SetActive(false);
        manager = go->AddComponent<SoundManager>();
        manager->soundStorageSO = storage;
        manager->audioSourceTemplate = tplRoot;
        go->SetActive(true);
    }
    // A test may leave a switch off, and gtest destroys the fixture even after a failed ASSERT, so
    // restoring here keeps that from reaching the next test.
    ~SoundManagerTest() override {
        SoundManager::SetCanPlayMusic(true);
        SoundManager::SetCanPlaySounds(true);
    }

    static std::shared_ptr<engine::AudioClip> Clip(const std::string& name, float seconds) {
        // The sample count sets the length: 0.3 s gives 6615 samples and 1 s gives 22050. The
        // constant level is enough, since tests ask whether a clip plays and not how it sounds.
        const std::vector<int16_t> samples(static_cast<size_t>(seconds * 22050), 1000);
        return AudioSystem::Current().AddClip(name, samples, 22050);
    }
    int PoolSize() const { return static_cast<int>(manager->audioSourceObjects.size()); }
    // Lists matches in pool order, so element 0 is the first source in the pool serving that kind.
    // It is a snapshot: fetch it again after a stop or a run.
    std::vector<AudioSourceObject*> BusyWith(SoundType kind) const {
        std::vector<AudioSourceObject*> out;
        for (auto& s : manager->audioSourceObjects)
            if (s->IsBusy && s->SourceSoundType == kind) out.push_back(s.Get());
        return out;
    }
    int Busy(SoundType kind) const { return static_cast<int>(BusyWith(kind).size()); }
    // Stricter than Busy: a source whose clip has ended stays busy until the next release check,
    // so only the audio source itself can tell whether it is sounding.
    bool Playing(SoundType kind) const {
        for (AudioSourceObject* s : BusyWith(kind))
            if (s->audioSource->isPlaying()) return true;
        return false;
    }

    // As a member, the runtime exists before the constructor body uses the scene manager and the
    // libraries, and it outlives the destructor body.
    engine::Runtime rt;
    engine::Scene* scene = nullptr;
    SoundManager* manager = nullptr;
};

}  // namespace

constexpr SoundType kMelodies[] = {SoundType::MainMelody, SoundType::MainMelody2,
                                   SoundType::Hub_Melody};

TEST_F(SoundManagerTest, WithSoundsOffOnlyTheMelodiesPlayThroughTheMusicGroup) {
    SoundManager::SetCanPlaySounds(false);
    SoundManager::RaisePlayOnce(SoundType::DoorOpen);
    SoundManager::RaisePlayContinuous(SoundType::Chase, Always);
    for (SoundType melody : kMelodies) SoundManager::RaisePlayContinuous(melody, Always);
    // Five frames are 0.1 s: a wrongly delayed start would show, while the one-second clips are
    // still sounding.
    rt.Run(5, 0.02f);
    EXPECT_EQ(Busy(SoundType::DoorOpen), 0);
    EXPECT_EQ(Busy(SoundType::Chase), 0);
    for (SoundType melody : kMelodies) {
        // An ASSERT, because Playing is true only if BusyWith is not empty, which the [0] below
        // relies on.
        ASSERT_TRUE(Playing(melody)) << ToString(melody);
        // The melodies play through the mixer's music group, the rest through the template's.
        EXPECT_EQ(BusyWith(melody)[0]->audioSource->group(), "Music") << ToString(melody);
    }
    SoundManager::SetCanPlaySounds(true);
    SoundManager::RaisePlayOnce(SoundType::DoorOpen);
    EXPECT_EQ(BusyWith(SoundType::DoorOpen)[0]->audioSource->group(), "Sound");
}

TEST_F(SoundManagerTest, WithMusicOffNoMelodyPlaysButTheSoundsDo) {
    SoundManager::SetCanPlayMusic(false);
    for (SoundType melody : kMelodies) {
        SoundManager::RaisePlayContinuous(melody, Always);
        // Melodies are requested both ways, as the music switch has to block one-shots as well as
        // continuous requests.
        SoundManager::RaisePlayOnce(melody);
    }
    SoundManager::RaisePlayOnce(SoundType::DoorOpen);
    SoundManager::RaisePlayContinuous(SoundType::Chase, Always);
    rt.Run(5, 0.02f);
    for (SoundType melody : kMelodies) EXPECT_EQ(Busy(melody), 0) << ToString(melody);
    EXPECT_TRUE(Playing(SoundType::DoorOpen));
    EXPECT_TRUE(Playing(SoundType::Chase));
}

TEST_F(SoundManagerTest, ASecondContinuousRequestIsIgnoredUntilEverythingIsStopped) {
    SoundManager::RaisePlayContinuous(SoundType::Chase, Always);
    SoundManager::RaisePlayContinuous(SoundType::Chase, Always);
    rt.Run(30, 0.02f);
    EXPECT_EQ(Busy(SoundType::Chase), 1);
    EXPECT_TRUE(Playing(SoundType::Chase));  // looping past its one-second clip
    SoundManager::RaiseStopAll();
    rt.Run(30, 0.02f);
    EXPECT_EQ(Busy(SoundType::Chase), 0);  // the watcher lives on but restarts nothing
    // No frame runs before the next line, so the request has to claim its source within the call,
    // even with the first watcher still alive.
    SoundManager::RaisePlayContinuous(SoundType::Chase, Always);
    EXPECT_EQ(Busy(SoundType::Chase), 1);
}

TEST_F(SoundManagerTest, SwitchingMusicOffStopsEveryMelodyWithin250Milliseconds) {
    // 0.05 s frames: the watchers check at 0, 0.25, 0.5 ... s.
    for (SoundType melody : kMelodies) SoundManager::RaisePlayContinuous(melody, Always);
    rt.Run(5, 0.05f);
    SoundManager::SetCanPlayMusic(false);  // just after a check
    // Four frames reach 0.45 s, short of the check at 0.5 s, so the melodies must still hold their
    // sources; the single frame after that reaches the check.
    rt.Run(4, 0.05f);
    for (SoundType melody : kMelodies) EXPECT_EQ(Busy(melody), 1) << ToString(melody);
    rt.Run(1, 0.05f);
    for (SoundType melody : kMelodies) {
        EXPECT_EQ(Busy(melody), 0) << ToString(melody);
        EXPECT_FALSE(Playing(melody)) << ToString(melody);
    }
    SoundManager::SetCanPlayMusic(true);  // the ended watchers do not bring them back
    // One second spans four check intervals. The condition still returns true, so a watcher that
    // had merely paused would start its melody again here.
    rt.Run(20, 0.05f);
    for (SoundType melody : kMelodies) EXPECT_EQ(Busy(melody), 0) << ToString(melody);
}

TEST_F(SoundManagerTest, ElevenOverlappingOneShotsGrowThePoolToElevenForGood) {
    // The ten sources are there before any request, so the eleventh overlapping shot is the first
    // that has to add one.
    EXPECT_EQ(PoolSize(), 10);
    for (int i = 0; i < 11; ++i) SoundManager::RaisePlayOnce(SoundType::DoorOpen);
    EXPECT_EQ(PoolSize(), 11);
    EXPECT_EQ(Busy(SoundType::DoorOpen), 11);
    // 65 frames are 1.3 s: the one-second clip plus one check interval, 0.26 s at this frame
    // length, has passed by then.
    rt.Run(65, 0.02f);
    EXPECT_EQ(Busy(SoundType::DoorOpen), 0);
    SoundManager::RaisePlayOnce(SoundType::Coin);
    EXPECT_EQ(PoolSize(), 11);
}

TEST_F(SoundManagerTest, StopAllSoundWithoutMelodySparesOnlyTheMainMelody) {
    for (SoundType k :
         {SoundType::MainMelody, SoundType::MainMelody2, SoundType::Hub_Melody, SoundType::Chase})
        SoundManager::RaisePlayContinuous(k, Always);
    SoundManager::RaisePlayOnce(SoundType::DoorOpen);
    // MainMelody2 and Hub_Melody play through the music group too, yet they must stop: the
    // exemption is for one kind, not for music as a whole.
    SoundManager::RaiseStopAllWithoutMelody();
    EXPECT_TRUE(Playing(SoundType::MainMelody));
    for (SoundType k :
         {SoundType::MainMelody2, SoundType::Hub_Melody, SoundType::Chase, SoundType::DoorOpen})
        EXPECT_EQ(Busy(k), 0) << ToString(k);
}

TEST_F(SoundManagerTest, AKindWithSeveralClipsPlaysARandomOneEachTime) {
    std::set<std::string> heard;
    // If the picks are uniform and independent, the chance that 30 of them miss one of the three
    // clips is about 3 * (2/3)^30, or 1 in 60,000.
    for (int i = 0; i < 30; ++i) {
        SoundManager::RaisePlayOnce(SoundType::Coin);
        heard.insert(BusyWith(SoundType::Coin).at(0)->audioSource->clip()->name());
        // Frees the source, so in the next round at(0) is the newly started coin and not an older
        // one still playing.
        SoundManager::RaiseStopAll();
    }
    EXPECT_EQ(heard, (std::set<std::string>{"coin_a", "coin_b", "coin_c"}));
}

TEST_F(SoundManagerTest, AOneShotStaysBusyUntilTheFirstCheckAfterItsClipEnded) {
    // The 0.3 s clip ends at 0.3 s; the release checks come at 0, 0.25 and 0.5 s.
    SoundManager::RaisePlayOnce(SoundType::Pick_Key);
    AudioSourceObject* source = BusyWith(SoundType::Pick_Key).at(0);
    // Seven frames are 0.35 s, so the clip is over; two more reach 0.45 s with the source still
    // held, and the tenth reaches the check at 0.5 s.
    rt.Run(7, 0.05f);
    EXPECT_FALSE(source->audioSource->isPlaying());
    rt.Run(2, 0.05f);
    EXPECT_TRUE(source->IsBusy);
    EXPECT_EQ(source->SourceSoundType, SoundType::Pick_Key);
    rt.Run(1, 0.05f);
    EXPECT_FALSE(source->IsBusy);
    EXPECT_EQ(source->SourceSoundType, SoundType::None);
}

TEST_F(SoundManagerTest, AnEndingWatcherLeavesItsSourceAloneWhenAnotherKindTookIt) {
    bool chasing = true;
    // The condition captures the flag by reference, so the test can end the chase between frames;
    // the flag must outlive every run in which the watcher may call it.
    SoundManager::RaisePlayContinuous(SoundType::Chase, [&] { return chasing; });
    AudioSourceObject* source = BusyWith(SoundType::Chase).at(0);
    SoundManager::RaiseStopAll();
    SoundManager::RaisePlayOnce(SoundType::DoorOpen);  // reuses the first free source
    // The rest means something only if the door sound took the very source the chase watcher
    // remembers.
    ASSERT_EQ(BusyWith(SoundType::DoorOpen).at(0), source);
    chasing = false;
    rt.Run(13, 0.02f);  // the chase watcher's check at 0.26 s ends it
    EXPECT_TRUE(source->IsBusy);
    EXPECT_EQ(source->SourceSoundType, SoundType::DoorOpen);
    EXPECT_TRUE(source->audioSource->isPlaying());

    // A watcher still holding its own kind stops it when its condition fails.
    bool melody = true;
    // DoorOpen still holds the first source at 0.26 s, so this melody plays on another one.
    SoundManager::RaisePlayContinuous(SoundType::MainMelody2, [&] { return melody; });
    melody = false;
    rt.Run(13, 0.02f);
    EXPECT_EQ(Busy(SoundType::MainMelody2), 0);
}

TEST_F(SoundManagerTest, ARequestThatCannotBeServedIsLoggedAndSkipped) {
    manager->soundStorageSO.Reset();
    // The capture has to exist before the requests, which log their errors during the call; each
    // of the two adds one.
    engine::LogCapture log;
    SoundManager::RaisePlayOnce(SoundType::DoorOpen);
    SoundManager::RaisePlayContinuous(SoundType::Chase, Always);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Problem with SoundManager - no sound list"), 2);
    EXPECT_EQ(Busy(SoundType::DoorOpen) + Busy(SoundType::Chase), 0);
}

TEST(SoundList, EveryKindHasASoundAndTheMelodiesLastHalfAMinute) {
    RegisterAudioTypes();
    engine::Runtime rt;
    std::string error;
    const auto* list = engine::AssetLibrary::Current().Load<SoundsStorage>("Sounds", &error);
    ASSERT_TRUE(list) << error;
    for (int k = 1; k <= static_cast<int>(SoundType::Refuse); ++k) {
        const auto kind = static_cast<SoundType>(k);
        const SomeSound* s = list->GetConcreteSound(kind);
        // ASSERT stops the test here, since the lines below dereference s.
        ASSERT_TRUE(s) << ToString(kind);
        ASSERT_FALSE(s->audioClip.empty()) << ToString(kind);
        // The melodies are spelled out instead of asking IsMusic, so a mistake in that function
        // cannot lower the length demanded of them.
        const bool melody = kind == SoundType::MainMelody || kind == SoundType::MainMelody2 ||
                            kind == SoundType::Hub_Melody;
        for (const auto& clip : s->audioClip) {
            ASSERT_TRUE(clip) << ToString(kind);
            EXPECT_GE(clip->length(), melody ? 30.0f : 0.05f) << clip->name();
        }
    }
}

TEST(SoundList, TheMelodiesAndNothingElsePlayThroughTheMusicGroup) {
    RegisterAudioTypes();
    engine::Runtime rt;
    std::string error;
    const auto* list = engine::AssetLibrary::Current().Load<SoundsStorage>("Sounds", &error);
    ASSERT_TRUE(list) << error;
    // Comparing the two truth values checks both directions: a melody outside the music group
    // fails, and so does another sound inside it.
    for (const SomeSound& entry : list->someSounds)
        EXPECT_EQ(entry.mixerGroup == "Music", SoundManager::IsMusic(entry.soundType))
            << ToString(entry.soundType) << " plays through '" << entry.mixerGroup << "'";
    // The loop above sees only entries that exist, so a melody absent from the list would pass it
    // unnoticed.
    for (SoundType melody : kMelodies)
        EXPECT_TRUE(list->GetConcreteSound(melody)) << ToString(melody);
}
