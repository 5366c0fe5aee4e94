/*
 * Checks clip loading and conversion, source playback, channel reuse, mixer gain and the vibration
 * switch. Most tests build a Runtime, add generated tones to the current AudioSystem, play them
 * through AudioSource components and advance 0.02 s steps, which also move the playback time. The
 * driver name is read from the environment when the device is opened, so it has to be set before a
 * Runtime exists. Expected end times follow from the clip length: a 0.1 s clip ends on its fifth
 * step.
 */
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/audio_types.h"
#include "engine/audio/haptics.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/serial/content.h"

using namespace engine;

namespace {

// The silent output device that runs everywhere, unless the caller chose a driver
// (the environment registered with the tests reaches CTest as its first variable only).
const bool kDummyAudio = [] { return setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

// Returns interleaved samples, frames times channels of them. The ramp repeats every 50 samples
// and runs from -10000 to 9600, so it stays inside 16 bits.
std::vector<int16_t> Tone(int frames, int channels = 1) {
    std::vector<int16_t> s(static_cast<size_t>(frames * channels));
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((i % 50) * 400 - 10000);
    return s;
}

// A clip of `seconds` at 22050 Hz mono.
std::shared_ptr<AudioClip> Clip(const char* name, float seconds) {
    // The frame count is truncated to a whole number: 0.1 s gives 2205 frames.
    return AudioSystem::Current().AddClip(name, Tone(static_cast<int>(seconds * 22050)), 22050);
}

AudioSource* NewSource(Scene& scene, std::shared_ptr<AudioClip> clip) {
    auto* s = scene.CreateObject("Source")->AddComponent<AudioSource>();
    s->SetClip(std::move(clip));
    return s;
}

// Each entry gives name, parent, level in decibels and the name its level is exposed under. Master
// exposes none, so a test that changes it writes to the group directly.
void FillMixer(AudioMixer& m) {
    m.groups = {
        {"Master", "", 0, ""}, {"Music", "Master", 0, "Music"}, {"Sound", "Master", 0, "Sound"}};
}

}  // namespace

TEST(AudioDevice, OpensUnderTheDummyDriver) {
    Runtime rt;
    EXPECT_TRUE(AudioSystem::Current().deviceOpen()) << AudioSystem::Current().deviceError();
}

TEST(AudioClips, KeepTheirLengthFromWavDataAndFiles) {
    Runtime rt;
    auto mono = Clip("half", 0.5f);
    ASSERT_TRUE(mono);
    EXPECT_FLOAT_EQ(mono->length(), 0.5f);
    EXPECT_EQ(mono->channels(), 1);
    EXPECT_TRUE(mono->loadedToDevice());
    auto stereo = AudioSystem::Current().AddClip("st", Tone(4410, 2), 44100, 2);
    ASSERT_TRUE(stereo);
    // 4410 frames at 44100 Hz are 0.1 s. The data holds 8820 samples, so a length that ignored the
    // channel count would come out as 0.2 s.
    EXPECT_FLOAT_EQ(stereo->length(), 0.1f);

    // A clip on disk is found by name under the content root's sounds folder.
    namespace fs = std::filesystem;
    // The content root is static and would outlive this test, so it is put back at the end.
    const std::string previousRoot = Content::root();
    const fs::path root = fs::temp_directory_path() / "zr_audio_content";
    fs::create_directories(root / "sounds");
    {
        // A hundred equal bytes carry no WAV header, so this file can be opened but not decoded,
        // while "missing" fails earlier, at reading. The temporary stream closes at the end of its
        // statement, which puts the bytes on disk before the load.
        const std::vector<uint8_t> garbage(100, 7);
        std::ofstream(root / "sounds" / "broken.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(garbage.data()), garbage.size());
    }
    Content::SetRoot(root.string());
    LogCapture log;
    std::string error;
    EXPECT_FALSE(AudioSystem::Current().LoadClip("broken", &error));
    EXPECT_NE(error.find("broken.wav"), std::string::npos) << error;
    EXPECT_FALSE(AudioSystem::Current().LoadClip("missing", &error));
    EXPECT_NE(error.find("missing.wav: cannot be read"), std::string::npos) << error;
    // Each failed load logs one error besides filling the string.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    // No half.wav exists under this root, so only the clip added above can answer, and it must be
    // the same object.
    EXPECT_EQ(AudioSystem::Current().LoadClip("half"), mono);  // kept clips come first
    Content::SetRoot(previousRoot);
    fs::remove_all(root);
}

TEST(AudioClips, ConvertedOnceForTheSameDataAndDeviceFormatAcrossRuntimes) {
    const auto tone = Tone(11025);  // 0.5 s
    // Declared outside the inner block so that it survives the first Runtime, as the converted
    // cache itself must.
    size_t kept = 0;
    {
        Runtime rt;
        auto first = AudioSystem::Current().AddClip("again", tone, 22050);
        ASSERT_TRUE(first && first->loadedToDevice()) << AudioSystem::Current().deviceError();
        kept = AudioSystem::ConvertedCacheBytes();
        EXPECT_GT(kept, 0u);
    }
    Runtime rt;
    auto again = AudioSystem::Current().AddClip("again", tone, 22050);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->loadedToDevice());
    EXPECT_FLOAT_EQ(again->length(), 0.5f);
    // An unchanged byte count shows a cache hit: a second conversion of the same tone would have
    // added to it.
    EXPECT_EQ(AudioSystem::ConvertedCacheBytes(), kept);  // the earlier samples, not new ones
    // Other data under the same name is converted afresh.
    auto longer = AudioSystem::Current().AddClip("again", Tone(22050), 22050);
    ASSERT_TRUE(longer);
    EXPECT_TRUE(longer->loadedToDevice());
    EXPECT_FLOAT_EQ(longer->length(), 1.0f);
    EXPECT_GT(AudioSystem::ConvertedCacheBytes(), kept);
}

// Clips written in the device's format play from their own samples the moment
// they load; one in another rate or layout is converted when it first plays,
// so loading a set of clips never waits on conversions.
TEST(AudioClips, OnlyAClipInAnotherFormatIsConvertedAndOnlyWhenItFirstPlays) {
    Runtime rt;
    ASSERT_TRUE(AudioSystem::Current().deviceOpen()) << AudioSystem::Current().deviceError();
    auto own = Clip("own", 0.2f);
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->loadedToDevice());
    // Both the rate and the channel count differ from the 22050 Hz mono clip above, which was
    // ready at once.
    auto other = AudioSystem::Current().AddClip("other", Tone(4410, 2), 44100, 2);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->loadedToDevice());
    EXPECT_FLOAT_EQ(other->length(), 0.1f);  // known without converting
    Scene* scene = SceneManager::CreateScene("T");
    AudioSource* s = NewSource(*scene, other);
    // Play converts on the spot; no step is needed before the clip counts as loaded.
    s->Play();
    EXPECT_TRUE(other->loadedToDevice());
    EXPECT_TRUE(s->isPlaying());
}

