#include "game/characters/Controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/characters/AIController.h"
#include "game/core/Game.h"
#include "game/level/CheckTargets.h"
#include "game/level/Map.h"
#include "platform/physics/SphereCollider.h"  // Player.h reads its check sphere inline
#include "game/level/Player.h"
#include "game/level/Cam.h"
#include "game/physics/RagdollHelper.h"
#include "game/physics/UpdateRagdollAnchors.h"
#include "gameutils/HLManager.h"
#include "game/core/ResourcesManager.h"
#include "gameutils/SoundManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Random.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene/Layers.h"
#include "platform/ui/OffscreenTarget.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

#include "game/bonuses/BonusBehaviour.h"
#include "game/level/CharacterStat.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(Controller)
void Controller::Reflect(TypeBuilder<Controller>& t) {
    t.Static("ATTACK_COOLDOWN", &Controller::ATTACK_COOLDOWN)
        .Static("ATTACK_DISTANCE", &Controller::ATTACK_DISTANCE)
        .Static("FORWARD_FORCE", &Controller::FORWARD_FORCE)
        .Static("SPEED_ROTATION", &Controller::SPEED_ROTATION)
        .Static("JUMP_FORCE", &Controller::JUMP_FORCE)
        .Static("MAX_FALL_SPEED", &Controller::MAX_FALL_SPEED)
        .Static("CHECK_FLOOR_DISTANCE", &Controller::CHECK_FLOOR_DISTANCE)
        .Static("NB_JUMP_ANIM", &Controller::NB_JUMP_ANIM)
        .Static("SPEED_ACCELERATION", &Controller::SPEED_ACCELERATION)
        .Static("SPEED", &Controller::SPEED)
        .Field("color", &Controller::color)
        .Field("checkFall", &Controller::checkFall)
        .Field("crown", &Controller::crown)
        .Field("eyes", &Controller::eyes)
        .Field("mesh", &Controller::mesh)
        .Field("plusOneEffect", &Controller::plusOneEffect)
        .Field("whatIsGround", &Controller::whatIsGround)
        .Property("speed", &Controller::speed)
        .Field("_isGiant", &Controller::_isGiant)
        .Field("_canDie", &Controller::_canDie)
        .Field("_isMoving", &Controller::_isMoving)
        .Field("_isFalling", &Controller::_isFalling)
        .Field("_zombificationTimer", &Controller::_zombificationTimer)
        .Field("_attackTimer", &Controller::_attackTimer)
        .Field("_rotationY", &Controller::_rotationY)
        .Field("_t", &Controller::_t)
        .Field("_zombieColor", &Controller::_zombieColor)
        .Field("_prey", &Controller::_prey)
        .Field("_ai", &Controller::_ai)
        .Field("_agent", &Controller::_agent)
        .Field("_animator", &Controller::_animator)
        .Field("_rigidbody", &Controller::_rigidbody)
        .Field("_helper", &Controller::_helper)
        .Field("_characterStat", &Controller::_characterStat)
        .Field("_propBlock", &Controller::_propBlock)
        .Field("_ragdollSettings", &Controller::_ragdollSettings)
        .Field("_bodyRenderers", &Controller::_bodyRenderers)
        .Property("hits", &Controller::hitCount)
        .Method("Destruct", &Controller::Destruct)
        .Method("SetColor", &Controller::SetColor)
        .Method("SetLeader", &Controller::SetLeader)
        .Method("SetGiant", &Controller::SetGiant);
}

namespace {

// Game time of the running physics step (of the frame outside of it).
float Now() { return Time::inFixedTimeStep ? Time::fixedTime : Time::time; }

// How far below the mesh surface the ground check's origin may lie and still stand on it (the mesh
// follows the ground within its detail tolerance).
constexpr float kGroundTolerance = 0.05f;

// Heading in degrees about the vertical of a direction (0 = +z, growing toward +x).
Quaternion Heading(float degrees) { return Quaternion::Euler(0, degrees, 0); }

}  // namespace

