// Cops' guns and bullets, death by bullets, the leader's succession and the lost level, on the shipped
// game: the game scene, its first map (two cops, the first asleep) and the shipped templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "game/characters/AIController.h"
#include "game/characters/AnimationEffects.h"
#include "game/characters/Bullet.h"
#include "game/characters/Controller.h"
#include "game/characters/ShootingBehaviour.h"
#include "game/core/Game.h"
#include "game/core/MenuGame.h"
#include "game/core/MenuLose.h"
#include "game/level/CharacterStat.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "game/physics/RagdollHelper.h"
#include "game/level/Cam.h"
#include "game/core/DataManager.h"
#include "game/core/ResourcesManager.h"
#include "platform/animation/AnimationClip.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneDump.h"
#include "platform/core/Random.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/OffscreenTarget.h"
#include "platform/ui/Text.h"
#include "tests/game/GameFixture.h"

using namespace platform;
using namespace Hollin;
using States = AIController::States;

namespace {

class CombatTest : public game_test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Random::Seed(5);
        // A flat test level with walls, civilians and cops, so that shots fly where the test aims them.
        StartGame(3, ShippedContentWithMaps("tests/fixtures/combat/Maps"));
        ASSERT_EQ(game()->state(), Game::States::Home);
        ASSERT_EQ(map()->gameObject()->name, "Map0");
        game()->SetState(Game::States::Playing);
        ClearCivilians();
        Frames(2);
    }
    void TearDown() override {
        Time::timeScale = 1;
        GameFixture::TearDown();
    }

    Game* game() { return HLBehaviour::GAME.get(); }
    Map* map() { return game()->map(); }
    Player* player() { return HLBehaviour::PLAYER.get(); }
    Controller* leader() { return player()->GetLeader(); }
    Transform* horde() { return player()->zombiesParent.get(); }

    // The walking and standing civilians leave, so that nobody wanders into a line of fire.
    void ClearCivilians() {
        std::vector<Controller*> all;
        game()->trash->gameObject()->GetComponentsInChildren<Controller>(all, true);
        for (Controller* c : all)
            if (!c->isCop && c->transform()->parent() != horde()) engine->scene().Destroy(c->gameObject());
    }
    // The map's cops, awake (watching) or asleep.
    Controller* Cop(bool asleep) {
        for (const auto& t : map()->cops())
            if (auto* c = t->GetComponent<Controller>(); c && c->ai() && (c->ai()->state() == States::None) == asleep)
                return c;
        return nullptr;
    }
    std::vector<Bullet*> Bullets() {
        std::vector<Bullet*> out;
        game()->trash->gameObject()->GetComponentsInChildren<Bullet>(out, true);
        return out;
    }
    void Place(Controller* c, const Vector3& at, float heading = 0) {
        const Quaternion rotation = Quaternion::Euler(0, heading, 0);
        c->transform()->SetPosition(at);
        c->transform()->SetRotation(rotation);
        if (Rigidbody* body = c->body()) {
            body->SetPosition(at);
            body->SetRotation(rotation);
            body->SetVelocity(Vector3::zero());
        }
        if (c->ai() && c->ai()->agent() && c->ai()->agent()->enabled()) c->ai()->agent()->Warp(at);
    }
    Controller* NewCivilian(const Vector3& at) {
        GameObject* copy = Instantiate(*HLBehaviour::RESOURCESMANAGER->GetPrefab("Civilian"), game()->trash.get(), at,
                                       Quaternion::identity());
        auto* c = copy->GetComponent<Controller>();
        c->Launch(Game::States::Playing);
        return c;
    }
    // A horde member, made as the game makes them: a civilian is bitten, falls, and rises a zombie.
    // Returns once it has risen (nothing when it did not rise in time).
    Controller* NewZombie(const Vector3& at) {
        Controller* c = NewCivilian(at);
        Frames(1);
        c->Die(nullptr);
        return RunUntil([&] { return c->isZombie; }, 8) ? c : nullptr;
    }
    // A bullet of the shipped template launched from `from` toward `at`, as a gun launches it.
    Bullet* Fire(const Vector3& from, const Vector3& at) {
        GameObject* copy = Instantiate(*HLBehaviour::RESOURCESMANAGER->GetPrefab("Bullet"), game()->trash.get(), from,
                                       Quaternion::identity());
        auto* bullet = copy->GetComponent<Bullet>();
        bullet->Shoot((at - from).Normalized());
        return bullet;
    }
    // Runs frames until `done` holds, at most `seconds` of game time; whether it came to hold.
    template <class F>
    bool RunUntil(F done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.02f) + 1; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    // The awake cop with the leader standing `distance` units in front of it; the leader's first two
    // seconds (when it cannot die) are over.
    static ShootingBehaviour* gun(Controller* cop) { return cop->ai()->shootingBehaviour(); }
    Controller* CopFacingLeader(float distance) {
        Controller* cop = Cop(false);
        if (!cop) return nullptr;
        Place(leader(), cop->transform()->position() + Vector3{0, 0, distance});
        Frames(110);
        return cop;
    }
};

}  // namespace

