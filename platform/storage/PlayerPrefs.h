#pragma once
#include <cstdint>
#include <string>

#include "platform/storage/KeyValueStore.h"

namespace platform {

// Process-wide access to the store the application opened, for code that just wants "the prefs".
// The application opens a KeyValueStore and hands it over once with Use(); everything here forwards
// to it. With no store in use, gets return their default and changes are dropped (the first dropped
// change is logged as an error, later ones are not, so a missing store does not flood the log).
// A store that is destroyed while in use is released automatically.
class PlayerPrefs {
public:
    static void Use(KeyValueStore* store);  // nullptr = none
    static KeyValueStore* Store();

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Save();

    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static void SetInt(const std::string& key, int32_t v);
    static float GetFloat(const std::string& key, float defaultValue = 0);
    static void SetFloat(const std::string& key, float v);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetString(const std::string& key, const std::string& v);
};

}  // namespace platform
