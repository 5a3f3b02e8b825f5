/*
 * Brings up the engine systems in one fixed sequence, with the game's own scene checks registered
 * last.
 */
#include "game/core/GameSystems.h"

#include "game/core/SceneCheck.h"

#include "platform/animation/AnimationSystem.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Random.h"
#include "platform/device/MediationService.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/render/RenderWorld.h"
#include "platform/tween/TweenSystem.h"

namespace Hollin {

void InstallGameSystems(platform::Engine& engine) {
    // The returned instances are unused; these two calls matter for their effect and come before
    // the systems installed on the engine.
    platform::NavigationSystem::Instance();
    platform::PhysicsScene::Instance();
    platform::InstallTweens(engine);
    platform::InstallAnimation(engine);
    platform::InstallRender(engine);
    platform::InstallAudio(engine);  // silent unless the application opened an output first
    // Takes the random generator's current seed, so set the seed before calling this.
    platform::InstallMediation(engine, platform::Random::CurrentSeed());
    InstallSceneChecks();
}

}  // namespace Hollin