TEST(AudioSources, PlayingFollowsTheClipLengthOnTheRealClock) {
    Runtime rt;
    Scene* scene = SceneManager::CreateScene("T");
    Time::SetTimeScale(0);  // game time stands still; sound goes on in real time
    AudioSource* once = NewSource(*scene, Clip("c", 0.1f));
    AudioSource* looped = NewSource(*scene, Clip("c", 0.1f));
    looped->SetLoop(true);
    once->Play();
    looped->Play();
    // Four steps reach 0.08 s of 0.1 s. The fifth reaches the end, where the source also gives its
    // channel back and reports -1.
    rt.Run(4, 0.02f);
    EXPECT_TRUE(once->isPlaying());
    EXPECT_NEAR(once->time(), 0.08f, 1e-4f);
    rt.Run(1, 0.02f);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_EQ(once->channel(), -1);
    // One more second is ten lengths of the clip, so only looping can keep this source playing.
    rt.Run(50, 0.02f);
    EXPECT_TRUE(looped->isPlaying());
    looped->Stop();
    EXPECT_FALSE(looped->isPlaying());
    // Disabling a source stops it, as does playing without a clip.
    once->Play();
    once->SetEnabled(false);
    EXPECT_FALSE(once->isPlaying());
    looped->SetClip(nullptr);
    looped->Play();
    EXPECT_FALSE(looped->isPlaying());
}

TEST(AudioSources, APauseHoldsEverySoundWhereItIs) {
    Runtime rt;
    Scene* scene = SceneManager::CreateScene("T");
    AudioSource* before = NewSource(*scene, Clip("c", 0.1f));
    AudioSource* during = NewSource(*scene, Clip("c", 0.1f));
    before->Play();
    rt.Run(2, 0.02f);
    AudioSystem::Current().SetPaused(true);
    during->Play();  // started while paused: it waits with the others
    // A full second passes, ten times the clip length. Neither sound may advance or end: the first
    // holds at 2 x 0.02 = 0.04 s, the second at 0.
    rt.Run(50, 0.02f);
    EXPECT_TRUE(before->isPlaying());
    EXPECT_NEAR(before->time(), 0.04f, 1e-4f);
    EXPECT_TRUE(during->isPlaying());
    EXPECT_NEAR(during->time(), 0, 1e-4f);
    AudioSystem::Current().SetPaused(false);
    // The first sound goes from 0.04 to 0.08 s and ends one step later at 0.1 s. The second has
    // then played 0.06 s and needs the two further steps below.
    rt.Run(2, 0.02f);
    EXPECT_NEAR(before->time(), 0.08f, 1e-4f) << "it goes on from where it stood";
    rt.Run(1, 0.02f);
    EXPECT_FALSE(before->isPlaying());
    EXPECT_TRUE(during->isPlaying());
    rt.Run(2, 0.02f);
    EXPECT_FALSE(during->isPlaying());
}

