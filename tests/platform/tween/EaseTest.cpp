/*
 * Checks the easing curves as plain functions of a fraction t, then their conversion to and from
 * JSON by name. The curve tests pin exact end values, clamping, hand-computed points and the
 * midpoint of the two-part bounce. The codec test passes stub contexts to the read and write
 * calls.
 */
#include <gtest/gtest.h>

#include "platform/core/ReflectionCodecs.h"
#include "platform/tween/Ease.h"

using namespace platform;

namespace {
const Ease kAll[] = {Ease::Linear,   Ease::InQuad,    Ease::OutQuad,    Ease::InOutQuad,
                     Ease::InBounce, Ease::OutBounce, Ease::InOutBounce};

// An ease holds no object reference, so the callback for references can do nothing here.
struct NoRefs : ReadContext {
    NoRefs() : ReadContext("test.json") {}
    void ResolveLater(RefBase&, const Json&, const TypeInfo&) override {}
};
struct NoWrite : WriteContext {
    Json RefToJson(const Object*) override { return nullptr; }
};
}  // namespace

TEST(EaseTest, EveryEaseStartsAtZeroEndsAtOneAndClampsOutside) {
    for (Ease e : kAll) {
        SCOPED_TRACE(EaseName(e));
        EXPECT_EQ(EaseValue(e, 0), 0);
        EXPECT_EQ(EaseValue(e, 1), 1);
        EXPECT_EQ(EaseValue(e, -0.5f), 0);
        EXPECT_EQ(EaseValue(e, 2), 1);
        // Close to the ends the curve is close to the end values (no jump at either end).
        EXPECT_NEAR(EaseValue(e, 1e-4f), 0, 1e-3);
        // A bounce curve could return exactly 1 at t = 1 and still jump just before it; this
        // catches such a step.
        EXPECT_NEAR(EaseValue(e, 1 - 1e-4f), 1, 1e-3);
    }
}

TEST(EaseTest, KnownPoints) {
    struct Case {
        Ease ease;
        float t, expected;
    } cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.2f, 0.36f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        // Bounce: lands at 1 at t = 1/2.75, then rebounds to 0.75 halfway to the next landing.
        {Ease::OutBounce, 1 / 2.75f, 1.0f},
        {Ease::OutBounce, 1.5f / 2.75f, 0.75f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        // InOutBounce: InBounce squeezed into the first half, OutBounce into the second, meeting at 0.5.
        {Ease::InOutBounce, 0.5f, 0.5f},
        {Ease::InOutBounce, 0.25f, 0.1171875f},
        {Ease::InOutBounce, 0.75f, 0.8828125f},
    };
    // The bounce rows derive from one another: InBounce(0.5) = 1 - 0.765625 = 0.234375,
    // InOutBounce(0.25) is half of that, 0.1171875, and InOutBounce(0.75) = 0.5 + 0.765625 / 2 =
    // 0.8828125.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EaseName(c.ease)) + " at " + std::to_string(c.t));
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5);
    }
}

TEST(EaseTest, InOutBounceIsContinuousAtTheMidpoint) {
    EXPECT_NEAR(EaseValue(Ease::InOutBounce, 0.5f - 1e-4f), 0.5f, 1e-3);
    EXPECT_NEAR(EaseValue(Ease::InOutBounce, 0.5f + 1e-4f), 0.5f, 1e-3);
}

TEST(EaseTest, FieldsReadAndWriteEasesByName) {
    NoRefs c;
    NoWrite w;
    Ease e = Ease::Linear;
    FieldCodec<Ease>::Read(e, Json("InOutBounce"), c);
    EXPECT_EQ(e, Ease::InOutBounce);
    EXPECT_EQ(FieldCodec<Ease>::Write(Ease::OutQuad, w), Json("OutQuad"));
    // An unknown name must throw AssetError instead of falling back to some default ease.
    EXPECT_THROW(FieldCodec<Ease>::Read(e, Json("Bouncy"), c), AssetError);
    EXPECT_FALSE(IsValidEase(static_cast<Ease>(7)));
}
