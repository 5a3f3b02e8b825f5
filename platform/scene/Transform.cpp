/*
 * Works out world placement on demand by recursing up the parent chain, since only the local
 * position, rotation and scale are stored. World setters convert back through the parent's inverse
 * and then call Touch, so the change counters see the move. SetParent keeps the parent pointer,
 * the sibling or scene root list and the active state in step.
 */
#include "platform/scene/Transform.h"

#include <algorithm>

#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {

PLATFORM_DEFINE_TYPE(Transform)
void Transform::Reflect(TypeBuilder<Transform>& t) {
    t.Field("localPosition", &Transform::localPosition_)
        .Field("localRotation", &Transform::localRotation_)
        .Field("localScale", &Transform::localScale_);
}

namespace {
// A zero axis yields 0 rather than infinity: (2, 0, 4) becomes (0.5, 0, 0.25), so positions along
// a flattened axis collapse to 0.
Vector3 SafeInverseScale(const Vector3& s) {
    auto inv = [](float v) { return v != 0 ? 1.0f / v : 0.0f; };
    return {inv(s.x), inv(s.y), inv(s.z)};
}
}  // namespace

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < childCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

// Commits to the first match at each level without backtracking: if two children are named "a",
// "a/b" searches only the first. An empty part is matched as a name, so "a/" looks for a child of
// "a" with an empty name.
Transform* Transform::Find(const std::string& path) const {
    const Transform* at = this;
    size_t start = 0;
    while (at && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (Transform* c : at->children_)
            if (c->gameObject()->name == part) {
                next = c;
                break;
            }
        at = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(at);
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return static_cast<int>(it - parent_->children_.begin());
    }
    const auto& roots = gameObject()->scene()->GetRootGameObjects();
    auto it = std::find(roots.begin(), roots.end(), gameObject());
    return static_cast<int>(it - roots.begin());
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

std::string Transform::GetPath() const {
    std::string path = gameObject()->name;
    for (const Transform* t = parent_; t; t = t->parent_) path = t->gameObject()->name + "/" + path;
    return path;
}

// A move under itself or a descendant, or into another scene, is dropped silently before anything
// changes.
void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
    GameObject* go = gameObject();
    Scene* scene = go->scene();
    if (newParent && newParent->gameObject()->scene() != scene) return;

    // Read before parent_ changes, because these values are composed through the old parent.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    bool wasActive = go->activeInHierarchy();

    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    } else {
        scene->RemoveRoot(go);
    }
    parent_ = newParent;
    if (parent_)
        parent_->children_.push_back(this);
    else
        scene->AddRoot(go);

    if (worldPositionStays) {
        if (parent_) {
            localPosition_ = parent_->InverseTransformPoint(worldPos);
            localRotation_ = Quaternion::Inverse(parent_->rotation()) * worldRot;
            // Divides per axis: world scale 6 under a parent scale of 2 stores 3.
            localScale_ = Vector3::Scale(worldScale, SafeInverseScale(parent_->lossyScale()));
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    // Needed even if the local values stayed the same, as the world placement may have moved with
    // the new parent.
    Touch();

    // An active object moved under an inactive parent gives false here against a true wasActive.
    // SetActive is then passed the object's own flag unchanged.
    bool nowActive = go->activeSelf() && (!parent_ || parent_->gameObject()->activeInHierarchy());
    if (nowActive != wasActive) go->SetActive(go->activeSelf());  // recomputes the subtree
}

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Touch();
}

void Transform::SetRotation(const Quaternion& r) {
    localRotation_ = parent_ ? Quaternion::Inverse(parent_->rotation()) * r : r;
    Touch();
}

// Counts as two changes, one Touch per setter.
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& r) {
    SetPosition(p);
    SetRotation(r);
}

void Transform::SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }

// Scales, rotates, then translates: with position (10, 0, 0), scale 2 and no rotation, (1, 0, 0)
// maps to (12, 0, 0).
Vector3 Transform::TransformPoint(const Vector3& p) const {
    return position() + rotation() * Vector3::Scale(lossyScale(), p);
}

// Undoes those steps in reverse order, so (12, 0, 0) there returns to (1, 0, 0).
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return Vector3::Scale(SafeInverseScale(lossyScale()), Quaternion::Inverse(rotation()) * (p - position()));
}

void Transform::Rotate(const Vector3& eulerDegrees) { SetLocalRotation(localRotation_ * Quaternion::Euler(eulerDegrees)); }

void Transform::LookAt(const Vector3& worldTarget, const Vector3& up) {
    Vector3 dir = worldTarget - position();
    // A target at the transform's own position gives no direction, so the rotation is kept.
    if (dir.SqrMagnitude() > 0) SetRotation(Quaternion::LookRotation(dir, up));
}

}  // namespace platform
