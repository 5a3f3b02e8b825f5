#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "app/Touchables.h"
#include "game/bonuses/BonusManager.h"
#include "game/bonuses/Bonuses.h"
#include "game/characters/AIController.h"
#include "game/characters/Bullet.h"
#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/core/MenuHome.h"
#include "game/level/Cam.h"
#include "game/level/Explosive.h"
#include "game/level/PressionPlate.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "game/level/Unit.h"
#include "game/core/DataManager.h"
#include "platform/core/Random.h"
#include "platform/device/MediationService.h"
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
// How long (real time) the bot waits on an offer for a rewarded video before declining.
constexpr float kOfferPatience = 10;
// A cop engages within 10.5 units of its muzzle; the bot keeps a margin around that while it avoids cops.
constexpr float kDanger = 12.5f;
// From this many members on the horde shields the leader (followers run ahead and soak up the shots,
// and a dead leader has successors): the bot stops avoiding cops.
constexpr int kStrongHorde = 10;
// On the way in to an armed cop the leader weaves this many degrees off the straight line, changing
// side every kWeavePeriod seconds, so that bullets aimed where it was miss.
constexpr float kWeaveDegrees = 40;
constexpr float kWeavePeriod = 0.6f;
// How long the bot goes in regardless of the cops once sliding along their reach has pinned the leader
// (against a border, say, with the prey beyond a cop covering the whole street).
constexpr float kBoldSpell = 15;

bool Armed(const Unit& u) {
    if (!u.isCop) return false;
    auto* ai = u.GetComponent<AIController>();
    return ai && ai->shootingBehaviour() && ai->state() == AIController::States::Patroling;
}

Vector3 Flat(Vector3 v) {
    v.y = 0;
    return v;
}

Vector3 Turn(const Vector3& v, float degrees) { return Quaternion::Euler(0, degrees, 0) * v; }
}  // namespace

void Autoplay::Survey() {
    Game* game = HLBehaviour::GAME.get();
    Player* player = HLBehaviour::PLAYER.get();
    prey_.clear();
    threats_.clear();
    const Transform* horde = player ? player->zombiesParent.get() : nullptr;
    std::vector<Transform*> stack;
    if (game->trash) stack.push_back(game->trash.get());
    if (game->map()) stack.push_back(game->map()->transform());  // cops placed by hand
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (!t->gameObject()->activeInHierarchy()) continue;
        if (auto* u = t->GetComponent<Unit>()) {
            if (t->gameObject()->tag == "Dead") dead_.insert(t->gameObject()->GetInstanceID());
            if (u->isAlive && !u->isInfected && !u->isZombie && t->parent() != horde) {
                const bool armed = Armed(*u);
                prey_.push_back({t->position(), armed});
                if (armed) threats_.push_back(t->position());
            }
            continue;
        }
        for (Transform* c : t->children()) stack.push_back(c);
    }
}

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

bool Autoplay::OnAdvertisement() {
    MediationService* ads = MediationService::Current();
    if (!ads || !ads->fullscreenShown()) return false;
    ReleaseStick();
    if (ads->fullscreenFormat() == MediationService::Format::Interstitial) Tap("bCloseAd");
    return true;
}

void Autoplay::OnHome(bool entered) {
    ReleaseStick();
    if (entered) {
        homeSince_ = Time::unscaledTime;
        offerSeen_ = false;
    }
    Game* game = HLBehaviour::GAME.get();
    Bonuses* panel = game && game->menuHome ? game->menuHome->bonuses.get() : nullptr;
    if (panel && panel->gameObject()->activeInHierarchy() && Time::unscaledTime - homeSince_ < kOfferPatience) {
        if (!offerSeen_) {
            offerSeen_ = true;
            wantBonus_ = ++offers_ % 2 == 0 && takeBonuses_;
        }
        BonusManager::Bonus a = BonusManager::Bonus::None, b = BonusManager::Bonus::None;
        const bool won = game->bonusManager && game->bonusManager->HasBonus(a, b);
        if (wantBonus_ && !won) {
            // Tap the first offered card once a rewarded video is ready for it; wait for one otherwise.
            for (const auto& card : panel->cards())
                if (card && card->CanBeClicked()) {
                    card->Click();
                    return;
                }
            return;
        }
    }
    if (!Tap("bNo")) Tap("bPlay");
}

