#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/scene/Behaviour.h"

namespace animtest {

// Counts the animation events it receives by name; `onCall` runs inside the event.
class EventReceiver : public platform::Behaviour {
    PLATFORM_REFLECT(EventReceiver, platform::Behaviour)
public:
    std::map<std::string, int> calls;
    std::function<void(const std::string&)> onCall;
    int count(const std::string& name) const {
        auto it = calls.find(name);
        return it == calls.end() ? 0 : it->second;
    }
    void FootStep() { Note("FootStep"); }
    void Hit() { Note("Hit"); }
    void Land() { Note("Land"); }
    // Takes the event's int parameter.
    void Trip(int chance) {
        trips.push_back(chance);
        Note("Trip");
    }
    std::vector<int> trips;

private:
    void Note(const std::string& name) {
        ++calls[name];
        if (auto fn = onCall) fn(name);  // a copy: the handler may destroy this receiver
    }
};

// Collects warnings and errors while alive, keeping them off the terminal.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> warnings, errors;
    // How many collected lines contain `text`.
    int Count(const std::string& text) const;

private:
    int sink_;
};

// A rotation curve from (time, Euler degrees) keys.
platform::BoneRotationCurve Curve(const std::string& path, std::vector<std::pair<float, platform::Vector3>> keys);

// Rotations equal within `degrees`.
::testing::AssertionResult SameRotation(const platform::Quaternion& actual, const platform::Quaternion& expected,
                                        float degrees = 0.05f);
::testing::AssertionResult SamePosition(const platform::Vector3& actual, const platform::Vector3& expected,
                                        float tolerance = 1e-4f);

}  // namespace animtest
