// The authored hub over the content's shell: the ten skins of the skin list with
// their photographed icons, buying with the coins won, wearing the skin in the
// hub and in the next level. Pictures of the screen are kept for a look.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../common/shell_content_fixture.h"
#include "engine/anim/rig_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/image.h"
#include "engine/gpu/render_texture.h"
#include "engine/platform/input.h"
#include "engine/serial/scene_file.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_renderer.h"
#include "game/characters/player.h"
#include "game/characters/skin_storage.h"
#include "game/save/sdata.h"
#include "game/shell/hub_script.h"
#include "game/shell/main_script.h"
#include "game/shell/scene_loader.h"
#include "game/ui/hub_ui.h"
#include "game/ui/market_ui.h"
#include "game/ui/shop_element.h"
#include "game/ui/skin_icons.h"

using engine::LogLevel;
using engine::SceneManager;

namespace {

// The content's shell, started on the hub, with a stand-in Level_1 holding the player.
struct HubContent : shell_test::ShellContent {
    void SetUp() override {
        Boot("hub_content_level.json", R"({"objects": [{"name": "Player", "template": "Player",
            "components": [{"type": "RigidBody", "isKinematic": true}]}]})");
    }

    void OpenHub(int coins) {
        game::SLS::Data().Coins.SetValue(coins);
        game::SceneLoader::SetFirstSceneOverride("Hub");
        ASSERT_TRUE(SceneManager::LoadScene("Shell"));
        Step(4);
        ASSERT_TRUE(game::HubScript::Instance);
    }
    void Shot(const std::string& name) { ShellContent::Shot("hub_" + name + ".png"); }
    static game::MarketUI* Market() { return game::HubScript::Instance->UI->marketUI.Get(); }
    static std::string WornRig(game::Player* p) {
        auto* figure =
            p && p->skin ? p->skin->gameObject()->GetComponent<engine::StickFigure>() : nullptr;
        return figure ? figure->rig() : "";
    }
};

// The picture's covered share and mean colour of what covers it.
struct Picture {
    float coverage = 0;
    engine::Vec3 mean{0, 0, 0};
};
Picture Measure(const engine::RenderTexture& t) {
    std::vector<engine::Color> px;
    Picture p;
    if (!t.ReadPixels(px) || px.empty()) return p;
    int covered = 0;
    for (const engine::Color& c : px)
        if (c.a > 0.5f) {
            ++covered;
            p.mean += engine::Vec3(c.r, c.g, c.b);
        }
    p.coverage = static_cast<float>(covered) / static_cast<float>(px.size());
    if (covered) p.mean /= static_cast<float>(covered);
    return p;
}

}  // namespace

TEST_F(HubContent, TheShopOffersTenSkinsWithRisingPricesALockedOneAndTheirOwnIcons) {
    if (!gpu) GTEST_SKIP() << "no GPU context";
    OpenHub(0);
    game::MarketUI* market = Market();
    ASSERT_TRUE(market);
    ASSERT_EQ(market->shopElements.size(), 10u);
    EXPECT_TRUE(market->shopElements[0]->CurSkin->activeSelf());
    EXPECT_EQ(market->shopElements[0]->Price, 0);
    int locked = 0;
    for (size_t i = 1; i < 10; ++i) {
        game::ShopElement* e = market->shopElements[i].Get();
        EXPECT_GT(e->Price, market->shopElements[i - 1]->Price) << i;
        if (!e->isAvalibe) {
            ++locked;
            EXPECT_FALSE(e->LockText.empty());
            EXPECT_EQ(e->priceText->text(), e->LockText);
        } else {
            EXPECT_EQ(e->priceText->text(), std::to_string(e->Price) + "$");
        }
    }
    EXPECT_GE(locked, 1);
    EXPECT_GE(market->shopElements[9]->Price, 900);
    EXPECT_LE(market->shopElements[9]->Price, 1200);

    // Each icon is a picture of its own model: covered, and unlike every other.
    auto* icons = game::HubScript::Instance->UI->gameObject()->GetComponent<game::SkinIcons>();
    ASSERT_TRUE(icons);
    std::vector<Picture> pictures;
    for (int i = 0; i < 10; ++i) {
        auto texture = icons->Picture(i);
        ASSERT_TRUE(texture) << i;
        EXPECT_EQ(market->shopElements[static_cast<size_t>(i)]->icon->sprite()->texture(), texture);
        pictures.push_back(Measure(*texture));
        EXPECT_GT(pictures.back().coverage, 0.04f) << i;
        EXPECT_LT(pictures.back().coverage, 0.6f) << i;
    }
    for (int a = 0; a < 10; ++a)
        for (int b = a + 1; b < 10; ++b) {
            const engine::Vec3 d = pictures[a].mean - pictures[b].mean;
            const float apart = std::abs(d.x) + std::abs(d.y) + std::abs(d.z) +
                                std::abs(pictures[a].coverage - pictures[b].coverage);
            EXPECT_GT(apart, 0.04f) << "icons " << a << " and " << b << " look alike";
        }
    Shot("first_visit");
    market->ScrollContent->SetAnchoredPosition({-2000, 0});
    Step(1);
    Shot("scrolled");
    EXPECT_EQ(Errors(), "");
}

TEST_F(HubContent, ANewPlayerBuysASkinWithTheCoinsWonAndWearsItInTheHubAndTheNextLevel) {
    if (!gpu) GTEST_SKIP() << "no GPU context";
    OpenHub(160);
    game::HubScript* hub = game::HubScript::Instance.Get();
    EXPECT_EQ(WornRig(hub->player.Get()), "Player_Classic");
    game::ShopElement* green = Market()->shopElements.at(2).Get();
    ASSERT_TRUE(green->BuyBtn->interactable());
    green->BuyBtn->onClick.Invoke();
    Step(30);
    EXPECT_EQ(game::SLS::Data().Coins.Value(), 10);
    EXPECT_EQ(WornRig(hub->player.Get()), "Player_Green");
    EXPECT_TRUE(green->CurSkin->activeSelf());
    EXPECT_TRUE(Market()->shopElements[0]->DoneBuy->gameObject()->activeSelf());
    Shot("bought");

    hub->UI->ExitButton->onClick.Invoke();
    Step(70);
    ASSERT_TRUE(SceneManager::GetSceneByName("Level_1"));
    EXPECT_FALSE(SceneManager::GetSceneByName("Hub"));
    ASSERT_TRUE(game::Player::Instance);
    EXPECT_EQ(WornRig(game::Player::Instance.Get()), "Player_Green");
    EXPECT_EQ(Errors(), "");
}
