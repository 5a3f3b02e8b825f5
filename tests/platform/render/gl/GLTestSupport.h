#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace gl_test {

// Whether this process has a display to open GL windows on.
inline bool HaveDisplay() { return std::getenv("DISPLAY") != nullptr; }

// Where there is no display, runs the current test again in a child process under xvfb-run (a
// virtual X server with Mesa's software GL) and reports its outcome here: true when it ran (its
// failures are added to this test), false when there is a display or no xvfb-run, so the test runs here.
inline bool RanUnderXvfb() {
    if (HaveDisplay() || std::getenv("HORDE_GL_TEST_CHILD")) return false;
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) return false;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::string out = ::testing::TempDir() + "gl-test-" + std::to_string(getpid()) + ".txt";
    std::string cmd = "HORDE_GL_TEST_CHILD=1 xvfb-run -a -s '-screen 0 640x480x24' /proc/" + std::to_string(getpid()) +
                      "/exe --gtest_filter=" + name + " >" + out + " 2>&1";
    int status = std::system(cmd.c_str());
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(out.c_str());
    if (status != 0) ADD_FAILURE() << name << " failed under xvfb-run:\n" << text.str();
    return true;
}

}  // namespace gl_test
