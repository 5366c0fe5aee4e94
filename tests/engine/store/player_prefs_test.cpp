/*
 * Checks that the static PlayerPrefs calls act on whichever store is set, and that a null store
 * brings back a built-in memory store with its values intact.
 */
#include <gtest/gtest.h>

#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"

namespace engine {
namespace {

TEST(PlayerPrefs, ReadsAndWritesTheCurrentStoreAndFallsBackToItsOwnMemoryStore) {
    PlayerPrefs::SetStore(nullptr);
    ASSERT_TRUE(PlayerPrefs::SetInt("level", 3));
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 3);

    MemoryPreferenceStore mine;
    PlayerPrefs::SetStore(&mine);
    EXPECT_EQ(&PlayerPrefs::store(), &mine);
    // "level" went to the built-in store, so it must not show up in this one.
    EXPECT_FALSE(PlayerPrefs::HasKey("level"));
    ASSERT_TRUE(PlayerPrefs::SetString("skin", "Blue"));
    ASSERT_TRUE(PlayerPrefs::SetFloat("volume", 0.25f));
    EXPECT_EQ(mine.GetString("skin", ""), "Blue");
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetString("missing"), "");
    ASSERT_TRUE(PlayerPrefs::DeleteKey("skin"));
    EXPECT_FALSE(mine.HasKey("skin"));

    // Done while mine still exists, so PlayerPrefs is not left pointing to a destroyed local.
    PlayerPrefs::SetStore(nullptr);
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 3);
    EXPECT_FALSE(PlayerPrefs::HasKey("volume"));
    ASSERT_TRUE(PlayerPrefs::DeleteAll());
    EXPECT_FALSE(PlayerPrefs::HasKey("level"));
}

}  // namespace
}  // namespace engine