// ---- lifecycle ---------------------------------------------------------------------------------------

void Controller::Awake() {
    HLBehaviour::Awake();
    _propBlock = Color::white();
    _ragdollSettings = GetComponent<UpdateRagdollAnchors>();
    _rigidbody = GetComponent<Rigidbody>();
    _helper = GetComponent<RagdollHelper>();
    _characterStat = GetComponent<CharacterStat>();
    _agent = GetComponent<NavMeshAgent>();
    _ai = GetComponent<AIController>();
    _t = transform();
    _animator = GetComponentInChildren<Animator>(true);
    if (_animator) _animator->SetFloat("IdleAnim", Random::Range(2.0f, 5.0f));
    _bodyRenderers.clear();
    // Only renderers that share the main mesh's material are gathered, so parts with another
    // material keep their own colours when the body is tinted.
    if (mesh && mesh->sharedMaterial()) {
        for (MeshRenderer* r : GetComponentsInChildren<MeshRenderer>(true))
            if (r->sharedMaterial() == mesh->sharedMaterial()) _bodyRenderers.emplace_back(r);
    }
    _canDie = true;
    // The handler captures this, so the subscription must end with the figure; OnDestroy takes it
    // back.
    if (GAME) GAME->onStateChanged.Subscribe(*this, [this](Game::States s) { Launch(s); });
}

void Controller::OnDestroy() {
    HLBehaviour::OnDestroy();
    if (GAME) GAME->onStateChanged.Unsubscribe(*this);
}

void Controller::Start() {
    _started = true;
    if (isZombie) return;  // made a zombie before its first frame: it already wears the zombie colour
    if (!GetIsCop()) SetColor();
}

// Acts once in a figure's life, because Zombify sets isZombie and later enables, such as after a
// knockdown, then fail the test.
void Controller::OnEnable() {
    // A risen victim: the recovery enables the body again once the get-up ends.
    if (!isZombie && isInfected) Zombify(true);
}

void Controller::Launch(Game::States state) {
    if (state == Game::States::Win) {
        if (_animator) _animator->SetBool("Moving", false);
    } else if (state == Game::States::Playing) {
        if (_ragdollSettings) _ragdollSettings->SettupAnchors();
        if (_rigidbody) {
            _rigidbody->SetUseGravity(true);
            _rigidbody->SetIsKinematic(false);
        }
        // After every subscriber has seen the change (the roller switch runs inside the broadcast).
        InvokeCallback(0, [this] {
            // Both tests run when the callback fires, not when it is queued, so they see the bonus
            // and the leader as the whole broadcast left them.
            if (GiantOn() && IsLeader()) SetGiant();
        });
    }
}

void Controller::FixedUpdate() {
    if (!GAME || GAME->state() != Game::States::Playing || !isAlive) return;
    // Tested before the busy and zombie checks, so that civilians and cops that leave the map are
    // caught too. The return matters: after FallOutOfMap the figure is dead or already handed over
    // for destruction.
    if (GAME->map() && GAME->map()->IsOutOfMap(_t->position())) {
        FallOutOfMap();
        return;
    }
    if (IsBusy() || !isZombie) return;
    // Comes before the leader's hunt because GoKillPrey reads _isFalling and must not push a
    // leader that has just left the ground.
    CheckGround();
    if (IsLeader()) {
        LeaderControls();
        Hunt();
    }
}

void Controller::Update() {
    // The zombie colour fades in from the living colour over one second.
    if (!isInfected || _zombificationTimer >= 1) return;
    _zombificationTimer += Time::deltaTime;
    // The timer doubles as the blend factor. With a green part of 0.2 in the living colour and 1.0
    // in the zombie colour, 0.25 s gives 0.2 + 0.25 * 0.8 = 0.4. Once the timer reaches 1 the
    // early return leaves the colour to others.
    SetMeshColorOverride(Color::Lerp(color, _zombieColor, std::min(_zombificationTimer, 1.0f)));
}

