// The physics components in a live scene driven frame by frame: bodies, colliders, joints, queries
// and the contact / trigger callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Scene.h"

using namespace platform;

namespace {

// Writes every physics callback it receives as "<own name>:<event>:<other collider's object>".
class Recorder : public Behaviour {
    PLATFORM_REFLECT(Recorder, Behaviour)
public:
    std::vector<std::string> log;
    Collision last;
    // When set, OnCollisionEnter destroys the other object at once.
    bool destroyOther = false;

    void OnCollisionEnter(const Collision& c) override {
        Note("Enter", c.gameObject);
        last = c;
        if (destroyOther) Engine::ActiveScene().DestroyImmediate(c.gameObject);
    }
    void OnCollisionStay(const Collision& c) override { Note("Stay", c.gameObject); }
    void OnCollisionExit(const Collision& c) override { Note("Exit", c.gameObject); }
    void OnTriggerEnter(Collider* other) override { Note("TriggerEnter", other->gameObject()); }
    void OnTriggerExit(Collider* other) override { Note("TriggerExit", other->gameObject()); }

    int Count(const std::string& entry) const {
        int n = 0;
        for (const auto& e : log) n += e == entry;
        return n;
    }

private:
    void Note(const char* what, const GameObject* other) { log.push_back(name() + ":" + what + ":" + other->name); }
};
PLATFORM_DEFINE_TYPE(Recorder)
void Recorder::Reflect(TypeBuilder<Recorder>&) {}

// Moves its body `step` along x in every physics step, as a steered character does.
class Mover : public Behaviour {
    PLATFORM_REFLECT(Mover, Behaviour)
public:
    float step = 0.1f;
    void FixedUpdate() override {
        auto* rb = GetComponent<Rigidbody>();
        rb->MovePosition(rb->position() + Vector3{step, 0, 0});
    }
};
PLATFORM_DEFINE_TYPE(Mover)
void Mover::Reflect(TypeBuilder<Mover>&) {}

// Walks its body along +x and turns it about the vertical through position and rotation moves, one
// per physics step, and grows the object's scale as it goes when `grow` is set.
class Walker : public Behaviour {
    PLATFORM_REFLECT(Walker, Behaviour)
public:
    bool grow = false;
    void FixedUpdate() override {
        auto* rb = GetComponent<Rigidbody>();
        rb->MovePosition(rb->position() + Vector3(0.1f, 0, 0));
        rb->MoveRotation(rb->rotation() * Quaternion::Euler(0, 3, 0));
        if (grow) transform()->SetLocalScale(transform()->localScale() * 1.01f);
    }
};
PLATFORM_DEFINE_TYPE(Walker)
void Walker::Reflect(TypeBuilder<Walker>&) {}

class PhysicsSceneTest : public ::testing::Test {
protected:
    Engine engine;
    GameObject* ground = nullptr;

    void SetUp() override {
        // A 20 x 1 x 20 static box whose top is at y = 0, on the "Ground" layer.
        ground = Object("Ground", {0, -0.5f, 0});
        ground->layer = LayerMask::NameToLayer("Ground");
        ground->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
    }

    GameObject* Object(const std::string& name, const Vector3& at, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        go->transform()->SetPosition(at);
        return go;
    }

    GameObject* Ball(const std::string& name, const Vector3& at, float radius = 0.5f, bool kinematic = false) {
        GameObject* go = Object(name, at);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetIsKinematic(kinematic);
        go->AddComponent<SphereCollider>()->SetRadius(radius);
        return go;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0.02f);
    }
};

}  // namespace

