#pragma once
#include "platform/scene/Behaviour.h"

namespace platform {

// The ears of the scene: positional sound is heard from this object's position and orientation
// (normally the main camera's). The first enabled listener is the one in use; with none, sound is
// heard from the world origin facing +z.
class AudioListener : public Behaviour {
    PLATFORM_REFLECT(AudioListener, Behaviour)
public:
    AudioListener() = default;
    AudioListener(const AudioListener& o) : Behaviour(o) {}
    ~AudioListener() override;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace platform
