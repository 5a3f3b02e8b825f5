#include "platform/storage/KeyValueStore.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/storage/PlayerPrefs.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// The one table of the store. A later version of the game may add columns or tables; the store only
// needs these three columns, with "key" as the primary key.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS entries (\"key\" TEXT PRIMARY KEY NOT NULL, \"type\" TEXT NOT NULL, \"value\")"
    " WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT \"key\", \"type\", \"value\" FROM entries";
constexpr const char* kSelectSorted =
    "SELECT \"key\", \"type\", \"value\" FROM entries ORDER BY \"key\" COLLATE BINARY";
constexpr const char* kSelectOne = "SELECT \"type\", \"value\" FROM entries WHERE \"key\" = ?1";
constexpr const char* kSelectHas = "SELECT 1 FROM entries WHERE \"key\" = ?1";
// An upsert keeps any columns a later version added to the row.
constexpr const char* kUpsert =
    "INSERT INTO entries (\"key\", \"type\", \"value\") VALUES (?1, ?2, ?3)"
    " ON CONFLICT (\"key\") DO UPDATE SET \"type\" = excluded.\"type\", \"value\" = excluded.\"value\"";
constexpr const char* kDeleteOne = "DELETE FROM entries WHERE \"key\" = ?1";
constexpr const char* kDeleteAll = "DELETE FROM entries";

// How long a call waits for another process holding the file's lock before it gives up.
constexpr int kBusyTimeoutMs = 2000;

using Type = KeyValueStore::Type;

const char* TypeName(Type t) {
    switch (t) {
        case Type::Int: return "int";
        case Type::Float: return "float";
        case Type::String: return "string";
    }
    return "?";
}

bool ParseType(const unsigned char* text, int bytes, Type* out) {
    if (!text) return false;
    std::string_view s(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
    if (s == "int") { *out = Type::Int; return true; }
    if (s == "float") { *out = Type::Float; return true; }
    if (s == "string") { *out = Type::String; return true; }
    return false;
}

// Keys are arbitrary bytes; log them quoted with control characters escaped so one key stays on one
// log line and can be told apart from its neighbours.
std::string Quote(const std::string& s) {
    static const char* hex = "0123456789abcdef";
    std::string out = "'";
    for (unsigned char c : s) {
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

bool IsIoCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN;
}

bool IsCorruptCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &t);
    return buf;
}

// Makes a rename or a new file in `dir` survive a power cut.
void SyncDirectory(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// False for a non-empty file that does not start with the SQLite header. A missing or empty file
// is a new store.
bool HasDatabaseHeader(const std::string& file) {
    static const char magic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                   'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // missing, or unreadable: SQLite will report what is wrong
    char header[16];
    ssize_t n = ::read(fd, header, sizeof header);
    ::close(fd);
    if (n == 0) return true;
    return n == static_cast<ssize_t>(sizeof header) && std::memcmp(header, magic, sizeof header) == 0;
}

void Finalize(sqlite3_stmt*& st) {
    if (st) sqlite3_finalize(st);
    st = nullptr;
}

// Reads the (type, value) pair at columns typeCol and typeCol+1 of the current row into `e`.
// False when the type is unknown or the value does not fit the type (a row this version can't read).
bool ReadValue(sqlite3_stmt* st, int typeCol, KeyValueStore::Entry* e) {
    const unsigned char* typeText = sqlite3_column_text(st, typeCol);
    if (!ParseType(typeText, sqlite3_column_bytes(st, typeCol), &e->type)) return false;
    int valueCol = typeCol + 1;
    int storage = sqlite3_column_type(st, valueCol);
    switch (e->type) {
        case Type::Int: {
            if (storage != SQLITE_INTEGER) return false;
            sqlite3_int64 v = sqlite3_column_int64(st, valueCol);
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                return false;
            e->i = static_cast<int32_t>(v);
            return true;
        }
        case Type::Float:
            // SQLite cannot hold a NaN as a REAL: binding one stores NULL, so NULL reads back as NaN.
            if (storage == SQLITE_NULL) {
                e->f = std::numeric_limits<float>::quiet_NaN();
                return true;
            }
            if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER) return false;
            e->f = static_cast<float>(sqlite3_column_double(st, valueCol));
            return true;
        case Type::String: {
            if (storage != SQLITE_TEXT && storage != SQLITE_BLOB) return false;
            const void* p = storage == SQLITE_TEXT
                                ? static_cast<const void*>(sqlite3_column_text(st, valueCol))
                                : sqlite3_column_blob(st, valueCol);
            int n = sqlite3_column_bytes(st, valueCol);
            e->s.assign(p ? static_cast<const char*>(p) : "", static_cast<size_t>(n));
            return true;
        }
    }
    return false;
}

