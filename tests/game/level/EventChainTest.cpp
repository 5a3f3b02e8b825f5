// The event chain on small machines: pressure plates, released obstacles, timed and contact
// destruction, and breakables that fire chains and break their linked neighbours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/level/AEvent.h"
#include "game/level/DestroyEvent.h"
#include "game/level/Destructible.h"
#include "game/level/Events.h"
#include "game/level/ObstacleEvent.h"
#include "game/level/PressionPlate.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/Collision.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "tests/game/level/LevelMachines.h"

namespace level_test {

// A level event that counts how often a chain started it.
class CountingEvent : public Hollin::AEvent {
    // Declares the reflection that the definitions below complete. Their list of fields is empty,
    // so the count is not known to reflection.
    PLATFORM_REFLECT(CountingEvent, Hollin::AEvent)
public:
    int started = 0;
    // Counts without any guard, so a chain that starts the same event twice shows up as 2.
    void Enable() override { ++started; }
};
PLATFORM_DEFINE_TYPE(CountingEvent)
void CountingEvent::Reflect(TypeBuilder<CountingEvent>&) {}

}  // namespace level_test

namespace {

using namespace platform;
using namespace Hollin;
using level_test::CountingEvent;

class EventChainTest : public level_test::MachineScene {
protected:
    void SetUp() override {
        MachineScene::SetUp();
        StartEngine();
        // White has a green share of 1 and red has 0, so one minus the green of a blended colour
        // gives the load directly, from 0 for the empty look to 1 for the full one.
        empty.color = Color::white();
        full.color = Color(1, 0, 0, 1);
    }
    // Plates keep the addresses of these materials, so they are members of the fixture and last
    // for the whole test.
    Material empty, full;

