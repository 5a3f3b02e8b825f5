/*
 * Tests the key-value store against real SQLite files in a temporary directory. The fixture opens
 * the store at one path and captures the log, so a test can look at three things together: the
 * values read back, the errors logged and any file moved aside as corrupt. Many tests close the
 * store and open it again to prove that data reached the disk. Others prepare or read the file
 * with plain SQL, or fork a child that dies by a signal, to reach states the store's own interface
 * cannot produce.
 */
#include "platform/storage/KeyValueStore.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

using platform::KeyValueStore;
using Type = KeyValueStore::Type;
using namespace test_support;

// Runs SQL against a file directly, the way another program (or another version of the game) would.
void Sql(const fs::path& file, const std::string& script) {
    sqlite3* db = nullptr;
    // An ASSERT leaves only this function, so a caller that must not go on after a failure has to
    // check for it itself.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message);
    // The text is copied before it is freed, and the database closed before the assertion, because
    // a failing ASSERT_EQ returns at once.
    std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text << "\nin: " << script;
}

// Reads the first column of the first row as text, so an integer 1234 comes back as "1234". A
// query that fails, an empty result and an SQL null each give a marker text of their own, which
// then shows up in the failed comparison.
std::string SqlValue(const fs::path& file, const std::string& query) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    std::string out = "<error>";
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            // Copied at once, because SQLite's text pointer dies with the statement.
            out = t ? reinterpret_cast<const char*>(t) : "<null>";
        } else if (rc == SQLITE_DONE) {
            out = "<no row>";
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// With == the values 0.0 and -0.0 are equal, so a lost sign would pass; comparing the bytes
// catches it.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class KeyValueStoreTest : public testing::Test {
protected:
    // Reports a failed open with its error text but still returns the null pointer, so callers
    // that go on to use the store rely on success.
    std::unique_ptr<KeyValueStore> OpenStore() {
        std::string error;
        auto store = KeyValueStore::Open(path_, &error);
        EXPECT_NE(store, nullptr) << error;
        return store;
    }
    std::vector<std::string> CorruptFiles() const {
        return FilesStartingWith(dir_.Path(), "store.db.corrupt-");
    }

    LogCapture log_;
    // Must stay above path_, whose initializer uses it: members are built in the order they are
    // declared.
    TempDir dir_;
    std::string path_ = dir_ / "store.db";
};

const std::vector<int32_t> kInts = {0, 1, -1, 42, std::numeric_limits<int32_t>::max(),
                                    std::numeric_limits<int32_t>::min()};
// NaN is not listed, since its exact bits are not checked; the test stores it under its own key
// and asks only isnan.
const std::vector<float> kFloats = {0.0f,
                                    -0.0f,
                                    3.14159274f,
                                    -1e-3f,
                                    std::numeric_limits<float>::max(),
                                    std::numeric_limits<float>::lowest(),
                                    std::numeric_limits<float>::denorm_min(),
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity()};
// The NUL case gives its length, 3 + 1 + 6 = 10, because a plain literal would end at the NUL. The
// last entry is not valid UTF-8 and must come back byte for byte.
const std::vector<std::string> kStrings = {"",
                                           "plain",
                                           "Grüße, 世界 🧟",
                                           std::string("nul\0inside", 10),
                                           "line\nbreak\ttab",
                                           std::string(100000, 'z'),
                                           "\xff\xfe not utf-8"};

TEST_F(KeyValueStoreTest, EachTypeRoundTripsAndSurvivesReopen) {
    // Run on the open store and again after reopening. The defaults 7 and "default" are not among
    // the stored values, so a missing key cannot pass for a stored one.
    auto check = [&](KeyValueStore& store) {
        for (size_t k = 0; k < kInts.size(); ++k)
            EXPECT_EQ(store.GetInt("i" + std::to_string(k), 7), kInts[k]) << k;
        for (size_t k = 0; k < kFloats.size(); ++k) {
            float got = store.GetFloat("f" + std::to_string(k), 7);
            EXPECT_TRUE(SameBits(got, kFloats[k])) << k << ": " << got << " vs " << kFloats[k];
        }
        EXPECT_TRUE(std::isnan(store.GetFloat("nan", 7)));
        for (size_t k = 0; k < kStrings.size(); ++k)
            EXPECT_EQ(store.GetString("s" + std::to_string(k), "default"), kStrings[k]) << k;
    };
    {
        auto store = OpenStore();
        EXPECT_EQ(store->Path(), path_);
        for (size_t k = 0; k < kInts.size(); ++k) store->SetInt("i" + std::to_string(k), kInts[k]);
        for (size_t k = 0; k < kFloats.size(); ++k) store->SetFloat("f" + std::to_string(k), kFloats[k]);
        store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        for (size_t k = 0; k < kStrings.size(); ++k) store->SetString("s" + std::to_string(k), kStrings[k]);
        check(*store);
    }
    auto reopened = OpenStore();
    check(*reopened);
    // 6 integers, 9 floats, the NaN and 7 strings: 23 entries.
    EXPECT_EQ(reopened->All().size(), kInts.size() + kFloats.size() + 1 + kStrings.size());
    EXPECT_TRUE(log_.Errors().empty());
    EXPECT_TRUE(CorruptFiles().empty());
}

