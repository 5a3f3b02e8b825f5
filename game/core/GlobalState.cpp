/*
 * Puts class-wide state back to how it was at program start, so that one run does not leak into
 * the next. Tunables are copied into three lists during static initialisation, one per value type,
 * and ResetGlobalState writes them back after clearing the registries and singleton pointers. A
 * tunable missing from these lists keeps whatever the last run gave it.
 */
#include "game/core/GlobalState.h"

#include <vector>

#include "game/characters/AIController.h"
#include "game/characters/Bullet.h"
#include "game/characters/Controller.h"
#include "game/core/HLBehaviour.h"
#include "game/core/ManagerQualitySetting.h"
#include "game/level/Map.h"
#include "game/physics/ClimbBehaviour.h"
#include "game/physics/FlyingBehaviour.h"
#include "gameutils/ABTestingManager.h"
#include "gameutils/AnalyticsManager.h"
#include "gameutils/BaseManager.h"
#include "gameutils/HLManager.h"
#include "platform/time/Time.h"

namespace Hollin {

using namespace platform;

namespace {

// A class-wide value and the value it had when the program started.
template <class T>
struct StartValue {
    // Points at the live static, so restoring writes to the variable itself.
    T* variable;
    T value;
};
template <class T>
StartValue<T> Keep(T& variable) {
    // For Controller::SPEED this pairs its address with 6; if a mode later sets it to 9, Restore
    // writes 6 again.
    return {&variable, variable};
}

// Taken during static initialisation, when the class-wide values still hold their initialisers
// (constant-initialised before any code runs).
const std::vector<StartValue<float>> kFloats = {
    Keep(Controller::ATTACK_COOLDOWN), Keep(Controller::ATTACK_DISTANCE), Keep(Controller::FORWARD_FORCE),
    Keep(Controller::SPEED_ROTATION), Keep(Controller::JUMP_FORCE), Keep(Controller::MAX_FALL_SPEED),
    Keep(Controller::CHECK_FLOOR_DISTANCE), Keep(Controller::NB_JUMP_ANIM), Keep(Controller::SPEED_ACCELERATION),
    Keep(Controller::SPEED),
    Keep(AIController::WALK_SPEED), Keep(AIController::RUN_SPEED), Keep(AIController::HUNT_SPEED),
    Keep(AIController::SHOOTING_DISTANCE), Keep(AIController::EXTRA_ROTATION), Keep(AIController::ROTATION_SPEED),
    Keep(Bullet::ROTATION_SPEED), Keep(Bullet::FORCE),
    Keep(FlyingBehaviour::FLY_FORCE), Keep(FlyingBehaviour::FORWARD_FORCE),
    Keep(ClimbBehaviour::CLIMB_SPEED), Keep(ClimbBehaviour::END_HEIGHT),
};
const std::vector<StartValue<int>> kInts = {Keep(ClimbBehaviour::MAX_ANGLE_TO_CLIMB)};
// Each list holds a single type because Restore deduces T from the whole vector.
const std::vector<StartValue<bool>> kBools = {Keep(ManagerQualitySetting::goodShaderLvl),
                                              Keep(GameUtils::ABTestingManager::developmentBuild)};

template <class T>
void Restore(const std::vector<StartValue<T>>& values) {
    for (const auto& v : values) *v.variable = v.value;
}

}  // namespace

void ResetGlobalState() {
    // The registries and instance pointers are emptied, not restored from kept values.
    HLBehaviour::ClearRegistry();
    GameUtils::BaseManager::ClearRegistry();
    GameUtils::HLManager::instance = nullptr;
    ManagerQualitySetting::instance = nullptr;
    Restore(kFloats);
    Restore(kInts);
    Restore(kBools);
    // These three are likewise cleared to empty, so a caller that needs them set must do so after
    // the reset.
    Map::navCacheDir.clear();
    GameUtils::AnalyticsManager::recordFile.clear();
    GameUtils::ABTestingManager::forcedSample.clear();
    Time::Reset();
}

}  // namespace Hollin
