#pragma once
#include <string>
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"

namespace platform {

// Placement of a GameObject in its parent's space, and the object hierarchy.
// World placement composes parents' positions, rotations and (component-wise) scales.
class Transform : public Component {
    PLATFORM_REFLECT(Transform, Component)
public:
    Transform() = default;
    // A copy keeps the local placement, not the hierarchy (instancing rebuilds that).
    Transform(const Transform& o)
        : Component(o), localPosition_(o.localPosition_), localRotation_(o.localRotation_), localScale_(o.localScale_) {}

    // ---- hierarchy
    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world placement is kept, otherwise the local one.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    // Makes room for `count` children in all, for a builder that knows how many the transform gets.
    void ReserveChildren(size_t count) { children_.reserve(count); }
    // The first direct child with this name; "a/b" walks a path of names.
    Transform* Find(const std::string& path) const;
    int GetSiblingIndex() const;
    Transform* root() const;
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too
    // Names from the root down, joined by '/'.
    std::string GetPath() const;

    // ---- local placement
    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p) { localPosition_ = p; Touch(); }
    void SetLocalRotation(const Quaternion& r) { localRotation_ = r; Touch(); }
    void SetLocalScale(const Vector3& s) { localScale_ = s; Touch(); }
    Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }

    // ---- world placement
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& r);
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& r);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(const Vector3& f);

    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const { return rotation() * Vector3::Scale(lossyScale(), v); }
    void Translate(const Vector3& worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(const Vector3& eulerDegrees);  // in local space, like turning the object itself
    void LookAt(const Vector3& worldTarget, const Vector3& up = Vector3::up());

    // Counts every placement change of this transform (not of its parents); systems compare it with
    // the value they last saw to notice moves made by game code.
    uint32_t changeCount() const { return changeCount_; }
    // Counts placement changes of every transform (and re-parenting); a system that finds it unchanged
    // since its last look knows that nothing was placed anew anywhere.
    static uint64_t placementChanges() { return placementChanges_; }

private:
    friend class GameObject;
    friend class Scene;
    void Touch() {
        ++changeCount_;
        ++placementChanges_;
    }
    static inline uint64_t placementChanges_ = 0;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    uint32_t changeCount_ = 0;
};

}  // namespace platform
