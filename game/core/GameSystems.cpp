#include "game/core/GameSystems.h"

#include "game/core/SceneCheck.h"

#include "platform/animation/AnimationSystem.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/render/RenderWorld.h"
#include "platform/tween/TweenSystem.h"

namespace Hollin {

void InstallGameSystems(platform::Engine& engine) {
    platform::NavigationSystem::Instance();
    platform::PhysicsScene::Instance();
    platform::InstallTweens(engine);
    platform::InstallAnimation(engine);
    platform::InstallRender(engine);
    InstallSceneChecks();
}

}  // namespace Hollin
