/*
 * Sends each entry, under one mutex, to standard error, the open log file and every registered
 * LogCapture. Captures register in their constructor and leave in their destructor, and their
 * readers take the same mutex as Write, so they can be read while other threads log. The mutex is
 * not recursive: code that holds it must not call back into the log.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace engine {

namespace {
struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    bool toStderr = true;
    // Not owned; each pointer stays valid because the capture's destructor removes it under the
    // mutex.
    std::vector<LogCapture*> captures;
};
LogState& State() {
    static LogState s;
    return s;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    const char* tag = level == LogLevel::Info      ? "info"
                      : level == LogLevel::Warning ? "warning"
                                                   : "error";
    if (s.toStderr) fmt::print(stderr, "[{}] {}\n", tag, text);
    if (s.file) {
        fmt::print(s.file, "[{}] {}\n", tag, text);
        // Flushed per entry, so lines already written survive a crash of the process.
        std::fflush(s.file);
    }
    for (LogCapture* c : s.captures) c->Add({level, std::string(text)});
}

bool Log::OpenFile(const std::string& path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // The old file is closed before the new one is tried, so a failed open leaves no log file at
    // all.
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "w");
    return s.file != nullptr;
}

void Log::CloseFile() {
    // Takes no lock itself, since OpenFile does and a second lock would deadlock.
    OpenFile("");
}

void Log::SetStderr(bool on) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.toStderr = on;
}

LogCapture::LogCapture() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.captures.push_back(this);
}

LogCapture::~LogCapture() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::erase(s.captures, this);
}

// Called by Write with the mutex held, so it must not lock.
void LogCapture::Add(const LogEntry& e) {
    entries_.push_back(e);
}

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(State().mutex);
    // A copy made under the lock, which the caller can walk while logging goes on.
    return entries_;
}

int LogCapture::Count(LogLevel level, std::string_view part) const {
    std::lock_guard lock(State().mutex);
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.level == level && (part.empty() || e.text.find(part) != std::string::npos);
    }));
}

bool LogCapture::Contains(std::string_view part) const {
    std::lock_guard lock(State().mutex);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.text.find(part) != std::string::npos; });
}

void LogCapture::Clear() {
    std::lock_guard lock(State().mutex);
    entries_.clear();
}

}  // namespace engine
