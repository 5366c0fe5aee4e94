#pragma once
// The engine's log: three levels, written to standard error and to a log file,
// and capturable by tests. Safe to call from any thread.

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"

namespace engine {

enum class LogLevel { Info, Warning, Error };
constexpr auto EnumNamesOf(LogLevel) {
    using enum LogLevel;
    return EnumNames<LogLevel>("LogLevel",
                               {{Info, "Info"}, {Warning, "Warning"}, {Error, "Error"}});
}

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
  public:
    static void Write(LogLevel level, std::string_view text);

    template <class... A>
    static void Info(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Warning(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Error(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
    }

    // Opens (truncates) the log file; an empty path closes it. Returns false when
    // the file cannot be opened (the log then goes to standard error only).
    static bool OpenFile(const std::string& path);
    static void CloseFile();
    // Standard error output is on by default; tests and benchmarks may quiet it.
    static void SetStderr(bool on);
};

// Collects every entry written while it lives (nested captures each see all).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    // Entries of one level whose text contains `part` (all of that level when empty).
    int Count(LogLevel level, std::string_view part = {}) const;
    bool Contains(std::string_view part) const;
    void Clear();

  private:
    friend class Log;
    void Add(const LogEntry& e);
    std::vector<LogEntry> entries_;
};

}  // namespace engine
