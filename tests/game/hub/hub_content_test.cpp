// The authored hub over the content's shell: the ten skins of the skin list with
// their photographed icons, buying with the coins won, wearing the skin in the
// hub and in the next level. Pictures of the screen are kept for a look.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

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
#include "engine/serial/asset_library.h"
#include "engine/serial/content.h"
#include "engine/serial/scene_file.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_renderer.h"
#include "game/audio/sound_manager.h"
#include "game/characters/player.h"
#include "game/characters/skin_storage.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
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

// The coins of a committed level: objects carrying a Coin component, at any depth.
int CoinsIn(const nlohmann::json& objects) {
    int n = 0;
    for (const auto& o : objects) {
        for (const auto& c : o.value("components", nlohmann::json::array()))
            if (c.value("type", "") == "Coin") ++n;
        n += CoinsIn(o.value("children", nlohmann::json::array()));
    }
    return n;
}

// The fewest coins of `all` that win three stars: the level's progress, in
// 32-bit floats as the level counts it, reaches 0.7.
int ThreeStarCoins(int all) {
    for (int got = 0; got <= all; ++got)
        if (1.0f - static_cast<float>(all - got) / static_cast<float>(all) >= 0.7f) return got;
    return all;
}

// What one round of the committed levels, each won with three stars and no coin
// more, pays: the level coin counts are read from the scene files.
int ThreeStarRound(int& levelCount, std::string& levels) {
    int round = 0;
    levelCount = 0;
    for (int n = 1;; ++n) {
        std::ifstream file(engine::Content::ScenePath("Level_" + std::to_string(n)));
        if (!file) break;
        const auto scene = nlohmann::json::parse(file, nullptr, true, true);
        const int coins = CoinsIn(scene.value("objects", nlohmann::json::array()));
        levels.push_back(' ');
        levels.append(std::to_string(coins));
        round += ThreeStarCoins(coins);
        ++levelCount;
    }
    return round;
}

}  // namespace

TEST(SkinPrices, TheFirstSkinIsBoughtAfterOneThreeStarRoundAndTheWholeShopAfterAboutFour) {
    engine::Runtime rt;
    game::RegisterGameTypes();
    std::string error;
    const auto* skins =
        engine::AssetLibrary::Current().Load<game::SkinStorage>("SkinStorage", &error);
    ASSERT_TRUE(skins) << error;
    std::string levels;
    int levelCount = 0;
    const int round = ThreeStarRound(levelCount, levels);
    ASSERT_GE(levelCount, 5);
    SCOPED_TRACE("level coins:" + levels + ", a three-star round pays " + std::to_string(round));

    int shop = 0, cheapest = 1 << 30;
    for (size_t i = 1; i < skins->skinsData.size(); ++i) {
        const game::SkinData& s = skins->skinsData[i];
        EXPECT_GT(s.Price, skins->skinsData[i - 1].Price) << "prices rise, skin " << i;
        if (!s.isAvalibe) continue;
        shop += s.Price;
        cheapest = std::min(cheapest, s.Price);
    }
    EXPECT_LE(cheapest, round) << "a skin to buy after the first round";
    EXPECT_GT(shop, 3 * round) << "the shop lasts more than three rounds";
    EXPECT_LE(shop, 4 * round) << "and is bought out in four";
}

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
    OpenHub(0);
    game::HubScript* hub = game::HubScript::Instance.Get();
    // Ten coins more than the green skin costs.
    game::SLS::Data().Coins.SetValue(Market()->shopElements.at(2)->Price + 10);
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

// The hub on a phone held either way, its player with too few coins for any skin.
class HubOnPhone : public HubContent, public ::testing::WithParamInterface<std::pair<int, int>> {
  protected:
    void SetUp() override {
        Boot("hub_phone_level.json", R"({"objects": [{"name": "Player", "template": "Player",
            "components": [{"type": "RigidBody", "isKinematic": true}]}]})",
             GetParam().first, GetParam().second);
    }
};

