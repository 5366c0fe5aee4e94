/*
 * Builds and tears down the complete set of objects a HUD test needs. The constructor first points
 * the process-wide log, preference store, save data, analytics and screen size at values of its
 * own, then lays out the shell and the level, and wakes the canvas last. Tests reach the
 * components through the public pointers and move time on with Step. Because that state is static,
 * two worlds must not be alive at once: the second would take over the first one's store, and
 * either destructor would clear it for both.
 */
#pragma once
// A level HUD and the shell's panel and end screens built in code over a
// memory store: one screen-overlay canvas at scale 1 on a 1080 x 1920 screen.
// Everything is built under a sleeping root and woken at once, as a scene file
// wakes its objects after their fields are read.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/input.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/analytics/analytics_services.h"
#include "game/save/sdata.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/ui/coin_effect.h"
#include "game/ui/game_panel_ui.h"
#include "game/ui/game_ui.h"
#include "game/ui/hud_icon.h"
#include "game/ui/lose_ui.h"
#include "game/ui/mini_map_ui.h"
#include "game/ui/other_items_ui.h"
#include "game/ui/stars_ui.h"
#include "game/ui/win_ui.h"
#include "game/world/game_script.h"
#include "tests/harness/recording_analytics.h"

namespace hudtest {

using engine::GameObject;
using engine::Vec2;
namespace ui = engine::ui;

// Fifty frames make one second, so a test turns seconds into frames by dividing by 0.02.
inline constexpr float kDt = 0.02f;

// Tests name just the fields they care about, as in {.coins = 41}, and the rest keep these
// defaults.
struct HudOptions {
    int savedLevel = 1;
    int coins = 0;                      // saved coin total
    int obtainCoin = 0;                 // the level controller's ObtainCoin
    // When false, the effect hangs beside the win screen, under an object that is active while the
    // screen itself is still off.
    bool effectInsideContainer = true;  // the reward sits on the win screen's root
};

class HudWorld {
  public:
    // The order matters: the store is installed before the save data is reset and filled, so
    // whatever those calls read or write stays in this world's memory. The components are woken
    // after that, with the saved level and coins already in place.
    explicit HudWorld(const HudOptions& o = {}) {
        engine::Log::SetStderr(false);
        rt = std::make_unique<engine::Runtime>();
        engine::PlayerPrefs::SetStore(&store);
        game::SLS::ResetForTests();
        game::SLS::Data().Level.SetValue(o.savedLevel);
        game::SLS::Data().Coins.SetValue(o.coins);
        // One recorder fills both places, so all recorded calls end up in the same object.
        game::AnalyticsServices::Set(&analytics, &analytics);
        engine::Input::SetScreenSize({1080, 1920});
        scene = engine::SceneManager::CreateScene("Shell");

        GameObject* root = scene->CreateObject("Canvas");
        root->SetActive(false);
        root->AddComponent<ui::RectTransform>();
        auto* canvas = root->AddComponent<ui::Canvas>();
        // One canvas unit is one pixel, which lets tests add layout offsets to the screen centre
        // without scaling.
        canvas->SetScaleMode(ui::ScaleMode::ConstantPixelSize);
        BuildShell(root, o);
        BuildLevel(root, o);
        // Has to stay last: by now the references between the components are wired, and waking
        // earlier would let them run with fields still empty.
        root->SetActive(true);
    }

    // Undoes the constructor from the inside out. The runtime goes while the analytics and the
    // store are still installed, so components being destroyed can still reach them; the static
    // pointers are cleared next, before the members they point to die.
    ~HudWorld() {
        game::GameScript::Instance.Reset();
        game::MainScript::Instance.Reset();
        rt.reset();
        game::AnalyticsServices::Set(nullptr, nullptr);
        game::SLS::ResetForTests();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Log::SetStderr(true);
    }

    // An element with a rectangle, anchored at the parent's centre.
    static GameObject* Element(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
        GameObject* go = parent->CreateChild(name);
        // The local rt is the rectangle; it hides the runtime member of that name, which a static
        // method could not use anyway.
        auto* rt = go->AddComponent<ui::RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return go;
    }
    static game::HudIcon* Icon(GameObject* parent, const std::string& name, game::HudIconKind k,
                               Vec2 pos, Vec2 size) {
        auto* icon = Element(parent, name, pos, size)->AddComponent<game::HudIcon>();
        // Set while the tree still sleeps, so the icon knows its kind before it wakes.
        icon->icon = k;
        return icon;
    }
    static ui::Text* Label(GameObject* parent, const std::string& name, Vec2 pos) {
        return Element(parent, name, pos, {300, 80})->AddComponent<ui::Text>();
    }
    static ui::Button* MakeButton(GameObject* parent, const std::string& name, Vec2 pos) {
        GameObject* go = Element(parent, name, pos, {300, 120});
        go->AddComponent<ui::Image>();
        return go->AddComponent<ui::Button>();
    }