// ---- the gun ---------------------------------------------------------------------------------------

// The AI only replays the "Attack" clip; the bullet comes from the clip's Shoot event. Without the
// event the cop aims and plays the clip but never fires.
TEST_F(CombatTest, ACopFiresOnlyThroughTheAttackClipsEvent) {
    auto* clip = Resources::Load<AnimationClip>("Animations/CopAttack");
    ASSERT_NE(clip, nullptr);
    const auto events = clip->events;
    ASSERT_TRUE(std::any_of(events.begin(), events.end(), [](const auto& e) { return e.functionName == "Shoot"; }));
    clip->events.clear();

    Controller* cop = Cop(false);
    ASSERT_NE(cop, nullptr);
    Place(leader(), cop->transform()->position() + Vector3{0, 0, 8});
    bool attacked = false;
    for (int i = 0; i < 150; ++i) {
        Frames(1);
        attacked |= cop->animator()->IsInState("Attack");
    }
    EXPECT_TRUE(attacked) << "the AI plays the attack clip while its target is in range";
    EXPECT_TRUE(Bullets().empty());
    EXPECT_TRUE(cop->ai()->shootingBehaviour()->GetCanShoot());

    clip->events = events;
    ShootingBehaviour* gun = cop->ai()->shootingBehaviour();
    ASSERT_TRUE(RunUntil([&] { return !Bullets().empty(); }, 3));
    EXPECT_FALSE(gun->GetCanShoot());
    // The bullet starts at the muzzle and flies along the barrel.
    Bullet* bullet = Bullets()[0];
    const Vector3 barrel = (gun->shotSpot->position() - gun->baseSpot->position()).Normalized();
    const Vector3 v = bullet->body()->velocity();
    EXPECT_GT(Vector3::Dot(v.Normalized(), barrel), 0.99f);
    EXPECT_NEAR(v.Magnitude(), Bullet::FORCE / bullet->body()->mass(), 1.0f);
    EXPECT_LT(Vector3::Distance(bullet->transform()->position(), gun->shotSpot->position()), v.Magnitude() * 0.021f);
}

// Out of the camera's view a follower or a civilian poses its bones at a lower rate; a cop (it aims and
// fires from the gun in its hand) and a ragdoll (it gets up from its animated bones) never do, and a
// figure back in view is posed at the full rate at once.
TEST_F(CombatTest, OnlyStandingFiguresOutOfViewAreAnimatedAtALowerRate) {
    auto* animation = engine->GetSystem<AnimationSystem>();
    ASSERT_NE(animation, nullptr);
    Controller* cop = Cop(false);
    ASSERT_NE(cop, nullptr);
    Controller* civilian = NewCivilian(cop->transform()->position() + Vector3{3, 0, 0});
    Frames(2);
    EXPECT_TRUE(animation->PosesAtFullRate(*civilian->animator()));  // the level starts in view of both
    EXPECT_TRUE(animation->PosesAtFullRate(*leader()->animator()));

    HLBehaviour::CAM->SetEnabled(false);  // the rig no longer follows: the camera looks at the sky
    Camera::main()->transform()->SetPosition({0, 500, 0});
    Camera::main()->transform()->SetRotation(Quaternion::Euler(-90, 0, 0));
    Frames(1);  // the view is read once a frame
    EXPECT_FALSE(animation->PosesAtFullRate(*civilian->animator()));
    EXPECT_FALSE(animation->PosesAtFullRate(*leader()->animator()));
    EXPECT_TRUE(animation->PosesAtFullRate(*cop->animator()));
    civilian->Die(nullptr);  // falls as a ragdoll, to rise a zombie
    EXPECT_TRUE(animation->PosesAtFullRate(*civilian->animator()));
}

