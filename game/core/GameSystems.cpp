#include "game/core/GameSystems.h"

#include <algorithm>
#include <cmath>

#include "game/characters/Controller.h"
#include "game/core/SceneCheck.h"
#include "game/physics/RagdollHelper.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Mathf.h"
#include "platform/core/Random.h"
#include "platform/device/MediationService.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderWorld.h"
#include "platform/tween/TweenSystem.h"

namespace Hollin {

namespace {

// Whether a figure's animation is to be posed at the full rate this frame: the figure is near the main
// camera's view, or its bones are read by play: a cop aims and fires from the gun in its hand, and a
// ragdoll getting up blends from its animated bones every frame. Animators of the interface and the
// machines are not figures. Other figures out of view pose their bones less often (the ragdoll poses
// them before it takes over, see RagdollHelper::Ragdolling).
bool AnimationMayShow(const platform::Animator& animator) {
    using namespace platform;
    const auto* helper = animator.GetComponentInParent<RagdollHelper>();
    if (!helper || helper->ragdolled()) return true;
    if (const auto* figure = helper->GetComponent<Controller>(); figure && figure->isCop) return true;
    const Camera* cam = Camera::main();
    if (!cam) return true;
    const Transform* t = animator.transform();
    const Vector3 scale = t->lossyScale();
    const float size = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    // A sphere round the figure, wide enough for its limbs and the shadow it casts nearby.
    const float radius = 2.5f * size;
    const Transform* eye = cam->transform();
    const Vector3 local = Quaternion::Inverse(eye->rotation()) * (t->position() + Vector3::up() * size - eye->position());
    const float halfHeight = std::tan(0.5f * cam->fieldOfView * Mathf::Deg2Rad), halfWidth = halfHeight * cam->aspect();
    if (local.z < cam->nearClipPlane - radius || local.z > cam->farClipPlane + radius) return false;
    return std::fabs(local.x) <= local.z * halfWidth + radius * std::sqrt(1 + halfWidth * halfWidth) &&
           std::fabs(local.y) <= local.z * halfHeight + radius * std::sqrt(1 + halfHeight * halfHeight);
}

}  // namespace

void InstallGameSystems(platform::Engine& engine) {
    platform::NavigationSystem::Instance();
    platform::PhysicsScene::Instance();
    platform::InstallTweens(engine);
    platform::InstallAnimation(engine).SetViewTest(AnimationMayShow);
    platform::InstallRender(engine);
    platform::InstallAudio(engine);  // silent unless the application opened an output first
    platform::InstallMediation(engine, platform::Random::CurrentSeed());
    InstallSceneChecks();
}

}  // namespace Hollin
