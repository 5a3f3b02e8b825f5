#include "app/Autoplay.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "app/Touchables.h"
#include "game/core/Game.h"
#include "game/level/Cam.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "game/level/Unit.h"
#include "gameutils/DataManager.h"
#include "platform/core/Random.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshPath.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Joystick.h"

using namespace platform;
using namespace Hollin;
using States = Game::States;

namespace horde {

namespace {
void CollectPrey(Transform* t, const Transform* horde, std::vector<Unit*>& out) {
    if (t == horde || !t->gameObject()->activeInHierarchy()) return;
    if (auto* u = t->GetComponent<Unit>(); u && u->isAlive && !u->isInfected && !u->isZombie) {
        out.push_back(u);
        return;
    }
    for (Transform* c : t->children()) CollectPrey(c, horde, out);
}
}  // namespace

bool Autoplay::Tap(const std::string& name) {
    Button* b = FindTappableButton(name);
    return b && b->Click();
}

void Autoplay::Steer(const Vector3& dir) {
    Joystick* stick = FindActiveJoystick();
    Camera* camera = HLBehaviour::CAM && HLBehaviour::CAM->hlCamera ? HLBehaviour::CAM->hlCamera.get() : Camera::main();
    if (!stick || !camera) return;
    // The stick's (x, y) turns into a world direction through the camera: solve for the stick that
    // points the leader along `dir` on the ground.
    Quaternion rot = camera->transform()->rotation();
    Vector3 r = rot * Vector3::right(), f = rot * Vector3::forward();
    float a = r.x, b = f.x, c = r.z, d = f.z;
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-6f) return;
    float x = (d * dir.x - b * dir.z) / det;
    float y = (a * dir.z - c * dir.x) / det;
    float len = std::sqrt(x * x + y * y);
    if (len < 1e-5f) return;
    stick->SetDirection(x / len, y / len);
    stickHeld_ = true;
}

void Autoplay::ReleaseStick() {
    if (!stickHeld_) return;
    if (Joystick* stick = FindActiveJoystick()) stick->Release();
    stickHeld_ = false;
}

void Autoplay::OnHome() {
    ReleaseStick();
    if (!Tap("bNo")) Tap("bPlay");
}

void Autoplay::OnLevelEnd(bool won) {
    ReleaseStick();
    const Map* map = HLBehaviour::GAME ? HLBehaviour::GAME->map() : nullptr;
    int horde = HLBehaviour::PLAYER && HLBehaviour::PLAYER->zombiesParent ? HLBehaviour::PLAYER->zombiesParent->childCount() : 0;
    int copsLeft = map ? static_cast<int>(map->cops().size()) : 0;
    std::printf("level %d: %s in %.1f s, horde %d, cops %d/%d\n", level_, won ? "won" : "lost", Time::time - levelStart_,
                horde, copsLeft, copTotal_);
    std::fflush(stdout);
    ++finished_;
    if (won) ++won_;
}

void Autoplay::OnPlaying() {
    Game* game = HLBehaviour::GAME.get();
    Player* player = HLBehaviour::PLAYER.get();
    Transform* leader = player ? player->GetLeaderTransform() : nullptr;
    if (!game || !leader || !game->trash) {
        ReleaseStick();
        return;
    }
    if (Time::time - levelStart_ > levelTimeout_) {
        ReleaseStick();
        // The level as it was left: the back tap rebuilds the level at once.
        const float playedFor = Time::time - levelStart_;
        const int horde = player->zombiesParent ? player->zombiesParent->childCount() : 0;
        const int copsLeft = game->map() ? static_cast<int>(game->map()->cops().size()) : 0;
        if (Tap("bBack")) {
            std::printf("level %d: abandoned after %.1f s, horde %d, cops %d/%d\n", level_, playedFor, horde, copsLeft,
                        copTotal_);
            std::fflush(stdout);
            ++finished_;
        }
        return;
    }
    const Vector3 at = leader->position();
    // Unstick: when the leader has barely moved for three seconds, head somewhere else for two.
    if (Time::time - lastCheckTime_ > 3) {
        if (Vector3::Distance(at, lastCheckPos_) < 1.0f && Time::time > detourUntil_) {
            detour_ = at + Vector3{Random::Range(-8.0f, 8.0f), 0, Random::Range(-8.0f, 8.0f)};
            detourUntil_ = Time::time + 2;
        }
        lastCheckPos_ = at;
        lastCheckTime_ = Time::time;
    }
    Vector3 goal;
    if (Time::time < detourUntil_) {
        goal = detour_;
    } else {
        std::vector<Unit*> prey;
        CollectPrey(game->trash.get(), player->zombiesParent.get(), prey);
        if (game->map()) CollectPrey(game->map()->transform(), nullptr, prey);  // cops placed by hand
        Unit* best = nullptr;
        float bestDistance = std::numeric_limits<float>::max();
        for (Unit* u : prey) {
            float dist = Vector3::Distance(u->transform()->position(), at);
            if (dist < bestDistance) {
                best = u;
                bestDistance = dist;
            }
        }
        if (!best) {
            ReleaseStick();
            return;
        }
        goal = best->transform()->position();
    }
    NavMeshPath path;
    Vector3 next = goal;
    if (NavMesh::CalculatePath(at, goal, NavMesh::AllAreas, path) && path.corners().size() >= 2) next = path.corners()[1];
    Vector3 dir = next - at;
    dir.y = 0;
    if (dir.SqrMagnitude() < 0.01f) {
        ReleaseStick();
        return;
    }
    Steer(dir.Normalized());
}

void Autoplay::BeforeFrame() {
    Game* game = HLBehaviour::GAME.get();
    if (!game) return;
    const int state = static_cast<int>(game->state());
    const bool entered = state != lastState_;
    lastState_ = state;
    switch (game->state()) {
        case States::Home:
            OnHome();
            break;
        case States::Playing:
            if (entered) {
                level_ = HLBehaviour::DATAMANAGER ? HLBehaviour::DATAMANAGER->GetLevel() : 1;
                levelStart_ = Time::time;
                copTotal_ = game->map() ? static_cast<int>(game->map()->cops().size()) : 0;
                lastCheckPos_ = Vector3{1e9f, 0, 0};
                lastCheckTime_ = Time::time;
                detourUntil_ = 0;
            }
            OnPlaying();
            break;
        case States::Win:
            // The stored level has already advanced; the line reports the level just played.
            if (entered) OnLevelEnd(true);
            Tap("bNext");
            break;
        case States::Lose:
            if (entered) OnLevelEnd(false);
            Tap("bRetry");
            break;
        case States::None:
            break;
    }
}

}  // namespace horde
