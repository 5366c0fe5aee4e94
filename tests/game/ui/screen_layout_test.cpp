// Every screen of the game laid out on the phone and desktop screens it meets,
// upright and on its side: each element lies on the screen, the elements that
// must be told apart (the HUD's pills, the mini-map, the settings button, the
// joystick's area, the buttons and texts of a card) do not overlap, and every
// text fits its box at a readable size. The committed level and hub are used,
// as the player sees them.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/platform/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/shell/hub_script.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/ui/game_panel_ui.h"
#include "game/ui/game_ui.h"
#include "game/ui/hub_ui.h"
#include "game/ui/lose_ui.h"
#include "game/ui/market_ui.h"
#include "game/ui/pause_ui.h"
#include "game/ui/scream_overlay.h"
#include "game/ui/settings_ui.h"
#include "game/ui/shop_element.h"
#include "game/ui/win_ui.h"
#include "tests/game/scenarios/level_scenario.h"

namespace {

using engine::GameObject;
using engine::Vec2;
using engine::ui::Rect;

constexpr Vec2 kScreens[] = {{720, 1280},  {1080, 2340}, {1170, 2532}, {1280, 720},
                             {1920, 1080}, {2560, 1440}, {800, 600}};
// The smallest text a player reads at arm's length. [Units: px]
constexpr float kSmallestText = 12;

struct Element {
    std::string name;
    GameObject* object = nullptr;
};

Rect ScreenRect(const GameObject& o) {
    auto* rt = o.GetComponent<engine::ui::RectTransform>();
    if (!rt) return {};
    engine::Vec3 c[4];
    rt->GetWorldCorners(c);
    return Rect::MinMax(Vec2(c[0]), Vec2(c[2]));
}

std::string Describe(const Rect& r) {
    return fmt::format("({:.0f}, {:.0f}, {:.0f} x {:.0f})", r.x, r.y, r.width, r.height);
}

class ScreenLayout {
  public:
    explicit ScreenLayout(Vec2 screen) : screen_(screen) {}

    // Each element lies on the screen and fits its texts; the elements of
    // `apart` overlap none of the others.
    void Check(const std::string& what, const std::vector<Element>& apart) const {
        const std::string at = fmt::format("{} at {:.0f}x{:.0f}: ", what, screen_.x, screen_.y);
        std::vector<Rect> rects;
        for (const Element& e : apart) {
            ASSERT_TRUE(e.object) << at << e.name << " is missing";
            ASSERT_TRUE(e.object->activeInHierarchy()) << at << e.name << " is hidden";
            rects.push_back(ScreenRect(*e.object));
            OnScreen(at + e.name, rects.back());
            Texts(at + e.name, *e.object);
        }
        for (size_t a = 0; a < apart.size(); ++a)
            for (size_t b = a + 1; b < apart.size(); ++b) {
                const Rect both = rects[a].Intersect(rects[b]);
                EXPECT_LE(both.width * both.height, 0.0f)
                    << at << apart[a].name << " " << Describe(rects[a]) << " overlaps "
                    << apart[b].name << " " << Describe(rects[b]);
            }
    }
    void OnScreen(const std::string& what, const Rect& r) const {
        EXPECT_GT(r.width, 0.0f) << what;
        EXPECT_GE(r.min().x, -0.5f) << what << " " << Describe(r) << " is off the screen";
        EXPECT_GE(r.min().y, -0.5f) << what << " " << Describe(r) << " is off the screen";
        EXPECT_LE(r.max().x, screen_.x + 0.5f)
            << what << " " << Describe(r) << " is off the screen";
        EXPECT_LE(r.max().y, screen_.y + 0.5f)
            << what << " " << Describe(r) << " is off the screen";
    }
    // Every text below `o` fits its box across and reads at a size a player can.
    static void Texts(const std::string& what, const GameObject& o) {
        for (const engine::ui::Text* t : o.GetComponentsInChildren<engine::ui::Text>()) {
            if (t->text().empty()) continue;
            const auto* canvas = t->gameObject()->GetComponentInParent<engine::ui::Canvas>();
            const float scale = canvas ? canvas->scaleFactor() : 1.0f;
            const Rect box = ScreenRect(*t->gameObject());
            const float across = t->preferredSize(scale).x * scale;
            EXPECT_LE(across, box.width + 1.0f)
                << what << ": the text '" << t->text() << "' runs out of its box";
            EXPECT_GE(t->fontSize() * scale, kSmallestText)
                << what << ": the text '" << t->text() << "' is too small to read";
        }
    }