TEST(AudioSources, ReuseChannelsAndGrowThePoolOnlyWhenAllAreBusy) {
    Runtime rt;
    Scene* scene = SceneManager::CreateScene("T");
    auto clip = Clip("c", 0.1f);
    AudioSystem& sys = AudioSystem::Current();
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 3; ++i) sources.push_back(NewSource(*scene, clip));
    for (AudioSource* s : sources) {
        s->Play();
        EXPECT_EQ(s->channel(), 0);
        // Six steps are 0.12 s, past the 0.1 s clip, so channel 0 is free again for the next
        // source.
        rt.Run(6, 0.02f);  // ends before the next starts
    }
    EXPECT_EQ(sys.channelCount(), 1);
    // Now the three sounds overlap, and the pool of one has to grow to three.
    for (AudioSource* s : sources) s->Play();
    EXPECT_EQ(sys.channelCount(), 3);
    EXPECT_EQ(sys.channelsInUse(), 3);
    rt.Run(6, 0.02f);
    EXPECT_EQ(sys.channelsInUse(), 0);
    // With all channels idle the first one is taken again. The pool keeps its size instead of
    // shrinking.
    sources[2]->Play();
    EXPECT_EQ(sources[2]->channel(), 0);
    EXPECT_EQ(sys.channelCount(), 3);
}

TEST(AudioMixers, ExposedParametersSetTheGainOfTheSourcesInTheirGroup) {
    Runtime rt;
    Scene* scene = SceneManager::CreateScene("T");
    AudioMixer mixer;
    FillMixer(mixer);
    AudioSource* music = NewSource(*scene, Clip("m", 1.0f));
    music->SetMixer(&mixer);
    music->SetGroup("Music");
    music->SetVolume(0.5f);
    AudioSource* sound = NewSource(*scene, Clip("s", 1.0f));
    sound->SetMixer(&mixer);
    sound->SetGroup("Sound");
    music->Play();
    sound->Play();
    // Both groups stand at 0 dB, a gain of 1, so the source's own 0.5 is all that remains.
    EXPECT_FLOAT_EQ(music->effectiveVolume(), 0.5f);

    EXPECT_TRUE(mixer.SetFloat("Music", -80));
    float db = 0;
    EXPECT_TRUE(mixer.GetFloat("Music", db));
    EXPECT_EQ(db, -80);
    // The exact zero matters: by formula -80 dB would be a gain of 0.0001, so the bottom of the
    // range has to be treated as full silence.
    EXPECT_EQ(music->effectiveVolume(), 0.0f);
    // A volume of -1 only queries the channel. No step runs after SetFloat, so the new level
    // cannot depend on the next frame.
    EXPECT_EQ(Mix_Volume(music->channel(), -1), 0);  // silenced on the device at once
    EXPECT_EQ(sound->effectiveVolume(), 1.0f);
    EXPECT_EQ(Mix_Volume(sound->channel(), -1), MIX_MAX_VOLUME);

    // Levels in decibels add up through the parent group.
    mixer.groups[0].volume = -6.0206f;
    // -6.0206 dB is a gain of 0.5. Music gets source 0.5 x group 0.5 x Master 0.5 = 0.125, while
    // Sound is lowered by Master alone to 0.5.
    EXPECT_TRUE(mixer.SetFloat("Music", -6.0206f));
    EXPECT_NEAR(music->effectiveVolume(), 0.5f * 0.25f, 1e-4f);
    EXPECT_NEAR(sound->effectiveVolume(), 0.5f, 1e-4f);

    EXPECT_TRUE(mixer.SetFloat("Sound", -200));  // clamped to silence
    EXPECT_TRUE(mixer.GetFloat("Sound", db));
    EXPECT_EQ(db, -80);
    // No group exposes this name, so both calls report failure by returning false.
    EXPECT_FALSE(mixer.SetFloat("Voice", 0));
    EXPECT_FALSE(mixer.GetFloat("Voice", db));
}

