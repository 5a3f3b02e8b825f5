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
#include "platform/time/Time.h"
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
    // The main camera's view, read once a frame.
    static struct {
        int frame = -1;
        bool camera = false;
        Vector3 eye;
        Quaternion toView;
        float halfWidth = 0, halfHeight = 0, nearPlane = 0, farPlane = 0;
    } view;
    if (view.frame != Time::frameCount) {
        view.frame = Time::frameCount;
        const Camera* cam = Camera::main();
        view.camera = cam != nullptr;
        if (cam) {
            view.eye = cam->transform()->position();
            view.toView = Quaternion::Inverse(cam->transform()->rotation());
            view.halfHeight = std::tan(0.5f * cam->fieldOfView * Mathf::Deg2Rad);
            view.halfWidth = view.halfHeight * cam->aspect();
            view.nearPlane = cam->nearClipPlane;
            view.farPlane = cam->farClipPlane;
        }
    }
    if (!view.camera) return true;
    const Transform* t = helper->transform();
    const float size = std::fabs(t->localScale().y);  // figures grow evenly (leader, giant)
    // A sphere round the figure, wide enough for its limbs, the shadow it casts nearby and what it
    // walks until it is looked at again.
    const float radius = 2.5f * size + 1.0f;
    const Vector3 local = view.toView * (t->position() + Vector3::up() * size - view.eye);
    if (local.z < view.nearPlane - radius || local.z > view.farPlane + radius) return false;
    return std::fabs(local.x) <= local.z * view.halfWidth + radius * std::sqrt(1 + view.halfWidth * view.halfWidth) &&
           std::fabs(local.y) <= local.z * view.halfHeight + radius * std::sqrt(1 + view.halfHeight * view.halfHeight);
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
