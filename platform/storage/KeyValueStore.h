#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The game's persistent key-value store: 32-bit ints, floats and strings by string key, kept in one
// SQLite file. Every Set/Delete is committed and synced before it returns, so a crash right after it
// loses nothing. A key holds one value of one type; setting it with another type replaces it, and a
// get of the wrong type answers the default.
//
// Failures never stop the game: a file that is not a readable store is moved aside at Open and a fresh
// store started; a set that cannot be written (disk full, file gone read-only) is logged with its key
// and dropped. The methods may be called from several threads; calls are serialised.
class KeyValueStore {
public:
    enum class Type { Int, Float, String };
    struct Entry {
        std::string key;
        Type type = Type::Int;
        int32_t i = 0;
        float f = 0;
        std::string s;
    };

    // Opens or creates the store at `path` (parent directories are created). A file that is not a
    // readable store (not a database, corrupt, wrong schema) is logged as an error, renamed to
    // "<path>.corrupt-<UTC yyyymmddThhmmss>" (with "-1", "-2"... appended when that name is taken) and
    // a new empty store is started in its place. Returns nullptr, with *error set, only when no store
    // can be made at all (directory not writable, path is a directory, file locked by another writer).
    static std::unique_ptr<KeyValueStore> Open(const std::string& path, std::string* error = nullptr);

    // The store PlayerPrefs currently serves (see PlayerPrefs::Use), or nullptr.
    static KeyValueStore* Current();

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The path given to Open.
    const std::string& Path() const;

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Each returns `defaultValue` when the key is missing or holds a value of another type.
    int32_t GetInt(const std::string& key, int32_t defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;

    void SetInt(const std::string& key, int32_t v);
    void SetFloat(const std::string& key, float v);
    void SetString(const std::string& key, const std::string& v);

    // Every set is already durable; this folds the write-ahead log back into the main file so the
    // store is a single self-contained file again (worth doing at quit or before a backup).
    void Save();

    // Every entry, sorted by key (byte order), for the scene dump.
    std::vector<Entry> All() const;

private:
    struct Impl;
    explicit KeyValueStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