TEST_F(PhysicsSceneTest, BodyFallsOntoTheGroundWithEnterThenStayOnBothSides) {
    GameObject* ball = Ball("Ball", {0, 3, 0});
    auto* onBall = ball->AddComponent<Recorder>();
    auto* onGround = ground->AddComponent<Recorder>();
    Frames(100);

    ASSERT_FALSE(onBall->log.empty());
    EXPECT_EQ(onBall->log.front(), "Ball:Enter:Ground");
    EXPECT_EQ(onBall->Count("Ball:Enter:Ground"), 1);
    EXPECT_GT(onBall->Count("Ball:Stay:Ground"), 20);
    EXPECT_EQ(onBall->log.back(), "Ball:Stay:Ground");
    EXPECT_EQ(onGround->log.front(), "Ground:Enter:Ball") << "static geometry hears it too";

    // The first contact as the ball saw it: the ground pushes up, and came at it from below.
    const Collision& c = onBall->last;
    EXPECT_EQ(c.collider, ground->GetComponent<BoxCollider>());
    EXPECT_EQ(c.rigidbody, nullptr);
    ASSERT_GE(c.contactCount(), 1);
    EXPECT_NEAR(c.GetContact(0).normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(c.GetContact(0).thisCollider, ball->GetComponent<SphereCollider>());
    EXPECT_GT(c.relativeVelocity.y, 3.0f);

    // Written back to the transform; at rest on the ground.
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(ball->GetComponent<Rigidbody>()->velocity().y, 0.0f, 0.05f);

    // Lifted off by game code: the pair ends.
    ball->transform()->SetPosition({0, 10, 0});
    Frames(1);
    EXPECT_EQ(onBall->log.back(), "Ball:Exit:Ground");
}

TEST_F(PhysicsSceneTest, RaycastsHitAtTheRightDistanceAndMasksMiss) {
    GameObject* wall = Object("Wall", {0, 1, 5});
    wall->layer = LayerMask::NameToLayer("Wall");
    auto* box = wall->AddComponent<BoxCollider>();
    box->SetSize({4, 2, 1});

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 100));
    EXPECT_EQ(hit.collider, box);
    EXPECT_EQ(hit.transform, wall->transform());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);

    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 100, LayerMask::GetMask({"Ground", "Zombie"})));
    EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 100, LayerMask::GetMask({"Wall"})));
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 4.0f)) << "short of the wall";

    // Down through nothing but the ground.
    RaycastHit hits[4];
    ASSERT_EQ(Physics::RaycastNonAlloc({0, 3, 0}, {0, -1, 0}, hits, 4, 10), 1);
    EXPECT_EQ(hits[0].collider, ground->GetComponent<BoxCollider>());
    EXPECT_NEAR(hits[0].distance, 3.0f, 1e-3f);

    Collider* found[4];
    ASSERT_EQ(Physics::OverlapSphereNonAlloc({0, 1, 4.2f}, 0.5f, found, 4), 1);
    EXPECT_EQ(found[0], box);
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 1, 4.2f}, 0.5f, found, 4, LayerMask::GetMask({"Ground"})), 0);
}

TEST_F(PhysicsSceneTest, TriggerEnterAndLeaveReachBothSides) {
    GameObject* zone = Object("Zone", {0, 1, 0});
    auto* trigger = zone->AddComponent<BoxCollider>();
    trigger->SetSize({2, 2, 2});
    trigger->SetIsTrigger(true);
    auto* onZone = zone->AddComponent<Recorder>();

    GameObject* walker = Ball("Walker", {-4, 1, 0}, 0.25f, /*kinematic*/ true);
    auto* onWalker = walker->AddComponent<Recorder>();
    for (int i = 1; i <= 40; ++i) {
        walker->transform()->SetPosition({-4.0f + 0.2f * i, 1, 0});
        Frames(1);
    }
    EXPECT_EQ(onZone->log, (std::vector<std::string>{"Zone:TriggerEnter:Walker", "Zone:TriggerExit:Walker"}));
    EXPECT_EQ(onWalker->log, (std::vector<std::string>{"Walker:TriggerEnter:Zone", "Walker:TriggerExit:Zone"}));
}

TEST_F(PhysicsSceneTest, ExplosionPushesBodiesAwayFromItsCentre) {
    Physics::SetGravity({0, 0, 0});
    GameObject* east = Ball("East", {3, 2, 0});
    GameObject* north = Ball("North", {0, 2, 4});
    GameObject* far = Ball("Far", {0, 2, -30});
    for (GameObject* go : {east, north, far})
        go->GetComponent<Rigidbody>()->AddExplosionForce(50, {0, 2, 0}, 10, 0, ForceMode::Impulse);
    Frames(10);
    EXPECT_GT(east->transform()->position().x, 3.1f);
    EXPECT_NEAR(east->transform()->position().z, 0, 1e-3f);
    EXPECT_GT(north->transform()->position().z, 4.1f);
    EXPECT_EQ(far->transform()->position(), Vector3(0, 2, -30)) << "beyond the radius";
    EXPECT_GT(east->GetComponent<Rigidbody>()->velocity().x, north->GetComponent<Rigidbody>()->velocity().z)
        << "the nearer body is pushed harder";
}