int BindText(sqlite3_stmt* st, int index, const std::string& s) {
    return sqlite3_bind_text64(st, index, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
}

enum class OpenStatus { Ok, Corrupt, Failed };

}  // namespace

struct KeyValueStore::Impl {
    std::string path;  // as given to Open
    sqlite3* db = nullptr;
    bool wal = false;
    sqlite3_stmt* selectOne = nullptr;
    sqlite3_stmt* selectHas = nullptr;
    sqlite3_stmt* selectSorted = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* deleteOne = nullptr;
    sqlite3_stmt* deleteAll = nullptr;
    mutable std::mutex mutex;

    ~Impl() { Close(); }

    void Close() {
        Finalize(selectOne);
        Finalize(selectHas);
        Finalize(selectSorted);
        Finalize(upsert);
        Finalize(deleteOne);
        Finalize(deleteAll);
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    std::string Message() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    // Opens `file` and checks that it is a readable store, creating the table in a new file.
    // On Corrupt the file and its log are left as they were: nothing is written before the checks
    // pass (SQLite's own replay of a rollback journal a crashed writer left is the one exception).
    // `exclusive`: hold the file's lock for the whole run, so that SQLite keeps the write-ahead log's
    // index in memory instead of a shared-memory file beside the store (which a full disk cannot hold).
    OpenStatus Attach(const std::string& file, std::string* problem, bool exclusive = false);
    int failedCode = SQLITE_OK;  // the result code of the last failed Attach step

    // Attach's stages, in order; each returns Ok to go on, or the outcome with `problem` set.
    // The file opened (and locked when `exclusive`), its log kept on close until the checks pass.
    OpenStatus OpenFile(const std::string& file, std::string* problem, bool exclusive);
    // 1. The pages pass SQLite's quick check.
    OpenStatus CheckPages(std::string* problem);
    // 2. The schema: no tables yet (`hasTable` false), or ours with the columns we need.
    OpenStatus CheckSchema(std::string* problem, bool* hasTable);
    // 3. Every row of our table is readable (rows of an unknown type are kept, and counted in the log).
    OpenStatus CheckRows(std::string* problem);
    // Durable commits, the write-ahead log where available, and the table in a new file.
    OpenStatus Configure(std::string* problem, bool hasTable);
    OpenStatus PrepareStatements(std::string* problem);
    // Records a failed step's result code and describes it; Corrupt when the code says the file is.
    OpenStatus Fail(int rc, std::string* problem, const std::string& what);

    void SetKeepLogOnClose(bool keep) {
        int flag = keep ? 1 : 0;
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, flag, nullptr);
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
    }

    // Runs a one-shot statement, collecting the first column of every row into `rows`.
    int Exec(const char* sql, std::vector<std::string>* rows = nullptr);

    // Looks `key` up and fills `e` when it is present and readable.
    bool Lookup(const std::string& key, KeyValueStore::Entry* e);

    // Steps a prepared write to completion and reports a failure with the key it was for.
    void RunWrite(sqlite3_stmt* st, const char* what, const std::string* key);
};

int KeyValueStore::Impl::Exec(const char* sql, std::vector<std::string>* rows) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (rows) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            rows->emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

OpenStatus KeyValueStore::Impl::Fail(int rc, std::string* problem, const std::string& what) {
    failedCode = rc;
    *problem = what + ": " + Message();
    return IsCorruptCode(rc) ? OpenStatus::Corrupt : OpenStatus::Failed;
}

OpenStatus KeyValueStore::Impl::Attach(const std::string& file, std::string* problem, bool exclusive) {
    bool hasTable = false;
    OpenStatus status = OpenFile(file, problem, exclusive);
    if (status == OpenStatus::Ok) status = CheckPages(problem);
    if (status == OpenStatus::Ok) status = CheckSchema(problem, &hasTable);
    if (status == OpenStatus::Ok && hasTable) status = CheckRows(problem);
    if (status != OpenStatus::Ok) return status;
    // It is a readable store: from here on it may be written, and closing cleans up normally.
    SetKeepLogOnClose(false);
    status = Configure(problem, hasTable);
    if (status == OpenStatus::Ok) status = PrepareStatements(problem);
    return status;
}

