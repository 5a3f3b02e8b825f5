#pragma once

namespace Hollin {

// The one reset of the program's global state, run by the app's boot and by every test fixture before
// an engine starts: the game's and the utility layer's registries and single instances, the class-wide
// values (the roller and giant switches rewrite some) back to their values at program start, the
// folders the app points the game at, and the clock. The random generator is not reset: every run
// seeds it itself; the current engine is whichever is alive (Engine::Current), and an engine starting
// resets the clock again.
void ResetGlobalState();

}  // namespace Hollin
