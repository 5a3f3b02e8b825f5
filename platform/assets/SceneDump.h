#pragma once
#include "platform/core/Reflection.h"

namespace platform {

class Scene;

// JSON snapshots of the live scene, for scripted runs and tests that look at the game from outside.
class SceneDump {
public:
    // Every object, depth first in scene order: path from its root, id, active flags, tag, layer, world
    // position, rotation (Euler degrees) and scale, and each component's reflected fields by type name.
    static Json Objects(const Scene& scene);
    // The class-wide values of every reflected class that declares some, by class name.
    static Json Statics();
    // How a reference is written: null, {"id", "path"[, "type"]} for scene objects and components,
    // {"asset": path} for loaded assets and templates.
    static Json Reference(const Object* target);
};

}  // namespace platform