void Autoplay::OnLevelEnd(bool won) {
    ReleaseStick();
    const Game* game = HLBehaviour::GAME.get();
    const Map* map = game ? game->map() : nullptr;
    int horde = HLBehaviour::PLAYER && HLBehaviour::PLAYER->zombiesParent ? HLBehaviour::PLAYER->zombiesParent->childCount() : 0;
    int copsLeft = map ? static_cast<int>(map->cops().size()) : 0;
    // Bullets are never destroyed during a level: every one fired is still under the level's trash.
    std::vector<Bullet*> bullets;
    if (game && game->trash) game->trash->gameObject()->GetComponentsInChildren<Bullet>(bullets, true);
    std::printf("level %d: %s in %.1f s, horde %d, cops %d/%d, shots %zu, zombies lost %zu%s\n", level_,
                won ? "won" : "lost", Time::time - levelStart_, horde, copsLeft, copTotal_, bullets.size(), dead_.size(),
                bonusText_.c_str());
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
    // Unstick: when the leader has barely moved for three seconds, head somewhere else for two (or, pinned
    // while skirting the cops, stop skirting them for a while).
    if (Time::time - lastCheckTime_ > 3) {
        if (Vector3::Distance(at, lastCheckPos_) < 1.0f && Time::time > detourUntil_) {
            if (skirting_) {
                // Pinned while skirting a cop's reach: a detour would only lead back to the same wall.
                boldUntil_ = Time::time + kBoldSpell;
            } else {
                detour_ = at + Vector3{Random::Range(-8.0f, 8.0f), 0, Random::Range(-8.0f, 8.0f)};
                detourUntil_ = Time::time + 2;
            }
        }
        lastCheckPos_ = at;
        lastCheckTime_ = Time::time;
    }
    Survey();
    const int members = player->zombiesParent ? player->zombiesParent->childCount() : 1;
    const bool strong = members >= kStrongHorde || Time::time < boldUntil_;
    auto inDanger = [&](const Vector3& p) {
        for (const Vector3& t : threats_)
            if (Vector3::Distance(Flat(p), Flat(t)) < kDanger) return true;
        return false;
    };
    Vector3 goal;
    bool attacking = false;  // going for an armed cop
    bool stop = false;
    if (Time::time < detourUntil_) {
        goal = detour_;
    } else if (MachineGoal(at, goal, stop)) {
        if (stop) {
            ReleaseStick();
            return;
        }
    } else {
        // The nearest civilian or sleeping cop out of the cops' reach (any prey once the horde is strong);
        // failing that, the nearest armed cop; failing that, whatever is left.
        const Prey* best = nullptr;
        float bestDistance = std::numeric_limits<float>::max();
        for (int pass = 0; pass < 3 && !best; ++pass)
            for (const Prey& p : prey_) {
                if (pass == 0 && !strong && (p.armed || inDanger(p.position))) continue;
                if (pass == 1 && !p.armed) continue;
                float dist = Vector3::Distance(p.position, at);
                if (dist < bestDistance) {
                    best = &p;
                    bestDistance = dist;
                }
            }
        if (!best) {
            ReleaseStick();
            return;
        }
        goal = best->position;
        attacking = best->armed || inDanger(best->position);
        // Standing on the prey's head (after a jump or a fall) the leader can never bite it: step off.
        const Vector3 below = goal - at;
        if (-below.y > 1.0f && below.x * below.x + below.z * below.z < 1.0f) {
            detour_ = at + Vector3{Random::Range(-6.0f, 6.0f), 0, Random::Range(-6.0f, 6.0f)};
            detourUntil_ = Time::time + 1.5f;
            goal = detour_;
        }
    }
    NavMeshPath path;
    Vector3 next = goal;
    if (NavMesh::CalculatePath(at, goal, NavMesh::AllAreas, path) && path.corners().size() >= 2) next = path.corners()[1];
    Vector3 dir = Flat(next - at);
    if (dir.SqrMagnitude() < 0.01f) {
        ReleaseStick();
        return;
    }
    dir = dir.Normalized();
    skirting_ = false;
    if (attacking && Vector3::Distance(Flat(goal), Flat(at)) > 3) {
        // Weave on the way in: bullets fly where the leader was when the cop fired.
        const bool left = static_cast<int>(Time::time / kWeavePeriod) % 2 == 0;
        dir = Turn(dir, left ? kWeaveDegrees : -kWeaveDegrees);
    } else if (!strong && !attacking) {
        // Skirt the cops' reach: inside it, get out; at its edge, slide along it.
        for (const Vector3& t : threats_) {
            Vector3 away = Flat(at - t);
            const float d = away.Magnitude();
            if (d >= kDanger + 1.5f || d < 1e-3f) continue;
            away = away * (1 / d);
            if (Vector3::Dot(dir, away) >= 0) continue;  // already heading out
            Vector3 along = {-away.z, 0, away.x};
            if (Vector3::Dot(along, dir) < 0) along = along * -1;
            dir = d < kDanger ? (along + away).Normalized() : along;
            skirting_ = true;
        }
    }
    Steer(dir);
}

