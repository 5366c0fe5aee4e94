/*
 * Each HubWorld sets up the runtime and the saved record from its HubOptions, then builds the
 * shell scene, then the hub scene, whose objects wake last and find the rest in place. A test
 * drives it with Step for time and Press for buttons, and reads the outcome from the components or
 * from the saved record. The log, the preference store, the saved record, the scene sources and
 * the Instance pointers are shared by the whole process, so two worlds must not be alive at once,
 * and the destructor puts that state back for the next test.
 */
#pragma once
// A hub built in code over a memory store: the shell's controller (asleep, as
// in the other interface tests) holding a skin list of code-made skins, its
// splash for the fades, a hub with the player, a camera, the hub controller
// and the shop on a screen-overlay canvas at scale 1 on a 1080 x 1920 screen,
// and five stand-in level scenes to leave the hub for.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "engine/serial/asset_library.h"
#include "engine/serial/template_library.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "game/characters/player.h"
#include "game/characters/skin.h"
#include "game/characters/skin_storage.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
#include "game/shell/hub_script.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/ui/hub_ui.h"
#include "game/ui/market_ui.h"
#include "game/ui/shop_element.h"

namespace hubtest {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
namespace ui = engine::ui;

// Fifty frames make one second, so Step(25) covers half a second of a fade.
inline constexpr float kDt = 0.02f;
// The models of skin i carry SkinId kModelId + i, so a test can tell them apart.
inline constexpr int kModelId = 10;

struct SkinSpec {
    int price = 100;
    bool avalibe = true;
    std::string lockText;
};

// Tests name just the fields they change, as in {.coins = 250}; such names must follow the order
// of declaration, so moving a field can break a test's build.
struct HubOptions {
    // Skin 0 free, a rising price list, skin 3 locked.
    std::vector<SkinSpec> skins{{0}, {100}, {250}, {1000, false, "Win 10 levels"}, {500}};
    int coins = 0;
    int level = 1;
    // Written to the save as it stands: a skin worn here does not become an owned one, so a test
    // that needs both also fills owned.
    int currentSkin = 0;
    // The saved ownership list as stored text ("1 {next}\n0"); unset: a new player's.
    std::optional<std::string> savedOwnership;
    std::vector<int> owned;  // skins owned before the visit (besides skin 0)
    float playerYaw = 180;   // [Units: deg] the player's turn; 180 faces the camera
};

class HubWorld {
  public:
    explicit HubWorld(const HubOptions& o = {}) {
        engine::Log::SetStderr(false);
        log = std::make_unique<engine::LogCapture>();
        rt = std::make_unique<engine::Runtime>();
        game::RegisterGameTypes();
        engine::PlayerPrefs::SetStore(&store);
        game::SLS::ResetForTests();
        // This has to come after the store is set and before SLS::Data() below: text stored once
        // the record has been read would not reach it.
        if (o.savedOwnership) store.SetString("10", *o.savedOwnership);
        game::SData& d = game::SLS::Data();
        d.Coins.SetValue(o.coins);
        d.Level.SetValue(o.level);
        d.CurrentSkinID.SetValue(o.currentSkin);
        for (int id : o.owned) d.AvalibeSkin->Set(id, 1);
        engine::Input::SetScreenSize({1080, 1920});
        for (int i = 1; i <= 5; ++i)
            engine::SceneManager::RegisterScene("Level_" + std::to_string(i),
                                                [](engine::Scene& s, std::string&) {
                                                    s.CreateObject("Floor");
                                                    return true;
                                                });

        // The shell comes first for two reasons: the hub's objects need its controller and skin
        // list when they start, and LoadedScene() counts on the shell being scene 0.
        BuildShell(o);
        hubScene = engine::SceneManager::CreateScene("Hub");
        BuildHub(o);
    }

    ~HubWorld() {
        // The Instance pointers are emptied before the runtime goes, so none is left pointing at
        // an object of this world.
        game::HubScript::Instance.Reset();
        game::MainScript::Instance.Reset();
        game::Player::Instance.Reset();
        rt.reset();
        engine::SceneManager::ClearSources();
        game::SLS::ResetForTests();
        // The store is a member and dies right after this body, so the process-wide pointer to it
        // must be cleared first.
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Log::SetStderr(true);
    }

