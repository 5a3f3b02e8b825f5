/*
 * Checks how a command line becomes options. The tests go through Parse, which builds a C-style
 * argument array from plain strings and hands back both the options and the error text. One test
 * reads accepted options back field by field; the other walks a table of refused arguments and
 * looks for the reason given.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using horde::ParseCommandLine;

namespace {
std::optional<horde::Options> Parse(std::vector<std::string> args, std::string* error = nullptr) {
    // The program name takes slot 0 before any pointer is taken, since inserting later could move
    // the strings and leave argv dangling.
    args.insert(args.begin(), "horde");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::string e;
    auto o = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), e);
    if (error) *error = e;
    return o;
}
}  // namespace

TEST(CommandLineTest, ReadsEveryOption) {
    auto o = Parse({"--headless", "--data-dir", "/d", "--assets", "/a", "--seed", "42", "--frames", "10", "--script", "s.json",
                    "--dump", "d.jsonl", "--log", "l.txt", "--size", "540x1170"});
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->dataDir, "/d");
    EXPECT_EQ(o->assetsDir, "/a");
    EXPECT_EQ(o->seed, 42u);
    EXPECT_EQ(o->frames, 10);
    EXPECT_EQ(o->scriptFile, "s.json");
    EXPECT_EQ(o->dumpFile, "d.jsonl");
    EXPECT_EQ(o->logFile, "l.txt");
    EXPECT_TRUE(o->abSample.empty());
    EXPECT_FALSE(o->audio);

    auto sound = Parse({"--ab-sample", "sound", "--audio", "--audio-wav", "mix.wav"});
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->abSample, "sound");
    EXPECT_TRUE(sound->audio);
    EXPECT_EQ(sound->audioWav, "mix.wav");
    // Back to the first parse, `o`: "540x1170" splits at the x into width 540 and height 1170.
    EXPECT_EQ(o->width, 540);
    EXPECT_EQ(o->height, 1170);
}

TEST(CommandLineTest, RefusesBadOptionsAndValuesWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // Each error is only a fragment, found anywhere in the message, so a row may quote its start
    // or, as for 10x20, the range it names.
    const Case cases[] = {
        {{"--fly"}, "unknown option \"--fly\""},
        {{"--seed"}, "--seed needs a number"},
        {{"--seed", "-1"}, "--seed needs a whole number"},
        {{"--seed", "12x"}, "--seed needs a whole number"},
        {{"--frames", "-3"}, "--frames needs a whole number"},
        {{"--data-dir", ""}, "--data-dir needs a non-empty path"},
        {{"--dump"}, "--dump needs a path"},
        {{"--ab-sample"}, "--ab-sample needs a sample name"},
        {{"--ab-sample", "  "}, "--ab-sample needs a sample name, such as sound"},
        {{"--audio-wav", ""}, "--audio-wav needs a non-empty path"},
        {{"--size", "540"}, "--size needs a window size WIDTHxHEIGHT"},
        {{"--size", "10x20"}, "each from 64 to 8192"},
        {{"--size", "540x-1170"}, "--size needs a window size"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Parse(c.args, &error)) << c.args[0];
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}
