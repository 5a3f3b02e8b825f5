// One physics step of a crowd: 300 characters standing on a level, each a dynamic movement capsule
// plus 11 kinematic ragdoll bones. Measured through the engine (scene components + PhysicsScene, and
// the bare PhysicsWorld server) and against Bullet stepping the same bodies directly, in the same run.
// The summary at the end prints the engine / Bullet ratio.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/AllocCounter.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

using namespace platform;

namespace {

// Times one physics step of the same crowd built three ways: from scene components, from
// PhysicsWorld bodies and from Bullet bodies. LevelMesh, CharacterSpot and kBones feed the three
// builds, so level, spots and capsule sizes agree. Each build runs its settling steps before the
// timed loop starts, so the plain cases measure a crowd at rest, while the animated ones turn the
// bones before each step. RatioReporter gathers the times in milliseconds as runs are reported,
// and its Summary must come after they have finished.
constexpr int kCharacters = 300;
constexpr float kDt = 0.02f;
// At 0.02 s a step this is 6 s of simulated time.
constexpr int kSettleSteps = 300;  // long enough for resting bodies (2 s still) and the bones on them to sleep
// Collisions between these two layers are switched off in the engine and server builds; Bullet
// gets the same effect from groups 2 and 4.
constexpr int kCharacterLayer = 9, kRagdollLayer = 11;

// A 60 x 60 m level of 1 m cells.
void LevelMesh(std::vector<Vector3>& verts, std::vector<int>& tris) {
    // Makes 61 x 61 = 3721 vertices and 7200 triangles. Indices count from 0, so both vectors must
    // come in empty.
    const int n = 60;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) verts.push_back({float(x) - 30.0f, 0.0f, float(z) - 30.0f});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // Vertices lie in rows of n + 1 along x. The first cell has a = 0, b = 1, c = 61 and d
            // = 62, giving triangles 0, 61, 62 and 0, 62, 1; both wind so that their normals point
            // up.
            int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            tris.insert(tris.end(), {a, c, d, a, d, b});
        }
}

// Fifteen rows of 20, from (-24, -22) for character 0 to (23.5, 20) for character 299, so the
// whole crowd stands inside the level's 30 m half width.
Vector3 CharacterSpot(int i) { return {float(i % 20) * 2.5f - 24.0f, 0.0f, float(i / 20) * 3.0f - 22.0f}; }

// Bones of one character relative to its root (feet): parent index, local offset, capsule radius, height.
struct Bone {
    // Index into kBones, or -1 for a bone that hangs from the character's root.
    int parent;
    Vector3 offset;
    // The height is the full one, round ends included; the Bullet build has to convert it.
    float radius, height;
};
// A parent must come before its children, because PosedBones and EngineCrowd look up the parent's
// result while walking the table once.
const Bone kBones[11] = {
    {-1, {0, 1.0f, 0}, 0.15f, 0.35f},    // hips
    {0, {0, 0.3f, 0}, 0.15f, 0.40f},     // spine
    {1, {0, 0.45f, 0}, 0.12f, 0.25f},    // head
    {1, {-0.25f, 0.3f, 0}, 0.06f, 0.30f}, {3, {-0.3f, 0, 0}, 0.05f, 0.28f},  // left arm
    {1, {0.25f, 0.3f, 0}, 0.06f, 0.30f},  {5, {0.3f, 0, 0}, 0.05f, 0.28f},   // right arm
    {0, {-0.12f, -0.1f, 0}, 0.08f, 0.45f}, {7, {0, -0.45f, 0}, 0.07f, 0.42f},  // left leg
    {0, {0.12f, -0.1f, 0}, 0.08f, 0.45f},  {9, {0, -0.45f, 0}, 0.07f, 0.42f},  // right leg
};

// Adds offsets up the parent chain, which is right only while no bone is turned. The head of
// character 0 is at 0.45 + 0.3 + 1.0 = 1.75 m above its spot.
Vector3 BoneWorld(int character, int bone) {
    Vector3 p = CharacterSpot(character);
    for (int b = bone; b >= 0; b = kBones[b].parent) p += kBones[b].offset;
    return p;
}