TEST_F(KeyValueStoreTest, ParentDirectoriesAreCreated) {
    std::string nested = dir_ / "a/b/c/prefs.db";
    std::string error;
    auto store = KeyValueStore::Open(nested, &error);
    ASSERT_NE(store, nullptr) << error;
    store->SetInt("x", 1);
    EXPECT_TRUE(fs::is_regular_file(nested));
}

// Sets `key` to a value of type `t` (a distinct value per type).
void SetAs(KeyValueStore& s, const std::string& key, Type t) {
    switch (t) {
        case Type::Int: s.SetInt(key, 11); break;
        case Type::Float: s.SetFloat(key, 2.5f); break;
        case Type::String: s.SetString(key, "text"); break;
    }
}

TEST_F(KeyValueStoreTest, SettingAnotherTypeReplacesTheValue) {
    auto store = OpenStore();
    const Type types[] = {Type::Int, Type::Float, Type::String};
    for (Type from : types) {
        for (Type to : types) {
            SCOPED_TRACE(testing::Message() << "from " << int(from) << " to " << int(to));
            // Each of the nine pairs starts empty, so the single entry found below comes from this
            // pair.
            store->DeleteAll();
            SetAs(*store, "k", from);
            SetAs(*store, "k", to);
            // Reading as a type other than the stored one gives the default: after int to string,
            // GetInt and GetFloat answer -5 and GetString answers "text".
            EXPECT_EQ(store->GetInt("k", -5), to == Type::Int ? 11 : -5);
            EXPECT_EQ(store->GetFloat("k", -5), to == Type::Float ? 2.5f : -5);
            EXPECT_EQ(store->GetString("k", "none"), to == Type::String ? "text" : "none");
            auto all = store->All();
            ASSERT_EQ(all.size(), 1u);
            EXPECT_EQ(all[0].key, "k");
            EXPECT_EQ(all[0].type, to);
        }
    }
}

TEST_F(KeyValueStoreTest, MissingKeysAnswerTheDefault) {
    auto store = OpenStore();
    EXPECT_FALSE(store->HasKey("missing"));
    EXPECT_EQ(store->GetInt("missing"), 0);
    EXPECT_EQ(store->GetInt("missing", -3), -3);
    EXPECT_EQ(store->GetFloat("missing"), 0.0f);
    EXPECT_EQ(store->GetFloat("missing", 1.5f), 1.5f);
    EXPECT_EQ(store->GetString("missing"), "");
    EXPECT_EQ(store->GetString("missing", "fallback"), "fallback");
    store->SetInt("present", 1);
    EXPECT_TRUE(store->HasKey("present"));
    EXPECT_FALSE(store->HasKey("Present"));  // keys are case-sensitive
    EXPECT_FALSE(store->HasKey("present "));
}

TEST_F(KeyValueStoreTest, AllIsSortedByKeyAndCarriesEachValue) {
    auto store = OpenStore();
    store->SetString("zeta", "last");
    store->SetInt("alpha", 1);
    store->SetFloat("Mid", 0.5f);
    store->SetInt("alpha2", 2);
    auto all = store->All();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].key, "Mid");  // byte order: upper case first
    EXPECT_EQ(all[0].type, Type::Float);
    EXPECT_EQ(all[0].f, 0.5f);
    EXPECT_EQ(all[1].key, "alpha");
    EXPECT_EQ(all[1].i, 1);
    EXPECT_EQ(all[2].key, "alpha2");
    EXPECT_EQ(all[3].key, "zeta");
    EXPECT_EQ(all[3].type, Type::String);
    EXPECT_EQ(all[3].s, "last");
}

