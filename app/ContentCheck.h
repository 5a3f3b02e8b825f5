#pragma once
#include <ostream>
#include <string>

namespace horde {

// The content check a level designer runs (horde --check-assets [DIR]): reads every file under
// `assetsDir` through the readers the game uses (assets, templates, maps and scenes with their format,
// limits, references, the checks of each component and of the game scene; sounds; pictures; the
// interface font), refuses by name what is not a regular file, bakes every map's navigation mesh,
// boots the game scene for a few frames, and writes every problem to `out` as
// "error: FILE: at PLACE: PROBLEM" (or "warning: ..."), then a summary line. Returns 1 when there is
// an error, else 0. Touches no stored progress: the check keeps its store in a private temporary
// folder, removed however it ends.
int CheckAssets(const std::string& assetsDir, std::ostream& out);

}  // namespace horde