OpenStatus KeyValueStore::Impl::OpenFile(const std::string& file, std::string* problem, bool exclusive) {
    // A non-empty file without the SQLite header is refused before SQLite sees it: SQLite would
    // otherwise replay or delete a journal lying next to it, and that journal belongs to the bad
    // file, which must be moved aside exactly as it is.
    if (!HasDatabaseHeader(file)) {
        *problem = "file is not a database";
        return OpenStatus::Corrupt;
    }

    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return Fail(rc, problem, "cannot open the file");
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (exclusive) {
        rc = Exec("PRAGMA locking_mode = EXCLUSIVE");
        if (rc != SQLITE_OK) return Fail(rc, problem, "cannot lock the file");
    }
    // Until the checks pass, closing must neither fold a write-ahead log into the file nor delete
    // the log, so a file that fails them is moved aside unchanged.
    SetKeepLogOnClose(true);
    return OpenStatus::Ok;
}

OpenStatus KeyValueStore::Impl::CheckPages(std::string* problem) {
    // 1. The pages themselves: a file that is not a database fails here with SQLITE_NOTADB.
    std::vector<std::string> rows;
    int rc = Exec("PRAGMA quick_check", &rows);
    if (rc != SQLITE_OK) return Fail(rc, problem, "integrity check failed");
    if (rows.size() != 1 || rows[0] != "ok") {
        std::string details;
        for (size_t k = 0; k < rows.size() && k < 3; ++k) details += (k ? "; " : "") + rows[k];
        if (rows.size() > 3) details += "; ...";
        *problem = "integrity check found damage: " + details;
        return OpenStatus::Corrupt;
    }
    return OpenStatus::Ok;
}

OpenStatus KeyValueStore::Impl::CheckSchema(std::string* problem, bool* hasTableOut) {
    // 2. The schema: our table with the columns we need. A database holding only other tables is
    //    some other program's file, not a store.
    std::vector<std::string> rows;
    int rc = Exec("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
                  " ORDER BY name",
                  &rows);
    if (rc != SQLITE_OK) return Fail(rc, problem, "cannot read the schema");
    bool& hasTable = *hasTableOut;
    hasTable = false;
    for (const std::string& name : rows) hasTable = hasTable || name == "entries";
    if (!hasTable && !rows.empty()) {
        std::string names;
        for (size_t k = 0; k < rows.size(); ++k) names += (k ? ", " : "") + rows[k];
        *problem = "wrong schema: no table 'entries' (the file holds: " + names + ")";
        return OpenStatus::Corrupt;
    }
    if (!hasTable) return OpenStatus::Ok;

    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA table_info(entries)", -1, &st, nullptr);
    if (rc != SQLITE_OK) return Fail(rc, problem, "cannot read the table layout");
    bool key = false, type = false, value = false;
    int otherKeyColumns = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        int pk = sqlite3_column_int(st, 5);
        if (name == "key" && pk == 1) key = true;
        else if (pk > 0) ++otherKeyColumns;
        if (name == "type") type = true;
        if (name == "value") value = true;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return Fail(rc, problem, "cannot read the table layout");
    if (!key || !type || !value || otherKeyColumns > 0) {
        std::string missing;
        if (!key) missing += " 'key' as the primary key";
        if (otherKeyColumns > 0) missing += " 'key' as the only primary key column";
        if (!type) missing += " column 'type'";
        if (!value) missing += " column 'value'";
        *problem = "wrong schema: table 'entries' lacks" + missing;
        return OpenStatus::Corrupt;
    }
    return OpenStatus::Ok;
}

OpenStatus KeyValueStore::Impl::CheckRows(std::string* problem) {
    // 3. Every row must be readable. Rows of a type this version doesn't know are kept in the
    //    file but ignored.
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, kSelectAll, -1, &st, nullptr);
    if (rc != SQLITE_OK) return Fail(rc, problem, "cannot read the table");
    int unreadable = 0;
    KeyValueStore::Entry e;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (!ReadValue(st, 1, &e)) ++unreadable;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return Fail(rc, problem, "cannot read the table");
    if (unreadable > 0) {
        Log::Warning("KeyValueStore: " + Quote(path) + ": ignoring " + std::to_string(unreadable) +
                     " entries of an unknown type or with a value that does not fit their type");
    }
    return OpenStatus::Ok;
}

