#include "platform/core/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct LogState {
    // Recursive so that a sink may log; the nested line is written before the outer call returns.
    std::recursive_mutex mutex;
    LogLevel minLevel = LogLevel::Info;
    bool toStderr = true;
    std::FILE* file = nullptr;
    std::string filePath;
    std::string fileError;  // the first write to the file that failed
    int nextSinkId = 1;
    std::vector<std::pair<int, std::shared_ptr<const Log::Sink>>> sinks;
};

LogState& State() {
    // Built on first use and never destroyed, so logging works from other static initialisers and
    // destructors too. The file needs no closing at exit: every line is already flushed.
    static LogState* state = new LogState;
    return *state;
}

}  // namespace

const char* Log::Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "[D] ";
        case LogLevel::Info: return "[I] ";
        case LogLevel::Warning: return "[W] ";
        case LogLevel::Error: return "[E] ";
    }
    return "[?] ";
}

void Log::Write(LogLevel level, const std::string& message) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (level < s.minLevel) return;
    if (s.toStderr || s.file) {
        std::string line = Prefix(level);
        line += message;
        line += '\n';
        // One write per line keeps lines whole when other output shares the stream.
        if (s.toStderr) std::fwrite(line.data(), 1, line.size(), stderr);
        if (s.file) {
            const bool written = std::fwrite(line.data(), 1, line.size(), s.file) == line.size();
            if ((std::fflush(s.file) != 0 || !written) && s.fileError.empty())
                s.fileError = "cannot write the log file '" + s.filePath + "': " + std::strerror(errno);
        }
    }
    // Iterate over a copy: a sink may add or remove sinks.
    auto sinks = s.sinks;
    for (const auto& entry : sinks) (*entry.second)(level, message);
}

void Log::Debug(const std::string& message) { Write(LogLevel::Debug, message); }
void Log::Info(const std::string& message) { Write(LogLevel::Info, message); }
void Log::Warning(const std::string& message) { Write(LogLevel::Warning, message); }
void Log::Error(const std::string& message) { Write(LogLevel::Error, message); }

void Log::SetMinLevel(LogLevel level) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.minLevel = level;
}

LogLevel Log::MinLevel() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return s.minLevel;
}

bool Log::OpenFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    CloseFile();
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        int err = errno;
        Error("Log: cannot open log file '" + path + "': " + std::strerror(err));
        return false;
    }
    s.file = f;
    s.filePath = path;
    s.fileError.clear();
    return true;
}

void Log::CloseFile() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) {
        if (std::fclose(s.file) != 0 && s.fileError.empty())
            s.fileError = "cannot write the log file '" + s.filePath + "': " + std::strerror(errno);
        s.file = nullptr;
    }
}

std::string Log::FileError() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return s.fileError;
}

void Log::SetStderr(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.toStderr = enabled;
}

int Log::AddSink(Sink sink) {
    if (!sink) throw std::invalid_argument("Log::AddSink: the sink is empty (no function to call)");
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextSinkId++;
    s.sinks.emplace_back(id, std::make_shared<const Sink>(std::move(sink)));
    return id;
}

void Log::RemoveSink(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace platform