// ---- motion ------------------------------------------------------------------------------------------

void Controller::Move(float angle) {
    // Only records the wish: LeaderControls turns and speeds up the body in the following physics
    // steps, and goes on doing so until Stop clears the flag.
    _rotationY = angle;
    _isMoving = true;
    RunAnimation(true);
}

// The body does not halt here. LeaderControls lets the speed run down, so the leader coasts for a
// few steps.
void Controller::Stop() {
    RunAnimation(false);
    _isMoving = false;
}

void Controller::LeaderControls() {
    // The leader turns by steering alone; contacts must not leave it spinning.
    if (_rigidbody) _rigidbody->SetAngularVelocity(Vector3::zero());
    // The change is per physics step, not per second, so the ramp depends on the step length. Full
    // speed takes about SPEED / SPEED_ACCELERATION steps, and coming to rest takes a third of
    // that.
    _speed += _isMoving ? SPEED_ACCELERATION : -3 * SPEED_ACCELERATION;
    _speed = std::clamp(_speed, 0.0f, SPEED);
    // At rest the leader does not turn either. Steering works from the first step all the same,
    // since the line above has already raised the speed by then.
    if (_speed == 0 || !_rigidbody) return;
    // Moves along the present facing, not the wanted heading, so a change of direction is walked
    // as an arc. SPEED_ROTATION is the most degrees turned in one step.
    _rigidbody->MovePosition(_rigidbody->position() + _t->forward() * _speed * Time::fixedDeltaTime);
    _rigidbody->MoveRotation(Quaternion::RotateTowards(_rigidbody->rotation(), Heading(_rotationY), SPEED_ROTATION));
}

// Works on the change between two steps: _isFalling still holds the last answer while the new one
// is found, so landing and take-off effects each play once. It must be updated only after both
// branches.
void Controller::CheckGround() {
    Vector3 origin = checkFall ? checkFall->position() : _t->position();
    bool grounded;
    float ground = 0;
    if (_agent && _agent->isActiveAndEnabled() && _agent->GroundHeight(ground)) {
        // A follower walking on the navigation mesh stands on it: its agent knows the ground height, so
        // the ground ray is only cast for figures off the mesh (the leader, jumping or knocked figures).
        const float drop = origin.y - ground;
        // An origin 0.03 below the mesh gives a drop of -0.03 and still stands; one 0.1 below does
        // not. Upward, the figure stands as long as the drop is within CHECK_FLOOR_DISTANCE.
        grounded = drop >= -kGroundTolerance && drop <= CHECK_FLOOR_DISTANCE;
    } else {
        // The hits go into the member buffer, which saves an allocation per step and is
        // overwritten by the next check. Triggers are ignored, so passing through one does not
        // count as ground.
        int n = Physics::RaycastNonAlloc(origin, Vector3::down(), hits.data(), static_cast<int>(hits.size()),
                                         CHECK_FLOOR_DISTANCE, whatIsGround, QueryTriggerInteraction::Ignore);
        grounded = n == 1;
    }
    if (grounded && _isFalling) {
        // Undoes the Stop that Jump gave the AI, putting the agent back on the mesh near the
        // landing point. The leader has no AI and skips this.
        if (_ai) _ai->LaunchAI(0.25f);
        if (GameObject* fx = DoEffect("JumpImpactEffect", _t->position()))
            fx->transform()->SetRotation(Quaternion::Euler(90, 0, 0));
        if (_animator) {
            _animator->SetFloat("RunAnim", Random::Range(0.0f, 1.0f));
            if (RollerOn()) _animator->SetFloat("RunAnim", 7);
        }
    } else if (!grounded && !_isFalling) {
        // Losing the ground in any way, even by walking over an edge, becomes a jump, which
        // carries the figure forward instead of letting it drop.
        Jump();
        if (_animator) _animator->SetFloat("FallAnim", Random::Range(0.0f, 1.0f));
    }
    _isFalling = !grounded;
    static const int falling = Animator::StringToHash("Falling");
    if (_animator) _animator->SetBool(falling, _isFalling);
}

