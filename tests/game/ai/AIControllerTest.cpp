// The navigation AI of civilians, cops and follower zombies, on small scenes built in code: a flat
// ground box baked into a navigation mesh, a map with paths, a player with a leader and a horde
// container, and figures made of an agent, an animator, a body and the AI.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/characters/AIController.h"
#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/core/GlobalState.h"
#include "game/level/CharacterStat.h"
#include "game/level/CheckTargets.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "game/level/Unit.h"
#include "game/physics/RagdollHelper.h"
#include "platform/animation/Animator.h"
#include "platform/core/Random.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "tests/support/TestSupport.h"

using namespace platform;
using namespace Hollin;
using States = AIController::States;

namespace {

constexpr float kStep = 0.02f;

float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Prey that records its bites; a bite infects it, as a figure's death does.
class TestPrey : public Unit {
    PLATFORM_REFLECT(TestPrey, Unit)
public:
    int bites = 0;
    void Die(Transform*) override {
        ++bites;
        isInfected = true;
    }
};
PLATFORM_DEFINE_TYPE(TestPrey)
void TestPrey::Reflect(TypeBuilder<TestPrey>& t) { t.Field("bites", &TestPrey::bites); }

// Writes a reference field by its reflected name, as a scene file would.
void SetRefField(Object& owner, const TypeInfo& type, const std::string& field, Object* value) {
    struct Direct : ReadContext {
        Object* value;
        explicit Direct(Object* v) : ReadContext("test"), value(v) {}
        void ResolveLater(RefBase& ref, const Json&, const TypeInfo&) override { ref.SetObject(value); }
    } ctx(value);
    const FieldInfo* f = type.FindField(field);
    ASSERT_NE(f, nullptr) << field;
    f->read(&owner, Json("ref"), ctx);
}

class AITest : public ::testing::Test {
protected:
    test_support::LogCapture log;
    std::unique_ptr<Engine> engine;
    Game* game = nullptr;
    Map* map = nullptr;
    Player* player = nullptr;
    CheckTargets* checker = nullptr;
    Controller* leader = nullptr;

    void SetUp() override {
        ResetGlobalState();
        Random::Seed(7);
        engine = std::make_unique<Engine>();
        GameObject* ground = GameObject::Create("Ground");
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->SetSize({60, 1, 60});
        NavMeshBuilder::BakeFromScene(ground);

        // The services stay inactive: the AI reads them, their own lifecycles do not run.
        GameObject* g = GameObject::Create("Game");
        g->SetActive(false);
        game = g->AddComponent<Game>();
        HLBehaviour::GAME = game;
        GameObject* m = GameObject::Create("Map", g->transform());
        map = m->AddComponent<Map>();
        map->aISpots = GameObject::Create("Paths", m->transform())->transform();
        game->SetMap(map);
        GameObject* p = GameObject::Create("Player");
        p->SetActive(false);
        player = p->AddComponent<Player>();
        player->zombiesParent = GameObject::Create("Horde")->transform();
        checker = GameObject::Create("Checker", p->transform())->AddComponent<CheckTargets>();
        player->checker = checker;
        HLBehaviour::PLAYER = player;
    }
    void TearDown() override {
        engine.reset();
        ResetGlobalState();
    }

    void Run(float seconds) {
        for (float t = 0; t < seconds; t += kStep) engine->Frame(kStep);
    }
    bool RunUntil(float seconds, const std::function<bool()>& done) {
        for (float t = 0; t < seconds; t += kStep) {
            engine->Frame(kStep);
            if (done()) return true;
        }
        return false;
    }

    // A path of the map through `points`.
    void AddPath(const std::vector<Vector3>& points) {
        Transform* path = GameObject::Create("Path", map->aISpots.get())->transform();
        for (const Vector3& at : points) GameObject::Create("Point", path)->transform()->SetPosition(at);
    }

