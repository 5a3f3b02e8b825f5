// The physics server on its own: bodies, shapes, layers, forces, joints, queries and step events.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/physics/PhysicsWorld.h"

using namespace platform;
using namespace platform::physics;

namespace {

// Exercises PhysicsWorld through its own calls, with GoogleTest building a new fixture, and so a
// new world with only the ground in it, for each test. A test adds bodies, shapes or joints,
// drives them with forces, velocities or moves, advances the world by fixed steps of kDt, then
// reads back poses, velocities, events or query results. Contact and trigger events are read
// between steps, because the lists describe the step just taken. Queries and instant velocity
// changes are often checked with no step at all, which makes their immediate effect part of what
// is tested.
constexpr float kDt = 0.02f;

// A world with a static 20 x 1 x 20 ground box whose top is at y = 0.
struct PhysicsWorldTest : ::testing::Test {
    PhysicsWorld w;
    BodyId ground;
    ShapeId groundShape;

    void SetUp() override {
        BodyDesc g;
        g.type = BodyType::Static;
        // The box is 1 high and centred on its body, so a body at -0.5 puts the top face at -0.5 +
        // 0.5 = 0. Resting heights and ray distances throughout the tests count on that zero.
        g.position = {0, -0.5f, 0};
        ground = w.CreateBody(g);
        ShapeDesc box;
        box.size = {20, 1, 20};
        groundShape = w.AddShape(ground, box);
    }

    // Creates the body first and then hangs one sphere on it, since a shape needs an existing
    // body. The shape handle is written out only when the caller passes a pointer for it. Mass,
    // gravity and the rest keep the BodyDesc defaults.
    BodyId Sphere(const Vector3& at, float radius = 0.5f, BodyType type = BodyType::Dynamic, ShapeId* shape = nullptr,
                  int layer = 0) {
        BodyDesc d;
        d.type = type;
        d.position = at;
        BodyId b = w.CreateBody(d);
        ShapeDesc s;
        s.type = ShapeType::Sphere;
        s.radius = radius;
        s.layer = layer;
        ShapeId id = w.AddShape(b, s);
        if (shape) *shape = id;
        return b;
    }

    // Events of the steps in between go unseen, so a test that must catch a Begin, Enter or Exit
    // steps the world itself.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) w.Step(kDt);
    }

    // Matches the pair in either order, so callers need not know which shape became A. The result
    // points into the world's event list, and callers read it before they step again. Null means
    // the pair had no event in the last step.
    const ContactEvent* Find(ShapeId a, ShapeId b) const {
        for (const ContactEvent& e : w.ContactEvents())
            if ((e.shapeA == a && e.shapeB == b) || (e.shapeA == b && e.shapeB == a)) return &e;
        return nullptr;
    }
};

}  // namespace

TEST_F(PhysicsWorldTest, FallingBodyBeginsThenPersistsContactAndExitsWhenLifted) {
    ShapeId ball;
    BodyId body = Sphere({0, 3, 0}, 0.5f, BodyType::Dynamic, &ball);

    int stepOfBegin = -1;
    // The ball's underside starts 2.5 above the ground. At 9.81 m/s² that fall takes about 0.71 s,
    // or some 36 steps, so 100 leaves ample room. The loop ends at the first event, which has to
    // be the Begin.
    for (int i = 0; i < 100 && stepOfBegin < 0; ++i) {
        w.Step(kDt);
        if (const ContactEvent* e = Find(groundShape, ball)) {
            ASSERT_EQ(e->phase, ContactPhase::Begin);
            stepOfBegin = i;
            // Ground was created first, so it is A; the normal pushes A out of B, i.e. down.
            ASSERT_EQ(e->shapeA, groundShape);
            ASSERT_GE(e->pointCount, 1u);
            // Points of all events share one array; an event owns pointCount entries from
            // firstPoint on. The count is asserted first so that this index is valid.
            const ContactPoint& p = w.ContactPoints()[e->firstPoint];
            EXPECT_NEAR(p.normal.y, -1.0f, 1e-3f);
            EXPECT_NEAR(p.point.x, 0.0f, 1e-3f);
            EXPECT_NEAR(p.point.y, 0.0f, 0.2f) << "on the ball, which sank in during the step";
            // The ball came down at several m/s: the ground moves up relative to it.
            EXPECT_GT(e->relativeVelocity.y, 3.0f);
            EXPECT_EQ(e->bodyA, ground);
            EXPECT_EQ(e->bodyB, body);
        }
    }
    ASSERT_GE(stepOfBegin, 0) << "the ball never touched the ground";

    // A resting contact must be reported on every step, not just when something changes, so a
    // single gap in these 60 steps fails the test.
    for (int i = 0; i < 60; ++i) {
        w.Step(kDt);
        const ContactEvent* e = Find(groundShape, ball);
        ASSERT_NE(e, nullptr) << "contact lost at step " << i;
        EXPECT_EQ(e->phase, ContactPhase::Persist);
    }
    EXPECT_NEAR(w.Position(body).y, 0.5f, 0.03f);

    // Teleporting the ball separates the pair without any bounce. The next step should report one
    // Exit, which carries no points, and the step after that should report nothing for the pair.
    w.SetPose(body, {0, 5, 0}, Quaternion());
    w.Step(kDt);
    const ContactEvent* exit = Find(groundShape, ball);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->phase, ContactPhase::Exit);
    EXPECT_EQ(exit->pointCount, 0u);
    w.Step(kDt);
    EXPECT_EQ(Find(groundShape, ball), nullptr);
}

