// The real machine's answers that do not depend on the machine: shader levels, languages, which
// addresses may be opened; and the facts that every machine has.
#include <gtest/gtest.h>

#include "platform/device/Device.h"
#include "platform/device/SystemDevice.h"
#include "tests/support/FakeDevice.h"

using namespace platform;

// The level rises in steps and not with each version: 4.1 and 4.2 share 46, 4.3 and 4.6 share 50,
// and version 0.0, no OpenGL at all, gives 0.
TEST(SystemDeviceTest, ShaderLevelsFollowTheOpenGLVersion) {
    struct Case {
        int major, minor, level;
    };
    for (const Case& c : {Case{2, 1, 30}, Case{3, 3, 35}, Case{4, 0, 40}, Case{4, 1, 46}, Case{4, 2, 46}, Case{4, 3, 50},
                          Case{4, 6, 50}, Case{0, 0, 0}})
        EXPECT_EQ(SystemDevice::ShaderLevelOfGL(c.major, c.minor), c.level) << c.major << "." << c.minor;
}

// The part before the underscore or dot counts only if it is exactly two letters, and is returned
// in capitals. A three-letter code such as fil gives an empty string and is not cut to FI.
TEST(SystemDeviceTest, TheLanguageIsTheLocalesTwoLetterCode) {
    struct Case {
        const char* locale;
        const char* code;
    };
    for (const Case& c : {Case{"fr_FR.UTF-8", "FR"}, Case{"de", "DE"}, Case{"en_US", "EN"}, Case{"C", ""}, Case{"C.UTF-8", ""},
                          Case{"POSIX", ""}, Case{"", ""}, Case{"fil_PH", ""}, Case{"1x", ""}})
        EXPECT_EQ(SystemDevice::LanguageOfLocale(c.locale), c.code) << c.locale;
}

// The http or https prefix is needed but does not suffice: a space or a line break later in the
// address refuses it too.
TEST(SystemDeviceTest, OnlyPlainWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool openable;
    };
    for (const Case& c : {Case{"https://example.com/privacy", true}, Case{"http://example.com", true},
                          Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                          Case{"https://example.com/a b", false}, Case{"https://example.com/\n--help", false},
                          Case{"--help", false}, Case{"", false}})
        EXPECT_EQ(SystemDevice::IsOpenableURL(c.url), c.openable) << c.url;
}

TEST(SystemDeviceTest, TheMachineReportsItsMemoryAndAVersion) {
    SystemDevice& d = SystemDevice::Instance();
    EXPECT_GT(d.systemMemorySize(), 64);
    EXPECT_FALSE(d.applicationVersion().empty());
    // Without a window there is no graphics device to report.
    EXPECT_EQ(&Device::Current(), &d);
    {
        // Creating the fake makes it the current device, and leaving the block puts the real one
        // back.
        test_support::FakeDevice fake;
        EXPECT_EQ(&Device::Current(), &fake);
    }
    EXPECT_EQ(&Device::Current(), &d);
}