    void Step(int frames) { rt->Run(frames, kDt); }

    // A press and release on the button, as a finger gives it.
    static void Press(ui::Button* button) {
        // The handlers are called directly, in the order down, up, click, so no hit test decides
        // whether a finger could reach the button.
        ui::PointerEventData e;
        button->OnPointerDown(e);
        button->OnPointerUp(e);
        button->OnPointerClick(e);
    }
    // Looks at the object's own switch, not at its parents': a button inside a closed panel still
    // counts as shown. Null counts as hidden.
    static bool Shown(const engine::Component* c) { return c && c->gameObject()->activeSelf(); }
    static bool Shown(const GameObject* o) { return o && o->activeSelf(); }

    game::ShopElement* Element(int id) const { return market->shopElements.at(id).Get(); }
    // The SkinId of the model the hub's player wears (-1: none).
    int WornModel() const { return player->skin ? player->skin->SkinId : -1; }
    // The shell stays loaded as scene 0, so scene 1 is the hub or the level that took its place;
    // the name is empty when there is no scene 1.
    std::string LoadedScene() const {
        engine::Scene* s = engine::SceneManager::GetSceneAt(1);
        return s ? s->name() : "";
    }

    engine::MemoryPreferenceStore store;
    std::unique_ptr<engine::LogCapture> log;
    std::unique_ptr<engine::Runtime> rt;
    // The scenes own the objects behind the pointers from here on, and the asset library owns the
    // skin list. Once a level has replaced the hub, the hub's pointers must not be followed.
    engine::Scene* shellScene = nullptr;
    engine::Scene* hubScene = nullptr;

    game::MainScript* main = nullptr;
    game::SkinStorage* skins = nullptr;
    game::HubScript* hub = nullptr;
    game::Player* player = nullptr;
    engine::Camera* camera = nullptr;
    game::HubUI* hubUI = nullptr;
    game::MarketUI* market = nullptr;
    ui::RectTransform* content = nullptr;
    ui::Button* exitButton = nullptr;
    ui::Button* closeButton = nullptr;

  private:
    static GameObject* Rect(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
        GameObject* go = parent->CreateChild(name);
        auto* rt = go->AddComponent<ui::RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return go;
    }
    static ui::Button* MakeButton(GameObject* parent, const std::string& name, Vec2 pos) {
        GameObject* go = Rect(parent, name, pos, {300, 100});
        go->AddComponent<ui::Image>();
        return go->AddComponent<ui::Button>();
    }

    void BuildShell(const HubOptions& o) {
        auto storage = std::make_unique<game::SkinStorage>();
        for (size_t i = 0; i < o.skins.size(); ++i) {
            const std::string name = "HubTestSkin" + std::to_string(i);
            auto root = std::make_unique<GameObject>(name);
            // Skin 2 has id 2 in the list and 12 on its model, so WornModel() shows which model
            // was put on and not just which number was saved.
            root->AddComponent<game::Skin>()->SkinId = kModelId + static_cast<int>(i);
            GameObject* t = engine::TemplateLibrary::Current().Add(name, std::move(root));
            game::SkinData s;
            s.SkinId = static_cast<int>(i);
            s.Price = o.skins[i].price;
            s.isAvalibe = o.skins[i].avalibe;
            s.LockText = o.skins[i].lockText;
            s.hand = t->GetComponent<game::Skin>();
            storage->skinsData.push_back(s);
        }
        skins = static_cast<game::SkinStorage*>(
            engine::AssetLibrary::Current().Add("HubTestSkins", std::move(storage)));

        shellScene = engine::SceneManager::CreateScene("Shell");
        GameObject* shell = shellScene->CreateObject("Main");
        // Main is not woken, so its Instance is set by hand below.
        shell->SetActive(false);
        main = shell->AddComponent<game::MainScript>();
        auto* mainUI = shell->AddComponent<game::MainUI>();
        main->UI = mainUI;
        main->skinStorage = skins;
        game::MainScript::Instance = main;
        // The splash hangs on an object of its own because Main sleeps, and in the shell's scene
        // so that it outlasts the hub during a fade.
        GameObject* cover = shellScene->CreateObject("Cover");
        cover->AddComponent<ui::RectTransform>();
        cover->AddComponent<ui::Canvas>()->SetScaleMode(ui::ScaleMode::ConstantPixelSize);
        auto* splash = Rect(cover, "Splash", {0, 0}, {1080, 1920})->AddComponent<ui::Image>();
        splash->SetColor({0, 0, 0, 0});
        mainUI->SplashScreen = splash;
    }

