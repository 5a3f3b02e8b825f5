#pragma once
#include <map>
#include <string>

#include "gameutils/BaseManager.h"
#include "platform/device/Device.h"

namespace Hollin::GameUtils {

// The haptics front end: named haptic kinds, played only when the application has haptics
// (HLConfig.Vibration) and the player left them on, and dropped when the same kind and key fired
// less than `delta` seconds of game time ago.
class VibrationManager : public BaseManager {
    PLATFORM_REFLECT(VibrationManager, BaseManager)
public:
    void Selection(float delta = 0.03f, const std::string& key = "");
    void Success(float delta = 0.03f, const std::string& key = "");
    void Warning(float delta = 0.03f, const std::string& key = "");
    void Failure(float delta = 0.03f, const std::string& key = "");
    void LightImpact(float delta = 0.03f, const std::string& key = "");
    void MediumImpact(float delta = 0.03f, const std::string& key = "");
    void HeavyImpact(float delta = 0.03f, const std::string& key = "");
    void RigidImpact(float delta = 0.03f, const std::string& key = "");
    void SoftImpact(float delta = 0.03f, const std::string& key = "");
    // Heavy above 0.66, medium above 0.33, light otherwise.
    void SmartImpact(float impact, float delta = 0.03f, const std::string& key = "");

    size_t keyCount() const { return _vibrations.size(); }

private:
    void Play(platform::HapticKind kind, const char* prefix, float delta, const std::string& key);
    // Earliest game time at which a haptic of that key may fire again.
    std::map<std::string, float> _vibrations;
};

}  // namespace Hollin::GameUtils
