// The scene side: baking from colliders, NavMesh queries, and NavMeshAgent components driven by the
// engine loop, alone and together with a Rigidbody.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/core/ReflectionCodecs.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

using namespace platform;

namespace {

constexpr float kStep = 0.02f;

float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A 40x40 ground box (top at y = 0) and a wall 12 long, 1 thick and 3 high across z = 0, baked.
class NavSceneTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so no scene objects or baked mesh are meant to
    // carry over, and the engine exists before SetUp creates anything.
    Engine engine;
    GameObject* level = nullptr;

    // This only builds the scene. The tests call the baker themselves, which lets one of them
    // query before there is a mesh and others add objects first.
    void SetUp() override {
        level = GameObject::Create("Level");
        // Positions are box centres: the ground is 1 high and centred at -0.5, so its top is at 0,
        // and the wall centred at 1.5 stands from 0 to 3.
        Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, level);
        Box("Wall", {0, 1.5f, 0}, {12, 3, 1}, level);
    }

    // The box gets no Rigidbody, so the baker treats it as static unless the caller adds one to
    // the returned object.
    GameObject* Box(const std::string& name, const Vector3& at, const Vector3& size, GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent ? parent->transform() : nullptr);
        go->transform()->SetPosition(at);
        go->AddComponent<BoxCollider>()->SetSize(size);
        return go;
    }

    // The position is set before the component is added, so the agent starts from there and not
    // from the origin. The object has no parent, which keeps it out of a bake rooted at the level.
    NavMeshAgent* Agent(const std::string& name, const Vector3& at) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        return go->AddComponent<NavMeshAgent>();
    }

    // Runs frames of one physics step each until `done` holds or `seconds` have passed.
    bool RunUntil(float seconds, const std::function<bool()>& done) {
        for (float t = 0; t < seconds; t += kStep) {
            engine.Frame(kStep);
            if (done()) return true;
        }
        return false;
    }
    void Run(float seconds) {
        RunUntil(seconds, [] { return false; });
    }
};

}  // namespace

TEST_F(NavSceneTest, BakesStaticCollidersOnly) {
    Box("Shed", {-8, 1, -8}, {3, 2, 3});                                  // static: covers its floor
    Box("Crate", {8, 1, -8}, {3, 2, 3})->AddComponent<Rigidbody>();       // moves: not baked
    Box("Sensor", {8, 1, 8}, {3, 2, 3})->GetComponent<BoxCollider>()->SetIsTrigger(true);
    // The four boxes stand in different corners of the ground, so what each one does to the floor
    // can be sampled without the others interfering.
    GameObject* hidden = Box("Hidden", {-8, 1, 8}, {3, 2, 3});
    hidden->SetActive(false);

    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, -5}, hit, 1, NavMesh::AllAreas)) << "no mesh before the bake";
    // A null root takes in the whole scene. The shed has no parent, so a bake rooted at the level
    // would have missed it.
    const NavMeshBakeReport report = NavMeshBuilder::BakeFromScene(nullptr);
    EXPECT_GT(report.polygons, 0);
    ASSERT_TRUE(NavMesh::active());

    // The open floor starts 1.5 from the shed's centre and its roof is 2 above, so within a radius
    // of 0.5 only floor under the shed could be found.
    EXPECT_FALSE(NavMesh::SamplePosition({-8, 0, -8}, hit, 0.5f, NavMesh::AllAreas)) << "floor under the shed";
    EXPECT_TRUE(NavMesh::SamplePosition({-8, 2, -8}, hit, 0.5f, NavMesh::AllAreas)) << "shed roof";
    // These are the places of the crate, the sensor and the hidden box. Floor found there shows
    // that none of the three was baked as an obstacle.
    for (const Vector3 p : {Vector3{8, 0, -8}, Vector3{8, 0, 8}, Vector3{-8, 0, 8}})
        EXPECT_TRUE(NavMesh::SamplePosition(p, hit, 0.5f, NavMesh::AllAreas)) << p.x << ", " << p.z;

    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    EXPECT_GE(path.corners().size(), 3u);  // around the wall

    // Nothing to bake is an error naming the root.
    GameObject* empty = GameObject::Create("Empty");
    // The object has no collider and no children, and the message must quote its name so that the
    // caller can find it in the scene.
    try {
        NavMeshBuilder::BakeFromScene(empty);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("'Empty'"), std::string::npos) << e.what();
    }
}

