#pragma once
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/Vector3.h"

namespace horde {

// Plays the game as a person would, only through the on-screen joystick and the buttons: it taps play,
// next, retry and the offer's decline button, and steers the leader toward prey along the navigation
// mesh. Armed cops shoot the leader: while the horde is small it keeps out of their reach and grows on
// civilians first; it goes for a cop with a horde around it, or when nothing else is left, weaving on
// the way in. It prints one line per finished level and is done after the number of levels asked for.
class Autoplay {
public:
    // A level not finished within `levelTimeout` seconds of game time is abandoned through the back
    // button. The bot takes a bonus card on every second offer unless `takeBonuses` is false.
    explicit Autoplay(int levels, float levelTimeout = 240, bool takeBonuses = true)
        : levels_(levels), levelTimeout_(levelTimeout), takeBonuses_(takeBonuses) {}

    // Looks at the game and gives this frame's input. Call before each frame.
    void BeforeFrame();
    bool done() const { return finished_ >= levels_; }
    int finishedLevels() const { return finished_; }
    int wonLevels() const { return won_; }

private:
    void OnHome(bool entered);
    // A full-screen advertisement is up: interstitials are closed as soon as their close button shows,
    // rewarded videos are watched to the end. True while one is up.
    bool OnAdvertisement();
    void OnPlaying();
    void OnLevelEnd(bool won);
    bool Tap(const std::string& button);
    void Steer(const platform::Vector3& worldDirection);
    void ReleaseStick();
    // One walk over the level's figures: prey, awake cops, and the dead zombies seen so far.
    void Survey();

    int levels_;
    float levelTimeout_;
    bool takeBonuses_;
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
    // Sliding along the cops' reach on the last frame; and until when the bot stops avoiding the cops
    // (the slide pinned the leader against a wall: a player would go in with what horde there is).
    bool skirting_ = false;
    float boldUntil_ = 0;
    bool stickHeld_ = false;
    // Bonus offers: every second offer the bot waits for a rewarded video and takes a card.
    int offers_ = 0;
    bool offerSeen_ = false;
    bool wantBonus_ = false;
    float homeSince_ = 0;    // real time the home screen opened
    std::string bonusText_;  // ", bonus NAME" for each bonus of the level being played
    // What the last survey found.
    std::vector<platform::Vector3> threats_;  // awake, armed cops
    struct Prey {
        platform::Vector3 position;
        bool armed;  // an awake cop
    };
    std::vector<Prey> prey_;
    std::unordered_set<int> dead_;  // ids of the zombies that died this level
    // Level machines: a goal for the leader when a plate or a knock barrel is worth it; false
    // otherwise. `stop` asks to stand still where the leader is.
    bool MachineGoal(const platform::Vector3& at, platform::Vector3& goal, bool& stop);
    // The plate the horde is gathering on (its instance id), since when, and the plates given up on.
    int plate_ = 0;
    float plateSince_ = 0;
    std::vector<int> platesGivenUp_;
};

}  // namespace horde
