#pragma once
#include <string>
#include <vector>

#include "platform/device/Device.h"

namespace test_support {

// A device whose facts the test sets; it records the haptics played and the addresses opened. It is
// in use while it lives.
class FakeDevice : public platform::Device {
public:
    FakeDevice() { platform::Device::Use(this); }
    ~FakeDevice() override { platform::Device::Use(nullptr); }
    FakeDevice(const FakeDevice&) = delete;

    int systemMemorySize() const override { return systemMemory; }
    int graphicsMemorySize() const override { return graphicsMemory; }
    int graphicsShaderLevel() const override { return shaderLevel; }
    bool isNetworkReachable() const override { return reachable; }
    std::string applicationVersion() const override { return version; }
    std::string systemLanguage() const override { return language; }
    std::string advertisingIdentifier() const override { return {}; }
    void OpenURL(const std::string& url) override { opened.push_back(url); }
    void PlayHaptic(platform::HapticKind kind) override { haptics.push_back(kind); }

    int systemMemory = 4096;
    int graphicsMemory = 1024;
    int shaderLevel = 35;
    bool reachable = true;
    std::string version = "2.3.4";
    std::string language = "EN";
    std::vector<std::string> opened;
    std::vector<platform::HapticKind> haptics;
};

}  // namespace test_support
