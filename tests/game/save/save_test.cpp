/*
 * Checks how saved values travel between typed fields and a key-value store of ints and strings.
 * The fixture installs an empty in-memory store and drops the shared record, so the first
 * SLS::Data() call in a test builds the fields anew, reading stored values or writing defaults.
 * Stored values therefore have to be in place before that call. Other tests build single fields,
 * lists and arrays under keys of their own.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "game/save/sarray.h"
#include "game/save/sdata.h"

using namespace game;
using engine::PlayerPrefs;

namespace {
// Joins list elements on writing; on reading, its characters cut one by one, not as a whole.
const std::string kSep = " {next}\n";

struct SaveTest : ::testing::Test {
    engine::MemoryPreferenceStore store;
    void SetUp() override {
        PlayerPrefs::SetStore(&store);
        SLS::ResetForTests();
    }
    void TearDown() override {
        SLS::ResetForTests();
        // The store is a member that dies with the fixture, so PlayerPrefs has to let go of it
        // here.
        PlayerPrefs::SetStore(nullptr);
    }
};
}  // namespace

TEST_F(SaveTest, EmptyStoreGetsEveryDefaultUnderKeysZeroToTen) {
    SData& d = SLS::Data();
    EXPECT_EQ(d.Level.Value(), 1);
    EXPECT_EQ(d.LevelAnalytic.Value(), 1);
    EXPECT_EQ(d.LevelCountAnalytic.Value(), 1);
    EXPECT_EQ(d.Coins.Value(), 0);
    EXPECT_EQ(d.AvalibeSkin->ListData(), std::vector<int>(10, 0));
    EXPECT_TRUE(d.MusicActive.Value() && d.SoundActive.Value() && d.VibroActive.Value());
    EXPECT_EQ(SData::Count(), 11);

    // The index is the key: 0 is Level, 3 Coins, 7 MusicActive. Keys follow the order in which
    // fields are built, so a field inserted in the middle would shift the later ones and old saves
    // would load into the wrong fields.
    const int ints[] = {1, 1, 1, 0, 0, 0, 0, 1, 1, 1};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(store.GetInt(std::to_string(k), -1), ints[k]) << "key " << k;
    std::string tenZeros = "0";
    for (int i = 1; i < 10; ++i) tenZeros += kSep + "0";
    EXPECT_EQ(store.GetString("10", "missing"), tenZeros);
}

TEST_F(SaveTest, StoredValuesWinOverDefaults) {
    store.SetInt("0", 4);
    store.SetInt("3", 250);
    store.SetInt("7", 2);  // a bool stored as 2 reads as true
    store.SetString("10", "1" + kSep + "0");
    SData& d = SLS::Data();
    EXPECT_EQ(d.Level.Value(), 4);
    EXPECT_EQ(d.Coins.Value(), 250);
    EXPECT_TRUE(d.MusicActive.Value());
    EXPECT_EQ(d.AvalibeSkin->ListData(), (std::vector<int>{1, 0}));
    EXPECT_EQ(store.GetInt("7", -1), 2) << "reading does not rewrite";
    d.MusicActive.SetValue(true);
    EXPECT_EQ(store.GetInt("7", -1), 1) << "the next change writes 1";
    d.AvalibeSkin->Add(1);
    EXPECT_EQ(store.GetString("10", ""), "1" + kSep + "0" + kSep + "1") << "no trailing separator";
}

TEST_F(SaveTest, AfterUnloadTheRecordIsReadFromTheStoreInstalledThen) {
    SLS::Data().Coins.SetValue(40);
    engine::MemoryPreferenceStore next;  // another data folder, as a second session opens
    next.SetInt("3", 7);
    PlayerPrefs::SetStore(&next);
    SLS::Unload();
    SData& d = SLS::Data();
    EXPECT_EQ(d.Coins.Value(), 7);
    EXPECT_EQ(d.Level.key(), "0") << "the keys count from 0 again";
    EXPECT_EQ(SData::Count(), 11);
    d.Coins.SetValue(8);
    EXPECT_EQ(store.GetInt("3", -1), 40) << "the first store is left as it was";
    SLS::Unload();
    // The local store goes out of scope with this test, so the fixture's own must be installed
    // again before that.
    PlayerPrefs::SetStore(&store);
}

TEST_F(SaveTest, EmptyListEntryLoadsAsAnEmptyList) {
    store.SetString("10", "");
    EXPECT_EQ(SLS::Data().AvalibeSkin->Count(), 0);
}

TEST_F(SaveTest, ListSplitsAtEverySeparatorCharacter) {
    // The letters of next, the braces and the spaces all cut, and empty pieces between them are
    // dropped: 12, -3 and 4 remain.
    store.SetString("L", "12next-3}}  4");
    SList<int> list({}, "L");
    EXPECT_EQ(list.ListData(), (std::vector<int>{12, -3, 4}));
    EXPECT_THROW(list[3], std::out_of_range);
    // Written as one element and read back as two, so text holding a separator character does not
    // survive a reload.
    SList<std::string> words({"a{b"}, "W");
    SList<std::string> again({}, "W");
    EXPECT_EQ(again.ListData(), (std::vector<std::string>{"a", "b"}))
        << "a separator character cuts an element";
}

TEST_F(SaveTest, WritingTheSameValueStillWrites) {
    SField<int> f(5, "F");
    // The constructor has already stored 5; with the key removed, only a real write can bring it
    // back.
    store.DeleteKey("F");
    f.SetValue(5);
    EXPECT_EQ(store.GetInt("F", -1), 5);
}

TEST_F(SaveTest, OwnPrefixLeavesTheCounterAlone) {
    const int before = SData::Count();
    // A key given by hand takes no number; otherwise it would shift the keys of fields built after
    // it.
    SField<int> own(1, "mine");
    EXPECT_EQ(SData::Count(), before);
    SField<int> counted(1);
    EXPECT_EQ(counted.key(), std::to_string(before));
    EXPECT_EQ(SData::Count(), before + 1);
}

TEST_F(SaveTest, ArrayKeysGrowthAndOverflow) {
    engine::LogCapture log;
    engine::Log::SetStderr(false);
    SArray<int> a({1, 2, 3}, "7");
    a.AddNew(4);
    // The length has its own key beside one key per element: A7-0 to A7-3 hold 1 to 4.
    EXPECT_EQ(store.GetInt("A7-Len", -1), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(store.GetInt("A7-" + std::to_string(i), -1), i + 1);
    EXPECT_EQ(a.ToString(), "7 { 1; 2; 3; 4;  }");
    EXPECT_THROW(a.Get(4), std::out_of_range);
    // A refused index must leave no trace in the store, so key A7-5 does not appear.
    EXPECT_THROW(a.Set(5, 1), std::out_of_range);
    EXPECT_FALSE(store.HasKey("A7-5"));
    engine::Log::SetStderr(true);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, kSArrayOverflow), 2);

    SArray<int> reloaded({9}, "7");
    EXPECT_EQ(reloaded.Length(), 4) << "a stored length wins over the defaults";
    EXPECT_EQ(reloaded.Get(3), 4);
}

TEST_F(SaveTest, OtherTypesAreStoredAsJsonText) {
    SField<std::vector<int>> v({1, 2}, "V");
    EXPECT_EQ(store.GetString("V", ""), "[1,2]");
    store.SetString("V", "not json");
    engine::Log::SetStderr(false);
    SField<std::vector<int>> damaged({7}, "V");
    engine::Log::SetStderr(true);
    EXPECT_EQ(damaged.Value(), std::vector<int>{7});
}

TEST_F(SaveTest, AValueOfAnotherTypeWarnsAndKeepsTheDefaultForThatKeyOnly) {
    store.SetInt("0", 4);
    store.SetString("3", "1500");  // coins written as text by some other program
    store.SetInt("10", 7);         // the skin list must be text
    engine::LogCapture log;
    SData& d = SLS::Data();
    EXPECT_EQ(d.Coins.Value(), 0);
    EXPECT_EQ(d.AvalibeSkin->ListData(), std::vector<int>(10, 0));
    EXPECT_EQ(d.Level.Value(), 4);
    // Each warning names its key in quotes. The total of 2 shows that the other nine keys loaded
    // without one.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "'3'"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "'10'"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2);
}
