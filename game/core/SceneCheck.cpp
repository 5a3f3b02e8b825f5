/*
 * Adds a check to the asset reader's list that reports what the game's scene lacks.
 * InstallSceneChecks registers CheckGameScene, which searches below the given roots with Holds,
 * leaves early for other scenes, and hands the first ResourcesManager it finds to CheckPrefabs.
 * Problems are reported through the AssetCheck that is passed along.
 */
#include "game/core/SceneCheck.h"

#include <filesystem>

#include "game/characters/Bullet.h"
#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/level/JoystickSetter.h"
#include "game/level/Cam.h"
#include "game/level/Player.h"
#include "game/core/DataManager.h"
#include "game/core/ResourcesManager.h"
#include "platform/assets/AssetReader.h"
#include "platform/assets/Resources.h"
#include "platform/physics/Rigidbody.h"

namespace Hollin {

using namespace platform;

namespace {

// Stops at the first root with a T on it or below it; an empty list gives false. The roots must
// not be null.
template <class T>
bool Holds(const std::vector<GameObject*>& roots) {
    for (GameObject* r : roots)
        if (r->GetComponentInChildren<T>(true)) return true;
    return false;
}

// The templates the game asks the level store for by name, and what each must carry for its part.
void CheckPrefabs(const ResourcesManager& store, AssetCheck& check) {
    for (const char* name : {"Civilian", "Cop", "Bullet", "ShootEffect", "HitEffect", "Explosion", "JumpEffect",
                             "JumpImpactEffect", "DeathEffectCop", "DeathEffectZombie"}) {
        // Two variables keep two errors apart: no pair with the name, and a pair whose template is
        // empty.
        const GameObject* element = nullptr;
        bool named = false;
        // Only the first pair with the name counts, as in the store's own lookup. If the first of
        // two "Cop" pairs is empty, the error is reported even when the second is filled.
        for (const auto& p : store.prefabs)
            if (p.name == name && !named) named = true, element = p.element.get();
        const std::string where = std::string("ResourcesManager.prefabs \"") + name + "\"";
        // The chain reports at most one problem per name and looks for components only once the
        // element is known to exist. The names are wrapped in std::string because == on two char
        // pointers would compare addresses.
        if (!named) check.Error("roots", "no " + where + ": the game asks for it by that name");
        else if (!element) check.Error("roots", where + " names no template");
        else if (std::string(name) == "Bullet" && (!element->GetComponent<Bullet>() || !element->GetComponent<Rigidbody>()))
            check.Error("roots", where + ": its root needs a Bullet and a Rigidbody, or the cops fire nothing");
        else if ((std::string(name) == "Civilian" || std::string(name) == "Cop") && !element->GetComponent<Controller>())
            check.Error("roots", where + ": its root needs a Controller, or the figure cannot move");
    }
}

void CheckGameScene(const std::vector<GameObject*>& roots, AssetCheck& check) {
    // The registry finds these five among the roots; without one nothing plays or nothing is kept.
    struct Service {
        const char* name;
        bool present;
        const char* role;
    };
    const Service services[] = {
        {"Game", Holds<Game>(roots), "the game state machine"},
        {"DataManager", Holds<DataManager>(roots), "the progress store"},
        {"ResourcesManager", Holds<ResourcesManager>(roots), "the level store"},
        {"Player", Holds<Player>(roots), "the player's horde"},
        {"Cam", Holds<Cam>(roots), "the camera rig"},
    };
    // Only the game's own scene must hold them (tests and tools build other scenes).
    const std::string scene = Resources::FullPath("Scenes/Game");
    // Normalising lets different spellings match, such as "Scenes/./Game" and "Scenes/Game". It
    // works on the text of the paths alone, so a relative and an absolute path to one file still
    // differ.
    if (std::filesystem::path(check.File()).lexically_normal() != std::filesystem::path(scene).lexically_normal()) return;
    for (const auto& s : services)
        if (!s.present)
            check.Error("roots", std::string("no ") + s.name + " (" + s.role + ") under any root: the game needs all of " +
                                     "Game, DataManager, ResourcesManager, Player and Cam");
    // With an error code the file query returns false instead of throwing, so a path that cannot
    // be examined counts as a missing map.
    std::error_code ec;
    if (Holds<ResourcesManager>(roots) && !std::filesystem::is_regular_file(Resources::FullPath("Maps/Map0"), ec))
        check.Error("roots", "no first map " + Resources::FullPath("Maps/Map0") + ": there is no level to play");
    for (GameObject* r : roots)
        if (auto* store = r->GetComponentInChildren<ResourcesManager>(true)) {
            CheckPrefabs(*store, check);
            break;
        }
    // The setter's own check refuses one without its stick or switched off; without any, nobody steers.
    if (!Holds<JoystickSetter>(roots)) check.Error("roots", "no JoystickSetter with its Joystick: the player could never steer");
}

}  // namespace

void InstallSceneChecks() {
    // A local static is initialised once, so further calls add no second entry and the scene is
    // not checked twice.
    static const bool installed = [] {
        AssetReader::SceneChecks().push_back(CheckGameScene);
        return true;
    }();
    (void)installed;
}

}  // namespace Hollin
