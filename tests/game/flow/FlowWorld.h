/*
 * Builds a fresh engine for each test and wires the game objects together by hand, storing the
 * game, player and resource manager in the static HLBehaviour pointers through which game code
 * finds them. Setup enters Home, runs one frame and only then hangs an empty map under Game. A
 * test fills in the map's amounts and spots, calls InstantiateCivilian itself, and reads the
 * outcome through the spawned figures, the menu and the captured log. Time passes only when a test
 * steps frames, so delays can be checked to within a few frames.
 */
#pragma once
// A small level built in code: Game with its trash, a player with its check sphere, the in-game menu
// with the cop counter, a resource manager holding figure templates, and a map under Game with a
// ground box, paths, spots and a player position.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/bonuses/BonusBehaviour.h"
#include "game/characters/AIController.h"
#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/core/GlobalState.h"
#include "game/core/MenuGame.h"
#include "game/level/CharacterStat.h"
#include "game/level/CheckTargets.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "game/core/ResourcesManager.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/core/Random.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/Text.h"
#include "tests/support/TestSupport.h"

namespace flow_test {

using namespace platform;
using namespace Hollin;

// The plain pointers do not own anything: the objects live in the engine's scene or template store
// and are gone once TearDown resets the engine. A test that destroys the map must not use `map`
// afterwards.
class FlowWorld : public ::testing::Test {
protected:
    test_support::LogCapture log;
    test_support::TempDir dir;
    std::unique_ptr<Engine> engine;
    Game* game = nullptr;
    Map* map = nullptr;
    Player* player = nullptr;
    CheckTargets* checker = nullptr;
    MenuGame* menuGame = nullptr;
    ResourcesManager* resources = nullptr;
    GameObject* civilianTemplate = nullptr;
    GameObject* copTemplate = nullptr;

    void SetUp() override {
        ResetGlobalState();
        // A fixed seed makes the random start points and the scatter the same on every run.
        Random::Seed(3);
        engine = std::make_unique<Engine>();
        InstallTweens(*engine);
        InstallAnimation(*engine);

        // Needs the engine, whose store holds the templates, and must come before the prefab table
        // below that points to them.
        civilianTemplate = Figure("Civilian");
        copTemplate = Figure("Cop");
        GameObject* r = GameObject::Create("ResourcesManager");
        r->SetActive(false);  // holds the templates; it loads nothing
        resources = r->AddComponent<ResourcesManager>();
        // Filled by hand under the names by which the figures are looked up, in place of loading
        // them from files.
        resources->prefabs = {{"Civilian", civilianTemplate}, {"Cop", copTemplate}};
        HLBehaviour::RESOURCESMANAGER = resources;

        GameObject* g = GameObject::Create("Game");
        game = g->AddComponent<Game>();
        HLBehaviour::GAME = game;

        GameObject* p = GameObject::Create("Player");
        GameObject* c = GameObject::Create("Checker", p->transform());
        c->AddComponent<SphereCollider>()->SetIsTrigger(true);
        checker = c->AddComponent<CheckTargets>();
        p->AddComponent<BonusBehaviour>();
        player = p->AddComponent<Player>();
        // The link is set directly, so a test can write `checker->targets` itself and choose what
        // the nearest-enemy query sees.
        player->checker = checker;
        HLBehaviour::PLAYER = player;

        GameObject* mg = GameObject::Create("MenuGame");
        menuGame = mg->AddComponent<MenuGame>();
        GameObject* counter = GameObject::Create("copUI", mg->transform());
        menuGame->copUI = counter->AddComponent<Text>();
        auto* anim = counter->AddComponent<Animator>();
        // Declared so that tests can read whether the counter's animation was asked for.
        anim->parameters.push_back({"Kill", AnimatorControllerParameterType::Trigger});
        menuGame->copUIAnimator = anim;
        game->menuGame = menuGame;

        // Entering Home now builds an empty trash (there is no map template to place); Game's own
        // first frame then finds the state already Home.
        game->SetState(Game::States::Home);
        engine->Frame(0.02f);
        map = NewMap();
    }
    void TearDown() override {
        // The engine goes first, so code that runs while its objects are destroyed still finds the
        // globals as the test left them.
        engine.reset();
        ResetGlobalState();
    }