// After a shot the gun is not ready for shootingTiming seconds of game time; a stopped clock keeps it so.
TEST_F(CombatTest, AfterAShotTheGunWaitsShootingTimingOfGameTime) {
    // A giant leader is never shot dead, so the level goes on (cops fire only during play).
    leader()->SetGiant();
    Controller* cop = CopFacingLeader(9);
    ASSERT_NE(cop, nullptr);
    ShootingBehaviour* gun = cop->ai()->shootingBehaviour();
    ASSERT_GT(gun->shootingTiming, 0.1f);

    // From the moment of a shot (the cop may have fired already while the leader was walking up).
    ASSERT_TRUE(RunUntil([&] { return gun->GetCanShoot(); }, 2));
    ASSERT_TRUE(RunUntil([&] { return !gun->GetCanShoot(); }, 3));
    const float shot = Time::time;
    ASSERT_TRUE(RunUntil([&] { return gun->GetCanShoot(); }, gun->shootingTiming + 1));
    EXPECT_NEAR(Time::time - shot, gun->shootingTiming, 0.021f);

    // The next shot, then the clock stops.
    ASSERT_TRUE(RunUntil([&] { return !gun->GetCanShoot(); }, 3));
    const size_t fired = Bullets().size();
    Time::timeScale = 0;
    Frames(200);
    EXPECT_FALSE(gun->GetCanShoot());
    EXPECT_EQ(Bullets().size(), fired);
    Time::timeScale = 1;
    EXPECT_TRUE(RunUntil([&] { return gun->GetCanShoot(); }, gun->shootingTiming + 0.05f));
}

// A cop engages a target within 10.5 units of its muzzle, which is ahead of the cop: the same target
// distance from the cop's root is in range in front of it and out of range behind it.
struct RangeCase {
    const char* name;
    float heading;    // of the cop; the leader stands on +z
    float distance;   // from the cop's root to the leader
    bool engages;
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }
class CopRangeTest : public CombatTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(CopRangeTest, DistanceFromTheMuzzle) {
    const RangeCase& c = GetParam();
    Controller* cop = Cop(false);
    ASSERT_NE(cop, nullptr);
    Place(cop, {6, 0, -1}, c.heading);
    Place(leader(), Vector3{6, 0, -1 + c.distance});
    bool attacked = false;
    for (int i = 0; i < 100; ++i) {
        Frames(1);
        attacked |= cop->animator()->IsInState("Attack");
    }
    EXPECT_EQ(attacked, c.engages);
    EXPECT_EQ(!Bullets().empty(), c.engages);
}

