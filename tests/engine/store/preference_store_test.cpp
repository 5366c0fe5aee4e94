/*
 * Runs one set of tests through the PreferenceStore interface, covering exact round trips,
 * defaults, deletion, NaN and awkward keys. Each entry of kKinds pairs a name with a factory; the
 * fixture calls the factory on a temporary folder of its own, and the instantiation at the end
 * creates the whole set once per entry. A store added to kKinds is therefore held to all of these
 * tests.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/sqlite_preference_store.h"
#include "temp_dir.h"

// Both stores keep one contract; every test here runs against each of them.

namespace engine {
namespace {

using namespace std::string_literals;

struct StoreKind {
    // Becomes the end of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    std::function<std::unique_ptr<PreferenceStore>(const std::string& dir)> make;
};

const StoreKind kKinds[] = {
    {"Memory", [](const std::string&) { return std::make_unique<MemoryPreferenceStore>(); }},
    {"Sqlite",
     [](const std::string& dir) { return std::make_unique<SqlitePreferenceStore>(dir + "/p.db"); }},
};

class PreferenceStoreContract : public ::testing::TestWithParam<StoreKind> {
  protected:
    // Declared before store_ because members are built in order and destroyed in reverse: the
    // folder exists before the store is made and outlasts it.
    testing::TempDir dir_;
    std::unique_ptr<PreferenceStore> store_ = GetParam().make(dir_.path());
};

TEST_P(PreferenceStoreContract, EachTypeReadsBackExactlyWhatWasSet) {
    PreferenceStore& s = *store_;
    for (int v : {0, 1, -1, INT_MAX, INT_MIN}) {
        ASSERT_TRUE(s.SetInt("int", v));
        // The default 7 is not among the values, so a read that falls back to it cannot pass.
        EXPECT_EQ(s.GetInt("int", 7), v);
    }
    // The comparison is exact. 0.1f loses its value if stored as short decimal text, and
    // FLT_TRUE_MIN, the smallest subnormal, if tiny values are flushed to zero.
    for (float v : {0.0f, 0.1f, -2.5f, FLT_MAX, FLT_TRUE_MIN, -INFINITY}) {
        ASSERT_TRUE(s.SetFloat("float", v));
        EXPECT_EQ(s.GetFloat("float", 7.0f), v);
    }
    const std::string longText(100000, 'z');
    // The s suffix keeps the full length, so "zero\0byte"s has 9 characters; as a C string it
    // would end after 4.
    for (const std::string& v : {""s, "Zorelle"s, "ünïcødé ✓"s, "zero\0byte"s, longText}) {
        ASSERT_TRUE(s.SetString("string", v));
        EXPECT_EQ(s.GetString("string", "default"), v);
    }
}

TEST_P(PreferenceStoreContract, MissingKeysAndWrongTypesReadAsTheDefault) {
    PreferenceStore& s = *store_;
    EXPECT_FALSE(s.HasKey("none"));
    EXPECT_EQ(s.GetInt("none", 42), 42);
    EXPECT_EQ(s.GetFloat("none", 4.5f), 4.5f);
    EXPECT_EQ(s.GetString("none", "fallback"), "fallback");

    ASSERT_TRUE(s.SetInt("i", 3));
    ASSERT_TRUE(s.SetFloat("f", 3.0f));
    ASSERT_TRUE(s.SetString("s", "3"));
    // All three entries stand for the number 3, so a store that converted between types would
    // return 3 here instead of the default.
    EXPECT_EQ(s.GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(s.GetString("i", "d"), "d");
    EXPECT_EQ(s.GetInt("f", -1), -1);
    EXPECT_EQ(s.GetString("f", "d"), "d");
    EXPECT_EQ(s.GetInt("s", -1), -1);
    EXPECT_EQ(s.GetFloat("s", -1.0f), -1.0f);

    // Setting another type replaces the entry, type and all.
    ASSERT_TRUE(s.SetString("i", "now text"));
    EXPECT_EQ(s.GetInt("i", -1), -1);
    EXPECT_EQ(s.GetString("i", "d"), "now text");
}

TEST_P(PreferenceStoreContract, DeleteRemovesOneKeyAndDeleteAllRemovesEveryKey) {
    PreferenceStore& s = *store_;
    ASSERT_TRUE(s.SetInt("a", 1));
    ASSERT_TRUE(s.SetInt("b", 2));
    ASSERT_TRUE(s.SetString("c", "3"));
    EXPECT_TRUE(s.DeleteKey("a"));
    // Deleting a key that does not exist counts as success.
    EXPECT_TRUE(s.DeleteKey("never there"));
    EXPECT_FALSE(s.HasKey("a"));
    EXPECT_EQ(s.GetInt("b", 0), 2);
    EXPECT_TRUE(s.DeleteAll());
    EXPECT_FALSE(s.HasKey("b"));
    EXPECT_FALSE(s.HasKey("c"));
}

TEST_P(PreferenceStoreContract, NanIsRefusedAndLeavesTheOldValue) {
    PreferenceStore& s = *store_;
    ASSERT_TRUE(s.SetFloat("volume", 0.5f));
    LogCapture log;
    EXPECT_FALSE(s.SetFloat("volume", NAN));
    EXPECT_EQ(s.GetFloat("volume", 0.0f), 0.5f);
    EXPECT_EQ(log.Count(LogLevel::Error, "NaN"), 1);
}

TEST_P(PreferenceStoreContract, KeysWithQuotesAndSqlMetacharactersAreOrdinaryKeys) {
    PreferenceStore& s = *store_;
    const std::vector<std::string> keys = {
        "",       "it's",     "\"quoted\"", "'; DROP TABLE prefs; --",
        "a%b_c*", "back\\sl", "?1 :k @v",   "nul\0in"s,
        "nul",    "ключ",
    };
    // Distinct values expose keys that run together. "nul\0in" gets 107 and "nul" gets 108; if
    // keys were cut at the zero byte, both would read 108.
    for (size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(s.SetInt(keys[i], int(i) + 100));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(s.HasKey(keys[i])) << i;
        EXPECT_EQ(s.GetInt(keys[i], -1), int(i) + 100) << i;
    }
    EXPECT_FALSE(s.HasKey("a_b_c*"));  // '%' and '_' are not patterns
    ASSERT_TRUE(s.DeleteKey("'; DROP TABLE prefs; --"));
    // Another key still reads its value, so the delete took the SQL text as a plain key and left
    // the other entries alone.
    EXPECT_EQ(s.GetInt("it's", -1), 101);
}

INSTANTIATE_TEST_SUITE_P(Stores, PreferenceStoreContract, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
