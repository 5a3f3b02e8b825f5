/*
 * Forwards reads and changes to one store, held as an unowned pointer in an atomic global and
 * loaded once per call, so the null test and the use see the same pointer. Changes go through
 * StoreFor, which reports the first one dropped; reads and Save load the pointer directly and stay
 * silent. The atomic covers only the pointer, so a store must outlive any call already running on
 * it.
 */
#include "platform/storage/PlayerPrefs.h"

#include <atomic>

#include "platform/core/Log.h"

namespace platform {

namespace {

std::atomic<KeyValueStore*> g_store{nullptr};
std::atomic<bool> g_reportedDrop{false};

// Returns the store, or reports (once per Use) that `what` is dropped for want of one.
KeyValueStore* StoreFor(const char* what, const std::string* key) {
    KeyValueStore* store = g_store.load();
    // The exchange tests and sets in one step, so of several threads dropping changes at once only
    // one logs. With a store present it is not reached and the flag stays as it was.
    if (!store && !g_reportedDrop.exchange(true)) {
        // A null key means the call concerns no single key: SetInt on "volume" logs as
        // SetInt("volume"), DeleteAll as DeleteAll().
        std::string target = key ? "(\"" + *key + "\")" : "()";
        Log::Error(std::string("PlayerPrefs: no store in use, ") + what + target +
                   " is dropped (and so is every later change until a store is in use)");
    }
    return store;
}

}  // namespace

void PlayerPrefs::Use(KeyValueStore* store) {
    g_store.store(store);
    // Use(nullptr) re-arms the report too, so the next dropped change is logged again.
    g_reportedDrop.store(false);
}

KeyValueStore* PlayerPrefs::Store() { return g_store.load(); }

bool PlayerPrefs::HasKey(const std::string& key) {
    KeyValueStore* s = g_store.load();
    return s && s->HasKey(key);
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    if (KeyValueStore* s = StoreFor("DeleteKey", &key)) s->DeleteKey(key);
}

void PlayerPrefs::DeleteAll() {
    if (KeyValueStore* s = StoreFor("DeleteAll", nullptr)) s->DeleteAll();
}

void PlayerPrefs::Save() {
    // Nothing is lost by a Save without a store: every change was already dropped and reported.
    if (KeyValueStore* s = g_store.load()) s->Save();
}

int32_t PlayerPrefs::GetInt(const std::string& key, int32_t defaultValue) {
    KeyValueStore* s = g_store.load();
    return s ? s->GetInt(key, defaultValue) : defaultValue;
}

void PlayerPrefs::SetInt(const std::string& key, int32_t v) {
    if (KeyValueStore* s = StoreFor("SetInt", &key)) s->SetInt(key, v);
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    KeyValueStore* s = g_store.load();
    return s ? s->GetFloat(key, defaultValue) : defaultValue;
}

void PlayerPrefs::SetFloat(const std::string& key, float v) {
    if (KeyValueStore* s = StoreFor("SetFloat", &key)) s->SetFloat(key, v);
}

// Returns by value, so the result stays usable after the key changes or the store is gone.
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    KeyValueStore* s = g_store.load();
    return s ? s->GetString(key, defaultValue) : defaultValue;
}

void PlayerPrefs::SetString(const std::string& key, const std::string& v) {
    if (KeyValueStore* s = StoreFor("SetString", &key)) s->SetString(key, v);
}

}  // namespace platform