// Idle animation of frame f: every bone turns about its local x by the same small angle (degrees).
float IdleAngle(int frame) { return 5.0f * std::sin(0.1f * float(frame)); }

// World poses of one character's bones when every bone is turned by `degrees` (bones in parent order).
void PosedBones(int character, float degrees, btTransform out[11]) {
    // Bullet takes the angle in radians.
    btQuaternion turn(btVector3(1, 0, 0), degrees * 3.14159265f / 180.0f);
    Vector3 spot = CharacterSpot(character);
    btTransform root(btQuaternion::getIdentity(), btVector3(spot.x, spot.y, spot.z));
    for (int b = 0; b < 11; ++b) {
        // The parent's pose is already in out, since parents come first in kBones.
        const btTransform& parent = kBones[b].parent < 0 ? root : out[kBones[b].parent];
        const Vector3& o = kBones[b].offset;
        // The parent's turn swings the offset and then adds to the bone's own turn, so turns build
        // up down the chain: at 5 degrees the hips lean 5, the spine 10 and the head 15.
        out[b] = parent * btTransform(turn, btVector3(o.x, o.y, o.z));
    }
}

// ---------------------------------------------------------------- through the engine

struct EngineCrowd {
    Engine engine;
    // Indexed by character, then by bone in kBones order. The pointers are used to turn the bones
    // and own nothing.
    std::vector<std::vector<Transform*>> bones;

    EngineCrowd() {
        std::vector<Vector3> verts;
        std::vector<int> tris;
        LevelMesh(verts, tris);
        GameObject* level = GameObject::Create("Level");
        level->AddComponent<MeshCollider>()->SetMesh(verts, tris);
        // The bones sit inside or against their character's capsule, so without this the kinematic
        // bones would push the dynamic body about.
        Physics().world().SetLayerCollision(kCharacterLayer, kRagdollLayer, false);
        for (int i = 0; i < kCharacters; ++i) {
            GameObject* root = GameObject::Create("Character");
            root->layer = kCharacterLayer;
            root->transform()->SetPosition(CharacterSpot(i));
            auto* body = root->AddComponent<Rigidbody>();
            // Keeps the capsule upright; otherwise it could tip over.
            body->SetConstraints(RigidbodyConstraints::FreezeRotation);
            auto* capsule = root->AddComponent<CapsuleCollider>();
            // Half the height of 1.8, so the capsule's bottom is at the root's feet, on the level.
            capsule->SetCenter({0, 0.9f, 0});
            capsule->SetRadius(0.35f);
            capsule->SetHeight(1.8f);
            std::vector<Transform*> made;
            for (const Bone& b : kBones) {
                // made holds the bones built so far, so the parent is there already.
                Transform* parent = b.parent < 0 ? root->transform() : made[size_t(b.parent)];
                GameObject* go = GameObject::Create("Bone", parent);
                go->layer = kRagdollLayer;
                // Relative to the parent given to Create, so the offsets chain as in BoneWorld.
                go->transform()->SetLocalPosition(b.offset);
                go->AddComponent<Rigidbody>()->SetIsKinematic(true);
                auto* c = go->AddComponent<CapsuleCollider>();
                c->SetRadius(b.radius);
                c->SetHeight(b.height);
                made.push_back(go->transform());
            }
            bones.push_back(made);
        }
        for (int i = 0; i < kSettleSteps; ++i) Physics().FixedStep(kDt);
    }
    PhysicsScene& Physics() { return PhysicsScene::Instance(); }
};

void BM_EngineStep(benchmark::State& state) {
    // Building and settling happen here, before the timed loop.
    EngineCrowd crowd;
    PhysicsScene& physics = crowd.Physics();
    uint64_t allocations = 0;
    for (auto _ : state) {
        // Lives for a single step, so only what is allocated during that step goes into the total.
        bench_alloc::Scope counted(allocations);
        physics.FixedStep(kDt);
    }
    // The average per step; the test avoids dividing by zero when no iteration ran.
    state.counters["allocs"] = state.iterations() ? double(allocations) / double(state.iterations()) : 0;
}