INSTANTIATE_TEST_SUITE_P(Cases, CopRangeTest,
                         ::testing::Values(RangeCase{"InFrontAt10_8", 0, 10.8f, true},
                                           RangeCase{"BehindAt10_2", 180, 10.2f, false},
                                           RangeCase{"BehindAt9_5", 180, 9.5f, true},
                                           RangeCase{"InFrontAt11_5", 0, 11.5f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A sleeping cop never turns or fires, whoever stands in front of it.
TEST_F(CombatTest, ASleepingCopNeverFires) {
    Controller* sleeper = Cop(true);
    Controller* watcher = Cop(false);
    ASSERT_NE(sleeper, nullptr);
    ASSERT_NE(watcher, nullptr);
    Place(watcher, {18, 0, 18});  // far out of range
    const Vector3 at = sleeper->transform()->position();
    const Quaternion facing = sleeper->transform()->rotation();
    Place(leader(), at + Vector3{3, 0, 5});
    Frames(250);
    EXPECT_EQ(sleeper->ai()->state(), States::None);
    EXPECT_TRUE(Bullets().empty());
    EXPECT_TRUE(sleeper->ai()->shootingBehaviour()->GetCanShoot());
    EXPECT_LT(Quaternion::Angle(sleeper->transform()->rotation(), facing), 0.01f);
    EXPECT_TRUE(leader()->isAlive);
}

// ---- bullets ---------------------------------------------------------------------------------------

// What one bullet does to what it hits, through the figure's own ObstacleCollision.
struct HitCase {
    const char* name;
    bool zombie;         // a horde member, else a civilian
    float riseSeconds;   // for a zombie: how long ago it rose
    bool dies;           // a zombie dies
    bool infected;       // a civilian is infected
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }
class BulletHitTest : public CombatTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(BulletHitTest, Hit) {
    const HitCase& c = GetParam();
    const Vector3 at{-4, 0, 6};
    Place(leader(), {-14, 0, 6});
    Controller* target = c.zombie ? NewZombie(at) : NewCivilian(at);
    ASSERT_NE(target, nullptr);
    Frames(static_cast<int>(c.riseSeconds / 0.02f));
    if (c.zombie && target->ai()) target->ai()->Stop();  // stands where it is, out of the leader's crowd
    Frames(1);
    const Vector3 body = target->transform()->position() + Vector3{0, 1, 0};
    Bullet* bullet = Fire(body + Vector3{6, 0.2f, 0}, body);
    ASSERT_TRUE(RunUntil([&] { return !bullet->gameObject()->activeSelf(); }, 1)) << "a fast hit takes the bullet away";
    Frames(1);
    if (c.zombie) {
        EXPECT_EQ(!target->isAlive, c.dies);
        EXPECT_EQ(target->gameObject()->tag, c.dies ? "Dead" : "Zombie");
        EXPECT_EQ(target->transform()->parent() == horde(), !c.dies) << "the dead leave the horde";
    } else {
        EXPECT_EQ(target->isInfected, c.infected);
        EXPECT_EQ(target->transform()->parent(), horde()) << "an infected body joins the horde";
        EXPECT_TRUE(target->isAlive);
    }
    EXPECT_EQ(game()->state(), Game::States::Playing);
}

INSTANTIATE_TEST_SUITE_P(Targets, BulletHitTest,
                         ::testing::Values(HitCase{"RisenZombieDies", true, 2.5f, true, false},
                                           HitCase{"FreshZombieIsUnharmed", true, 1.0f, false, false},
                                           HitCase{"CivilianIsInfected", false, 0.5f, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Debris strikes like a bullet; anything else that falls on a figure does not infect it.
TEST_F(CombatTest, DebrisInfectsLikeABulletOtherObjectsDoNot) {
    for (const char* tag : {"Debris", "Untagged"}) {
        Controller* civilian = NewCivilian({-6, 0, 6});
        Frames(5);
        GameObject* piece = GameObject::Create(std::string("Piece") + tag, game()->trash.get());
        piece->tag = tag;
        piece->transform()->SetPosition(civilian->transform()->position() + Vector3{0, 4, 0});
        piece->AddComponent<Rigidbody>()->SetMass(20);
        piece->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
        Frames(60);
        EXPECT_EQ(civilian->isInfected, std::string(tag) == "Debris") << tag;
        engine->scene().Destroy(piece);
        engine->scene().Destroy(civilian->gameObject());
        Frames(2);
    }
}

// A bullet that strikes a wall fast spawns "HitEffect" and is gone at once; one that drops slowly on
// the ground lies there, shrinks two seconds after the shot and is inactive half a second later.
TEST_F(CombatTest, FastHitsVanishSlowBulletsLieAndShrink) {
    auto effects = [&] {
        int n = 0;
        for (Transform* t : game()->trash->children()) n += t->gameObject()->name.rfind("HitEffect", 0) == 0;
        return n;
    };
    // Wall3 of the first map stands around the origin.
    Bullet* fast = Fire({0, 1.2f, 6}, {0, 1.2f, 0});
    ASSERT_TRUE(RunUntil([&] { return !fast->gameObject()->activeSelf(); }, 0.5f));
    EXPECT_EQ(effects(), 1);

    GameObject* copy = Instantiate(*HLBehaviour::RESOURCESMANAGER->GetPrefab("Bullet"), game()->trash.get(),
                                   Vector3{-6, 0.1f, 6}, Quaternion::identity());
    auto* slow = copy->GetComponent<Bullet>();
    slow->Shoot(Vector3::down());  // one impulse straight down: it hits the ground at once
    slow->body()->SetVelocity({0, -1, 0});
    const float shot = Time::time;
    Frames(50);
    EXPECT_TRUE(slow->gameObject()->activeSelf()) << "a slow landing leaves the bullet lying";
    EXPECT_EQ(slow->body()->constraints(), RigidbodyConstraints::None) << "its first contact freed it";
    EXPECT_EQ(effects(), 1);
    ASSERT_TRUE(RunUntil([&] { return slow->transform()->localScale().x < 0.999f; }, 2));
    EXPECT_NEAR(Time::time - shot, 2, 0.05f);
    ASSERT_TRUE(RunUntil([&] { return !slow->gameObject()->activeSelf(); }, 1));
    EXPECT_NEAR(Time::time - shot, 2.5f, 0.05f);
    EXPECT_EQ(slow->transform()->parent(), game()->trash.get());
    EXPECT_EQ(Bullets().size(), 2u) << "bullets stay under trash until the level is discarded";
}

// ---- in play -----------------------------------------------------------------------------------------

// A cop posted in front of a standing zombie takes it as its target and shoots it dead.
TEST_F(CombatTest, ACopsBulletKillsAZombie) {
    Place(leader(), {-14, 0, 6});
    Controller* zombie = NewZombie({6, 0, 6});
    ASSERT_NE(zombie, nullptr);
    zombie->ai()->Stop();  // it stays where it is instead of joining the leader
    Place(zombie, {6, 0, 6});
    Frames(110);  // past its first two seconds
    // A cop placed as the level places its cops, facing the zombie 7 units away.
    GameObject* copy = Instantiate(*HLBehaviour::RESOURCESMANAGER->GetPrefab("Cop"), game()->trash.get(),
                                   Vector3{6, 0, -1}, Quaternion::identity());
    copy->GetComponent<Controller>()->isCop = true;
    copy->GetComponent<AIController>()->SetCop();
    ASSERT_TRUE(RunUntil([&] { return !zombie->isAlive; }, 6));
    EXPECT_EQ(copy->GetComponent<AIController>()->target(), zombie);
    EXPECT_FALSE(Bullets().empty());
    EXPECT_EQ(zombie->gameObject()->tag, "Dead");
    EXPECT_NE(zombie->transform()->parent(), horde());
    EXPECT_TRUE(leader()->isAlive);
    EXPECT_EQ(game()->state(), Game::States::Playing);
}

// The leader shot dead hands the crown to the member nearest to where it fell.
TEST_F(CombatTest, AShotLeaderIsSucceededByTheNearestMember) {
    Frames(110);  // the leader's first two seconds are over
    const Vector3 at{0, 0, 6};
    Place(leader(), at);
    Controller* old = leader();
    // Members standing 4, 2.5 and 3 units away, the nearest in the middle of the container; they stand
    // still for the shot.
    std::vector<Controller*> members = {NewZombie(at + Vector3{-4, 0, 0}), NewZombie(at + Vector3{-2.5f, 0, 0}),
                                        NewZombie(at + Vector3{0, 0, -3})};
    for (Controller* m : members) ASSERT_NE(m, nullptr);
    for (Controller* m : members) m->ai()->Stop();
    const std::vector<Vector3> offsets = {{-4, 0, 0}, {-2.5f, 0, 0}, {0, 0, -3}};
    for (size_t i = 0; i < members.size(); ++i) Place(members[i], at + offsets[i]);
    Place(leader(), at);  // it went after the bitten while they fell
    Frames(1);

    Fire(at + Vector3{5, 1.2f, 0}, at + Vector3{0, 1.2f, 0});
    ASSERT_TRUE(RunUntil([&] { return !old->isAlive; }, 1));
    Frames(1);
    EXPECT_EQ(leader(), members[1]);
    EXPECT_TRUE(members[1]->characterStat()->IsLeader());
    EXPECT_TRUE(members[1]->crown->gameObject()->activeSelf());
    EXPECT_EQ(player()->checkCollider()->transform()->parent(), members[1]->transform());
    EXPECT_EQ(horde()->childCount(), 3);
    EXPECT_EQ(game()->state(), Game::States::Playing);
}

// The leader shot as the last member loses the level; retry rebuilds the same level.
TEST_F(CombatTest, TheLastMemberShotLosesAndRetryReplaysTheLevel) {
    const int level = HLBehaviour::DATAMANAGER->GetLevel();
    Controller* cop = CopFacingLeader(8);
    ASSERT_NE(cop, nullptr);
    Controller* king = leader();
    ASSERT_TRUE(RunUntil([&] { return game()->state() == Game::States::Lose; }, 10));
    EXPECT_FALSE(king->isAlive);
    EXPECT_FALSE(Bullets().empty());
    EXPECT_EQ(horde()->childCount(), 0);
    EXPECT_TRUE(game()->menuLose->gameObject()->activeSelf());
    EXPECT_EQ(player()->checkCollider()->transform()->parent(), game()->transform()) << "the check sphere is parked";

    ASSERT_TRUE(game()->menuLose->bRetry->Click());
    Frames(2);
    EXPECT_EQ(game()->state(), Game::States::Home);
    EXPECT_EQ(HLBehaviour::DATAMANAGER->GetLevel(), level);
    EXPECT_EQ(map()->gameObject()->name, "Map0");
    ASSERT_NE(leader(), nullptr);
    EXPECT_TRUE(leader()->isAlive);
    EXPECT_EQ(horde()->childCount(), 1);
    EXPECT_TRUE(Bullets().empty()) << "the lost level's bullets went with its trash";
    EXPECT_EQ(static_cast<int>(map()->cops().size()), map()->copAmount);
}

// The lose screen shows in the frame the king dies, as the state changes, but it starts clear and
// enters over about a second: the shade darkens, the panel fades in as it drops into place.
TEST_F(CombatTest, TheLoseScreenEntersOverASecondSoTheKingsFallStaysInSight) {
    Controller* cop = CopFacingLeader(8);
    ASSERT_NE(cop, nullptr);
    ASSERT_TRUE(RunUntil([&] { return game()->state() == Game::States::Lose; }, 10));
    MenuLose& lose = *game()->menuLose;
    ASSERT_TRUE(lose.gameObject()->activeInHierarchy());
    auto alpha = [&](const char* path) {
        Transform* t = lose.transform()->Find(path);
        EXPECT_NE(t, nullptr) << path;
        if (!t) return -1.0f;
        if (auto* i = t->gameObject()->GetComponent<Image>()) return i->color.a;
        return t->gameObject()->GetComponent<Text>()->color.a;
    };
    const char* parts[] = {"iShade", "iPanel", "iPanel/tTitle", "bRetry"};
    for (const char* part : parts) EXPECT_LT(alpha(part), 0.05f) << part << " covers the scene at once";
    Frames(25);  // half a second
    EXPECT_GT(alpha("iShade"), 0.02f) << "the shade is on its way";
    EXPECT_LT(alpha("iShade"), 0.5f);
    EXPECT_LT(alpha("iPanel"), 0.9f);
    EXPECT_GT(lose.panel->localPosition().y, 1.0f) << "the panel is still dropping";
    Frames(40);
    EXPECT_NEAR(alpha("iShade"), 0.55f, 0.01f);
    for (const char* part : {"iPanel", "iPanel/tTitle", "bRetry"}) EXPECT_NEAR(alpha(part), 1, 0.01f) << part;
    EXPECT_NEAR(lose.panel->localPosition().y, 0, 0.01f) << "the panel in its place";

    // Shown again (the next loss) it enters again from clear; hidden, it keeps its designed look.
    game()->SetState(Game::States::Home);
    EXPECT_NEAR(alpha("iPanel"), 1, 0.01f);
    game()->SetState(Game::States::Playing);
    game()->SetState(Game::States::Lose);
    EXPECT_LT(alpha("iPanel"), 0.05f);
}

// ---- what the HUD tells the player ------------------------------------------------------------------

// Awake cops carry a marker (the arrow at the screen's edge while out of view); sleeping ones carry a
// switched-off one, and a cop loses it when it is bitten or blown up.
TEST_F(CombatTest, OnlyAwakeCopsArePointedAtAndAFallenCopIsNoLonger) {
    Controller* sleeper = Cop(true);
    Controller* watcher = Cop(false);
    ASSERT_TRUE(sleeper && watcher);
    auto* asleepMarker = sleeper->GetComponent<OffscreenTarget>();
    ASSERT_NE(asleepMarker, nullptr) << "the Cop template carries a marker";
    EXPECT_FALSE(asleepMarker->enabled());
    ASSERT_NE(watcher->GetComponent<OffscreenTarget>(), nullptr);
    EXPECT_TRUE(watcher->GetComponent<OffscreenTarget>()->isActiveAndEnabled());
    EXPECT_EQ(OffscreenTarget::Enabled().size(), 1u);

    watcher->Die(nullptr);
    EXPECT_TRUE(OffscreenTarget::Enabled().empty()) << "gone from the edge in the frame of the bite";
    Frames(1);
    EXPECT_EQ(watcher->GetComponent<OffscreenTarget>(), nullptr);
    sleeper->Ragdoll(true);  // an explosion infects without Die
    Frames(1);
    EXPECT_EQ(sleeper->GetComponent<OffscreenTarget>(), nullptr);
    EXPECT_EQ(NewCivilian(leader()->transform()->position() + Vector3(6, 0, 0))->GetComponent<OffscreenTarget>(), nullptr)
        << "civilians carry none";
}

// The horde counter shows the horde's size; each figure that joins pops it for a moment.
TEST_F(CombatTest, TheHordeCounterCountsTheHordeAndPopsWhenAFigureJoins) {
    MenuGame& hud = *game()->menuGame;
    ASSERT_TRUE(hud.hordeUI);
    Text& counter = *hud.hordeUI;
    const int designed = counter.fontSize;
    EXPECT_EQ(counter.text, "1");
    Frames(10);
    EXPECT_EQ(counter.fontSize, designed) << "no pop without a new member";

    Controller* civilian = NewCivilian(leader()->transform()->position() + Vector3(3, 0, 0));
    Frames(1);
    civilian->Die(nullptr);  // bitten: a member of the horde from now on
    Frames(3);
    EXPECT_EQ(counter.text, "2");
    EXPECT_GT(counter.fontSize, designed * 1.15f) << "the counter pops";
    Frames(25);
    EXPECT_EQ(counter.fontSize, designed) << "and settles back";
    EXPECT_EQ(counter.text, std::to_string(horde()->childCount()));
}

// The scene dump writes every reflected field of the gun, the bullet, the hit and event receivers and
// the cop's AI by its name, and the bullet's class-wide values.
TEST_F(CombatTest, DumpShowsTheCombatFields) {
    Controller* cop = CopFacingLeader(9);
    ASSERT_NE(cop, nullptr);
    ASSERT_TRUE(RunUntil([&] { return gun(cop)->GetCanShoot(); }, 2));
    ASSERT_TRUE(RunUntil([&] { return !gun(cop)->GetCanShoot(); }, 3));
    ASSERT_FALSE(Bullets().empty());
    const Json objects = SceneDump::Objects(engine->scene());
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"ShootingBehaviour", {"shootingTiming", "shotSpot", "baseSpot", "shells", "_canShoot"}},
        {"Bullet", {"_rigidbody"}},
        {"ObstacleCollision", {"_character"}},
        {"AnimationEffects", {"_character", "_shootingBehaviour"}},
        {"AIController", {"_shootingBehaviour", "_target", "_state"}},
    };
    for (const auto& [type, fields] : expected) {
        const Json* found = nullptr;
        for (const auto& o : objects)
            if (o["components"].contains(type)) found = &o["components"][type];
        ASSERT_NE(found, nullptr) << type;
        for (const auto& f : fields) EXPECT_TRUE(found->contains(f)) << type << "." << f;
    }
    const Json& gun = [&]() -> const Json& {
        for (const auto& o : objects)
            if (o["id"] == cop->gameObject()->GetInstanceID()) return o["components"]["ShootingBehaviour"];
        return objects[0];
    }();
    EXPECT_EQ(gun["shotSpot"]["path"], cop->transform()->GetPath() + "/Model/Hips/Spine/Gun/ShotSpot");
    EXPECT_EQ(gun["_canShoot"], false);
    const Json statics = SceneDump::Statics();
    EXPECT_EQ(statics["Bullet"]["ROTATION_SPEED"], 10);
    EXPECT_EQ(statics["Bullet"]["FORCE"], 80);
}

// ---- animation events ------------------------------------------------------------------------------

// Every event of the figures' clips reaches a receiver on the animated model, and the shot only exists
// in the clips of a figure that carries a gun.
TEST_F(CombatTest, EveryClipEventOfTheFiguresHasAReceiver) {
    for (const char* name : {"Civilian", "Cop"}) {
        GameObject* figure = HLBehaviour::RESOURCESMANAGER->GetPrefab(name);
        ASSERT_NE(figure, nullptr);
        Animator* animator = figure->GetComponentInChildren<Animator>(true);
        ASSERT_NE(animator, nullptr) << name;
        const bool armed = figure->GetComponent<ShootingBehaviour>() != nullptr;
        EXPECT_EQ(armed, std::string(name) == "Cop");
        int events = 0;
        for (const auto& state : animator->states) {
            const AnimationClip* clip = state.motion.get();
            if (!clip) continue;
            for (const auto& e : clip->events) {
                ++events;
                bool received = false;
                for (const auto& comp : animator->gameObject()->components())
                    if (auto* b = dynamic_cast<Behaviour*>(comp.get())) received |= b->GetType().FindMethod(e.functionName) != nullptr;
                EXPECT_TRUE(received) << name << ": " << e.functionName << " in state " << state.name;
                if (e.functionName == "Shoot") { EXPECT_TRUE(armed) << name << " state " << state.name; }
                if (e.functionName == "Ragdoll") { EXPECT_GT(e.intParameter, 1) << "a tumble is a chance, not a rule"; }
            }
        }
        EXPECT_GT(events, 0) << name;
    }
}

// Ragdoll(1) always knocks the figure down; it gets up again, not infected.
TEST_F(CombatTest, ARagdollEventKnocksTheFigureDownUninfected) {
    Controller* civilian = NewCivilian({6, 0, 6});
    Frames(5);
    auto* effects = civilian->GetComponentInChildren<AnimationEffects>();
    ASSERT_NE(effects, nullptr);
    effects->Ragdoll(1);
    EXPECT_FALSE(civilian->enabled()) << "down as a ragdoll";
    EXPECT_FALSE(civilian->animator()->enabled());
    ASSERT_TRUE(RunUntil([&] { return civilian->enabled(); }, 10)) << "it gets up";
    EXPECT_FALSE(civilian->isInfected);
    EXPECT_FALSE(civilian->isZombie);
    EXPECT_TRUE(civilian->isAlive);
    EXPECT_EQ(civilian->gameObject()->tag, "Enemy");
    EXPECT_NE(civilian->transform()->parent(), horde());
}

// The leader shot while the only other member still lies as a bitten body: that body leads, gets up and
// follows the stick.
TEST_F(CombatTest, ALyingBodyMadeLeaderGetsUpAndLeads) {
    Frames(110);
    const Vector3 at{0, 0, 6};
    Place(leader(), at);
    Controller* old = leader();
    Controller* bitten = NewCivilian(at + Vector3{-2, 0, 0});
    Frames(2);
    bitten->Die(nullptr);
    Frames(5);
    ASSERT_TRUE(bitten->isInfected);
    ASSERT_FALSE(bitten->enabled()) << "still lying";
    Place(leader(), at);
    Fire(at + Vector3{5, 1.2f, 0}, at + Vector3{0, 1.2f, 0});
    ASSERT_TRUE(RunUntil([&] { return !old->isAlive; }, 1));
    ASSERT_EQ(leader(), bitten);
    EXPECT_TRUE(bitten->crown->gameObject()->activeSelf());
    ASSERT_TRUE(RunUntil([&] { return bitten->enabled(); }, 6)) << "it got up";
    const Vector3 from = bitten->transform()->position();
    player()->Move(90);
    Frames(50);
    EXPECT_GT(bitten->transform()->position().x - from.x, 2) << "the new leader runs where the stick points";
}
