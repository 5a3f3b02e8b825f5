#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Random.h"

namespace {

using platform::Random;
using platform::Vector3;

// A mixed sequence of draws, as game code would make them.
std::vector<float> Draws(uint32_t seed) {
    Random::Seed(seed);
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
        out.push_back(Random::Value());
        out.push_back(float(Random::Range(-5, 17)));
        out.push_back(Random::Range(-2.5f, 8.0f));
        Vector3 p = Random::InsideUnitSphere();
        out.push_back(p.x + 3 * p.y + 7 * p.z);
    }
    return out;
}

TEST(RandomTest, SameSeedSameSequence) {
    std::vector<float> a = Draws(1234);
    EXPECT_EQ(Random::CurrentSeed(), 1234u);
    EXPECT_EQ(Draws(1234), a);
    EXPECT_NE(Draws(1235), a);
    // Reseeding in the middle restarts the sequence.
    Random::Seed(99);
    float first = Random::Value();
    Random::Value();
    Random::Seed(99);
    EXPECT_EQ(Random::Value(), first);
}

// One row per range: every draw lies where the convention puts it (an integer range [lo, hi) gives lo
// when hi <= lo; a float range [a, b] includes both ends, in either order), and the draws spread evenly
// over `buckets` equal parts of it.
struct RangeCase {
    bool integer;
    double lo, hi;
    double min, max;  // the smallest and the largest value a draw may take
    int buckets;
};

TEST(RandomTest, RangesStayInsideAndAreUniform) {
    const RangeCase cases[] = {
        {true, -3, 4, -3, 3, 7},     // the upper end is excluded, every other value comes up
        {true, 0, 6, 0, 5, 6},
        {true, 10, 11, 10, 10, 1},   // a span of one: always the lower end
        {true, 5, 5, 5, 5, 1},       // empty and reversed spans give the lower end
        {true, 5, -20, 5, 5, 1},
        {false, 2, 7, 2, 7, 10},
        {false, 1, -1, -1, 1, 4},    // reversed bounds draw from the same interval
        {false, 3.5, 3.5, 3.5, 3.5, 1},
    };
    Random::Seed(11);
    const int n = 60000;
    for (const RangeCase& c : cases) {
        SCOPED_TRACE((c.integer ? "int [" : "float [") + std::to_string(c.lo) + ", " + std::to_string(c.hi) + "]");
        std::vector<int> counts(c.buckets);
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            double v = c.integer ? Random::Range(int(c.lo), int(c.hi)) : Random::Range(float(c.lo), float(c.hi));
            ASSERT_GE(v, c.min);
            ASSERT_LE(v, c.max);
            sum += v;
            const double span = c.integer ? c.max - c.min + 1 : c.max - c.min;
            const int b = span > 0 ? std::min(c.buckets - 1, int((v - c.min) / span * c.buckets)) : 0;
            ++counts[b];
        }
        EXPECT_NEAR(sum / n, (c.min + c.max) / 2, 0.02 * std::max(1.0, c.max - c.min));
        // Within about 4.4 standard deviations of an even spread.
        const double p = 1.0 / c.buckets, sigma = std::sqrt(n * p * (1 - p));
        for (int count : counts) EXPECT_NEAR(count, n * p, 4.4 * sigma + 1);
    }
}

TEST(RandomTest, IntRangeWithHugeSpan) {
    Random::Seed(3);
    bool negative = false, positive = false;
    for (int i = 0; i < 1000; ++i) {
        int v = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
    // A span of 3 * 2^30 does not divide 2^32: folding raw draws onto it would make the lowest
    // 2^30 values twice as likely (1/2 instead of 1/3 of the draws).
    int low = 0;
    const int n = 30000;
    for (int i = 0; i < n; ++i) low += Random::Range(INT_MIN, 1 << 30) < INT_MIN + (1 << 30);
    EXPECT_NEAR(double(low) / n, 1.0 / 3, 0.015);
}

TEST(RandomTest, FloatRangeReachesBothEnds) {
    // Each end has a chance of 1 in 2^24 + 1 per draw; with this seed both come up within the cap.
    Random::Seed(2024);
    const float a = -1.3f, b = 2.9f;  // a + (b - a) rounds to just below b in float
    bool low = false, high = false;
    for (long i = 0; i < 400'000'000L && !(low && high); ++i) {
        float v = Random::Range(a, b);
        low |= v == a;
        high |= v == b;
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
}

TEST(RandomTest, ValueCoversZeroToOne) {
    Random::Seed(8);
    float lo = 1, hi = 0;
    for (int i = 0; i < 100000; ++i) {
        float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, 1e-3f);
    EXPECT_GT(hi, 1 - 1e-3f);
}

TEST(RandomTest, SpherePointsAreUniform) {
    Random::Seed(21);
    const int n = 40000;
    int innerHalf = 0;
    Vector3 mean;
    for (int i = 0; i < n; ++i) {
        Vector3 p = Random::InsideUnitSphere();
        ASSERT_LE(p.SqrMagnitude(), 1.0f);
        innerHalf += p.Magnitude() < 0.5f;
        mean += p;
    }
    EXPECT_NEAR(double(innerHalf) / n, 1.0 / 8, 0.01);  // volume fraction of the inner half radius
    EXPECT_LT((mean / float(n)).Magnitude(), 0.02f);

    Vector3 dirMean;
    int upperCap = 0;
    for (int i = 0; i < n; ++i) {
        Vector3 d = Random::OnUnitSphere();
        ASSERT_NEAR(d.Magnitude(), 1.0f, 1e-5f);
        dirMean += d;
        upperCap += d.y > 0.5f;
    }
    EXPECT_LT((dirMean / float(n)).Magnitude(), 0.02f);
    EXPECT_NEAR(double(upperCap) / n, 0.25, 0.01);  // a cap above height h holds (1 - h) / 2 of the sphere

    int innerCircle = 0;
    for (int i = 0; i < n; ++i) {
        Vector3 p = Random::InsideUnitCircle();
        ASSERT_EQ(p.z, 0.0f);
        ASSERT_LE(p.x * p.x + p.y * p.y, 1.0f);
        innerCircle += p.x * p.x + p.y * p.y < 0.25f;
    }
    EXPECT_NEAR(double(innerCircle) / n, 0.25, 0.012);
}

}  // namespace
