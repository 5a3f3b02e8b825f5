/*
 * Keeps three parallel lists, one entry for each transform found, filled in Awake and read by
 * SettupAnchors. Index i names the same bone in all of them, so they have to be rebuilt together.
 * Bones without a CharacterJoint keep zero entries, which are not written anywhere as long as the
 * bone has no joint.
 */
#include "game/physics/UpdateRagdollAnchors.h"

#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(UpdateRagdollAnchors)
void UpdateRagdollAnchors::Reflect(TypeBuilder<UpdateRagdollAnchors>& t) {
    t.Field("_children", &UpdateRagdollAnchors::_children)
        .Field("_connectedAnchor", &UpdateRagdollAnchors::_connectedAnchor)
        .Field("_anchor", &UpdateRagdollAnchors::_anchor);
}

namespace {
// An inactive child is left out with everything below it. The starting transform is added without
// that test.
void CollectActive(Transform* t, std::vector<Ref<Transform>>& out) {
    out.emplace_back(t);
    for (Transform* child : t->children())
        if (child->gameObject()->activeInHierarchy()) CollectActive(child, out);
}
}  // namespace

void UpdateRagdollAnchors::Awake() {
    HLBehaviour::Awake();
    _children.clear();
    CollectActive(transform(), _children);
    _connectedAnchor.assign(_children.size(), Vector3::zero());
    _anchor.assign(_children.size(), Vector3::zero());
    for (size_t i = 0; i < _children.size(); ++i) {
        if (auto* joint = _children[i]->GetComponent<CharacterJoint>()) {
            _anchor[i] = joint->anchor();
            // For a bone at (0, 2, 0) with anchor zero and an unturned, unscaled connected body at
            // (0, 1.5, 0), the derived value is (0, 0.5, 0).
            _connectedAnchor[i] = joint->connectedAnchor();
            // An auto-configured joint may not be built yet: derive its connected anchor from the
            // current poses, as the physics would, instead of keeping the unset value.
            if (joint->autoConfigureConnectedAnchor() && joint->connectedBody())
                _connectedAnchor[i] = joint->connectedBody()->transform()->InverseTransformPoint(
                    _children[i]->TransformPoint(joint->anchor()));
        }
    }
}

// Awake has to run first: with empty lists the loop does nothing. Bones whose reference is gone by
// now are skipped, without shifting the indices of the others.
void UpdateRagdollAnchors::SettupAnchors() {
    for (size_t i = 0; i < _children.size() && i < _anchor.size() && i < _connectedAnchor.size(); ++i) {
        if (!_children[i]) continue;
        if (auto* joint = _children[i]->GetComponent<CharacterJoint>()) {
            joint->SetConnectedAnchor(_connectedAnchor[i]);
            joint->SetAnchor(_anchor[i]);
        }
    }
}

}  // namespace Hollin
