/*
 * Tests the game's options at two levels. Some tests hand argument lists to ParseCommandLine
 * inside the test process through Parse; the others run the built program through a shell with
 * RunHorde and look at its exit code, standard output and standard error. Each run of the program
 * keeps its data folder and captured output in the test's own temporary folder. The last two tests
 * also change the program's environment, to take away the display or the sound device.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "app/CommandLine.h"
#include "tests/support/TestSupport.h"

using horde::ParseCommandLine;

namespace {
std::optional<horde::Options> Parse(std::vector<std::string> args, std::string* error = nullptr) {
    // The parser expects the program's name in slot 0, as main gets it. The insert must come
    // before the pointers are collected, since it moves the strings they point into.
    args.insert(args.begin(), "horde");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::string e;
    // The count is the parser's one bound here: unlike main's argv, this array has no null pointer
    // after its last argument.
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
    // Neither option was given in this first list, so these two lines check the defaults.
    EXPECT_TRUE(o->abSample.empty());
    EXPECT_FALSE(o->audio);

    auto sound = Parse({"--ab-sample", "sound", "--audio", "--audio-wav", "mix.wav"});
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->abSample, "sound");
    EXPECT_TRUE(sound->audio);
    EXPECT_EQ(sound->audioWav, "mix.wav");
    // Still the first parse: "540x1170" splits at the x into width 540 and height 1170.
    EXPECT_EQ(o->width, 540);
    EXPECT_EQ(o->height, 1170);
}

TEST(CommandLineTest, RefusesBadOptionsAndValuesWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // Each text is a part that the message must contain. "--seed" with no value and "--seed 12x"
    // get different texts, so a value left out is told apart from a bad one; "10x20" has the right
    // form but falls below the lower limit of 64.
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

// The program at a terminal: what a person who typed the command sees.
namespace {
struct TerminalRun {
    int code;
    std::string out, err;
};
// `environment` is pasted directly before the program's path, so it must end in a space. The shell
// splits `args` into words.
TerminalRun RunHorde(const test_support::TempDir& dir, const std::string& args, const std::string& environment = "") {
    std::string out = dir / "stdout.txt", err = dir / "stderr.txt";
    std::string cmd = environment + HORDE_BINARY + " --data-dir " + (dir / "data") + " " + args + " >" + out + " 2>" + err;
    int status = std::system(cmd.c_str());
    return {WEXITSTATUS(status), test_support::ReadBytes(out), test_support::ReadBytes(err)};
}
}  // namespace

TEST(CommandLineProgramTest, ABadOptionGetsOneLineAndAPointerToHelpNotTheUsage) {
    test_support::TempDir dir;
    TerminalRun r = RunHorde(dir, "--fly");
    EXPECT_EQ(r.code, 2);
    // The whole of standard error is compared, so a usage text printed after these two lines would
    // fail the test.
    EXPECT_EQ(r.err, "horde: unknown option \"--fly\"\nhorde: see horde --help for the options\n");
    EXPECT_EQ(r.out, "");
}

TEST(CommandLineProgramTest, VersionPrintsTheGamesVersion) {
    test_support::TempDir dir;
    TerminalRun r = RunHorde(dir, "--version");
    EXPECT_EQ(r.code, 0) << r.err;
    // regex_match must cover the whole output, so "horde 1.2.3 (sdk 4.5.6)" with its newline
    // passes and an extra line does not.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("horde [0-9]+\\.[0-9]+\\.[0-9]+ \\(sdk [0-9]+\\.[0-9]+\\.[0-9]+\\)\n"))) << r.out;
    EXPECT_NE(std::string(horde::Usage()).find("--version"), std::string::npos);
}

// Over ssh there is no display: the game says so in one line and runs headless instead of opening an
// invisible window that never ends.
TEST(CommandLineProgramTest, WithoutADisplayTheGameRunsHeadlessAndSaysSo) {
    test_support::TempDir dir;
    // `--headless` is not passed, so running without a window has to be the program's own choice.
    // SDL_VIDEODRIVER is removed too because it would pick a video driver by itself.
    TerminalRun r = RunHorde(dir, "--frames 3", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ");
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string said = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set): running headless";
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << r.err;
}

// Without a sound card ALSA's library prints its own errors, nine lines of them, and OpenAL Soft one
// more: only the game's own line about running silent reaches the terminal.
TEST(CommandLineProgramTest, TheSoundLibrariesOwnErrorsStayOutOfTheTerminal) {
    test_support::TempDir dir;
    std::string conf = dir / "alsoft.conf";
    // OpenAL Soft on ALSA, whose "default" device leads to one that no machine has.
    test_support::WriteBytes(conf, "drivers=alsa\n");
    std::string asound = dir / "asound.conf";
    // ALSA_CONFIG_PATH makes this file stand in for the system's configuration, so opening the
    // device fails even on a machine with a sound card.
    test_support::WriteBytes(asound, "pcm.!default { type plug slave.pcm \"nosuchdevice\" }\n");
    TerminalRun r = RunHorde(dir, "--headless --audio --frames 3", "ALSOFT_CONF=" + conf + " ALSA_CONFIG_PATH=" + asound + " ");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("audio: no audio device could be opened; the game runs silent"), std::string::npos) << r.err;
    // "ALSA lib" and "AL lib:" are the prefixes the two libraries put on their own messages.
    EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("AL lib:"), std::string::npos) << r.err;
}