TEST_F(PhysicsSceneTest, JointAnchorsAreWrittenReadBackAndUsed) {
    // A kinematic "upper arm" and a dynamic "forearm" hanging from it by a character joint.
    GameObject* upper = Object("Upper", {0, 6, 0});
    upper->AddComponent<Rigidbody>()->SetIsKinematic(true);
    upper->AddComponent<BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});
    GameObject* fore = Object("Fore", {0, 5, 0});
    fore->layer = LayerMask::NameToLayer("Ragdoll");
    fore->AddComponent<BoxCollider>()->SetSize({0.2f, 1, 0.2f});
    auto* joint = fore->AddComponent<CharacterJoint>();
    joint->SetConnectedBody(upper->GetComponent<Rigidbody>());
    joint->SetAnchor({0, 0.5f, 0});
    fore->AddComponent<Rigidbody>();  // the joint waits for its body
    ASSERT_TRUE(joint->jointId().valid());
    EXPECT_NEAR(joint->connectedAnchor().y, -0.5f, 1e-5f) << "auto-configured where the bodies are";

    Frames(30);
    EXPECT_NEAR(fore->transform()->position().y, 5.0f, 0.03f) << "held by the joint";

    // Move the connected anchor 0.5 to the side and the anchor to the forearm's bottom end.
    joint->SetConnectedAnchor({0.5f, -0.5f, 0});
    joint->SetAnchor({0, -0.5f, 0});
    EXPECT_EQ(joint->anchor(), Vector3(0, -0.5f, 0));
    EXPECT_EQ(joint->connectedAnchor(), Vector3(0.5f, -0.5f, 0));
    const auto& desc = PhysicsScene::Instance().world().GetJoint(joint->jointId());
    EXPECT_EQ(desc.anchor, Vector3(0, -0.5f, 0));
    EXPECT_EQ(desc.connectedAnchor, Vector3(0.5f, -0.5f, 0));
    Frames(200);
    Transform* t = fore->transform();
    Vector3 bottom = t->TransformPoint({0, -0.5f, 0});
    EXPECT_NEAR((bottom - Vector3(0.5f, 5.5f, 0)).Magnitude(), 0, 0.05f) << "the joint pulled the new anchors together";
}

TEST_F(PhysicsSceneTest, CollidersFollowTheTransformsWorldScale) {
    GameObject* post = Object("Post", {0, 3, 0});
    post->AddComponent<SphereCollider>()->SetRadius(0.5f);
    EXPECT_FALSE(Physics::Raycast({-5, 4.5f, 0}, {1, 0, 0}, 10));
    post->transform()->SetLocalScale({4, 4, 4});
    Frames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-5, 4.5f, 0}, {1, 0, 0}, hit, 10));
    EXPECT_EQ(hit.collider, post->GetComponent<SphereCollider>());

    // A child collider of a moving body follows its parent's scale too.
    GameObject* body = Ball("Body", {0, 10, 8}, 0.1f, /*kinematic*/ true);
    GameObject* arm = Object("Arm", {0, 10, 8}, body->transform());
    arm->AddComponent<BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});
    EXPECT_EQ(arm->GetComponent<BoxCollider>()->attachedRigidbody(), body->GetComponent<Rigidbody>());
    EXPECT_FALSE(Physics::Raycast({-5, 10.5f, 8}, {1, 0, 0}, 10));
    body->transform()->SetLocalScale({10, 10, 10});
    Frames(1);
    ASSERT_TRUE(Physics::Raycast({-5, 10.5f, 8}, {1, 0, 0}, hit, 10));
    EXPECT_EQ(hit.collider, arm->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, body->GetComponent<Rigidbody>());
}

// A dynamic body whose object only grows (a scale animation) still makes the moves queued for it; a
// transform that is really moved places the body there.
TEST_F(PhysicsSceneTest, GrowingDynamicBodyKeepsItsQueuedMoves) {
    GameObject* walker = Ball("Walker", {0, 0.5f, 0});
    walker->GetComponent<Rigidbody>()->SetUseGravity(false);
    walker->AddComponent<Mover>();
    Frames(1);
    const float x0 = walker->transform()->position().x;
    for (int i = 1; i <= 10; ++i) {
        walker->transform()->SetLocalScale(Vector3::one() * (1 + 0.05f * i));
        Frames(1);
    }
    EXPECT_NEAR(walker->transform()->position().x - x0, 1.0f, 0.01f);
    walker->transform()->SetPosition({-5, 0.5f, 0});
    Frames(1);
    EXPECT_NEAR(walker->transform()->position().x, -5, 1e-4f) << "placed; the move queued from where it was is dropped";
    Frames(1);
    EXPECT_NEAR(walker->transform()->position().x, -4.9f, 0.01f);
}

