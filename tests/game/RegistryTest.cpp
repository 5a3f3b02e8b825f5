/*
 * Exercises the static service slots of HLBehaviour and GameUtils::BaseManager, which are filled
 * by a scene scan as a side effect of creating behaviours. Tests build services on root objects,
 * often add a Probe so that a scan runs at a known moment, and then read the slots. Because the
 * slots are shared static state, the order in which objects are created or destroyed within a test
 * decides what is found. Other tests cover delayed callbacks, the destruction hook and the single
 * root manager.
 */
#include "game/core/Game.h"
#include "game/level/Cam.h"
#include "game/level/Player.h"
#include "game/core/DataManager.h"
#include "game/core/ResourcesManager.h"
#include "gameutils/Ads.h"
#include "gameutils/HLManager.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/time/Time.h"
#include "tests/game/GameFixture.h"

using namespace platform;
using namespace Hollin;

namespace {

// A plain game behaviour: its creation runs the registry fill.
class Probe : public HLBehaviour {
    PLATFORM_REFLECT(Probe, HLBehaviour)
public:
    int cleanups = 0;
    void OnDestroyNotQuitting() override { ++*counter; }
    // Points at the probe's own count by default. A test that reads the count after destroying the
    // probe must first redirect this to a variable that outlives it.
    int* counter = &cleanups;
};
PLATFORM_DEFINE_TYPE(Probe)
void Probe::Reflect(TypeBuilder<Probe>&) {}

class RegistryTest : public game_test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        StartEngine();
    }
    // The five services, each on its own root, in registry order.
    void AddServices() {
        game = GameObject::Create("Game")->AddComponent<Game>();
        GameObject::Create("DataManager")->AddComponent<DataManager>();
        GameObject::Create("ResourcesManager")->AddComponent<ResourcesManager>();
        GameObject::Create("Player")->AddComponent<Player>();
        GameObject::Create("Cam")->AddComponent<Cam>();
    }
    // Null until AddServices runs, so only tests that call it first may use this.
    Game* game = nullptr;
};

}  // namespace

TEST_F(RegistryTest, FirstCreationFillsEverySlotAndEarlierRootsWin) {
    // Created before the other roots, so the Game nested under it is met ahead of the active one
    // that AddServices makes.
    GameObject* inactive = GameObject::Create("Sleeping");
    inactive->SetActive(false);
    Game* sleeping = GameObject::Create("Nested", inactive->transform())->AddComponent<Game>();
    AddServices();
    GameObject::Create("Probe")->AddComponent<Probe>();
    EXPECT_TRUE(HLBehaviour::IsInit());
    EXPECT_EQ(HLBehaviour::GAME.get(), sleeping);  // found although inactive, and under the earlier root
    EXPECT_EQ(HLBehaviour::CAM->name(), "Cam");
}

TEST_F(RegistryTest, DestroyedServiceReadsEmptyAndIsRefilledByTheNextCreation) {
    AddServices();
    Game* spare = GameObject::Create("Spare")->AddComponent<Game>();
    engine->scene().DestroyImmediate(game->gameObject());
    // Destruction only empties the slot. The spare Game is already in the scene but is not taken
    // until another creation triggers a scan.
    EXPECT_FALSE(HLBehaviour::GAME);
    EXPECT_FALSE(HLBehaviour::IsInit());
    GameObject::Create("Probe")->AddComponent<Probe>();
    EXPECT_EQ(HLBehaviour::GAME.get(), spare);
}

TEST_F(RegistryTest, MissingServiceLeavesRegistryIncompleteUntilItAppears) {
    GameObject::Create("Probe")->AddComponent<Probe>();
    EXPECT_FALSE(HLBehaviour::IsInit());
    AddServices();  // each creation scans again
    EXPECT_TRUE(HLBehaviour::IsInit());
}

