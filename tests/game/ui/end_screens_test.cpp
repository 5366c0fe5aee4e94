/*
 * Plays the win and lose screens in a small HUD world and checks the reward's timing, its payment,
 * the buttons and the turning showcase. For the timing, a Recorder steps the world frame by frame,
 * notes each change it sees in a Timeline, and ExpectTimes compares the lists with times written
 * out by hand. The Recorder has to be created straight after GiveStars, since its construction is
 * time zero. Other tests leave the screen part way or press a button after showing the screen
 * twice, then read the saved data, the log and the analytics.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/ui/rect_transform.h"
#include "game/audio/sound_manager.h"
#include "hud_test_world.h"

using namespace hudtest;
using engine::LogLevel;

namespace {

// The extra 0.001 s absorbs the rounding of summed float times, so an event exactly one frame off
// still passes.
constexpr float kTol = 0.021f;  // one frame

// What a reward did, and when (seconds after GiveStars).
struct Timeline {
    // The length of a list is part of the result: one left out of an expected timeline is empty,
    // and where ExpectTimes compares it, nothing of that kind may happen.
    std::vector<float> coinsLeaveStart, coinsLeaveEnd, starsLeave;
    std::vector<float> counterUp, counterDown, slotsFilled, starSounds, coinsSaved;
    std::vector<std::string> counterTexts;
};

// Sounds arrive through a callback; everything else is found by comparing the world with its state
// at the previous scan. It holds a reference to the world, which must outlive it.
class Recorder {
  public:
    explicit Recorder(HudWorld& w) : w_(w), start_(engine::Time::time()) {
        // The handler captures this and is registered under this, so the destructor can remove it
        // before the pointer goes stale.
        game::SoundManager::PlaySomeSoundOnce().Add(this, [this](game::SoundType t) {
            if (t == game::SoundType::Star) out.starSounds.push_back(Now());
        });
        lastCoins_ = game::SLS::Data().Coins.Value();
        lastCounter_ = Counter();
        // Slots start as unfilled, so one that is already on at the first scan is recorded at time
        // 0.
        filled_.assign(w_.stars->fillStars.size(), false);
        // Scanning before any frame runs catches what GiveStars did itself, such as the first coin
        // leaving at 0 s.
        Scan();
    }
    ~Recorder() { game::SoundManager::PlaySomeSoundOnce().Remove(this); }

    void Run(int frames) {
        // Scanning after each single frame keeps the recorded times accurate to one frame.
        for (int i = 0; i < frames; ++i) {
            w_.Step(1);
            Scan();
        }
    }

    Timeline out;

  private:
    float Now() const { return engine::Time::time() - start_; }
    int Counter() const {
        // An empty label counts as 0, because std::stoi throws on an empty string.
        return std::stoi(w_.effect->rewardText->text().empty() ? std::string("0")
                                                               : w_.effect->rewardText->text());
    }
    // Polls for flying copies, the counter, the star slots and the wallet, and gives all changes
    // found in one scan the same time.
    void Scan() {
        const float t = Now();
        engine::GameObject* fx = w_.effect->gameObject();
        const float startY =
            w_.effect->startFly->GetComponent<engine::ui::RectTransform>()->position().y;
        for (int i = 0; i < fx->childCount(); ++i) {
            engine::GameObject* c = fx->GetChild(i);
            // Index and generation together identify an object, so a new copy in a reused slot
            // still counts as new: index 7 gives 7000023 in generation 2 and 7000024 in generation
            // 3. The active check comes first, so an inactive child is not marked as seen and is
            // recorded once it becomes active.
            if (!c->activeSelf() ||
                !seen_.insert(c->GetHandle().index * 1000003ull + c->GetHandle().generation).second)
                continue;
            // Coins are told apart by height alone: within 1 unit of startFly means the first
            // flight, otherwise the second. This works because a copy is judged in the scan that
            // first sees it, before it has flown far.
            const bool atStart = std::abs(c->transform().position().y - startY) < 1;
            if (c->name() == "FlyingStar")
                out.starsLeave.push_back(t);
            else
                (atStart ? out.coinsLeaveStart : out.coinsLeaveEnd).push_back(t);
        }
        const int counter = Counter();
        // One entry per scan however far the counter moved, so a jump by two would leave the list
        // too short.
        if (counter > lastCounter_) out.counterUp.push_back(t);
        if (counter < lastCounter_) out.counterDown.push_back(t);
        if (counter != lastCounter_) out.counterTexts.push_back(w_.effect->rewardText->text());
        lastCounter_ = counter;
        for (size_t k = 0; k < filled_.size(); ++k) {
            const bool on = w_.stars->fillStars[k]->activeSelf();
            if (on && !filled_[k]) out.slotsFilled.push_back(t);
            filled_[k] = on;
        }
        const int coins = game::SLS::Data().Coins.Value();
        // One entry per coin, even for several saved in one frame: a step from 100 to 102 adds two
        // equal times.
        for (int i = lastCoins_; i < coins; ++i) out.coinsSaved.push_back(t);
        lastCoins_ = coins;
    }

    HudWorld& w_;
    float start_;
    int lastCoins_ = 0;
    int lastCounter_ = 0;
    std::vector<bool> filled_;
    std::set<unsigned long long> seen_;
};

void ExpectTimes(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    // A wrong count ends this function before the loop can index past the shorter list. The
    // calling test carries on with its next list.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], kTol) << what << " #" << i;
}

}  // namespace

struct RewardCase {
    int coins;
    int stars;
    Timeline want;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the same namespace
// as the type it prints.
void PrintTo(const RewardCase& c, std::ostream* os) {
    *os << c.coins << " coins, " << c.stars << " stars";
}

class RewardTimeline : public ::testing::TestWithParam<RewardCase> {};

TEST_P(RewardTimeline,
       CoinsStarsAndSavesFollowTheRewardsScheduleAndTheCounterEndsAtTheCoinsEarned) {
    const RewardCase& c = GetParam();
    // The wallet starts at 100, so coins earned can be told from coins already owned.
    HudWorld w({.coins = 100, .obtainCoin = c.coins});
    w.Step(1);
    w.win->Show();
    w.win->GiveStars(c.stars);
    EXPECT_EQ(w.effect->rewardText->text(), "0");
    // No frame has run since GiveStars, so the recorder's zero is the start of the reward.
    Recorder rec(w);
    rec.Run(200);  // 4 s
    const Timeline& got = rec.out;
    ExpectTimes(got.coinsLeaveStart, c.want.coinsLeaveStart, "coin leaving startFly");
    ExpectTimes(got.counterUp, c.want.counterUp, "counter counting a coin in");
    ExpectTimes(got.starsLeave, c.want.starsLeave, "star leaving");
    ExpectTimes(got.slotsFilled, c.want.slotsFilled, "star slot filled");
    ExpectTimes(got.starSounds, c.want.starSounds, "Star sound");
    ExpectTimes(got.coinsLeaveEnd, c.want.coinsLeaveEnd, "coin leaving endFly");
    ExpectTimes(got.coinsSaved, c.want.coinsSaved, "coin saved");
    // The counter shows what was earned to the end, while the coins go on to the wallet.
    EXPECT_TRUE(got.counterDown.empty()) << "the counter never counts down";
    EXPECT_EQ(w.effect->rewardText->text(), std::to_string(c.coins));
    EXPECT_EQ(game::SLS::Data().Coins.Value(), 100 + c.coins);
    EXPECT_EQ(w.effect->unpaidCoins(), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(w.stars->fillStars[k]->activeSelf(), k < c.stars) << "slot " << k;
    EXPECT_EQ(w.effect->gameObject()->childCount(), 2) << "every flying copy is gone";
}

INSTANTIATE_TEST_SUITE_P(
    Rewards, RewardTimeline,
    ::testing::Values(RewardCase{5,
                                 2,
                                 {.coinsLeaveStart = {0, 0.1f, 0.2f, 0.3f, 0.4f},
                                  .coinsLeaveEnd = {1.7f, 1.8f, 1.9f, 2.0f, 2.1f},
                                  .starsLeave = {0.8f, 1.1f},
                                  .counterUp = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f},
                                  .slotsFilled = {1.3f, 1.6f},
                                  .starSounds = {2.2f, 2.5f},
                                  .coinsSaved = {2.2f, 2.3f, 2.4f, 2.5f, 2.6f}}},
                      RewardCase{0,
                                 3,
                                 {.starsLeave = {0.3f, 0.6f, 0.9f},
                                  .slotsFilled = {0.8f, 1.1f, 1.4f},
                                  .starSounds = {1.7f, 2.0f, 2.3f}}}),
    [](const ::testing::TestParamInfo<RewardCase>& info) {
        // Gives names such as 5Coins2Stars; GoogleTest allows only letters, digits and underscores
        // here.
        return std::to_string(info.param.coins) + "Coins" + std::to_string(info.param.stars) +
               "Stars";
    });

struct CutCase {
    float cutAt;  // [Units: s] after the reward started
    // When false, hiding the container does not take the reward effect with it, and the coins must
    // be paid all the same.
    bool effectInsideContainer;
    bool cutShort;  // coins were still owed at the cut
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << "left at " << c.cutAt << " s"
        << (c.effectInsideContainer ? "" : ", reward beside the screen");
}

class RewardCutShort : public ::testing::TestWithParam<CutCase> {};

// The wallet goes from 10 to 15 whatever the moment of leaving, whether the coins have not been
// counted yet, are in flight or are partly saved.
TEST_P(RewardCutShort, LeavingTheWinScreenEarlyStillPaysEveryCoinOnce) {
    const CutCase c = GetParam();
    HudWorld w({.coins = 10, .obtainCoin = 5, .effectInsideContainer = c.effectInsideContainer});
    engine::LogCapture log;
    w.Step(1);
    w.win->Show();
    w.win->GiveStars(2);
    // Rounding matters, as 0.46 / 0.02 may come out just under 23 in floats and a bare cast would
    // drop a frame.
    w.Step(static_cast<int>(std::lround(c.cutAt / kDt)));
    w.win->Hide();
    EXPECT_EQ(game::SLS::Data().Coins.Value(), 15) << "paid at once when the screen is left";
    // 150 frames are 3 s, which even after the earliest cut reaches past the last scheduled save
    // at 2.6 s. A coin paid twice would show by then.
    w.Step(150);  // coins that were in flight land nowhere
    EXPECT_EQ(game::SLS::Data().Coins.Value(), 15);
    EXPECT_EQ(log.Contains("Reward cut short"), c.cutShort);
}

// Measured against the schedule for five coins and two stars: at 0.46 s no coin has been counted
// in; at 2.06 s four have left endFly but none is saved; at 2.46 s three are saved and two owed;
// at 3.5 s all are paid, so nothing is logged.
INSTANTIATE_TEST_SUITE_P(Cuts, RewardCutShort,
                         ::testing::Values(CutCase{0.46f, true, true}, CutCase{2.06f, true, true},
                                           CutCase{2.46f, true, true}, CutCase{2.46f, false, true},
                                           CutCase{3.5f, true, false}),
                         [](const ::testing::TestParamInfo<CutCase>& info) {
                             // Centiseconds avoid a decimal point, which a test name may not
                             // contain: 0.46 becomes At46cs.
                             return "At" + std::to_string(std::lround(info.param.cutAt * 100)) +
                                    "cs" +
                                    (info.param.effectInsideContainer ? "OnTheScreen"
                                                                      : "BesideTheScreen");
                         });

enum class Press { WinNext, WinShop, LoseRetry };

void PrintTo(Press p, std::ostream* os) {
    *os << (p == Press::WinNext ? "win next" : p == Press::WinShop ? "win shop" : "lose retry");
}

class EndScreenButtons : public ::testing::TestWithParam<Press> {};

// Showing the screen again must not add a second listener, or one press would act twice, for
// example taking the level from 1 to 3.
TEST_P(EndScreenButtons, ShowingAScreenTwiceAndPressingOnceActsOnce) {
    HudWorld w;
    engine::LogCapture log;
    w.Step(1);
    game::SData& d = game::SLS::Data();
    engine::ui::Button* button = nullptr;
    switch (GetParam()) {
        case Press::WinNext:
        case Press::WinShop:
            w.win->Show();
            w.win->Show();
            button = GetParam() == Press::WinNext ? w.win->NextButton.Get()
                                                  : w.win->openShopButton.Get();
            break;
        case Press::LoseRetry:
            w.lose->Show();
            w.lose->Show();
            button = w.lose->NextButton.Get();
            break;
    }
    // Checked before the press, so a doubled listener is reported directly and not just through
    // its effects.
    ASSERT_EQ(button->onClick.listenerCount(), 1);
    button->onClick.Invoke();
    w.Step(2);

    switch (GetParam()) {
        case Press::WinNext:
            EXPECT_EQ(d.Level.Value(), 2);
            EXPECT_EQ(d.LevelAnalytic.Value(), 2);
            EXPECT_EQ(log.Count(LogLevel::Info, "Press newxt"), 1);
            EXPECT_EQ(w.analytics.Named("level_finish").size(), 1u);
            EXPECT_FALSE(w.win->Container->activeSelf());
            break;
        // The shop raises the level like the next button does, but leaves LevelAnalytic alone and
        // sends no level_finish.
        case Press::WinShop:
            EXPECT_EQ(d.Level.Value(), 2) << "the shop counts the level up by exactly one";
            EXPECT_EQ(d.LevelAnalytic.Value(), 1);
            EXPECT_EQ(log.Count(LogLevel::Info, "Press newxt"), 0);
            EXPECT_TRUE(w.analytics.Named("level_finish").empty());
            EXPECT_FALSE(w.win->Container->activeSelf());
            break;
        // A retry keeps the level and raises LevelCountAnalytic instead, and still reports
        // level_finish.
        case Press::LoseRetry:
            EXPECT_EQ(d.Level.Value(), 1);
            EXPECT_EQ(d.LevelCountAnalytic.Value(), 2);
            EXPECT_EQ(log.Count(LogLevel::Info, "Press newxt"), 1);
            EXPECT_EQ(w.analytics.Named("level_finish").size(), 1u);
            EXPECT_FALSE(w.lose->Container->activeSelf());
            break;
    }
    EXPECT_GT(w.splash->color().a, 0.0f) << "the switch fades in behind the screen";
}

INSTANTIATE_TEST_SUITE_P(Presses, EndScreenButtons,
                         ::testing::Values(Press::WinNext, Press::WinShop, Press::LoseRetry),
                         [](const ::testing::TestParamInfo<Press>& info) {
                             switch (info.param) {
                                 case Press::WinNext:
                                     return std::string("WinNext");
                                 case Press::WinShop:
                                     return std::string("WinShop");
                                 case Press::LoseRetry:
                                     return std::string("LoseRetry");
                             }
                             return std::string("Unknown");
                         });

// The win screen's showcase: four reward models on one holder under the screen.
TEST(WinReward, ShowTwoOfFourShowsOnlyTheThirdModelAndTurnsTheHolderUntilStop) {
    HudWorld w;
    GameObject* showcase = w.win->Container->CreateChild("Showcase");
    auto* reward = showcase->AddComponent<game::WinReward>();
    GameObject* models = showcase->CreateChild("Models");
    // Hidden at first, so the later check shows that Show switches the holder on.
    models->SetActive(false);
    reward->Models = models;
    for (int i = 0; i < 4; ++i) reward->Items.emplace_back(models->CreateChild("Model"));
    reward->RotateSpeed = 90;
    w.win->Show();
    w.Step(1);

    reward->Init();
    for (auto& item : reward->Items) EXPECT_FALSE(item->activeSelf());

    // The index counts from zero, so 2 is the third model.
    reward->Show(2);
    EXPECT_TRUE(models->activeSelf());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(reward->Items[i]->activeSelf(), i == 2) << "model " << i;
    const float startYaw = models->transform().localEulerAngles().y;
    w.Step(50);  // 1 s
    const float turned =
        engine::math::DeltaAngle(startYaw, models->transform().localEulerAngles().y);
    // 50 frames at 90 degrees per second make a quarter turn. The tolerance is one frame's turn,
    // 1.8 degrees, plus 0.01 for rounding. DeltaAngle takes care of a yaw that wraps past 360.
    EXPECT_NEAR(turned, 90, 90 * kDt + 0.01f) << "RotateSpeed degrees in one second, about up";
    EXPECT_NEAR(models->transform().localEulerAngles().x, 0, 0.01f);
    EXPECT_NEAR(models->transform().localEulerAngles().z, 0, 0.01f);

    reward->Stop();
    EXPECT_FALSE(models->activeSelf());
    models->SetActive(true);  // shown again by hand: the turning stays stopped
    const float stoppedYaw = models->transform().localEulerAngles().y;
    // Half a second would add 45 degrees if the holder were still turning.
    w.Step(25);
    EXPECT_FLOAT_EQ(models->transform().localEulerAngles().y, stoppedYaw);
}