    // Horde members (plain objects) so that the range is members / 15.
    void SetHordeSize(int n) {
        while (player->zombiesParent->childCount() < n) GameObject::Create("Member", player->zombiesParent.get());
    }

    static Animator* AddAnimator(GameObject* go) {
        auto* a = go->AddComponent<Animator>();
        using T = AnimatorControllerParameterType;
        for (const char* f : {"IdleAnim", "RunAnim", "AttackAnim"}) a->parameters.push_back({f, T::Float});
        a->parameters.push_back({"Moving", T::Bool});
        a->parameters.push_back({"Attack", T::Trigger});
        for (const char* name : {"Idle", "Attack"}) {
            AnimatorState state;
            state.name = name;
            a->states.push_back(state);
        }
        return a;
    }

    // A figure: agent, animator, body (a Controller with the given flags) and the AI, at `at`.
    AIController* Figure(const std::string& name, const Vector3& at, bool zombie = false) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        auto* agent = go->AddComponent<NavMeshAgent>();
        agent->SetStoppingDistance(0.5f);
        agent->SetRadius(0.35f);
        agent->SetAcceleration(30);
        agent->SetAngularSpeed(720);
        AddAnimator(go);
        auto* c = go->AddComponent<Controller>();
        c->isAlive = true;
        c->isZombie = zombie;
        c->isInfected = zombie;
        return go->AddComponent<AIController>();
    }

    // The leader: a zombie body without agent or AI, made the player's leader.
    Controller* MakeLeader(const Vector3& at) {
        GameObject* go = GameObject::Create("Leader", player->zombiesParent.get());
        go->transform()->SetPosition(at);
        AddAnimator(go);
        go->AddComponent<CharacterStat>();
        leader = go->AddComponent<Controller>();
        leader->isAlive = leader->isZombie = leader->isInfected = true;
        SetRefField(*player, Player::StaticType(), "_leader", leader);
        return leader;
    }

    TestPrey* Prey(const Vector3& at, bool listed = true) {
        GameObject* go = GameObject::Create("Prey");
        go->transform()->SetPosition(at);
        auto* prey = go->AddComponent<TestPrey>();
        prey->isAlive = true;
        if (listed) checker->targets.emplace_back(go->transform());
        return prey;
    }

    static Animator* Anim(AIController* ai) { return ai->GetComponent<Animator>(); }
    static Vector3 Pos(Component* c) { return c->transform()->position(); }
};

}  // namespace

TEST(AIStates, HaveTheirNumbers) {
    struct Row {
        States state;
        int number;
        const char* name;
    };
    const Row table[] = {{States::None, 0, "None"},     {States::Idle, 1, "Idle"}, {States::Move, 2, "Move"},
                         {States::Follow, 3, "Follow"}, {States::Hunt, 4, "Hunt"}, {States::Patroling, 5, "Patroling"}};
    for (const Row& r : table) {
        EXPECT_EQ(static_cast<int>(r.state), r.number);
        EXPECT_STREQ(EnumNames<States>::names[r.number], r.name);
    }
}

TEST_F(AITest, CreationSetsWalkingSpeedCooldownAndIdle) {
    AIController* ai = Figure("Civilian", {0, 0, 0});
    EXPECT_EQ(ai->state(), States::Idle);
    EXPECT_FLOAT_EQ(ai->agent()->speed(), AIController::WALK_SPEED);
    EXPECT_FALSE(ai->agent()->autoBraking());
    EXPECT_GE(ai->attackCooldown(), 0.5f);
    EXPECT_LE(ai->attackCooldown(), 1.0f);
    const float run = Anim(ai)->GetFloat("RunAnim");
    EXPECT_GE(run, 2.0f);
    EXPECT_LE(run, 5.0f);
    EXPECT_TRUE(ai->agent()->isOnNavMesh());
    EXPECT_TRUE(ai->IsOnActiveNavMesh());
}