TEST_F(KeyValueStoreTest, DeleteKeyAndDeleteAllAreDurable) {
    {
        auto store = OpenStore();
        store->SetInt("a", 1);
        store->SetFloat("b", 2);
        store->SetString("c", "3");
        store->DeleteKey("b");
        store->DeleteKey("never-set");  // harmless
        EXPECT_FALSE(store->HasKey("b"));
        EXPECT_EQ(store->GetFloat("b", -1), -1);
        EXPECT_TRUE(store->HasKey("a"));
        EXPECT_TRUE(store->HasKey("c"));
    }
    {
        auto store = OpenStore();
        EXPECT_FALSE(store->HasKey("b"));
        // Only a and c are left, which shows that the deletion survived the reopening.
        EXPECT_EQ(store->All().size(), 2u);
        store->DeleteAll();
        EXPECT_TRUE(store->All().empty());
        store->SetInt("after", 9);  // the store stays usable after DeleteAll
    }
    auto store = OpenStore();
    ASSERT_EQ(store->All().size(), 1u);
    EXPECT_EQ(store->GetInt("after"), 9);
    EXPECT_TRUE(log_.Errors().empty());
}

TEST_F(KeyValueStoreTest, KeysAreStoredLiterally) {
    const std::vector<std::string> keys = {
        "'; DROP TABLE entries; --",
        "Robert'); DELETE FROM entries WHERE ('1'='1",
        "\"double\" 'single' `back`",
        "%",
        "_",
        "a%",
        "?1",
        ":name",
        "",
        " ",
        "ключ",
        std::string("a\0b", 3),
        std::string("a\0c", 3),
        "x\n);",
    };
    {
        auto store = OpenStore();
        // Each key gets its own number, so a value stored under the wrong key shows up; % at index
        // 3 holds 103.
        for (size_t k = 0; k < keys.size(); ++k) store->SetInt(keys[k], static_cast<int32_t>(k) + 100);
    }
    auto store = OpenStore();
    for (size_t k = 0; k < keys.size(); ++k) {
        EXPECT_TRUE(store->HasKey(keys[k])) << k;
        EXPECT_EQ(store->GetInt(keys[k]), static_cast<int32_t>(k) + 100) << k;
    }
    // No pattern matching: "a%" and "%" are only themselves, and the NUL-bearing keys stay apart.
    EXPECT_FALSE(store->HasKey("abc"));
    // Would be found if a key with a NUL inside were cut off at the NUL.
    EXPECT_FALSE(store->HasKey("a"));
    std::vector<std::string> listed;
    for (const auto& e : store->All()) listed.push_back(e.key);
    std::vector<std::string> expected = keys;
    // std::string compares bytes as unsigned, which matches the order the store lists its keys in,
    // with the Cyrillic key last.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    // Used as a pattern, % would match every key; here 14 keys must become 13.
    store->DeleteKey("%");
    EXPECT_EQ(store->All().size(), keys.size() - 1);
    EXPECT_TRUE(log_.Errors().empty());
}

// The process dies by SIGKILL straight after the sets return: no destructor, no close, no Save.
TEST_F(KeyValueStoreTest, AKillRightAfterASetLosesNothing) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Opened without the fixture's helper, whose EXPECT would be recorded only in the child;
        // exit code 3 tells the parent instead.
        auto store = KeyValueStore::Open(path_);
        if (!store) _exit(3);
        store->SetInt("level", 7);
        store->SetString("name", "survivor");
        store->SetInt("level", 8);
        store->DeleteKey("name");
        store->SetFloat("volume", 0.25f);
        kill(getpid(), SIGKILL);
        // Not reached when the signal works. _exit rather than exit keeps the child from running
        // the test program's cleanup.
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    auto store = OpenStore();
    EXPECT_EQ(store->GetInt("level"), 8);
    EXPECT_FALSE(store->HasKey("name"));
    EXPECT_EQ(store->GetFloat("volume"), 0.25f);
    EXPECT_TRUE(log_.Errors().empty());
    EXPECT_TRUE(CorruptFiles().empty());
}

