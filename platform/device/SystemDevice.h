#pragma once
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/device/Device.h"

namespace platform {

// The real machine. Memory comes from the operating system, the graphics facts from the window's
// OpenGL context (reported by the window when it opens), reachability from the network interfaces,
// the language from the locale environment. Haptics go to SDL's haptic devices or a game
// controller's rumble; with neither (and always in a run without a window) they are logged at debug
// level. The browser is only started in a run with a window.
class SystemDevice : public Device {
public:
    static SystemDevice& Instance();
    ~SystemDevice() override;

    int systemMemorySize() const override;
    int graphicsMemorySize() const override { return graphicsMemory_; }
    int graphicsShaderLevel() const override { return shaderLevel_; }
    bool isNetworkReachable() const override;
    std::string applicationVersion() const override;
    std::string systemLanguage() const override;
    std::string advertisingIdentifier() const override { return {}; }
    void OpenURL(const std::string& url) override;
    void PlayHaptic(HapticKind kind) override;

    // The window reports its graphics device once its context exists.
    void ReportGraphics(int memoryMegabytes, int shaderLevel);
    // A run with a window: the player is at the machine, so the browser and haptic devices may be used.
    void SetInteractive(bool interactive) { interactive_ = interactive; }
    bool interactive() const { return interactive_; }

    // The shader level of an OpenGL context of that version (see Device::graphicsShaderLevel).
    static int ShaderLevelOfGL(int major, int minor);
    // "fr_FR.UTF-8" -> "FR"; "C", "POSIX" or nothing -> "".
    static std::string LanguageOfLocale(const std::string& locale);
    // Only plain http and https addresses without blanks or control characters may be opened.
    static bool IsOpenableURL(const std::string& url);

private:
    SystemDevice();
    struct Haptics;
    int graphicsMemory_ = 0;
    int shaderLevel_ = 0;
    bool interactive_ = false;
    std::unique_ptr<Haptics> haptics_;
    std::vector<pid_t> openers_;  // browser openers started and not yet reaped
};

}  // namespace platform
