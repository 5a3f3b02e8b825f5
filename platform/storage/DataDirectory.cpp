/*
 * Builds the data path from the first usable source among two environment variables and the
 * password database, without touching the file system.
 */
#include "platform/storage/DataDirectory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/Log.h"

namespace platform {

std::string DefaultDataDirectory() {
    namespace fs = std::filesystem;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty variable counts as unset; otherwise the result would be a path relative to the
    // working directory.
    if (xdg && *xdg) return (fs::path(xdg) / "horde").string();

    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) {
        // Copied at once, since getpwuid's result may be overwritten by a later call.
        home = pw->pw_dir;
    } else {
        Log::Error("DefaultDataDirectory: XDG_DATA_HOME and HOME are unset and the user has no home "
                   "directory; there is nowhere to keep the game's data");
        return "";
    }
    return (fs::path(home) / ".local" / "share" / "horde").string();
}

}  // namespace platform
