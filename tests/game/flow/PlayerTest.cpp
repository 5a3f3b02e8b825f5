// The horde: range and check sphere, leader choice and succession, losing, the joystick heading, the
// target checker, and the bonus flags handed over at the start of play.
#include <cmath>

#include "game/bonuses/BonusManager.h"
#include "game/level/HideWall.h"
#include "game/level/JoystickSetter.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Instantiate.h"
#include "platform/ui/Joystick.h"
#include "tests/game/flow/FlowWorld.h"

namespace flow_test {
namespace {

using States = Game::States;

// FlowWorld supplies the map, player, game, target checker and civilian template used here.
// StartLevel must run before tests that need a leader or add members, while tests of the checker
// alone can do without it.
class PlayerTest : public FlowWorld {
protected:
    // A level with its first member made leader.
    Controller* StartLevel() {
        // The civilian has to exist before the player is initialised, since it is the one that
        // becomes leader. Init chooses it, so GetLeader is asked last.
        map->InstantiateCivilian();
        player->Reset();
        player->Init();
        return player->GetLeader();
    }
    Controller* Member(const Vector3& at) {
        // The copy is placed straight under the horde's parent, and being a child there is what
        // makes it a member.
        GameObject* go = Instantiate(*civilianTemplate, player->zombiesParent.get(), at, Quaternion::identity());
        return go->GetComponent<Controller>();
    }
};

TEST_F(PlayerTest, TheFirstMemberLeadsFromThePlayerPosition) {
    Controller* leader = StartLevel();
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(player->zombiesParent->parent(), game->trash.get());
    EXPECT_EQ(player->zombiesParent->gameObject()->name, "ZombieHorde");
    EXPECT_EQ(leader->transform()->parent(), player->zombiesParent.get());
    // Adding 20 to z measures the distance from the start at (0, -20) on the ground plane; height
    // is left out.
    EXPECT_LT(std::hypot(leader->transform()->position().x, leader->transform()->position().z + 20), 1e-4f);
    EXPECT_TRUE(leader->GetComponent<CharacterStat>()->IsLeader());
    EXPECT_TRUE(player->IsLeader(leader->transform()));
    // The checker hangs on the leader with no offset, so its check sphere moves along without any
    // further code.
    EXPECT_EQ(checker->transform()->parent(), leader->transform());
    EXPECT_EQ(checker->transform()->localPosition(), Vector3::zero());
    ASSERT_EQ(map->infected().size(), 1u);
    EXPECT_EQ(map->infected()[0].get(), leader->transform());
}

TEST_F(PlayerTest, RangeFollowsTheHordeSize) {
    StartLevel();
    struct Row {
        int members;
        float range;
    };
    // The rows must rise in size, because the loop below only adds members and does not remove
    // them. Bare objects are enough: the range depends on the number of children, not on their
    // components.
    for (Row row : {Row{1, 1}, Row{45, 3}, Row{200, 5}}) {
        while (player->zombiesParent->childCount() < row.members) GameObject::Create("Member", player->zombiesParent.get());
        // GetRange answers from the current count at once, while the check sphere follows with the
        // next periodic update.
        EXPECT_FLOAT_EQ(player->GetRange(), row.range) << row.members;
        // 26 frames are 0.52 s, just over one interval. The sphere's radius is then twice the
        // range: 45 members give range 3 and radius 6.
        Frames(26);  // the range update runs every 0.5 s
        EXPECT_FLOAT_EQ(player->checkCollider()->radius(), 2 * row.range) << row.members;
    }
}

TEST_F(PlayerTest, ADeadLeaderIsSucceededByTheNearestMember) {
    Controller* leader = StartLevel();
    // Seen from the leader at z = -20 the three members stand 10, 3 and 3.5 away, so the second
    // one must take over. It is neither first nor last in the horde, which rules out a choice by
    // order alone.
    Member({10, 0, -20});
    Controller* near = Member({0, 0, -17});
    Member({0, 0, -23.5f});
    player->LoseZombie(leader);

    // The dead leader leaves the horde for the trash, so it is neither counted nor chosen again:
    // four members become three.
    EXPECT_EQ(leader->transform()->parent(), game->trash.get());
    EXPECT_EQ(player->GetLeader(), near);
    EXPECT_TRUE(near->GetComponent<CharacterStat>()->IsLeader());
    // The checker has to move to the successor, or the horde would go on looking for targets
    // around the dead leader.
    EXPECT_EQ(checker->transform()->parent(), near->transform());
    EXPECT_NE(std::find_if(map->infected().begin(), map->infected().end(),
                           [&](const auto& r) { return r.get() == near->transform(); }),
              map->infected().end());
    EXPECT_EQ(player->zombiesParent->childCount(), 3);
    EXPECT_NE(game->state(), States::Lose);
}

TEST_F(PlayerTest, EqualDistancesGoToTheEarlierMember) {
    Controller* leader = StartLevel();
    // Both members are exactly 3 away on opposite sides, so only their order in the horde can
    // decide. The one added first wins.
    Controller* first = Member({3, 0, -20});
    Member({-3, 0, -20});
    player->LoseZombie(leader);
    EXPECT_EQ(player->GetLeader(), first);
}

TEST_F(PlayerTest, LosingAFollowerNeverEndsTheLevel) {
    StartLevel();
    Controller* follower = Member({2, 0, -20});
    // Play is started first, so that a wrong defeat would show as a change of state.
    game->SetState(States::Playing);
    player->LoseZombie(follower);
    EXPECT_EQ(game->state(), States::Playing);
    EXPECT_EQ(player->zombiesParent->childCount(), 1);
}

TEST_F(PlayerTest, TheLastMembersDeathLosesTheLevel) {
    Controller* leader = StartLevel();
    game->SetState(States::Playing);
    GameObject* prey = GameObject::Create("Prey");
    // A target is put in by hand so that the list has something to lose; without it the check for
    // an empty list would prove nothing.
    checker->targets.emplace_back(prey->transform());
    player->LoseZombie(leader);
    EXPECT_EQ(game->state(), States::Lose);
    EXPECT_TRUE(checker->targets.empty());
    // With no member left to carry the checker, it is parked under the game object, away from the
    // dead leader.
    EXPECT_EQ(checker->transform()->parent(), game->transform());
}

TEST_F(PlayerTest, TheStickMovesTheLeaderOnlyWhilePlaying) {
    Controller* leader = StartLevel();
    // In each of these states the call is ignored completely: the leader stays still and the
    // player's stored rotation keeps its initial 0.
    for (States s : {States::Home, States::Win, States::Lose}) {
        game->SetState(s);
        player->Move(45);
        EXPECT_FALSE(leader->IsMoving()) << static_cast<int>(s);
        EXPECT_FLOAT_EQ(player->GetRotation(), 0);
    }
    game->SetState(States::Playing);
    player->Move(45);
    EXPECT_TRUE(leader->IsMoving());
    EXPECT_FLOAT_EQ(player->GetRotation(), 45);
    EXPECT_FLOAT_EQ(leader->GetRotation(), 45);
    game->SetState(States::Win);
    // Releasing follows the same rule as moving. Outside play it changes nothing, so the leader
    // still counts as moving until the same call is made while playing.
    player->ReleasePan();
    EXPECT_TRUE(leader->IsMoving());  // released outside play: ignored
    game->SetState(States::Playing);
    player->ReleasePan();
    EXPECT_FALSE(leader->IsMoving());
}

TEST(JoystickHeading, TurnsTheStickThroughTheCamera) {
    struct Row {
        Vector2 input;
        Vector3 cameraEuler;
        float heading;
    };
    // Headings are degrees turned from +z towards +x: stick up gives 0, right gives 90. The
    // camera's turn about y is added, so stick up with a camera at 90 gives 90, and tilting that
    // camera by 40 changes nothing.
    const Row table[] = {
        {{0, 1}, {0, 0, 0}, 0},      {{1, 0}, {0, 0, 0}, 90},       {{-1, 0}, {0, 0, 0}, -90},
        {{0, -1}, {0, 0, 0}, 180},   {{0, 1}, {0, 90, 0}, 90},      {{0, 1}, {40, 90, 0}, 90},
        {{0.3f, 0.3f}, {0, 0, 0}, 45}, {{0, 1}, {30, -135, 0}, -135}, {{0, 0.001f}, {0, 0, 0}, 0},
    };
    for (const Row& r : table) {
        float h = JoystickSetter::Heading(r.input, Quaternion::Euler(r.cameraEuler));
        // The difference is taken round the circle, since -180 and 180 are the same heading: a
        // result of -180 for an expected 180 differs by -360, which leaves a remainder of 0.
        float diff = std::remainder(h - r.heading, 360.0f);
        EXPECT_NEAR(diff, 0, 1e-3f) << r.input.x << "," << r.input.y << " camera y " << r.cameraEuler.y;
        EXPECT_GE(h, -180.0f);
        EXPECT_LE(h, 180.0f);
    }
    // A stick at rest has no direction, and NaN says so; callers must test for it before using the
    // heading. The limit is tiny: 5e-6 on both axes counts as rest, while 0.001 in the table still
    // gives a heading.
    EXPECT_TRUE(std::isnan(JoystickSetter::Heading({0, 0}, Quaternion::identity())));
    EXPECT_TRUE(std::isnan(JoystickSetter::Heading({5e-6f, 5e-6f}, Quaternion::identity())));
}

TEST_F(PlayerTest, TheOnScreenStickSteersTheLeaderThroughTheMainCamera) {
    Controller* leader = StartLevel();
    GameObject* cam = GameObject::Create("Camera");
    // The stick's heading is turned by the main camera, which is found through this tag.
    cam->tag = "MainCamera";
    cam->transform()->SetRotation(Quaternion::Euler(35, 90, 0));  // looking along +x, tilted down
    cam->AddComponent<Camera>();
    GameObject* ui = GameObject::Create("Joystick");
    auto* stick = ui->AddComponent<Joystick>();
    ui->AddComponent<JoystickSetter>();
    game->SetState(States::Playing);

    // The press sets the point from which the stick's displacement is measured. A drag to the same
    // point is zero input, for which Heading returns NaN, so no move may follow.
    stick->PointerDown(500, 500);
    stick->PointerDrag(500, 500);  // no displacement yet: nothing happens
    EXPECT_FALSE(leader->IsMoving());
    stick->PointerDrag(500, 800);  // pushed up
    EXPECT_TRUE(leader->IsMoving());
    // Stick up alone would be heading 0; the camera's turn of 90 makes it 90, along +x. The tilt
    // of 35 must not show in the result.
    EXPECT_NEAR(player->GetRotation(), 90, 1e-3f);
    stick->PointerUp();
    EXPECT_FALSE(leader->IsMoving());
    // Letting go stops the leader but keeps the last heading, so the figure does not snap back to
    // 0.
    EXPECT_NEAR(player->GetRotation(), 90, 1e-3f);
}

TEST_F(PlayerTest, TheCheckerListsTaggedCollidersOnce) {
    GameObject* enemy = GameObject::Create("Enemy");
    enemy->tag = "Enemy";
    auto* enemyCollider = enemy->AddComponent<BoxCollider>();
    GameObject* other = GameObject::Create("Rock");
    auto* otherCollider = other->AddComponent<BoxCollider>();

    // The trigger methods are called directly, without physics, to control the exact order of
    // events. The second entry of the same collider must not add it again, and the untagged rock
    // must not be added at all.
    checker->OnTriggerEnter(enemyCollider);
    checker->OnTriggerEnter(enemyCollider);
    checker->OnTriggerEnter(otherCollider);
    ASSERT_EQ(checker->targets.size(), 1u);
    EXPECT_EQ(checker->targets[0].get(), enemy->transform());

    enemy->tag = "Zombie";  // turned inside: stays until removed explicitly
    // Leaving is filtered by tag just like entering, so an enemy that changed its tag inside the
    // sphere is not dropped by this call. Whoever changes the tag has to call Remove, or the
    // target stays listed.
    checker->OnTriggerExit(enemyCollider);
    EXPECT_EQ(checker->targets.size(), 1u);
    checker->Remove(enemy->transform());
    EXPECT_TRUE(checker->targets.empty());

    // With the tag restored, entering and leaving form a matching pair and the list ends up empty.
    enemy->tag = "Enemy";
    checker->OnTriggerEnter(enemyCollider);
    checker->OnTriggerExit(enemyCollider);
    EXPECT_TRUE(checker->targets.empty());
}

TEST_F(PlayerTest, TheCheckSphereCollectsEnemiesThroughPhysics) {
    Controller* leader = StartLevel();
    ASSERT_NE(leader, nullptr);
    GameObject* enemy = GameObject::Create("Victim");
    enemy->tag = "Enemy";
    // A horde of one has range 1 and so a check sphere of radius 2, which puts a victim 1 to the
    // side well inside.
    enemy->transform()->SetPosition(leader->transform()->position() + Vector3{1, 0.5f, 0});
    enemy->AddComponent<Rigidbody>()->SetIsKinematic(true);  // as the figures' bodies: triggers need a body
    enemy->AddComponent<BoxCollider>();
    // Trigger events come from the physics steps, not from setting a position, so some frames must
    // pass after each placement before the list is read.
    Frames(5);
    ASSERT_EQ(checker->targets.size(), 1u);
    EXPECT_EQ(checker->targets[0].get(), enemy->transform());
    enemy->transform()->SetPosition({25, 0.5f, 25});
    Frames(5);
    EXPECT_TRUE(checker->targets.empty());
}

TEST_F(PlayerTest, PlayStartCopiesTheActiveBonuses) {
    GameObject* bm = GameObject::Create("Bonuses");
    auto* manager = bm->AddComponent<BonusManager>();
    // The manager is linked to the game before play begins, since the flags are read from it at
    // that moment.
    game->bonusManager = manager;
    StartLevel();
    Frames(1);  // the bonus behaviour subscribes on its first frame
    auto* flags = player->GetComponent<BonusBehaviour>();
    ASSERT_EQ(player->bonus.get(), flags);

    manager->SetBonus(BonusManager::Bonus::Fly);
    manager->SetBonus(BonusManager::Bonus::Giant);
    game->SetState(States::Playing);
    // IsDog is the flag that belongs to the Roller bonus, as the second half of this test shows.
    // It must be off here, because only Fly and Giant were set.
    EXPECT_FALSE(flags->IsDog());
    EXPECT_TRUE(flags->HasFly());
    EXPECT_TRUE(flags->IsGiant());

    // A change while playing waits for the next start.
    manager->ResetBonuses();
    manager->SetBonus(BonusManager::Bonus::Roller);
    // The flags are a copy taken when play starts, so the manager can change during a level
    // without affecting the running one.
    EXPECT_FALSE(flags->IsDog());
    game->SetState(States::Lose);
    // Leaving play does not clear the flags either. They change only with the next start, which
    // replaces all three together.
    EXPECT_TRUE(flags->HasFly());
    game->SetState(States::Playing);
    EXPECT_TRUE(flags->IsDog());
    EXPECT_FALSE(flags->HasFly());
    EXPECT_FALSE(flags->IsGiant());
    // SPEED is static and so outlives both the level and the leader. That is why a start without
    // the roller has to set it back to 6 explicitly, as checked at the end.
    EXPECT_FLOAT_EQ(Controller::SPEED, 9);  // the leader's roller body

    // A start with no bonus still switches the roller off again.
    game->SetState(States::Lose);
    manager->ResetBonuses();
    game->SetState(States::Playing);
    EXPECT_FALSE(flags->IsDog());
    EXPECT_FLOAT_EQ(Controller::SPEED, 6);
}


// Walls fade as the leader comes near them, wherever the player's own object stands (at the origin
// here, far from the level's start at z = -20), and come back as it walks away.
TEST_F(PlayerTest, WallsFadeAsTheLeaderComesNear) {
    Controller* leader = StartLevel();
    ASSERT_NE(leader, nullptr);
    // Both walls use this one material, yet their alphas are checked separately below. The fade
    // therefore has to act on each renderer's own materials and leave the shared one as it is.
    Material shared;
    shared.color = Color(1, 1, 1, 1);
    auto wall = [&](const Vector3& at) {
        GameObject* go = GameObject::Create("Wall");
        go->transform()->SetPosition(at);
        go->AddComponent<MeshRenderer>()->sharedMaterials.emplace_back(&shared);
        return go->transform();
    };
    Transform* nearLeader = wall({0, 0, -17});  // 3 from the leader
    Transform* nearPlayerObject = wall({0, 0, 1});
    GameObject* hider = GameObject::Create("Walls");
    // The object is switched off before the component is added, so its start-up waits until
    // distance and walls are filled in. Switching it on afterwards lets it begin with complete
    // settings.
    hider->SetActive(false);
    auto* hide = hider->AddComponent<HideWall>();
    hide->init = true;
    hide->distance = 10;
    hide->wallsToInit = {nearLeader, nearPlayerObject};
    hider->SetActive(true);
    auto alpha = [](Transform* w) { return w->GetComponent<MeshRenderer>()->materials()[0]->color.a; };

    Frames(1);
    // The wall is 3 from the leader with a fade distance of 10, so the fade is 1 - 3/10 = 0.7 of
    // its full strength of 0.8. That leaves an alpha of 1 - 0.56 = 0.44.
    EXPECT_NEAR(alpha(nearLeader), 1 - 0.8f * 0.7f, 2e-3f);
    // This wall is 1 from the origin but 21 from the leader. It would be strongly faded if the
    // distance were taken from the player's own object.
    EXPECT_NEAR(alpha(nearPlayerObject), 1, 1e-5f);

    // Now both walls are beyond the fade distance of 10, so the first must return to full alpha
    // and the second must stay there.
    leader->transform()->SetPosition({0, 0, -40});  // 23 away from the first wall
    Frames(1);
    EXPECT_NEAR(alpha(nearLeader), 1, 1e-5f);
    EXPECT_NEAR(alpha(nearPlayerObject), 1, 1e-5f);
}

}  // namespace
}  // namespace flow_test
