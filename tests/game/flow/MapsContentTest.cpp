// The shipped levels: every map placed in a scene bakes a navigation mesh on which its player
// position, spots and path points lie, every cop post can be walked to from the player's position
// (terraces included), the levels grow, and their machines are wired and varied.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/core/GlobalState.h"
#include "game/core/HLBehaviour.h"
#include "game/level/Car.h"
#include "game/level/Destructible.h"
#include "game/level/ExplosionEvent.h"
#include "game/level/HideWall.h"
#include "game/level/Explosive.h"
#include "game/level/Map.h"
#include "game/level/ObstacleEvent.h"
#include "game/level/PressionPlate.h"
#include "game/physics/Climbable.h"
#include "platform/navigation/NavMeshPath.h"
#include "platform/assets/Resources.h"
#include "platform/navigation/NavMesh.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene/Layers.h"
#include "tests/support/TestSupport.h"

using namespace platform;
using namespace Hollin;

namespace {

// The log capture is declared before the engine, so it is listening when the engine is built and
// is still there when TearDown destroys it. The engine itself is made with the fixture, before
// SetUp runs.
class MapsContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobalState();
        Resources::SetRoot("assets");
    }
    void TearDown() override {
        // The engine goes first: its scene objects are torn down while the loaded resources and
        // the global state they may refer to still exist.
        engine.reset();
        Resources::Clear();
        ResetGlobalState();
    }
    test_support::LogCapture log;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

// On the mesh: the nearest mesh point is right below (or at) the spot.
void ExpectOnMesh(const Transform* t, const std::string& what) {
    // The search reaches 0.75 in space, but only 0.3 is allowed sideways. A spot 0.5 above the
    // mesh passes; one 0.4 beside its edge is found by the search and then fails the second check.
    // The fatal assertion leaves only this helper, so the caller goes on to its next spot.
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition(t->position(), hit, 0.75f, NavMesh::AllAreas)) << what << " " << t->GetPath();
    EXPECT_LT(std::hypot(hit.position.x - t->position().x, hit.position.z - t->position().z), 0.3f) << what << " " << t->GetPath();
}