// Idle animation: every bone of every character turns a little each step, so all 3300 kinematic
// bodies follow their transforms.
void BM_EngineStepAnimated(benchmark::State& state) {
    EngineCrowd crowd;
    PhysicsScene& physics = crowd.Physics();
    int frame = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();  // the animation pass is not physics
        // Counting up first makes the first step a real turn: 5 * sin(0.1) is about 0.5 degrees.
        // The swing repeats about every 63 steps.
        float angle = IdleAngle(++frame);
        for (auto& list : crowd.bones)
            for (Transform* t : list) t->SetLocalRotation(Quaternion::AngleAxis(angle, Vector3::right()));
        state.ResumeTiming();
        // Opened after the bones are turned, so allocations made by the animation pass are left
        // out.
        bench_alloc::Scope counted(allocations);
        physics.FixedStep(kDt);
    }
    state.counters["allocs"] = state.iterations() ? double(allocations) / double(state.iterations()) : 0;
}

// ---------------------------------------------------------------- the bare server

void BM_ServerStep(benchmark::State& state) {
    using namespace physics;
    PhysicsWorld world;
    // The same layer rule as in EngineCrowd, set here on the world itself.
    world.SetLayerCollision(kCharacterLayer, kRagdollLayer, false);
    std::vector<Vector3> verts;
    std::vector<int> tris;
    LevelMesh(verts, tris);
    BodyDesc sd;
    sd.type = BodyType::Static;
    BodyId level = world.CreateBody(sd);
    ShapeDesc md;
    md.type = ShapeType::Mesh;
    // One mesh, made from the triangles the other two builds use.
    md.mesh = world.CreateMesh(verts, tris);
    world.AddShape(level, md);
    for (int i = 0; i < kCharacters; ++i) {
        BodyDesc d;
        d.position = CharacterSpot(i);
        d.constraints = kFreezeRotation;
        BodyId b = world.CreateBody(d);
        ShapeDesc cap;
        cap.type = ShapeType::Capsule;
        // The same capsule as in EngineCrowd: raised by half its height, so that the body's
        // position is at the feet.
        cap.center = {0, 0.9f, 0};
        cap.radius = 0.35f;
        cap.height = 1.8f;
        cap.layer = kCharacterLayer;
        world.AddShape(b, cap);
        for (int k = 0; k < 11; ++k) {
            BodyDesc kd;
            kd.type = BodyType::Kinematic;
            // These bodies have no parent to follow, so each bone is placed by its world position.
            kd.position = BoneWorld(i, k);
            BodyId bone = world.CreateBody(kd);
            ShapeDesc bc;
            bc.type = ShapeType::Capsule;
            bc.radius = kBones[k].radius;
            bc.height = kBones[k].height;
            bc.layer = kRagdollLayer;
            world.AddShape(bone, bc);
        }
    }
    // Settles outside the timed loop, as the other builds do in their constructors.
    for (int i = 0; i < kSettleSteps; ++i) world.Step(kDt);
    for (auto _ : state) world.Step(kDt);
}

// ---------------------------------------------------------------- Bullet directly

struct BulletCrowd {
    // The world keeps pointers to the four objects above it, so they must be declared first:
    // members are destroyed in reverse order and the world has to go before them.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // The triangle array points into these two vectors instead of copying them, so they must
    // outlive the mesh shape and not be resized once it is built.
    std::vector<btScalar> vertexData;
    std::vector<int> indexData;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    // Declared after shapes, so bodies are destroyed before the shapes they point to.
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    // Points into bodies without owning them. Bone k of character c is at c * 11 + k.
    std::vector<btRigidBody*> kinematic;  // 11 per character, in bone order

