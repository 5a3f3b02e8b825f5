/*
 * Turns haptic requests into device calls through a single gate that checks the configuration, the
 * player's setting and a cooldown. Each kind puts its own prefix before the caller's key, so
 * different kinds never hold each other back. The cooldown table gains an entry for each distinct
 * prefixed key that has played.
 */
#include "gameutils/VibrationManager.h"

#include "gameutils/HLConfig.h"
#include "gameutils/HLDataManager.h"
#include "gameutils/HLManager.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/time/Time.h"

namespace Hollin::GameUtils {

using platform::HapticKind;

PLATFORM_DEFINE_TYPE(VibrationManager)
void VibrationManager::Reflect(platform::TypeBuilder<VibrationManager>& t) {
    t.Property("keyCount", &VibrationManager::keyCount);
}

void VibrationManager::Play(HapticKind kind, const char* prefix, float delta, const std::string& key) {
    HLManager* m = HLMANAGER.get();
    // A refusal here or on the next line returns before the table is touched, so it starts no
    // cooldown.
    if (!m || !m->hlConfig || !m->hlConfig->Vibration) return;
    if (!m->dataManager || !m->dataManager->GetVibration()) return;
    const std::string k = prefix + key;
    const float now = platform::Time::time;
    auto it = _vibrations.find(k);
    // The window comes from the earlier call's delta, not this one's: a haptic at 10 s with delta
    // 0.5 blocks that key until 10.5 s. Dropped requests do not extend it.
    if (it != _vibrations.end() && now < it->second) return;
    _vibrations[k] = now + delta;
    platform::Device::Current().PlayHaptic(kind);
}

void VibrationManager::Selection(float d, const std::string& k) { Play(HapticKind::Selection, "Selection-", d, k); }
void VibrationManager::Success(float d, const std::string& k) { Play(HapticKind::Success, "Success-", d, k); }
void VibrationManager::Warning(float d, const std::string& k) { Play(HapticKind::Warning, "Warning-", d, k); }
void VibrationManager::Failure(float d, const std::string& k) { Play(HapticKind::Failure, "Failure-", d, k); }
void VibrationManager::LightImpact(float d, const std::string& k) { Play(HapticKind::LightImpact, "LightImpact-", d, k); }
void VibrationManager::MediumImpact(float d, const std::string& k) { Play(HapticKind::MediumImpact, "MediumImpact-", d, k); }
void VibrationManager::HeavyImpact(float d, const std::string& k) { Play(HapticKind::HeavyImpact, "HeavyImpact-", d, k); }
void VibrationManager::RigidImpact(float d, const std::string& k) { Play(HapticKind::RigidImpact, "RigidImpact-", d, k); }
void VibrationManager::SoftImpact(float d, const std::string& k) { Play(HapticKind::SoftImpact, "SoftImpact-", d, k); }

void VibrationManager::SmartImpact(float impact, float delta, const std::string& key) {
    // Both bounds are exclusive, so 0.66f itself is medium. The strengths cool down separately, so
    // a heavy impact right after a light one still plays.
    if (impact > 0.66f)
        HeavyImpact(delta, key);
    else if (impact > 0.33f)
        MediumImpact(delta, key);
    else
        LightImpact(delta, key);
}

}  // namespace Hollin::GameUtils