// One test walks all the maps in order because its rules span levels: sizes are compared with the
// level before, while machine kinds, decors and exclusions are gathered over the whole loop and
// judged after it.
TEST_F(MapsContentTest, EveryLevelIsPlayable) {
    float lastArea = 0;
    int lastFigures = 0;
    bool someExclusion = false;
    std::set<std::string> decors;
    std::set<std::string> kindsSeen;
    int maps = 0;
    // Counts maps from Map0 up to the first number that does not load. A gap therefore ends the
    // count: with Map3 absent, the result is 3 however many follow, and the minimum of 10 fails.
    for (int i = 0; Resources::Load<GameObject>("Maps/Map" + std::to_string(i)); ++i) maps = i + 1;
    EXPECT_GE(maps, 10);
    for (int i = 0; i < maps; ++i) {
        const std::string name = "Map" + std::to_string(i);
        SCOPED_TRACE(name);
        GameObject* tpl = Resources::Load<GameObject>("Maps/" + name);
        ASSERT_NE(tpl, nullptr);
        // The checks run on a placed copy, which is destroyed at the end of the pass.
        GameObject* copy = Instantiate(*tpl);
        Map* map = copy->GetComponent<Map>();
        ASSERT_NE(map, nullptr);
        // Baking has to come before the spot and path checks below, since they query the
        // navigation mesh through static calls and would otherwise have no mesh of this map to
        // answer from.
        ASSERT_TRUE(map->BakeNavMesh());

        // Ground and walls: solid boxes with something to draw.
        Transform* ground = copy->transform()->Find("Ground");
        ASSERT_NE(ground, nullptr);
        EXPECT_EQ(ground->gameObject()->layer, LayerMask::NameToLayer("Ground"));
        EXPECT_NE(ground->GetComponent<BoxCollider>(), nullptr);
        EXPECT_NE(ground->GetComponent<MeshRenderer>(), nullptr);
        Transform* walls = copy->transform()->Find("Walls");
        ASSERT_NE(walls, nullptr);
        // An empty list would make the loops over the walls pass without checking anything, hence
        // the fatal check. The path, standing spot and cop spot lists get the same treatment.
        ASSERT_GT(walls->childCount(), 0);
        for (Transform* w : walls->children()) {
            EXPECT_NE(w->GetComponent<BoxCollider>(), nullptr) << w->GetPath();
            EXPECT_NE(w->GetComponent<MeshRenderer>(), nullptr) << w->GetPath();
        }

        // Buildings, borders and roofs between the camera and the horde fade: each is handled by a
        // HideWall (terraces are too low to hide anyone).
        std::set<const Transform*> fading;
        // Gathers what every HideWall handles into one set. A wall listed by two of them still
        // counts once, so the test asks that a wall is handled, not by how many.
        std::vector<HideWall*> hiders;
        copy->GetComponentsInChildren<HideWall>(hiders, true);
        for (const HideWall* h : hiders)
            for (const auto& w : h->wallsToInit) fading.insert(w.get());
        for (Transform* w : walls->children()) {
            // Walls on the Ground layer are the terraces, which need no fading.
            if (w->gameObject()->layer == LayerMask::NameToLayer("Ground")) continue;
            EXPECT_EQ(fading.count(w), 1u) << w->GetPath() << " never fades";
            // A roof is a transform of its own, so listing its wall is not enough: it must be in
            // the set as well. Walls without a child named Roof skip this.
            if (Transform* roof = w->Find("Roof")) {
                EXPECT_EQ(fading.count(roof), 1u) << roof->GetPath() << " never fades";
            }
        }

        ExpectOnMesh(map->playerPos.get(), "player position");
        ASSERT_GT(map->GetPathsNumber(), 0);
        for (int p = 0; p < map->GetPathsNumber(); ++p) {
            // A path needs at least two points; a single one gives nowhere to walk to.
            ASSERT_GT(map->GetPathPoints(p), 1);
            for (int k = 0; k < map->GetPathPoints(p); ++k) ExpectOnMesh(map->GetPointFromPath(p, k), "path point");
        }
        ASSERT_GT(map->aIStationary->childCount(), 0);
        for (Transform* s : map->aIStationary->children()) ExpectOnMesh(s, "standing spot");
        ASSERT_GT(map->copSpots->childCount(), 0);
        for (Transform* s : map->copSpots->children()) {
            ExpectOnMesh(s, "cop spot");
            NavMeshPath path;
            // Lying on the mesh does not prove that a post can be reached, since the mesh may be
            // in separate pieces. The path's status tells: only a complete path counts, not one
            // that stops short.
            NavMesh::CalculatePath(map->playerPos->position(), s->position(), NavMesh::AllAreas, path);
            EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete) << "no way to " << s->GetPath();
        }

        // The machines: which kinds this level uses, each wired to what it needs.
        std::set<std::string> kinds;
        // The argument is a typed null pointer that is never read; it only tells the lambda which
        // component type to collect. The kind is noted when at least one is found, and the list is
        // returned so that callers can check each machine.
        auto has = [&](auto* sample, const char* kind) {
            using T = std::remove_pointer_t<decltype(sample)>;
            std::vector<T*> found;
            copy->GetComponentsInChildren<T>(found, true);
            if (!found.empty()) kinds.insert(kind);
            return found;
        };
        for (PressionPlate* p : has(static_cast<PressionPlate*>(nullptr), "plate")) {
            EXPECT_TRUE(p->tCount && p->plate && p->actif && p->inactif) << p->transform()->GetPath();
            // Any one of the three lists is enough: a plate that only switches objects off passes,
            // one with all three empty does nothing when pressed and fails.
            EXPECT_FALSE(p->events.empty() && p->toActivate.empty() && p->toDeactivate.empty()) << p->transform()->GetPath();
            EXPECT_GT(p->maxWeight, 0);
        }
        for (Explosive* e : has(static_cast<Explosive*>(nullptr), "explosive")) {
            EXPECT_TRUE(e->center && e->parts && e->mesh && e->particles && e->forceDirection) << e->transform()->GetPath();
            EXPECT_NE(e->GetComponent<Rigidbody>(), nullptr);
            // These tests are independent, so one explosive can supply several variants at once. A
            // delay of -1 counts as having no timer; any other value, 0 included, counts as timed.
            if (e->onContact) kindsSeen.insert("explosive: knock");
            if (e->delayed != -1) kindsSeen.insert("explosive: timer");
            if (e->pushForce) kindsSeen.insert("explosive: rocket");
            if (!e->isActive) kindsSeen.insert("explosive: armed by a chain");
        }
        for (Destructible* d : has(static_cast<Destructible*>(nullptr), "breakable")) {
            EXPECT_EQ(d->gameObject()->tag, "Enemy") << "zombies must see " << d->transform()->GetPath();
            if (!d->linked.empty()) kindsSeen.insert("breakables linked");
            if (d->dieOnEnable) kindsSeen.insert("breakable switched on by a chain");
        }
        has(static_cast<ExplosionEvent*>(nullptr), "blast");
        for (ObstacleEvent* o : has(static_cast<ObstacleEvent*>(nullptr), "obstacle"))
            EXPECT_NE(o->GetComponent<Rigidbody>(), nullptr) << o->transform()->GetPath();
        has(static_cast<Car*>(nullptr), "car");
        has(static_cast<Climbable*>(nullptr), "climbable");
        std::vector<Transform*> all;
        copy->GetComponentsInChildren<Transform>(all, true);
        // Flames are recognised by tag and terraces by layer plus box collider. The base ground
        // has that same layer and collider, so it is left out by identity; otherwise every level
        // would seem to have a terrace.
        for (Transform* t : all) {
            if (t->gameObject()->tag == "Flame") kinds.insert("flame");
            // Raised ground: a terrace whose top zombies stand on.
            if (t->gameObject()->layer == LayerMask::NameToLayer("Ground") && t != ground && t->GetComponent<BoxCollider>())
                kinds.insert("terrace");
        }
        // The index starts at 0, so this holds from the third level on. Climbables and terraces do
        // not count as machines: plate, car, climbable and terrace give 4 - 1 - 1 = 2, which just
        // passes. Both subtracted counts are 0 or 1 and already part of the size, so the unsigned
        // result cannot wrap.
        if (i >= 2) { EXPECT_GE(kinds.size() - kinds.count("climbable") - kinds.count("terrace"), 2u) << "machines of level " << i + 1; }
        kindsSeen.insert(kinds.begin(), kinds.end());

        EXPECT_GT(map->copAmount, 0);
        EXPECT_GT(map->sleepingCopsAmount, 0);
        EXPECT_LT(map->sleepingCopsAmount, map->copAmount);
        EXPECT_FALSE(map->decorsName.empty());
        decors.insert(map->decorsName);
        someExclusion = someExclusion || !map->excludedBonus.empty();
        // Two cards must stay offerable on every level.
        EXPECT_LE(map->excludedBonus.size(), 1u);

        // Area may stay equal from one level to the next, but the number of figures must rise
        // strictly. Both start from 0, so the first level only needs at least one figure.
        const float area = ground->lossyScale().x * ground->lossyScale().z;
        const int figures = map->aIAmount + map->stationaryAmount + map->copAmount;
        EXPECT_GE(area, lastArea);
        EXPECT_GT(figures, lastFigures);
        lastArea = area;
        lastFigures = figures;
        // No frame runs in this test, so the copy is destroyed at once; otherwise it would still
        // stand in the scene when the next map is placed and baked.
        engine->scene().DestroyImmediate(copy);
    }
    // Checked over all levels together: a kind may be missing from many maps but not from all. The
    // names must match the strings inserted above letter for letter.
    for (const char* k : {"plate", "explosive", "breakable", "blast", "obstacle", "car", "climbable", "flame", "terrace",
                          "explosive: knock", "explosive: timer", "explosive: rocket", "explosive: armed by a chain",
                          "breakables linked", "breakable switched on by a chain"})
        EXPECT_EQ(kindsSeen.count(k), 1u) << "no level has " << k;
    EXPECT_TRUE(someExclusion);
    EXPECT_GE(decors.size(), 2u);
    // Maps are placed here without the camera rig and the animation pass that signs turn with.
    for (const auto& e : log.Errors())
        if (e.text.find("LookAt") != 0) ADD_FAILURE() << e.text;
}

}  // namespace
