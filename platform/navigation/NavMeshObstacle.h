#pragma once
#include "platform/navigation/NavCrowd.h"
#include "platform/scene/Behaviour.h"

namespace platform {

class NavigationSystem;

// A figure that is not moved by a NavMeshAgent (the player's own figure) but that the agents must not
// run into: while enabled, the crowd steers round it, pushes its agents off it rather than it, and an
// agent bound for a point beside it stops at its side (see NavCrowd's obstacles). It follows its
// object each physics step, with the object's Rigidbody velocity when there is one.
//
// `radius` and `height` are in the object's own units: they grow with its scale (a leader grown to
// 1.5 times its size takes 1.5 times the room).
class NavMeshObstacle : public Behaviour {
    PLATFORM_REFLECT(NavMeshObstacle, Behaviour)
public:
    NavMeshObstacle() = default;
    // A copy keeps the settings, not its place in a crowd.
    NavMeshObstacle(const NavMeshObstacle& o);
    ~NavMeshObstacle() override;

    float radius() const { return radius_; }
    void SetRadius(float value);  // > 0
    float height() const { return height_; }
    void SetHeight(float value);  // > 0
    void CheckAsset(AssetCheck& check) const override;

    // The radius and height the crowd gives it now, with the object's scale.
    float worldRadius() const;
    float worldHeight() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationSystem;

    float radius_ = 0.35f;
    float height_ = 2.0f;

    NavigationSystem* system_ = nullptr;  // set while registered
    NavAgentId id_;                       // set while in the system's crowd
};

}  // namespace platform
