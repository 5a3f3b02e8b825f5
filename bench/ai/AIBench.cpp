// The cost of a physics step of a chasing horde: every follower recomputes its path to the leader in
// every step. A 120 x 120 map with blocks of buildings; the leader runs a circle through the streets.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/characters/AIController.h"
#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/level/CharacterStat.h"
#include "game/level/CheckTargets.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "game/physics/RagdollHelper.h"
#include "platform/animation/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

using namespace platform;
using namespace Hollin;

namespace {

constexpr float kStep = 0.02f;

struct Horde {
    std::unique_ptr<Engine> engine;
    Controller* leader = nullptr;
    std::vector<AIController*> followers;
    float angle = 0;

    explicit Horde(int n) {
        Log::SetStderr(false);
        HLBehaviour::ClearRegistry();
        Random::Seed(1);
        engine = std::make_unique<Engine>();
        GameObject* level = GameObject::Create("Level");
        auto box = [&](Vector3 at, Vector3 size) {
            GameObject* go = GameObject::Create("Box", level->transform());
            go->transform()->SetPosition(at);
            go->AddComponent<BoxCollider>()->SetSize(size);
        };
        box({0, -0.5f, 0}, {120, 1, 120});
        // Blocks 10 x 10 with streets of 6 between them, leaving the middle open.
        for (int i = -3; i <= 3; ++i)
            for (int j = -3; j <= 3; ++j)
                if (std::abs(i) > 1 || std::abs(j) > 1) box({i * 16.0f, 1.5f, j * 16.0f}, {10, 3, 10});
        NavMeshBuilder::BakeFromScene(level);

        GameObject* g = GameObject::Create("Game");
        g->SetActive(false);
        Game* game = g->AddComponent<Game>();
        HLBehaviour::GAME = game;
        Map* map = GameObject::Create("Map", g->transform())->AddComponent<Map>();
        game->SetMap(map);
        GameObject* p = GameObject::Create("Player");
        p->SetActive(false);
        Player* player = p->AddComponent<Player>();
        player->zombiesParent = GameObject::Create("Horde")->transform();
        player->checker = GameObject::Create("Checker", p->transform())->AddComponent<CheckTargets>();
        HLBehaviour::PLAYER = player;

        GameObject* l = GameObject::Create("Leader", player->zombiesParent.get());
        l->AddComponent<CharacterStat>();
        leader = l->AddComponent<Controller>();
        leader->isAlive = leader->isZombie = leader->isInfected = true;
        // The player's leader, written through its reflected field as a scene file would.
        struct Direct : ReadContext {
            Object* value;
            explicit Direct(Object* v) : ReadContext("bench"), value(v) {}
            void ResolveLater(RefBase& ref, const Json&, const TypeInfo&) override { ref.SetObject(value); }
        } ctx(leader);
        Player::StaticType().FindField("_leader")->read(player, Json("leader"), ctx);
        MoveLeader();

        for (int i = 0; i < n; ++i) {
            GameObject* go = GameObject::Create("Zombie", player->zombiesParent.get());
            go->transform()->SetPosition({Random::Range(-8.0f, 8.0f), 0, Random::Range(-8.0f, 8.0f)});
            auto* agent = go->AddComponent<NavMeshAgent>();
            agent->SetStoppingDistance(0.5f);
            go->AddComponent<Animator>()->parameters = {{"Moving", AnimatorControllerParameterType::Bool},
                                                        {"RunAnim", AnimatorControllerParameterType::Float}};
            auto* c = go->AddComponent<Controller>();
            c->isAlive = c->isZombie = c->isInfected = true;
            auto* ai = go->AddComponent<AIController>();
            ai->SetFollow();
            followers.push_back(ai);
        }
        for (int i = 0; i < 25; ++i) Step();  // under way
    }
    ~Horde() { HLBehaviour::ClearRegistry(); }

    // The leader runs a circle of radius 24 (through the streets around the open middle).
    void MoveLeader() {
        angle += 0.006f;
        const Vector3 at{24 * std::cos(angle), 0, 24 * std::sin(angle)};
        leader->transform()->SetPositionAndRotation(at, Quaternion::LookRotation({-std::sin(angle), 0, std::cos(angle)}));
    }
    void Step() {
        MoveLeader();
        engine->Frame(kStep);
    }
};

// A whole physics step: the followers' decisions and path requests, then the crowd's update.
void HordeStep(benchmark::State& state) {
    Horde horde(static_cast<int>(state.range(0)));
    horde.leader->Move(0);
    for (auto _ : state) horde.Step();
    // How closely the horde keeps up with its leader (a sanity check that it really chases).
    double sum = 0;
    for (AIController* ai : horde.followers)
        sum += Vector3::Distance(ai->transform()->position(), horde.leader->transform()->position());
    state.counters["mean_distance"] = sum / static_cast<double>(horde.followers.size());
    state.counters["per_follower"] =
        benchmark::Counter(static_cast<double>(horde.followers.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
}
BENCHMARK(HordeStep)->Arg(30)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The AI's own share: every follower's decision of one step (its path computed and handed over),
// without the crowd's update.
void HordeDecisions(benchmark::State& state) {
    Horde horde(static_cast<int>(state.range(0)));
    horde.leader->Move(0);
    for (auto _ : state) {
        horde.MoveLeader();
        for (AIController* ai : horde.followers) ai->FixedUpdate();
    }
    state.counters["per_follower"] =
        benchmark::Counter(static_cast<double>(horde.followers.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
}
BENCHMARK(HordeDecisions)->Arg(30)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace


BENCHMARK_MAIN();