void Controller::Jump() {
    if (GameObject* fx = DoEffect("JumpEffect", checkFall ? checkFall->position() : _t->position()))
        fx->transform()->SetRotation(Quaternion::Euler(-90, 0, 0));
    if (_rigidbody) {
        // Clearing the velocity first gives the same jump whatever the speed before it.
        _rigidbody->SetVelocity(Vector3::zero());
        if (_ai) {
            // The agent has to let go before the force is added: while it drives the body it would
            // hold it against the push.
            _ai->Stop();
            _rigidbody->AddForce(_t->forward() * FORWARD_FORCE + Vector3::up() * JUMP_FORCE, ForceMode::Force);
        } else {
            // A leader needs no forward push, because LeaderControls keeps moving it through the
            // air.
            _rigidbody->AddRelativeForce(Vector3(0, JUMP_FORCE, 0), ForceMode::Force);
        }
    }
    JumpAnimation(-1);
}

void Controller::JumpAnimation(int overrideIndex) {
    float u = Random::Range(0.0f, NB_JUMP_ANIM);
    // An index of -1 asks for a random variant; any other value is used as it is.
    int variant = overrideIndex != -1 ? overrideIndex : static_cast<int>(u * (1.0f / (NB_JUMP_ANIM - 1)));
    if (!_animator) return;
    _animator->SetFloat("JumpAnim", static_cast<float>(variant));
    _animator->SetTrigger("Jump");
}

void Controller::JumpBack() {
    if (_rigidbody) {
        _rigidbody->SetVelocity(Vector3::zero());
        // The push is twice as strong upward as backward: a JUMP_FORCE of 300 would give 60 up and
        // 30 back.
        _rigidbody->AddForce(-_t->forward() * (JUMP_FORCE / 10) + Vector3::up() * (JUMP_FORCE / 5), ForceMode::Force);
    }
    JumpAnimation(-1);
}

void Controller::SlowFall() {
    if (!_rigidbody) return;
    Vector3 v = _rigidbody->velocity();
    // Limits the vertical speed both ways and leaves the horizontal part alone. With a limit of 5,
    // -12 becomes -5. Gravity builds the speed up again, so the limit holds only while this is
    // called repeatedly.
    v.y = std::clamp(v.y, -MAX_FALL_SPEED, MAX_FALL_SPEED);
    _rigidbody->SetVelocity(v);
}

void Controller::ApplyForce(const Vector3& force, ForceMode mode) {
    if (_rigidbody) _rigidbody->AddForce(force, mode);
}

void Controller::FlyAnimation(bool mode) {
    if (_animator) _animator->SetBool("Flying", mode);
}
void Controller::FallAnimation() {
    // Sets the animator only, not _isFalling, so the next CheckGround of a zombie overwrites it.
    if (_animator) _animator->SetBool("Falling", true);
}
void Controller::RunAnimation(bool mode) {
    static const int moving = Animator::StringToHash("Moving");
    if (_animator) _animator->SetBool(moving, mode);
}

// Returns null when the manager or the template is missing, so callers must test the result before
// they turn or move the effect.
GameObject* Controller::DoEffect(const std::string& effectName, const Vector3& position) {
    if (!RESOURCESMANAGER) {
        Log::Error("Controller on '" + transform()->GetPath() + "': no ResourcesManager to spawn \"" + effectName + "\"");
        return nullptr;
    }
    GameObject* prefab = RESOURCESMANAGER->GetPrefab(effectName);
    if (!prefab) return nullptr;  // the resources manager logs the missing template
    // Effects go under the trash so that they are cleared with the level and do not move or vanish
    // with the figure that made them.
    Transform* parent = GAME && GAME->trash ? GAME->trash.get() : nullptr;
    return Instantiate(*prefab, parent, position, Quaternion::identity());
}

