#pragma once
#include <unistd.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Log.h"

extern "C" char** environ;

namespace test_support {

namespace fs = std::filesystem;

// Collects what is logged while it lives and keeps the terminal quiet.
class LogCapture {
public:
    struct Line {
        platform::LogLevel level;
        std::string text;
    };
    // The sink holds `this`, so the object must stay where it is; its mutex member already rules
    // out copying and moving. The lock allows for logging from several threads.
    LogCapture() {
        platform::Log::SetStderr(false);
        id_ = platform::Log::AddSink([this](platform::LogLevel level, const std::string& text) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, text});
        });
    }
    // The sink goes first, while the mutex and lines it uses still exist. Terminal output is then
    // switched on whatever its state was before.
    ~LogCapture() {
        platform::Log::RemoveSink(id_);
        platform::Log::SetStderr(true);
    }
    // Returns a copy made under the lock, so callers can walk it while logging continues.
    std::vector<Line> At(platform::LogLevel level) const {
        std::lock_guard lock(mutex_);
        std::vector<Line> out;
        for (const Line& l : lines_)
            if (l.level == level) out.push_back(l);
        return out;
    }
    std::vector<Line> Errors() const { return At(platform::LogLevel::Error); }
    std::vector<Line> Warnings() const { return At(platform::LogLevel::Warning); }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    int id_ = 0;
};

// A fresh directory per test, removed afterwards.
class TempDir {
public:
    // Needs a running test, since the path is built from its name. The process id keeps parallel
    // runs apart, but a second instance in the same test would get the same path and empty it.
    TempDir() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Names of parameterised tests contain slashes, which would otherwise become nested
        // directories.
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = fs::temp_directory_path() / ("horde-test-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The error code overloads keep a failed cleanup from throwing out of a destructor. Owner
        // rights are restored first in case a test took them from the directory.
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

inline std::string ReadBytes(const fs::path& p) {
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Names in `dir` that start with `prefix`, sorted.
inline std::vector<std::string> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        // Searching backwards from position 0 can match just at the start, which makes this a
        // prefix test; an empty prefix accepts every name.
        if (name.rfind(prefix, 0) == 0) out.push_back(name);
    }
    // Directory iteration has no specified order, so sorting makes results comparable.
    std::sort(out.begin(), out.end());
    return out;
}

// Starts `program` with `args` (and the environment `env`, or the test's own when empty), its stdout
// and stderr into `dir`/stdout.txt and `dir`/stderr.txt; answers its process id (0 when it could not start).
inline pid_t SpawnProgram(const std::string& program, std::vector<std::string> args, const fs::path& dir,
                          std::vector<std::string> env = {}) {
    args.insert(args.begin(), program);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string err = dir / "stderr.txt", out = dir / "stdout.txt";
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.empty() ? environ : envp.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs the shell command `command` on a virtual X display of `screen` ("1000x1400x24") and answers the
// command's own exit status. xvfb-run sometimes fails to remove its temporary folder after the command
// ended and then exits with a status of its own, so the command's is kept in `statusFile`.
inline int RunUnderXvfb(const std::string& screen, const std::string& command, const fs::path& statusFile) {
    std::string quoted;
    for (char c : command + "; echo $? >" + statusFile.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    std::error_code ec;
    fs::remove(statusFile, ec);
    const int status = std::system(("xvfb-run -a -s '-screen 0 " + screen + "' sh -c '" + quoted + "'").c_str());
    const std::string own = ReadBytes(statusFile);
    return own.empty() ? (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) : std::stoi(own);
}

}  // namespace test_support
