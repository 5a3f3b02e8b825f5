#pragma once
#include <vector>

#include "game/core/HLBehaviour.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Transform.h"

namespace Hollin {

// Captures the anchors of the bone joints at creation and writes them back on request, so the joints
// keep the template's values when the character's size changes.
class UpdateRagdollAnchors : public HLBehaviour {
    PLATFORM_REFLECT(UpdateRagdollAnchors, HLBehaviour)
public:
    UpdateRagdollAnchors() = default;
    UpdateRagdollAnchors(const UpdateRagdollAnchors&) = default;

    void Awake() override;
    // Writes the captured connected anchor, then anchor, back into every joint.
    void SettupAnchors();

    const std::vector<platform::Ref<platform::Transform>>& children() const { return _children; }
    const std::vector<platform::Vector3>& connectedAnchors() const { return _connectedAnchor; }
    const std::vector<platform::Vector3>& anchors() const { return _anchor; }

private:
    std::vector<platform::Ref<platform::Transform>> _children;
    std::vector<platform::Vector3> _connectedAnchor;
    std::vector<platform::Vector3> _anchor;
};

}  // namespace Hollin