// ---- queries -----------------------------------------------------------------------------------------

bool Controller::IsBusy() const { return _characterStat && _characterStat->IsBusy(); }
// False for a leader whatever it was before, since SetLeader drops the AI that holds the answer.
bool Controller::GetIsCop() const { return _ai && _ai->GetIsCop(); }
Transform* Controller::GetHips() const { return _helper ? _helper->hips.get() : nullptr; }
AIController* Controller::ai() const { return _ai.get(); }
Animator* Controller::animator() const { return _animator.get(); }
RagdollHelper* Controller::helper() const { return _helper.get(); }
CharacterStat* Controller::characterStat() const { return _characterStat.get(); }
int Controller::hitCount() const { return static_cast<int>(hits.size()); }

bool Controller::IsLeader() const {
    if (_characterStat) return _characterStat->IsLeader();
    // Without a status facade the player's record of its leader decides.
    return PLAYER && PLAYER->GetLeaderTransform() && PLAYER->GetLeaderTransform() == _t.get();
}

bool Controller::RollerOn() const { return PLAYER && PLAYER->bonus && PLAYER->bonus->IsDog(); }
bool Controller::GiantOn() const { return PLAYER && PLAYER->bonus && PLAYER->bonus->IsGiant(); }

void Controller::SetMeshColorOverride(const Color& c) {
    if (!mesh) return;
    // The colour goes into property blocks, which leaves the shared material, and so the other
    // figures using it, untouched. The main mesh is skipped in the loop because it has been set
    // already.
    _propBlock = c;
    mesh->SetPropertyBlockColor("_Color", _propBlock);
    for (const auto& r : _bodyRenderers)
        if (r && r.get() != mesh.get()) r->SetPropertyBlockColor("_Color", _propBlock);
}

// ---- hunting ---------------------------------------------------------------------------------------

void Controller::Hunt() {
    // A target is kept until it is infected or given up, so the leader does not switch between two
    // figures at similar distances.
    if (!_prey || _prey->isInfected) CheckPrey();
    // Tested again because CheckPrey may return early during its cooldown and leave an infected
    // target in place.
    if (_prey && !_prey->isInfected && _prey->isAlive) GoKillPrey();
}

void Controller::CheckPrey() {
    if (_attackTimer >= Now()) return;
    Map* map = GAME ? GAME->map() : nullptr;
    _prey = map ? map->GetClosestEnemyNotInfected(_t.get()) : nullptr;
    // The map returns the closest candidate, so if that one is too far, no other can be in reach.
    if (_prey && Vector3::Distance(_prey->transform()->position(), _t->position()) > ATTACK_DISTANCE) _prey = nullptr;
    // Set even when nothing was found, which limits the search to one per cooldown. With a
    // cooldown of 0.5, a search at 10.0 bars the next until the clock has passed 10.5.
    _attackTimer = Now() + ATTACK_COOLDOWN;
}

