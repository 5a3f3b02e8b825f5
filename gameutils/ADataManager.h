#pragma once
#include <string>

#include "game/core/HLBehaviour.h"

namespace Hollin::GameUtils {

// Base of the persistent stores: every key is stored as prefix + name + version ("LEVEL" -> "LEVEL1").
// Booleans are stored as 1 / 0 and read as true only for 1.
class ADataManager : public HLBehaviour {
    PLATFORM_REFLECT(ADataManager, HLBehaviour)
public:
    explicit ADataManager(std::string prefix = "", int version = 1) : _version(version), _prefix(std::move(prefix)) {}

    std::string GetKey(const std::string& key) const;
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    // Clears the whole store, every owner's keys included, only when forceDeletion is true.
    void DeleteAll(bool forceDeletion = false);
    void ForceSave();

    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetInt(const std::string& key, int value);
    bool GetBool(const std::string& key, bool defaultValue = false) const;
    void SetBool(const std::string& key, bool value);
    float GetFloat(const std::string& key, float defaultValue = 0) const;
    void SetFloat(const std::string& key, float value);
    std::string GetString(const std::string& key, const std::string& value = "") const;
    void SetString(const std::string& key, const std::string& value);

protected:
    int _version;
    std::string _prefix;
};

}  // namespace Hollin::GameUtils
