/*
 * Turns trigger events into a zombie count and lets Update act on it. Enter and exit keep the
 * count and the element list in step and move the top, while Update writes the counter each frame
 * and fires the inherited chain. Once the plate has fired, all three return at once, so top, tint
 * and text stay as they were.
 */
#include "game/level/PressionPlate.h"

#include <algorithm>
#include <string>

#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/Collider.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(PressionPlate)
void PressionPlate::Reflect(TypeBuilder<PressionPlate>& t) {
    t.Field("removeText", &PressionPlate::removeText)
        .Field("maxWeight", &PressionPlate::maxWeight)
        .Field("tCount", &PressionPlate::tCount)
        .Field("plate", &PressionPlate::plate)
        .Field("meshes", &PressionPlate::meshes)
        .Field("actif", &PressionPlate::actif)
        .Field("inactif", &PressionPlate::inactif)
        .Field("_isActive", &PressionPlate::_isActive)
        .Field("_count", &PressionPlate::_count)
        .Field("_elements", &PressionPlate::_elements);
}

// With maxWeight 6, 3 zombies give 0.5, and 9 are capped to 6 and give 1. The early return also
// avoids a division by zero.
float PressionPlate::Load(int load) const {
    if (maxWeight <= 0) return 1;
    return static_cast<float>(std::min(maxWeight, load)) / static_cast<float>(maxWeight);
}

void PressionPlate::Tint(float t) {
    if (!actif || !inactif) return;
    for (const auto& r : meshes)
        if (r) r->material()->Lerp(*inactif, *actif, t);
}

void PressionPlate::Awake() {
    Events::Awake();
    // An empty plate starts tinted as if one zombie stood on it.
    Tint(Load(1));
}

void PressionPlate::OnTriggerEnter(Collider* other) {
    if (_isActive || !other) return;
    GameObject* go = other->gameObject();
    if (!go->CompareTag("Zombie")) return;
    // A zombie already listed is not counted again when it triggers another enter.
    if (std::any_of(_elements.begin(), _elements.end(), [&](const auto& e) { return e.get() == go; })) return;
    _count += 1;
    _elements.emplace_back(go);
    const float m = Load(_count);
    // The top goes from height 1.5 when empty to 0 when full: at half load it sits at 1.5 - 0.75 =
    // 0.75.
    if (plate) plate->SetLocalPosition({0, 1.5f - 1.5f * m, 0});
    Tint(m);
}

void PressionPlate::OnTriggerExit(Collider* other) {
    if (_isActive || !other) return;
    GameObject* go = other->gameObject();
    if (!go->CompareTag("Zombie")) return;
    auto it = std::find_if(_elements.begin(), _elements.end(), [&](const auto& e) { return e.get() == go; });
    // Only a listed zombie lowers the count, so it cannot drop below zero.
    if (it == _elements.end()) return;
    _count -= 1;
    _elements.erase(it);
    // The top rises only when the plate is empty again; a departure never changes the tint.
    if (_count == 0 && plate) plate->SetLocalPosition({0, 1.5f, 0});
}

void PressionPlate::Update() {
    if (_isActive) return;
    if (tCount) tCount->text = std::to_string(std::min(maxWeight, _count)) + "/" + std::to_string(maxWeight);
    if (_count >= maxWeight) {
        if (removeText && tCount) tCount->text = "";
        _isActive = true;  // before the chain: a chain that reaches back here finds the plate fired
        Enable();
    }
}

}  // namespace Hollin
