/*
 * Answers ray and sphere queries and changes world settings by forwarding to the physics scene's
 * world, then turns the shape ids it returns into colliders, bodies and transforms. The scene
 * comes from PhysicsScene::Instance, which creates it on first use and throws without a running
 * Engine. Queries do not sync transforms themselves, so after moving an object call SyncTransforms
 * if a query must see it before the next step. The vector-returning forms run the NonAlloc ones on
 * a fixed-size buffer.
 */
#include "platform/physics/Physics.h"

#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Transform.h"

namespace platform {

namespace {

physics::QueryTriggers Triggers(QueryTriggerInteraction q) {
    // queriesHitTriggers is read at each call and matters only for UseGlobal; an explicit Ignore
    // or Collide overrides it.
    bool hit = q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
    return hit ? physics::QueryTriggers::Collide : physics::QueryTriggers::Ignore;
}

RaycastHit ToHit(const PhysicsScene& scene, const physics::RayHit& h) {
    RaycastHit r;
    r.point = h.point;
    r.normal = h.normal;
    r.distance = h.distance;
    r.triangleIndex = h.triangleIndex;
    r.collider = scene.ColliderOf(h.shape);
    if (r.collider) {
        r.rigidbody = r.collider->attachedRigidbody();
        // For a collider on a child of its body this is the body's transform, not the child's.
        r.transform = r.rigidbody ? r.rigidbody->transform() : r.collider->transform();
    }
    return r;
}

}  // namespace

Vector3 Physics::gravity() { return PhysicsScene::Instance().world().Gravity(); }
void Physics::SetGravity(const Vector3& g) { PhysicsScene::Instance().world().SetGravity(g); }

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    // The world stores whether two layers collide, the opposite of ignore, hence the negation here
    // and in the getter.
    PhysicsScene::Instance().world().SetLayerCollision(layer1, layer2, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    return !PhysicsScene::Instance().world().GetLayerCollision(layer1, layer2);
}

void Physics::SyncTransforms() { PhysicsScene::Instance().SyncTransforms(); }

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    PhysicsScene& scene = PhysicsScene::Instance();
    physics::RayHit h;
    // The cast keeps the mask's bits: DefaultRaycastLayers becomes 0xFFFFFFFB, with only bit 2
    // clear. On a miss, hit is left as it was.
    if (!scene.world().Raycast(origin, direction, maxDistance, static_cast<uint32_t>(layerMask), h, Triggers(triggers)))
        return false;
    hit = ToHit(scene, h);
    return true;
}

int Physics::RaycastNonAlloc(const Vector3& origin, const Vector3& direction, RaycastHit* results, int capacity,
                             float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    PhysicsScene& scene = PhysicsScene::Instance();
    // Kept per thread between calls, so it need not allocate again until a larger capacity is
    // asked for.
    static thread_local std::vector<physics::RayHit> hits;
    // A negative capacity would turn into a huge size_t, so it counts as 0.
    hits.resize(static_cast<size_t>(capacity > 0 ? capacity : 0));
    int n = scene.world().RaycastAll(origin, direction, maxDistance, static_cast<uint32_t>(layerMask), hits.data(),
                                     capacity, Triggers(triggers));
    for (int i = 0; i < n; ++i) results[i] = ToHit(scene, hits[size_t(i)]);
    return n;
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction triggers) {
    // Room for 256 hits, cut down to the number written: 3 hits leave a vector of 3. A full 256
    // may mean there were more.
    std::vector<RaycastHit> out(256);
    out.resize(size_t(RaycastNonAlloc(origin, direction, out.data(), int(out.size()), maxDistance, layerMask, triggers)));
    return out;
}

int Physics::OverlapSphereNonAlloc(const Vector3& center, float radius, Collider** results, int capacity, int layerMask,
                                   QueryTriggerInteraction triggers) {
    PhysicsScene& scene = PhysicsScene::Instance();
    static thread_local std::vector<physics::ShapeId> shapes;
    shapes.resize(static_cast<size_t>(capacity > 0 ? capacity : 0));
    int n = scene.world().OverlapSphere(center, radius, static_cast<uint32_t>(layerMask), shapes.data(), capacity,
                                        Triggers(triggers));
    for (int i = 0; i < n; ++i) results[i] = scene.ColliderOf(shapes[size_t(i)]);
    return n;
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    // The same scheme with room for 1024 colliders.
    std::vector<Collider*> out(1024);
    out.resize(size_t(OverlapSphereNonAlloc(center, radius, out.data(), int(out.size()), layerMask, triggers)));
    return out;
}

}  // namespace platform