  private:
    Vec2 screen_;
};

GameObject* Under(const engine::Component* c, std::string_view path) {
    return c ? c->gameObject()->Find(path) : nullptr;
}
// The pieces `names` below `folder` of `c`'s object.
std::vector<Element> Pieces(const engine::Component* c, std::string_view folder,
                            std::initializer_list<const char*> names) {
    std::vector<Element> out;
    for (const char* n : names) {
        std::string path(folder);
        path += n;
        out.push_back({n, Under(c, path)});
    }
    return out;
}
std::vector<Element> Joined(std::vector<Element> a, const std::vector<Element>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ScreenLayoutTest : ::testing::Test {
    // Lays the scene out at `screen`; its screens are placed for it.
    static void Resize(scenario::LevelScenario& level, Vec2 screen) {
        engine::Input::SetScreenSize(screen);
        level.Step();
        level.Step();
    }
    static std::vector<Element> Pills() {
        auto* panel = engine::FindObjectOfType<game::GamePanelUI>();
        return {{"level pill", Under(panel, "Level")}, {"wallet pill", Under(panel, "Coins")}};
    }
};

}  // namespace

TEST_F(ScreenLayoutTest, TheLevelsStartPlayAndScreamKeepTheirPiecesApartOnEveryScreen) {
    scenario::LevelScenario level("Level_1");
    ASSERT_TRUE(level.ok());
    auto* hud = dynamic_cast<game::GameUI*>(game::GameScript::Instance->UI.Get());
    ASSERT_TRUE(hud);
    auto* card = hud->screamUI ? hud->screamUI->GetComponent<game::ScreamUI>() : nullptr;
    ASSERT_TRUE(card);
    for (const Vec2 screen : kScreens) {
        const ScreenLayout layout(screen);
        Resize(level, screen);
        std::vector<Element> top = Pills();
        top.push_back({"key and coins", Under(hud, "Canvas/OtherItems")});
        top.push_back({"mini-map", Under(hud, "Canvas/MiniMap")});

        // Playing: the joystick's area keeps off the HUD along the top.
        std::vector<Element> play = top;
        play.push_back({"joystick area", Under(hud, "Canvas/Joystick")});
        layout.Check("play", play);
        // The joystick's base where it is drawn at a touch.
        layout.OnScreen("joystick base", ScreenRect(*Under(hud, "Canvas/Joystick/Base")));

        // The start overlay over the HUD.
        hud->Container->SetActive(true);
        level.Step();
        const std::vector<Element> start = Joined(
            top, Pieces(hud, "Canvas/Start/", {"Title", "Hint", "Play", "Shop", "Settings"}));
        layout.Check("start", start);
        hud->Container->SetActive(false);

        // A monster's scream: the card takes a place clear of the HUD.
        card->ShowScream(game::MonsterType::M_1);
        level.Run(0.3f);
        ASSERT_TRUE(card->isShow);
        const Rect c = card->CardScreenRect();
        layout.OnScreen("scream card", c);
        for (const Element& e : top) {
            const Rect both = c.Intersect(ScreenRect(*e.object));
            EXPECT_LE(both.width * both.height, 0.0f)
                << "the scream card " << Describe(c) << " covers the " << e.name << " at "
                << screen.x << "x" << screen.y;
        }
        level.Run(2.5f);
        EXPECT_FALSE(card->isShow);
    }
}

TEST_F(ScreenLayoutTest, TheEndPauseAndSettingsScreensFitEveryScreen) {
    scenario::LevelScenario level("Level_1");
    ASSERT_TRUE(level.ok());
    game::MainUI* shell =
        game::MainScript::Instance ? game::MainScript::Instance->UI.Get() : nullptr;
    ASSERT_TRUE(shell && shell->winUI && shell->loseUI);
    game::PauseUI* pause = game::PauseUI::Current();
    ASSERT_TRUE(pause);
    auto* settings = engine::FindObjectOfType<game::SettingsUI>(true);
    ASSERT_TRUE(settings);
    for (const Vec2 screen : kScreens) {
        const ScreenLayout layout(screen);
        Resize(level, screen);

        shell->winUI->Show();
        level.Step();
        std::vector<Element> win = Pills();
        win.push_back(
            {"win card", shell->winUI->Card ? shell->winUI->Card->gameObject() : nullptr});
        layout.Check("win", win);
        const std::vector<Element> winCard =
            Pieces(shell->winUI.Get(), "Screen/Card/",
                   {"Header", "Stars", "StarsNeed", "Reward", "Next", "Shop"});
        layout.Check("win card", winCard);
        shell->winUI->Hide();

        shell->loseUI->Show();
        level.Step();
        std::vector<Element> lose = Pills();
        lose.push_back({"lose card", Under(shell->loseUI.Get(), "Screen/Card")});
        layout.Check("lose", lose);
        const std::vector<Element> loseCard = Pieces(
            shell->loseUI.Get(), "Screen/Card/", {"Header", "Line", "Line2", "StarsNeed", "Retry"});
        layout.Check("lose card", loseCard);
        shell->loseUI->Hide();

        ASSERT_TRUE(pause->Pause());
        level.Step();
        const std::vector<Element> paused =
            Pieces(pause, "Screen/Card/", {"Header", "Resume", "Settings", "Quit"});
        layout.Check("pause", paused);
        layout.Check("pause card", {{"pause card", Under(pause, "Screen/Card")}});
        pause->Resume();

        settings->SetActiveSettings(true);
        level.Step();
        const std::vector<Element> panel =
            Pieces(settings, "Panel/Window/", {"Title", "Close", "Music", "Sound", "Vibro"});
        layout.Check("settings", panel);
        layout.Check("settings window", {{"window", Under(settings, "Panel/Window")}});
        settings->SetActiveSettings(false);
        level.Step();
    }
}

TEST_F(ScreenLayoutTest, TheHubAndItsShopKeepTheirPiecesApartOnEveryScreen) {
    scenario::LevelScenario level("Hub");
    level.Run(0.2f);
    game::HubScript* hub = game::HubScript::Instance.Get();
    ASSERT_TRUE(hub && hub->UI);
    game::HubUI* ui = hub->UI.Get();
    for (const Vec2 screen : kScreens) {
        const ScreenLayout layout(screen);
        Resize(level, screen);
        const std::vector<Element> pieces =
            Joined(Pills(), Pieces(ui, "Canvas/", {"Play", "Skins", "Settings", "Shop"}));
        layout.Check("hub", pieces);
        layout.Check("shop", {{"shop title", Under(ui, "Canvas/Shop/Title")},
                              {"shop close", Under(ui, "Canvas/Shop/Close")},
                              {"shop row", Under(ui, "Canvas/Shop/Viewport")}});
        // The first skins of the row, as far as the row shows them.
        game::MarketUI* market = ui->marketUI.Get();
        ASSERT_TRUE(market && !market->shopElements.empty());
        layout.Check("first skin", {{"first skin", market->shopElements[0]->gameObject()}});
    }
}

// An upright phone with a notch at the top and a gesture bar at the foot: the
// HUD and the start overlay stay inside what is left of the screen.
TEST_F(ScreenLayoutTest, ANotchedPhoneKeepsTheHudAndTheStartOverlayClearOfTheNotch) {
    scenario::LevelScenario level("Level_1");
    ASSERT_TRUE(level.ok());
    auto* hud = dynamic_cast<game::GameUI*>(game::GameScript::Instance->UI.Get());
    ASSERT_TRUE(hud);
    const engine::ui::SafeAreaInsets notch{.left = 0, .top = 132, .right = 0, .bottom = 84};
    engine::ui::Canvas::SetSafeAreaInsets(notch);
    const Vec2 screen{1080, 2340};
    Resize(level, screen);
    hud->Container->SetActive(true);
    level.Step();
    const std::vector<Element> pieces =
        Joined(Joined(Pills(), Pieces(hud, "Canvas/", {"OtherItems", "MiniMap", "Joystick"})),
               Pieces(hud, "Canvas/Start/", {"Play", "Shop", "Settings"}));
    for (const Element& e : pieces) {
        const Rect r = ScreenRect(*e.object);
        EXPECT_LE(r.max().y, screen.y - notch.top + 0.5f) << e.name << " reaches into the notch";
        EXPECT_GE(r.min().y, notch.bottom - 0.5f) << e.name << " reaches into the gesture bar";
    }
    engine::ui::Canvas::SetSafeAreaInsets({});
}
