/*
 * Gives each store its own names inside the shared PlayerPrefs. The typed getters and setters turn
 * the caller's name into the full key through GetKey and pass the value on, so prefix and version
 * apply to reads, writes and deletions alike.
 */
#include "gameutils/ADataManager.h"

#include "platform/core/ReflectionCodecs.h"
#include "platform/storage/PlayerPrefs.h"

namespace Hollin::GameUtils {

using platform::PlayerPrefs;

PLATFORM_DEFINE_TYPE(ADataManager)
void ADataManager::Reflect(platform::TypeBuilder<ADataManager>& t) {
    t.Field("_version", &ADataManager::_version).Field("_prefix", &ADataManager::_prefix);
}

// A new version starts afresh: with version 2, LEVEL is read from LEVEL2, while the value under
// LEVEL1 stays in the store unread.
std::string ADataManager::GetKey(const std::string& key) const { return _prefix + key + std::to_string(_version); }
bool ADataManager::HasKey(const std::string& key) const { return PlayerPrefs::HasKey(GetKey(key)); }
void ADataManager::DeleteKey(const std::string& key) { PlayerPrefs::DeleteKey(GetKey(key)); }

void ADataManager::DeleteAll(bool forceDeletion) {
    if (forceDeletion) PlayerPrefs::DeleteAll();
}

void ADataManager::ForceSave() { PlayerPrefs::Save(); }

int ADataManager::GetInt(const std::string& key, int defaultValue) const { return PlayerPrefs::GetInt(GetKey(key), defaultValue); }
void ADataManager::SetInt(const std::string& key, int value) { PlayerPrefs::SetInt(GetKey(key), value); }

bool ADataManager::GetBool(const std::string& key, bool defaultValue) const {
    // A missing key is handled first, since the comparison with 1 below would turn it into false
    // even when the caller's default is true.
    if (!HasKey(key)) return defaultValue;
    return PlayerPrefs::GetInt(GetKey(key), 0) == 1;
}
// Shares its slot with the integers: GetInt on the same key gives 1 or 0.
void ADataManager::SetBool(const std::string& key, bool value) { SetInt(key, value ? 1 : 0); }

float ADataManager::GetFloat(const std::string& key, float defaultValue) const {
    return PlayerPrefs::GetFloat(GetKey(key), defaultValue);
}
void ADataManager::SetFloat(const std::string& key, float value) { PlayerPrefs::SetFloat(GetKey(key), value); }

std::string ADataManager::GetString(const std::string& key, const std::string& value) const {
    return PlayerPrefs::GetString(GetKey(key), value);
}
void ADataManager::SetString(const std::string& key, const std::string& value) { PlayerPrefs::SetString(GetKey(key), value); }

}  // namespace Hollin::GameUtils
