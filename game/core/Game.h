#pragma once
#include "game/core/HLBehaviour.h"
#include "platform/core/Event.h"

namespace platform {
class Transform;
}

namespace Hollin {

class MenuHome;
class MenuGame;
class MenuLose;
class MenuWin;
class BonusManager;
class Map;

// The game state machine: home screen, playing, lost, won. Every change is broadcast to the subscribers
// before Game does its own work for the new state; entering Home rebuilds the level from scratch.
class Game : public HLBehaviour {
    PLATFORM_REFLECT(Game, HLBehaviour)
public:
    enum class States : int { None = 0, Home = 1, Playing = 2, Lose = 3, Win = 4 };

    platform::Ref<MenuHome> menuHome;
    platform::Ref<MenuGame> menuGame;
    platform::Ref<MenuLose> menuLose;
    platform::Ref<MenuWin> menuWin;
    platform::Ref<BonusManager> bonusManager;
    platform::Event<States> onStateChanged;
    platform::Ref<platform::GameObject> decors;
    platform::Ref<platform::Transform> trash;

    States state() const { return _state; }
    void SetState(States s);
    Map* map() const;
    void SetMap(Map* m);

    void Start() override;
    void Win();
    void Lose();
    void Reset();
    bool AbIGAdsLater() const { return false; }

private:
    void HideAllMenus();
    States _state = States::None;
    platform::Ref<Map> _map;
    bool _isInitBanner = false;
};

}  // namespace Hollin

template <>
struct platform::EnumNames<Hollin::Game::States> {
    static constexpr bool defined = true;
    static constexpr const char* names[] = {"None", "Home", "Playing", "Lose", "Win"};
};