    // Plain pointers to objects the scene owns; they hold only as long as those objects do.
    struct Plate {
        PressionPlate* plate;
        Transform* top;
        MeshRenderer* look;
        Text* count;
        GameObject* door;  // switched on when it fires
        CountingEvent* event;
    };
    Plate MakePlate(int maxWeight, bool removeText) {
        Plate p{};
        GameObject* go = GameObject::Create("Plate");
        go->SetActive(false);  // wired first, created afterwards as a level copy would be
        go->AddComponent<BoxCollider>()->SetSize({4, 1, 4});
        // A trigger, so balls can be put inside it and are reported without being pushed out. With
        // this size it spans -2 to 2 in x and z and -0.5 to 0.5 in height.
        go->GetComponent<BoxCollider>()->SetIsTrigger(true);
        GameObject* top = GameObject::Create("Top", go->transform());
        // The starting height of 1.5 is the full travel of the top: with n of the maximum on the
        // plate it should sit at 1.5 * (1 - n / max).
        top->transform()->SetLocalPosition({0, 1.5f, 0});
        p.look = top->AddComponent<MeshRenderer>();
        p.count = GameObject::Create("Count", go->transform())->AddComponent<Text>();
        p.door = GameObject::Create("Door");
        p.door->SetActive(false);
        p.event = GameObject::Create("Event")->AddComponent<CountingEvent>();
        p.plate = go->AddComponent<PressionPlate>();
        p.plate->maxWeight = maxWeight;
        p.plate->removeText = removeText;
        p.plate->tCount = p.count;
        p.plate->plate = top->transform();
        p.plate->meshes = {p.look};
        p.plate->actif = &full;
        p.plate->inactif = &empty;
        p.plate->toActivate = {p.door};
        p.plate->events = {p.event};
        // Switching on comes last, so the plate starts with its limit, text, materials and targets
        // already in place.
        go->SetActive(true);
        p.top = top->transform();
        return p;
    }
    // Red share of the plate's look: the load it shows.
    static float Tint(const Plate& p) { return 1 - p.look->material()->color.g; }
};

TEST_F(EventChainTest, PlateCountsDistinctZombiesSinksAndFiresOnce) {
    Plate p = MakePlate(6, false);
    // The look is that of one of six although the count is 0: the green share is 5/6, so the tint
    // is 1/6.
    EXPECT_NEAR(Tint(p), 1.0f / 6, 1e-5f) << "an empty plate looks as if one zombie stood on it";
    std::vector<GameObject*> zombies;
    // The zombies wait at x = 20 to 32, well clear of the plate. There are seven for a limit of
    // six, to test one too many.
    for (int i = 0; i < 7; ++i) zombies.push_back(Ball("Zombie" + std::to_string(i), "Zombie", {20.0f + 2 * i, 0, 0}));
    GameObject* civilian = Ball("Civilian", "Enemy", {-20, 0, 0});
    GameObject* bone = Ball("Bone", "Untagged", {-24, 0, 0});
    const Vector3 on{0, 0.2f, 0};
    Frames(2);
    EXPECT_EQ(p.count->text, "0/6");

    // Three zombies at x = 0, 0.5 and 1 stand inside the trigger, together with a ball tagged as
    // an enemy and an untagged one that must not be counted.
    for (int i = 0; i < 3; ++i) Put(zombies[size_t(i)], on + Vector3{0.5f * i, 0, 0});
    Put(civilian, on);
    Put(bone, on);
    Frames(2);
    EXPECT_EQ(p.plate->count(), 3) << "only zombies count";
    EXPECT_EQ(p.count->text, "3/6");
    // Half the load gives half the travel, 1.5 * (1 - 3/6) = 0.75, and a tint of 3/6.
    EXPECT_NEAR(p.top->localPosition().y, 0.75f, 1e-5f);
    EXPECT_NEAR(Tint(p), 0.5f, 1e-5f);

    // Leaving keeps the top and the tint; coming back counts once.
    Put(zombies[0], {20, 0, 0});
    Frames(2);
    EXPECT_EQ(p.count->text, "2/6");
    // With 2 of 6 left, the formula would put the top at 1.0. It stays at 0.75 because a departure
    // changes only the text while somebody is still on the plate.
    EXPECT_NEAR(p.top->localPosition().y, 0.75f, 1e-5f);
    EXPECT_NEAR(Tint(p), 0.5f, 1e-5f);
    Put(zombies[0], on);
    Frames(2);
    EXPECT_EQ(p.plate->count(), 3);

    // The last one out lifts the top; the tint stays.
    for (int i = 0; i < 3; ++i) Put(zombies[size_t(i)], {20.0f + 2 * i, 0, 0});
    Frames(2);
    EXPECT_EQ(p.count->text, "0/6");
    EXPECT_NEAR(p.top->localPosition().y, 1.5f, 1e-5f);
    EXPECT_NEAR(Tint(p), 0.5f, 1e-5f);

    for (int i = 0; i < 5; ++i) Put(zombies[size_t(i)], on + Vector3{0.3f * i, 0, 0});
    Frames(2);
    EXPECT_EQ(p.count->text, "5/6");
    EXPECT_FALSE(p.plate->fired());
    EXPECT_FALSE(p.door->activeSelf());

    // The sixth and a seventh arrive in the same step: 6/6, never above.
    Put(zombies[5], on + Vector3{-0.5f, 0, 0});
    Put(zombies[6], on + Vector3{-1.0f, 0, 0});
    // A single frame, so both arrivals fall into the same step. The first of them fires the plate,
    // and the second must find it already fired, or the text would read 7/6 and the event would
    // start again.
    Frames(1);
    EXPECT_TRUE(p.plate->fired());
    EXPECT_EQ(p.count->text, "6/6");
    EXPECT_NEAR(p.top->localPosition().y, 0.0f, 1e-5f);
    EXPECT_NEAR(Tint(p), 1.0f, 1e-5f);
    EXPECT_EQ(p.event->started, 1);
    EXPECT_TRUE(p.door->activeSelf());

    // A fired plate no longer counts, moves or changes its text.
    for (GameObject* z : zombies) Put(z, {30, 0, 30});
    Frames(3);
    for (GameObject* z : zombies) Put(z, on);
    Frames(3);
    EXPECT_EQ(p.count->text, "6/6");
    EXPECT_NEAR(p.top->localPosition().y, 0.0f, 1e-5f);
    EXPECT_EQ(p.event->started, 1);
}

TEST_F(EventChainTest, PlateClearsItsTextWhenAsked) {
    // With a limit of 1 the first zombie fires the plate, and the text ends empty instead of
    // showing 1/1.
    Plate p = MakePlate(1, true);
    GameObject* z = Ball("Zombie", "Zombie", {20, 0, 0});
    Frames(2);
    EXPECT_EQ(p.count->text, "0/1");
    Put(z, {0, 0.2f, 0});
    Frames(2);
    EXPECT_TRUE(p.plate->fired());
    EXPECT_EQ(p.count->text, "");
    EXPECT_EQ(p.event->started, 1);
}

// The chain starts its events first, then switches objects on, then off.
TEST_F(EventChainTest, ChainStartsEventsThenSwitchesOnThenOff) {
    GameObject* a = GameObject::Create("A");
    a->SetActive(false);
    GameObject* both = GameObject::Create("Both");  // listed on and off: ends off
    GameObject* b = GameObject::Create("B");
    auto* e1 = GameObject::Create("E1")->AddComponent<CountingEvent>();
    auto* chain = GameObject::Create("Chain")->AddComponent<Events>();
    // The same event is listed twice on purpose: the chain does not weed out duplicates, so it is
    // started twice.
    chain->events = {e1, e1};
    chain->toActivate = {a, both};
    chain->toDeactivate = {b, both};
    chain->Enable();
    EXPECT_EQ(e1->started, 2);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    EXPECT_FALSE(both->activeSelf());
}

TEST_F(EventChainTest, ObstacleIsPushedForItsDelayThenEnds) {
    struct Case {
        float delay;
        int pushedSteps;  // steps during which the torque acted
    };
    // The step counts fit a clock that starts at 0, is compared by "at most" with the delay, and
    // then advances by 0.02 s. A delay of 0.1 pushes at 0, 0.02, 0.04, 0.06, 0.08 and 0.1, six
    // steps and not five; 0 pushes once; a negative delay never does.
    for (Case k : {Case{-0.01f, 0}, Case{0.0f, 1}, Case{0.1f, 6}}) {
        SCOPED_TRACE(k.delay);
        GameObject* go = GameObject::Create("Pillar");
        go->SetActive(false);
        go->tag = "Debris";
        go->AddComponent<BoxCollider>();
        auto* body = go->AddComponent<Rigidbody>();
        // The body is held still until the chain starts the obstacle, which is what the check
        // after three idle frames proves.
        body->SetIsKinematic(true);
        body->SetUseGravity(false);
        auto* obstacle = go->AddComponent<ObstacleEvent>();
        obstacle->delay = k.delay;
        obstacle->direction = {0, 0, 10};
        obstacle->resetTag = "Untagged";
        obstacle->endKinematic = false;
        obstacle->endDrag = 2;
        go->SetActive(true);
        Frames(3);
        EXPECT_TRUE(body->isKinematic()) << "waits for the chain";
        obstacle->Enable();
        int steps = 0;
        for (int i = 0; i < 10; ++i) {
            // The state is read before the frame, because it decides whether the coming step
            // pushes. Read afterwards, the last pushed step would already look finished and be
            // missed.
            bool before = obstacle->pushing();
            Frames(1);
            steps += before;
        }
        EXPECT_EQ(steps, k.pushedSteps);
        if (k.pushedSteps == 0) {
            EXPECT_TRUE(body->isKinematic());
            EXPECT_EQ(go->tag, "Debris") << "no end actions for an obstacle that never moved";
            EXPECT_EQ(body->drag(), 0);
        } else {
            EXPECT_FALSE(body->isKinematic());
            EXPECT_EQ(go->tag, "Untagged");
            // Turned about its own z axis, released as a free body whose drag moves to 2 over 3 s.
            EXPECT_GT(std::abs(body->angularVelocity().z), 0.1f);
            // Ten frames in, the push is over but the drag is still on its way, so it lies
            // strictly between 0 and 2. The 160 frames that follow last 3.2 s, just past the 3 s
            // it needs.
            EXPECT_GT(body->drag(), 0);
            EXPECT_LT(body->drag(), 2);
            Frames(160);
            EXPECT_NEAR(body->drag(), 2, 1e-4f);
        }
        // Removed at once, so the next case's pillar, made at the same place, does not collide
        // with this one.
        engine->scene().DestroyImmediate(go);
    }
}

TEST_F(EventChainTest, DestroyEventCountsContactsAndLifeTime) {
    struct Case {
        int collisionToDestroy;
        int contactsUntilGone;  // 0: never
    };
    // A limit of 3 ends the object on the third contact, 0 already on the first, and -1 turns
    // destruction by contact off.
    for (Case k : {Case{3, 3}, Case{0, 1}, Case{-1, 0}}) {
        SCOPED_TRACE(k.collisionToDestroy);
        GameObject* go = GameObject::Create("Crate");
        auto* d = go->AddComponent<DestroyEvent>();
        d->collisionToDestroy = k.collisionToDestroy;
        // The reference turns false once the object is destroyed, while the plain pointers beside
        // it would dangle. The loop therefore tests it before each use of the component, and stops
        // at 5 contacts for the case that never ends.
        Ref<GameObject> ref(go);
        int contacts = 0;
        while (ref && contacts < 5) {
            // The contact is reported by a direct call with an empty collision, so the count is
            // exact and needs no moving bodies. The frame after it gives a requested destruction
            // time to happen.
            d->OnCollisionEnter(Collision{});
            ++contacts;
            Frames(1);
        }
        EXPECT_EQ(ref ? 0 : contacts, k.contactsUntilGone);
        if (ref) engine->scene().DestroyImmediate(go);
    }
    // A life time of 1 s: there at 0.9 s, gone after 1 s; a contact delay waits its seconds.
    GameObject* timed = GameObject::Create("Timed");
    // Switched off while the life time is set, so that the value is in place when the component
    // starts.
    timed->SetActive(false);
    timed->AddComponent<DestroyEvent>()->lifeTime = 1;
    timed->SetActive(true);
    Ref<GameObject> t(timed);
    // 45 frames are 0.9 s and 55 are 1.1 s, which brackets the life time of 1 s with a margin of
    // five frames on either side.
    Frames(45);
    EXPECT_TRUE(t);
    Frames(10);
    EXPECT_FALSE(t);

    GameObject* late = GameObject::Create("Late");
    auto* d = late->AddComponent<DestroyEvent>();
    d->collisionToDestroy = 1;
    d->delay = 1;
    Ref<GameObject> l(late);
    // The limit is reached by this one contact, so what keeps the object for the next 0.9 s is the
    // delay alone.
    d->OnCollisionEnter(Collision{});
    Frames(45);
    EXPECT_TRUE(l);
    Frames(10);
    EXPECT_FALSE(l);
}

// Breakables fire their chain, break their linked neighbours once each and switch off; a chain may
// switch on a breakable that breaks at once.
TEST_F(EventChainTest, BreakablesChainAndBreakOnce) {
    // Builds a breakable with its own chain and counting event, so each one's firings can be told
    // apart. The event is handed back through the second argument.
    auto make = [&](const std::string& name, CountingEvent** counter) {
        GameObject* go = GameObject::Create(name);
        go->tag = "Enemy";
        go->AddComponent<BoxCollider>();
        auto* d = go->AddComponent<Destructible>();
        auto* chain = GameObject::Create(name + "Chain")->AddComponent<Events>();
        *counter = GameObject::Create(name + "Event")->AddComponent<CountingEvent>();
        chain->events = {*counter};
        d->events = chain;
        return d;
    };
    CountingEvent *ca = nullptr, *cb = nullptr, *cs = nullptr;
    Destructible* a = make("A", &ca);
    Destructible* b = make("B", &cb);
    Destructible* self = make("Self", &cs);
    // The links form a loop: breaking A breaks B, which turns back to A. This ends only if a
    // breakable marks itself done before it passes the break on; otherwise the calls would never
    // stop. Self tests the shortest such loop.
    a->linked = {b};
    b->linked = {a};
    self->linked = {self};
    EXPECT_TRUE(a->isAlive) << "a whole breakable is prey";
    EXPECT_FALSE(a->isCop || a->isZombie || a->isInfected);

    a->Die(nullptr);
    // No frame runs between the call and these checks, so the chain, the neighbour's break and the
    // switching off must all happen inside Die.
    EXPECT_EQ(ca->started, 1);
    EXPECT_EQ(cb->started, 1);
    EXPECT_TRUE(a->isDone() && b->isDone());
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_FALSE(a->GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(a->isAlive);
    // B was already broken through its link, so a direct call must change nothing and its event
    // stays at 1.
    b->Die(nullptr);
    EXPECT_EQ(cb->started, 1);

    self->Die(nullptr);
    self->Die(nullptr);
    EXPECT_EQ(cs->started, 1);

    // A chain switches on a hidden breakable that breaks at once and fires its own chain.
    CountingEvent* cHidden = nullptr;
    Destructible* hidden = make("Hidden", &cHidden);
    // It is switched off before the flag is set, so the flag first takes effect when the trigger's
    // chain switches the object on.
    hidden->gameObject()->SetActive(false);
    hidden->dieOnEnable = true;
    auto* trigger = GameObject::Create("Trigger")->AddComponent<Events>();
    trigger->toActivate = {hidden->gameObject()};
    trigger->Enable();
    EXPECT_TRUE(hidden->isDone());
    EXPECT_EQ(cHidden->started, 1);
    // The chain has just switched it on, yet it ends off: it breaks during its own activation and
    // switches itself off before the chain returns.
    EXPECT_FALSE(hidden->gameObject()->activeSelf());
}

}  // namespace