    // A figure template in the engine's template store: agent, animator, body, status and AI.
    GameObject* Figure(const std::string& name) {
        // Made in the template store and not in the scene, so the template itself is not one of
        // the figures in play.
        GameObject* go = engine->templates().CreateGameObject(name);
        go->tag = "Enemy";
        go->AddComponent<NavMeshAgent>();
        auto* a = go->AddComponent<Animator>();
        using T = AnimatorControllerParameterType;
        // Only parameters are declared here, by name and type, so that the character code has
        // something to set; no animation graph is supplied.
        for (const char* f : {"IdleAnim", "RunAnim", "AttackAnim", "JumpAnim", "FallAnim"}) a->parameters.push_back({f, T::Float});
        for (const char* b : {"Moving", "Falling", "Flying", "Climbing"}) a->parameters.push_back({b, T::Bool});
        for (const char* t : {"Jump", "Attack"}) a->parameters.push_back({t, T::Trigger});
        auto* body = go->AddComponent<Controller>();
        body->isAlive = true;
        go->AddComponent<CharacterStat>();
        go->AddComponent<AIController>();
        return go;
    }

    // A map under Game: a 60 x 60 ground and empty spot parents.
    Map* NewMap() {
        GameObject* m = GameObject::Create("TestMap", game->transform());
        GameObject* ground = GameObject::Create("Ground", m->transform());
        // Half the box's height of 1 below zero, which puts its top face at y = 0, where the tests
        // place their points. It reaches 30 units from the centre along x and z.
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->SetSize({60, 1, 60});
        Map* result = m->AddComponent<Map>();
        result->aISpots = GameObject::Create("AISpots", m->transform())->transform();
        result->aIStationary = GameObject::Create("AIStationary", m->transform())->transform();
        result->copSpots = GameObject::Create("CopSpots", m->transform())->transform();
        result->playerPos = GameObject::Create("PlayerPos", m->transform())->transform();
        result->playerPos->SetPosition({0, 0, -20});
        // Makes the map known to Game as its current one; being a child of Game's transform is not
        // relied on for that.
        game->SetMap(result);
        return result;
    }
    // Each call adds one path, so a path's index is the order of the calls. An empty list is
    // allowed and makes a path without points.
    void AddPath(const std::vector<Vector3>& points) {
        Transform* path = GameObject::Create("Path", map->aISpots.get())->transform();
        for (const Vector3& at : points) GameObject::Create("Point", path)->transform()->SetPosition(at);
    }
    void AddSpot(Transform* parent, const Vector3& at) { GameObject::Create("Spot", parent)->transform()->SetPosition(at); }

    // The figures spawned under trash, in spawn order.
    std::vector<Controller*> Spawned() const {
        // Children of trash without a Controller are left out, so an index here counts figures and
        // not children.
        std::vector<Controller*> out;
        for (Transform* t : game->trash->children())
            if (auto* c = t->GetComponent<Controller>()) out.push_back(c);
        return out;
    }
    void Frames(int n) {
        // Each frame is 0.02 s, so 50 frames make one second.
        for (int i = 0; i < n; ++i) engine->Frame(0.02f);
    }
    // Matches any part of a message, at any of the three levels, so it does not tell a warning
    // from an error.
    bool Logged(const std::string& text) const {
        for (auto level : {LogLevel::Info, LogLevel::Warning, LogLevel::Error})
            for (const auto& l : log.At(level))
                if (l.text.find(text) != std::string::npos) return true;
        return false;
    }
};

}  // namespace flow_test
