// The machines of the shipped levels on the game scene with the shipped figures: a cop walking into
// a barrel, the leader breaking a pair of linked crates whose chain blasts a cop post, and a car
// knocking the leader down.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/level/Destructible.h"
#include "game/level/Explosive.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "platform/assets/SceneDump.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/Rigidbody.h"
#include "platform/storage/PlayerPrefs.h"
#include "tests/game/GameFixture.h"

namespace {

using namespace platform;
using namespace Hollin;

class MachinesInLevelTest : public game_test::GameFixture {
protected:
    // The game on the stored level `level`, in play.
    void Play(int level) {
        PlayerPrefs::SetInt("LEVEL1", level);
        StartGame(5);
        ASSERT_NE(HLBehaviour::GAME->map(), nullptr);
        HLBehaviour::GAME->SetState(Game::States::Playing);
        Frames(5);
    }
    Map* map() const { return HLBehaviour::GAME->map(); }
    GameObject* Machine(const std::string& name) const {
        Transform* t = map()->transform()->Find("Machines/" + name);
        return t ? t->gameObject() : nullptr;
    }
    std::vector<Controller*> Cops() const {
        std::vector<Controller*> out;
        for (const auto& c : map()->cops())
            if (c) out.push_back(c->GetComponent<Controller>());
        return out;
    }
    static void Teleport(Component* c, const Vector3& at) {
        if (auto* body = c->GetComponent<Rigidbody>()) body->SetPosition(at);
        else c->transform()->SetPosition(at);
    }
    int CountUnderTrash(const std::string& name) const {
        int n = 0;
        for (Transform* t : HLBehaviour::GAME->trash->children()) n += t->gameObject()->name == name;
        return n;
    }
};

// Level 3: a cop pushed against a knock barrel sets it off at once; the blast throws the cops around
// it down infected, off the cop count, and spawns the explosion under the level's trash.
TEST_F(MachinesInLevelTest, CopTouchingABarrelBlastsThePost) {
    Play(3);
    GameObject* barrelObject = Machine("BarrelP1A");
    ASSERT_NE(barrelObject, nullptr);
    auto* barrel = barrelObject->GetComponent<Explosive>();
    std::vector<Controller*> cops = Cops();
    ASSERT_GE(cops.size(), 2u);
    const size_t before = cops.size();
    const Vector3 at = barrel->center->position();
    Teleport(cops[1], at + Vector3{-1.8f, -0.6f, 1.2f});
    Frames(2);
    EXPECT_FALSE(barrel->exploded());
    Teleport(cops[0], at + Vector3{0.65f, -0.6f, 0});
    Frames(1);
    ASSERT_TRUE(barrel->exploded()) << "a cop's touch sets it off at once";
    EXPECT_EQ(CountUnderTrash("Explosion"), 1);
    EXPECT_FALSE(barrel->mesh->activeSelf());
    EXPECT_TRUE(barrel->parts->gameObject()->activeInHierarchy());
    Frames(2);  // the blast comes one frame after the explosion
    for (Controller* c : {cops[0], cops[1]}) {
        EXPECT_TRUE(c->isInfected) << c->transform()->GetPath();
        EXPECT_FALSE(c->enabled()) << "thrown down as a ragdoll";
    }
    EXPECT_EQ(map()->cops().size(), before - 2);
    EXPECT_TRUE(Logged("navigation mesh baked"));
}

// Level 1: the leader bites a crate like prey; its linked twin breaks with it and the chain switches
// on the blast at the cop post beside them.
TEST_F(MachinesInLevelTest, LeaderBreaksLinkedCratesAndTheirChainBlasts) {
    Play(1);
    auto* a = Machine("CrateP1A")->GetComponent<Destructible>();
    auto* b = Machine("CrateP1B")->GetComponent<Destructible>();
    GameObject* blast = Machine("BlastP1");
    ASSERT_TRUE(a && b && blast);
    Controller* leader = HLBehaviour::PLAYER->GetLeader();
    ASSERT_NE(leader, nullptr);
    Teleport(leader, a->transform()->position() + Vector3{1.2f, -0.6f, 0});
    std::vector<Controller*> cops = Cops();
    ASSERT_FALSE(cops.empty());
    Teleport(cops[0], blast->transform()->position() + Vector3{0.8f, -0.7f, 0});
    for (int i = 0; i < 100 && !a->isDone(); ++i) Frames(1);
    EXPECT_TRUE(a->isDone());
    EXPECT_TRUE(b->isDone());
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_TRUE(blast->activeSelf());
    Frames(1);
    EXPECT_TRUE(cops[0]->isInfected);
    // Each crate's splinters went to the trash and outlive it.
    EXPECT_EQ(CountUnderTrash("BreakEffect"), 2);
}

// Level 4: the car of the roundabout knocks the leader down without infecting anyone, and the leader
// gets up again.
TEST_F(MachinesInLevelTest, CarKnocksTheLeaderDownAndItGetsUp) {
    Play(4);
    GameObject* round = Machine("RoundaboutP2");
    ASSERT_NE(round, nullptr);
    Transform* car = round->transform()->Find("Car");
    ASSERT_NE(car, nullptr);
    Controller* leader = HLBehaviour::PLAYER->GetLeader();
    // Ahead of the car on its circle: it turns about +y, so a little further round.
    const Vector3 c = round->transform()->position();
    Vector3 rel = car->position() - c;
    rel.y = 0;
    const float turn = 25 * 3.14159265f / 180;
    Vector3 ahead{rel.x * std::cos(turn) + rel.z * std::sin(turn), 0, -rel.x * std::sin(turn) + rel.z * std::cos(turn)};
    Teleport(leader, c + ahead);
    int down = -1;
    for (int i = 0; i < 150 && down < 0; ++i) {
        Frames(1);
        if (!leader->enabled()) down = i;
    }
    ASSERT_GE(down, 0) << "the car never reached the leader";
    for (int i = 0; i < 500 && !leader->enabled(); ++i) Frames(1);
    EXPECT_TRUE(leader->enabled()) << "the leader got up";
    EXPECT_TRUE(leader->isZombie);
}

// Level 4: a timed barrel smokes from the level's creation and explodes by itself its delay after
// play starts.
TEST_F(MachinesInLevelTest, TimedBarrelSmokesThenExplodesAfterItsDelay) {
    PlayerPrefs::SetInt("LEVEL1", 4);
    StartGame(5);
    GameObject* go = Machine("BarrelP1");
    ASSERT_NE(go, nullptr);
    auto* barrel = go->GetComponent<Explosive>();
    ASSERT_GT(barrel->delayed, 0);
    EXPECT_TRUE(barrel->particles->isPlaying());
    EXPECT_EQ(barrel->particles->emissionRate, 10);
    Frames(100);  // time on the home screen does not count
    EXPECT_FALSE(barrel->exploded());
    HLBehaviour::GAME->SetState(Game::States::Playing);
    const int steps = static_cast<int>(barrel->delayed / 0.02f + 0.5f);
    Frames(steps - 5);
    EXPECT_FALSE(barrel->exploded());
    Frames(10);
    EXPECT_TRUE(barrel->exploded());
}

// No level sets its machines off by itself while it waits on the home screen: figures placed round
// their posts never start touching a barrel, and nothing is broken or thrown down yet.
TEST_F(MachinesInLevelTest, LevelsWaitQuietlyOnTheHomeScreen) {
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(level);
        for (int seed : {1, 2}) {
            Random::Seed(seed);
            PlayerPrefs::SetInt("LEVEL1", level);
            StartGame(100);
            std::vector<Explosive*> explosives;
            map()->gameObject()->GetComponentsInChildren<Explosive>(explosives, true);
            for (Explosive* e : explosives) EXPECT_FALSE(e->exploded()) << e->transform()->GetPath();
            std::vector<Destructible*> crates;
            map()->gameObject()->GetComponentsInChildren<Destructible>(crates, true);
            for (Destructible* d : crates) EXPECT_FALSE(d->isDone()) << d->transform()->GetPath();
            EXPECT_EQ(static_cast<int>(map()->cops().size()), map()->copAmount);
            StopEngine();
        }
    }
}