TEST_F(NavSceneTest, AgentWalksItsObjectAroundTheWallFacingWhereItGoes) {
    NavMeshBuilder::BakeFromScene(level);
    NavMeshAgent* agent = Agent("Zombie", {0, 0, -5});
    engine.Frame(kStep);
    ASSERT_TRUE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());

    ASSERT_TRUE(agent->SetDestination({0, 0, 5}));
    EXPECT_TRUE(agent->pathPending());
    engine.Frame(kStep);
    EXPECT_FALSE(agent->pathPending());
    EXPECT_TRUE(agent->hasPath());
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_GT(agent->remainingDistance(), 15.0f);

    Transform* t = agent->transform();
    bool faced = false;
    const bool arrived = RunUntil(15, [&] {
        const Vector3 p = t->position();
        EXPECT_FALSE(std::fabs(p.x) < 6 && std::fabs(p.z) < 0.5f) << "inside the wall at " << p.x << ", " << p.z;
        const Vector3 v = agent->velocity();
        // A dot product above 0.95 means facing within about 18 degrees of the motion. One such
        // frame is enough, because the object needs time to turn at corners, and slow frames are
        // skipped since their direction says little.
        if (v.Magnitude() > 3.0f) faced |= Vector3::Dot(t->forward(), v.Normalized()) > 0.95f;
        // Arrival is judged from the component's public state: the request must have been answered
        // before the remaining distance means anything.
        return !agent->pathPending() && agent->remainingDistance() < 0.06f;
    });
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(faced) << "the object never faced its direction of travel";
    EXPECT_LT(Flat(t->position(), {0, 0, 5}), 0.1f);
    EXPECT_NEAR(t->position().y, 0, 0.02f);

    // Setting the reflected destination field is a SetDestination.
    const FieldInfo* field = NavMeshAgent::StaticType().FindField("destination");
    ASSERT_NE(field, nullptr);
    // Reading a field needs a context, but three plain numbers hold no object reference, so there
    // is nothing to resolve and the override can stay empty.
    struct NoRefs : ReadContext {
        NoRefs() : ReadContext("test") {}
        void ResolveLater(RefBase&, const Json&, const TypeInfo&) override {}
    } ctx;
    // Nothing else asks for the new destination, so the walk that follows must have been started
    // by writing the field.
    field->read(agent, Json::array({8, 0, 8}), ctx);
    ASSERT_TRUE(RunUntil(15, [&] { return Flat(t->position(), {8, 0, 8}) < 0.1f; }));

    // The read-only state is reflected too, for the scene dump.
    for (const char* name : {"remainingDistance", "velocity", "steeringTarget", "pathPending", "isOnNavMesh", "hasPath",
                             "pathStatus", "speed", "acceleration", "angularSpeed", "stoppingDistance", "radius",
                             "autoBraking", "isStopped", "enabled"})
        EXPECT_NE(NavMeshAgent::StaticType().FindField(name), nullptr) << name;
}