TEST_F(PhysicsSceneTest, HandlerDestroyingTheOtherObjectIsSafeAndNothingIsDeliveredTwice) {
    // Two balls land on a crate; the crate's handler destroys whatever hits it. The ball's rigidbody,
    // collider and recorder sit on one object, so each pair reaches that recorder once.
    GameObject* crate = Object("Crate", {0, 0.5f, 0});
    crate->AddComponent<BoxCollider>()->SetSize({3, 1, 3});
    auto* onCrate = crate->AddComponent<Recorder>();
    onCrate->destroyOther = true;
    GameObject* a = Ball("A", {-0.6f, 2.5f, 0});
    GameObject* b = Ball("B", {0.6f, 2.5f, 0});
    Ref<GameObject> refA = a, refB = b;
    Frames(100);
    EXPECT_FALSE(refA);
    EXPECT_FALSE(refB);
    EXPECT_EQ(onCrate->Count("Crate:Enter:A"), 1);
    EXPECT_EQ(onCrate->Count("Crate:Enter:B"), 1);
    EXPECT_EQ(onCrate->log.size(), 2u) << "no stay or exit for destroyed partners";

    // A body with its collider on a child: the body's object and the collider's object each hear once.
    GameObject* parent = Object("Parent", {5, 3, 0});
    parent->AddComponent<Rigidbody>();
    auto* onParent = parent->AddComponent<Recorder>();
    GameObject* child = Object("Child", {5, 3, 0}, parent->transform());
    child->AddComponent<SphereCollider>();
    auto* onChild = child->AddComponent<Recorder>();
    Frames(100);
    EXPECT_EQ(onParent->Count("Parent:Enter:Ground"), 1);
    EXPECT_EQ(onChild->Count("Child:Enter:Ground"), 1);
    EXPECT_EQ(onParent->log.size(), onChild->log.size());
}

TEST_F(PhysicsSceneTest, HandlerDestroyingItsOwnSideMidDispatchStopsItsLaterEvents) {
    // Two balls fly at each other and both destroy the other: whichever runs first wins, the other
    // never runs.
    Physics::SetGravity({0, 0, 0});
    GameObject* a = Ball("A", {0, 5, 0});
    GameObject* b = Ball("B", {0, 5, 3});
    a->GetComponent<Rigidbody>()->SetVelocity({0, 0, 5});
    b->GetComponent<Rigidbody>()->SetVelocity({0, 0, -5});
    auto* ra = a->AddComponent<Recorder>();
    auto* rb = b->AddComponent<Recorder>();
    ra->destroyOther = rb->destroyOther = true;
    Ref<GameObject> refA = a, refB = b;
    Frames(60);
    EXPECT_NE(bool(refA), bool(refB)) << "exactly one survives";
    Recorder* survivor = refA ? ra : rb;
    EXPECT_EQ(survivor->log.front(), refA ? "A:Enter:B" : "B:Enter:A");
}

TEST_F(PhysicsSceneTest, LayerOfTheObjectDecidesWhatCollides) {
    int zombie = LayerMask::NameToLayer("Zombie");
    Physics::IgnoreLayerCollision(zombie, LayerMask::NameToLayer("Ground"));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(LayerMask::NameToLayer("Ground"), zombie));
    GameObject* ghost = Ball("Ghost", {0, 1, 0});
    ghost->layer = zombie;  // changed after the collider was made: picked up at the next step
    Frames(60);
    EXPECT_LT(ghost->transform()->position().y, -1.0f) << "fell through the ground";
    Physics::IgnoreLayerCollision(zombie, LayerMask::NameToLayer("Ground"), false);
}

TEST_F(PhysicsSceneTest, KinematicBodyFollowsItsTransformAndPushes) {
    GameObject* pusher = Object("Pusher", {-3, 0.5f, 0});
    pusher->AddComponent<Rigidbody>()->SetIsKinematic(true);
    pusher->AddComponent<BoxCollider>();
    GameObject* ball = Ball("Ball", {0, 0.5f, 0});
    for (int i = 1; i <= 100; ++i) {
        pusher->transform()->SetPosition({-3.0f + 0.05f * i, 0.5f, 0});
        Frames(1);
    }
    EXPECT_NEAR(pusher->GetComponent<Rigidbody>()->position().x, 2.0f, 1e-4f);
    EXPECT_GT(ball->transform()->position().x, 2.4f);
}