void Controller::GoKillPrey() {
    Vector3 p = _prey->transform()->position();
    Vector3 o = _t->position();
    RunAnimation(true);
    if (!_isFalling && _rigidbody) {
        // The lunge uses full SPEED even when the joystick is released, and turns five times as
        // fast as steering does.
        _rigidbody->MovePosition(_rigidbody->position() + _t->forward() * SPEED * Time::fixedDeltaTime);
        Vector3 dir = p - o;
        // Dropping the height keeps the leader upright when the prey stands higher or lower. A
        // prey straight above or below gives no direction, so the heading is then left as it is.
        dir.y = 0;
        if (dir.SqrMagnitude() > 1e-8f) {
            // The x part comes first because heading 0 points along +z: a prey at (1, 0, 0) gives
            // atan2(1, 0), which is 90 degrees.
            float heading = std::atan2(dir.x, dir.z) * Mathf::Rad2Deg;
            _rigidbody->MoveRotation(Quaternion::RotateTowards(_rigidbody->rotation(), Heading(heading), 5 * SPEED_ROTATION));
        }
    }
    // Measured from the positions at the start of the step, height included. Below 1.5 the prey is
    // bitten, above 5 it is given up, and in between the chase goes on in the next step.
    float d = Vector3::Distance(o, p);
    if (d < 1.5f) {
        // The chase switched the run clip on above; with no steering input the leader must fall
        // back to standing.
        if (!_isMoving) RunAnimation(false);
        if (_animator) {
            _animator->SetFloat("AttackAnim", Random::Range(0.0f, 1.0f));
            _animator->SetTrigger("Attack");
        }
        Unit* prey = _prey.get();
        // The target is cleared before Die runs, so whatever the death sets off finds the leader
        // without a prey.
        _prey = nullptr;
        prey->Die(nullptr);
    } else if (d > 5) {
        _prey = nullptr;
    }
}

// ---- infection and death ---------------------------------------------------------------------------

void Controller::Die(Transform* /*target*/) {
    if (!isAlive || !_canDie) return;
    RemoveMarker();
    if (!isZombie) {
        if (isInfected) return;
        if (PLAYER && PLAYER->zombiesParent) _t->SetParent(PLAYER->zombiesParent.get(), true);
        DoEffect("DeathEffectCop", _t->position() + Vector3::up() * 0.6f);
        Ragdoll(true);
        return;
    }
    if (_isGiant && IsLeader()) return;  // the giant leader cannot die
    // Nor can any leader outside play: a level is lost only while it is played.
    if (IsLeader() && GAME && GAME->state() != Game::States::Playing) return;
    ZombieDeath();
}

void Controller::ZombieDeath() {
    gameObject()->tag = "Dead";
    if (PLAYER) PLAYER->LoseZombie(this);
    if (GAME && GAME->map()) GAME->map()->LoseZombie(_t.get());
    Ragdoll(false);
    isAlive = false;
    if (_animator) _animator->SetEnabled(false);
    if (auto* col = GetComponent<Collider>()) col->SetEnabled(false);
    if (auto* obstacle = GetComponent<NavMeshObstacle>()) obstacle->SetEnabled(false);  // nothing to steer round
    SetMeshColorOverride(Color(0.7f, 0.7f, 0.7f, 1));
    _zombificationTimer = 1;  // the fade must not paint the grey over
    Transform& t = *_t;
    Tween::Scale(t, Vector3::one(), 1).SetEase(Ease::InOutBounce);
    Tween::Scale(t, Vector3::zero(), 1).SetDelay(2).OnComplete([this] { Destruct(); });
    if (crown) {
        Tween::Kill(*crown, false);
        Tween::Scale(*crown, Vector3::zero(), 1);
    }
    if (eyes) eyes->gameObject()->SetActive(false);
    DoEffect("DeathEffectZombie", _t->position() + Vector3::up() * 0.6f);
    if (PLAYER) PLAYER->Vibrate(true);
    if (HLMANAGER && HLMANAGER->soundManager)
        HLMANAGER->soundManager->PlayRandomEffectInFolder(GameUtils::SoundManager::EffectFolder::ZombieDeaths, 1, 1.5f,
                                                          _t->gameObject(), 5, false, std::to_string(GetInstanceID()),
                                                          0.03f);
}

void Controller::FallOutOfMap() {
    if (!isAlive) return;
    if (isZombie) {
        ZombieDeath();
        return;
    }
    // A civilian or cop, or a body still turning: gone from the level, its lists and the horde.
    isAlive = false;
    Transform* root = transform();
    // Die moves a bitten body under zombiesParent before it rises, so the parent tells whether the
    // horde has to give it up.
    if (PLAYER && PLAYER->zombiesParent && root->parent() == PLAYER->zombiesParent.get()) PLAYER->LoseZombie(this);
    if (GAME && GAME->map()) {
        GAME->map()->LoseZombie(root);
        GAME->map()->LoseCop(root);
    }
    if (PLAYER && PLAYER->checker) PLAYER->checker->Remove(root);
    // Unlike a zombie's death there is no shrinking: the object goes without delay, once the lists
    // no longer hold it.
    if (Scene* scene = gameObject()->scene()) scene->Destroy(gameObject());
}

