/*
 * Gives render tests a fresh engine with a render world, default global settings and a record of
 * logged errors. The fixture resets the static quality and screen settings both before and after
 * each test, so changes don't leak into the next one.
 */
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Screen.h"
#include "platform/scene/Engine.h"

namespace render_test {

// Collects error lines while alive, and keeps them off the terminal.
class ErrorLog {
public:
    ErrorLog() {
        platform::Log::SetStderr(false);
        // The sink captures this, so it must be removed before the object goes, and a copied log
        // would not receive lines.
        id_ = platform::Log::AddSink([this](platform::LogLevel level, const std::string& m) {
            if (level == platform::LogLevel::Error) lines.push_back(m);
        });
    }
    ~ErrorLog() {
        platform::Log::RemoveSink(id_);
        platform::Log::SetStderr(true);
    }
    bool Contains(const std::string& a, const std::string& b = "") const {
        for (const auto& l : lines)
            if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    int id_;
};

// An engine with the render world, the default screen and quality levels, and an error log.
class RenderFixture : public ::testing::Test {
protected:
    RenderFixture() {
        platform::QualitySettings::Reset();
        platform::Screen::Reset();
        world = &platform::InstallRender(engine);
    }
    ~RenderFixture() override {
        platform::QualitySettings::Reset();
        platform::Screen::Reset();
    }
    void RunFor(float seconds, float step = 0.02f) {
        // Adding 0.5 rounds to the nearest frame count; plain truncation could turn 0.1 / 0.02
        // into 4 instead of 5.
        int frames = static_cast<int>(seconds / step + 0.5f);
        for (int i = 0; i < frames; ++i) engine.Frame(step);
    }

    // Declared before the engine, so it is built first and destroyed last and also catches errors
    // logged while the engine starts or shuts down.
    ErrorLog errors;
    platform::Engine engine;
    platform::RenderWorld* world = nullptr;
};

}  // namespace render_test
