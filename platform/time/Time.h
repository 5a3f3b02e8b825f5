#pragma once

namespace platform {

// The clocks. The engine's frame loop advances them; game code reads them and may set timeScale.
// While timeScale is 0 game time stands still (no physics steps, no game-clock delays); the unscaled
// clock keeps running.
struct Time {
    static inline float time = 0;               // game time at the start of this frame
    static inline float deltaTime = 0;          // game time of this frame (the step length inside FixedUpdate)
    static inline float fixedDeltaTime = 0.02f; // length of one physics step
    static inline float fixedTime = 0;          // game time of the current physics step
    static inline float timeScale = 1;
    static inline float unscaledTime = 0;
    static inline float unscaledDeltaTime = 0;
    // The same clocks at full precision, as the engine keeps them. Absolute times that are stored and
    // compared later (scheduled calls, delayed destruction) use these: a float clock loses a frame's
    // worth of precision within minutes of play.
    static inline double timeAsDouble = 0;
    static inline double unscaledTimeAsDouble = 0;
    static inline float maximumDeltaTime = 1.0f / 3.0f;  // a slow frame runs at most this much game time
    // A frame runs at most this many physics steps (0: no bound). What a slow frame cannot catch up
    // within them is dropped: game time slows down rather than each slow frame queueing costlier
    // catch-up for the next. A frame of one step's length always runs exactly one step.
    static inline int maximumStepsPerFrame = 3;
    static inline int frameCount = 0;
    static inline bool inFixedTimeStep = false;
    static inline bool inFrame = false;  // a frame is being run (frameCount is that frame's number)

    static void Reset() {
        time = deltaTime = fixedTime = unscaledTime = unscaledDeltaTime = 0;
        timeAsDouble = unscaledTimeAsDouble = 0;
        fixedDeltaTime = 0.02f;
        maximumDeltaTime = 1.0f / 3.0f;
        maximumStepsPerFrame = 3;
        timeScale = 1;
        frameCount = 0;
        inFixedTimeStep = false;
        inFrame = false;
    }
};

}  // namespace platform
