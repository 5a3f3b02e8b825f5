#pragma once

namespace platform {
class Engine;
}

namespace Hollin {

// Adds the engine systems the game runs on (navigation, physics, tweens, animation, rendering data), in
// the order they step. Every run of the game, and every test that plays it, starts with this.
void InstallGameSystems(platform::Engine& engine);

}  // namespace Hollin