bool Autoplay::MachineGoal(const Vector3& at, Vector3& goal, bool& stop) {
    Map* map = HLBehaviour::GAME ? HLBehaviour::GAME->map() : nullptr;
    Player* player = HLBehaviour::PLAYER.get();
    if (!map || !player || !player->zombiesParent) return false;
    const int horde = player->zombiesParent->childCount();
    auto flat = [](Vector3 v) { return Vector3{v.x, 0, v.z}; };

    // A knock barrel next to a cop: charge straight through it at full speed.
    std::vector<Explosive*> barrels;
    map->gameObject()->GetComponentsInChildren<Explosive>(barrels);
    for (Explosive* e : barrels) {
        if (!e->onContact || !e->isActive || e->exploded()) continue;
        const Vector3 p = e->transform()->position();
        if (Vector3::Distance(flat(p), flat(at)) > 12) continue;
        bool copNear = false;
        for (const auto& c : map->cops())
            copNear = copNear || (c && Vector3::Distance(c->position(), p) < e->radius - 1);
        if (!copNear) continue;
        Vector3 through = flat(p - at);
        if (through.SqrMagnitude() < 1e-4f) continue;
        goal = p + through.Normalized() * 2;
        return true;
    }

    // A plate the horde is big enough for: the leader stands on it until the horde around it fires it.
    std::vector<PressionPlate*> plates;
    map->gameObject()->GetComponentsInChildren<PressionPlate>(plates);
    PressionPlate* target = nullptr;
    for (PressionPlate* p : plates) {
        if (p->GetInstanceID() == plate_) target = p;
    }
    if (target && (target->fired() || Time::time - plateSince_ > 20)) {
        if (!target->fired()) platesGivenUp_.push_back(plate_);
        target = nullptr;
        plate_ = 0;
    }
    if (!target) {
        float best = 25;
        for (PressionPlate* p : plates) {
            if (p->fired() || horde < p->maxWeight + 3) continue;
            if (std::find(platesGivenUp_.begin(), platesGivenUp_.end(), p->GetInstanceID()) != platesGivenUp_.end()) continue;
            float d = Vector3::Distance(flat(p->transform()->position()), flat(at));
            if (d < best) {
                best = d;
                target = p;
            }
        }
        if (!target) return false;
        plate_ = target->GetInstanceID();
        plateSince_ = Time::time;
    }
    goal = target->transform()->position();
    stop = Vector3::Distance(flat(goal), flat(at)) < 0.6f;
    return true;
}

void Autoplay::BeforeFrame() {
    Game* game = HLBehaviour::GAME.get();
    if (!game) return;
    if (OnAdvertisement()) return;
    const int state = static_cast<int>(game->state());
    const bool entered = state != lastState_;
    lastState_ = state;
    switch (game->state()) {
        case States::Home:
            OnHome(entered);
            break;
        case States::Playing:
            if (entered) {
                level_ = HLBehaviour::DATAMANAGER ? HLBehaviour::DATAMANAGER->GetLevel() : 1;
                levelStart_ = Time::time;
                copTotal_ = game->map() ? static_cast<int>(game->map()->cops().size()) : 0;
                lastCheckPos_ = Vector3{1e9f, 0, 0};
                lastCheckTime_ = Time::time;
                detourUntil_ = 0;
                skirting_ = false;
                boldUntil_ = 0;
                bonusText_.clear();
                BonusManager::Bonus a = BonusManager::Bonus::None, b = BonusManager::Bonus::None;
                if (game->bonusManager && game->bonusManager->HasBonus(a, b))
                    for (BonusManager::Bonus k : {a, b})
                        if (k != BonusManager::Bonus::None)
                            bonusText_ += std::string(", bonus ") + EnumNames<BonusManager::Bonus>::names[static_cast<int>(k)];
                dead_.clear();
                plate_ = 0;
                platesGivenUp_.clear();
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