OpenStatus KeyValueStore::Impl::Configure(std::string* problem, bool hasTable) {
    if (sqlite3_db_readonly(db, "main") == 1) {
        Log::Warning("KeyValueStore: " + Quote(path) +
                     " can only be opened read-only; values can be read but changes will fail");
    }

    // Durability: a commit returns only once the data is synced. The write-ahead log needs one sync
    // per commit (the rollback journal needs several); where it is unavailable (some network file
    // systems) the rollback journal with full sync is just as safe.
    int rc = Exec("PRAGMA synchronous = FULL");
    if (rc != SQLITE_OK) return Fail(rc, problem, "cannot enable synchronous writes");
    std::vector<std::string> rows;
#ifdef __EMSCRIPTEN__
    // In the browser the page copies the folder to IndexedDB file by file after each write: the store
    // must be whole in its one file after every commit. A write-ahead log and its shared-memory index
    // copied a moment apart came back inconsistent, and the next visit read an older store. A store
    // left in write-ahead mode by an earlier build is checkpointed into its file by the switch.
    rc = Exec("PRAGMA journal_mode = DELETE", &rows);
    if (IsCorruptCode(rc)) return Fail(rc, problem, "cannot set the journal mode");
    wal = false;
#else
    rc = Exec("PRAGMA journal_mode = WAL", &rows);
    if (IsCorruptCode(rc)) return Fail(rc, problem, "cannot set the journal mode");
    wal = rc == SQLITE_OK && rows.size() == 1 && rows[0] == "wal";
    if (!wal && sqlite3_db_readonly(db, "main") != 1) {
        Log::Info("KeyValueStore: " + Quote(path) +
                  ": write-ahead log unavailable, using the rollback journal");
    }
#endif

    if (!hasTable) {
        // Another instance started on the same fresh folder may have made the table since it was
        // looked for: then it is taken as found, once its layout passes the same check.
        rc = Exec(kCreateTable);
        if (rc != SQLITE_OK) return Fail(rc, problem, "cannot create the table");
        bool made = false;
        if (OpenStatus status = CheckSchema(problem, &made); status != OpenStatus::Ok) return status;
    }
    return OpenStatus::Ok;
}

OpenStatus KeyValueStore::Impl::PrepareStatements(std::string* problem) {
    struct {
        const char* sql;
        sqlite3_stmt** st;
    } statements[] = {
        {kSelectOne, &selectOne}, {kSelectHas, &selectHas}, {kSelectSorted, &selectSorted},
        {kUpsert, &upsert},       {kDeleteOne, &deleteOne}, {kDeleteAll, &deleteAll},
    };
    for (auto& s : statements) {
        int rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.st, nullptr);
        if (rc != SQLITE_OK) return Fail(rc, problem, "cannot prepare a statement");
    }
    return OpenStatus::Ok;
}

bool KeyValueStore::Impl::Lookup(const std::string& key, KeyValueStore::Entry* e) {
    BindText(selectOne, 1, key);
    int rc = sqlite3_step(selectOne);
    bool found = rc == SQLITE_ROW && ReadValue(selectOne, 0, e);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        Log::Error("KeyValueStore: " + Quote(path) + ": cannot read key " + Quote(key) + ": " + Message());
    }
    sqlite3_reset(selectOne);
    sqlite3_clear_bindings(selectOne);
    return found;
}

void KeyValueStore::Impl::RunWrite(sqlite3_stmt* st, const char* what, const std::string* key) {
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        std::string target = key ? " key " + Quote(*key) : std::string(" all keys");
        Log::Error("KeyValueStore: " + Quote(path) + ": " + what + target + " failed, the change is lost: " +
                   Message());
        // A failed write in autocommit mode is rolled back by SQLite; make sure no transaction is
        // left open that would swallow later writes.
        if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK");
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
#ifdef __EMSCRIPTEN__
    // In the browser the file lives in memory until the page copies it to IndexedDB: ask for that
    // copy after every write, so closing the tab loses nothing.
    EM_ASM({ if (Module.hordeSync) Module.hordeSync(); });
#endif
}

namespace {

constexpr const char* kSideFiles[] = {"-wal", "-journal", "-shm"};

// Which of the files SQLite keeps beside `file` exist now.
std::vector<std::string> SideFilesOf(const fs::path& file) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const char* suffix : kSideFiles)
        if (fs::exists(fs::symlink_status(file.string() + suffix, ec))) found.push_back(suffix);
    return found;
}

