/*
 * Gives the animation tests an event receiver, a log capture and comparisons that report failures
 * in readable degrees and coordinates. LogCapture hooks into the global log on construction and
 * unhooks on destruction, so warnings and errors logged between the two land in its lists, which
 * Count then searches. Curve turns Euler keys into the quaternion keys a clip holds.
 */
#include "tests/platform/animation/AnimationTestSupport.h"

#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"

using namespace platform;

namespace animtest {

PLATFORM_DEFINE_TYPE(EventReceiver)
void EventReceiver::Reflect(TypeBuilder<EventReceiver>& t) {
    // Animation events find methods by these names, so a clip's functionName must match one of
    // them.
    t.Method("FootStep", &EventReceiver::FootStep).Method("Hit", &EventReceiver::Hit).Method("Land", &EventReceiver::Land)
        .Method("Trip", &EventReceiver::Trip);
}

LogCapture::LogCapture() {
    Log::SetStderr(false);
    // The sink captures this, so it has to be removed before the object goes away.
    sink_ = Log::AddSink([this](LogLevel level, const std::string& m) {
        if (level == LogLevel::Warning) warnings.push_back(m);
        if (level == LogLevel::Error) errors.push_back(m);
    });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(sink_);
    Log::SetStderr(true);
}

int LogCapture::Count(const std::string& text) const {
    int n = 0;
    for (const auto* list : {&warnings, &errors})
        for (const auto& m : *list)
            if (m.find(text) != std::string::npos) ++n;
    return n;
}

BoneRotationCurve Curve(const std::string& path, std::vector<std::pair<float, Vector3>> keys) {
    BoneRotationCurve c;
    c.path = path;
    for (auto& [t, e] : keys) c.keys.push_back({t, Quaternion::Euler(e)});
    return c;
}

::testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected, float degrees) {
    float angle = Quaternion::Angle(actual, expected);
    // A NaN angle fails this comparison and is reported as a mismatch.
    if (angle <= degrees) return ::testing::AssertionSuccess();
    Vector3 a = actual.EulerAngles(), e = expected.EulerAngles();
    return ::testing::AssertionFailure() << "rotation (" << a.x << ", " << a.y << ", " << a.z << ") is " << angle
                                         << " degrees from (" << e.x << ", " << e.y << ", " << e.z << ")";
}

::testing::AssertionResult SamePosition(const Vector3& actual, const Vector3& expected, float tolerance) {
    if (Vector3::Distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "position (" << actual.x << ", " << actual.y << ", " << actual.z
                                         << ") is not (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

}  // namespace animtest
