/*
 * Keeps one program-wide choice of device: Use stores a pointer, and Current returns that device,
 * or the system one while the pointer is null. A device put in place must stay alive until Use
 * replaces it.
 */
#include "platform/device/Device.h"

#include "platform/device/SystemDevice.h"

namespace platform {

namespace {
Device* current = nullptr;
}

const char* HapticKindName(HapticKind kind) {
    switch (kind) {
        case HapticKind::Selection: return "Selection";
        case HapticKind::Success: return "Success";
        case HapticKind::Warning: return "Warning";
        case HapticKind::Failure: return "Failure";
        case HapticKind::LightImpact: return "LightImpact";
        case HapticKind::MediumImpact: return "MediumImpact";
        case HapticKind::HeavyImpact: return "HeavyImpact";
        case HapticKind::RigidImpact: return "RigidImpact";
        case HapticKind::SoftImpact: return "SoftImpact";
    }
    // Reached only when kind holds a number outside the named enumerators.
    return "?";
}

Device& Device::Current() { return current ? *current : SystemDevice::Instance(); }
void Device::Use(Device* device) { current = device; }

}  // namespace platform
