/*
 * Drives the process-wide Log through its static calls and checks what reaches its three outputs:
 * sinks, a file and stderr. The fixture registers a sink that copies each delivered message into a
 * vector, so tests compare that record with the text read back from the log file or captured from
 * the terminal. Since the logger's settings outlive a test, setup and teardown must bracket every
 * case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/core/Log.h"

namespace {

using platform::Log;
using platform::LogLevel;

// Binary mode keeps newlines untranslated for exact comparison. A file that cannot be opened reads
// as an empty string.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Quiet terminal, everything recorded, and the global log put back afterwards.
class LogTest : public testing::Test {
protected:
    void SetUp() override {
        Log::SetStderr(false);
        Log::SetMinLevel(LogLevel::Debug);
        // The lambda holds this, so the sink must be removed before the fixture is destroyed;
        // TearDown does that.
        sink_ = Log::AddSink([this](LogLevel l, const std::string& m) { lines_.emplace_back(l, m); });
        path_ = std::filesystem::temp_directory_path() /
                ("horde_log_test_" + std::to_string(getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
        // OpenFile appends, so a leftover file from an earlier run would put its lines ahead of
        // the expected ones.
        std::filesystem::remove(path_);
    }
    void TearDown() override {
        Log::RemoveSink(sink_);
        Log::CloseFile();
        Log::SetMinLevel(LogLevel::Info);
        Log::SetStderr(true);
        std::filesystem::remove(path_);
    }

    int sink_ = 0;
    std::vector<std::pair<LogLevel, std::string>> lines_;
    std::filesystem::path path_;
};

TEST_F(LogTest, SinksGetLevelAndVerbatimMessage) {
    Log::Info("Level 3 start: 40 zombies");
    Log::Warning("  spaced [brackets] %d %s\ttab");
    Log::Error("");
    Log::Debug("dbg");
    using P = std::pair<LogLevel, std::string>;
    std::vector<P> expected = {P{LogLevel::Info, "Level 3 start: 40 zombies"},
                               P{LogLevel::Warning, "  spaced [brackets] %d %s\ttab"}, P{LogLevel::Error, ""},
                               P{LogLevel::Debug, "dbg"}};
    EXPECT_EQ(lines_, expected);

    // TearDown removes the same id again, which works because unknown ids are ignored.
    Log::RemoveSink(sink_);
    Log::RemoveSink(12345);  // unknown id: ignored
    Log::Info("after removal");
    EXPECT_EQ(lines_.size(), 4u);
}

TEST_F(LogTest, MinLevelDropsLowerMessagesEverywhere) {
    ASSERT_TRUE(Log::OpenFile(path_.string()));
    Log::SetMinLevel(LogLevel::Warning);
    EXPECT_EQ(Log::MinLevel(), LogLevel::Warning);
    Log::Debug("d");
    Log::Info("i");
    Log::Warning("w");
    Log::Error("e");
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0].first, LogLevel::Warning);
    EXPECT_EQ(lines_[1].first, LogLevel::Error);
    EXPECT_EQ(ReadFile(path_), "[W] w\n[E] e\n");
}

TEST_F(LogTest, FileGetsPrefixedLinesFlushedAndAppended) {
    ASSERT_TRUE(Log::OpenFile(path_.string()));
    Log::Debug("one");
    Log::Info("two");
    Log::Warning("three");
    Log::Error("four");
    // Readable while still open: every line is flushed as it is written.
    EXPECT_EQ(ReadFile(path_), "[D] one\n[I] two\n[W] three\n[E] four\n");
    Log::CloseFile();
    Log::Info("not in the file");
    ASSERT_TRUE(Log::OpenFile(path_.string()));
    Log::Info("five");
    EXPECT_EQ(ReadFile(path_), "[D] one\n[I] two\n[W] three\n[E] four\n[I] five\n");
}

TEST_F(LogTest, OpenFileFailureIsReportedWithThePath) {
    // The parent directory does not exist, so opening for writing cannot create the file.
    std::string bad = (path_.parent_path() / "no_such_dir_horde" / "x.log").string();
    EXPECT_FALSE(Log::OpenFile(bad));
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].first, LogLevel::Error);
    EXPECT_NE(lines_[0].second.find(bad), std::string::npos);
    EXPECT_NE(lines_[0].second.find("No such file"), std::string::npos);
}

TEST_F(LogTest, StderrCopyCanBeTurnedOff) {
    Log::SetStderr(true);
    testing::internal::CaptureStderr();
    Log::Warning("to the terminal");
    Log::SetStderr(false);
    // Capture is still active here, so the comparison below also proves that this second message
    // stayed off the terminal.
    Log::Error("silent");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[W] to the terminal\n");
    EXPECT_EQ(lines_.size(), 2u);  // sinks still see both
}

TEST_F(LogTest, SinksMayLogAndRemoveThemselves) {
    int selfId = 0;
    int calls = 0;
    // The lambda takes selfId by reference because the id is known only once AddSink returns.
    // Removal comes before the nested Info call; in the reverse order the echo would reach this
    // sink again and recurse without end.
    selfId = Log::AddSink([&](LogLevel, const std::string& m) {
        ++calls;
        Log::RemoveSink(selfId);
        Log::Info("echo: " + m);  // logging from a sink must not deadlock
    });
    Log::Info("hello");
    Log::Info("again");
    EXPECT_EQ(calls, 1);
    using P = std::pair<LogLevel, std::string>;
    std::vector<P> expected = {P{LogLevel::Info, "hello"}, P{LogLevel::Info, "echo: hello"},
                               P{LogLevel::Info, "again"}};
    EXPECT_EQ(lines_, expected);
    EXPECT_THROW(Log::AddSink(nullptr), std::invalid_argument);
}

}  // namespace