// Renames `file` and the side files it had before we opened it (`ownSideFiles`: its journal is part
// of its content) to a free "<file>.corrupt-<stamp>[-n]" name. Side files that only our check created
// hold nothing of the bad file and are removed; nothing else is ever deleted.
bool MoveAside(const fs::path& file, const std::vector<std::string>& ownSideFiles, std::string* aside,
               std::string* error) {
    const std::string base = file.string() + ".corrupt-" + UtcStamp();
    std::string target = base;
    std::error_code ec;
    auto taken = [&](const std::string& name) {
        for (const char* suffix : {"", "-wal", "-journal", "-shm"}) {
            if (fs::exists(fs::symlink_status(name + suffix, ec))) return true;
        }
        return false;
    };
    for (int n = 1; taken(target); ++n) target = base + "-" + std::to_string(n);

    fs::rename(file, target, ec);
    if (ec) {
        *error = "cannot rename it to " + Quote(target) + ": " + ec.message();
        return false;
    }
    for (const std::string& suffix : SideFilesOf(file)) {
        fs::path side = file.string() + suffix;
        if (std::find(ownSideFiles.begin(), ownSideFiles.end(), suffix) == ownSideFiles.end()) {
            fs::remove(side, ec);
            if (!ec) continue;
        }
        fs::rename(side, target + suffix, ec);
        // A stale journal left behind would be replayed into the new store: refuse to go on.
        if (ec) {
            *error = "moved it to " + Quote(target) + " but cannot move " + Quote(side.string()) + ": " +
                     ec.message();
            return false;
        }
    }
    SyncDirectory(file.parent_path());
    *aside = target;
    return true;
}

}  // namespace

KeyValueStore::KeyValueStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

KeyValueStore::~KeyValueStore() {
    // Don't leave PlayerPrefs pointing at a closed store.
    if (PlayerPrefs::Store() == this) PlayerPrefs::Use(nullptr);
}

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& message) -> std::unique_ptr<KeyValueStore> {
        std::string full = "KeyValueStore: cannot open a store at " + Quote(path) + ": " + message;
        Log::Error(full);
        if (error) *error = full;
        return nullptr;
    };
    if (path.empty()) return fail("the path is empty");

    // Work on the absolute path so that names like ":memory:" or "file:..." are taken as files.
    std::error_code ec;
    fs::path file = fs::absolute(path, ec);
    if (ec) return fail("cannot resolve the path: " + ec.message());
    fs::path parent = file.parent_path();

    // Remember the first directory that exists so the new entries below it can be synced.
    fs::path existing = parent;
    while (!existing.empty() && !fs::exists(existing, ec) && existing != existing.root_path())
        existing = existing.parent_path();
    fs::create_directories(parent, ec);
    if (ec) return fail("cannot create the directory " + Quote(parent.string()) + ": " + ec.message());
    if (fs::is_directory(file, ec)) return fail("it is a directory");
    bool existed = fs::exists(fs::symlink_status(file, ec));
    const std::vector<std::string> sideFiles = SideFilesOf(file);

    auto impl = std::make_unique<Impl>();
    impl->path = path;
    std::string problem;
    OpenStatus status = impl->Attach(file.string(), &problem);
    if (status == OpenStatus::Corrupt) {
        impl->Close();
        std::string aside, moveError;
        if (!MoveAside(file, sideFiles, &aside, &moveError)) {
            return fail("the file is not a readable store (" + problem + ") and " + moveError);
        }
        Log::Error("KeyValueStore: " + Quote(path) + " is not a readable store (" + problem +
                   "); moved it to " + Quote(aside) + " and started a new empty store");
        existed = false;
        status = impl->Attach(file.string(), &problem);
        if (status != OpenStatus::Ok) return fail("cannot start a new store: " + problem);
    } else if (status == OpenStatus::Failed && IsIoCode(impl->failedCode)) {
        // An I/O failure is not damage: on a full disk SQLite cannot make the shared-memory file it
        // reads a write-ahead log through. Opened with the lock held, it needs no such file; the
        // store is read as it is and each change that cannot be written is reported and lost.
        const std::string first = problem;
        impl->Close();
        status = impl->Attach(file.string(), &problem, true);
        if (status != OpenStatus::Ok) return fail(first);
        Log::Warning("KeyValueStore: " + Quote(path) + ": " + first +
                     "; opened with its lock held for this run (is the disk full?): changes that cannot be "
                     "written are reported and lost");
    } else if (status == OpenStatus::Failed) {
        return fail(problem);
    }

    if (!existed) {
        // A new file: make its directory entry (and any directories just made) durable too.
        for (fs::path dir = parent;; dir = dir.parent_path()) {
            SyncDirectory(dir);
            if (dir == existing || dir == dir.parent_path()) break;
        }
    }
    return std::unique_ptr<KeyValueStore>(new KeyValueStore(std::move(impl)));
}