// The scene dump of the last two levels shows every machine class with each of its reflected fields
// by name, and the explosives' class-wide values.
TEST_F(MachinesInLevelTest, DumpShowsEveryFieldOfTheMachines) {
    std::set<std::string> seen;
    const std::vector<std::string> classes = {"PressionPlate", "ObstacleEvent", "DestroyEvent", "Destructible", "Events",
                                              "Explosive", "ExplosionEvent", "Car"};
    for (int level : {9, 10}) {
        Play(level);
        Frames(2);
        Json objects = SceneDump::Objects(engine->scene());
        for (const Json& o : objects) {
            for (const std::string& name : classes) {
                if (!o["components"].contains(name)) continue;
                seen.insert(name);
                const Json& c = o["components"][name];
                TypeRegistry::Find(name)->ForEachField([&](const FieldInfo& f) {
                    EXPECT_TRUE(c.contains(f.name)) << name << "." << f.name << " on " << o["path"];
                });
            }
        }
        StopEngine();
    }
    for (const std::string& name : classes) EXPECT_EQ(seen.count(name), 1u) << name;
    StartEngine();
    Json statics = SceneDump::Statics();
    EXPECT_EQ(statics["Explosive"]["PUSH_FORCE"], 65);
    EXPECT_EQ(statics["Explosive"]["CONTACT_FORCE"], 5);
}

}  // namespace
