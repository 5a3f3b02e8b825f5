#pragma once

namespace horde {

// What the phone's back button does (Escape in a window): it closes the topmost screen that lies over
// the game, one a press: the mediation debugger, else the settings panel. False when neither is open
// (the window then closes, as before). Advertisements and the consent screen are left to their own
// buttons.
bool Back();

}  // namespace horde