    // Step(5) moves time on by 0.1 s.
    void Step(int frames) { rt->Run(frames, kDt); }

    // The store and the recorder are declared ahead of rt, so as members they are destroyed after
    // it. Static services hold their addresses until the destructor clears them.
    engine::MemoryPreferenceStore store;
    testing_support::RecordingAnalytics analytics;
    std::unique_ptr<engine::Runtime> rt;
    // This and the component pointers below own nothing; they are handles into the scene for the
    // tests.
    engine::Scene* scene = nullptr;

    // The shell: its controller and root sleep (only their references matter).
    game::MainScript* main = nullptr;
    game::MainUI* mainUI = nullptr;
    ui::Image* splash = nullptr;
    game::GamePanelUI* panel = nullptr;
    game::WinUI* win = nullptr;
    game::LoseUI* lose = nullptr;
    game::StarsUI* stars = nullptr;
    game::CoinEffect* effect = nullptr;

    // The level.
    game::GameScript* level = nullptr;
    game::GameUI* gameUI = nullptr;
    game::OtherItemsUI* items = nullptr;
    game::MiniMapUI* miniMap = nullptr;

  private:
    // Fills mainUI's references one screen at a time. The splash, panel, win and lose screens hang
    // under the canvas root and wake with it, apart from the parts switched off here; the
    // controller object stands outside that root, so it stays asleep.
    void BuildShell(GameObject* root, const HudOptions& o) {
        GameObject* shell = scene->CreateObject("Main");
        shell->SetActive(false);
        main = shell->AddComponent<game::MainScript>();
        mainUI = shell->AddComponent<game::MainUI>();
        main->UI = mainUI;
        // Assigned by hand because the controller object is never woken in this world; the
        // destructor resets it.
        game::MainScript::Instance = main;

        splash = Element(root, "Splash", {0, 0}, {1080, 1920})->AddComponent<ui::Image>();
        splash->SetColor({0, 0, 0, 0});
        mainUI->SplashScreen = splash;

        // 160 high and centred 860 above the middle, so its top edge is at 940, 20 below the
        // screen's edge.
        GameObject* panelGo = Element(root, "GamePanel", {0, 860}, {1080, 160});
        panel = panelGo->AddComponent<game::GamePanelUI>();
        panel->Container = panelGo->GetComponent<ui::RectTransform>();
        panel->coinIcon = Icon(panelGo, "CoinIcon", game::HudIconKind::Coin, {380, 0}, {90, 90});
        panel->coinText = Label(panelGo, "CoinText", {250, 0});
        panel->levelText = Label(panelGo, "LevelText", {-300, 0});
        mainUI->gamePanelUI = panel;

        GameObject* winGo = Element(root, "WinUI", {0, 0}, {1080, 1920});
        win = winGo->AddComponent<game::WinUI>();
        GameObject* screen = Element(winGo, "Screen", {0, 0}, {1080, 1920});
        // WinUI wakes with the root, but what hangs under this screen stays asleep until the
        // screen is switched on.
        screen->SetActive(false);
        win->Container = screen;
        win->NextButton = MakeButton(screen, "Next", {0, -600});
        win->openShopButton = MakeButton(screen, "Shop", {0, -780});
        GameObject* starsGo = Element(screen, "Stars", {0, 500}, {700, 200});
        stars = starsGo->AddComponent<game::StarsUI>();
        GameObject* effectGo =
            Element(o.effectInsideContainer ? screen : winGo, "CoinEffect", {0, 0}, {10, 10});
        effect = effectGo->AddComponent<game::CoinEffect>();
        for (int k = 0; k < 3; ++k) {
            // The slots stand at x -220, 0 and 220, with the middle one raised by 40.
            const Vec2 at{-220.0f + 220.0f * k, k == 1 ? 40.0f : 0.0f};
            GameObject* slot = Element(starsGo, "Slot" + std::to_string(k), at, {160, 160});
            // hideStars, fillStars and starPos are filled in step, so index k means the same slot
            // in all three. The empty and the filled icon lie on top of each other, and the filled
            // one starts hidden.
            stars->hideStars.emplace_back(
                Icon(slot, "Empty", game::HudIconKind::StarEmpty, {0, 0}, {160, 160})
                    ->gameObject());
            GameObject* filled =
                Icon(slot, "Filled", game::HudIconKind::Star, {0, 0}, {160, 160})->gameObject();
            filled->SetActive(false);
            stars->fillStars.emplace_back(filled);
            effect->starPos.emplace_back(slot);
        }
        // The two markers are 400 apart and belong to the screen even when the effect is placed
        // outside it.
        effect->startFly = Element(screen, "StartFly", {0, -200}, {10, 10});
        effect->endFly = Element(screen, "EndFly", {0, 200}, {10, 10});
        effect->rewardText = Label(screen, "Reward", {120, 200});
        GameObject* coin =
            Icon(effectGo, "FlyingCoin", game::HudIconKind::Coin, {0, 0}, {80, 80})->gameObject();
        coin->SetActive(false);
        effect->coinImage = coin->GetComponent<game::HudIcon>();
        GameObject* star =
            Icon(effectGo, "FlyingStar", game::HudIconKind::Star, {0, 0}, {120, 120})->gameObject();
        star->SetActive(false);
        effect->starImage = star->GetComponent<game::HudIcon>();
        win->starsUI = stars;
        win->coinEffect = effect;
        mainUI->winUI = win;

        GameObject* loseGo = Element(root, "LoseUI", {0, 0}, {1080, 1920});
        lose = loseGo->AddComponent<game::LoseUI>();
        // Same arrangement as the win side: an awake component above a screen that starts off.
        GameObject* loseScreen = Element(loseGo, "Screen", {0, 0}, {1080, 1920});
        loseScreen->SetActive(false);
        lose->Container = loseScreen;
        lose->NextButton = MakeButton(loseScreen, "Retry", {0, -600});
        mainUI->loseUI = lose;
    }

