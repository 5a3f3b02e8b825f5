/*
 * Connects an agent component to the navigation crowd that moves it. Enabling registers it with
 * the navigation system, and from then on requests and state queries go through Crowd(), which
 * yields null unless the agent has a place in a crowd. Requests then return false and queries fall
 * back to neutral values. Settings live in plain members that can be written by setters or by
 * reflection, so Params() checks them again when it packs them for the crowd.
 */
#include "platform/navigation/NavMeshAgent.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/core/ReflectionCodecs.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace platform {

PLATFORM_DEFINE_TYPE(NavMeshAgent)

void NavMeshAgent::Reflect(TypeBuilder<NavMeshAgent>& t) {
    // These entries point at the members themselves, so a write through them skips the checks in
    // the setters.
    t.Field("destination", &NavMeshAgent::destination_)
        .Field("speed", &NavMeshAgent::speed_)
        .Field("acceleration", &NavMeshAgent::acceleration_)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed_)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance_)
        .Field("radius", &NavMeshAgent::radius_)
        .Field("height", &NavMeshAgent::height_)
        .Field("baseOffset", &NavMeshAgent::baseOffset_)
        .Field("autoBraking", &NavMeshAgent::autoBraking_)
        .Field("isStopped", &NavMeshAgent::isStopped_)
        .Field("updatePosition", &NavMeshAgent::updatePosition_)
        .Field("updateRotation", &NavMeshAgent::updateRotation_)
        .Property("remainingDistance", &NavMeshAgent::remainingDistance)
        .Property("velocity", &NavMeshAgent::velocity)
        .Property("steeringTarget", &NavMeshAgent::steeringTarget)
        .Property("pathPending", &NavMeshAgent::pathPending)
        .Property("isOnNavMesh", &NavMeshAgent::isOnNavMesh)
        .Property("hasPath", &NavMeshAgent::hasPath)
        .Property("pathStatus", &NavMeshAgent::pathStatus);
}

namespace {

// Works for an agent without an object too, so an error about a detached agent can still be
// worded.
std::string Owner(const NavMeshAgent& a) {
    return a.gameObject() ? "'" + a.transform()->GetPath() + "'" : std::string("no object");
}

// Throws unless the value is finite and in range; NaN and infinity fail first. With zeroAllowed a
// speed of 0 passes, while a radius of 0 throws.
void Require(const NavMeshAgent& a, const char* field, float value, bool zeroAllowed) {
    if (std::isfinite(value) && (zeroAllowed ? value >= 0 : value > 0)) return;
    throw std::invalid_argument("NavMeshAgent on " + Owner(a) + ": " + field + " " + std::to_string(value) +
                                (zeroAllowed ? " must be >= 0" : " must be > 0"));
}

}  // namespace

// The members not listed keep their defaults: no system, no id, not going anywhere. requested_
// starts equal to destination_, so the copy does not look as if its destination had just been
// changed.
NavMeshAgent::NavMeshAgent(const NavMeshAgent& o)
    : Behaviour(o),
      destination_(o.destination_),
      speed_(o.speed_),
      acceleration_(o.acceleration_),
      angularSpeed_(o.angularSpeed_),
      stoppingDistance_(o.stoppingDistance_),
      radius_(o.radius_),
      height_(o.height_),
      baseOffset_(o.baseOffset_),
      autoBraking_(o.autoBraking_),
      isStopped_(o.isStopped_),
      updatePosition_(o.updatePosition_),
      updateRotation_(o.updateRotation_),
      requested_(o.destination_) {}

// The system was given this raw pointer on registration, so it has to drop it before the object is
// gone.
NavMeshAgent::~NavMeshAgent() {
    if (system_) system_->Forget(this);
}

// As in the setters below, the check comes before the assignment, so a throw leaves the old value
// in place.
void NavMeshAgent::SetSpeed(float value) {
    Require(*this, "speed", value, true);
    speed_ = value;
}
void NavMeshAgent::SetAcceleration(float value) {
    Require(*this, "acceleration", value, true);
    acceleration_ = value;
}
void NavMeshAgent::SetAngularSpeed(float value) {
    Require(*this, "angularSpeed", value, true);
    angularSpeed_ = value;
}
void NavMeshAgent::SetStoppingDistance(float value) {
    Require(*this, "stoppingDistance", value, true);
    stoppingDistance_ = value;
}
void NavMeshAgent::SetRadius(float value) {
    Require(*this, "radius", value, false);
    radius_ = value;
}
void NavMeshAgent::SetHeight(float value) {
    Require(*this, "height", value, false);
    height_ = value;
}
void NavMeshAgent::SetBaseOffset(float value) {
    if (!std::isfinite(value))
        throw std::invalid_argument("NavMeshAgent on " + Owner(*this) + ": baseOffset " + std::to_string(value) +
                                    " is not finite");
    baseOffset_ = value;
}

// Params() throws at the first bad setting, so at most one of those is reported per call: with
// speed -1 and radius 0 only the speed shows up. baseOffset is tested separately because Params()
// does not look at it.
void NavMeshAgent::CheckAsset(AssetCheck& check) const {
    try {
        Params();
    } catch (const std::invalid_argument& e) {
        check.Error("", e.what());
    }
    if (!std::isfinite(baseOffset_)) check.Error(".baseOffset", "is not finite");
}