TEST_F(PhysicsSceneTest, DisablingARigidbodyHandsItsCollidersToTheNextOneUp) {
    GameObject* root = Object("Root", {0, 5, 0});
    root->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* limb = Object("Limb", {0, 5, 0}, root->transform());
    auto* limbBody = limb->AddComponent<Rigidbody>();
    limbBody->SetIsKinematic(true);
    auto* col = limb->AddComponent<CapsuleCollider>();
    EXPECT_EQ(col->attachedRigidbody(), limbBody);
    limbBody->SetEnabled(false);
    EXPECT_EQ(col->attachedRigidbody(), root->GetComponent<Rigidbody>());
    root->GetComponent<Rigidbody>()->SetEnabled(false);
    EXPECT_EQ(col->attachedRigidbody(), nullptr);
    EXPECT_TRUE(col->IsStaticGeometry());
    EXPECT_TRUE(Physics::Raycast({-5, 5, 0}, {1, 0, 0}, 10)) << "still there as static geometry";
    limbBody->SetEnabled(true);
    EXPECT_EQ(col->attachedRigidbody(), limbBody);
    EXPECT_FALSE(col->IsStaticGeometry());
}

TEST_F(PhysicsSceneTest, ColliderMovedUnderAnotherBodyJoinsIt) {
    GameObject* cart = Object("Cart", {0, 5, 0});
    auto* body = cart->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    GameObject* crate = Object("Crate", {3, 5, 0});
    auto* box = crate->AddComponent<BoxCollider>();
    ASSERT_EQ(box->attachedRigidbody(), nullptr);
    crate->transform()->SetParent(cart->transform());
    Frames(1);
    EXPECT_EQ(box->attachedRigidbody(), body);
    crate->transform()->SetParent(nullptr);
    Frames(1);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    EXPECT_TRUE(box->IsStaticGeometry());
}

TEST_F(PhysicsSceneTest, BoxAndMeshCollidersGiveWorldTrianglesForTheBake) {
    std::vector<Vector3> verts;
    std::vector<int> tris;
    GameObject* crate = Object("Crate", {10, 1, 0});
    crate->transform()->SetLocalScale({2, 2, 2});
    crate->AddComponent<BoxCollider>();
    crate->GetComponent<BoxCollider>()->AppendWorldTriangles(verts, tris);
    ASSERT_EQ(verts.size(), 8u);
    ASSERT_EQ(tris.size(), 36u);
    for (size_t i = 0; i < tris.size(); i += 3) {
        Vector3 a = verts[size_t(tris[i])], b = verts[size_t(tris[i + 1])], c = verts[size_t(tris[i + 2])];
        Vector3 n = Vector3::Cross(b - a, c - a);
        EXPECT_GT(Vector3::Dot(n, (a + b + c) / 3.0f - Vector3(10, 1, 0)), 0) << "triangle " << i / 3 << " faces out";
        for (const Vector3& v : {a, b, c}) EXPECT_NEAR(std::fabs(v.x - 10), 1.0f, 1e-5f);  // scaled 2x: half size 1
    }

    GameObject* level = Object("Level", {0, 2, 0});
    auto* mesh = level->AddComponent<MeshCollider>();
    mesh->SetMesh({{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, {0, 1, 2, 0, 2, 3});
    EXPECT_TRUE(mesh->IsStaticGeometry());
    verts.clear();
    tris.clear();
    mesh->AppendWorldTriangles(verts, tris);
    ASSERT_EQ(tris.size(), 6u);
    EXPECT_EQ(verts[0], Vector3(-5, 2, -5));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 10, 1}, {0, -1, 0}, hit, 20));
    EXPECT_EQ(hit.collider, mesh);
    EXPECT_NEAR(hit.distance, 8, 1e-3f);
    EXPECT_FALSE(ground->GetComponent<BoxCollider>()->attachedRigidbody());
}

TEST_F(PhysicsSceneTest, FieldsAreReflectedUnderTheGamesNames) {
    struct Case {
        const TypeInfo& type;
        std::vector<const char*> fields;
    };
    for (const Case& c : {Case{Rigidbody::StaticType(),
                               {"enabled", "mass", "drag", "angularDrag", "useGravity", "isKinematic", "constraints",
                                "interpolation", "velocity", "angularVelocity"}},
                          Case{BoxCollider::StaticType(), {"enabled", "isTrigger", "center", "size"}},
                          Case{SphereCollider::StaticType(), {"isTrigger", "center", "radius"}},
                          Case{CapsuleCollider::StaticType(), {"center", "radius", "height", "direction"}},
                          Case{MeshCollider::StaticType(), {"vertices", "triangles"}},
                          Case{CharacterJoint::StaticType(),
                               {"connectedBody", "anchor", "connectedAnchor", "lowTwistLimit", "highTwistLimit",
                                "swing1Limit", "swing2Limit"}}})
        for (const char* f : c.fields) EXPECT_NE(c.type.FindField(f), nullptr) << c.type.name << "." << f;
}

