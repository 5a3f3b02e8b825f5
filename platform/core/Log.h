#pragma once
#include <functional>
#include <string>

namespace platform {

enum class LogLevel { Debug, Info, Warning, Error };

// The game's log. Each message becomes one line "[D] ", "[I] ", "[W] " or "[E] " followed by the
// message exactly as given, on stderr and, once opened, appended to a log file that is flushed
// after every line so a crash loses nothing. Sinks receive the bare message and its level, which
// is how tests watch the log. Messages below the minimum level (Info by default) go nowhere.
// Safe to call from any thread; a sink may itself log.
class Log {
public:
    static void Debug(const std::string& message);
    static void Info(const std::string& message);
    static void Warning(const std::string& message);
    static void Error(const std::string& message);
    static void Write(LogLevel level, const std::string& message);

    static void SetMinLevel(LogLevel level);
    static LogLevel MinLevel();

    // Appends to path from now on, next to stderr; replaces a file opened before. On failure logs
    // an error naming the path and the reason, and returns false.
    static bool OpenFile(const std::string& path);
    static void CloseFile();
    // The first failure to write the file opened last (a full disk...) with its path and reason; empty
    // while every line has been written.
    static std::string FileError();
    // Turns the stderr copy on or off (tests and benchmarks keep the terminal quiet).
    static void SetStderr(bool enabled);

    using Sink = std::function<void(LogLevel, const std::string&)>;
    // Returns an id for RemoveSink. Sinks are called in the order they were added. An empty
    // function throws std::invalid_argument.
    static int AddSink(Sink sink);
    // Unknown ids are ignored.
    static void RemoveSink(int id);

    // "[D] ", "[I] ", "[W] " or "[E] ".
    static const char* Prefix(LogLevel level);
};

}  // namespace platform