    void BuildHub(const HubOptions& o) {
        // Everything sleeps until it is built, as a scene file wakes its objects.
        GameObject* cam = hubScene->CreateObject("Camera");
        cam->SetActive(false);
        cam->transform().SetPosition({0, 2, -6});
        camera = cam->AddComponent<engine::Camera>();

        GameObject* body = hubScene->CreateObject("Player");
        body->SetActive(false);
        body->transform().SetRotation(engine::math::Euler({0, o.playerYaw, 0}));
        auto* rb = body->AddComponent<engine::RigidBody>();
        // This hub has no floor to stand on, so the player must not be a body that falls.
        rb->SetIsKinematic(true);
        rb->SetUseGravity(false);
        body->AddComponent<engine::CapsuleCollider>()->SetCenter({0, 0.95f, 0});
        player = body->AddComponent<game::Player>();
        player->skin = body->CreateChild("Skin")->AddComponent<game::Skin>();
        // No model has -1, as their ids start at 10, so WornModel() tells a player that was
        // dressed from one that was not.
        player->skin->SkinId = -1;

        GameObject* root = hubScene->CreateObject("HubUI");
        root->SetActive(false);
        root->AddComponent<ui::RectTransform>();
        root->AddComponent<ui::Canvas>()->SetScaleMode(ui::ScaleMode::ConstantPixelSize);
        hubUI = root->AddComponent<game::HubUI>();
        exitButton = MakeButton(root, "Exit", {-380, 860});
        hubUI->ExitButton = exitButton;

        GameObject* shop = Rect(root, "Shop", {0, -600}, {1080, 600});
        market = shop->AddComponent<game::MarketUI>();
        market->Container = shop;
        closeButton = MakeButton(shop, "Close", {380, 260});
        market->exit = closeButton;
        GameObject* view = Rect(shop, "Viewport", {0, 0}, {1080, 500});
        auto* scroll = view->AddComponent<ui::ScrollRect>();
        GameObject* row = Rect(view, "Content", {0, 0}, {0, 0});
        content = row->GetComponent<ui::RectTransform>();
        // With the anchors stretched over the viewport, the size delta is what the row has beyond
        // it: 0 makes it 1080 wide, 920 makes it 2000.
        content->SetAnchors({0, 0}, {1, 1});
        row->AddComponent<ui::HorizontalLayoutGroup>()->SetSpacing(40);
        scroll->SetContent(content);
        market->ScrollContent = content;
        market->shopElement = MakeElementTemplate(root);
        hubUI->marketUI = market;

        GameObject* ctl = hubScene->CreateObject("HubScript");
        ctl->SetActive(false);
        hub = ctl->AddComponent<game::HubScript>();
        hub->player = player;
        hub->UI = hubUI;

        // The controller wakes last, when the camera, the player and the interface it uses are
        // already awake.
        for (GameObject* o : {cam, body, root, ctl}) o->SetActive(true);
    }

    // The element every shop entry is copied from: it sleeps in the interface.
    static game::ShopElement* MakeElementTemplate(GameObject* parent) {
        GameObject* go = Rect(parent, "ElementTemplate", {0, 0}, {360, 480});
        // Put to sleep before the ShopElement is added, so the template itself does not start up;
        // its copies have to be woken, which the first-visit test checks.
        go->SetActive(false);
        auto* e = go->AddComponent<game::ShopElement>();
        e->icon = Rect(go, "Icon", {0, 80}, {300, 300})->AddComponent<ui::Image>();
        e->priceText = Rect(go, "Price", {0, -100}, {300, 60})->AddComponent<ui::Text>();
        // Buy, Choose and Worn share one place, since an element shows one of the three at a time.
        e->BuyBtn = MakeButton(go, "Buy", {0, -180});
        e->DoneBuy = MakeButton(go, "Choose", {0, -180});
        e->CurSkin = Rect(go, "Worn", {0, -180}, {300, 100});
        return e;
    }
};

}  // namespace hubtest
