#pragma once

namespace Hollin {

// Makes the asset reader refuse the game's scene (Scenes/Game) that lacks one of the five services the registry finds
// (Game, DataManager, ResourcesManager, Player, Cam) or whose first map is missing. Once per run.
void InstallSceneChecks();

}  // namespace Hollin
