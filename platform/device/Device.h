#pragma once
#include <string>

namespace platform {

// The haptic kinds a phone offers: selection and notification feedback, and impacts of five strengths.
enum class HapticKind { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, RigidImpact, SoftImpact };
const char* HapticKindName(HapticKind kind);

// What the game asks of the machine it runs on. The system device answers for the real machine;
// tests put a fake in its place with Use.
class Device {
public:
    virtual ~Device() = default;

    // Physical memory of the machine and memory of its graphics device, in megabytes (0 when there is
    // no graphics device, as in a headless run).
    virtual int systemMemorySize() const = 0;
    virtual int graphicsMemorySize() const = 0;
    // Capabilities of the graphics device on the scale 30 (shader model 3), 35 (OpenGL ES 3.0 level),
    // 45 (OpenGL ES 3.1: compute), 46 (OpenGL 4.1: tessellation), 50 (shader model 5); 0 without one.
    virtual int graphicsShaderLevel() const = 0;
    // Whether the machine can reach a network, as a phone reports it: some interface other than the
    // loopback is up and has an address. Never a probe to a server.
    virtual bool isNetworkReachable() const = 0;
    // The application's version, e.g. "1.0.0".
    virtual std::string applicationVersion() const = 0;
    // The user's language as an ISO 639-1 code in capitals ("EN", "FR"); empty when unknown.
    virtual std::string systemLanguage() const = 0;
    // The advertising identifier of the device; empty where the platform has none.
    virtual std::string advertisingIdentifier() const = 0;
    // Opens a web address (http or https only) in the system's browser.
    virtual void OpenURL(const std::string& url) = 0;
    // Plays a haptic on the device's actuator when there is one.
    virtual void PlayHaptic(HapticKind kind) = 0;

    // The device in use: the system device unless a test put another in place.
    static Device& Current();
    // Puts `device` in place (not owned); null goes back to the system device.
    static void Use(Device* device);
};

}  // namespace platform
