/*
 * Pins down the conventions and edge cases of the quaternion, vector, scalar and colour math.
 * Tables of inputs and expected results run through the library calls, and small helpers decide
 * whether two results agree within a tolerance. Rotations are compared by their effect on vectors
 * and Euler angles by their wrapped difference, because one orientation has several numeric forms.
 * Angles are in degrees, +y is up and +z is forward. Later tests use Euler and AngleAxis to build
 * their expected values, so a failure in the convention tests tends to show up in those as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "platform/core/Color.h"
#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace platform {
// gtest finds these printers by argument-dependent lookup, so they must stay in the namespace of
// the types they print. Without them a failed comparison could show only raw bytes.
void PrintTo(const Vector3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
void PrintTo(const Quaternion& q, std::ostream* os) {
    *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
void PrintTo(const Color& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")"; }
}  // namespace platform

namespace {

using platform::Color;
using platform::Mathf;
using platform::Quaternion;
using platform::Vector3;

// The tolerance bounds the length of the difference vector, not each component. A NaN in either
// vector makes the comparison false and so reports a failure.
testing::AssertionResult VecNear(const Vector3& a, const Vector3& b, float tol = 1e-5f) {
    if (Vector3::Distance(a, b) <= tol) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

// Same rotation (q and -q are equal), judged by what it does to the basis.
testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float tol = 1e-5f) {
    // A rotation is linear, so agreeing on three independent vectors means agreeing on every
    // vector. Comparing components instead would reject q against -q.
    for (Vector3 v : {Vector3::right(), Vector3::up(), Vector3::forward()}) {
        if (Vector3::Distance(a * v, b * v) > tol)
            return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                               << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult AnglesNear(const Vector3& got, const Vector3& want, float tol = 1e-3f) {
    for (int i = 0; i < 3; ++i) {
        // DeltaAngle wraps the difference, so 359.9995 matches 0 and a table may list -45 where
        // the code returns 315.
        if (std::fabs(Mathf::DeltaAngle(got[i], want[i])) > tol)
            return testing::AssertionFailure() << "euler (" << got.x << ", " << got.y << ", " << got.z
                                               << ") vs (" << want.x << ", " << want.y << ", " << want.z << ")";
    }
    return testing::AssertionSuccess();
}

// ---- Conventions -------------------------------------------------------------------------------

TEST(QuaternionConventions, AngleAxisTurnsTheWayTheWorldIsLaidOut) {
    struct Case {
        // The angle is in degrees, and its sign together with the axis fixes the direction of
        // turn. The zero-axis row expects the vector back unchanged, whatever the angle.
        float deg;
        Vector3 axis, v, expected;
    } cases[] = {
        {90, Vector3::up(), Vector3::forward(), Vector3::right()},    // heading 90 faces +x
        {-90, Vector3::up(), Vector3::forward(), Vector3::left()},
        {90, Vector3::right(), Vector3::forward(), Vector3::down()},  // positive pitch looks down
        {90, Vector3::forward(), Vector3::up(), Vector3::left()},     // positive roll tips up to the left
        {180, Vector3::up(), Vector3::right(), Vector3::left()},
        {90, {0, 5, 0}, Vector3::forward(), Vector3::right()},        // axis need not be unit
        {120, {1, 1, 1}, Vector3::right(), Vector3::up()},            // cycles the axes
        {45, Vector3::zero(), Vector3::forward(), Vector3::forward()},
    };
    for (const Case& c : cases) EXPECT_TRUE(VecNear(Quaternion::AngleAxis(c.deg, c.axis) * c.v, c.expected)) << c.deg;
}

TEST(QuaternionConventions, EulerAppliesRollThenPitchThenYaw) {
    struct Case {
        // The euler components are pitch about x, yaw about y and roll about z. Rows with two or
        // three nonzero angles are the ones that would fail if the order of application changed.
        Vector3 euler, v, expected;
    } cases[] = {
        {{0, 90, 0}, Vector3::forward(), Vector3::right()},
        {{90, 0, 0}, Vector3::forward(), Vector3::down()},
        {{90, 90, 0}, Vector3::forward(), Vector3::down()},
        {{90, 90, 0}, Vector3::up(), Vector3::right()},      // up -> forward (pitch) -> right (yaw)
        {{0, 90, 90}, Vector3::up(), Vector3::forward()},    // up -> left (roll) -> forward (yaw)
        {{90, 0, 90}, Vector3::right(), Vector3::forward()}, // right -> up (roll) -> forward (pitch)
        {{90, 90, 90}, Vector3::right(), Vector3::right()},  // right -> up -> forward -> right
    };
    for (const Case& c : cases)
        EXPECT_TRUE(VecNear(Quaternion::Euler(c.euler) * c.v, c.expected)) << c.euler.x << "," << c.euler.y << "," << c.euler.z;

    for (Vector3 e : {Vector3{10, 20, 30}, Vector3{-70, 200, 15}, Vector3{33, -140, 275}}) {
        // In a quaternion product the rightmost factor acts on the vector first, so this reads as
        // roll, then pitch, then yaw. The angles are not multiples of 90, which keeps a wrong
        // order from matching by symmetry.
        Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::up()) * Quaternion::AngleAxis(e.x, Vector3::right()) *
                              Quaternion::AngleAxis(e.z, Vector3::forward());
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), composed));
    }
}

TEST(QuaternionEuler, EulerAnglesRoundTripsIntoZeroTo360) {
    struct Case {
        Vector3 in, expected;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-30, 200, -45}, {330, 200, 315}},
        {{45, -90, 0}, {45, 270, 0}},
        {{0, 180, 0}, {0, 180, 0}},
        {{0, 0, 180}, {0, 0, 180}},
        {{89, 45, 10}, {89, 45, 10}},
        {{-89, 300, 170}, {271, 300, 170}},
        {{60, 720 + 15, -360 - 5}, {60, 15, 355}},
        {{0.01f, 0.02f, 0.03f}, {0.01f, 0.02f, 0.03f}},
    };
    for (const Case& c : cases) {
        // Inputs outside the range come back in their wrapped form: yaw 735 becomes 15, roll -365
        // becomes 355 and pitch -30 becomes 330.
        Vector3 got = Quaternion::Euler(c.in).EulerAngles();
        for (int i = 0; i < 3; ++i) {
            // The range needs its own check because AnglesNear cannot tell 0 from 360. The upper
            // bound is strict, so a full turn must be reported as 0.
            EXPECT_GE(got[i], 0.0f);
            EXPECT_LT(got[i], 360.0f);
        }
        EXPECT_TRUE(AnglesNear(got, c.expected, 2e-3f)) << c.in.x << "," << c.in.y << "," << c.in.z;
    }
}

TEST(QuaternionEuler, StraightUpOrDownFoldsRollIntoYaw) {
    // At a pitch of 90 or -90, yaw and roll turn about the same vertical line, so only their
    // combination can be recovered. For {90, 30, 20} that is yaw 30 - 20 = 10 with roll 0; for
    // {-90, 30, 20} it is 30 + 20 = 50.
    for (Vector3 e : {Vector3{90, 30, 20}, Vector3{-90, 30, 20}, Vector3{90, 0, 0}}) {
        Quaternion q = Quaternion::Euler(e);
        Vector3 got = q.EulerAngles();
        EXPECT_NEAR(Mathf::DeltaAngle(got.x, e.x), 0.0f, 1e-2f);
        EXPECT_EQ(got.z, 0.0f);
        // This is what ties the folded yaw down: pitch and roll are already fixed, so only the
        // right yaw rebuilds the same orientation.
        EXPECT_TRUE(SameRotation(Quaternion::Euler(got), q, 1e-4f));
    }
}

// ---- LookRotation / FromToRotation -------------------------------------------------------------

TEST(QuaternionLookRotation, KnownDirections) {
    struct Case {
        // The length of forward does not matter, as the {-3, 0, 0} row shows. Roll is negative
        // when up leans to the right, since positive roll tips it to the left.
        Vector3 forward, up, euler;
    } cases[] = {
        {{0, 0, 1}, Vector3::up(), {0, 0, 0}},
        {{1, 0, 0}, Vector3::up(), {0, 90, 0}},
        {{0, 0, -1}, Vector3::up(), {0, 180, 0}},
        {{-3, 0, 0}, Vector3::up(), {0, 270, 0}},
        {{0, -1, 1}, Vector3::up(), {45, 0, 0}},        // looking 45 down
        {{1, 1, 0}, Vector3::up(), {-45, 90, 0}},       // facing +x, tilted 45 up
        {{0, 0, 1}, Vector3::right(), {0, 0, -90}},     // rolled so that up points right
        {{0, 0, 1}, {1, 1, 0}, {0, 0, -45}},            // up only needs to be roughly up
    };
    for (const Case& c : cases) {
        Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        EXPECT_TRUE(SameRotation(q, Quaternion::Euler(c.euler))) << c.euler.x << "," << c.euler.y << "," << c.euler.z;
        // Comparing the angles themselves works here because no row has a pitch of 90 or -90,
        // where yaw and roll would be ambiguous.
        EXPECT_TRUE(AnglesNear(q.EulerAngles(), c.euler));
    }
}

TEST(QuaternionLookRotation, ForwardIsExactAndUpStaysOnTheUpSide) {
    for (Vector3 f : {Vector3{1, 2, 3}, Vector3{-4, 0.5f, -0.1f}, Vector3{0.01f, -1, 0.02f}}) {
        Vector3 up{0.2f, 1, -0.3f};
        Quaternion q = Quaternion::LookRotation(f, up);
        // Forward takes priority: it must match the request, while up is only a hint that gets
        // bent to be perpendicular to it.
        EXPECT_TRUE(VecNear(q * Vector3::forward(), f.Normalized()));
        Vector3 newUp = q * Vector3::up();
        EXPECT_NEAR(Vector3::Dot(newUp, f), 0.0f, 1e-5f);                           // perpendicular to forward
        EXPECT_NEAR(Vector3::Dot(newUp, Vector3::Cross(up, f)), 0.0f, 1e-5f);       // in the forward/up plane
        // The two checks above would also accept the opposite vector, so this one rules out an
        // upside-down result.
        EXPECT_GT(Vector3::Dot(newUp, up), 0.0f);
    }
}

TEST(QuaternionLookRotation, DegenerateInputs) {
    // A zero forward gives no direction to face, so the result is the identity.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
    // Forward parallel to up: still faces forward, with the yaw of the shortest turn.
    Quaternion lookUp = Quaternion::LookRotation(Vector3::up());
    EXPECT_TRUE(VecNear(lookUp * Vector3::forward(), Vector3::up()));
    // Facing up leaves the turn about the vertical open. The shortest turn from +z to +y is a pure
    // pitch of -90, and this check fixes that choice.
    EXPECT_TRUE(SameRotation(lookUp, Quaternion::Euler(-90, 0, 0)));
    Quaternion lookDown = Quaternion::LookRotation({0, -2, 0});
    EXPECT_TRUE(SameRotation(lookDown, Quaternion::Euler(90, 0, 0)));
    // A zero up behaves the same way.
    EXPECT_TRUE(VecNear(Quaternion::LookRotation({1, 0, 0}, Vector3::zero()) * Vector3::forward(), Vector3::right()));
}

TEST(QuaternionFromToRotation, MapsFromOntoToByTheShortestTurn) {
    struct Case {
        Vector3 from, to;
    } cases[] = {
        {Vector3::up(), Vector3::forward()},
        {Vector3::forward(), Vector3::right()},
        {Vector3::right(), Vector3::up()},
        {{1, 2, 3}, {-2, 0.5f, 1}},
        {{0, 0, 1}, {1e-4f, 0, -1}},      // almost opposite
        {{3, 0, 0}, {3, 1e-4f, 0}},       // almost equal
    };
    for (const Case& c : cases) {
        Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        // Both sides are normalised because a rotation keeps length, while from and to may differ
        // in length.
        EXPECT_TRUE(VecNear(q * c.from.Normalized(), c.to.Normalized()));
        // Mapping from onto to is not enough, since an extra twist about to would pass as well.
        // Requiring the turn to equal the angle between the vectors leaves only the shortest one.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), q), Vector3::Angle(c.from, c.to), 1e-3f);
    }
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(Vector3::forward(), Vector3::right()),
                             Quaternion::AngleAxis(90, Vector3::up())));
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(Vector3::up(), Vector3::forward()), Quaternion::Euler(90, 0, 0)));
}

TEST(QuaternionFromToRotation, OppositeAndZeroVectors) {
    // forward -> back is a pure turn about up.
    Quaternion q = Quaternion::FromToRotation(Vector3::forward(), Vector3::back());
    // For opposite vectors any perpendicular axis gives a valid half turn, so this fixes the
    // choice of up for forward to back.
    EXPECT_TRUE(SameRotation(q, Quaternion::AngleAxis(180, Vector3::up())));
    // The list includes up itself, which cannot serve as its own perpendicular axis, so another
    // axis has to be found for it.
    for (Vector3 v : {Vector3::up(), Vector3{1, 1, 0}, Vector3{-2, 0.3f, 5}, Vector3::right()}) {
        Quaternion o = Quaternion::FromToRotation(v, -v);
        EXPECT_TRUE(VecNear(o * v, -v, 1e-4f));
        EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), o), 180.0f, 1e-3f);
    }
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity());
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::up(), Vector3::up()), Quaternion::identity());
}

// ---- Interpolation and angles ------------------------------------------------------------------

TEST(QuaternionRotateTowards, StepsByAtMostTheLimitAndLandsExactly) {
    Quaternion from = Quaternion::identity(), to = Quaternion::Euler(0, 90, 0);
    Quaternion partial = Quaternion::RotateTowards(from, to, 30);
    EXPECT_TRUE(SameRotation(partial, Quaternion::Euler(0, 30, 0)));
    EXPECT_EQ(Quaternion::RotateTowards(from, to, 120), to);  // overshoot lands exactly on the target
    EXPECT_EQ(Quaternion::RotateTowards(from, to, 90), to);
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 0), from));
    // Takes the short way across 0/360.
    Quaternion wrapped = Quaternion::RotateTowards(Quaternion::Euler(0, 350, 0), Quaternion::Euler(0, 10, 0), 5);
    // From 350 to 10 is 20 degrees through 0, so a 5 degree step gives 355. The long way round
    // would have given 345.
    EXPECT_TRUE(SameRotation(wrapped, Quaternion::Euler(0, 355, 0)));
    // Repeated steps converge on the target like a turret turning at a fixed rate.
    Quaternion aim = Quaternion::Euler(20, 100, 0), q = Quaternion::identity();
    int steps = 0;
    // The loop ends only when q compares equal to aim, so it relies on the last step returning the
    // target rather than something close to it. The cap keeps a failure from hanging the run.
    while (q != aim && steps < 100) {
        q = Quaternion::RotateTowards(q, aim, 10);
        ++steps;
    }
    EXPECT_EQ(q, aim);
    // The turn to aim is about 101.5 degrees, so ten full steps and one shorter one make 11.
    EXPECT_EQ(steps, int(std::ceil(Quaternion::Angle(Quaternion::identity(), aim) / 10)));
}

TEST(QuaternionSlerp, InterpolatesAlongTheShortArc) {
    Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 22.5f, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2.0f), b));   // clamped
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, -1.0f), a));
    // Without clamping, t = 2 carries on along the same arc and doubles the 90 degree turn to 180.
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0)));
    // -b is the same rotation as b: still the 45 degree midpoint, not the long way round.
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 45, 0)));
    // The midpoint lies across the wrap at 0. Averaging the yaw numbers would give 180, the
    // opposite heading.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(Quaternion::Euler(0, 350, 0), Quaternion::Euler(0, 10, 0), 0.5f),
                             Quaternion::identity()));
    // Nearly equal rotations still give a unit result between them.
    Quaternion c = Quaternion::Euler(0, 0.001f, 0);
    Quaternion m = Quaternion::Slerp(a, c, 0.5f);
    EXPECT_NEAR(Quaternion::Dot(m, m), 1.0f, 1e-6f);
    // Half of 0.001 degrees moves a basis vector by about 8.7e-6, which the default tolerance of
    // 1e-5 would not notice. At 1e-6 the midpoint can be told from both ends.
    EXPECT_TRUE(SameRotation(m, Quaternion::Euler(0, 0.0005f, 0), 1e-6f));
}

TEST(QuaternionLerp, IsNormalisedAndShortArc) {
    Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
    Quaternion m = Quaternion::Lerp(a, b, 0.5f);
    // The straight blend of these two quaternions has a squared length of about 0.854, so this
    // fails if the result is not rescaled.
    EXPECT_NEAR(Quaternion::Dot(m, m), 1.0f, 1e-6f);
    // The midpoint agrees with Slerp by symmetry. At other values of t strictly between 0 and 1 a
    // normalised blend of these two gives a somewhat different angle, so do not copy the Slerp
    // quarter-way case here.
    EXPECT_TRUE(SameRotation(m, Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 5.0f), b));
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, negB, 0.5f), Quaternion::Euler(0, 45, 0)));
}

TEST(QuaternionAngle, IsTheTurnBetweenTwoRotations) {
    Quaternion y90 = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), y90), 90.0f, 1e-4f);
    // Turning 270 one way is the same as turning 90 the other way, and Angle reports the smaller
    // of the two.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::AngleAxis(270, Vector3::up())), 90.0f, 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 30, 0), Quaternion::Euler(0, 100, 0)), 70.0f, 1e-4f);
    // Negating all four components leaves the rotation unchanged, so the angle between the two
    // must be 0, not 360.
    EXPECT_NEAR(Quaternion::Angle(y90, Quaternion{-y90.x, -y90.y, -y90.z, -y90.w}), 0.0f, 1e-6f);
    // Small angles keep their precision (acos of the dot product would read 0 here).
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0.01f, 0, 0)), 0.01f, 1e-5f);
}

TEST(QuaternionToAngleAxis, RecoversAngleAndUnitAxis) {
    float deg;
    Vector3 axis;
    Quaternion::AngleAxis(73, {1, 2, 3}).ToAngleAxis(deg, axis);
    EXPECT_NEAR(deg, 73.0f, 1e-4f);
    EXPECT_TRUE(VecNear(axis, Vector3{1, 2, 3}.Normalized()));
    Quaternion::identity().ToAngleAxis(deg, axis);
    EXPECT_EQ(deg, 0.0f);
    // The identity has no axis of its own, yet callers still get a unit vector they can pass on
    // without a special case.
    EXPECT_NEAR(axis.Magnitude(), 1.0f, 1e-6f);
}

TEST(QuaternionNormalize, UnitOrIdentity) {
    // The length is the square root of 8, so this scales to (0, 0.7071, 0, 0.7071): the sine and
    // cosine of 45, half of a 90 degree yaw.
    Quaternion n = Quaternion::Normalize({0, 2, 0, 2});
    EXPECT_NEAR(Quaternion::Dot(n, n), 1.0f, 1e-6f);
    EXPECT_TRUE(SameRotation(n, Quaternion::Euler(0, 90, 0)));
    // Four zeros have no length to divide by, so the identity stands in for the result.
    EXPECT_EQ(Quaternion::Normalize({0, 0, 0, 0}), Quaternion::identity());
}

// ---- Vector3 -----------------------------------------------------------------------------------

TEST(Vector3Angles, UnsignedAngle) {
    EXPECT_NEAR(Vector3::Angle(Vector3::forward(), Vector3::right()), 90.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {-3, 0, 0}), 180.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Angle({1, 1, 0}, {5, 0, 0}), 45.0f, 1e-5f);
    // The cosine of an angle this small rounds to 1 in float, so a method based on acos alone
    // would return 0 and miss this tight tolerance.
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {1, 1e-4f, 0}), 1e-4f * Mathf::Rad2Deg, 1e-7f);
    // A zero vector on either side has no direction, and the answer is exactly 0 rather than NaN.
    EXPECT_EQ(Vector3::Angle(Vector3::zero(), Vector3::up()), 0.0f);
    EXPECT_EQ(Vector3::Angle(Vector3::up(), Vector3::zero()), 0.0f);
}

TEST(Vector3Angles, SignedAngleTakesItsSignFromTheAxis) {
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f, 1e-5f);
    // Swapping the two vectors flips the sign, and so does reversing the axis in the next check.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::right(), Vector3::forward(), Vector3::up()), -90.0f, 1e-5f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::down()), -90.0f, 1e-5f);
    // Agrees with the rotation convention: turning by SignedAngle about the axis reaches the target.
    Vector3 to{-1, 0, -1};
    float a = Vector3::SignedAngle(Vector3::forward(), to, Vector3::up());
    // The target lies behind and to the left, a heading of 225, which is reported as -135 because
    // the shorter turn is taken.
    EXPECT_NEAR(a, -135.0f, 1e-4f);
    EXPECT_TRUE(VecNear(Quaternion::AngleAxis(a, Vector3::up()) * Vector3::forward(), to.Normalized()));
}

TEST(Vector3Ops, LerpMoveTowardsAndClamp) {
    Vector3 a{0, 0, 0}, b{10, -20, 4};
    EXPECT_EQ(Vector3::Lerp(a, b, 0.5f), (Vector3{5, -10, 2}));
    EXPECT_EQ(Vector3::Lerp(a, b, 2.0f), b);
    EXPECT_EQ(Vector3::Lerp(a, b, -1.0f), a);
    // Unclamped interpolation runs past b, here to twice its distance from a.
    EXPECT_EQ(Vector3::LerpUnclamped(a, b, 2.0f), (Vector3{20, -40, 8}));

    Vector3 target{3, 4, 0};
    // The target is 5 units away, so one unit along the way is (3/5, 4/5, 0).
    EXPECT_TRUE(VecNear(Vector3::MoveTowards(a, target, 1), {0.6f, 0.8f, 0}));
    // A step equal to the remaining distance already arrives, and a longer one does not pass the
    // target.
    EXPECT_EQ(Vector3::MoveTowards(a, target, 5), target);
    EXPECT_EQ(Vector3::MoveTowards(a, target, 100), target);
    // Start and target coincide, so there is no direction to divide out and the point stays where
    // it is.
    EXPECT_EQ(Vector3::MoveTowards(target, target, 1), target);

    // The length of 50 exceeds the limit of 5, so the vector shrinks by a factor of 10 and keeps
    // its direction. The next case is shorter than the limit and comes back unchanged.
    EXPECT_TRUE(VecNear(Vector3::ClampMagnitude({30, 40, 0}, 5), {3, 4, 0}));
    EXPECT_EQ(Vector3::ClampMagnitude({1, 1, 0}, 5), (Vector3{1, 1, 0}));

    EXPECT_EQ(Vector3::Min({1, 5, -2}, {3, -1, -2}), (Vector3{1, -1, -2}));
    EXPECT_EQ(Vector3::Max({1, 5, -2}, {3, -1, -2}), (Vector3{3, 5, -2}));

    // A vector this short counts as having no direction: the result is zero, not (1, 0, 0).
    EXPECT_EQ(Vector3(1e-6f, 0, 0).Normalized(), Vector3::zero());
    EXPECT_TRUE(VecNear(Vector3(0, 0, 7).Normalized(), Vector3::forward()));
}

TEST(Vector3Ops, ProjectAndProjectOnPlane) {
    Vector3 v{3, 4, 5};
    EXPECT_TRUE(VecNear(Vector3::Project(v, {0, 2, 0}), {0, 4, 0}));  // normal need not be unit
    // The dot product is 7 and the squared length of the normal is 2, so the projection is 3.5
    // times (1, 1, 0).
    EXPECT_TRUE(VecNear(Vector3::Project(v, {1, 1, 0}), {3.5f, 3.5f, 0}));
    // A zero normal would mean dividing by a squared length of 0; the projection is zero instead.
    EXPECT_EQ(Vector3::Project(v, Vector3::zero()), Vector3::zero());
    EXPECT_TRUE(VecNear(Vector3::ProjectOnPlane(v, Vector3::up() * 3), {3, 0, 5}));
    Vector3 onPlane = Vector3::ProjectOnPlane(v, {1, 1, 1});
    EXPECT_NEAR(Vector3::Dot(onPlane, {1, 1, 1}), 0.0f, 1e-5f);
}

// ---- Mathf -------------------------------------------------------------------------------------

TEST(MathfAngles, WrapAndShortestDifference) {
    struct Case {
        // Delta is the signed turn from current to target, above -180 and up to 180 inclusive.
        // That is why 0 to -180 gives +180, while 0 to 181 goes the other way as -179.
        float current, target, delta;
    } cases[] = {
        {0, 90, 90}, {10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {0, -180, 180}, {720, 30, 30}, {-90, 90, 180},
        {0, 181, -179},
    };
    for (const Case& c : cases) EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.delta, 1e-4f) << c.current << "->" << c.target;

    // The result is the start plus part of the shortest turn and is not wrapped: 350 + 20 * 0.5 =
    // 360, not 0.
    EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);
    EXPECT_NEAR(Mathf::LerpAngle(10, 350, 0.25f), 5.0f, 1e-4f);
    EXPECT_NEAR(Mathf::LerpAngle(10, 350, 3.0f), -10.0f, 1e-4f);  // t clamped
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f, 1e-4f);
    // Once the target is within reach it is returned as it was passed in, so this is 10 and not
    // 370.
    EXPECT_EQ(Mathf::MoveTowardsAngle(350, 10, 30), 10.0f);
    EXPECT_NEAR(Mathf::MoveTowardsAngle(10, 350, 5), 5.0f, 1e-4f);
}

TEST(MathfScalars, TableOfKnownValues) {
    EXPECT_EQ(Mathf::Repeat(7, 3), 1.0f);
    // Repeat wraps negative input upward, unlike fmod, which would return -1. The length itself
    // wraps to 0, as the next check shows.
    EXPECT_EQ(Mathf::Repeat(-1, 3), 2.0f);
    EXPECT_EQ(Mathf::Repeat(3, 3), 0.0f);
    EXPECT_EQ(Mathf::PingPong(0.5f, 2), 0.5f);
    // With a length of 2 the value rises from 0 to 2 and falls back by 4, so 3 is on the way down
    // at 1, and 5 is on the way up again at 1.
    EXPECT_EQ(Mathf::PingPong(3, 2), 1.0f);
    EXPECT_EQ(Mathf::PingPong(4, 2), 0.0f);
    EXPECT_EQ(Mathf::PingPong(5, 2), 1.0f);
    EXPECT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
    EXPECT_EQ(Mathf::InverseLerp(10, 20, 30), 1.0f);
    // The bounds may run downwards: (12 - 20) / (10 - 20) = 0.8.
    EXPECT_EQ(Mathf::InverseLerp(20, 10, 12), 0.8f);
    // Equal bounds would divide zero by zero; the result is 0.
    EXPECT_EQ(Mathf::InverseLerp(5, 5, 5), 0.0f);
    EXPECT_EQ(Mathf::Lerp(2, 4, 1.5f), 4.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(2, 4, 1.5f), 5.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, -10, 3), -3.0f);
    EXPECT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
    // Zero counts as positive, so Sign never yields 0 in these cases.
    EXPECT_EQ(Mathf::Sign(0), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.001f), -1.0f);
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Clamp(-0.5f, 0.0f, 1.0f), 0.0f);
    // Halves round to the even neighbour, so 2.5 gives 2 while 3.5 gives 4.
    EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
    EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
    EXPECT_EQ(Mathf::RoundToInt(-2.5f), -2);
    // Flooring goes towards negative infinity, where a plain cast to int would give 0.
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    // The accepted gap grows with the size of the values: 0.0001 passes at 1000, while 1e-6 is too
    // much next to 0.
    EXPECT_TRUE(Mathf::Approximately(1000.0f, 1000.0001f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-6f));
}

// Runs SmoothDamp for `seconds` at a fixed step and returns the value, tracking the peak.
float RunSmoothDamp(float from, float to, float smoothTime, float maxSpeed, float dt, float seconds, float* peak,
                    float* fastest) {
    // The velocity is passed by reference and must survive from step to step, since SmoothDamp
    // keeps its motion state there.
    float v = from, vel = 0;
    *peak = from;
    *fastest = 0;
    // Rounding keeps the step count right when the float division lands just below a whole number,
    // such as 0.3 s at 60 steps per second, which should be 18.
    for (int i = 0; i < int(std::lround(seconds / dt)); ++i) {
        float next = Mathf::SmoothDamp(v, to, vel, smoothTime, maxSpeed, dt);
        *fastest = std::max(*fastest, std::fabs(next - v) / dt);
        v = next;
        *peak = std::max(*peak, v);
    }
    return v;
}

TEST(MathfSmoothDamp, SettlesWithoutOvershootAtAnyFrameRate) {
    float peak, fastest;
    // The expected 5.9 agrees with a critically damped response at rate 2 / smoothTime: after one
    // smooth time it has covered 1 - 3 * exp(-2), or about 0.594, of the 10 units.
    float at60 = RunSmoothDamp(0, 10, 0.3f, Mathf::Infinity, 1 / 60.0f, 0.3f, &peak, &fastest);
    float at20 = RunSmoothDamp(0, 10, 0.3f, Mathf::Infinity, 1 / 20.0f, 0.3f, &peak, &fastest);
    // After one smooth time a critically damped spring has covered about 60% of the way.
    EXPECT_NEAR(at60, 5.9f, 0.3f);
    EXPECT_NEAR(at20, at60, 0.3f);  // frame rate barely matters
    // Every run overwrites peak and fastest, so the check on peak must follow the run it is meant
    // for.
    float settled = RunSmoothDamp(0, 10, 0.3f, Mathf::Infinity, 1 / 60.0f, 5.0f, &peak, &fastest);
    EXPECT_NEAR(settled, 10.0f, 1e-3f);
    EXPECT_LE(peak, 10.0f);
    // Huge steps do not overshoot either.
    RunSmoothDamp(0, 10, 0.05f, Mathf::Infinity, 0.5f, 5.0f, &peak, &fastest);
    EXPECT_LE(peak, 10.0f);
    // A step that would carry past the target stops on it, at rest, and stays there.
    float vel = 1000;
    // At 1000 units per second a step of 0.1 s could cover far more than the 10 units left, which
    // forces the overshoot handling.
    EXPECT_EQ(Mathf::SmoothDamp(0, 10, vel, 1.0f, Mathf::Infinity, 0.1f), 10.0f);
    // Leftover velocity would push the value off the target in the next call.
    EXPECT_EQ(vel, 0.0f);
    EXPECT_EQ(Mathf::SmoothDamp(10, 10, vel, 1.0f, Mathf::Infinity, 0.1f), 10.0f);
}

TEST(MathfSmoothDamp, RespectsMaxSpeed) {
    float peak, fastest;
    // At 4 units per second, 3 seconds cover at most about 12 of the 100 units, so the target
    // stays far away and the limit remains in force.
    RunSmoothDamp(0, 100, 0.5f, 4.0f, 1 / 60.0f, 3.0f, &peak, &fastest);
    EXPECT_LE(fastest, 4.0f * 1.01f);
    // The lower bound shows that the limit is nearly reached, so a motion that is merely slow
    // would not pass.
    EXPECT_GT(fastest, 3.5f);
}

// ---- Color -------------------------------------------------------------------------------------

TEST(ColorTest, DefaultsConstantsAndOperators) {
    EXPECT_EQ(Color(), Color(0, 0, 0, 1));
    EXPECT_EQ(Color(0.2f, 0.4f, 0.6f).a, 1.0f);
    EXPECT_EQ(Color::clear().a, 0.0f);
    EXPECT_EQ(Color::gray(), Color::grey());
    EXPECT_EQ(Color::white() * Color::red(), Color::red());
    // Arithmetic covers alpha too and does not clamp, so doubling gives an alpha of 2 and
    // subtracting two opaque colours gives 0.
    EXPECT_EQ(Color(0.5f, 0.5f, 0.5f, 1) * 2.0f, (Color{1, 1, 1, 2}));
    EXPECT_EQ(Color::red() + Color::green(), (Color{1, 1, 0, 2}));
    EXPECT_EQ(Color::white() - Color::red(), (Color{0, 1, 1, 0}));
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.5f), (Color{0.5f, 0.5f, 0.5f, 1}));
    // Lerp clamps t to the range 0 to 1, so 3 yields the end colour and -1 below yields the start
    // colour.
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 3.0f), Color::white());
    EXPECT_EQ(Color::Lerp(Color::clear(), Color::white(), -1.0f), Color::clear());
}

}  // namespace
