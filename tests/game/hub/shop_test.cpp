// The hub's skin shop: what each element shows for the saved state, buying,
// choosing, the row's size, leaving the hub and the mend of a short save.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/store/sqlite_preference_store.h"
#include "game/audio/sound_manager.h"

#include "tests/game/hub/hub_world.h"

using hubtest::HubOptions;
using hubtest::HubWorld;

namespace {

// Reads the saved record again from the store, as the next launch would.
game::SData& Reloaded() {
    // Dropping the record in memory makes Data() read the store again, so a value that was changed
    // but not saved shows up as its old self.
    game::SLS::ResetForTests();
    return game::SLS::Data();
}

}  // namespace

TEST(HubShop, FirstVisitOwnsAndWearsSkinZeroAndPricesTheOthers) {
    HubWorld w;
    w.Step(1);
    ASSERT_EQ(w.market->shopElements.size(), 5u);
    game::ShopElement* first = w.Element(0);
    EXPECT_TRUE(HubWorld::Shown(first->CurSkin.Get()));
    EXPECT_FALSE(HubWorld::Shown(first->BuyBtn.Get()));
    EXPECT_FALSE(HubWorld::Shown(first->DoneBuy.Get()));
    EXPECT_EQ(Reloaded().AvalibeSkin->ListData()[0], 1);
    EXPECT_EQ(game::SLS::Data().CurrentSkinID.Value(), 0);
    EXPECT_EQ(w.WornModel(), hubtest::kModelId);

    const struct {
        int id;
        const char* price;
    } priced[] = {{1, "100$"}, {2, "250$"}, {4, "500$"}};
    for (const auto& c : priced) {
        game::ShopElement* e = w.Element(c.id);
        EXPECT_EQ(e->SkinID, c.id);
        EXPECT_EQ(e->priceText->text(), c.price) << c.id;
        EXPECT_TRUE(HubWorld::Shown(e->BuyBtn.Get())) << c.id;
        // With no coins the buttons still react; the lack of coins is answered when one is
        // pressed.
        EXPECT_TRUE(e->BuyBtn->interactable()) << c.id;
        EXPECT_FALSE(HubWorld::Shown(e->DoneBuy.Get())) << c.id;
        EXPECT_FALSE(HubWorld::Shown(e->CurSkin.Get())) << c.id;
        EXPECT_TRUE(e->gameObject()->activeSelf());
        EXPECT_EQ(e->gameObject()->parent(), w.content->gameObject());
    }
    // The shop writes each element of the saved list to the log, in order.
    int lines = 0;
    for (const auto& e : w.log->Entries())
        if (e.level == engine::LogLevel::Info && (e.text == "0" || e.text == "1")) ++lines;
    // Ten lines for a shop of five skins: the count follows a new player's saved list, which is
    // longer than the shop.
    EXPECT_EQ(lines, 10);
}

TEST(HubShop, CoinsEqualToThePriceBuyTheSkinAndLeaveNone) {
    // 250 coins against skin 2's price of 250 is the edge case: a check that asked for more coins
    // than the price would refuse it.
    HubWorld w({.coins = 250});
    w.Step(1);
    // No frame is run after the press, so the marks, the model and the save have to change within
    // the click itself.
    HubWorld::Press(w.Element(2)->BuyBtn.Get());

    EXPECT_TRUE(HubWorld::Shown(w.Element(2)->CurSkin.Get()));
    EXPECT_FALSE(HubWorld::Shown(w.Element(2)->BuyBtn.Get()));
    EXPECT_TRUE(HubWorld::Shown(w.Element(0)->DoneBuy.Get()));
    EXPECT_FALSE(HubWorld::Shown(w.Element(0)->CurSkin.Get()));
    EXPECT_EQ(w.WornModel(), hubtest::kModelId + 2);
    // Saved at once: the next launch reads the purchase back.
    game::SData& saved = Reloaded();
    EXPECT_EQ(saved.Coins.Value(), 0);
    EXPECT_EQ(saved.CurrentSkinID.Value(), 2);
    EXPECT_EQ(saved.AvalibeSkin->ListData()[2], 1);
}

