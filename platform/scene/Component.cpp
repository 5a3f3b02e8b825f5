/*
 * Gives components shortcuts to their object's transform, name and tag, with fallbacks while
 * unattached.
 */
#include "platform/scene/Component.h"

#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/GameObject.h"

namespace platform {

PLATFORM_DEFINE_TYPE(Component)
void Component::Reflect(TypeBuilder<Component>&) {}

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
    // Static because a reference is returned; a local string would be gone by then.
    static const std::string none;
    return gameObject_ ? gameObject_->name : none;
}

const std::string& Component::tag() const {
    static const std::string none;
    return gameObject_ ? gameObject_->tag : none;
}

}  // namespace platform