TEST_F(NavSceneTest, AgentAndRigidbodyTakeTurnsMovingTheObject) {
    NavMeshBuilder::BakeFromScene(level);
    NavMeshAgent* agent = Agent("Zombie", {-5, 0, -5});
    GameObject* go = agent->gameObject();
    auto* rb = go->AddComponent<Rigidbody>();
    auto* capsule = go->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.35f);
    capsule->SetCenter({0, 1, 0});
    engine.Frame(kStep);
    EXPECT_FALSE(rb->isKinematic()) << "the agent drives the body by velocity: it stays dynamic";
    ASSERT_TRUE(agent->SetDestination({-5, 0, 5}));
    Run(0.5f);
    EXPECT_GT(go->transform()->position().z, -4.5f);
    EXPECT_NEAR(go->transform()->position().y, 0, 0.02f);
    // The starting value is deliberately not the expected height, so the 0 checked below has to
    // come from the call.
    float ground = -1;
    EXPECT_TRUE(agent->GroundHeight(ground)) << "standing on the mesh, the agent knows the ground under it";
    EXPECT_NEAR(ground, 0, 0.02f);

    EXPECT_GT(rb->velocity().z, 2.0f) << "moved by its velocity";
    // The body and the transform must agree after a frame. If they drifted apart, the object would
    // jump when control passes from one to the other.
    EXPECT_NEAR(rb->position().z, go->transform()->position().z, 1e-4f);

    // A jump: the agent lets go and the body takes over.
    agent->SetEnabled(false);
    EXPECT_FALSE(rb->isKinematic());
    EXPECT_FALSE(agent->GroundHeight(ground)) << "off the mesh, the ground must be found otherwise";
    // With gravity of 9.81 the rise after 0.3 seconds is about 6 * 0.3 - 0.44 = 1.36, above the
    // 1.0 asked for below. An agent still holding the object to the mesh would keep it near 0.
    rb->SetVelocity({0, 6, 0});
    Run(0.3f);
    const float airborne = go->transform()->position().y;
    EXPECT_GT(airborne, 1.0f) << "the body moved the object";
    // Landing far from where the agent left it: re-enabling places the agent on the nearest mesh point.
    rb->SetPosition({10, 0.8f, -8});
    // No frame runs between moving the body and the checks below, so enabling itself must take up
    // the body's new place and bring the object down from 0.8 to the surface.
    agent->SetEnabled(true);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->GroundHeight(ground));
    EXPECT_FALSE(rb->isKinematic());
    EXPECT_LT(Flat(go->transform()->position(), {10, 0, -8}), 1e-3f);
    EXPECT_NEAR(go->transform()->position().y, 0, 0.02f);
    // It goes on to where it was heading.
    ASSERT_TRUE(RunUntil(10, [&] { return Flat(go->transform()->position(), {-5, 0, 5}) < 0.15f; }));
    EXPECT_NEAR(go->transform()->position().y, 0, 0.02f);
}

TEST_F(NavSceneTest, MovingTheObjectWarpsTheAgent) {
    NavMeshBuilder::BakeFromScene(level);
    NavMeshAgent* agent = Agent("Zombie", {-5, 0, -5});
    engine.Frame(kStep);
    ASSERT_TRUE(agent->SetDestination({-5, 0, 5}));
    Run(0.3f);
    Transform* t = agent->transform();
    t->SetPosition({8, 0, -8});  // game code teleports it
    engine.Frame(kStep);
    // The tolerance is wider than for Warp because the frame that notices the move may also walk
    // the agent a little. The destination is kept, as the next run shows.
    EXPECT_LT(Flat(t->position(), {8, 0, -8}), 0.2f);
    ASSERT_TRUE(RunUntil(10, [&] { return Flat(t->position(), {-5, 0, 5}) < 0.15f; }));

    // Warp drops the path; a warp off the mesh is refused.
    ASSERT_TRUE(agent->Warp({3, 0, -3}));
    // Warp places the object within the call, with no frame in between.
    EXPECT_LT(Flat(t->position(), {3, 0, -3}), 1e-3f);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_FALSE(agent->Warp({100, 0, 100}));
    EXPECT_LT(Flat(t->position(), {3, 0, -3}), 1e-3f);
}

TEST_F(NavSceneTest, RebakingKeepsAgentsGoingAndBadSettingsNameTheObject) {
    NavMeshBuilder::BakeFromScene(level);
    NavMeshAgent* agent = Agent("Zombie", {-5, 0, -5});
    engine.Frame(kStep);
    ASSERT_TRUE(agent->SetDestination({5, 0, 5}));
    Run(0.5f);
    // A new obstacle appears and the level is baked again: the agent re-plans around it.
    Box("Barrier", {0, 1.5f, 3}, {40, 3, 1}, level);
    NavMeshBuilder::BakeFromScene(level);
    // This is asked before the next frame, so the bake itself has to move existing agents over to
    // the new mesh. The path is checked only after a frame, which gives the agent time to plan
    // again.
    EXPECT_TRUE(agent->isOnNavMesh());
    engine.Frame(kStep);
    EXPECT_TRUE(agent->hasPath());
    // The remaining distance runs to the end of the path and not to the requested point, so it
    // falls to nearly 0 even though the barrier keeps the agent from (5, 0, 5).
    ASSERT_TRUE(RunUntil(20, [&] { return !agent->pathPending() && agent->remainingDistance() < 0.06f; }));
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathPartial) << "the barrier spans the ground";
    EXPECT_LT(agent->transform()->position().z, 3.0f);

    try {
        agent->SetSpeed(-1);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        // The message has to name the object as well as the setting and its value, because a scene
        // may hold many agents.
        EXPECT_NE(std::string(e.what()).find("'Zombie': speed -1"), std::string::npos) << e.what();
    }
}