TEST(HubShop, OneCoinShortBuysNothingAndTheShopSaysNo) {
    HubWorld w({.coins = 99});
    std::vector<game::SoundType> once;
    // The address of token names this listener for RemoveAllOf. The listener writes to a local
    // vector, so it must be removed before the test returns; the checks in between are EXPECT,
    // because a failing ASSERT would return early and leave it in place.
    int token = 0;
    game::SoundManager::PlaySomeSoundOnce().Add(&token,
                                                [&](game::SoundType t) { once.push_back(t); });
    w.Step(1);
    game::ShopElement* red = w.Element(1);
    const engine::Vec3 rest = red->priceText->transform().localPosition();
    HubWorld::Press(red->BuyBtn.Get());

    // Heard and seen: the refusal sound, the price shaking in red, then back at rest.
    EXPECT_EQ(std::count(once.begin(), once.end(), game::SoundType::Refuse), 1);
    // Five frames are 0.1 seconds, while the price still shakes; the 40 more below bring it to 0.9
    // seconds, when the shake is over.
    w.Step(5);
    EXPECT_TRUE(red->IsRefusing());
    EXPECT_GT(glm::distance(red->priceText->transform().localPosition(), rest), 1.0f);
    EXPECT_EQ(red->priceText->color(), game::ShopElement::kRefuseColor);
    w.Step(40);
    EXPECT_FALSE(red->IsRefusing());
    EXPECT_LT(glm::distance(red->priceText->transform().localPosition(), rest), 0.01f);
    EXPECT_NE(red->priceText->color(), game::ShopElement::kRefuseColor);
    game::SoundManager::PlaySomeSoundOnce().RemoveAllOf(&token);

    EXPECT_TRUE(HubWorld::Shown(w.Element(1)->BuyBtn.Get()));
    EXPECT_TRUE(HubWorld::Shown(w.Element(0)->CurSkin.Get()));
    EXPECT_EQ(w.WornModel(), hubtest::kModelId);
    game::SData& saved = Reloaded();
    EXPECT_EQ(saved.Coins.Value(), 99);
    EXPECT_EQ(saved.CurrentSkinID.Value(), 0);
    EXPECT_EQ(saved.AvalibeSkin->ListData()[1], 0);
}

TEST(HubShop, LockedSkinShowsItsTextAndABuyButtonThatDoesNotReactOwnedOrNot) {
    for (bool owned : {false, true}) {
        SCOPED_TRACE(owned ? "owned" : "not owned");
        // 5000 coins are well above the price of 1000, so it is the lock that stops the purchase.
        // In the owned pass skin 3 is also the worn one, yet neither its Worn nor its Choose mark
        // may show.
        HubOptions o{.coins = 5000, .currentSkin = owned ? 3 : 0};
        if (owned) o.owned = {3};
        HubWorld w(o);
        w.Step(1);
        game::ShopElement* locked = w.Element(3);
        EXPECT_EQ(locked->priceText->text(), "Win 10 levels");
        EXPECT_TRUE(HubWorld::Shown(locked->BuyBtn.Get()));
        EXPECT_FALSE(locked->BuyBtn->interactable());
        EXPECT_FALSE(HubWorld::Shown(locked->DoneBuy.Get()));
        EXPECT_FALSE(HubWorld::Shown(locked->CurSkin.Get()));

        // Press calls the handlers whatever the button's state, so this checks that a button that
        // is not interactable drops the click itself.
        HubWorld::Press(locked->BuyBtn.Get());
        game::SData& saved = Reloaded();
        EXPECT_EQ(saved.Coins.Value(), 5000);
        EXPECT_EQ(saved.AvalibeSkin->ListData()[3], owned ? 1 : 0);
        EXPECT_EQ(saved.CurrentSkinID.Value(), owned ? 3 : 0);
    }
}

TEST(HubShop, ChoosingAnOwnedSkinMovesTheWornMarkAndRedressesThePlayer) {
    HubWorld w({.owned = {4}});
    w.Step(1);
    ASSERT_TRUE(HubWorld::Shown(w.Element(4)->DoneBuy.Get()));
    HubWorld::Press(w.Element(4)->DoneBuy.Get());

    EXPECT_TRUE(HubWorld::Shown(w.Element(4)->CurSkin.Get()));
    EXPECT_FALSE(HubWorld::Shown(w.Element(4)->DoneBuy.Get()));
    EXPECT_TRUE(HubWorld::Shown(w.Element(0)->DoneBuy.Get()));
    EXPECT_FALSE(HubWorld::Shown(w.Element(0)->CurSkin.Get()));
    EXPECT_EQ(w.WornModel(), hubtest::kModelId + 4);
    w.Step(1);
    // The old model is gone at the end of the frame: the player wears one.
    EXPECT_EQ(w.player->gameObject()->GetComponentsInChildren<game::Skin>(true).size(), 1u);
    EXPECT_EQ(game::SLS::Data().CurrentSkinID.Value(), 4);

    // The next level's player dresses in the chosen skin on its first frame.
    engine::GameObject* next = w.hubScene->CreateObject("NextPlayer");
    // Asleep until both components are on. Unlike the hub's own player it is given no Skin, so the
    // one found after the frame was put on from the saved choice.
    next->SetActive(false);
    next->AddComponent<engine::RigidBody>()->SetIsKinematic(true);
    auto* p = next->AddComponent<game::Player>();
    next->SetActive(true);
    w.Step(1);
    ASSERT_TRUE(p->skin);
    EXPECT_EQ(p->skin->SkinId, hubtest::kModelId + 4);
}

TEST(HubShop, FiveSkinsOnA1080PixelScreenGiveTheRowASizeDeltaOf920) {
    HubWorld w;
    w.Step(1);
    // Five elements of 360 with 40 for each make 2000 pixels; less the viewport's 1080 that leaves
    // 920. The row keeps the viewport's height, hence the 0.
    EXPECT_EQ(w.content->sizeDelta(), engine::Vec2(920, 0));
}

TEST(HubShop, TheCloseButtonHidesThePanel) {
    HubWorld w;
    w.Step(1);
    HubWorld::Press(w.closeButton);
    EXPECT_FALSE(w.market->Container->activeSelf());
    w.market->Show();
    EXPECT_TRUE(w.market->Container->activeSelf());
}

