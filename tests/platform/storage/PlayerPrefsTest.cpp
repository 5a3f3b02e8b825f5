/*
 * Checks a static preferences facade in its two states: with no store attached, and forwarding to
 * a key-value store opened in a temporary directory. Values are written through one side and read
 * through the other, so a copy kept in the facade would show up as a mismatch. The attached store
 * is process-wide state that the facade does not own, so the fixture detaches it after each test.
 */
#include "platform/storage/PlayerPrefs.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

using platform::KeyValueStore;
using platform::PlayerPrefs;
using namespace test_support;

class PlayerPrefsTest : public testing::Test {
protected:
    // Runs after the test body has destroyed its local store, so the next test starts detached
    // whatever this one attached.
    void TearDown() override { PlayerPrefs::Use(nullptr); }
    LogCapture log_;
    TempDir dir_;
};

TEST_F(PlayerPrefsTest, WithoutAStoreGetsAnswerTheDefaultAndChangesAreDroppedWithOneError) {
    PlayerPrefs::Use(nullptr);
    EXPECT_EQ(PlayerPrefs::Store(), nullptr);
    PlayerPrefs::SetInt("coins", 5);
    PlayerPrefs::SetFloat("volume", 0.5f);
    PlayerPrefs::SetString("name", "x");
    PlayerPrefs::DeleteKey("coins");
    PlayerPrefs::DeleteAll();
    PlayerPrefs::Save();
    EXPECT_FALSE(PlayerPrefs::HasKey("coins"));
    // The fallbacks differ from the values set above (3 against 5, 0.75 against 0.5), so a change
    // that was secretly kept would fail here.
    EXPECT_EQ(PlayerPrefs::GetInt("coins", 3), 3);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume", 0.75f), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetString("name", "anon"), "anon");

    auto errors = log_.Errors();
    // Six dropped changes give one error, and it names the first of them; the reads add none.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find("SetInt(\"coins\")"), std::string::npos) << errors[0].text;

    // Handing over a store and taking it away again reports the next dropped change anew.
    auto store = KeyValueStore::Open(dir_ / "prefs.db");
    ASSERT_NE(store, nullptr);
    PlayerPrefs::Use(store.get());
    PlayerPrefs::Use(nullptr);
    PlayerPrefs::SetInt("again", 1);
    // The log accumulates over the test: one error from the first detached spell plus one from the
    // second.
    EXPECT_EQ(log_.Errors().size(), 2u);
    EXPECT_FALSE(store->HasKey("again"));
}

TEST_F(PlayerPrefsTest, ForwardsToTheStoreInUse) {
    auto store = KeyValueStore::Open(dir_ / "prefs.db");
    ASSERT_NE(store, nullptr);
    PlayerPrefs::Use(store.get());
    EXPECT_EQ(PlayerPrefs::Store(), store.get());
    EXPECT_EQ(KeyValueStore::Current(), store.get());

    PlayerPrefs::SetInt("coins", 5);
    PlayerPrefs::SetFloat("volume", 0.5f);
    PlayerPrefs::SetString("name", "ann");
    EXPECT_EQ(store->GetInt("coins"), 5);
    EXPECT_EQ(store->GetFloat("volume"), 0.5f);
    EXPECT_EQ(store->GetString("name"), "ann");
    // Written behind the facade's back, to show that its reads go to the store itself.
    store->SetInt("direct", 9);
    EXPECT_TRUE(PlayerPrefs::HasKey("direct"));
    EXPECT_EQ(PlayerPrefs::GetInt("direct"), 9);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.5f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "ann");

    PlayerPrefs::DeleteKey("coins");
    EXPECT_FALSE(store->HasKey("coins"));
    PlayerPrefs::Save();
    PlayerPrefs::DeleteAll();
    EXPECT_TRUE(store->All().empty());
    EXPECT_TRUE(log_.Errors().empty());

    // A store that goes away while in use is released rather than left dangling.
    store.reset();
    EXPECT_EQ(PlayerPrefs::Store(), nullptr);
    EXPECT_EQ(PlayerPrefs::GetInt("direct", -1), -1);
}

}  // namespace
