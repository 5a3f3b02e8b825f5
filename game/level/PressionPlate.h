#pragma once
#include <vector>

#include "game/level/Events.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Text.h"

namespace Hollin {

// A pressure plate: fires its own chain once `maxWeight` distinct zombies stand on it at the same
// time. Its top sinks and its parts take the loaded look as zombies arrive; a counter shows the load.
class PressionPlate : public Events {
    PLATFORM_REFLECT(PressionPlate, Events)
public:
    bool removeText = false;
    int maxWeight = 6;
    platform::Ref<platform::Text> tCount;
    platform::Ref<platform::Transform> plate;
    std::vector<platform::Ref<platform::MeshRenderer>> meshes;
    platform::Ref<platform::Material> actif;
    platform::Ref<platform::Material> inactif;

    void Awake() override;
    void Update() override;
    void OnTriggerEnter(platform::Collider* other) override;
    void OnTriggerExit(platform::Collider* other) override;

    bool fired() const { return _isActive; }
    int count() const { return _count; }

private:
    // Share of the full load that `load` zombies make; a plate that needs nobody is full at once.
    float Load(int load) const;
    void Tint(float t);

    bool _isActive = false;
    int _count = 0;
    std::vector<platform::Ref<platform::GameObject>> _elements;
};

}  // namespace Hollin
