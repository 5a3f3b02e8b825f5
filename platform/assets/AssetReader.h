#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/scene/GameObject.h"

namespace platform {

// Reads the game's JSON files.
//
// An object (a template file is one object; a scene file is {"type": "Scene", "roots": [objects]}):
//   {"name": "Wall", "tag": "Untagged", "layer": "Ground" (or a number), "active": true,
//    "position": [x, y, z], "rotation": [ex, ey, ez] (Euler degrees), "scale": [x, y, z]   (local),
//    "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 1]}}, ...],
//    "children": [objects]}
// A child may instead copy a template: {"template": "Civilian", "name": ..., "position": ..., ...}.
// A data asset: {"type": "<Asset type>", "fields": {...}}.
//
// References in fields: null (none); a string path of names from the file's root object, root name
// first ("Civilian/Model/Hips"; for a component reference, the first component of the field's type on
// that object); or {"asset": "Maps/Map0"} for a loaded template, its component or a data asset.
//
// Anything else is refused with an AssetError naming the file, the place and the problem: malformed
// JSON, an unknown key, type or field, a value of the wrong type, a reference that leads nowhere,
// arrays and objects nested deeper than kMaxNesting, a position or scale beyond kMaxCoordinate, a
// number that is not finite or does not fit the
// field (a float beyond +-3.4e38, an integer beyond its type or an enumeration value it lacks).
class AssetReader {
public:
    // How deep arrays and objects may nest in one file (the shipped content needs under 20).
    static constexpr int kMaxNesting = 128;
    // How far from its parent an object may be placed, and how much it may be scaled, along each axis.
    // Beyond it the physics loses all precision (or overflows) and whatever stands there is lost.
    static constexpr float kMaxCoordinate = 10000;

    // Builds the objects of a template or scene file into `scene` (normally the engine's templates).
    static std::vector<GameObject*> ReadObjects(const std::string& file, const Json& doc, Scene& scene);
    static Asset* ReadAsset(const std::string& file, const Json& doc);
    // Parses JSON text, refusing malformed text with the line and column.
    static Json Parse(const std::string& file, const std::string& text);
    static Json ParseFile(const std::string& file);

    // Once a file is read, every component read from it checks what it describes (Component::CheckAsset)
    // and, for a scene file, every scene check looks at its roots; errors refuse the file with all of
    // them listed, warnings are logged. The game adds the checks of what its scene must hold.
    using SceneCheck = std::function<void(const std::vector<GameObject*>& roots, AssetCheck& check)>;
    static std::vector<SceneCheck>& SceneChecks();
};

}  // namespace platform
