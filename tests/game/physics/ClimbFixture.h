#pragma once
// The shipped game (scene, figure templates, clips) on a small level of test walls: climbable blocks
// whose tops are 1.5, 1.6 and 5 units high, a three-unit block across the whole level, and a plain
// block without the climbing marker.
#include <filesystem>
#include <string>

#include "game/bonuses/BonusBehaviour.h"
#include "game/bonuses/BonusManager.h"
#include "game/characters/AIController.h"
#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/level/CheckTargets.h"
#include "game/level/Player.h"
#include "game/physics/ClimbBehaviour.h"
#include "game/physics/FlyingBehaviour.h"
#include "platform/animation/Animator.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Quaternion.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/time/Time.h"
#include "tests/game/GameFixture.h"

namespace climb_test {

using namespace platform;
using namespace Hollin;
namespace fs = std::filesystem;

// Faces of the test walls. Each climbable block but "Block" is 4 x 4, centred at x = -14; its east face
// (normal +x) is at x = -12. "Plain" has its west face (normal -x) at x = 12. "Block" (three units
// high) spans the level (60 x 60) from z = 11 to z = 15; the leader starts south of it at (0, 0, -7).
constexpr float kWestBlocksFaceX = -12;
constexpr float kLow15Z = -14, kLow16Z = -5, kHigh5Z = 4;
constexpr float kPlainFaceX = 12, kPlainZ = -10;
constexpr float kBlockSouthZ = 11, kBlockNorthZ = 15;

class ClimbFixture : public game_test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The shipped content with the test level as its only map.
        root = dir.Path() / "assets";
        fs::create_directories(root);
        for (const auto& e : fs::directory_iterator("assets"))
            if (e.path().filename() != "Maps") fs::create_directory_symlink(fs::absolute(e.path()), root / e.path().filename());
        fs::create_directory_symlink(fs::absolute("tests/fixtures/climb/Maps"), root / "Maps");
    }

    // The home screen of `level`, then play started with the given bonuses; the leader has grown to
    // its size and the civilians and the cop are sent far away, so nothing is hunted.
    void Play(int level = 1, bool fly = false) {
        PlayerPrefs::SetInt("LEVEL1", level);
        StartEngine(root.string());
        SceneLoader::Load("Scenes/Game");
        Frames(3);
        ASSERT_TRUE(HLBehaviour::GAME);
        ASSERT_TRUE(HLBehaviour::PLAYER);
        if (fly) HLBehaviour::GAME->bonusManager->SetBonus(BonusManager::Bonus::Fly);
        HLBehaviour::GAME->SetState(Game::States::Playing);
        Frames(110);  // the leader's growth to 1.5 takes 2 seconds
        SendPreyAway();
    }
    void SendPreyAway() {
        for (Controller* c : Figures())
            if (!c->isZombie) {
                if (c->ai()) c->ai()->SetEnabled(false);
                if (auto* agent = c->GetComponent<NavMeshAgent>()) agent->SetEnabled(false);
                c->body()->SetIsKinematic(true);
                c->body()->SetPosition(c->transform()->position() + Vector3(300, 0, 300));
            }
        HLBehaviour::PLAYER->checker->targets.clear();
    }
    std::vector<Controller*> Figures() const {
        std::vector<Controller*> out;
        for (GameObject* r : engine->scene().GetRootGameObjects())
            for (Controller* c : r->transform()->GetComponentsInChildren<Controller>()) out.push_back(c);
        return out;
    }
    Controller* Leader() const { return HLBehaviour::PLAYER->GetLeader(); }
    Controller* FirstFigure(bool cop) const {
        for (Controller* c : Figures())
            if (!c->isZombie && c->isCop == cop) return c;
        return nullptr;
    }
    static ClimbBehaviour* Climb(Controller* c) { return c->GetComponent<ClimbBehaviour>(); }
    static FlyingBehaviour* Fly(Controller* c) { return c->GetComponent<FlyingBehaviour>(); }
    static bool AnimBool(Controller* c, const char* name) { return c->animator()->GetBool(name); }

    // Teleports the figure, at rest, facing `heading` (degrees, 0 = +z, 90 = +x).
    static void Place(Controller* c, const Vector3& at, float heading) {
        c->body()->SetVelocity(Vector3::zero());
        c->body()->SetPosition(at);
        c->body()->SetRotation(Quaternion::Euler(0, heading, 0));
    }
    // The leader stands on the ground in front of the east face of a west block, touching it, turned
    // `angle` degrees from square and pushing on with the stick held that way.
    void LeaderAgainstWestBlock(float z, float angle) {
        Controller* leader = Leader();
        const float radius = 0.3f * leader->transform()->localScale().x;
        const float heading = -90 + angle;
        Place(leader, {kWestBlocksFaceX + radius - 0.02f, 0, z}, heading);
        leader->Move(heading);
    }
    // A figure other than the leader, its agent off and its body free, touching the east face of a
    // west block and facing it square; PressFrames pushes it on.
    static void HoldAgainstWestBlock(Controller* c, float z) {
        if (auto* agent = c->GetComponent<NavMeshAgent>()) agent->SetEnabled(false);
        c->body()->SetIsKinematic(false);
        c->body()->SetUseGravity(true);
        Place(c, {kWestBlocksFaceX + 0.3f - 0.02f, 0, z}, -90);
    }
    // Frames while pushing the figure into the west block's face at one unit per second, until it
    // climbs (at most `limit`); answers the frames it took, -1 when it never climbs.
    int PressFrames(Controller* c, int limit) {
        for (int i = 1; i <= limit; ++i) {
            Vector3 v = c->body()->velocity();
            c->body()->SetVelocity({-1, v.y, 0});
            Frames(1);
            if (Climb(c)->IsClimbing()) return i;
        }
        return -1;
    }

    fs::path root;
};

}  // namespace climb_test