TEST_F(PhysicsSceneTest, InstancedCopiesSimulateOnTheirOwn) {
    Scene& templates = engine.templates();
    GameObject* tpl = templates.CreateGameObject("Crate");
    tpl->AddComponent<Rigidbody>()->SetMass(3);
    tpl->AddComponent<BoxCollider>();
    EXPECT_EQ(PhysicsScene::Instance().rigidbodyCount(), 0u) << "templates are not simulated";
    GameObject* one = engine.scene().InstantiateCopy(*tpl, nullptr, nullptr, nullptr, nullptr);
    one->transform()->SetPosition({0, 3, 0});
    GameObject* two = engine.scene().InstantiateCopy(*tpl, nullptr, nullptr, nullptr, nullptr);
    two->transform()->SetPosition({4, 3, 0});
    Frames(100);
    EXPECT_EQ(PhysicsScene::Instance().rigidbodyCount(), 2u);
    EXPECT_EQ(one->GetComponent<Rigidbody>()->mass(), 3);
    EXPECT_NEAR(one->transform()->position().y, 0.5f, 0.05f);
    EXPECT_NEAR(two->transform()->position().x, 4.0f, 0.05f);
}

// A body whose object changes size (a figure growing) keeps the position and rotation moves asked
// for in the same step.
TEST_F(PhysicsSceneTest, AChangeOfScaleKeepsThePendingMoves) {
    for (bool grow : {false, true}) {
        SCOPED_TRACE(grow ? "growing" : "same size");
        GameObject* go = Object("Walker", {0, 5, 0});
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        go->AddComponent<SphereCollider>()->SetRadius(0.3f);
        go->AddComponent<Walker>()->grow = grow;
        Frames(1);
        Vector3 start = go->transform()->position();
        Frames(20);
        EXPECT_NEAR(go->transform()->position().x - start.x, 2.0f, 0.01f);
        EXPECT_NEAR(go->transform()->eulerAngles().y, 63, 0.1f);
        if (grow) { EXPECT_GT(go->transform()->localScale().x, 1.2f); }
        engine.scene().DestroyImmediate(go);
    }
}

// A kinematic body turned by code (as a navigation agent turns its figure) and then handed back to the
// simulation keeps its frozen rotation: the turn it was making does not carry over as a spin.
TEST_F(PhysicsSceneTest, ABodyHandedBackFromKinematicKeepsItsFrozenRotation) {
    GameObject* go = Object("Figure", {0, 1, 0});
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    go->AddComponent<CapsuleCollider>();
    rb->SetIsKinematic(true);
    for (int i = 0; i < 5; ++i) {
        go->transform()->SetRotation(go->transform()->rotation() * Quaternion::Euler(0, 14, 0));
        Frames(1);
    }
    rb->SetIsKinematic(false);
    const float heading = go->transform()->eulerAngles().y;
    Frames(50);
    EXPECT_NEAR(go->transform()->eulerAngles().y, heading, 0.01f);
    EXPECT_NEAR(rb->angularVelocity().Magnitude(), 0, 1e-5f);
}

// Pushes its body along a fixed direction with position moves, as the leader's steering does.
class Pusher : public Behaviour {
    PLATFORM_REFLECT(Pusher, Behaviour)
public:
    Vector3 step;
    void FixedUpdate() override {
        auto* rb = GetComponent<Rigidbody>();
        rb->MovePosition(rb->position() + step);
    }
};
PLATFORM_DEFINE_TYPE(Pusher)
void Pusher::Reflect(TypeBuilder<Pusher>&) {}

// A body moved into a wall by position moves stops at its surface, keeps touching it (the contact is
// reported every step), slides along it when the push is slanted, and still walks along the ground.
// A grown leader's body: a dynamic capsule of radius 0.3 at scale 1.5 (0.45 in the world), upright.
GameObject* GrownFigure(const Vector3& at) {
    GameObject* go = GameObject::Create("Figure");
    go->transform()->SetPosition(at);
    go->transform()->SetLocalScale({1.5f, 1.5f, 1.5f});
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetMass(150);
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto* capsule = go->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.3f);
    capsule->SetHeight(1.8f);
    capsule->SetCenter({0, 0.9f, 0});
    return go;
}

TEST_F(PhysicsSceneTest, APositionMoveStopsAtTheSurfaceOfAWall) {
    GameObject* wall = Object("Wall", {3, 1.5f, 0});
    wall->AddComponent<BoxCollider>()->SetSize({2, 3, 20});  // its face at x = 2
    struct Case {
        const char* what;
        Vector3 step;
        float slide;  // expected z travel along the wall
    };
    for (Case k : {Case{"straight", {0.12f, 0, 0}, 0}, Case{"slanted", {0.12f, 0, 0.06f}, 0.06f * 50}}) {
        SCOPED_TRACE(k.what);
        GameObject* go = GrownFigure({0, 0, -4});
        auto* touch = go->AddComponent<Recorder>();
        go->AddComponent<Pusher>()->step = k.step;
        Frames(1);
        const float z0 = go->transform()->position().z;
        Frames(50);
        const Vector3 at = go->transform()->position();
        EXPECT_NEAR(at.x, 2 - 0.45f, 0.01f) << "the body's side rests on the wall's face";
        EXPECT_NEAR(at.z - z0, k.slide, 0.1f);
        EXPECT_NEAR(at.y, 0, 0.05f) << "on the ground";
        EXPECT_GT(touch->Count("Figure:Stay:Wall"), 30);
        engine.scene().DestroyImmediate(go);
    }
}

// A low lip in the floor (a plate, a kerb) is no wall: a body moved over it gets over it.
TEST_F(PhysicsSceneTest, APositionMoveGoesOverALowLipInTheFloor) {
    GameObject* plate = Object("Plate", {3, 0.05f, 0});
    plate->AddComponent<BoxCollider>()->SetSize({2, 0.1f, 4});
    GameObject* go = GrownFigure({0, 0, 0});
    go->AddComponent<Pusher>()->step = {0.12f, 0, 0};
    Frames(60);
    EXPECT_GT(go->transform()->position().x, 6.0f) << "over the plate and on";
}

// A kinematic body without a collider (an animated ragdoll bone) is left out of the simulation while its
// transform moves; the moment it takes part again (a collider switched on, or made dynamic) it is where
// its transform is, and its pose reads the transform's meanwhile.
TEST_F(PhysicsSceneTest, AKinematicBodyWithoutCollidersTakesPartAgainWhereItsTransformIs) {
    struct Case {
        const char* how;
        bool enableCollider;
    };
    for (const Case& c : {Case{"collider switched on", true}, Case{"made dynamic", false}}) {
        SCOPED_TRACE(c.how);
        GameObject* root = Object("Root", {0, 2, 0});
        GameObject* bone = Object("Bone", {0, 2, 0}, root->transform());
        auto* rb = bone->AddComponent<Rigidbody>();
        rb->SetIsKinematic(true);
        rb->SetUseGravity(false);
        auto* sphere = bone->AddComponent<SphereCollider>();
        sphere->SetRadius(0.25f);
        sphere->SetEnabled(false);
        Frames(2);
        // Animated away, with the root and on its own.
        root->transform()->SetPosition({4, 2, 0});
        bone->transform()->SetLocalPosition({0, 1, 3});
        Frames(3);
        EXPECT_NEAR((rb->position() - Vector3(4, 3, 3)).Magnitude(), 0.0f, 1e-4f);

        if (c.enableCollider) {
            sphere->SetEnabled(true);
        } else {
            rb->SetIsKinematic(false);
            sphere->SetEnabled(true);
        }
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({4, 10, 3}, {0, -1, 0}, hit, 20, LayerMask::GetMask({"Default"})));
        EXPECT_EQ(hit.collider, sphere);
        EXPECT_NEAR(hit.point.y, 3.25f, 1e-3f);
        EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 7.5f, LayerMask::GetMask({"Default"})))
            << "nothing left where it started";
        Frames(1);
        if (c.enableCollider) EXPECT_NEAR((rb->position() - Vector3(4, 3, 3)).Magnitude(), 0.0f, 1e-4f);
        else EXPECT_NEAR(rb->position().x, 4.0f, 1e-3f) << "falls from there";
        engine.scene().DestroyImmediate(root);
    }
}

// Contacts reach the behaviours that listen for their kind, whatever else is on the object.
TEST_F(PhysicsSceneTest, ABehaviourListeningOnlyForStaysHearsThem) {
    class StayCounter : public Behaviour {
    public:
        int stays = 0;
        void OnCollisionStay(const Collision&) override { ++stays; }
    };
    GameObject* ball = Ball("Ball", {0, 0.6f, 0});
    auto* counter = ball->AddComponent<StayCounter>();
    auto* recorder = ball->AddComponent<Recorder>();
    Frames(20);
    EXPECT_GT(counter->stays, 5);
    EXPECT_EQ(recorder->Count("Ball:Enter:Ground"), 1);
    EXPECT_EQ(counter->stays, recorder->Count("Ball:Stay:Ground"));
}

// A kinematic body takes its move as the step's sync reads its transform. When the same pass also
// changes its collider (a new layer or scale), the body keeps the pose it began the step at, so it still
// pushes with the velocity of its move.
TEST_F(PhysicsSceneTest, AKinematicBodyChangedInTheSamePassKeepsItsPushVelocity) {
    enum class Change { None, Layer, Scale };
    for (Change change : {Change::None, Change::Layer, Change::Scale}) {
        SCOPED_TRACE(change == Change::None ? "moving only" : change == Change::Layer ? "new layer" : "new scale");
        GameObject* pusher = Object("Pusher", {-3, 0.5f, 0});
        auto* rb = pusher->AddComponent<Rigidbody>();
        rb->SetIsKinematic(true);
        pusher->AddComponent<BoxCollider>();
        GameObject* ball = Ball("Ball", {0, 0.5f, 0});
        Frames(1);
        const physics::PhysicsWorld& world = PhysicsScene::Instance().world();
        for (int i = 1; i <= 100; ++i) {
            pusher->transform()->SetPosition({-3.0f + 0.05f * i, 0.5f, 0});
            if (change == Change::Layer) pusher->layer = i % 2 ? 8 : 0;
            if (change == Change::Scale) pusher->transform()->SetLocalScale(Vector3::one() * (i % 2 ? 1.01f : 1.0f));
            Frames(1);
            ASSERT_NEAR(world.Velocity(rb->bodyId()).x, 0.05f / 0.02f, 1e-2f) << "frame " << i;
        }
        EXPECT_NEAR(rb->position().x, 2.0f, 1e-4f);
        EXPECT_GT(ball->transform()->position().x, 2.4f) << "pushed ahead";
        engine.scene().DestroyImmediate(pusher);
        engine.scene().DestroyImmediate(ball);
    }
}

// A dead figure shrinks away where it stands: its collider is resized in place, frame by frame, and
// queries see it at its size of the moment while its feet stay on the ground.
TEST_F(PhysicsSceneTest, AShrinkingColliderHasItsSizeInQueries) {
    for (bool kinematic : {false, true}) {
        SCOPED_TRACE(kinematic ? "kinematic" : "dynamic");
        GameObject* figure = Object("Figure", {0, 0, 0});
        auto* rb = figure->AddComponent<Rigidbody>();
        rb->SetIsKinematic(kinematic);
        rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
        auto* capsule = figure->AddComponent<CapsuleCollider>();
        capsule->SetCenter({0, 0.9f, 0});
        capsule->SetRadius(0.3f);
        capsule->SetHeight(1.8f);
        Frames(25);
        for (int i = 1; i <= 16; ++i) {
            const float scale = 1.0f - 0.05f * i;
            figure->transform()->SetLocalScale(Vector3::one() * scale);
            Frames(1);
            // Its feet stay on the ground, so its top comes down with the scale.
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 10)) << "scale " << scale;
            EXPECT_EQ(hit.collider, capsule);
            EXPECT_NEAR(hit.point.y, 1.8f * scale, 0.02f) << "scale " << scale;
            EXPECT_NEAR(figure->transform()->position().y, 0.0f, 0.02f);
            // A ray passing where its side was a frame ago misses now.
            const float side = 0.3f * (scale + 0.05f) - 0.005f;
            EXPECT_FALSE(Physics::Raycast({side, 0.9f * scale, -5}, {0, 0, 1}, 10, ~(1 << ground->layer)))
                << "scale " << scale;
            EXPECT_TRUE(Physics::Raycast({0.3f * scale - 0.01f, 0.9f * scale, -5}, {0, 0, 1}, 10, ~(1 << ground->layer)))
                << "scale " << scale;
        }
        engine.scene().DestroyImmediate(figure);
    }
}
