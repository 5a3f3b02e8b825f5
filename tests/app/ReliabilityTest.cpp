// The game program under conditions a player's machine or a level designer brings: a stop signal in the
// middle of play, and the content check.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/core/Reflection.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/storage/KeyValueStore.h"
#include "tests/support/TestSupport.h"

// Handed to posix_spawn so that the program inherits the test's own environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

class ReliabilityTest : public ::testing::Test {
protected:
    // Starts the program with `args`; its stderr goes to dir/stderr.txt.
    pid_t Spawn(std::vector<std::string> args) {
        pid_t pid = test_support::SpawnProgram(HORDE_BINARY, std::move(args), dir / "");
        EXPECT_NE(pid, 0);
        return pid;
    }
    static int Wait(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    // Waits until the program's log holds `text`; false if the program ended first, or if the line
    // has not come after `seconds` (a hung start-up: the program is killed, so the test ends).
    bool WaitForLog(pid_t pid, const std::string& text, int seconds = 120) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (test_support::ReadBytes(dir / "stderr.txt").find(text) != std::string::npos) return true;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return false;
            usleep(20000);
        }
        ADD_FAILURE() << "no \"" << text << "\" in the log after " << seconds << " s";
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return false;
    }
    test_support::TempDir dir;
};

}  // namespace

TEST_F(ReliabilityTest, AStopSignalDuringPlayEndsTheGameCleanlyAtTheNextFrame) {
    // Both passes share one data directory, so the SIGINT run starts on the store that the SIGTERM
    // run left behind.
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string data = dir / "data";
        pid_t pid = Spawn({"--headless", "--autoplay", "--levels", "1000", "--seed", "3", "--data-dir", data});
        ASSERT_TRUE(WaitForLog(pid, "HLManager : Initialize !")) << test_support::ReadBytes(dir / "stderr.txt");
        kill(pid, signal);
        // An exit status of 143 for SIGTERM (15) or 130 for SIGINT (2) means the program caught
        // the signal and exited by itself; being killed by it would give 1015 or 1002 here.
        EXPECT_EQ(Wait(pid), 128 + signal) << "a clean stop reports the signal it obeyed";
        const std::string log = test_support::ReadBytes(dir / "stderr.txt");
        EXPECT_NE(log.find(signal == SIGINT ? "stopped by SIGINT; progress saved" : "stopped by SIGTERM"),
                  std::string::npos)
            << log;
        // The store was left whole: one self-contained file that opens without complaint.
        EXPECT_FALSE(fs::exists(data + "/prefs.db-wal") && fs::file_size(data + "/prefs.db-wal") > 0);
        // Set up before the store is opened, so that errors logged while opening are captured for
        // the check below.
        test_support::LogCapture quiet;
        auto store = platform::KeyValueStore::Open(data + "/prefs.db");
        ASSERT_TRUE(store);
        // A lower bound, because the second pass reuses the data of the first.
        EXPECT_GE(store->GetInt("HL_PLAYER_LAUNCH_COUNT"), 1);
        EXPECT_TRUE(quiet.Errors().empty());
    }
}

TEST_F(ReliabilityTest, TheContentCheckPassesTheShippedContentAndListsEveryProblemOfABrokenCopy) {
    pid_t pid = Spawn({"--check-assets", "assets"});
    EXPECT_EQ(Wait(pid), 0) << test_support::ReadBytes(dir / "stdout.txt");
    EXPECT_NE(test_support::ReadBytes(dir / "stdout.txt").find(", 0 errors"), std::string::npos);

    // A real copy rather than links, because the edits below write to the files and must not reach
    // the shipped content.
    const fs::path copy = fs::path(dir / "assets");
    fs::copy("assets", copy, fs::copy_options::recursive);
    // Parses one file of the copy, lets `change` alter the document in place and writes it back,
    // so each broken map differs from the shipped one only in the value under test.
    auto edit = [&](const char* file, auto change) {
        platform::Json doc = platform::Json::parse(test_support::ReadBytes(copy / file));
        change(doc);
        test_support::WriteBytes(copy / file, doc.dump());
    };
    edit("Maps/Map1.json", [](platform::Json& m) { m["components"][0]["fields"]["copAmount"] = -3; });
    edit("Maps/Map3.json", [](platform::Json& m) { m["children"][0]["scale"] = {10000, 1, 10000}; });
    test_support::WriteBytes(copy / "Prefabs/Broken.json", R"({"name": "X", "components": [{"type": "Nope"}]})");
    // A map beyond a gap in the numbering (the shipped series ends at Map9): the game never reaches it.
    fs::copy_file(copy / "Maps/Map0.json", copy / "Maps/Map11.json");
    // The copy holds three errors and one warning. The exit status is 1, and each line is searched
    // for separately, so their order does not matter, while the closing totals show that nothing
    // else was reported.
    pid = Spawn({"--check-assets", copy.string()});
    EXPECT_EQ(Wait(pid), 1);
    const std::string out = test_support::ReadBytes(dir / "stdout.txt");
    for (const std::string& line : {
             "error: " + (copy / "Maps/Map1.json").string() + ": at .components[0] (Map).fields.copAmount: -3 is negative",
             "error: " + (copy / "Maps/Map3.json").string() + ": at .components[0] (Map).fields: its navigation mesh cannot be baked",
             "error: " + (copy / "Prefabs/Broken.json").string() + ": at .components[0] (Nope): unknown component type",
             "warning: " + (copy / "Maps/Map11.json").string() + ": never played",
             std::string("3 errors, 1 warning"),
         })
        EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
}

// An output the run cannot write (a full disk, a missing folder) is an error naming it, not an empty
// file behind a success.
TEST_F(ReliabilityTest, AnOutputThatCannotBeWrittenEndsTheRunWithAnErrorNamingIt) {
    const std::string script = dir / "script.json";
    test_support::WriteBytes(script, R"([{"frames": 5}, {"dump": "x"}])");
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {{"--log", "/dev/full"}, "cannot write the log file '/dev/full': No space left on device"},
        {{"--dump", "/dev/full"}, "cannot write the dump file /dev/full: No space left on device"},
        {{"--audio-wav", "/dev/full"}, "cannot write the sound file /dev/full: No space left on device"},
        {{"--audio-wav", dir / "missing/sound.wav"}, "audio: cannot mix into " + dir / "missing/sound.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> args = {"--headless", "--script", script, "--data-dir", dir / "data"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Wait(Spawn(args)), 1);
        const std::string log = test_support::ReadBytes(dir / "stderr.txt");
        EXPECT_NE(log.find("[E] " + c.said), std::string::npos) << log;
    }
    // A step that fails while the script runs names the script file too.
    test_support::WriteBytes(script, R"([{"frames": 2}, {"tap": "bNowhere"}])");
    EXPECT_EQ(Wait(Spawn({"--headless", "--script", script, "--data-dir", dir / "data"})), 1);
    const std::string log = test_support::ReadBytes(dir / "stderr.txt");
    EXPECT_NE(log.find("[E] " + script + ": script step [1]: no active, interactable button named \"bNowhere\""),
              std::string::npos)
        << log;
}
