// The machines of the shipped levels on the game scene with the shipped figures: a cop walking into
// a barrel, the leader breaking a pair of linked crates whose chain blasts a cop post, and a car
// knocking the leader down, a plate's pillars falling on a cop post.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/level/Car.h"
#include "game/level/Destructible.h"
#include "game/level/Explosive.h"
#include "game/level/Map.h"
#include "game/level/ObstacleEvent.h"
#include "game/level/PressionPlate.h"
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

// A chain's blast (level 1) and a barrel's explosion (level 3) throw down the horde beside them, the
// leader too: it falls as a ragdoll, stays a zombie and gets up again.
TEST_F(MachinesInLevelTest, BlastsThrowTheHordeDownToo) {
    struct Case {
        int level;
        const char* machine;
    };
    for (const Case& c : {Case{1, "BlastP1"}, Case{3, "BarrelP1A"}}) {
        SCOPED_TRACE(c.machine);
        Play(c.level);
        GameObject* machine = Machine(c.machine);
        ASSERT_NE(machine, nullptr);
        auto* barrel = machine->GetComponent<Explosive>();
        const Vector3 centre = barrel ? barrel->center->position() : machine->transform()->position();
        Controller* leader = HLBehaviour::PLAYER->GetLeader();
        ASSERT_NE(leader, nullptr);
        Teleport(leader, Vector3{centre.x + 1.6f, 0.05f, centre.z});
        Frames(3);
        ASSERT_TRUE(leader->enabled());
        if (barrel)
            barrel->Explode();
        else
            machine->SetActive(true);
        Frames(3);  // the barrel's blast comes one frame after its explosion
        EXPECT_FALSE(leader->enabled()) << "the leader is thrown down";
        EXPECT_TRUE(leader->isZombie);
        EXPECT_TRUE(HLBehaviour::PLAYER->IsLeader(leader->transform()));
        for (int i = 0; i < 400 && !leader->enabled(); ++i) Frames(1);
        EXPECT_TRUE(leader->enabled()) << "and gets up again";
        StopEngine();
    }
}

// Every level's rocket, set off (as its plate's flame does), is pushed along the ground at the cop
// post it is aimed at, and blasts the cop standing there.
TEST_F(MachinesInLevelTest, RocketsFlyAtTheirPostsAndBlastThem) {
    int rockets = 0;
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(level);
        Play(level);
        std::vector<Explosive*> explosives;
        map()->gameObject()->GetComponentsInChildren<Explosive>(explosives, true);
        Explosive* rocket = nullptr;
        for (Explosive* e : explosives)
            if (e->pushForce) rocket = e;
        if (!rocket) {
            StopEngine();
            continue;
        }
        ++rockets;
        const Vector3 start = rocket->transform()->position();
        const Vector3 aim = (start - rocket->forceDirection->position()).Normalized();
        EXPECT_NEAR(aim.y, 0, 0.05f) << "pushed level, not into the ground";
        // The post it is aimed at: the cop spot nearest to it.
        Transform* post = nullptr;
        for (Transform* s : map()->copSpots->children())
            if (!post || Vector3::Distance(s->position(), start) < Vector3::Distance(post->position(), start)) post = s;
        Vector3 toPost = post->position() - start;
        toPost.y = 0;
        EXPECT_GT(Vector3::Dot(aim, toPost.Normalized()), 0.99f) << "aimed at " << post->GetPath();
        Controller* cop = Cops().at(0);
        Teleport(cop, post->position());
        Frames(2);
        rocket->Activate();
        for (int i = 0; i < 150 && !rocket->exploded(); ++i) Frames(1);
        ASSERT_TRUE(rocket->exploded());
        Vector3 miss = rocket->transform()->position() - post->position();
        miss.y = 0;
        EXPECT_LT(miss.Magnitude(), 2.5f) << "it blows up at the post";
        Frames(3);
        EXPECT_TRUE(cop->isInfected);
        StopEngine();
    }
    EXPECT_GE(rockets, 3);
}