// Walkers start after their placement point, go through the path in order, then on to point 0 of
// the next path, and from the last path back to path 0.
TEST_F(AITest, CivilianWalksItsPathInOrderAndWraps) {
    AddPath({{0, 0, 0}, {6, 0, 0}, {6, 0, 6}});
    AddPath({{-6, 0, 6}, {-6, 0, -2}});
    struct Case {
        int start;
        std::vector<std::pair<int, int>> order;  // (path, point index as walked) targets in turn
    };
    const Case cases[] = {
        {0, {{0, 1}, {0, 2}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}},
        // Placed at the last point: the next index wraps onto the path's own point 0 first.
        {2, {{0, 3}, {1, 0}, {1, 1}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("start after point " + std::to_string(c.start));
        Transform* startPoint = map->GetPointFromPath(0, c.start);
        AIController* ai = Figure("Walker", startPoint->position());
        ai->SetMove(0, c.start);
        EXPECT_EQ(ai->state(), States::Move);
        const float speed = ai->agent()->speed();
        EXPECT_GE(speed, 2.25f);
        EXPECT_LE(speed, 3.75f);

        std::vector<std::pair<int, int>> seen{{ai->pathIndex(), ai->spotIndex()}};
        bool reachedEach = true;
        RunUntil(60, [&] {
            std::pair<int, int> now{ai->pathIndex(), ai->spotIndex()};
            if (now != seen.back()) {
                // It moved on only once it stood at the point it was heading for.
                auto [p, s] = seen.back();
                reachedEach &= Flat(Pos(ai), map->GetPointFromPath(p, s)->position()) < 0.8f;
                seen.push_back(now);
            }
            return seen.size() >= c.order.size();
        });
        EXPECT_EQ(seen, c.order);
        EXPECT_TRUE(reachedEach);
        EXPECT_EQ(ai->state(), States::Move);
        ai->gameObject()->SetActive(false);
    }
}

// The leader frightens idle and walking civilians nearer than 3 x range; a standing one runs to
// point 0 of path 0, 1.25 times faster than a walk.
TEST_F(AITest, CivilianTakesFrightInsideThreeTimesTheRange) {
    AddPath({{10, 0, 10}, {10, 0, -10}});
    struct Case {
        int horde;
        float distance;
        bool afraid;
    };
    const Case cases[] = {{1, 2.9f, true}, {1, 3.1f, false}, {75, 14.9f, true}, {75, 15.1f, false}};
    MakeLeader({0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.horde) + " members at " + std::to_string(c.distance));
        SetHordeSize(c.horde);
        AIController* ai = Figure("Civilian", {c.distance, 0, 0});
        Run(0.1f);
        EXPECT_EQ(ai->isAfraid(), c.afraid);
        EXPECT_EQ(ai->state(), c.afraid ? States::Move : States::Idle);
        if (c.afraid) {
            EXPECT_FLOAT_EQ(Anim(ai)->GetFloat("RunAnim"), 6);
            EXPECT_EQ(ai->pathIndex(), 0);
            EXPECT_EQ(ai->spotIndex(), 0);
            EXPECT_LT(Flat(ai->agent()->destination(), {10, 0, 10}), 0.3f);
            EXPECT_GE(ai->agent()->speed(), 2.25f * 1.25f);
            EXPECT_LE(ai->agent()->speed(), 3.75f * 1.25f);
        }
        ai->gameObject()->SetActive(false);
    }
}

// Reaching a point while afraid: it cowers (Idle, "IdleAnim" 7) but walks on to the next point; with
// the leader still near it runs on at once; once the leader is gone it stays cowering.
TEST_F(AITest, FrightenedCivilianCowersAtPointsAndStopsWhenTheLeaderIsGone) {
    AddPath({{0, 0, 0}, {6, 0, 0}, {12, 0, 0}, {18, 0, 0}});
    MakeLeader({3, 0, 2});
    SetHordeSize(45);  // range 3: frightened within 9
    AIController* ai = Figure("Civilian", {0, 0, 0});
    ai->SetMove(0, 0);
    Run(0.1f);
    ASSERT_TRUE(ai->isAfraid());
    ASSERT_TRUE(RunUntil(10, [&] { return ai->state() == States::Idle; }));
    EXPECT_FLOAT_EQ(Anim(ai)->GetFloat("IdleAnim"), 7);
    EXPECT_EQ(ai->spotIndex(), 2);
    EXPECT_LT(Flat(ai->agent()->destination(), {12, 0, 0}), 0.3f) << "the next point stays its destination";
    engine->Frame(kStep);
    EXPECT_EQ(ai->state(), States::Move) << "the leader is still near";

    leader->transform()->SetPosition({-40, 0, 0});
    ASSERT_TRUE(RunUntil(10, [&] { return ai->state() == States::Idle; }));
    EXPECT_EQ(ai->spotIndex(), 3);
    ASSERT_TRUE(RunUntil(10, [&] { return Flat(Pos(ai), {18, 0, 0}) < 0.8f; })) << "walks on to that point";
    Run(2);
    EXPECT_EQ(ai->state(), States::Idle);
    EXPECT_TRUE(ai->isAfraid()) << "fear is never cleared";
}

TEST_F(AITest, FollowerRunsAfterTheLeaderAtItsOffset) {
    MakeLeader({0, 0, 0});
    AIController* ai = Figure("Zombie", {10, 0, 10}, true);
    ai->SetFollow();
    EXPECT_EQ(ai->state(), States::Follow);
    EXPECT_FLOAT_EQ(ai->agent()->speed(), 7.5f);
    const Vector3 offset = ai->randomOffset();
    EXPECT_LE(std::fabs(offset.x), 1.0f);
    EXPECT_LE(std::fabs(offset.z), 1.0f);
    EXPECT_EQ(offset.y, 0);
    ASSERT_TRUE(RunUntil(5, [&] { return Flat(Pos(ai), offset) < 0.8f; }));

    // A running leader is aimed at 3 units ahead; the path follows the leader every step.
    leader->transform()->SetPosition({-10, 0, 0});
    leader->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // facing +x
    leader->Move(90);
    engine->Frame(kStep);
    EXPECT_LT(Flat(ai->agent()->destination(), Vector3{-7, 0, 0} + offset), 0.3f);
    leader->Stop();
    engine->Frame(kStep);
    EXPECT_LT(Flat(ai->agent()->destination(), Vector3{-10, 0, 0} + offset), 0.3f);

    // The roller's speeds apply from the next entry into Follow.
    AIController::RUN_SPEED = 9;
    EXPECT_FLOAT_EQ(ai->agent()->speed(), 7.5f);
    ai->SetFollow();
    EXPECT_FLOAT_EQ(ai->agent()->speed(), 11.25f);
}

// Within 4 x range of the leader a follower takes prey within 2 x range, runs at it at HUNT_SPEED,
// bites it on reaching it and returns to following. Prey with an agent of its own (as civilians and
// cops have) is kept a radius apart by the crowd: the template's stopping distance must allow the bite.
TEST_F(AITest, FollowerHuntsPreyInsideRangeAndBitesIt) {
    MakeLeader({0, 0, 0});
    for (bool preyHasAgent : {false, true}) {
        SCOPED_TRACE(preyHasAgent ? "prey with an agent" : "prey without an agent");
        AIController* ai = Figure("Zombie", {2, 0, 0}, true);
        ai->agent()->SetRadius(0.3f);
        ai->SetFollow();
        TestPrey* prey = Prey({3.5f, 0, 0.5f});
        if (preyHasAgent) prey->gameObject()->AddComponent<NavMeshAgent>()->SetRadius(0.3f);
        ASSERT_TRUE(RunUntil(1.5f, [&] { return ai->state() == States::Hunt; }));
        EXPECT_EQ(ai->target(), prey);
        EXPECT_FLOAT_EQ(ai->agent()->speed(), 9.0f);
        ASSERT_TRUE(RunUntil(3, [&] { return prey->bites > 0; }));
        EXPECT_EQ(prey->bites, 1);
        EXPECT_EQ(ai->state(), States::Follow);
        EXPECT_EQ(ai->target(), nullptr);
        EXPECT_TRUE(Anim(ai)->GetBool("Attack"));
        const float attack = Anim(ai)->GetFloat("AttackAnim");
        EXPECT_GE(attack, 0.0f);
        EXPECT_LE(attack, 1.0f);
        Run(1.5f);
        EXPECT_EQ(prey->bites, 1) << "an infected target is not bitten again";
        ai->gameObject()->SetActive(false);
        prey->gameObject()->SetActive(false);
        checker->Reset();
    }
}

TEST_F(AITest, FollowerIgnoresPreyOutsideItsRanges) {
    struct Case {
        Vector3 follower, prey;
        const char* why;
    };
    const Case cases[] = {
        {{4.5f, 0, 0}, {5.0f, 0, 0}, "follower 4.5 from the leader at range 1"},
        {{2, 0, 0}, {4.3f, 0, 0}, "prey 2.3 from the follower at range 1"},
    };
    MakeLeader({0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The follower is kept in place so that distances hold.
        AIController* ai = Figure("Zombie", c.follower, true);
        ai->SetFollow();
        ai->agent()->SetIsStopped(true);
        TestPrey* prey = Prey(c.prey);
        for (int i = 0; i < 100; ++i) {
            engine->Frame(kStep);
            ai->transform()->SetPosition(c.follower);
            EXPECT_NE(ai->state(), States::Hunt);
        }
        EXPECT_EQ(prey->bites, 0);
        ai->gameObject()->SetActive(false);
        checker->Reset();
    }
}

// A target turned by someone else is dropped: the next one is taken, or the follower follows again.
TEST_F(AITest, HunterDropsATargetThatIsNoLongerPrey) {
    MakeLeader({0, 0, 0});
    AIController* ai = Figure("Zombie", {-1, 0, 0}, true);
    ai->SetFollow();
    TestPrey* first = Prey({0, 0, 1});
    ASSERT_TRUE(RunUntil(1.5f, [&] { return ai->target() == first; }));
    ai->agent()->SetIsStopped(true);
    ai->agent()->SetStoppingDistance(0);  // keeps it from biting during the test

    // The target list is not filtered: the next prey is taken when it is nearer than the infected one.
    TestPrey* second = Prey(Pos(ai) + Vector3{-0.5f, 0, 0.8f});
    first->isInfected = true;
    engine->Frame(kStep);
    EXPECT_NE(ai->target(), first);
    ASSERT_TRUE(RunUntil(1.5f, [&] { return ai->target() == second; })) << "taken at the next search";
    EXPECT_EQ(ai->state(), States::Hunt);

    // A target that dies without turning (a broken object) is dropped too, instead of being chased forever.
    second->isAlive = false;
    ASSERT_TRUE(RunUntil(1.5f, [&] { return ai->target() != second; }));
    EXPECT_EQ(ai->target(), nullptr);
    EXPECT_EQ(ai->state(), States::Follow);
}

// A cop turns toward the nearest infected figure within 10.5 of its muzzle and takes the leader
// as target when its target is farther.
TEST_F(AITest, CopFacesTheNearestInfectedAndSwitchesToTheLeaderWhenFar) {
    MakeLeader({-20, 0, -20});
    game->SetState(Game::States::Playing);  // cops watch only during play
    AIController* cop = Figure("Cop", {0, 0, 0});
    cop->SetCop();
    EXPECT_TRUE(cop->GetIsCop());
    EXPECT_EQ(cop->state(), States::Patroling);
    EXPECT_FLOAT_EQ(Anim(cop)->GetFloat("IdleAnim"), 6);
    EXPECT_FLOAT_EQ(Anim(cop)->GetFloat("AttackAnim"), 2);

    // No infected figure: it keeps searching, once per cooldown, and does nothing else.
    const Quaternion start = cop->transform()->rotation();
    std::vector<float> searches;
    for (int i = 0; i < 150; ++i) {
        engine->Frame(kStep);
        if (searches.empty() || cop->attackTimer() != searches.back()) searches.push_back(cop->attackTimer());
    }
    EXPECT_GE(searches.size(), 3u);
    EXPECT_EQ(cop->target(), nullptr);
    EXPECT_LT(Quaternion::Angle(start, cop->transform()->rotation()), 0.01f);

    GameObject* near = GameObject::Create("Near");
    near->transform()->SetPosition({10, 0, 0});
    near->AddComponent<TestPrey>()->isInfected = true;
    GameObject* farther = GameObject::Create("Farther");
    farther->transform()->SetPosition({0, 0, -10.2f});
    farther->AddComponent<TestPrey>()->isInfected = true;
    map->AddZombie(farther->transform());
    map->AddZombie(near->transform());
    ASSERT_TRUE(RunUntil(1.5f, [&] { return cop->target() != nullptr; }));
    EXPECT_EQ(cop->target(), near->GetComponent<Unit>());
    Run(2);
    EXPECT_GT(Vector3::Dot(cop->transform()->forward(), Vector3{1, 0, 0}), 0.99f) << "faces the target at 10";

    near->transform()->SetPosition({11, 0, 0});
    engine->Frame(kStep);
    EXPECT_EQ(cop->target(), static_cast<Unit*>(leader)) << "a target at 11 is given up for the leader";
    const Quaternion waiting = cop->transform()->rotation();
    Run(0.5f);
    EXPECT_LT(Quaternion::Angle(waiting, cop->transform()->rotation()), 0.01f) << "waits for the leader unturned";
}

// A dead target sends the cop back to its watch, keeping the target until its object is gone.
TEST_F(AITest, CopRestartsItsWatchWhenItsTargetDies) {
    MakeLeader({-20, 0, -20});
    game->SetState(Game::States::Playing);  // cops watch only during play
    AIController* cop = Figure("Cop", {0, 0, 0});
    cop->SetCop();
    GameObject* zombie = GameObject::Create("Zombie");
    zombie->transform()->SetPosition({0, 0, 5});
    auto* unit = zombie->AddComponent<TestPrey>();
    unit->isInfected = unit->isAlive = true;
    map->AddZombie(zombie->transform());
    ASSERT_TRUE(RunUntil(1.5f, [&] { return cop->target() == unit; }));
    Anim(cop)->SetFloat("IdleAnim", 0);
    unit->isAlive = false;
    engine->Frame(kStep);
    EXPECT_FLOAT_EQ(Anim(cop)->GetFloat("IdleAnim"), 6) << "the watch was restarted";
    EXPECT_EQ(cop->state(), States::Patroling);
    EXPECT_EQ(cop->target(), unit);
    zombie->scene()->Destroy(zombie);
    Run(1.5f);
    EXPECT_EQ(cop->target(), nullptr) << "the only infected figure is gone";
}

TEST_F(AITest, SleepingCopNeverTurns) {
    MakeLeader({2, 0, 2});
    game->SetState(Game::States::Playing);  // cops watch only during play
    AIController* cop = Figure("Cop", {0, 0, 0});
    cop->SetCop();
    cop->SetAsleep();
    EXPECT_EQ(cop->state(), States::None);
    GameObject* zombie = GameObject::Create("Zombie");
    zombie->transform()->SetPosition({5, 0, 0});
    zombie->AddComponent<TestPrey>()->isInfected = true;
    map->AddZombie(zombie->transform());
    const Quaternion start = cop->transform()->rotation();
    Run(3);
    EXPECT_EQ(cop->state(), States::None);
    EXPECT_EQ(cop->target(), nullptr);
    EXPECT_FALSE(cop->isAfraid());
    EXPECT_LT(Quaternion::Angle(start, cop->transform()->rotation()), 0.01f);
}

// Off the mesh the AI retries with a radius growing by 0.25 every 0.25 s; decisions wait meanwhile.
TEST_F(AITest, LaunchRetriesWithAGrowingRadiusUntilTheMeshIsInReach) {
    AddPath({{0, 0, 0}, {5, 0, 0}});
    // Beyond the reach within which an enabled agent places itself: about 4 units from the mesh's edge.
    AIController* ai = Figure("Civilian", {33.6f, 0, 0});
    ai->SetMove(0, 0);
    EXPECT_FALSE(ai->IsOnActiveNavMesh());
    EXPECT_EQ(ai->spotIndex(), 1);
    float placedAt = -1;
    RunUntil(5, [&] {
        if (ai->IsOnActiveNavMesh()) placedAt = Time::time;
        return placedAt >= 0;
    });
    ASSERT_GE(placedAt, 0) << "never placed";
    EXPECT_GT(placedAt, 3.0f) << "a radius of more than 3.5 is needed";
    EXPECT_LT(placedAt, 4.6f);
    EXPECT_LT(Pos(ai).x, 30.0f);
}

// Stop takes the agent off; only LaunchAI (at landing, at the start of play) puts it back. The game's
// other state changes leave it as it is.
TEST_F(AITest, StopSuspendsDecisionsUntilRelaunched) {
    MakeLeader({0, 0, 0});
    AIController* ai = Figure("Zombie", {6, 0, 0}, true);
    ai->SetFollow();
    Run(0.2f);
    ai->Stop();
    EXPECT_FALSE(ai->agent()->enabled());
    EXPECT_FALSE(ai->IsOnActiveNavMesh());
    const Vector3 at = Pos(ai);
    for (Game::States s : {Game::States::Home, Game::States::Lose, Game::States::Win}) {
        game->onStateChanged.Invoke(s);
        Run(0.2f);
        EXPECT_FALSE(ai->agent()->enabled()) << static_cast<int>(s);
    }
    EXPECT_LT(Flat(Pos(ai), at), 0.01f);

    game->onStateChanged.Invoke(Game::States::Playing);
    EXPECT_TRUE(ai->agent()->enabled());
    EXPECT_FALSE(ai->agent()->isStopped());
    ASSERT_TRUE(RunUntil(3, [&] { return Flat(Pos(ai), ai->randomOffset()) < 0.8f; }));
}

// A destination beyond the mesh's edge is replaced by the end of the partial path; a point with no
// mesh near it leaves the figure without a path.
TEST_F(AITest, UnreachableDestinationsArePartialOrNothing) {
    GameObject* island = GameObject::Create("Island");
    island->transform()->SetPosition({60, -0.5f, 0});
    island->AddComponent<BoxCollider>()->SetSize({10, 1, 10});
    NavMeshBuilder::BakeFromScene(nullptr);
    AIController* ai = Figure("Zombie", {0, 0, 0}, true);
    ai->SetDestination({60, 0, 0});
    EXPECT_GT(ai->agent()->destination().x, 25.0f);
    EXPECT_LT(ai->agent()->destination().x, 30.5f);
    ASSERT_TRUE(RunUntil(10, [&] { return Pos(ai).x > 28; }));

    ai->SetDestination({0, 40, 200});
    EXPECT_FALSE(ai->agent()->hasPath());
}

TEST_F(AITest, FigureWithoutAgentIsReportedAndStands) {
    GameObject* go = GameObject::Create("Broken");
    AddAnimator(go);
    auto* ai = go->AddComponent<AIController>();
    ai->SetMove(0, 0);
    ai->SetFollow();
    ai->LaunchAI(1);
    Run(0.2f);
    bool logged = false;
    for (const auto& l : log.At(LogLevel::Error)) logged |= l.text.find("'Broken'") != std::string::npos;
    EXPECT_TRUE(logged);
}