KeyValueStore* KeyValueStore::Current() { return PlayerPrefs::Store(); }

const std::string& KeyValueStore::Path() const { return impl_->path; }

bool KeyValueStore::HasKey(const std::string& key) const {
    std::lock_guard lock(impl_->mutex);
    sqlite3_stmt* st = impl_->selectHas;
    BindText(st, 1, key);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        Log::Error("KeyValueStore: " + Quote(impl_->path) + ": cannot look up key " + Quote(key) + ": " +
                   impl_->Message());
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_ROW;
}

void KeyValueStore::DeleteKey(const std::string& key) {
    std::lock_guard lock(impl_->mutex);
    BindText(impl_->deleteOne, 1, key);
    impl_->RunWrite(impl_->deleteOne, "deleting", &key);
}

void KeyValueStore::DeleteAll() {
    std::lock_guard lock(impl_->mutex);
    impl_->RunWrite(impl_->deleteAll, "deleting", nullptr);
}

int32_t KeyValueStore::GetInt(const std::string& key, int32_t defaultValue) const {
    std::lock_guard lock(impl_->mutex);
    Entry e;
    return impl_->Lookup(key, &e) && e.type == Type::Int ? e.i : defaultValue;
}

float KeyValueStore::GetFloat(const std::string& key, float defaultValue) const {
    std::lock_guard lock(impl_->mutex);
    Entry e;
    return impl_->Lookup(key, &e) && e.type == Type::Float ? e.f : defaultValue;
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& defaultValue) const {
    std::lock_guard lock(impl_->mutex);
    Entry e;
    return impl_->Lookup(key, &e) && e.type == Type::String ? std::move(e.s) : defaultValue;
}

void KeyValueStore::SetInt(const std::string& key, int32_t v) {
    std::lock_guard lock(impl_->mutex);
    sqlite3_stmt* st = impl_->upsert;
    BindText(st, 1, key);
    sqlite3_bind_text(st, 2, TypeName(Type::Int), -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 3, v);
    impl_->RunWrite(st, "saving", &key);
}

void KeyValueStore::SetFloat(const std::string& key, float v) {
    std::lock_guard lock(impl_->mutex);
    sqlite3_stmt* st = impl_->upsert;
    BindText(st, 1, key);
    sqlite3_bind_text(st, 2, TypeName(Type::Float), -1, SQLITE_STATIC);
    if (std::isnan(v)) sqlite3_bind_null(st, 3);
    else sqlite3_bind_double(st, 3, static_cast<double>(v));
    impl_->RunWrite(st, "saving", &key);
}

void KeyValueStore::SetString(const std::string& key, const std::string& v) {
    std::lock_guard lock(impl_->mutex);
    sqlite3_stmt* st = impl_->upsert;
    BindText(st, 1, key);
    sqlite3_bind_text(st, 2, TypeName(Type::String), -1, SQLITE_STATIC);
    BindText(st, 3, v);
    impl_->RunWrite(st, "saving", &key);
}

void KeyValueStore::Save() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->wal) return;  // with the rollback journal every commit already lands in the main file
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(impl_->db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &st, nullptr);
    int busy = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            busy = sqlite3_column_int(st, 0);
            rc = SQLITE_OK;
        }
    }
    std::string message = rc == SQLITE_OK ? "" : impl_->Message();
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) {
        Log::Error("KeyValueStore: " + Quote(impl_->path) + ": checkpoint failed: " + message);
    } else if (busy) {
        Log::Warning("KeyValueStore: " + Quote(impl_->path) +
                     ": checkpoint incomplete, another connection is using the store");
    }
}

std::vector<KeyValueStore::Entry> KeyValueStore::All() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<Entry> entries;
    sqlite3_stmt* st = impl_->selectSorted;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Entry e;
        if (!ReadValue(st, 1, &e)) continue;  // a type this version doesn't know (warned at Open)
        const void* k = sqlite3_column_text(st, 0);
        e.key.assign(k ? static_cast<const char*>(k) : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        entries.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) {
        Log::Error("KeyValueStore: " + Quote(impl_->path) + ": cannot list the entries: " + impl_->Message());
    }
    sqlite3_reset(st);
    return entries;
}

}  // namespace platform
