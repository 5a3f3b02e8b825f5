#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Reflection.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/ServiceRegistry.h"

namespace platform {
class GameObject;
class TouchScreenKeyboard;
}

namespace Hollin {

class Game;
class DataManager;
class ResourcesManager;
class Player;
class Cam;
namespace GameUtils {
class HLManager;
}

// Base of every game class: the registry of the services game code reaches from everywhere, a
// destruction hook skipped while the application quits, and delayed calls on the game clock.
class HLBehaviour : public platform::Behaviour {
    PLATFORM_REFLECT(HLBehaviour, platform::Behaviour)
public:
    // The registry. Written only by the registry fill; a destroyed service reads as empty. Each
    // service's own file adds its slot to the fill (see RegistrySlot), so this base names no game or
    // utility-layer class beyond these declarations.
    static inline platform::Ref<Game> GAME;
    static inline platform::Ref<DataManager> DATAMANAGER;
    static inline platform::Ref<ResourcesManager> RESOURCESMANAGER;
    static inline platform::Ref<GameUtils::HLManager> HLMANAGER;
    static inline platform::Ref<Player> PLAYER;
    static inline platform::Ref<Cam> CAM;

    GameUtils::HLManager* hlManager() const;

    bool isQuitting = false;

    // The registry fill. Subclasses with a creation step of their own call this first.
    void Awake() override;
    void OnApplicationQuit() override { isQuitting = true; }
    void OnDestroy() override;
    // Clean-up that must not run while the application shuts down.
    virtual void OnDestroyNotQuitting() {}

    // True when the five game services are registered and alive.
    static bool IsInit();
    // Runs `lambda` once after `delay` seconds of game time (real time with unscaleTIme), at the earliest
    // on the next frame; dropped if this behaviour is destroyed or its object deactivated first.
    void InvokeCallback(float delay, std::function<void()> lambda, bool unscaleTIme = false);

    // The screen against the reference portrait screen of 1248 x 2688 pixels.
    static float ScreenScaleW();
    static float ScreenScaleH();

    // Opens the platform's on-screen keyboard and reports the confirmed text to `action`.
    void OpenKeyboard(std::function<void(const std::string&)> action, const std::string& text, int keyboardType = 0,
                      bool autocorrection = true, bool multiline = false, bool secure = false, bool alert = false,
                      const std::string& textPlaceholder = "", int characterLimit = 0);

    // Clears the registry (a new engine is starting, as in tests).
    static void ClearRegistry();

    // The registry fill's slots and links: a service's file adds its slot with
    //   static const HLBehaviour::RegistrySlot<Game> registrySlot(HLBehaviour::GAME);
    static platform::ServiceRegistry& Registry();
    template <class T>
    using RegistrySlot = platform::RegistrySlot<HLBehaviour, T>;
    using RegistryLink = platform::RegistryLink<HLBehaviour>;

protected:
    std::shared_ptr<platform::TouchScreenKeyboard> _keyboard;
    std::function<void(const std::string&)> _keyboardAction;
};

}  // namespace Hollin