TEST_P(HubOnPhone, BuyingWithTooFewCoinsKeepsTheCoinsAndTheShopSaysNo) {
    if (!gpu) GTEST_SKIP() << "no GPU context";
    OpenHub(0);
    std::vector<game::SoundType> once;
    int token = 0;
    game::SoundManager::PlaySomeSoundOnce().Add(&token,
                                                [&](game::SoundType t) { once.push_back(t); });
    game::ShopElement* first = Market()->shopElements.at(1).Get();
    game::SLS::Data().Coins.SetValue(first->Price - 1);
    ASSERT_TRUE(first->BuyBtn->interactable());
    first->BuyBtn->onClick.Invoke();
    Step(6);
    EXPECT_EQ(game::SLS::Data().Coins.Value(), first->Price - 1);
    EXPECT_EQ(game::SLS::Data().CurrentSkinID.Value(), 0);
    EXPECT_EQ(std::count(once.begin(), once.end(), game::SoundType::Refuse), 1);
    EXPECT_TRUE(first->IsRefusing());
    Shot(std::string("refused_") +
         (GetParam().first > GetParam().second ? "landscape" : "portrait"));
    game::SoundManager::PlaySomeSoundOnce().RemoveAllOf(&token);
    EXPECT_EQ(Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Phone, HubOnPhone,
                         ::testing::Values(std::pair{1280, 720}, std::pair{720, 1280}),
                         [](const auto& info) {
                             return info.param.first > info.param.second ? "Landscape" : "Portrait";
                         });

// The shop's row on screens of other sizes than its canvas's reference: the
// row scrolls exactly to its last skin (locked skins too) and no further, and
// starts at its first.
class HubRowOnScreen : public HubContent,
                       public ::testing::WithParamInterface<std::pair<int, int>> {
  protected:
    void SetUp() override {
        Boot("hub_row_level.json", R"({"objects": [{"name": "Player", "template": "Player",
            "components": [{"type": "RigidBody", "isKinematic": true}]}]})",
             GetParam().first, GetParam().second);
    }
    // The left and right screen x of a rectangle. [Units: px]
    static std::pair<float, float> Across(const engine::ui::RectTransform& r) {
        engine::Vec3 c[4];
        r.GetWorldCorners(c);
        return {c[0].x, c[2].x};
    }
};

TEST_P(HubRowOnScreen, TheRowScrollsExactlyToItsLastSkin) {
    if (!gpu) GTEST_SKIP() << "no GPU context";
    OpenHub(0);
    game::MarketUI* market = Market();
    engine::ui::RectTransform* content = market->ScrollContent.Get();
    ASSERT_TRUE(content);
    auto* scroll =
        content->parentRectTransform()->gameObject()->GetComponent<engine::ui::ScrollRect>();
    ASSERT_TRUE(scroll);
    const auto view = Across(*content->parentRectTransform());
    auto edge = [&](size_t i) {
        return Across(
            *market->shopElements.at(i)->gameObject()->GetComponent<engine::ui::RectTransform>());
    };
    // The gap between the row's end and its last skin, as at its start.
    const float margin = edge(0).first - view.first;
    EXPECT_GT(margin, 0.0f);
    EXPECT_LT(margin, 0.1f * GetParam().first);

    // A long fling to the end: the row springs back to where the last skin
    // ends as the first began.
    scroll->SetHorizontalNormalizedPosition(1);
    Step(2);
    const float afterLast = view.second - edge(market->shopElements.size() - 1).second;
    EXPECT_NEAR(afterLast, margin, 1.0f) << "the row stops at its last skin";
    content->SetAnchoredPosition(content->anchoredPosition() - engine::Vec2(3000, 0));
    Step(40);
    EXPECT_NEAR(view.second - edge(market->shopElements.size() - 1).second, margin, 1.0f)
        << "pulled past its end, the row springs back to its last skin";
    EXPECT_FALSE(market->shopElements.back()->isAvalibe) << "the locked skin comes into view";
    scroll->SetHorizontalNormalizedPosition(0);
    Step(2);
    EXPECT_NEAR(edge(0).first - view.first, margin, 1.0f);
    EXPECT_EQ(Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, HubRowOnScreen,
                         ::testing::Values(std::pair{1280, 720}, std::pair{2560, 1440},
                                           std::pair{720, 1280}, std::pair{1080, 2340}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });
