// Explosives on small scenes: what sets them off (a cop, a knock above the contact speed, a bullet,
// a flame), the push of a rocket, the broken pieces, and the blast's reach and capacity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/level/ExplosionEvent.h"
#include "game/level/Explosive.h"
#include "game/level/Unit.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Scene.h"
#include "tests/game/level/LevelMachines.h"

namespace {

using namespace platform;
using namespace Hollin;

class ExplosiveTest : public level_test::MachineScene {
protected:
    void SetUp() override {
        MachineScene::SetUp();
        StartEngine();
    }
    struct Barrel {
        Explosive* explosive;
        GameObject* mesh;
        Transform* parts;
        ParticleSystem* smoke;
        Rigidbody* body;
    };
    // A barrel at the origin with its model, three hidden pieces, smoke, and its push marker behind it
    // (the push points along +z).
    Barrel MakeBarrel(bool onContact, bool push = false, bool kinematic = true) {
        Barrel b{};
        GameObject* go = GameObject::Create("Barrel");
        go->SetActive(false);
        b.body = go->AddComponent<Rigidbody>();
        b.body->SetIsKinematic(kinematic);
        b.body->SetUseGravity(false);
        go->AddComponent<BoxCollider>();
        b.mesh = GameObject::Create("Mesh", go->transform());
        GameObject* parts = GameObject::Create("Parts", go->transform());
        for (int i = 0; i < 3; ++i) GameObject::Create("Piece" + std::to_string(i), parts->transform());
        parts->SetActive(false);
        b.parts = parts->transform();
        GameObject* smoke = GameObject::Create("Smoke", go->transform());
        b.smoke = smoke->AddComponent<ParticleSystem>();
        b.smoke->playOnAwake = false;
        GameObject* back = GameObject::Create("Back", go->transform());
        back->transform()->SetLocalPosition({0, 0, -1});
        b.explosive = go->AddComponent<Explosive>();
        b.explosive->onContact = onContact;
        b.explosive->pushForce = push;
        b.explosive->forceDirection = back->transform();
        b.explosive->center = go->transform();
        b.explosive->parts = b.parts;
        b.explosive->mesh = b.mesh;
        b.explosive->particles = b.smoke;
        b.explosive->explosionForce = 300;
        go->SetActive(true);
        return b;
    }
    // A ball sent at the barrel along +z from 3 units away.
    GameObject* Shoot(const std::string& tag, float speed) {
        GameObject* ball = Ball("Ball", tag, {0, 0, -3}, false);
        ball->GetComponent<Rigidbody>()->SetVelocity({0, 0, speed});
        return ball;
    }
    // Frames until `done` holds (at most `limit`); how many ran.
    template <class F>
    int FramesUntil(F done, int limit) {
        int n = 0;
        while (!done() && n < limit) {
            Frames(1);
            ++n;
        }
        return n;
    }
};

TEST_F(ExplosiveTest, KnockAboveContactSpeedExplodesAtOnce) {
    struct Case {
        float speed;
        bool explodes;
    };
    for (Case k : {Case{5.0f, false}, Case{5.1f, true}}) {
        SCOPED_TRACE(k.speed);
        Barrel b = MakeBarrel(true);
        GameObject* ball = Shoot("Untagged", k.speed);
        Frames(30);  // the knock comes after about 0.4 s
        EXPECT_EQ(b.explosive->exploded(), k.explodes);
        Frames(150);
        EXPECT_EQ(b.explosive->exploded(), k.explodes) << "a knock at the contact speed never sets it off";
        engine->scene().DestroyImmediate(ball);
        engine->scene().DestroyImmediate(b.explosive->gameObject());
    }
}

TEST_F(ExplosiveTest, CopTouchExplodesOtherFiguresDoNot) {
    for (bool cop : {false, true}) {
        SCOPED_TRACE(cop);
        Barrel b = MakeBarrel(false);
        GameObject* walker = Shoot("Enemy", 1.5f);
        walker->AddComponent<Unit>()->isCop = cop;
        Frames(100);
        EXPECT_EQ(b.explosive->exploded(), cop);
        if (cop) {
            EXPECT_FALSE(b.explosive->GetComponent<BoxCollider>()->enabled());
            EXPECT_TRUE(b.body->isKinematic());
            EXPECT_FALSE(b.body->useGravity());
            EXPECT_FALSE(b.mesh->activeSelf());
            EXPECT_TRUE(b.parts->gameObject()->activeSelf());
        } else {
            EXPECT_TRUE(b.mesh->activeSelf());
            EXPECT_FALSE(b.parts->gameObject()->activeSelf());
        }
        engine->scene().DestroyImmediate(walker);
        engine->scene().DestroyImmediate(b.explosive->gameObject());
    }
}

// A bullet sets off an explosive whatever onContact says; a plain charge explodes 2 s later, and its
// broken pieces are gone 4 s after that (3 s lying, 1 s shrinking).
TEST_F(ExplosiveTest, BulletSetsItOffAndPiecesShrinkAway) {
    Barrel b = MakeBarrel(false);
    GameObject* bullet = Shoot("Bullet", 3);
    int toContact = FramesUntil([&] { return b.smoke->isPlaying(); }, 100);
    ASSERT_LT(toContact, 100) << "the bullet never set it off";
    EXPECT_FALSE(b.explosive->exploded());
    Frames(95);  // 1.9 s after the hit
    EXPECT_FALSE(b.explosive->exploded());
    EXPECT_FALSE(bullet->activeSelf()) << "the bullet was shrunk away";
    EXPECT_NEAR(bullet->transform()->localScale().x, 0, 1e-5f);
    Frames(10);
    ASSERT_TRUE(b.explosive->exploded());
    EXPECT_NEAR(b.smoke->emissionRate, 100, 1e-3f) << "the smoke grew to 100 per second over 2 s";
    std::vector<Ref<GameObject>> pieces;
    for (Transform* p : b.parts->children()) pieces.emplace_back(p->gameObject());
    Frames(190);  // 3.8 s after the explosion
    for (const auto& p : pieces) EXPECT_TRUE(p);
    EXPECT_LT(pieces[0]->transform()->localScale().x, 0.5f);
    Frames(20);
    for (const auto& p : pieces) EXPECT_FALSE(p);
}

// A disarmed explosive ignores a cop and a bullet, but a flame still sets it off; a pushing one flies
// along its direction with a force growing to 65 over 2 s, then explodes.
TEST_F(ExplosiveTest, DisarmedIgnoresContactsFlameSetsOffAndPushes) {
    Barrel b = MakeBarrel(false, true, false);
    b.explosive->isActive = false;
    GameObject* cop = Shoot("Enemy", 1.5f);
    cop->AddComponent<Unit>()->isCop = true;
    Frames(100);
    EXPECT_FALSE(b.explosive->exploded());
    EXPECT_FALSE(b.explosive->pushing());
    engine->scene().DestroyImmediate(cop);
    b.body->SetVelocity(Vector3::zero());
    b.body->SetPosition(Vector3::zero());

    GameObject* flame = GameObject::Create("Flame");
    flame->tag = "Flame";
    flame->SetActive(false);
    auto* fire = flame->AddComponent<SphereCollider>();
    fire->SetIsTrigger(true);
    fire->SetRadius(1.5f);
    flame->SetActive(true);
    FramesUntil([&] { return b.explosive->pushing(); }, 10);
    ASSERT_TRUE(b.explosive->pushing());
    EXPECT_EQ(b.explosive->direction(), Vector3(0, 0, 1));
    Frames(50);  // 1 s into the push
    EXPECT_NEAR(b.explosive->force(), Explosive::PUSH_FORCE / 2, 1.5f);
    EXPECT_GT(b.body->velocity().z, 1.0f);
    EXPECT_NEAR(b.body->velocity().x, 0, 1e-3f);
    EXPECT_FALSE(b.explosive->exploded());
    Frames(52);
    EXPECT_TRUE(b.explosive->exploded());
    EXPECT_NEAR(b.explosive->force(), Explosive::PUSH_FORCE, 1e-3f);
}

// A disarmed charge with a 4 s timer smokes from its creation and still goes off 4 s after play
// starts (the timer calls Activate by name).
TEST_F(ExplosiveTest, DisarmedTimerSmokesAndGoesOffOnTime) {
    GameObject* go = GameObject::Create("Timed");
    go->SetActive(false);
    go->AddComponent<Rigidbody>()->SetIsKinematic(true);
    go->AddComponent<BoxCollider>();
    auto* smoke = GameObject::Create("Smoke", go->transform())->AddComponent<ParticleSystem>();
    smoke->playOnAwake = false;
    auto* e = go->AddComponent<Explosive>();
    e->delayed = 4;
    e->isActive = false;
    e->particles = smoke;
    go->SetActive(true);
    EXPECT_TRUE(smoke->isPlaying());
    EXPECT_EQ(smoke->emissionRate, 10);
    Frames(50);  // before play the timer does not run
    EXPECT_FALSE(e->exploded());
    e->Launch(Game::States::Playing);
    Frames(195);
    EXPECT_FALSE(e->exploded());
    Frames(10);
    EXPECT_TRUE(e->exploded());
}

// The blast reaches bodies in its sphere only, at most as many as its buffer holds.
TEST_F(ExplosiveTest, BlastHandlesAtMostItsBuffer) {
    struct Case {
        bool prop;        // an Explosive (50 entries) or an ExplosionEvent
        int maxElements;  // for the ExplosionEvent
        int bodies;
        int pushed;
    };
    for (Case k : {Case{true, 0, 60, 50}, Case{true, 0, 20, 20}, Case{false, 2, 3, 2}, Case{false, 0, 3, 0}}) {
        SCOPED_TRACE(std::to_string(k.prop) + " " + std::to_string(k.maxElements) + " " + std::to_string(k.bodies));
        std::vector<Rigidbody*> bodies;
        for (int i = 0; i < k.bodies; ++i) {
            float a = 6.2831853f * i / k.bodies;
            GameObject* b = Ball("Body", "Untagged", {2 * std::cos(a), 0, 2 * std::sin(a)}, false);
            b->GetComponent<SphereCollider>()->SetRadius(0.05f);
            bodies.push_back(b->GetComponent<Rigidbody>());
        }
        GameObject* outside = Ball("Outside", "Untagged", {0, 0, 3.5f}, false);
        Frames(1);
        GameObject* source = nullptr;
        if (k.prop) {
            Barrel b = MakeBarrel(false);
            source = b.explosive->gameObject();
            b.explosive->Explode();
        } else {
            source = GameObject::Create("Blast");
            source->SetActive(false);
            auto* e = source->AddComponent<ExplosionEvent>();
            e->maxElements = k.maxElements;
            e->force = 300;
            e->radius = 3;
            source->SetActive(true);
        }
        Frames(3);
        int pushed = 0;
        for (Rigidbody* b : bodies) pushed += b->velocity().Magnitude() > 1e-3f;
        EXPECT_EQ(pushed, k.pushed);
        EXPECT_LT(outside->GetComponent<Rigidbody>()->velocity().Magnitude(), 1e-3f);
        for (Rigidbody* b : bodies) engine->scene().DestroyImmediate(b->gameObject());
        engine->scene().DestroyImmediate(outside);
        engine->scene().DestroyImmediate(source);
    }
}

}  // namespace
