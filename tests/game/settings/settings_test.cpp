/*
 * Checks the settings panel's logic on a panel assembled in code, by calling its setters or
 * invoking its buttons' click events instead of touching the screen. The fixture listens to the
 * static sound events and writes down the state at the moment each is raised, which lets the tests
 * pin the order of steps inside a setter and not only the result. The usual sequence is to save
 * flags, build the panel, which applies them, and then switch. Starting a new run replaces the
 * runtime, scene and mixer but keeps the preference store, so the panel must be built again
 * afterwards.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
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
#include "engine/serial/asset_library.h"
#include "engine/serial/template_library.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_types.h"
#include "game/audio/audio_source_object.h"
#include "game/audio/audio_types.h"
#include "game/audio/sound_manager.h"
#include "game/audio/sounds_storage.h"
#include "game/save/sdata.h"
#include "game/ui/settings_button.h"
#include "game/ui/settings_switch.h"
#include "game/ui/settings_ui.h"
#include "game/ui/ui_types.h"

using engine::GameObject;
using game::SettingKind;
using game::SettingsUI;
using game::SLS;
using game::SoundManager;
using game::SoundType;

namespace {

// Evaluated before main, ahead of the first runtime; a driver already set in the environment is
// kept.
const bool kDummyAudio = [] { return setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

constexpr float kDt = 0.02f;
// Different from each other and from 0, so a check can tell a restored level from a default one
// and music from sound.
constexpr float kAuthoredMusic = -6, kAuthoredSound = -3;  // [Units: dB]

// All settings default to on, so a test names only the ones it wants off, as in Save({.music =
// false}).
struct Saved {
    bool music = true, sound = true, vibro = true;
};

// A panel built in code over a memory store and a mixer with authored levels,
// with every stop-all and melody request written down as it is raised (and
// what the switches and the mixer held at that moment).
class Settings : public ::testing::Test {
  protected:
    Settings() {
        engine::Log::SetStderr(false);
        // Must precede StartRun, which drops the loaded settings record so that it is read again
        // from this store.
        engine::PlayerPrefs::SetStore(&store);
        StartRun();
        // Both listeners are registered under this fixture's address, which is the key the
        // destructor uses to remove them.
        SoundManager::StopAllSoundNow().Add(this, [this] { Record("stop"); });
        SoundManager::PlaySomeSoundContinuous().Add(
            this, [this](SoundType t, const std::function<bool()>&) { Record(ToString(t)); }, 1);
    }
    ~Settings() override {
        // The events are static and the callbacks capture this fixture, so the listeners have to
        // go before it does; otherwise a later test would call into a dead object.
        SoundManager::StopAllSoundNow().RemoveAllOf(this);
        SoundManager::PlaySomeSoundContinuous().RemoveAllOf(this);
        rt.reset();
        SoundManager::SetCanPlayMusic(true);
        SoundManager::SetCanPlaySounds(true);
        engine::Haptics::SetEnabled(true);
        SLS::ResetForTests();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Log::SetStderr(true);
    }

    // A fresh run of the game over the same store: switches as at start-up,
    // the saved record read again, the mixer at its authored levels.
    void StartRun() {
        // Destroys the old runtime before the new one is built. Assigning the new one alone would
        // construct it while the old one still existed.
        rt.reset();
        rt = std::make_unique<engine::Runtime>();
        engine::ui::RegisterUiTypes();
        engine::RegisterAudioTypes();
        game::RegisterUITypes();
        SoundManager::SetCanPlayMusic(true);
        SoundManager::SetCanPlaySounds(true);
        engine::Haptics::SetEnabled(true);
        // Forgets the record in memory only; the store keeps its values, and that is what makes
        // this a restart and not a clean install.
        SLS::ResetForTests();
        scene = engine::SceneManager::CreateScene("Shell");
        auto m = std::make_unique<engine::AudioMixer>();
        // Both adjustable groups hang under Master, and the tests read and write their levels by
        // the names Music and Sound.
        m->groups = {{"Master", "", 0, ""},
                     {"Music", "Master", kAuthoredMusic, "Music"},
                     {"Sound", "Master", kAuthoredSound, "Sound"}};
        // The asset library takes ownership; the fixture keeps a plain pointer that each StartRun
        // replaces.
        mixer = static_cast<engine::AudioMixer*>(
            engine::AssetLibrary::Current().Add("AudioMixer", std::move(m)));
    }

    // Writes the flags without applying them: permissions, mixer and haptics stay as they were
    // until a panel is created or a setter is called.
    void Save(const Saved& s) {
        SLS::Data().MusicActive.SetValue(s.music);
        SLS::Data().SoundActive.SetValue(s.sound);
        SLS::Data().VibroActive.SetValue(s.vibro);
    }

    // The panel: a root with an off and an on icon per setting, a settings
    // button beside it and a switch button per setting; woken after its fields
    // are set, as a scene file wakes it.
    SettingsUI* Panel() {
        GameObject* go = scene->CreateObject("Settings");
        // Kept inactive while components are added, so the panel wakes only at the SetActive(true)
        // below. By then it has its mixer, whose levels it reads on creation, and its icons.
        go->SetActive(false);
        panel = go->AddComponent<SettingsUI>();
        panel->mixer = mixer;
        GameObject* root = go->CreateChild("Panel");
        panel->root = root;
        const char* names[3] = {"Music", "Sound", "Vibro"};
        std::array<engine::Ref<GameObject>, 2>* pairs[3] = {&panel->Music, &panel->Sound,
                                                            &panel->Vibro};
        // The index serves three purposes: position in the arrays, child name and SettingKind
        // value. The enumerators must therefore stay in the order Music, Sound, Vibro.
        for (int i = 0; i < 3; ++i) {
            GameObject* button = root->CreateChild(names[i]);
            button->AddComponent<engine::ui::Image>();
            switches[i] = button->AddComponent<engine::ui::Button>();
            button->AddComponent<game::SettingsSwitch>()->setting = static_cast<SettingKind>(i);
            (*pairs[i])[0] = button->CreateChild("Off");
            (*pairs[i])[1] = button->CreateChild("On");
        }
        // A child of the outer object, not of the root that closing hides, so the button stays
        // active while the panel is closed.
        GameObject* open = go->CreateChild("Open");
        open->AddComponent<engine::ui::Image>();
        openButton = open->AddComponent<engine::ui::Button>();
        open->AddComponent<game::SettingsButton>();
        go->SetActive(true);
        return panel;
    }

    void Record(const std::string& what) {
        // Reads the live state while the event is being raised. A stop raised by SetMusic(false)
        // gives "stop (music on, saved off, Music -6 dB)": the flag is already saved, but
        // permission and level have not changed yet.
        float music = 0;
        mixer->GetFloat("Music", music);
        events.push_back(fmt::format("{} (music {}, saved {}, Music {} dB)", what,
                                     SoundManager::CanPlayMusic() ? "on" : "off",
                                     SLS::Data().MusicActive.Value() ? "on" : "off", music));
    }

    // Looks at the icon's own flag and ignores its parents, so the icons can be checked while the
    // panel is closed, as after a restart.
    static bool Shown(const engine::Ref<GameObject>& o) { return o && o->activeSelf(); }
    float Level(const char* parameter) const {
        // A value no test expects, so a parameter that GetFloat does not fill in shows up as a
        // failure.
        float v = 1234;
        mixer->GetFloat(parameter, v);
        return v;
    }

    // Declared before the runtime and therefore destroyed after it; it also lives through
    // StartRun, carrying the saved choices from one run to the next.
    engine::MemoryPreferenceStore store;
    std::unique_ptr<engine::Runtime> rt;
    engine::Scene* scene = nullptr;
    engine::AudioMixer* mixer = nullptr;
    SettingsUI* panel = nullptr;
    std::array<engine::ui::Button*, 3> switches{};
    engine::ui::Button* openButton = nullptr;
    std::vector<std::string> events;
};

}  // namespace

TEST_F(Settings, TheMelodyRequestComesBeforeTheMusicPermissionChanges) {
    Save({.music = false});
    Panel();
    // Two stops from one creation: the music setting raises the first while music is still allowed
    // at -6 dB, and the sound setting, applied next, raises the second when music is already off
    // and at -80 dB.
    EXPECT_EQ(events, (std::vector<std::string>{"stop (music on, saved off, Music -6 dB)",
                                                "stop (music off, saved off, Music -80 dB)"}))
        << "created with music off: no melody request";

    events.clear();
    // Both events see the flag saved but music still off and silent, so permission and level
    // change only after the melody has been requested.
    panel->SetMusic(true);
    EXPECT_EQ(events, (std::vector<std::string>{"stop (music off, saved on, Music -80 dB)",
                                                "MainMelody (music off, saved on, Music -80 dB)"}));
    EXPECT_TRUE(SoundManager::CanPlayMusic());
    EXPECT_FLOAT_EQ(Level("Music"), kAuthoredMusic);

    events.clear();
    // Setting the same value again is not ignored: the stop and the request are repeated, this
    // time with music already allowed.
    panel->SetMusic(true);
    EXPECT_EQ(events, (std::vector<std::string>{"stop (music on, saved on, Music -6 dB)",
                                                "MainMelody (music on, saved on, Music -6 dB)"}));
    events.clear();
    panel->SetMusic(false);
    EXPECT_EQ(events, (std::vector<std::string>{"stop (music on, saved off, Music -6 dB)"}));
    EXPECT_FALSE(SoundManager::CanPlayMusic());
}

TEST_F(Settings, SwitchingASettingOffSilencesItsParameterEvenWhenAMelodyIsAskedForAfterwards) {
    struct Case {
        SettingKind kind;
        const char* off;
        const char* untouched;
        float untouchedLevel;
    };
    // Each case starts a new run, so the level silenced by the first cannot affect the second. The
    // other parameter is checked too, to show that a setter touches only its own.
    for (const Case c : {Case{SettingKind::Music, "Music", "Sound", kAuthoredSound},
                         Case{SettingKind::Sound, "Sound", "Music", kAuthoredMusic}}) {
        StartRun();
        Save({});
        Panel();
        if (c.kind == SettingKind::Music)
            panel->SetMusic(false);
        else
            panel->SetSound(false);
        // The request and the three frames after it come once the setting is off; neither may lift
        // the silenced level.
        SoundManager::RaisePlayContinuous(SoundType::MainMelody, [] { return true; });
        rt->Run(3, kDt);
        EXPECT_FLOAT_EQ(Level(c.off), engine::kSilentDecibels) << c.off;
        EXPECT_FLOAT_EQ(Level(c.untouched), c.untouchedLevel) << c.off;
    }
}

TEST_F(Settings, TheLevelsRestoredAreTheOnesTheMixerHeldWhenThePanelWasCreated) {
    Save({.music = false, .sound = false});
    Panel();
    EXPECT_FLOAT_EQ(panel->startMusicVolume, kAuthoredMusic) << "read before the flags apply";
    EXPECT_FLOAT_EQ(panel->startSoundVolume, kAuthoredSound);
    EXPECT_FLOAT_EQ(Level("Music"), engine::kSilentDecibels);
    EXPECT_FLOAT_EQ(Level("Sound"), engine::kSilentDecibels);

    // Neither the authored levels nor silence: a panel that read the mixer at the moment of
    // switching on would restore -20 and -30 instead of -6 and -3.
    mixer->SetFloat("Music", -20);  // moved by someone else meanwhile
    mixer->SetFloat("Sound", -30);
    panel->SetMusic(true);
    panel->SetSound(true);
    EXPECT_FLOAT_EQ(Level("Music"), kAuthoredMusic);
    EXPECT_FLOAT_EQ(Level("Sound"), kAuthoredSound);
}

TEST_F(Settings, TwoTogglesLeaveThePanelAsItWas) {
    Panel();
    EXPECT_FALSE(panel->settingsActive) << "hidden when created";
    EXPECT_FALSE(panel->root->activeSelf());
    // Starts once closed and once open. The flag and the root object's active state are compared
    // separately, because they must always agree.
    for (bool shown : {false, true}) {
        panel->SetActiveSettings(shown);
        panel->ToggleSettings();
        EXPECT_NE(panel->settingsActive, shown);
        EXPECT_NE(panel->root->activeSelf(), shown);
        panel->ToggleSettings();
        EXPECT_EQ(panel->settingsActive, shown);
        EXPECT_EQ(panel->root->activeSelf(), shown);
    }
    // The loop ends with the panel open, so it is closed first; the first click then has to open
    // it and the second to close it.
    panel->SetActiveSettings(false);
    openButton->onClick.Invoke();  // the settings button finds the panel by itself
    EXPECT_TRUE(panel->root->activeSelf());
    openButton->onClick.Invoke();
    EXPECT_FALSE(panel->root->activeSelf());
}

TEST_F(Settings, EachSwitchSwapsItsIconsSavesItsFlagAndAppliesIt) {
    struct Case {
        SettingKind kind;
        // One reads the saved flag, the other the switch that actually allows the effect; a setter
        // that updated only one of them would fail here.
        bool (*saved)();
        bool (*applied)();
    };
    const Case cases[] = {
        {SettingKind::Music, [] { return SLS::Data().MusicActive.Value(); },
         [] { return SoundManager::CanPlayMusic(); }},
        {SettingKind::Sound, [] { return SLS::Data().SoundActive.Value(); },
         [] { return SoundManager::CanPlaySounds(); }},
        {SettingKind::Vibro, [] { return SLS::Data().VibroActive.Value(); },
         [] { return engine::Haptics::enabled(); }},
    };
    Panel();
    panel->SetActiveSettings(true);  // the switches are clicked on the open panel
    const std::array<engine::Ref<GameObject>, 2>* pairs[3] = {&panel->Music, &panel->Sound,
                                                              &panel->Vibro};
    // Each setting is clicked twice, off and back on, so it ends as it began and the next case
    // starts with the others on.
    for (const Case& c : cases) {
        const int i = static_cast<int>(c.kind);
        const auto& pair = *pairs[i];
        EXPECT_TRUE(Shown(pair[1]) && !Shown(pair[0])) << ToString(c.kind) << " starts on";
        switches[i]->onClick.Invoke();
        EXPECT_TRUE(Shown(pair[0]) && !Shown(pair[1])) << ToString(c.kind);
        EXPECT_FALSE(c.saved()) << ToString(c.kind);
        EXPECT_FALSE(c.applied()) << ToString(c.kind);
        switches[i]->onClick.Invoke();
        EXPECT_TRUE(Shown(pair[1]) && !Shown(pair[0])) << ToString(c.kind);
        EXPECT_TRUE(c.saved()) << ToString(c.kind);
        EXPECT_TRUE(c.applied()) << ToString(c.kind);
    }
}

TEST_F(Settings, TheChoiceSurvivesARestart) {
    Panel();
    panel->SetActiveSettings(true);
    // Music is left on for comparison, to show that only the two clicked settings return switched
    // off.
    switches[static_cast<int>(SettingKind::Sound)]->onClick.Invoke();
    switches[static_cast<int>(SettingKind::Vibro)]->onClick.Invoke();

    // From here the old panel and switch pointers are stale until Panel fills them again.
    StartRun();
    // Permissions do not come from the store by themselves: sounds remain allowed until the new
    // panel applies the saved flag.
    EXPECT_TRUE(SoundManager::CanPlaySounds()) << "a new run starts with sounds allowed";
    Panel();
    EXPECT_TRUE(SoundManager::CanPlayMusic());
    EXPECT_FALSE(SoundManager::CanPlaySounds());
    EXPECT_FALSE(engine::Haptics::enabled());
    EXPECT_FALSE(engine::Haptics::Vibrate(100)) << "vibration stays off";
    EXPECT_TRUE(Shown(panel->Sound[0]) && !Shown(panel->Sound[1]));
    EXPECT_TRUE(Shown(panel->Music[1]) && !Shown(panel->Music[0]));
    EXPECT_FLOAT_EQ(Level("Sound"), engine::kSilentDecibels);
    EXPECT_FLOAT_EQ(Level("Music"), kAuthoredMusic);
}

// With the sound player itself: a panel switch stops whatever plays, and music
// switched back on starts the melody only if music was allowed when it asked.
TEST_F(Settings, SwitchesStopWhatPlaysAndMusicReturnsOnlyWithARequestWhileAllowed) {
    game::RegisterAudioTypes();
    auto* storage = static_cast<game::SoundsStorage*>(
        engine::AssetLibrary::Current().Add("Sounds", std::make_unique<game::SoundsStorage>()));
    // 22050 samples at 22050 Hz make a clip one second long. The waits below cover 5 or 20 frames,
    // that is 0.1 or 0.4 s of game time, so a melody falling silent is put down to a stop and not
    // to its clip ending.
    const std::vector<int16_t> samples(22050, 1000);
    for (SoundType t : {SoundType::MainMelody, SoundType::MainMelody2})
        storage->someSounds.push_back(
            {t, 1, {engine::AudioSystem::Current().AddClip(ToString(t), samples, 22050)}, ""});
    auto tpl = std::make_unique<GameObject>("Source");
    tpl->AddComponent<engine::AudioSource>();
    tpl->AddComponent<game::AudioSourceObject>();
    GameObject* tplRoot = engine::TemplateLibrary::Current().Add("Source", std::move(tpl));
    GameObject* go = scene->CreateObject("SoundManager");
    // Held inactive so that the manager has its storage and source template before it wakes.
    go->SetActive(false);
    auto* manager = go->AddComponent<SoundManager>();
    manager->soundStorageSO = storage;
    manager->audioSourceTemplate = tplRoot;
    go->SetActive(true);
    auto playing = [manager](SoundType t) {
        // Busy and type alone are not enough: the source must also be playing, so an entry still
        // reserved for a stopped melody does not count.
        for (auto& s : manager->audioSourceObjects)
            if (s->IsBusy && s->SourceSoundType == t && s->audioSource->isPlaying()) return true;
        return false;
    };

    Panel();
    rt->Run(5, kDt);
    EXPECT_FALSE(playing(SoundType::MainMelody))
        << "the sound switch, applied after the music one, stops the melody it asked for";
    SoundManager::RaisePlayContinuous(SoundType::MainMelody, [] { return true; });  // the level's
    SoundManager::RaisePlayContinuous(SoundType::MainMelody2, [] { return true; });
    rt->Run(5, kDt);
    ASSERT_TRUE(playing(SoundType::MainMelody));
    panel->SetSound(false);
    rt->Run(5, kDt);
    EXPECT_FALSE(playing(SoundType::MainMelody)) << "switching sounds off stops the melody too";
    EXPECT_FALSE(playing(SoundType::MainMelody2));
    // No frame runs between this request and the check, so the melody has to start within the call
    // itself. Switching sounds off stopped it but did not withdraw the music permission.
    SoundManager::RaisePlayContinuous(SoundType::MainMelody, [] { return true; });
    EXPECT_TRUE(playing(SoundType::MainMelody)) << "a later request brings it back";

    // Switching back on raises the request before music is allowed again, so it is refused. The 20
    // frames show that a refused request is not kept and played later.
    panel->SetMusic(false);
    panel->SetMusic(true);
    rt->Run(20, kDt);
    EXPECT_FALSE(playing(SoundType::MainMelody)) << "asked for while music was still off";
    // Music is allowed by now, so the same call raises a request that is accepted.
    panel->SetMusic(true);
    rt->Run(5, kDt);
    EXPECT_TRUE(playing(SoundType::MainMelody));
}
