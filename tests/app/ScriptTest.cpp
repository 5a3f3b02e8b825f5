/*
 * Writes small JSON texts to a file in a temporary directory, reads them back with LoadScript and
 * checks the outcome. Good scripts must give steps in array order with the expected kind, frame
 * count, text or stick values. Values exactly at the limits must still read, and malformed ones
 * must raise an AssetError whose message names the step and the field.
 */
#include <gtest/gtest.h>

#include "app/Script.h"
#include "tests/support/TestSupport.h"

using horde::LoadScript;
using horde::ScriptStep;

TEST(ScriptTest, ReadsEveryKindOfStep) {
    test_support::TempDir dir;
    test_support::WriteBytes(dir / "s.json", R"([{"frames": 3}, {"seconds": 1.5}, {"dump": "a"}, {"stick": [0, 1]},
        {"release": true}, {"tap": "bPlay"}, {"quit": true}])");
    auto steps = LoadScript(dir / "s.json");
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[0].frames, 3);
    // Seconds are turned into frames at 50 per second, so 1.5 becomes 75.
    EXPECT_EQ(steps[1].frames, 75);
    EXPECT_EQ(steps[2].text, "a");
    EXPECT_EQ(steps[3].kind, ScriptStep::Kind::Stick);
    EXPECT_FLOAT_EQ(steps[3].y, 1);
    EXPECT_EQ(steps[5].text, "bPlay");
    EXPECT_EQ(steps[6].kind, ScriptStep::Kind::Quit);
}

TEST(ScriptTest, TheLongestStepsStillRead) {
    test_support::TempDir dir;
    // Both lengths land on the same limit, since 72000 seconds times 50 is 3600000 frames. The
    // stick ends -1 and 1 are inclusive.
    test_support::WriteBytes(dir / "s.json", R"([{"frames": 3600000}, {"seconds": 72000}, {"stick": [-1, 1]}])");
    auto steps = LoadScript(dir / "s.json");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].frames, horde::kMaxScriptFrames);
    EXPECT_EQ(steps[1].frames, horde::kMaxScriptFrames);
}

TEST(ScriptTest, RefusesMalformedScriptsNamingTheStep) {
    test_support::TempDir dir;
    // Each pair is a script and a piece of text its error must contain, where [0] is the index of
    // the refused step.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"frames": 1})", "a script is a JSON array"},
        {R"([{"frames": -1}])", "[0].frames: expected a whole number"},
        {R"([{"frames": 1, "dump": "x"}])", "[0]: a step is an object with one key"},
        {R"([{"stick": [1]}])", "[0].stick: expected [x, y]"},
        {R"([{"tap": ""}])", "[0].tap: expected the name"},
        {R"([{"state": "Over"}])", "[0].state: expected a game state"},
        {R"([{"frames": 1},])", "malformed JSON"},
        {R"([{"seconds": 1e300}])", "[0].seconds: 1e+300 seconds is more than the 72000"},
        {R"([{"seconds": 72000.1}])", "[0].seconds: 72000.1 seconds is more than"},
        {R"([{"frames": 3600001}])", "[0].frames: 3600001 frames is more than the 3600000"},
        {R"([{"frames": 18446744073709551615}])", "[0].frames: 18446744073709551615 frames is more than"},
        {R"([{"frames": -9223372036854775808}])", "[0].frames: expected a whole number"},
        {R"([{"stick": [0, 2]}])", "[0].stick: expected [x, y] with each from -1 to 1"},
        {R"([{"stick": [-1e39, 0]}])", "[0].stick: expected [x, y] with each"},
        {R"([{"press": ""}])", "[0].press: expected the name of a button's object or [x, y]"},
        {R"([{"press": [10]}])", "[0].press: expected the name of a button's object or [x, y]"},
    };
    for (auto [text, message] : cases) {
        test_support::WriteBytes(dir / "s.json", text);
        try {
            LoadScript(dir / "s.json");
            // Reached only when no exception came. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << text;
        } catch (const platform::AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}
