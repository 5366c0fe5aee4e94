/*
 * Follows coins and keys from the player's touch to their removal. The fixture connects the item
 * display to the level and records each one-shot sound and key event; AddPickup places a trigger
 * with a model, and Touch moves the player and steps one frame. The tests then count frames,
 * because some effects come at the touch and others only when the flight ends.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/ui/image.h"
#include "game/audio/sound_manager.h"
#include "game/characters/player.h"
#include "game/ui/game_ui.h"
#include "game/ui/other_items_ui.h"
#include "game/world/coin.h"
#include "game/world/key.h"
#include "world_fixture.h"

namespace worldtest {
namespace {

// Frames of 0.125 s: the flight's 0.5 s end on the fourth frame after the touch.
constexpr float kFrame = 0.125f;

class Pickups : public World {
  protected:
    // The base set-up comes first because it provides the scene and level used here. The player
    // starts at x -20, away from the pickups at the origin.
    void SetUp() override {
        World::SetUp();
        GameObject* hud = scene->CreateObject("HUD");
        display = hud->AddComponent<game::OtherItemsUI>();
        auto* ui = hud->AddComponent<game::GameUI>();
        ui->otherItemsUI = display;
        level->UI = ui;
        player = AddBody("Player", {-20, 0, 0})->AddComponent<game::Player>();
        game::SoundManager::PlaySomeSoundOnce().Add(
            this, [this](game::SoundType t) { sounds.push_back(t); });
        game::Key::OnPickUpKey.Add(this, [this] { ++keyEvents; });
    }
    void TearDown() override {
        game::SoundManager::PlaySomeSoundOnce().Remove(this);
        game::Key::OnPickUpKey.Remove(this);
        World::TearDown();
    }

    // The pointer to member names the field that receives the model, so one helper serves both
    // coins and keys.
    template <class T>
    T* AddPickup(const std::string& name, Vec3 at, engine::Ref<GameObject> T::*model) {
        GameObject* o = scene->CreateObject(name);
        o->transform().SetPosition(at);
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        box->SetSize({1, 2, 1});
        GameObject* m = o->CreateChild("Model");
        auto* t = o->AddComponent<T>();
        t->*model = m;
        return t;
    }
    void Touch(Vec3 at) {
        player->transform().SetPosition(at);
        rt.Step(kFrame);
    }
    int Count(game::SoundType t) const {
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), t));
    }

    game::OtherItemsUI* display = nullptr;
    game::Player* player = nullptr;
    std::vector<game::SoundType> sounds;
    int keyEvents = 0;
};

TEST_F(Pickups, ACoinIsCountedWhenItsFlightEndsHalfASecondAfterTheTouch) {
    // A Ref is kept instead of a raw pointer because it reads as empty once the coin is destroyed,
    // which is checked at the end.
    engine::Ref<game::Coin> coin = AddPickup<game::Coin>("Coin", {0, 1, 0}, &game::Coin::coinModel);
    Step(1, kFrame);
    ASSERT_EQ(level->AllCoinsInLevel, 1);
    Touch({0, 0, 0});
    ASSERT_TRUE(coin->isPick);
    EXPECT_EQ(Count(game::SoundType::Coin), 1);
    EXPECT_FALSE(coin->coinModel->activeSelf());  // the copy flies instead
    Step(3, kFrame);
    EXPECT_EQ(display->CurObtainCoin, 0);
    // Still in the level while it flies: a win now counts it as not collected.
    EXPECT_EQ(level->CalculateStars(), 1);
    Step(1, kFrame);
    EXPECT_EQ(display->CurObtainCoin, 1);
    Step(1, kFrame);
    EXPECT_FALSE(coin);
    EXPECT_EQ(level->CalculateStars(), 3);
    EXPECT_EQ(level->ObtainCoin, 1);
}

TEST_F(Pickups, ACoinTouchedTwiceCountsOnceWithOneSound) {
    AddPickup<game::Coin>("Coin", {0, 1, 0}, &game::Coin::coinModel);
    Step(1, kFrame);
    Touch({0, 0, 0});
    Touch({-20, 0, 0});
    // This second entry comes 0.25 s after the first, while the coin is still in flight and its
    // trigger could fire again.
    Touch({0, 0, 0});
    Step(6, kFrame);
    EXPECT_EQ(display->CurObtainCoin, 1);
    EXPECT_EQ(Count(game::SoundType::Coin), 1);
}

TEST_F(Pickups, OnlyThePlayerTakesACoin) {
    engine::Ref<game::Coin> coin = AddPickup<game::Coin>("Coin", {0, 1, 0}, &game::Coin::coinModel);
    // The crate overlaps the coin from the start, so the pickup must tell the player from other
    // bodies.
    AddBody("Crate", {0, 0, 0});
    Step(3, kFrame);
    EXPECT_FALSE(coin->isPick);
}

TEST_F(Pickups, TheKeyUnlocksAtTheTouchAndShowsOnTheDisplayAfterItsFlight) {
    engine::Ref<game::Key> key = AddPickup<game::Key>("Key", {0, 1, 0}, &game::Key::keyModel);
    Step(1, kFrame);
    ASSERT_EQ(level->key.Get(), key.Get());
    Touch({0, 0, 0});
    EXPECT_TRUE(player->isHaveKey);
    EXPECT_EQ(keyEvents, 1);
    EXPECT_EQ(Count(game::SoundType::Pick_Key), 1);
    // The tween handle is copied because the key that holds it is destroyed before the last check.
    const engine::Tween spin = key->rotate;
    EXPECT_TRUE(spin.IsActive());
    Step(3, kFrame);
    EXPECT_TRUE(key);
    EXPECT_TRUE(spin.IsActive());
    Step(1, kFrame);  // 0.5 s: the spin is killed, the key and its copy are gone
    EXPECT_FALSE(spin.IsActive());
    EXPECT_FALSE(key);
}

TEST_F(Pickups, ReenteringTheKeyBeforeItIsGoneStartsTheSequenceAgain) {
    AddPickup<game::Key>("Key", {0, 1, 0}, &game::Key::keyModel);
    Step(1, kFrame);
    Touch({0, 0, 0});
    Touch({-20, 0, 0});
    Touch({0, 0, 0});
    // Unlike a coin, a key does not ignore a second touch, so listeners to its event must cope
    // with being called more than once for one key.
    EXPECT_EQ(keyEvents, 2);
    EXPECT_EQ(Count(game::SoundType::Pick_Key), 2);
}

}  // namespace
}  // namespace worldtest