    BulletCrowd() {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Sleeping bodies then skip the bounding box update, which Bullet would otherwise do for
        // the whole world in each step.
        world.setForceUpdateAllAabbs(false);
        std::vector<Vector3> verts;
        LevelMesh(verts, indexData);
        // Copied number by number into btScalar, which may be float or double, so the stride below
        // is taken from btScalar too.
        for (const Vector3& v : verts) vertexData.insert(vertexData.end(), {v.x, v.y, v.z});
        array = std::make_unique<btTriangleIndexVertexArray>(int(indexData.size() / 3), indexData.data(),
                                                             int(3 * sizeof(int)), int(verts.size()),
                                                             vertexData.data(), int(3 * sizeof(btScalar)));
        auto mesh = std::make_unique<btBvhTriangleMeshShape>(array.get(), true, true);
        // Mass 0 makes the level static. Group 1 with mask -1 accepts every group, though the
        // other body's mask must accept it as well.
        Add(mesh.get(), 0, btTransform::getIdentity(), 1, -1);
        shapes.push_back(std::move(mesh));
        // Characters (group 2) and bones (group 4) ignore each other; bones are kinematic.
        auto capsule = std::make_unique<btCapsuleShape>(0.35f, 1.8f - 0.7f);
        for (int i = 0; i < kCharacters; ++i) {
            Vector3 p = CharacterSpot(i);
            // One capsule shape serves all the characters. Bullet centres a shape on its body, so
            // the body is raised 0.9 m to put the feet on the level. Mask ~4 leaves out the bones.
            btRigidBody* rb = Add(capsule.get(), 1, btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y + 0.9f, p.z)),
                                  2, ~4);
            // Does what FreezeRotation does in the engine build.
            rb->setAngularFactor(btVector3(0, 0, 0));
            for (int k = 0; k < 11; ++k) {
                // Bullet's capsule height is the distance between the centres of the round ends,
                // so two radii come off: the spine's 0.40 becomes 0.10. The floor of 0 turns a
                // bone shorter than its own width into a sphere.
                auto bone = std::make_unique<btCapsuleShape>(kBones[k].radius,
                                                             std::max(0.0f, kBones[k].height - 2 * kBones[k].radius));
                Vector3 w = BoneWorld(i, k);
                btTransform t(btQuaternion::getIdentity(), btVector3(w.x, w.y, w.z));
                // Bones ignore characters and other bones alike.
                btRigidBody* kb = Add(bone.get(), 0, t, 4, ~(2 | 4), /*kinematic*/ true);
                kinematic.push_back(kb);
                shapes.push_back(std::move(bone));
            }
        }
        // Moving the pointer leaves the shape at the same address, so the bodies using it stay
        // valid.
        shapes.push_back(std::move(capsule));
        // With 0 substeps Bullet takes exactly one step of the given length, without saving up or
        // interpolating time.
        for (int i = 0; i < kSettleSteps; ++i) world.stepSimulation(kDt, 0, kDt);
    }
    // Bodies are destroyed before the world, so they must be taken out of it while both still
    // exist.
    ~BulletCrowd() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }

    btRigidBody* Add(btCollisionShape* shape, float mass, const btTransform& t, int group, int mask,
                     bool kinematic = false) {
        btVector3 inertia(0, 0, 0);
        // A body of mass 0 needs no inertia, so it stays zero.
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        // There is no motion state, so the start pose is given directly on the next line.
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
        ci.m_startWorldTransform = t;
        bodies.push_back(std::make_unique<btRigidBody>(ci));
        if (kinematic) {
            // A proper kinematic body: moving (so it sleeps when still and wakes when placed), not static.
            btRigidBody* b = bodies.back().get();
            // Mass 0 marked the body static. The flags must change before addRigidBody, which
            // leaves static bodies out of its list of moving ones and puts them to sleep.
            b->setCollisionFlags((b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                 btCollisionObject::CF_KINEMATIC_OBJECT);
        }
        world.addRigidBody(bodies.back().get(), group, mask);
        return bodies.back().get();
    }
};

void BM_BulletStep(benchmark::State& state) {
    BulletCrowd crowd;
    uint64_t allocations = 0;
    for (auto _ : state) {
        bench_alloc::Scope counted(allocations);
        // One step of kDt, as in the settling loop.
        crowd.world.stepSimulation(kDt, 0, kDt);
    }
    state.counters["allocs"] = state.iterations() ? double(allocations) / double(state.iterations()) : 0;
}