// The counterpart to lifting the ball away: destroying a touching body yields no Exit event, so
// code that tracks contacts can't wait for one. The shape handle must die along with its body.
TEST_F(PhysicsWorldTest, RemovedShapeEndsItsContactsSilently) {
    ShapeId ball;
    // A centre at 0.5 with radius 0.5 starts the ball just touching the ground, so three steps are
    // enough to establish the contact.
    BodyId body = Sphere({0, 0.5f, 0}, 0.5f, BodyType::Dynamic, &ball);
    Steps(3);
    ASSERT_NE(Find(groundShape, ball), nullptr);
    w.DestroyBody(body);
    w.Step(kDt);
    EXPECT_TRUE(w.ContactEvents().empty());
    EXPECT_FALSE(w.IsValid(body));
    EXPECT_FALSE(w.IsValid(ball));
}

TEST_F(PhysicsWorldTest, RaycastHitsAtTheRightDistanceAndMasksLayers) {
    ShapeId ball;
    Sphere({0, 2, 5}, 1.0f, BodyType::Static, &ball, /*layer*/ 3);
    RayHit hit;
    // No step has run yet, so the ray must already see shapes that were just added. The sphere
    // spans z 4 to 6, and the near side at 4 is what gets reported.
    ASSERT_TRUE(w.Raycast({0, 2, 0}, {0, 0, 1}, 100, kAllLayers, hit));
    EXPECT_EQ(hit.shape, ball);
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

    EXPECT_FALSE(w.Raycast({0, 2, 0}, {0, 0, 1}, 100, ~(1u << 3), hit)) << "layer 3 is masked out";
    EXPECT_FALSE(w.Raycast({0, 2, 0}, {0, 0, 1}, 3.9f, kAllLayers, hit)) << "beyond maxDistance";
    // Straight down hits the ground's top; a non-unit direction is fine.
    ASSERT_TRUE(w.Raycast({3, 7, 0}, {0, -2, 0}, 100, kAllLayers, hit));
    EXPECT_EQ(hit.shape, groundShape);
    // The direction here has length 2, yet the distance is in world units: from y = 7 down to 0 is
    // 7, not the 3.5 multiples of the direction vector.
    EXPECT_NEAR(hit.distance, 7.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
}

// The spheres are created near, far, middle, so creation order differs from distance order. Their
// near sides lie at 4.5, 9.5 and 6.5, and only sorting by distance gives near, trig, far.
TEST_F(PhysicsWorldTest, RaycastAllReturnsNearestFirstIntoTheCallersBuffer) {
    ShapeId near, far, trig;
    Sphere({0, 2, 5}, 0.5f, BodyType::Static, &near);
    Sphere({0, 2, 10}, 0.5f, BodyType::Static, &far);
    BodyId t = Sphere({0, 2, 7}, 0.5f, BodyType::Static, &trig);
    // SetShape takes a whole description, so the current one is read, one flag is changed and it
    // is written back. The handle has to stay valid, as the hits below are compared with it.
    ShapeDesc d = w.GetShape(trig);
    d.isTrigger = true;
    w.SetShape(trig, d);
    (void)t;

    RayHit hits[4];
    ASSERT_EQ(w.RaycastAll({0, 2, 0}, {0, 0, 1}, 50, kAllLayers, hits, 4), 3);
    EXPECT_EQ(hits[0].shape, near);
    EXPECT_EQ(hits[1].shape, trig);
    EXPECT_EQ(hits[2].shape, far);
    EXPECT_NEAR(hits[2].distance, 9.5f, 1e-3f);
    // Triggers count as hits unless the caller opts out. With the middle sphere ignored, far moves
    // up to index 1.
    ASSERT_EQ(w.RaycastAll({0, 2, 0}, {0, 0, 1}, 50, kAllLayers, hits, 4, QueryTriggers::Ignore), 2);
    EXPECT_EQ(hits[1].shape, far);
    ASSERT_EQ(w.RaycastAll({0, 2, 0}, {0, 0, 1}, 50, kAllLayers, hits, 1), 1) << "capacity keeps the nearest";
    EXPECT_EQ(hits[0].shape, near);
}

TEST_F(PhysicsWorldTest, TriggerReportsEnterStayAndExit) {
    BodyDesc zone;
    zone.type = BodyType::Static;
    zone.position = {0, 1, 0};
    BodyId zb = w.CreateBody(zone);
    ShapeDesc box;
    box.size = {2, 2, 2};
    box.isTrigger = true;
    ShapeId trigger = w.AddShape(zb, box);

    ShapeId ball;
    BodyId mover = Sphere({-5, 1, 0}, 0.25f, BodyType::Kinematic, &ball);
    std::string seen;
    // The zone spans x from -1 to 1, so a ball of radius 0.25 overlaps it while its centre is
    // within 1.25 of the middle. Moving 0.2 a step, it is first inside at i = 19 (x = -1.2) and
    // first outside again at i = 32 (x = 1.4).
    for (int i = 0; i <= 50; ++i) {
        w.MovePosition(mover, {-5.0f + 0.2f * i, 1, 0});
        w.Step(kDt);
        for (const TriggerEvent& e : w.TriggerEvents()) {
            EXPECT_EQ(e.trigger, trigger);
            // The zone's lower face lies at y = 0, right on the ground's top, yet the ball is the
            // only partner that may be reported.
            EXPECT_EQ(e.other, ball);
            EXPECT_EQ(e.triggerBody, zb);
            EXPECT_EQ(e.otherBody, mover);
            char c = e.phase == TriggerPhase::Enter ? 'E' : e.phase == TriggerPhase::Stay ? 's' : 'X';
            // Runs of Stay collapse into one 's', while a repeated Enter or Exit is kept. A pair
            // entered twice would read "EEsX" and fail the comparison below.
            if (seen.empty() || seen.back() != c || c != 's') seen += c;
        }
        EXPECT_TRUE(w.ContactEvents().empty()) << "a trigger makes no contacts";
    }
    EXPECT_EQ(seen, "EsX");
}

TEST_F(PhysicsWorldTest, TriggerOnAMovingBodyFollowsIt) {
    // A dynamic body with a solid sphere and a large trigger sphere; the trigger finds a static post.
    BodyDesc d;
    d.position = {0, 3, 0};
    d.useGravity = false;
    BodyId b = w.CreateBody(d);
    ShapeDesc solid;
    solid.type = ShapeType::Sphere;
    solid.radius = 0.5f;
    w.AddShape(b, solid);
    // Copying the solid sphere keeps both shapes centred on the body, and just the radius and the
    // trigger flag differ.
    ShapeDesc sense = solid;
    sense.radius = 2.0f;
    sense.isTrigger = true;
    ShapeId sensor = w.AddShape(b, sense);

    ShapeId post;
    Sphere({6, 3, 0}, 0.5f, BodyType::Static, &post);
    w.SetVelocity(b, {5, 0, 0});
    bool entered = false;
    for (int i = 0; i < 60 && !entered; ++i) {
        w.Step(kDt);
        for (const TriggerEvent& e : w.TriggerEvents())
            if (e.trigger == sensor && e.other == post && e.phase == TriggerPhase::Enter) entered = true;
    }
    EXPECT_TRUE(entered);
    // The sensor reaches the post when the centres are 2 + 0.5 = 2.5 apart, at x = 3.5. One step
    // covers 5 * 0.02 = 0.1, so entry is seen between 3.5 and 3.6. The solid sphere would not
    // touch until x = 5.
    EXPECT_NEAR(w.Position(b).x, 3.6f, 0.15f) << "entered within a step of the 2 m sensor reaching the post";
}

TEST_F(PhysicsWorldTest, ExplosionPushesAwayFromItsCentreWithinTheRadius) {
    w.SetGravity({0, 0, 0});
    BodyId east = Sphere({3, 1, 0});
    BodyId west = Sphere({-2, 1, 0});
    BodyId far = Sphere({0, 1, 20});
    // Impulses change the velocity at once, so the results are read without stepping. The far
    // ball's nearest point is 19.5 away, well past the radius of 10.
    for (BodyId b : {east, west, far}) w.AddExplosionForce(b, 100, {0, 1, 0}, 10, 0, ForceMode::Impulse);
    Vector3 ve = w.Velocity(east), vw = w.Velocity(west);
    EXPECT_GT(ve.x, 0);
    EXPECT_LT(vw.x, 0);
    EXPECT_NEAR(ve.y, 0, 1e-4f);
    // Closest points are 2.5 and 1.5 m away: strength scales by 1 - d / r.
    EXPECT_NEAR(ve.Magnitude(), 100 * (1 - 2.5f / 10), 1e-2f);
    // The expected speeds are 75 for the eastern ball and 85 for the western one. No mass appears
    // in the formula, so both figures rely on the default mass being 1.
    EXPECT_NEAR(vw.Magnitude(), 100 * (1 - 1.5f / 10), 1e-2f);
    EXPECT_EQ(w.Velocity(far), Vector3()) << "outside the radius";

    // Lowering the apparent centre lifts what is level with it.
    BodyId lifted = Sphere({0, 1, 3});
    w.AddExplosionForce(lifted, 10, {0, 1, 0}, 10, 2.0f, ForceMode::VelocityChange);
    // With the centre treated as lying at y = -1, the push runs roughly along (0, 2, 3), so both
    // the upward and the outward part must be clearly positive.
    EXPECT_GT(w.Velocity(lifted).y, 0.5f);
    EXPECT_GT(w.Velocity(lifted).z, 0.5f);
}

TEST_F(PhysicsWorldTest, ForceModesChangeVelocityAsTheirUnitsSay) {
    w.SetGravity({0, 0, 0});
    struct Case {
        ForceMode mode;
        float expected;  // velocity after one step from 10 units along x on a 2 kg body
    };
    // For 10 units on 2 kg over 0.02 s the expected speeds are 0.1, 0.2, 5 and 10. Only the first
    // and third divide by mass, and only the first two scale with the step length.
    for (Case c : {Case{ForceMode::Force, 10 / 2.0f * kDt}, Case{ForceMode::Acceleration, 10 * kDt},
                   Case{ForceMode::Impulse, 10 / 2.0f}, Case{ForceMode::VelocityChange, 10}}) {
        BodyId b = Sphere({0, 5, 0});
        w.SetMass(b, 2);
        w.AddForce(b, {10, 0, 0}, c.mode);
        w.Step(kDt);
        EXPECT_NEAR(w.Velocity(b).x, c.expected, 1e-4f) << "mode " << int(c.mode);
        // A second step with no new call shows that the force was cleared. If Force carried over,
        // the speed would read 0.2 instead of 0.1.
        w.Step(kDt);
        EXPECT_NEAR(w.Velocity(b).x, c.expected, 1e-4f) << "forces last one step, mode " << int(c.mode);
        // The next case puts its sphere at the same spot, so this one has to go first or the two
        // would overlap and disturb the velocity.
        w.DestroyBody(b);
    }
    // Local frame: a body turned 90 degrees about up pushes its own forward along world +x.
    BodyId b = Sphere({0, 5, 0});
    w.SetPose(b, {0, 5, 0}, Quaternion::AngleAxis(90, Vector3::up()));
    w.AddForce(b, {0, 0, 3}, ForceMode::VelocityChange, Space::Local);
    // The local push (0, 0, 3) becomes (3, 0, 0) in the world. VelocityChange applies at once,
    // hence no step before reading it.
    EXPECT_NEAR(w.Velocity(b).x, 3, 1e-4f);
    EXPECT_NEAR(w.Velocity(b).z, 0, 1e-4f);
    w.AddTorque(b, {0, 2, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(w.AngularVelocity(b).y, 2, 1e-4f);
}

TEST_F(PhysicsWorldTest, DragGravitySwitchAndFrozenAxes) {
    BodyId dragged = Sphere({0, 10, 0});
    w.SetUseGravity(dragged, false);
    w.SetDrag(dragged, 1.0f);
    w.SetVelocity(dragged, {4, 0, 0});

    BodyId pinned = Sphere({5, 10, 0});
    w.SetConstraints(pinned, kFreezePositionY | kFreezeRotation);
    // The torque comes after the constraint is set, so a frozen axis must swallow new spin as
    // well.
    w.AddTorque(pinned, {0, 0, 5}, ForceMode::VelocityChange);

    Steps(50);
    // Each step multiplies the speed by 1 - 1 * 0.02 = 0.98, giving 4 * 0.98^50, about 1.457.
    // Exponential decay would give about 1.472, which the tolerance of 0.01 tells apart.
    EXPECT_NEAR(w.Velocity(dragged).x, 4 * std::pow(1 - 1.0f * kDt, 50.0f), 1e-2f);
    EXPECT_NEAR(w.Position(dragged).y, 10, 1e-4f) << "no gravity";
    EXPECT_NEAR(w.Position(pinned).y, 10, 1e-4f) << "frozen y";
    EXPECT_NEAR(w.AngularVelocity(pinned).z, 0, 1e-5f) << "frozen rotation";

    w.SetUseGravity(dragged, true);
    Steps(10);
    // Ten steps of gravity add close to 2 m/s downward, a little less with the drag, so -1 leaves
    // a margin.
    EXPECT_LT(w.Velocity(dragged).y, -1.0f);
}

TEST_F(PhysicsWorldTest, KinematicMovePositionSweepsAndPushesDynamicBodies) {
    BodyDesc pd;
    pd.type = BodyType::Kinematic;
    pd.position = {-3, 0.5f, 0};
    BodyId pusher = w.CreateBody(pd);
    ShapeDesc box;
    box.size = {1, 1, 1};
    w.AddShape(pusher, box);
    BodyId ball = Sphere({0, 0.5f, 0});
    // The pusher goes from x = -3 to 2 in moves of 0.05. Its front face is half a unit ahead and
    // meets the ball's near side at x = -0.5 around step 40, so the velocity check at step 10 is
    // made before any contact.
    for (int i = 1; i <= 100; ++i) {
        w.MovePosition(pusher, {-3.0f + 0.05f * i, 0.5f, 0});
        w.Step(kDt);
        if (i == 10) {
            EXPECT_NEAR(w.Velocity(pusher).x, 0.05f / kDt, 1e-3f) << "velocity follows the move";
        }
    }
    // A kinematic body must land exactly where it was sent, however hard the ball pushes back.
    EXPECT_NEAR(w.Position(pusher).x, 2.0f, 1e-4f);
    // The front face ends at 2.5. A ball beyond 2.4 was carried along, whereas one the box had
    // passed through would be left behind.
    EXPECT_GT(w.Position(ball).x, 2.4f) << "the ball was pushed ahead";

    // MoveRotation turns it within the step.
    w.MoveRotation(pusher, Quaternion::AngleAxis(30, Vector3::up()));
    w.Step(kDt);
    EXPECT_NEAR(Quaternion::Angle(w.Rotation(pusher), Quaternion::AngleAxis(30, Vector3::up())), 0, 0.1f);
}

TEST_F(PhysicsWorldTest, LayerMatrixLetsLayersPassThroughEachOther) {
    ShapeId ball;
    BodyId b = Sphere({0, 1, 0}, 0.5f, BodyType::Dynamic, &ball, 5);
    w.SetLayerCollision(0, 5, false);
    // Set as (0, 5) and read as (5, 0), because the matrix is symmetric. In the mask for layer 5
    // that clears bit 0, the ground's layer.
    EXPECT_FALSE(w.GetLayerCollision(5, 0));
    EXPECT_EQ(w.LayerCollisionMask(5), kAllLayers & ~1u);
    Steps(50);
    // The ground's underside is at y = -1, so a centre below that is past the whole box and not
    // merely sunk into it.
    EXPECT_LT(w.Position(b).y, -1.0f) << "fell through the ground";
    EXPECT_EQ(Find(groundShape, ball), nullptr);

    w.SetLayerCollision(0, 5, true);
    // The ball is under the ground by now and has to be put back above it before the restored
    // collision can show.
    w.SetPose(b, {0, 1, 0}, Quaternion());
    Steps(50);
    EXPECT_NEAR(w.Position(b).y, 0.5f, 0.03f) << "collides again after the matrix changed back";
}

TEST_F(PhysicsWorldTest, ScaledSphereHitsARayItMissedBefore) {
    ShapeId s;
    BodyId b = Sphere({0, 3, 0}, 0.5f, BodyType::Kinematic, &s);
    RayHit hit;
    // The unscaled sphere tops out at 3.5, one unit below the ray. Scaled by 4 its radius is 2, it
    // reaches up to 5, and the next query must see that without a step.
    EXPECT_FALSE(w.Raycast({-5, 4.5f, 0}, {1, 0, 0}, 10, kAllLayers, hit));
    w.SetShapeScale(s, {4, 4, 4});
    ASSERT_TRUE(w.Raycast({-5, 4.5f, 0}, {1, 0, 0}, 10, kAllLayers, hit));
    EXPECT_EQ(hit.shape, s);
    // The ray passes 1.5 above the centre, so half the chord is sqrt(4 - 2.25), about 1.323, and
    // the hit comes at about 3.677.
    EXPECT_NEAR(hit.distance, 5 - std::sqrt(4.0f - 1.5f * 1.5f), 1e-3f);
    (void)b;
}

TEST_F(PhysicsWorldTest, CompoundBodyReportsTheShapeThatTouches) {
    // A dumbbell: a box in the middle and a sphere hanging below it; only the sphere reaches the ground.
    BodyDesc d;
    d.position = {0, 3, 0};
    BodyId b = w.CreateBody(d);
    ShapeDesc box;
    box.size = {0.5f, 0.5f, 0.5f};
    ShapeId boxShape = w.AddShape(b, box);
    ShapeDesc ball;
    ball.type = ShapeType::Sphere;
    ball.radius = 0.5f;
    ball.center = {0, -1.0f, 0};
    ShapeId ballShape = w.AddShape(b, ball);
    // Balanced on a sphere, the body could tip over and bring the box down. Freezing rotation
    // keeps the sphere below it.
    w.SetConstraints(b, kFreezeRotation);
    Steps(100);
    // Position is the body's own origin, not its centre of mass. The sphere's centre rests at 0.5
    // and hangs 1 below the origin, which gives 1.5 and leaves the box's underside at 1.25.
    EXPECT_NEAR(w.Position(b).y, 1.5f, 0.03f) << "the body frame rests 1.5 above the ground";
    ASSERT_NE(Find(groundShape, ballShape), nullptr);
    EXPECT_EQ(Find(groundShape, boxShape), nullptr);
    // Shapes weigh in by volume: 0.5236 for the sphere and 0.5³ = 0.125 for the box. The sphere's
    // share is about 0.807, so the centre of mass sits that far below the origin.
    EXPECT_NEAR(w.WorldCenterOfMass(b).y, w.Position(b).y - 1.0f * (0.5236f / (0.5236f + 0.125f)), 0.02f);

    RayHit hit;
    // At height 1.5 the ray crosses only the box, since the sphere ends at 1.0. At 0.5 it crosses
    // only the sphere.
    ASSERT_TRUE(w.Raycast({-5, 1.5f, 0}, {1, 0, 0}, 10, kAllLayers, hit));
    EXPECT_EQ(hit.shape, boxShape);
    ASSERT_TRUE(w.Raycast({-5, 0.5f, 0}, {1, 0, 0}, 10, kAllLayers, hit));
    EXPECT_EQ(hit.shape, ballShape);
}

TEST_F(PhysicsWorldTest, OverlapSphereFindsTouchingShapesByMask) {
    ShapeId a, b, c;
    Sphere({1, 1, 0}, 0.5f, BodyType::Static, &a, 1);
    Sphere({-1, 1, 0}, 0.5f, BodyType::Static, &b, 2);
    Sphere({5, 1, 0}, 0.5f, BodyType::Static, &c, 1);
    ShapeId out[8];
    // Each sphere's centre is 1 away, within the combined radii of 0.6 + 0.5, while the ground 1
    // below stays out of reach. The results are expected in the order the shapes were made.
    ASSERT_EQ(w.OverlapSphere({0, 1, 0}, 0.6f, kAllLayers, out, 8), 2);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], b);
    // The mask is a bit set, so 1u << 1 selects layer 1. The third sphere is on that layer too but
    // too far away to count.
    ASSERT_EQ(w.OverlapSphere({0, 1, 0}, 0.6f, 1u << 1, out, 8), 1);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(w.OverlapSphere({0, 1, 0}, 0.6f, kAllLayers, out, 1), 1) << "capacity";
    // Reaching down to the ground's top adds the ground.
    EXPECT_EQ(w.OverlapSphere({0, 1, 0}, 1.1f, kAllLayers, out, 8), 3);
    // This query sphere lies wholly inside the shape without touching its surface, and that has to
    // count as an overlap.
    EXPECT_EQ(w.OverlapSphere({5, 1, 0}, 0.1f, kAllLayers, out, 8), 1);
    EXPECT_EQ(out[0], c);
}

TEST_F(PhysicsWorldTest, CharacterJointAnchorsAreReadableWritableAndUsed) {
    // A box hangs from the world by a joint at its top; it starts relaxed.
    w.SetGravity({0, -9.81f, 0});
    BodyDesc d;
    d.position = {0, 5, 0};
    BodyId bob = w.CreateBody(d);
    ShapeDesc box;
    box.size = {0.4f, 1, 0.4f};
    box.layer = 1;
    w.AddShape(bob, box);

    CharacterJointDesc jd;
    jd.body = bob;
    jd.anchor = {0, 0.5f, 0};
    JointId j = w.CreateCharacterJoint(jd);
    // With no connected body the connected anchor is in world space: the body at 5 plus the local
    // anchor 0.5 gives 5.5.
    EXPECT_NEAR(w.GetJoint(j).connectedAnchor.y, 5.5f, 1e-5f) << "auto-configured to where the anchor is";
    Steps(50);
    EXPECT_NEAR(w.Position(bob).y, 5.0f, 0.02f) << "held up by the joint";

    // Explicit connected anchor 1 m to the side: the body is pulled over there.
    w.SetJointConnectedAnchor(j, {1, 5.5f, 0});
    EXPECT_EQ(w.GetJoint(j).connectedAnchor, Vector3(1, 5.5f, 0));
    // Setting the anchor by hand has to turn auto-configuration off, which would otherwise stand
    // for a value derived from the body's pose.
    EXPECT_FALSE(w.GetJoint(j).autoConfigureConnectedAnchor);
    Steps(200);
    // The joint holds the anchor point and not the body's centre, so the local anchor is carried
    // into the world and compared there. The box may still be swinging without failing the check.
    Vector3 top = w.Position(bob) + w.Rotation(bob) * Vector3(0, 0.5f, 0);
    EXPECT_NEAR((top - Vector3(1, 5.5f, 0)).Magnitude(), 0, 0.02f);

    // Moving the anchor to the bottom of the box: now the bottom hangs at the connected anchor.
    w.SetJointAnchor(j, {0, -0.5f, 0});
    EXPECT_EQ(w.GetJoint(j).anchor, Vector3(0, -0.5f, 0));
    Steps(300);
    Vector3 bottom = w.Position(bob) + w.Rotation(bob) * Vector3(0, -0.5f, 0);
    EXPECT_NEAR((bottom - Vector3(1, 5.5f, 0)).Magnitude(), 0, 0.05f);
    EXPECT_GT(w.Position(bob).y, 5.5f) << "the swing limits keep it upright above its new anchor";

    w.SetJointLimits(j, -10, 10, 5, 5);
    EXPECT_EQ(w.GetJoint(j).swing1Limit, 5);
    w.DestroyJoint(j);
    EXPECT_FALSE(w.IsValid(j));
}

// Bones are made shapeless and kinematic, jointed to each other, and have no Bullet body until they take
// part: answered as still bodies meanwhile, they fall as a ragdoll held by their joints once switched to
// dynamic, framed as they stood when the joint was made.
TEST_F(PhysicsWorldTest, ShapelessKinematicBonesJointedWhileWaitingFallTogetherOnceDynamic) {
    w.SetGravity({0, -9.81f, 0});
    BodyDesc d;
    d.type = BodyType::Kinematic;
    d.position = {0, 6, 0};
    BodyId upper = w.CreateBody(d);
    d.position = {0, 5, 0};
    BodyId lower = w.CreateBody(d);
    CharacterJointDesc jd;
    jd.body = lower;
    jd.connectedBody = upper;
    jd.anchor = {0, 0.5f, 0};
    w.CreateCharacterJoint(jd);
    // While they wait, the bones must neither fall nor report a speed, and must not count as
    // asleep either.
    Steps(3);
    EXPECT_EQ(w.Velocity(lower), Vector3());
    EXPECT_FALSE(w.IsSleeping(lower));
    EXPECT_NEAR(w.Position(lower).y, 5, 1e-6f);
    ShapeDesc box;
    box.size = {0.3f, 0.3f, 0.3f};
    for (BodyId b : {upper, lower}) {
        w.AddShape(b, box);
        w.SetBodyType(b, BodyType::Dynamic);
    }
    w.SetVelocity(lower, {1, 0, 0});  // a body that just became dynamic takes a velocity at once
    EXPECT_NEAR(w.Velocity(lower).x, 1, 1e-5f);
    Steps(25);
    // Half a second of free fall covers about 1.2, just enough to pass 1, and both bones are still
    // well above the ground.
    EXPECT_LT(w.Position(upper).y, 6 - 1);  // falling
    Vector3 a = w.Position(lower) + w.Rotation(lower) * Vector3(0, 0.5f, 0);
    // The joint was made with the bones at 6 and 5, so its point at y = 5.5 is 0.5 below the upper
    // bone's origin. It must still be framed that way after both turn dynamic.
    Vector3 b = w.Position(upper) + w.Rotation(upper) * Vector3(0, -0.5f, 0);
    EXPECT_NEAR((a - b).Magnitude(), 0, 0.03f) << "the joint holds the two together";
}

TEST_F(PhysicsWorldTest, JointBetweenTwoBodiesKeepsTheirAnchorsTogether) {
    w.SetGravity({0, -9.81f, 0});
    BodyDesc top;
    top.type = BodyType::Kinematic;
    top.position = {0, 6, 0};
    BodyId parent = w.CreateBody(top);
    ShapeDesc box;
    box.size = {0.3f, 0.3f, 0.3f};
    w.AddShape(parent, box);
    BodyDesc low;
    low.position = {0, 5, 0};
    BodyId child = w.CreateBody(low);
    w.AddShape(child, box);
    CharacterJointDesc jd;
    jd.body = child;
    jd.connectedBody = parent;
    jd.anchor = {0, 0.5f, 0};
    JointId j = w.CreateCharacterJoint(jd);
    // With a connected body the anchor is in that body's frame: world height 5.5 minus the
    // parent's 6 gives -0.5.
    EXPECT_NEAR(w.GetJoint(j).connectedAnchor.y, -0.5f, 1e-5f);
    // The parent moves at 0.02 / 0.02 = 1 m/s and ends at x = 2, while gravity pulls on the child
    // all the way, so the joint has to carry both loads.
    for (int i = 1; i <= 100; ++i) {
        w.MovePosition(parent, {0.02f * i, 6, 0});
        w.Step(kDt);
    }
    Vector3 a = w.Position(child) + w.Rotation(child) * Vector3(0, 0.5f, 0);
    Vector3 b = w.Position(parent) + w.Rotation(parent) * Vector3(0, -0.5f, 0);
    EXPECT_NEAR((a - b).Magnitude(), 0, 0.03f) << "the child follows the kinematic parent";
}

TEST_F(PhysicsWorldTest, StaticMeshIsGroundForBodiesAndRays) {
    // A 10 x 10 quad at y = 2, above the ground box.
    std::vector<Vector3> v = {{-5, 2, -5}, {5, 2, -5}, {5, 2, 5}, {-5, 2, 5}};
    // Two triangles share the diagonal from corner 0 to corner 2. The cross product of their edges
    // points down, yet the ray and the ball come from above, so the test also relies on the mesh
    // being solid from that side.
    MeshId mesh = w.CreateMesh(v, {0, 1, 2, 0, 2, 3});
    BodyDesc sd;
    sd.type = BodyType::Static;
    BodyId level = w.CreateBody(sd);
    ShapeDesc md;
    md.type = ShapeType::Mesh;
    md.mesh = mesh;
    ShapeId meshShape = w.AddShape(level, md);
    RayHit hit;
    ASSERT_TRUE(w.Raycast({1, 10, 1}, {0, -1, 0}, 20, kAllLayers, hit));
    EXPECT_EQ(hit.shape, meshShape);
    EXPECT_NEAR(hit.distance, 8, 1e-3f);
    // The ray comes down at x = z = 1, right on the shared diagonal, so either triangle may answer
    // and only a valid index is required.
    EXPECT_GE(hit.triangleIndex, 0);

    ShapeId ball;
    BodyId b = Sphere({1, 4, 1}, 0.5f, BodyType::Dynamic, &ball);
    Steps(100);
    EXPECT_NEAR(w.Position(b).y, 2.5f, 0.05f);
    EXPECT_NE(Find(meshShape, ball), nullptr);

    // A mesh can't be destroyed while a shape refers to it. The shape is removed first below, and
    // the second DestroyMesh must then pass without throwing.
    EXPECT_THROW(w.DestroyMesh(mesh), std::invalid_argument) << "still in use";
    w.RemoveShape(meshShape);
    w.DestroyMesh(mesh);
}

TEST_F(PhysicsWorldTest, SameInputsGiveTheSameSimulation) {
    // Builds the same scene from scratch in the world it is given and returns the final positions
    // as one flat list, so two runs can be compared directly.
    auto run = [](PhysicsWorld& world) {
        BodyDesc g;
        g.type = BodyType::Static;
        BodyId ground = world.CreateBody(g);
        ShapeDesc floor;
        floor.size = {20, 1, 20};
        floor.center = {0, -0.5f, 0};
        world.AddShape(ground, floor);
        std::vector<BodyId> boxes;
        for (int i = 0; i < 10; ++i) {
            BodyDesc d;
            // The offsets repeat every 3 boxes along x and every 2 along z, so the boxes land off
            // centre on one another. That brings many contacts, where a difference in solving
            // order would show.
            d.position = {0.3f * (i % 3), 1.0f + 1.1f * i, 0.2f * (i % 2)};
            boxes.push_back(world.CreateBody(d));
            world.AddShape(boxes.back(), ShapeDesc{});
        }
        for (int i = 0; i < 200; ++i) world.Step(kDt);
        std::vector<float> out;
        for (BodyId b : boxes) {
            Vector3 p = world.Position(b);
            out.insert(out.end(), {p.x, p.y, p.z});
        }
        return out;
    };
    PhysicsWorld a, b;
    // The floats are compared exactly on purpose: a tolerance would hide small differences that
    // grow over a longer run.
    EXPECT_EQ(run(a), run(b));
}

TEST_F(PhysicsWorldTest, InterpolationBlendsBetweenTheLastTwoSteps) {
    BodyId b = Sphere({0, 10, 0});
    w.SetInterpolate(b, true);
    w.SetUseGravity(b, false);
    w.SetVelocity(b, {1, 0, 0});
    w.Step(kDt);
    Vector3 p;
    Quaternion r;
    w.InterpolatedPose(b, 0.5f, p, r);
    // One step moves the body from x = 0 to 0.02, so a blend of 0.5 gives 0.01. A blend of 1 must
    // equal the current position.
    EXPECT_NEAR(p.x, 0.5f * kDt, 1e-5f);
    w.InterpolatedPose(b, 1.0f, p, r);
    EXPECT_NEAR(p.x, w.Position(b).x, 1e-6f);
}

TEST_F(PhysicsWorldTest, BadInputIsRefusedWithTheCallAndTheProblem) {
    // Turns a refusal into its text so that each check can search it. A call that doesn't throw
    // yields "no error", which contains none of the expected fragments and so fails. Other
    // exception types pass through to GoogleTest.
    auto message = [](auto&& fn) {
        try {
            fn();
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    BodyId b = Sphere({0, 1, 0});
    ShapeDesc box;
    box.size = {1, -1, 1};
    EXPECT_NE(message([&] { w.AddShape(b, box); }).find("AddShape: box size"), std::string::npos);
    ShapeDesc layer;
    // Layers are bits of a 32-bit mask, so 31 is the highest and 32 is the first one out of range.
    layer.layer = 32;
    EXPECT_NE(message([&] { w.AddShape(b, layer); }).find("layer 32"), std::string::npos);
    std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    MeshId m = w.CreateMesh(v, {0, 1, 2});
    ShapeDesc mesh;
    mesh.type = ShapeType::Mesh;
    mesh.mesh = m;
    // The body is dynamic, and mesh shapes are accepted on static bodies only.
    EXPECT_NE(message([&] { w.AddShape(b, mesh); }).find("static"), std::string::npos);
    // Three vertices allow indices 0 to 2. The message has to name both the position in the list
    // (2) and the bad value (3).
    EXPECT_NE(message([&] { w.CreateMesh(v, {0, 1, 3}); }).find("index 2 is 3"), std::string::npos);
    BodyDesc massless;
    massless.mass = 0;
    EXPECT_NE(message([&] { w.CreateBody(massless); }).find("mass"), std::string::npos);
    EXPECT_NE(message([&] { w.Step(0); }).find("Step: dt"), std::string::npos);
    EXPECT_NE(message([&] { w.SetLayerCollision(0, -1, true); }).find("SetLayerCollision"), std::string::npos);

    w.DestroyBody(b);
    EXPECT_NE(message([&] { w.Position(b); }).find("Position: invalid or destroyed body"), std::string::npos);
    BodyId reused = Sphere({0, 1, 0});
    // Old and new handle share the index, yet the old one must still be refused, so the index
    // alone can't identify a body.
    EXPECT_EQ(reused.index, b.index) << "the slot is reused";
    EXPECT_NE(message([&] { w.SetVelocity(b, {}); }).find("destroyed"), std::string::npos) << "the old handle stays dead";
}

// Shapeless kinematic bodies (animated ragdoll bones) stay out of the simulation, yet keep every move,
// and join it where they stand once a shape arrives.
TEST_F(PhysicsWorldTest, ShapelessKinematicBodyKeepsItsMovesUntilItGetsAShape) {
    BodyDesc d;
    d.type = BodyType::Kinematic;
    d.position = {0, 2, 0};
    BodyId bone = w.CreateBody(d);
    Steps(1);
    w.MovePose(bone, {3, 2, 5}, Quaternion::identity());
    Steps(1);
    EXPECT_NEAR(w.Position(bone).x, 3, 1e-5f);
    EXPECT_NEAR(w.Position(bone).z, 5, 1e-5f);
    ShapeDesc s;
    s.type = ShapeType::Sphere;
    s.radius = 0.5f;
    w.AddShape(bone, s);
    Steps(1);
    RayHit hit;
    // The sphere now surrounds z = 5, so its near side is at 4.5. Had the body joined at its
    // creation point, x = 0, this ray at x = 3 would miss it.
    ASSERT_TRUE(w.Raycast({3, 2, 0}, {0, 0, 1}, 100, kAllLayers, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}
