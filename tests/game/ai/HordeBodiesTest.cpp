// The horde's movement bodies in play, on the shipped templates and levels: followers driven by their
// agents are dynamic bodies of their template's mass, so they neither carry their leader away nor
// hold it back like a wall, and a car knocks them down as it does the leader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "game/characters/AIController.h"
#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/core/ResourcesManager.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Instantiate.h"
#include "platform/storage/PlayerPrefs.h"
#include "tests/game/GameFixture.h"
#include "tests/support/TestSupport.h"

using namespace platform;
using namespace Hollin;

namespace {

float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The shipped maps, as files: how many, and the first level whose map holds an object named `prefix`...
int ShippedMaps() {
    int n = 0;
    while (std::filesystem::exists("assets/Maps/Map" + std::to_string(n) + ".json")) ++n;
    return n;
}
int FirstLevelWith(const std::string& prefix) {
    for (int i = 0; i < ShippedMaps(); ++i)
        if (test_support::ReadBytes("assets/Maps/Map" + std::to_string(i) + ".json").find("\"name\": \"" + prefix) != std::string::npos)
            return i + 1;
    return 0;
}
// The first child of `parent` whose name starts with `prefix` and, when given, does not end with `not_`.
Transform* ChildStartingWith(Transform* parent, const std::string& prefix, const std::string& not_ = "") {
    for (Transform* c : parent->children()) {
        const std::string& name = c->gameObject()->name;
        if (name.rfind(prefix, 0) == 0 && (not_.empty() || name.size() < not_.size() ||
                                           name.compare(name.size() - not_.size(), not_.size(), not_) != 0))
            return c;
    }
    return nullptr;
}

class HordeBodiesTest : public game_test::GameFixture {
protected:
    // The stored level `level` in play, the leader grown to its size; with `alone`, every civilian and
    // cop leaves the scene (nothing to hunt, nothing shooting).
    void Play(int level, bool alone) {
        PlayerPrefs::SetInt("LEVEL1", level);
        StartGame(5);
        ASSERT_NE(HLBehaviour::GAME->map(), nullptr);
        HLBehaviour::GAME->SetState(Game::States::Playing);
        Frames(110);
        leader = HLBehaviour::PLAYER->GetLeader();
        ASSERT_NE(leader, nullptr);
        if (!alone) return;
        std::vector<AIController*> figures;
        HLBehaviour::GAME->trash->gameObject()->GetComponentsInChildren<AIController>(figures);
        for (AIController* ai : figures) {
            ai->SetEnabled(false);
            ai->GetComponent<NavMeshAgent>()->SetEnabled(false);
            ai->GetComponent<Rigidbody>()->SetIsKinematic(true);
            ai->transform()->SetPosition(ai->transform()->position() + Vector3(500, 0, 500));
        }
    }
    // `n` zombies of the horde on a circle of `radius` around `at`.
    std::vector<Controller*> Followers(int n, const Vector3& at, float radius) {
        std::vector<Controller*> out;
        for (int i = 0; i < n; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            GameObject* go = Instantiate(*HLBehaviour::RESOURCESMANAGER->GetPrefab("Civilian"),
                                         HLBehaviour::PLAYER->zombiesParent.get(),
                                         at + Vector3(radius * std::cos(a), 0, radius * std::sin(a)), Quaternion::identity());
            out.push_back(go->GetComponent<Controller>());
        }
        Frames(1);
        for (Controller* c : out) c->Zombify(false);
        return out;
    }

    Controller* leader = nullptr;
};

}  // namespace

// Five followers crowding round a leader that stands still: they stop at its side; it stays put.
TEST_F(HordeBodiesTest, FollowersAroundAnIdleLeaderDoNotCarryItAway) {
    Play(1, true);
    const Vector3 start = leader->transform()->position();
    std::vector<Controller*> horde = Followers(5, start, 2.0f);
    float farthest = 0;
    for (int i = 0; i < 200; ++i) {  // 4 seconds
        Frames(1);
        farthest = std::max(farthest, Flat(leader->transform()->position(), start));
    }
    EXPECT_LT(farthest, 1.0f) << "the followers shoved their leader away";
    for (Controller* c : horde) {
        EXPECT_FALSE(c->body()->isKinematic()) << "a follower's body stays dynamic in play";
        EXPECT_LT(Flat(c->transform()->position(), leader->transform()->position()), 4.0f) << "it came to its leader";
    }
}

// The stick held with followers pressed round the leader: it sets off at once, never backwards.
TEST_F(HordeBodiesTest, LeaderAmidItsFollowersStartsAtOnceWithTheStickHeld) {
    Play(1, true);
    const Vector3 start = leader->transform()->position();
    Followers(5, start, 1.2f);
    Frames(100);  // the horde has gathered
    const Vector3 from = leader->transform()->position();
    const Vector3 forward = leader->transform()->forward();
    const float heading = std::atan2(forward.x, forward.z) * 57.29578f;
    float least = 0;
    for (int i = 0; i < 30; ++i) {  // 0.6 seconds
        HLBehaviour::PLAYER->Move(heading);
        Frames(1);
        least = std::min(least, Vector3::Dot(leader->transform()->position() - from, forward));
    }
    const float ahead = Vector3::Dot(leader->transform()->position() - from, forward);
    EXPECT_GT(least, -0.1f) << "pushed backwards first";
    // Alone it covers 2.8 units in these 0.6 seconds.
    EXPECT_GT(ahead, 1.8f) << "held back by its followers";
}

