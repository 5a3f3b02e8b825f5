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
// The meshes already in `outDir` are removed first and every map baked anew, so the folder holds
// exactly the meshes of this content and this bake. Writes one line per map to `out` (its bake time
// by stage) and returns 1 when a map has no mesh or the game logs an error, else 0.
int BakeNavMeshes(const std::string& assetsDir, const std::string& outDir, std::ostream& out);

}  // namespace horde
