/*
 * Answers ray and sphere queries by passing a callback to Bullet's collision world. Each callback
 * first drops whole objects by the layers and trigger flag in their ObjectInfo, then maps a
 * reported hit back to a shape slot and tests that shape's own layer. Results go out as handles.
 * RaycastAll and OverlapSphere fill buffers kept in the world although they are const, so calls to
 * the same one must not overlap in time. Flush is not called here and has to come first, or bodies
 * still marked dirty are queried in their old layout.
 */
#include <algorithm>

#include "platform/physics/detail/WorldImpl.h"

// The world's queries: rays and sphere overlaps through Bullet's collision world.
namespace platform::physics::detail {

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
    const WorldImpl& w;
    uint32_t mask;
    QueryTriggers triggers;
    float length;
    std::vector<RayHit>* all = nullptr;  // every hit, or only the nearest in `best`
    RayHit best;

    RayCallback(const WorldImpl& world, uint32_t m, QueryTriggers t, float len)
        : w(world), mask(m), triggers(t), length(len) {}

    // Coarse test per object: `layers` joins the layers of all its shapes, so passing it does not
    // mean the shape hit will match. Objects without an ObjectInfo are skipped.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* info = static_cast<const ObjectInfo*>(obj->getUserPointer());
        if (!info || !(info->layers & mask)) return false;
        return !(info->trigger && triggers == QueryTriggers::Ignore);
    }

    // The returned fraction is how far along the ray Bullet still searches. Rejected hits return
    // it unchanged, so a filtered shape never hides one behind it.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound this index is the child number, for a mesh the triangle; a single convex
        // shape comes without it, hence -1.
        int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        uint32_t slot = w.ShapeOfObject(r.m_collisionObject, part);
        if (slot == ~0u) return m_closestHitFraction;
        const ShapeRec& s = w.shapes[slot];
        // A compound with shapes on layers 2 and 5 has `layers` 36. Mask 32 lets the object
        // through, and a hit on its layer 2 shape is dropped here.
        if (!(mask & (1u << s.desc.layer))) return m_closestHitFraction;
        RayHit hit;
        hit.shape = w.ShapeHandle(slot);
        hit.body = w.BodyHandle(s.body);
        // The fraction runs from 0 to 1 over the ray: 0.25 of a length of 8 gives distance 2.
        hit.distance = float(r.m_hitFraction) * length;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hit.normal = FromBt(n.length2() > 0 ? n.normalized() : n);
        hit.triangleIndex = s.desc.type == ShapeType::Mesh ? part : -1;
        hit.shapeUserData = s.desc.userData;
        if (all) {
            all->push_back(hit);
            return m_closestHitFraction;  // stays 1: keep looking along the whole ray
        }
        // Bullet's hasHit() looks at m_collisionObject, so Raycast would report a miss if it were
        // not set here.
        if (r.m_hitFraction <= m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            best = hit;
        }
        return m_closestHitFraction;
    }
};

}  // namespace

bool WorldImpl::Raycast(const Vector3& origin, const Vector3& n, float len, uint32_t layerMask, QueryTriggers triggers,
                        RayHit& hit) const {
    Vector3 from = origin, to = origin + n * len;
    RayCallback cb(*this, layerMask, triggers, len);
    world->rayTest(ToBt(from), ToBt(to), cb);
    // On a miss `hit` keeps whatever the caller had in it.
    if (!cb.hasHit()) return false;
    hit = cb.best;
    hit.point = origin + n * hit.distance;
    return true;
}

int WorldImpl::RaycastAll(const Vector3& origin, const Vector3& n, float len, uint32_t layerMask, QueryTriggers triggers,
                          RayHit* hits, int capacity) const {
    // The world's own buffer: a query allocates nothing once it has grown to the hits seen.
    std::vector<RayHit>& all = rayHits;
    all.clear();
    RayCallback cb(*this, layerMask, triggers, len);
    cb.all = &all;
    world->rayTest(ToBt(origin), ToBt(origin + n * len), cb);
    // One hit per shape (the nearest: a ray may cross a mesh several times), nearest first.
    std::sort(all.begin(), all.end(), [](const RayHit& a, const RayHit& b) {
        // Equal distances are ordered by handle, so the result does not depend on the order in
        // which Bullet visits objects.
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.shape < b.shape;
    });
    int count = 0;
    // Since the list is sorted, the first hit seen of a shape is its nearest. A mesh crossed at 2
    // and 5 with a box at 3 gives mesh 2, box 3. When capacity runs out, the farthest shapes are
    // the ones left out.
    for (size_t i = 0; i < all.size() && count < capacity; ++i) {
        bool seen = false;
        for (int k = 0; k < count && !seen; ++k) seen = hits[k].shape == all[i].shape;
        if (seen) continue;
        hits[count] = all[i];
        hits[count].point = origin + n * all[i].distance;
        ++count;
    }
    return count;
}

int WorldImpl::OverlapSphere(const Vector3& centre, float radius, uint32_t layerMask, QueryTriggers triggers,
                             ShapeId* out, int capacity) const {
    // A zero or negative radius becomes a tiny sphere, so the query then acts as a point test.
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));

    struct Callback : btCollisionWorld::ContactResultCallback {
        const WorldImpl& w;
        const btCollisionObject* probe;
        uint32_t mask;
        QueryTriggers triggers;
        std::vector<uint32_t>& found;
        Callback(const WorldImpl& world, const btCollisionObject* p, uint32_t m, QueryTriggers t,
                 std::vector<uint32_t>& into)
            : w(world), probe(p), mask(m), triggers(t), found(into) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            auto* info = static_cast<const ObjectInfo*>(obj->getUserPointer());
            if (!info || !(info->layers & mask)) return false;
            return !(info->trigger && triggers == QueryTriggers::Ignore);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            // Bullet may pass the two objects in either order, so the probe is recognised by its
            // address and the child index is taken from the other side.
            bool firstIsProbe = w0->getCollisionObject() == probe;
            const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
            uint32_t slot = w.ShapeOfObject(other, firstIsProbe ? index1 : index0);
            // Bullet also reports points that are close but still apart; those have a positive
            // distance. Exact touching, at 0, counts as overlap.
            if (slot == ~0u || cp.getDistance() > 0) return 0;
            if (!(mask & (1u << w.shapes[slot].desc.layer))) return 0;
            found.push_back(slot);
            return 0;
        }
    };
    // The world's own buffers: a query allocates nothing once they have grown.
    overlapSlots.clear();
    Callback cb(*this, &probe, layerMask, triggers, overlapSlots);
    world->contactTest(&probe, cb);

    std::vector<ShapeId>& ids = overlapIds;
    ids.clear();
    for (uint32_t slot : cb.found) ids.push_back(ShapeHandle(slot));
    // One shape can give several contact points, and unique() removes only neighbouring
    // duplicates, so the sort must come first. It also means that a small capacity keeps the
    // lowest handles, not the nearest shapes.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    int count = std::min(capacity, int(ids.size()));
    std::copy(ids.begin(), ids.begin() + count, out);
    return count;
}

}  // namespace platform::physics::detail