void BM_BulletStepAnimated(benchmark::State& state) {
    BulletCrowd crowd;
    int frame = 0;
    uint64_t allocations = 0;
    // Sized once for all 3300 bones, so the loop does not allocate for poses.
    std::vector<btTransform> poses(crowd.kinematic.size());
    for (auto _ : state) {
        state.PauseTiming();  // the same animation, composed outside the timing
        float angle = IdleAngle(++frame);
        // PosedBones writes 11 transforms from this address on, which is one character's share of
        // the array.
        for (int c = 0; c < kCharacters; ++c) PosedBones(c, angle, &poses[size_t(c) * 11]);
        state.ResumeTiming();
        bench_alloc::Scope counted(allocations);
        // Placing the bones is part of stepping them, as the engine's sync is.
        for (size_t i = 0; i < crowd.kinematic.size(); ++i) {
            crowd.kinematic[i]->setWorldTransform(poses[i]);
            // Forced, because a plain activate does nothing to a kinematic body. Left asleep, a
            // moved bone would keep its old bounding box.
            crowd.kinematic[i]->activate(true);
        }
        crowd.world.stepSimulation(kDt, 0, kDt);
    }
    state.counters["allocs"] = state.iterations() ? double(allocations) / double(state.iterations()) : 0;
}

// The same, with the bones' world poses composed from their local turns inside the timing, as the
// engine's sync must (it reads local transforms and composes them down each figure's hierarchy).
void BM_BulletStepAnimatedComposed(benchmark::State& state) {
    BulletCrowd crowd;
    int frame = 0;
    std::vector<btTransform> poses(crowd.kinematic.size());
    for (auto _ : state) {
        const float angle = IdleAngle(++frame);
        // Timing is not paused here, so composing the poses counts towards the step.
        for (int c = 0; c < kCharacters; ++c) PosedBones(c, angle, &poses[size_t(c) * 11]);
        for (size_t i = 0; i < crowd.kinematic.size(); ++i) {
            crowd.kinematic[i]->setWorldTransform(poses[i]);
            crowd.kinematic[i]->activate(true);
        }
        crowd.world.stepSimulation(kDt, 0, kDt);
    }
}

BENCHMARK(BM_EngineStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ServerStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BulletStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineStepAnimated)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BulletStepAnimated)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BulletStepAnimatedComposed)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Console output plus the ratios the physics budget is stated in.
// With --benchmark_repetitions the medians are compared.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // OO_None turns off colour and the tabular layout.
    RatioReporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            // Lets through plain runs and medians; the other aggregates, such as the mean and
            // deviation, are skipped.
            if (!median && !(r.run_type == Run::RT_Iteration && r.iterations > 0)) continue;
            std::string name = r.run_name.function_name;
            // A plain run counts only until a median for that name has arrived, so without
            // repetitions the run itself is used. The time is converted from the benchmark's unit
            // to milliseconds: 2500 us * 1e3 / 1e6 = 2.5 ms.
            if (median || !medians_.count(name))
                ms_[name] = r.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            if (median) medians_.insert(name);
        }
        // The base class still prints the usual rows.
        ConsoleReporter::ReportRuns(runs);
    }
    void Summary() const {
        auto ratio = [&](const char* engine, const char* bullet) {
            auto e = ms_.find(engine), b = ms_.find(bullet);
            // Prints no line when a filter left out either side, or when the Bullet time could not
            // be divided by.
            if (e == ms_.end() || b == ms_.end() || b->second <= 0) return;
            std::printf("%-24s %8.3f ms   %-30s %8.3f ms   ratio %.2f (target: ratio < 1.2)\n", engine,
                        e->second, bullet, b->second, e->second / b->second);
        };
        ratio("BM_EngineStep", "BM_BulletStep");
        ratio("BM_ServerStep", "BM_BulletStep");
        // The animated engine step is set against Bullet twice: first with the poses composed
        // outside the timing, then with that work included, as it is in the engine's own step.
        ratio("BM_EngineStepAnimated", "BM_BulletStepAnimated");
        ratio("BM_EngineStepAnimated", "BM_BulletStepAnimatedComposed");
    }

private:
    // Milliseconds by function name, without suffixes such as the minimum time.
    std::map<std::string, double> ms_;
    // Names whose entry in ms_ is already a median and must not be replaced by a plain run.
    std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Has to follow the run, which is what fills the reporter's times.
    reporter.Summary();
    benchmark::Shutdown();
    return 0;
}
