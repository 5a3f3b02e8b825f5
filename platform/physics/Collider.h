#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Behaviour.h"

namespace platform {

class PhysicsScene;
class Rigidbody;

// Base of the collider components. A collider belongs to the Rigidbody on its own object or the nearest
// parent with one (it then moves with that body); without one it is static geometry. Its layer is its
// GameObject's layer. Dimensions are in the object's local space and follow the transform's world scale.
// Whether each axis of `v` lies within the +-10000 units that positions in files may take.
bool WithinWorld(const Vector3& v);
// For asset checks: a refusal of the physics world, put as what keeps the component from being simulated.
std::string NotSimulated(const std::invalid_argument& e);

class Collider : public Behaviour {
    PLATFORM_REFLECT(Collider, Behaviour)
public:
    Collider() = default;
    // A copy keeps the settings, not the registration with the physics scene.
    Collider(const Collider& o) : Behaviour(o), isTrigger_(o.isTrigger_), center_(o.center_) {}
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool value);
    // Offset of the shape in the object's local space (scaled with it).
    const Vector3& center() const { return center_; }
    void SetCenter(const Vector3& value);

    // The body this collider moves with; null for static geometry or while not simulated.
    Rigidbody* attachedRigidbody() const { return attached_; }
    // World-space axis-aligned bounds (the transform's placement while not simulated: a point).
    void GetBounds(Vector3& min, Vector3& max) const;

    // Refuses a collider whose object is scaled to nothing along an axis (it would have no size, and a
    // ground would give nothing to walk on).
    void CheckAsset(AssetCheck& check) const override;

    // For the navigation bake: solid, enabled, active and not under any Rigidbody.
    bool IsStaticGeometry() const;
    // Appends this collider's surface in world space; triangle (a, b, c) faces where
    // Cross(b - a, c - a) points. Box and mesh colliders write triangles; the others write nothing.
    virtual void AppendWorldTriangles(std::vector<Vector3>& verts, std::vector<int>& indices) const {}

    // The shape in the collider's own frame (unscaled; the physics scene applies placement and scale).
    virtual void FillShape(physics::ShapeDesc& d) const = 0;
    // Mesh colliders are always static; the others join a parent Rigidbody.
    virtual bool JoinsRigidbody() const { return true; }
    physics::ShapeId shapeId() const { return shape_; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    // A setting changed while simulated: rebuild the shape now.
    void Changed();

    bool isTrigger_ = false;
    Vector3 center_;

private:
    friend class PhysicsScene;
    PhysicsScene* scene_ = nullptr;  // set while registered
    Rigidbody* attached_ = nullptr;
    Transform* tf_ = nullptr;       // this component's transform, cached while simulated
    const Transform* parent_ = nullptr;  // its parent when attached: a new one may mean a new body
    Vector3 scale_;                 // world scale the shape was last built with
    physics::ShapeId shape_;
    physics::BodyId staticBody_;  // own body while not attached
    uint64_t stamp_ = ~0ull;      // transform placement last synced
    int layer_ = -1;
    int index_ = -1;  // slot in the scene's collider list
};

}  // namespace platform
