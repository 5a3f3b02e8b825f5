#pragma once
#include <string>

#include "platform/core/Reflection.h"

namespace platform {

// A loaded resource that is not a scene object: a configuration, a material, an animation clip, a
// sound, a text. Data assets are JSON files of the form
//   {"type": "<registered type deriving from Asset>", "fields": {<reflected fields>}}
// under the resource root, loaded by path without the extension (Resources::Load).
// A subclass with more than reflected fields overrides OnLoaded to finish itself (decode a WAV...).
class Asset : public Object {
    PLATFORM_REFLECT(Asset, Object)
public:
    Asset() = default;
    Asset(const Asset& o) : Object(o), assetPath(o.assetPath) {}

    std::string assetPath;  // the resource path it was loaded from, e.g. "Animations/Run"
    // Called once after the fields are read; `file` is the full file path, for error messages.
    // Throw AssetError to refuse the asset.
    virtual void OnLoaded(const std::string& file) {}
};

}  // namespace platform
