/*
 * Turns physics contacts into deaths: Awake looks up the Controller on the same object once, and
 * each later contact is judged by the other object's tag alone.
 */
#include "game/characters/ObstacleCollision.h"

#include "game/characters/Controller.h"
#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/Collision.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(ObstacleCollision)
void ObstacleCollision::Reflect(TypeBuilder<ObstacleCollision>& t) { t.Field("_character", &ObstacleCollision::_character); }

void ObstacleCollision::Awake() {
    HLBehaviour::Awake();
    _character = GetComponent<Controller>();
    if (!_character)
        Log::Error("ObstacleCollision on '" + transform()->GetPath() + "': no Controller on the object; hits do nothing");
}

void ObstacleCollision::OnCollisionEnter(const Collision& collision) {
    // A figure without a Controller was already reported in Awake, so its contacts are dropped
    // silently here.
    if (!_character || !collision.gameObject) return;
    const std::string& tag = collision.gameObject->tag;
    if (tag == "Bullet" || tag == "Debris") _character->Die(nullptr);
}

}  // namespace Hollin