TEST_F(KeyValueStoreTest, SaveLeavesASelfContainedFile) {
    auto store = OpenStore();
    store->SetInt("coins", 1234);
    store->SetString("skin", "red");
    store->Save();
    // The main file alone (without any journal beside it) must hold everything.
    fs::path copy = dir_.Path() / "copy.db";
    // Copied while the store is still open, so anything Save left only in a journal would be
    // absent from the copy.
    fs::copy_file(path_, copy);
    EXPECT_EQ(SqlValue(copy, "SELECT \"value\" FROM entries WHERE \"key\" = 'coins'"), "1234");
    EXPECT_EQ(SqlValue(copy, "SELECT \"value\" FROM entries WHERE \"key\" = 'skin'"), "red");
    EXPECT_TRUE(log_.Errors().empty());
}

// ---- files that are not readable stores -------------------------------------------------------

struct BadFile {
    const char* name;
    // Writes the bad file at `path`.
    void (*make)(const fs::path& path);
    const char* problem;  // expected in the logged error
};

void MakeGarbage(const fs::path& p) {
    std::string bytes;
    for (int k = 0; k < 300; ++k) bytes += "this is not a database, just text " + std::to_string(k) + "\n";
    WriteBytes(p, bytes);
}

// Five bytes, shorter than the header of an SQLite file.
void MakeShortGarbage(const fs::path& p) { WriteBytes(p, "hello"); }

void MakeWrongSchema(const fs::path& p) {
    Sql(p, "CREATE TABLE entries (name TEXT, amount INTEGER); INSERT INTO entries VALUES ('gold', 5);");
}

// The columns are the expected ones, but nothing makes the key unique, so one key could have
// several rows.
void MakeKeyNotPrimary(const fs::path& p) {
    Sql(p, "CREATE TABLE entries (\"key\" TEXT, \"type\" TEXT, \"value\"); "
           "INSERT INTO entries VALUES ('a', 'int', 1);");
}

// A sound database with no entries table; the error is expected to name the table it does have.
void MakeOtherProgramsDatabase(const fs::path& p) {
    Sql(p, "CREATE TABLE scores (player TEXT, points INTEGER); INSERT INTO scores VALUES ('ann', 10);");
}

// A real store whose table pages were overwritten on disk.
void MakeDamagedStore(const fs::path& p) {
    {
        // The inner block closes the store before the bytes of its file are read and changed.
        auto store = KeyValueStore::Open(p.string());
        ASSERT_NE(store, nullptr);
        for (int k = 0; k < 400; ++k) store->SetString("key" + std::to_string(k), std::string(50, 'v'));
    }
    std::string bytes = ReadBytes(p);
    ASSERT_GT(bytes.size(), 4096u * 4);
    // Overwrites bytes 4296 to 12287 and leaves the first 4096 alone, so the file still looks like
    // a database from its header and the damage shows only further in. The expected error is
    // therefore "malformed" rather than "not a database".
    for (size_t k = 4096 + 200; k < 4096 * 3; ++k) bytes[k] = static_cast<char>(0xA5 ^ (k * 7));
    WriteBytes(p, bytes);
}

// A bad file with the write-ahead log a crashed writer left beside it: the log belongs to the bad
// file and must go with it, untouched, rather than be replayed into the new store.
void MakeGarbageWithLeftoverLog(const fs::path& p) {
    MakeGarbage(p);
    WriteBytes(p.string() + "-wal", "leftover log of the bad file");
}

void MakeGarbageWithLeftoverJournal(const fs::path& p) {
    MakeGarbage(p);
    WriteBytes(p.string() + "-journal", "leftover rollback journal of the bad file");
}

// A damaged store whose last writer was killed, so that its log still holds committed changes.
// Checking the file must not fold that log into the damaged file or delete it.
void MakeDamagedStoreWithCrashLog(const fs::path& p) {
    MakeDamagedStore(p);
    // The child would otherwise go to work on a file that was not made.
    if (testing::Test::HasFatalFailure()) return;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(p.c_str(), &db);
        // In WAL mode the commits go to the log beside the file. A normal close would fold them in
        // and delete the log, so the child dies first.
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; CREATE TABLE later (x); INSERT INTO later VALUES (1);",
                     nullptr, nullptr, nullptr);
        kill(getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An empty log would make this case no different from the plain damaged store.
    ASSERT_GT(fs::file_size(p.string() + "-wal"), 0u);
}