// Last step of ZombieDeath. The figure leaves the lists before it is destroyed, so that none of
// them keeps a dead transform.
void Controller::Destruct() {
    Transform* root = transform();
    if (GAME && GAME->map()) {
        GAME->map()->LoseZombie(root);
        GAME->map()->LoseCop(root);
    }
    if (PLAYER && PLAYER->checker) PLAYER->checker->Remove(root);
    if (Scene* scene = gameObject()->scene()) scene->Destroy(gameObject());
}

// A fallen figure is no longer pointed at from the screen's edge (a blast infects without Die).
void Controller::RemoveMarker() {
    auto* marker = GetComponent<OffscreenTarget>();
    if (!marker) return;
    marker->SetEnabled(false);  // gone from the edge this frame already
    if (Scene* scene = gameObject()->scene()) scene->Destroy(marker);
}

void Controller::Ragdoll(bool zombify) {
    if (zombify) {
        RemoveMarker();
        isInfected = true;
        if (GAME && GAME->map()) GAME->map()->AddZombie(_t.get());
    }
    SetEnabled(false);
    if (_animator) _animator->SetEnabled(false);
    if (auto* col = GetComponent<Collider>()) col->SetEnabled(false);
    // The agent first: an agent that stops driving gives its body back the dynamic state it took.
    if (_agent) _agent->SetEnabled(false);
    if (_rigidbody) _rigidbody->SetIsKinematic(true);
    if (_helper) _helper->Ragdolling(nullptr, true);
}

void Controller::Zombify(bool effect) {
    _canDie = false;
    InvokeCallback(2, [this] { _canDie = true; });
    if (PLAYER && PLAYER->zombiesParent) _t->SetParent(PLAYER->zombiesParent.get(), true);
    // A figure that turns before its first frame (the level's first leader) was never seen living: it
    // is a zombie from the start, without the writhe and the fade from the living colour.
    const bool turnsInView = _started;
    if (_animator) {
        if (turnsInView) _animator->Play("Agony");
        _animator->SetFloat("RunAnim", Random::Range(0.0f, 1.0f));
        if (RollerOn()) _animator->SetFloat("RunAnim", 7);
        _animator->SetFloat("IdleAnim", Random::Range(0.0f, 1.0f));
    }
    float r = Random::Range(-0.1f, 0.1f);
    float g = Random::Range(-0.1f, 0.1f);
    float b = Random::Range(-0.1f, 0.1f);
    // (0, 1, 0, 1) + (r, g, b, 1), component-wise and unclamped.
    _zombieColor = Color(r, 1 + g, b, 2);
    gameObject()->layer = LayerMask::NameToLayer("Zombie");
    if (eyes) eyes->gameObject()->SetActive(true);
    isZombie = true;
    isInfected = true;
    _attackTimer = 0;
    if (!turnsInView) {
        _zombificationTimer = 1;
        SetMeshColorOverride(_zombieColor);
    }
    gameObject()->tag = "Zombie";
    if (PLAYER && PLAYER->checker) PLAYER->checker->Remove(transform());
    if (_ai) _ai->SetFollow();
    if (CAM) CAM->SetOffset();
    if (_helper) _helper->Reset();
    if (effect && plusOneEffect) {
        SpriteRenderer* plus = plusOneEffect.get();
        plus->gameObject()->SetActive(true);
        if (GAME && GAME->trash) plus->transform()->SetParent(GAME->trash.get(), true);
        Tween::MoveY(*plus->transform(), 2.5f, 2);
        Tween::ColorTo(*plus, [plus] { return plus->color; }, [plus](Color c) { plus->color = c; }, Color(0, 1, 0, 0), 0.75f)
            .OnComplete([plus] { plus->gameObject()->SetActive(false); });
    }
}

