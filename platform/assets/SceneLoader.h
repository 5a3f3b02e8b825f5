#pragma once
#include <string>
#include <vector>

namespace platform {

class GameObject;

// Makes a scene file ({"type": "Scene", "roots": [...]}) the content of the engine's live scene: the
// objects that do not survive scene changes are destroyed, the file's roots are built, references
// between them resolved, and only then do their behaviours wake. Throws AssetError for a bad file.
class SceneLoader {
public:
    static std::vector<GameObject*> Load(const std::string& path);
};

}  // namespace platform