TEST(AudioMixers, LoadingRefusesBrokenGroupTrees) {
    struct Case {
        const char* json;
        const char* error;  // "" when the mixer is fine
    };
    // In the case where A and B name each other both parents exist, so looking up names is not
    // enough; the loader has to follow the parent chain to find the cycle.
    const Case cases[] = {
        {R"([{"name":"Master"},{"name":"Music","parent":"Master","exposedAs":"Music"}])", ""},
        {R"([{"name":"Music","parent":"Master"}])", "unknown parent 'Master'"},
        {R"([{"name":"A","parent":"B"},{"name":"B","parent":"A"}])", "its own ancestor"},
        {R"([{"name":"A"},{"name":"A"}])", "two groups named 'A'"},
        {R"([{"name":"A","gain":1}])", "no field 'gain'"},
    };
    for (const Case& c : cases) {
        // The bare array is wrapped under "groups" so that it loads through Reflect like a whole
        // mixer. Faults collect in the reflector and are joined below, so the wanted text may
        // stand in any of them.
        Json j = {{"groups", Json::parse(c.json)}};
        Reflector r(Reflector::Mode::Load, j);
        AudioMixer m;
        m.Reflect(r);
        std::string all;
        for (auto& e : r.errors()) all += e + "\n";
        if (*c.error == 0)
            EXPECT_TRUE(all.empty()) << c.json << ": " << all;
        else
            EXPECT_NE(all.find(c.error), std::string::npos) << c.json << ": " << all;
    }
}

TEST(AudioSources, CopiesKeepTheirClipAndRouting) {
    RegisterAudioTypes();
    Runtime rt;
    Scene* scene = SceneManager::CreateScene("T");
    AudioMixer mixer;
    FillMixer(mixer);
    AudioSource* original = NewSource(*scene, Clip("c", 0.5f));
    original->SetMixer(&mixer);
    original->SetGroup("Sound");
    original->SetVolume(0.25f);
    original->SetLoop(true);
    GameObject* copy = Instantiate(*original->gameObject());
    auto* s = copy->GetComponent<AudioSource>();
    ASSERT_TRUE(s);
    // The copy shares the clip object and points at the same mixer; neither is duplicated.
    EXPECT_EQ(s->clip(), original->clip());
    EXPECT_EQ(s->mixer().Get(), &mixer);
    EXPECT_EQ(s->group(), "Sound");
    EXPECT_EQ(s->volume(), 0.25f);
    EXPECT_TRUE(s->loop());
}

TEST(AudioDevice, WithoutOneSourcesStillFollowTheirClips) {
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    // Copied into a string because the pointer from getenv may no longer be valid after setenv.
    const std::string saved = previous ? previous : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    {
        // Built after the bad driver name is set, so opening the device fails. The block ends this
        // Runtime before the environment is restored.
        Runtime rt;
        Scene* scene = SceneManager::CreateScene("T");
        LogCapture log;
        AudioSystem& sys = AudioSystem::Current();
        EXPECT_FALSE(sys.deviceOpen());
        EXPECT_FALSE(sys.deviceError().empty());
        EXPECT_TRUE(log.Contains("sounds are silent"));
        auto clip = Clip("c", 0.1f);
        ASSERT_TRUE(clip);
        // Nothing is converted without a device, yet the clip is valid and knows its length, which
        // is what ends the source on time below.
        EXPECT_FALSE(clip->loadedToDevice());
        AudioSource* s = NewSource(*scene, clip);
        s->Play();
        rt.Run(4, 0.02f);
        EXPECT_TRUE(s->isPlaying());
        rt.Run(1, 0.02f);
        EXPECT_FALSE(s->isPlaying());
    }
    // A variable that was not set before is removed again, not left behind with a value.
    if (previous)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

TEST(Haptics, TheSwitchIsKeptAndHonouredWithOrWithoutADevice) {
    Runtime rt;
    ASSERT_TRUE(Haptics::enabled());
    // The result depends on the machine, so it is compared with hasDevice and the test holds
    // either way.
    EXPECT_EQ(Haptics::Vibrate(50), Haptics::hasDevice());
    Haptics::SetEnabled(false);
    EXPECT_FALSE(Haptics::enabled());
    EXPECT_FALSE(Haptics::Vibrate(50));
    // The switch is static, so leaving it off would carry over into later tests. A duration of 0
    // is refused even when it is on.
    Haptics::SetEnabled(true);
    EXPECT_FALSE(Haptics::Vibrate(0));
}