    void BuildLevel(GameObject* root, const HudOptions& o) {
        GameObject* levelGo = scene->CreateObject("Level");
        // This object is not under the canvas root, so waking the root leaves the level controller
        // asleep.
        levelGo->SetActive(false);
        level = levelGo->AddComponent<game::GameScript>();
        level->ObtainCoin = o.obtainCoin;
        game::GameScript::Instance = level;

        GameObject* hud = Element(root, "GameUI", {0, 0}, {1080, 1920});
        gameUI = hud->AddComponent<game::GameUI>();
        gameUI->_currentLevelText = Label(hud, "Title", {0, 600});
        gameUI->smoothScreen =
            Element(hud, "Flash", {0, 0}, {1080, 1920})->AddComponent<ui::Image>();
        // Red but with zero alpha, the state in which a flash also ends.
        gameUI->smoothScreen->SetColor({0.85f, 0.05f, 0.05f, 0});
        GameObject* overlay = Element(hud, "Start", {0, 0}, {1080, 1920});
        // Play and shop are children of the overlay, so hiding it takes both buttons away with it.
        gameUI->Container = overlay;
        gameUI->play = MakeButton(overlay, "Play", {0, -300});
        gameUI->shop = MakeButton(overlay, "Shop", {0, -480});

        GameObject* itemsGo = Element(hud, "OtherItems", {0, 700}, {600, 120});
        items = itemsGo->AddComponent<game::OtherItemsUI>();
        items->AvalibeKey = Icon(itemsGo, "Key", game::HudIconKind::Key, {-200, 0}, {100, 100});
        // Same place and size as the held key, so one replaces the other without a jump.
        items->HideKey =
            Icon(itemsGo, "KeyMissing", game::HudIconKind::KeyMissing, {-200, 0}, {100, 100});
        items->CoinIcon = Icon(itemsGo, "Coin", game::HudIconKind::Coin, {60, 0}, {90, 90});
        items->countText = Label(itemsGo, "Count", {200, 0});
        gameUI->otherItemsUI = items;

        // Its left edge is at -340 - 180 = -520, which leaves 20 to the screen's edge at -540.
        GameObject* mapGo = Element(hud, "MiniMap", {-340, -700}, {360, 360});
        miniMap = mapGo->AddComponent<game::MiniMapUI>();
        miniMap->Container = mapGo;
        gameUI->miniMapUI = miniMap;
    }
};

}  // namespace hudtest
