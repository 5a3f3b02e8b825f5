#pragma once
#include <ostream>
#include <string>

namespace horde {

// The content build's bake (horde --bake-navmeshes DIR): boots the game scene of `assetsDir` with no
// stored progress, builds every level as the game does when it enters it, and keeps each map's
// navigation mesh in `outDir` under the cache's file names. The game looks there (beside the program,
// or in the installed data folder) after its own cache, so a player never waits for the bake of a
// shipped map; a map changed since has another key and is baked at run time as before.
//
// Meshes already in `outDir` for unchanged maps are reused; files of maps no longer shipped are
// removed, so the folder holds exactly the meshes of this content. Writes one line per map to `out`
// (where the mesh came from, its time by bake stage) and returns 1 when a map has no mesh, else 0.
int BakeNavMeshes(const std::string& assetsDir, const std::string& outDir, std::ostream& out);

}  // namespace horde
