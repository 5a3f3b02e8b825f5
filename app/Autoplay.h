#pragma once
#include <string>

#include "platform/core/Vector3.h"

namespace horde {

// Plays the game as a person would, only through the on-screen joystick and the buttons: it taps play,
// next, retry and the offer's decline button, and steers the leader toward prey along the navigation
// mesh. It prints one line per finished level and is done after the number of levels asked for.
class Autoplay {
public:
    // A level not finished within `levelTimeout` seconds of game time is abandoned through the back
    // button.
    explicit Autoplay(int levels, float levelTimeout = 240) : levels_(levels), levelTimeout_(levelTimeout) {}

    // Looks at the game and gives this frame's input. Call before each frame.
    void BeforeFrame();
    bool done() const { return finished_ >= levels_; }
    int finishedLevels() const { return finished_; }
    int wonLevels() const { return won_; }

private:
    void OnHome();
    void OnPlaying();
    void OnLevelEnd(bool won);
    bool Tap(const std::string& button);
    void Steer(const platform::Vector3& worldDirection);
    void ReleaseStick();

    int levels_;
    float levelTimeout_;
    int finished_ = 0;
    int won_ = 0;
    int lastState_ = 0;
    int level_ = 0;
    int copTotal_ = 0;
    float levelStart_ = 0;
    // Getting unstuck: where the leader was a while ago and a detour target while one is in use.
    platform::Vector3 lastCheckPos_;
    float lastCheckTime_ = 0;
    float detourUntil_ = 0;
    platform::Vector3 detour_;
    bool stickHeld_ = false;
};

}  // namespace horde
