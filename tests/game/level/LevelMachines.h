#pragma once
// Small machine scenes built in code on the game's engine (physics, tweens, scheduler).
#include <string>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Layers.h"
#include "tests/game/GameFixture.h"

namespace level_test {

using namespace platform;

class MachineScene : public game_test::GameFixture {
protected:
    // A body of radius 0.3 carrying `tag`, kinematic (moved by hand) or dynamic without gravity.
    GameObject* Ball(const std::string& name, const std::string& tag, const Vector3& at, bool kinematic = true) {
        GameObject* go = GameObject::Create(name);
        go->tag = tag;
        go->transform()->SetPosition(at);
        auto* body = go->AddComponent<Rigidbody>();
        body->SetIsKinematic(kinematic);
        body->SetUseGravity(false);
        go->AddComponent<SphereCollider>()->SetRadius(0.3f);
        return go;
    }
    // Moves a kinematic body (and its transform) there at once.
    static void Put(GameObject* go, const Vector3& at) { go->GetComponent<Rigidbody>()->SetPosition(at); }
};

}  // namespace level_test
