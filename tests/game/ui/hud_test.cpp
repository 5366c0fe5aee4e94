/*
 * Tests the level HUD, its screen flash and the shell's panel through a HudWorld that each test
 * builds afresh. A test calls a component or invokes a button, lets Step run frames of 0.02 s,
 * then reads texts, active flags, scales and colours back. Effects that last a while are timed by
 * counting frames, so those numbers hold for that frame length alone. Several checks come straight
 * after a call with no frame between, which requires the call to act at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "hud_test_world.h"

using namespace hudtest;
using engine::Color;
using engine::Vec3;

namespace {

// A pulse shows as a local scale away from 1, so this tells a resting icon from a swinging one;
// the tolerance absorbs float rounding.
bool IsUnitScale(const engine::Component* c) {
    const Vec3 s = c->gameObject()->transform().localScale();
    return std::abs(s.x - 1) < 1e-5f && std::abs(s.y - 1) < 1e-5f && std::abs(s.z - 1) < 1e-5f;
}

// Reads the object's own flag, so an inactive parent does not make an element count as hidden.
bool Shown(const engine::Component* c) {
    return c->gameObject()->activeSelf();
}

// Alpha is summed like the colour channels, so red at half opacity does not match full red.
float Distance(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) + std::abs(a.a - b.a);
}

}  // namespace

struct TitleCase {
    int level;
    const char* title;
    const char* panel;
};

// GoogleTest finds this by argument-dependent lookup and prints the level in failures instead of
// the struct's raw bytes.
void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << "level " << c.level;
}

class HudTitles : public ::testing::TestWithParam<TitleCase> {};

TEST_P(HudTitles, TheLevelTitleAndTheShellPanelShowTheSavedLevel) {
    const TitleCase c = GetParam();
    HudWorld w({.savedLevel = c.level});
    // The panel is told its level directly, while the title gets nothing from the test but
    // savedLevel.
    w.panel->SetSetLevelText(c.level);
    w.Step(1);
    EXPECT_EQ(w.gameUI->_currentLevelText->text(), c.title);
    EXPECT_EQ(w.panel->levelText->text(), c.panel);
    EXPECT_EQ(w.panel->SetLevelText(), c.level);
}

// Level 0 has a title of its own although the panel still numbers it; 12 covers two digits.
INSTANTIATE_TEST_SUITE_P(Levels, HudTitles,
                         ::testing::Values(TitleCase{0, "TUTORIAL", "Level 0"},
                                           TitleCase{1, "LEVEL1", "Level 1"},
                                           TitleCase{5, "LEVEL5", "Level 5"},
                                           TitleCase{12, "LEVEL12", "Level 12"}),
                         [](const ::testing::TestParamInfo<TitleCase>& info) {
                             // Test name suffixes must be unique and free of punctuation, hence
                             // the bare number, as in Level12.
                             return "Level" + std::to_string(info.param.level);
                         });

TEST(Hud, TheCoinCounterShowsCollectedOutOfTheLevelsCoins) {
    HudWorld w;
    w.items->SetCoins(5, 0);
    EXPECT_EQ(w.items->countText->text(), "0/5");
    w.items->AddObtainCoin(1);
    EXPECT_EQ(w.items->countText->text(), "1/5");
    EXPECT_TRUE(Shown(w.items->CoinIcon.Get()));

    w.items->SetCoins(0, 0);
    EXPECT_FALSE(Shown(w.items->CoinIcon.Get())) << "a level with no coins hides its counter";
    EXPECT_FALSE(Shown(w.items->countText.Get()));
}

TEST(Hud, TwoCoinsWithinAPulseCountTwiceButPulseTheIconOnce) {
    HudWorld w;
    w.items->SetCoins(5, 0);
    w.Step(1);
    w.items->AddObtainCoin(1);
    EXPECT_TRUE(w.items->tweenCoin);
    w.Step(5);  // 0.1 s into the 0.3 s pulse
    EXPECT_FALSE(IsUnitScale(w.items->CoinIcon.Get()));
    w.items->AddObtainCoin(1);
    EXPECT_EQ(w.items->countText->text(), "2/5");
    // 5 + 11 frames make 0.32 s; a pulse restarted at 0.1 s would run on to 0.4 s.
    w.Step(11);  // 0.32 s after the first coin: a restarted pulse would still swing
    EXPECT_FALSE(w.items->tweenCoin);
    EXPECT_TRUE(IsUnitScale(w.items->CoinIcon.Get()));

    w.items->AddObtainCoin(1);  // after the pulse, the next coin pulses again
    EXPECT_TRUE(w.items->tweenCoin);
    EXPECT_EQ(w.items->countText->text(), "3/5");
}

TEST(Hud, TheMissingKeyShowsStillAndTheHeldKeySwapsInWithAPulse) {
    HudWorld w;
    w.items->SetAvalibeKey(false);
    EXPECT_TRUE(Shown(w.items->HideKey.Get()));
    EXPECT_FALSE(Shown(w.items->AvalibeKey.Get()));
    // Checks after each of 20 frames (0.4 s), so even a short pulse could not slip by between two
    // checks.
    for (int i = 0; i < 20; ++i) {
        w.Step(1);
        ASSERT_TRUE(IsUnitScale(w.items->HideKey.Get())) << "no pulse for the missing key";
    }

    w.items->SetAvalibeKey(true);
    EXPECT_FALSE(Shown(w.items->HideKey.Get()));
    EXPECT_TRUE(Shown(w.items->AvalibeKey.Get()));
    w.Step(10);
    EXPECT_FALSE(IsUnitScale(w.items->AvalibeKey.Get())) << "the held key pulses";
    // 10 + 26 frames of 0.02 s make 0.72 s.
    w.Step(26);  // past 0.7 s
    EXPECT_TRUE(IsUnitScale(w.items->AvalibeKey.Get()));

    w.items->HideKeyUI();
    EXPECT_FALSE(Shown(w.items->HideKey.Get()));
    EXPECT_FALSE(Shown(w.items->AvalibeKey.Get()));
}

TEST(Hud, AFlashMakesFourRedPulsesOverSixPointOneSecondsAndEndsTransparent) {
    HudWorld w;
    w.Step(1);
    engine::ui::Image* flash = w.gameUI->smoothScreen.Get();
    const Color red = w.gameUI->redcolor;
    w.gameUI->PlayFlashScreen();
    const float start = engine::Time::time();
    int peaks = 0;
    bool atRed = false;
    float ended = -1;
    // 400 frames are 8 s: a flash that never finishes leaves ended at -1 and fails the time check
    // instead of hanging the test.
    for (int frame = 0; frame < 400 && ended < 0; ++frame) {
        w.Step(1);
        // About 2 s in; a restart here would push the end well past 6.1 s.
        if (frame == 100) w.gameUI->PlayFlashScreen();  // during the flash: ignored
        const bool red_now = Distance(flash->color(), red) < 1e-4f;
        // Counts the change to red, so a peak held over several frames is one peak.
        if (red_now && !atRed) ++peaks;
        atRed = red_now;
        if (!w.gameUI->isFlashing) ended = engine::Time::time() - start;
    }
    EXPECT_EQ(peaks, 4);
    EXPECT_NEAR(ended, 6.1f, 0.03f);
    EXPECT_FLOAT_EQ(flash->color().a, 0.0f);
    EXPECT_EQ(w.gameUI->curCountFlash, 0);

    w.gameUI->PlayFlashScreen();  // after the fade-out: a new flash
    EXPECT_TRUE(w.gameUI->isFlashing);
}

TEST(Hud, AddCoinSavesTheNewTotalAtOnceAndShowsIt) {
    HudWorld w({.coins = 41});
    w.Step(1);
    EXPECT_EQ(w.panel->coinText->text(), "41");
    w.panel->AddCoin(1);
    EXPECT_EQ(game::SLS::Data().Coins.Value(), 42);
    // Reads the store itself by key, with no frame since AddCoin, so a save put off to a later
    // frame would fail.
    EXPECT_EQ(w.store.GetInt(game::SLS::Data().Coins.key(), 0), 42);
    EXPECT_EQ(w.panel->coinText->text(), "42");
    EXPECT_TRUE(w.panel->tweenCoin);
}

TEST(Hud, ThePlayButtonHidesTheStartOverlayOnce) {
    HudWorld w;
    w.Step(1);
    EXPECT_TRUE(w.gameUI->Container->activeSelf());
    // A button bound twice would report 2 here.
    EXPECT_EQ(w.gameUI->play->onClick.listenerCount(), 1);
    EXPECT_EQ(w.gameUI->shop->onClick.listenerCount(), 1);
    w.gameUI->play->onClick.Invoke();
    EXPECT_FALSE(w.gameUI->Container->activeSelf());
}

TEST(Hud, IconPositionsAreTheIconsScreenPoints) {
    HudWorld w;
    w.Step(1);
    // Overlay canvas at scale 1: the screen's centre plus the anchored positions.
    const Vec2 key = w.items->GetKeyPos();
    // The key sits at x -200 in a row that is 700 above the centre, giving (340, 1660).
    EXPECT_NEAR(key.x, 540 - 200, 0.5f);
    EXPECT_NEAR(key.y, 960 + 700, 0.5f);
    // The coin sits at x 380 in a panel that is 860 above the centre, giving (920, 1820).
    const Vec2 coin = w.panel->GetCoinPos();
    EXPECT_NEAR(coin.x, 540 + 380, 0.5f);
    EXPECT_NEAR(coin.y, 960 + 860, 0.5f);
}