// angularSpeed is checked here but not passed on, as the crowd's parameters are filled without it.
NavAgentParams NavMeshAgent::Params() const {
    Require(*this, "speed", speed_, true);
    Require(*this, "acceleration", acceleration_, true);
    Require(*this, "angularSpeed", angularSpeed_, true);
    Require(*this, "stoppingDistance", stoppingDistance_, true);
    Require(*this, "radius", radius_, false);
    Require(*this, "height", height_, false);
    NavAgentParams p;
    p.radius = radius_;
    p.height = height_;
    p.speed = speed_;
    p.acceleration = acceleration_;
    p.stoppingDistance = stoppingDistance_;
    p.autoBraking = autoBraking_;
    return p;
}

// Callers must test the result each time: it is null while unregistered, without an id, or when
// the system has no crowd.
NavCrowd* NavMeshAgent::Crowd() const { return system_ && id_ ? system_->crowd() : nullptr; }

Vector3 NavMeshAgent::FootPosition() const { return transform()->position() - Vector3::up() * baseOffset_; }

// A target that is not finite throws even when the agent has no crowd; other failures return false
// and leave the previous destination as it was.
bool NavMeshAgent::SetDestination(const Vector3& target) {
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z))
        throw std::invalid_argument("NavMeshAgent on " + Owner(*this) +
                                    ": SetDestination to a point that is not finite");
    NavCrowd* crowd = Crowd();
    if (!crowd || !crowd->SetDestination(id_, target)) return false;
    // Both are set together, so a later write to the reflected destination shows up as a
    // difference between them.
    destination_ = requested_ = target;
    goingSomewhere_ = true;
    return true;
}

bool NavMeshAgent::SetPath(const NavMeshPath& path) {
    NavCrowd* crowd = Crowd();
    if (!crowd || !crowd->SetPath(id_, path)) return false;
    // The destination is read back from the crowd, which has just accepted the path.
    destination_ = requested_ = crowd->destination(id_);
    goingSomewhere_ = true;
    return true;
}

// destination_ keeps its value; only the flag tells that the agent is no longer heading there.
void NavMeshAgent::ResetPath() {
    if (NavCrowd* crowd = Crowd()) crowd->ResetPath(id_);
    goingSomewhere_ = false;
}

bool NavMeshAgent::Warp(const Vector3& position) {
    NavCrowd* crowd = Crowd();
    if (!crowd || !crowd->Warp(id_, position)) return false;
    goingSomewhere_ = false;
    Transform* t = transform();
    // Uses the crowd's position, not the argument, since the crowd may have moved the point onto
    // the mesh. With a surface at y 2 and baseOffset 0.5 the object lands at y 2.5, the inverse of
    // FootPosition(). This happens even with updatePosition off.
    t->SetPosition(crowd->position(id_) + Vector3::up() * baseOffset_);
    // Must follow SetPosition, so that the stored count includes the agent's own write.
    seenChange_ = t->changeCount();
    system_->Drive(this, true);
    return true;
}

bool NavMeshAgent::CalculatePath(const Vector3& target, NavMeshPath& path) const {
    const NavCrowd* crowd = Crowd();
    // Off the mesh the crowd has no useful position, so the search starts at the object's foot
    // point.
    const Vector3 from = crowd && crowd->isOnNavMesh(id_) ? crowd->position(id_) : FootPosition();
    return NavMesh::CalculatePath(from, target, NavMesh::AllAreas, path);
}

// Also 0 without a crowd, so a caller testing for arrival should check isOnNavMesh or hasPath too.
float NavMeshAgent::remainingDistance() const {
    const NavCrowd* crowd = Crowd();
    return crowd ? crowd->remainingDistance(id_) : 0.0f;
}

Vector3 NavMeshAgent::velocity() const {
    const NavCrowd* crowd = Crowd();
    return crowd ? crowd->velocity(id_) : Vector3::zero();
}

Vector3 NavMeshAgent::steeringTarget() const {
    const NavCrowd* crowd = Crowd();
    if (crowd && crowd->isOnNavMesh(id_)) return crowd->steeringTarget(id_);
    return gameObject() ? transform()->position() : Vector3::zero();
}

bool NavMeshAgent::pathPending() const {
    const NavCrowd* crowd = Crowd();
    return crowd && crowd->pathPending(id_);
}

bool NavMeshAgent::isOnNavMesh() const {
    const NavCrowd* crowd = Crowd();
    return crowd && crowd->isOnNavMesh(id_);
}

bool NavMeshAgent::hasPath() const {
    const NavCrowd* crowd = Crowd();
    return crowd && crowd->hasPath(id_);
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
    const NavCrowd* crowd = Crowd();
    return crowd ? crowd->pathStatus(id_) : NavMeshPathStatus::PathInvalid;
}

bool NavMeshAgent::GroundHeight(float& height) const {
    const NavCrowd* crowd = Crowd();
    // On false, height is left untouched.
    if (!crowd || !driving_ || !updatePosition_ || !crowd->isOnNavMesh(id_)) return false;
    height = crowd->position(id_).y;
    return true;
}

void NavMeshAgent::OnEnable() { NavigationSystem::Instance().Register(this); }

// system_ is null if registration never took place or has already ended.
void NavMeshAgent::OnDisable() {
    if (system_) system_->Unregister(this);
}

}  // namespace platform
