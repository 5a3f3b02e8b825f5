/*
 * Checks DefaultDataDirectory against chosen values of XDG_DATA_HOME and HOME. Each check changes
 * the real process environment through ScopedEnv objects, calls the function while they are alive,
 * and relies on their destructors to put the old values back, so one case cannot leak into the
 * next.
 */
#include "platform/storage/DataDirectory.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

// Sets (or unsets, with nullopt) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before the change, because setenv and unsetenv may invalidate
        // the pointer getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

struct DataDirCase {
    std::optional<std::string> xdg, home;
    std::string expected;
};

TEST(DataDirectoryTest, FollowsXdgDataHomeElseHome) {
    // An empty XDG_DATA_HOME counts as unset, and a trailing slash must not double: "/srv/data/"
    // still gives "/srv/data/horde".
    const DataDirCase cases[] = {
        {"/srv/data", "/home/ann", "/srv/data/horde"},
        {"/srv/data/", "/home/ann", "/srv/data/horde"},
        {"", "/home/ann", "/home/ann/.local/share/horde"},
        {std::nullopt, "/home/ann", "/home/ann/.local/share/horde"},
        {std::nullopt, "/home/ann/", "/home/ann/.local/share/horde"},
    };
    for (const DataDirCase& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(platform::DefaultDataDirectory(), c.expected)
            << "XDG_DATA_HOME=" << c.xdg.value_or("<unset>") << " HOME=" << c.home.value_or("<unset>");
    }
}

TEST(DataDirectoryTest, WithoutHomeFallsBackToTheUsersHomeDirectory) {
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    std::string dir = platform::DefaultDataDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
    // The home directory depends on who runs the test, so just the fixed ending is compared.
    const std::string tail = "/.local/share/horde";
    ASSERT_GE(dir.size(), tail.size());
    EXPECT_EQ(dir.substr(dir.size() - tail.size()), tail);
}

}  // namespace