// The first level with a roundabout: its car knocks down the followers standing in its way, not only
// the leader.
TEST_F(HordeBodiesTest, CarKnocksDownFollowersInItsWay) {
    const int level = FirstLevelWith("Roundabout");
    ASSERT_GT(level, 0) << "no shipped map has a roundabout";
    Play(level, true);
    Transform* machines = HLBehaviour::GAME->map()->transform()->Find("Machines");
    ASSERT_NE(machines, nullptr);
    Transform* round = ChildStartingWith(machines, "Roundabout");
    ASSERT_NE(round, nullptr);
    Transform* car = round->Find("Car");
    ASSERT_NE(car, nullptr);
    // Ahead of the car on its circle (it turns about +y), the leader with its followers round it.
    const Vector3 c = round->position();
    Vector3 rel = car->position() - c;
    rel.y = 0;
    const float turn = 35 * 3.14159265f / 180;
    const Vector3 ahead{rel.x * std::cos(turn) + rel.z * std::sin(turn), 0,
                        -rel.x * std::sin(turn) + rel.z * std::cos(turn)};
    leader->body()->SetPosition(c + ahead + Vector3(0, leader->transform()->position().y - c.y, 0));
    Frames(1);
    std::vector<Controller*> horde = Followers(4, leader->transform()->position(), 1.2f);
    int knocked = 0;
    for (int i = 0; i < 250; ++i) {
        Frames(1);
        for (Controller*& f : horde)
            if (f && !f->enabled()) {
                ++knocked;
                f = nullptr;
            }
    }
    EXPECT_GE(knocked, 2) << "the car drove through the horde";
}

// The largest (last) level: the leader runs up the ramp of a terrace and stops on top; its followers come up
// the ramp after it and gather round it on the terrace.
TEST_F(HordeBodiesTest, FollowersComeUpTheRampOntoTheTerraceAfterTheLeader) {
    Play(ShippedMaps(), true);
    Transform* walls = HLBehaviour::GAME->map()->transform()->Find("Walls");
    ASSERT_NE(walls, nullptr);
    Transform* terrace = ChildStartingWith(walls, "Terrace", "Ramp");
    Transform* ramp = terrace ? walls->Find(terrace->gameObject()->name + "Ramp") : nullptr;
    ASSERT_TRUE(terrace && ramp);
    // The ramp climbs toward the terrace along x or z; the leader starts below its foot, facing up it.
    Vector3 along = terrace->position() - ramp->position();
    along.y = 0;
    const Vector3 up = std::abs(along.x) > std::abs(along.z) ? Vector3(along.x > 0 ? 1.f : -1.f, 0, 0)
                                                              : Vector3(0, 0, along.z > 0 ? 1.f : -1.f);
    const Vector3 foot = ramp->position() - up * 5.0f;
    leader->body()->SetPosition({foot.x, leader->transform()->position().y, foot.z});
    Frames(1);
    std::vector<Controller*> horde = Followers(6, leader->transform()->position() - up * 2.0f, 1.0f);
    Frames(25);
    const float top = terrace->position().y + terrace->lossyScale().y * 0.5f;
    // The stick points at the middle of the ramp, then at the middle of the terrace.
    bool onRamp = false;
    for (int i = 0; i < 400; ++i) {
        const Vector3 at = leader->transform()->position();
        onRamp = onRamp || Flat(at, ramp->position()) < 1.0f;
        const Vector3 goal = onRamp ? terrace->position() : ramp->position();
        if (Flat(at, terrace->position()) > 1.0f)
            HLBehaviour::PLAYER->Move(std::atan2(goal.x - at.x, goal.z - at.z) * 57.29578f);
        else
            HLBehaviour::PLAYER->ReleasePan();
        Frames(1);
    }
    ASSERT_GT(leader->transform()->position().y, top - 0.2f) << "the leader is not on the terrace";
    int onTop = 0;
    for (Controller* c : horde)
        onTop += c->transform()->position().y > top - 0.2f &&
                 Flat(c->transform()->position(), leader->transform()->position()) < 4.0f;
    std::string where;
    for (Controller* c : horde) {
        const Vector3 p = c->transform()->position();
        where += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
    }
    const Vector3 l = leader->transform()->position();
    EXPECT_GE(onTop, 5) << "the horde stayed below the terrace " << terrace->gameObject()->name << " (top " << top
                        << "); leader at (" << l.x << ", " << l.y << ", " << l.z << "), followers at" << where;
}