// Level 6: the car of the roundabout knocks the leader down without infecting anyone, and the leader
// gets up again.
TEST_F(MachinesInLevelTest, CarKnocksTheLeaderDownAndItGetsUp) {
    Play(6);
    std::vector<Car*> cars;
    map()->gameObject()->GetComponentsInChildren<Car>(cars);
    ASSERT_FALSE(cars.empty());
    Transform* car = cars[0]->transform();
    GameObject* round = car->parent()->gameObject();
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

// A dump of every frame after blasts: the colliders a blast caught (its broken pieces, the figures
// thrown down) are destroyed seconds later while the explosive keeps its result buffer, which the dump
// reads. It shows each of them as gone and never reads a destroyed collider.
TEST_F(MachinesInLevelTest, EveryFrameDumpsAfterBlastsWhoseCatchIsDestroyed) {
    // The first shipped level with explosives, however the levels are laid out.
    StartEngine();
    int level = 0;
    for (int i = 0; level == 0; ++i) {
        GameObject* tpl = Resources::Load<GameObject>("Maps/Map" + std::to_string(i));
        ASSERT_NE(tpl, nullptr) << "no shipped level has an explosive";
        std::vector<Explosive*> found;
        tpl->GetComponentsInChildren<Explosive>(found, true);
        if (!found.empty()) level = i + 1;
    }
    Play(level);
    std::vector<Explosive*> explosives;
    map()->gameObject()->GetComponentsInChildren<Explosive>(explosives, true);
    // Every explosive goes off with a civilian beside it, who is bitten to death once risen.
    std::vector<Controller*> civilians;
    HLBehaviour::GAME->trash->gameObject()->GetComponentsInChildren<Controller>(civilians, true);
    std::erase_if(civilians, [](Controller* c) { return c->isCop || c->isZombie; });
    std::vector<Ref<Controller>> victims;
    for (size_t i = 0; i < explosives.size(); ++i) {
        if (i < civilians.size()) {
            Teleport(civilians[i], explosives[i]->center->position() + Vector3{0.8f, 0, 0});
            victims.emplace_back(civilians[i]);
        }
        explosives[i]->Explode();
    }
    Frames(2);  // the blasts come one frame after the explosions

    // The caught colliders, as the dump shows them: each names a live object, or nothing once gone.
    auto caughtNow = [&](int& named, int& gone) {
        const Json objects = SceneDump::Objects(engine->scene());
        std::set<std::string> paths;
        for (const Json& o : objects) paths.insert(o["path"].get<std::string>());
        named = gone = 0;
        for (const Json& o : objects) {
            if (!o["components"].contains("Explosive")) continue;
            for (const Json& entry : o["components"]["Explosive"]["_collidersArray"]) {
                if (entry.is_null()) {
                    ++gone;
                    continue;
                }
                ++named;
                EXPECT_TRUE(paths.count(entry["path"].get<std::string>())) << entry.dump();
            }
        }
    };
    int caught = 0, empty = 0;
    caughtNow(caught, empty);
    ASSERT_GT(caught, 0) << "the blasts caught nothing";
    // Frames without a dump up to shortly before the broken pieces go (4 s after the blast); then the
    // thrown-down figures leave the level (as a fall off it removes them) and every frame is dumped
    // while the pieces are removed.
    Frames(180);
    for (const auto& v : victims)
        if (v) engine->scene().Destroy(v->gameObject());
    int named = caught, gone = empty;
    for (int frame = 0; frame < 30; ++frame) {
        Frames(1);
        caughtNow(named, gone);
    }
    EXPECT_LT(named, caught) << "nothing the blasts caught was destroyed";
    EXPECT_EQ(named + gone, caught + empty);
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

namespace {

// Levels whose plate tips pillars over a cop post: the falling pillars infect a cop standing anywhere
// the level's scatter may put it round the post (its corners and its middle).
TEST_F(MachinesInLevelTest, FallingPillarsReachTheCopWhereverTheScatterPutsIt) {
    int levelsWithPillars = 0;
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // The offsets still to try; each play of the level puts one cop at each of as many as it has.
        std::vector<Vector3> offsets;
        bool first = true;
        while (first || !offsets.empty()) {
            PlayerPrefs::SetInt("LEVEL1", level);
            StartGame(5);
            Map* map = this->map();
            ASSERT_NE(map, nullptr);
            std::vector<PressionPlate*> plates;
            map->gameObject()->GetComponentsInChildren<PressionPlate>(plates, true);
            PressionPlate* plate = nullptr;
            std::vector<ObstacleEvent*> pillars;
            for (PressionPlate* p : plates)
                for (const auto& e : p->events)
                    if (auto* o = dynamic_cast<ObstacleEvent*>(e.get())) {
                        plate = p;
                        pillars.push_back(o);
                    }
            if (!plate) break;
            if (first) {
                ++levelsWithPillars;
                const float r = map->stationaryRange;
                offsets = {{-r, 0, -r}, {r, 0, -r}, {-r, 0, r}, {r, 0, r}, {0, 0, 0}};
                first = false;
            }
            // The post under the pillars: the cop spot nearest to them.
            Vector3 middle;
            for (ObstacleEvent* o : pillars) middle += o->transform()->position() * (1.0f / pillars.size());
            Transform* post = nullptr;
            for (Transform* s : map->copSpots->children())
                if (!post || Vector3::Distance(s->position(), middle) < Vector3::Distance(post->position(), middle)) post = s;
            HLBehaviour::GAME->SetState(Game::States::Playing);
            Frames(2);
            std::vector<Controller*> cops;
            for (const auto& c : map->cops()) cops.push_back(c->GetComponent<Controller>());
            ASSERT_FALSE(cops.empty());
            const size_t n = std::min(cops.size(), offsets.size());
            for (size_t i = 0; i < n; ++i) Teleport(cops[i], post->position() + offsets[i]);
            Frames(25);
            for (Controller* c : cops) EXPECT_FALSE(c->isInfected) << "standing pillars touch no one";
            plate->Enable();
            Frames(200);  // released, tipped over, fallen and lying still: 4 s
            for (size_t i = 0; i < n; ++i)
                EXPECT_TRUE(cops[i]->isInfected) << "a cop at offset (" << offsets[i].x << ", " << offsets[i].z << ") from the post";
            offsets.erase(offsets.begin(), offsets.begin() + static_cast<long>(n));
            StopEngine();
        }
        StopEngine();
    }
    EXPECT_GE(levelsWithPillars, 3);
}
}  // namespace
