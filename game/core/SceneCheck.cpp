/*
 * Adds a check to the asset reader that looks through a scene's root objects for the services the
 * game needs. Findings are reported through the AssetCheck passed in, and only for the game's own
 * scene file. Installing has to come before the scene is read for the check to apply to it.
 */
#include "game/core/SceneCheck.h"

#include <filesystem>

#include "game/core/Game.h"
#include "game/level/Cam.h"
#include "game/level/Player.h"
#include "game/core/DataManager.h"
#include "game/core/ResourcesManager.h"
#include "platform/assets/AssetReader.h"
#include "platform/assets/Resources.h"

namespace Hollin {

using namespace platform;

namespace {

// Includes inactive children, as the registry's own search does, so both agree on what counts as
// present.
template <class T>
bool Holds(const std::vector<GameObject*>& roots) {
    for (GameObject* r : roots)
        if (r->GetComponentInChildren<T>(true)) return true;
    return false;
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
    // Both paths are normalised as text, so a spelling with "./" or "a/../" still matches; links
    // on disk are not resolved.
    if (std::filesystem::path(check.File()).lexically_normal() != std::filesystem::path(scene).lexically_normal()) return;
    // Does not stop at the first gap: every missing service gets its own error.
    for (const auto& s : services)
        if (!s.present)
            check.Error("roots", std::string("no ") + s.name + " (" + s.role + ") under any root: the game needs all of " +
                                     "Game, DataManager, ResourcesManager, Player and Cam");
    // Tested only when a ResourcesManager exists, since that is what loads the maps.
    if (Holds<ResourcesManager>(roots) && !std::filesystem::is_regular_file(Resources::FullPath("Maps/Map0")))
        check.Error("roots", "no first map " + Resources::FullPath("Maps/Map0") + ": there is no level to play");
}

}  // namespace

void InstallSceneChecks() {
    // The static's initialiser runs once however often this is called; a second entry in the list
    // would report each error twice.
    static const bool installed = [] {
        AssetReader::SceneChecks().push_back(CheckGameScene);
        return true;
    }();
    (void)installed;
}

}  // namespace Hollin