void PrintTo(const BadFile& bad, std::ostream* os) { *os << bad.name; }

class BadFileTest : public KeyValueStoreTest, public testing::WithParamInterface<BadFile> {};

TEST_P(BadFileTest, IsMovedAsideIntactAndAFreshStoreStarts) {
    const BadFile& bad = GetParam();
    bad.make(path_);
    if (HasFatalFailure()) return;
    // The file and any journal beside it (the shared-memory index is derived data, not content).
    std::map<std::string, std::string> original;
    for (const char* suffix : {"", "-wal", "-journal"})
        if (fs::exists(path_ + suffix)) original[suffix] = ReadBytes(path_ + suffix);
    // Drops what making the file may have logged, since the count of errors below must be exactly
    // one.
    log_.Clear();

    std::string error;
    auto store = KeyValueStore::Open(path_, &error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_TRUE(store->All().empty());

    std::vector<std::string> moved;
    for (const std::string& name : CorruptFiles())
        if (name.find("-shm") == std::string::npos) moved.push_back(name);
    ASSERT_EQ(moved.size(), original.size());
    // The first name must be the main file's, with no journal suffix; the names of the other files
    // are built from it.
    EXPECT_TRUE(std::regex_match(moved[0], std::regex(R"(store\.db\.corrupt-\d{8}T\d{6})"))) << moved[0];
    for (const auto& [suffix, bytes] : original) {
        SCOPED_TRACE("file suffix '" + suffix + "'");
        EXPECT_EQ(ReadBytes(dir_.Path() / (moved[0] + suffix)), bytes);
        if (!suffix.empty()) {
            // The new store may have a log of its own under this name, so the old one is told by
            // its bytes and not by the file's existence.
            EXPECT_FALSE(fs::exists(path_ + suffix) && ReadBytes(path_ + suffix) == bytes);
        }
    }

    auto errors = log_.Errors();
    // One error for the whole move, even when a journal goes with the file; it names the old path,
    // the new name and the cause.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find(path_), std::string::npos) << errors[0].text;
    EXPECT_NE(errors[0].text.find(moved[0]), std::string::npos) << errors[0].text;
    EXPECT_NE(errors[0].text.find(bad.problem), std::string::npos) << errors[0].text;

    // The new store works and is itself accepted on the next open.
    const auto before = CorruptFiles();
    store->SetInt("fresh", 1);
    store.reset();
    log_.Clear();
    store = OpenStore();
    EXPECT_EQ(store->GetInt("fresh"), 1);
    EXPECT_TRUE(log_.Errors().empty());
    EXPECT_EQ(CorruptFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BadFileTest,
    testing::Values(BadFile{"Garbage", MakeGarbage, "not a database"},
                    BadFile{"ShortGarbage", MakeShortGarbage, "not a database"},
                    BadFile{"WrongSchema", MakeWrongSchema, "wrong schema"},
                    BadFile{"KeyNotPrimary", MakeKeyNotPrimary, "primary key"},
                    BadFile{"OtherProgram", MakeOtherProgramsDatabase, "scores"},
                    BadFile{"DamagedPages", MakeDamagedStore, "malformed"},
                    BadFile{"GarbageWithLeftoverLog", MakeGarbageWithLeftoverLog, "not a database"},
                    BadFile{"GarbageWithLeftoverJournal", MakeGarbageWithLeftoverJournal, "not a database"},
                    BadFile{"DamagedWithCrashLog", MakeDamagedStoreWithCrashLog, "malformed"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// Gives the UTC time that many seconds from now in the form used for moved files: eight digits, T,
// six digits.
std::string UtcStampIn(int secondsFromNow) {
    std::time_t t = std::time(nullptr) + secondsFromNow;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
    return buf;
}

TEST_F(KeyValueStoreTest, ATakenAsideNameGetsANumericSuffix) {
    // Occupy the plain names for the next few seconds so the move must pick a suffix.
    std::vector<std::string> taken;
    // The stamp is taken when the move happens, a moment later than here; six taken names cover a
    // delay of up to about five seconds.
    for (int s = 0; s < 6; ++s) {
        taken.push_back("store.db.corrupt-" + UtcStampIn(s));
        WriteBytes(dir_.Path() / taken.back(), "older " + std::to_string(s));
    }
    MakeGarbage(path_);
    const std::string original = ReadBytes(path_);
    ASSERT_NE(OpenStore(), nullptr);

    std::vector<std::string> moved;
    for (const std::string& name : CorruptFiles())
        if (std::find(taken.begin(), taken.end(), name) == taken.end()) moved.push_back(name);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(std::regex_match(moved[0], std::regex(R"(store\.db\.corrupt-\d{8}T\d{6}-1)"))) << moved[0];
    EXPECT_EQ(ReadBytes(dir_.Path() / moved[0]), original);
    // A move must never overwrite a file moved aside earlier.
    for (int s = 0; s < 6; ++s) EXPECT_EQ(ReadBytes(dir_.Path() / taken[s]), "older " + std::to_string(s));
}

// A later version of the game may add columns, tables and value types; this version must keep
// working with such a file and must not throw away what it doesn't understand.
TEST_F(KeyValueStoreTest, AStoreFromANewerVersionIsKept) {
    // The known columns and the primary key are as expected; the extra columns, the second table
    // and the vector3 type are what this version doesn't know.
    Sql(path_,
        "CREATE TABLE entries (\"key\" TEXT PRIMARY KEY NOT NULL, \"type\" TEXT NOT NULL, \"value\","
        " note TEXT DEFAULT 'n/a', changed INTEGER DEFAULT 0) WITHOUT ROWID;"
        "CREATE TABLE history (at INTEGER, \"key\" TEXT);"
        "INSERT INTO entries VALUES ('coins', 'int', 50, 'from the shop', 3);"
        "INSERT INTO entries VALUES ('speed', 'float', 1.5, NULL, 0);"
        "INSERT INTO entries VALUES ('pos', 'vector3', '1,2,3', NULL, 0);");

    auto store = OpenStore();
    EXPECT_TRUE(CorruptFiles().empty());
    EXPECT_TRUE(log_.Errors().empty());
    EXPECT_EQ(log_.Warnings().size(), 1u);  // the unknown 'vector3' entry
    EXPECT_EQ(store->GetInt("coins"), 50);
    EXPECT_EQ(store->GetFloat("speed"), 1.5f);
    EXPECT_EQ(store->All().size(), 2u);  // 'pos' is not listed

    // Has to change the row in place: replacing the whole row would put note back to its default
    // n/a.
    store->SetInt("coins", 60);
    store->SetString("new", "row");
    store.reset();
    EXPECT_EQ(SqlValue(path_, "SELECT note FROM entries WHERE \"key\" = 'coins'"), "from the shop");
    EXPECT_EQ(SqlValue(path_, "SELECT \"value\" FROM entries WHERE \"key\" = 'coins'"), "60");
    EXPECT_EQ(SqlValue(path_, "SELECT note FROM entries WHERE \"key\" = 'new'"), "n/a");
    EXPECT_EQ(SqlValue(path_, "SELECT \"value\" FROM entries WHERE \"key\" = 'pos'"), "1,2,3");
    // A count of 0 shows that the table is still there; had it been dropped, the query would give
    // the error marker.
    EXPECT_EQ(SqlValue(path_, "SELECT count(*) FROM history"), "0");
}

// A store another process holds locked is fine, just unavailable: it must not be taken for corrupt.
TEST_F(KeyValueStoreTest, AStoreLockedByAnotherProcessIsRefusedNotMovedAside) {
    // The temporary store is closed at the end of this statement, before the lock is taken.
    OpenStore()->SetInt("progress", 12);
    sqlite3* other = nullptr;
    // A second connection in this process plays the other program.
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    const char* lock = "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;";
    ASSERT_EQ(sqlite3_exec(other, lock, nullptr, nullptr, nullptr), SQLITE_OK);

    std::string error;
    EXPECT_EQ(KeyValueStore::Open(path_, &error), nullptr);
    EXPECT_NE(error.find("locked"), std::string::npos) << error;
    EXPECT_TRUE(CorruptFiles().empty());

    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    // In exclusive locking mode the lock outlasts COMMIT, so it takes the close to release it.
    sqlite3_close(other);
    log_.Clear();
    EXPECT_EQ(OpenStore()->GetInt("progress"), 12);
    EXPECT_TRUE(log_.Errors().empty());
}

TEST_F(KeyValueStoreTest, NoStoreAtAllReturnsNullWithAnError) {
    WriteBytes(dir_.Path() / "plainfile", "x");
    fs::create_directories(dir_.Path() / "adir");
    const std::string parentIsFile = dir_ / "plainfile/sub/store.db";
    const std::string isDirectory = dir_ / "adir";
    for (const std::string& path : {std::string(), parentIsFile, isDirectory}) {
        SCOPED_TRACE("path '" + path + "'");
        log_.Clear();
        std::string error;
        EXPECT_EQ(KeyValueStore::Open(path, &error), nullptr);
        // The quotes make the check work for the empty path too, where two quotes in a row are
        // expected.
        EXPECT_NE(error.find("'" + path + "'"), std::string::npos) << error;
        ASSERT_EQ(log_.Errors().size(), 1u);
        EXPECT_EQ(log_.Errors()[0].text, error);
    }
    EXPECT_EQ(ReadBytes(dir_.Path() / "plainfile"), "x");
    EXPECT_TRUE(fs::is_directory(isDirectory));
}

TEST_F(KeyValueStoreTest, AnUnwritableDirectoryReturnsNullAndABadFileThereStaysPut) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    fs::path locked = dir_.Path() / "locked";
    fs::create_directories(locked);
    MakeGarbage(locked / "bad.db");
    const std::string original = ReadBytes(locked / "bad.db");
    // Files can be listed and read but not created or renamed, so the bad file is recognised yet
    // cannot be moved aside.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);

    std::string error;
    EXPECT_EQ(KeyValueStore::Open((locked / "new.db").string(), &error), nullptr);
    EXPECT_NE(error.find("new.db"), std::string::npos) << error;
    EXPECT_EQ(KeyValueStore::Open((locked / "bad.db").string(), &error), nullptr);
    EXPECT_NE(error.find("not a database"), std::string::npos) << error;
    // Given back before the last check, so that the directory can be emptied when the test ends.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(ReadBytes(locked / "bad.db"), original);
}

// The process may not grow files past a limit, so a big write fails the way a full disk makes it
// fail. The failure is logged with its key; earlier values and later writes are unaffected.
TEST_F(KeyValueStoreTest, AFailedWriteIsLoggedWithItsKeyAndTheStoreGoesOn) {
    auto store = OpenStore();
    store->SetInt("before", 1);

    struct sigaction ignore {}, previous {};
    // By default SIGXFSZ ends the process; ignored, it lets the write return an error instead.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Lowers only the soft limit, which the process may raise again. The 4 MiB value below is 16
    // times this 256 KiB.
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    store->SetString("too 'big'", std::string(4 * 1024 * 1024, 'x'));
    // The limit applies to the whole process, so it is lifted before the checks and the later
    // writes.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);

    auto errors = log_.Errors();
    ASSERT_EQ(errors.size(), 1u);
    // In the message the key stands in quotes, with the quotes inside it escaped by a backslash.
    EXPECT_NE(errors[0].text.find("'too \\'big\\''"), std::string::npos) << errors[0].text;
    EXPECT_NE(errors[0].text.find(path_), std::string::npos) << errors[0].text;
    EXPECT_FALSE(store->HasKey("too 'big'"));

    store->SetInt("after", 2);
    store.reset();
    store = OpenStore();
    EXPECT_EQ(store->GetInt("before"), 1);
    EXPECT_EQ(store->GetInt("after"), 2);
    EXPECT_FALSE(store->HasKey("too 'big'"));
    EXPECT_TRUE(CorruptFiles().empty());
}

}  // namespace

// Two instances of the game started together on a fresh data folder: both find a store, whichever
// made the table.
TEST_F(KeyValueStoreTest, TwoProcessesOpeningOneFreshStoreTogetherBothSucceed) {
    // Who creates the table first is a matter of timing, so the race is run 20 times, each on a
    // new file.
    for (int round = 0; round < 20; ++round) {
        const std::string file = dir_ / ("fresh" + std::to_string(round) + ".db");
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // A read on the pipe ends only when every write end is closed, so a child that
                // kept its copy would wait forever.
                close(gate[1]);
                char go;
                (void)!read(gate[0], &go, 1);  // both start at once, when the gate closes
                std::string error;
                _exit(KeyValueStore::Open(file, &error) ? 0 : 1);
            }
        }
        close(gate[0]);
        // Closes the last write end, which lets both children go at once.
        close(gate[1]);
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
    }
    EXPECT_TRUE(CorruptFiles().empty());
}