void Controller::SetColor() { SetMeshColorOverride(color); }

void Controller::SetLeader() {
    Zombify(false);
    // A member still down as a bitten body may be the one chosen: the zombification froze its bones
    // where they were, so the ground the recovery waits for may never come under its hips. It stands
    // up now instead, and leads once the get-up ends.
    if (_helper && _helper->state() == RagdollHelper::RagdollState::ragdolled) _helper->SetRagdolled(false);
    Tween::Scale(*_t, Vector3(1.5f, 1.5f, 1.5f), 2).SetEase(Ease::InOutBounce).OnComplete([this] {
        if (_helper) _helper->Init();
        if (_ragdollSettings) _ragdollSettings->SettupAnchors();
    });
    if (RollerOn() && _animator) _animator->SetFloat("RunAnim", 7);
    if (CAM) CAM->Follow(GetHips() ? GetHips() : _t.get(), 2);
    if (_characterStat) _characterStat->SetLeader();
    if (crown) {
        crown->gameObject()->SetActive(true);
        Tween::Scale(*crown, Vector3(0.22f, 0.5f, 0.22f), 2);
    }
    if (_rigidbody) {
        _rigidbody->SetIsKinematic(false);
        _rigidbody->SetUseGravity(true);
    }
    // The leader is steered by the joystick alone. The agent stops driving the body at once: left to
    // run until its removal at the end of the frame, it would turn the new leader its own way.
    Scene* scene = gameObject()->scene();
    if (scene) {
        if (_agent) {
            // The horde's agents steer round the leader and stop at its side instead of shoving it.
            if (!GetComponent<NavMeshObstacle>()) {
                auto* obstacle = gameObject()->AddComponent<NavMeshObstacle>();
                obstacle->SetRadius(_agent->radius());
                obstacle->SetHeight(_agent->height());
            }
            _agent->SetEnabled(false);
            scene->Destroy(_agent.get());
        }
        if (_ai) scene->Destroy(_ai.get());
    }
    _agent = nullptr;
    _ai = nullptr;
}

void Controller::SetGiant() {
    // These two values belong to the class, so they change for all figures, not just the giant.
    CHECK_FLOOR_DISTANCE = 2;
    // SetDog writes SPEED too and the later call wins, which is why the order kept by Launch
    // matters.
    SPEED = 9;
    _isGiant = true;
    if (_animator) {
        _animator->speed = 0.85f;
        _animator->Play("Agony");
    }
    // The growth to 1.5 from SetLeader may still be running, and two tweens on one scale would
    // pull toward different sizes.
    Tween::Kill(*_t, true);
    Tween::Scale(*_t, Vector3(4, 4, 4), 2).SetEase(Ease::InOutBounce).OnComplete([this] {
        if (_helper) _helper->Init();
        if (_ragdollSettings) _ragdollSettings->SettupAnchors();
    });
}

// The speeds are class-wide, so one call changes them for everyone, while the animator values
// reach this figure alone. With mode true, running goes from 6 to 9 and hunting from 9 to 12, so a
// hunter stays 3 faster than a runner; false puts the lower values back.
void Controller::SetDog(bool mode) {
    if (_animator) _animator->SetFloat("RunAnim", mode ? 7.0f : Random::Range(0.0f, 1.0f));
    SPEED = mode ? 9.0f : 6.0f;
    if (_animator) _animator->speed = mode ? 1.25f : 1.0f;
    AIController::RUN_SPEED = mode ? 9.0f : 6.0f;
    AIController::HUNT_SPEED = mode ? 12.0f : 9.0f;
}

}  // namespace Hollin