TEST(HubShop, TheExitButtonHidesItselfAndLoadsTheLevelDueBehindTheFade) {
    HubWorld w({.level = 3});
    w.Step(1);
    HubWorld::Press(w.exitButton);
    EXPECT_FALSE(w.exitButton->gameObject()->activeSelf());
    // The press only starts the fade; the scene is changed later, under the cover.
    EXPECT_EQ(w.LoadedScene(), "Hub");
    w.Step(25);
    // Halfway through the cover the hub is still there, under the splash.
    EXPECT_EQ(w.LoadedScene(), "Hub");
    EXPECT_GT(w.main->UI->SplashScreen->color().a, 0.3f);
    w.Step(40);
    EXPECT_EQ(w.LoadedScene(), "Level_3");
    EXPECT_EQ(engine::SceneManager::sceneCount(), 2);
    EXPECT_FALSE(game::HubScript::Instance);
}

TEST(HubShop, AShortSavedSkinListGrowsWithZerosAndIsSavedBeforeTheRowReadsIt) {
    HubWorld w({.savedOwnership = std::string("0 {next}\n1")});
    // Still 2 here: the list is mended in the first frame and not while the record is read.
    ASSERT_EQ(game::SLS::Data().AvalibeSkin->Count(), 2);
    w.Step(1);
    ASSERT_EQ(w.market->shopElements.size(), 5u);
    // The saved text said that skin 0 was not owned and skin 1 was. Three zeros are added and skin
    // 0 is marked as owned, which gives 1, 1, 0, 0, 0.
    EXPECT_EQ(Reloaded().AvalibeSkin->ListData(), (std::vector<int>{1, 1, 0, 0, 0}));
    EXPECT_TRUE(HubWorld::Shown(w.Element(1)->DoneBuy.Get()));
    for (int id : {2, 4}) EXPECT_TRUE(HubWorld::Shown(w.Element(id)->BuyBtn.Get())) << id;
    bool warned = false;
    for (const auto& e : w.log->Entries())
        warned = warned || (e.level == engine::LogLevel::Warning &&
                            e.text.find("holds 2 of 5 skins") != std::string::npos);
    EXPECT_TRUE(warned);
}

TEST(HubCharacter, TurnsToFaceTheCamera) {
    HubWorld w({.playerYaw = 60});
    // A turn of 120 degrees, from 60 to 180, has 1.2 seconds to finish. The 0.02 allowed below is
    // about one degree.
    w.Step(60);
    const engine::Vec3 f = w.player->transform().forward();
    // The camera stands at (0, 2, -6): facing it is looking along -Z.
    EXPECT_NEAR(f.x, 0, 0.02f);
    EXPECT_NEAR(f.z, -1, 0.02f);
}

// A purchase is one commit: killed between any two of its writes (coins, ownership, worn
// skin), the save holds all of it or none of it.
TEST(HubShop, APurchaseKilledBetweenItsWritesIsSavedWholeOrNotAtAll) {
    const std::string path = ::testing::TempDir() + "shop_purchase_prefs.db";
    for (int k = 0; k <= 3; ++k) {
        // The side files go too: with a -wal file left from the pass before, old rows could come
        // back and be counted.
        std::filesystem::remove(path);
        std::filesystem::remove(path + "-wal");
        std::filesystem::remove(path + "-shm");
        // The purchase runs in a child process, so that it can really be ended in the middle of
        // its writes while the test lives on to look at the file.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            HubWorld w({.coins = 250});
            w.Step(1);
            // The file store starts empty: whatever the purchase writes is all it holds.
            engine::SqlitePreferenceStore file(path);
            int rows = 0;
            file.SetWriteHook([&](std::string_view) {
                // Writes count from 1, so k = 0 does not match and that purchase runs to its end.
                // _exit skips the destructors, so the store is not closed in an orderly way.
                if (++rows == k) _exit(9);
            });
            // Swapped in after the first frame, so the writes of starting up went to the memory
            // store and are not counted.
            engine::PlayerPrefs::SetStore(&file);
            HubWorld::Press(w.Element(2)->BuyBtn.Get());
            engine::PlayerPrefs::SetStore(&w.store);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Code 9 proves that write k was reached; were there fewer than three writes, a child
        // would end with 0 and fail here.
        EXPECT_EQ(WEXITSTATUS(status), k == 0 ? 0 : 9);
        engine::SqlitePreferenceStore saved(path);
        // Each HasKey adds 1 when its key is stored: 3 is the coins, 10 the ownership list and 5
        // the worn skin. A sum of 1 or 2 would be half a purchase.
        const int present = saved.HasKey("3") + saved.HasKey("10") + saved.HasKey("5");
        if (k == 0) {
            EXPECT_EQ(present, 3);
            EXPECT_EQ(saved.GetInt("3", -1), 0);
            EXPECT_EQ(saved.GetInt("5", -1), 2);
        } else {
            EXPECT_EQ(present, 0) << "killed after write " << k << " of the purchase";
        }
    }
}
