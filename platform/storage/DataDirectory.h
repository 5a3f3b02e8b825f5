#pragma once
#include <string>

namespace platform {

// Where the game keeps its persistent files (the prefs store among them):
// $XDG_DATA_HOME/horde when XDG_DATA_HOME is set and non-empty, else $HOME/.local/share/horde
// (HOME falling back to the user's home directory from the password database). The directory is
// not created here; KeyValueStore::Open creates what it needs. Returns "" (and logs an error) only
// when no home directory can be found at all.
std::string DefaultDataDirectory();

}  // namespace platform