TEST_F(RegistryTest, InvokeCallbackUsesTheGameClockUnlessAskedForRealTime) {
    auto* p = GameObject::Create("Probe")->AddComponent<Probe>();
    int zero = 0, game = 0, real = 0, dropped = 0;
    p->InvokeCallback(0, [&] { ++zero; });
    EXPECT_EQ(zero, 0);  // never inside the caller
    Frames(1);
    EXPECT_EQ(zero, 1);
    Time::timeScale = 0;
    // With the time scale at 0 this half second never elapses, while the same delay in real time
    // below does.
    p->InvokeCallback(0.5f, [&] { ++game; });
    p->InvokeCallback(0.5f, [&] { ++real; }, true);
    auto* doomed = GameObject::Create("Doomed")->AddComponent<Probe>();
    // Real time is used here so that the frozen clock cannot be what holds this callback back;
    // only the destruction of its owner can.
    doomed->InvokeCallback(0.1f, [&] { ++dropped; }, true);
    engine->scene().Destroy(doomed->gameObject());
    // 30 frames of 0.02 s make 0.6 s, just past the 0.5 s delays.
    Frames(30);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(game, 0);
    Time::timeScale = 1;
    Frames(30);
    EXPECT_EQ(game, 1);
    EXPECT_EQ(dropped, 0);
}

TEST_F(RegistryTest, DestructionHookRunsExceptWhileQuitting) {
    int cleanups = 0;
    auto* a = GameObject::Create("A")->AddComponent<Probe>();
    auto* b = GameObject::Create("B")->AddComponent<Probe>();
    a->counter = b->counter = &cleanups;
    engine->scene().DestroyImmediate(a->gameObject());
    EXPECT_EQ(cleanups, 1);
    engine->Shutdown();  // quit notification first, then destruction
    // Still 1: the count came from a alone, and b was destroyed during shutdown without running
    // the hook.
    EXPECT_EQ(cleanups, 1);
}

// The utility layer's registry is the same walk over its own slots; the game's HLMANAGER is a copy of
// the root manager taken at each game creation.
TEST_F(RegistryTest, UtilityRegistryFillsItsOwnSlotsAndGameCreationsCopyTheRootManager) {
    GameObject* inactive = GameObject::Create("Sleeping");
    inactive->SetActive(false);
    auto* promo = GameObject::Create("Nested", inactive->transform())->AddComponent<GameUtils::Ads>();
    GameObject::Create("Probe")->AddComponent<Probe>();
    EXPECT_FALSE(HLBehaviour::HLMANAGER);  // no root manager yet
    auto* root = GameObject::Create("HLManager")->AddComponent<GameUtils::HLManager>();
    // The manager's own creation completes the utility slots, so no Probe is needed in between.
    EXPECT_TRUE(GameUtils::BaseManager::IsInit());
    EXPECT_EQ(GameUtils::BaseManager::HLMANAGER.get(), root);
    EXPECT_EQ(GameUtils::BaseManager::CROSSPROMO.get(), promo);  // found although inactive
    EXPECT_FALSE(HLBehaviour::HLMANAGER);  // the game's copy waits for the next game creation
    GameObject::Create("Probe")->AddComponent<Probe>();
    EXPECT_EQ(HLBehaviour::HLMANAGER.get(), root);
}

TEST_F(RegistryTest, SecondRootManagerDestroysItselfAndLaunchIsCountedOnce) {
    auto* first = GameObject::Create("HLManager")->AddComponent<GameUtils::HLManager>();
    GameObject* second = GameObject::Create("HLManager2");
    // The component destroys its own object while being added, so the raw pointer must not be used
    // afterwards. The Ref reads empty once the object is gone.
    Ref<GameObject> ref(second);
    second->AddComponent<GameUtils::HLManager>();
    EXPECT_FALSE(ref);
    EXPECT_EQ(GameUtils::HLManager::instance.get(), first);
    EXPECT_EQ(PlayerPrefs::GetInt("HL_PLAYER_LAUNCH_COUNT"), 1);
    EXPECT_TRUE(first->gameObject()->survivesSceneChange());
    EXPECT_TRUE(Logged("HLManager : Initialize !"));
}
