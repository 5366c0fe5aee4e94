#pragma once
// An append-only journal of text lines in one file (an outbox, an event
// record): every append adds whole lines after what the file holds and is on
// the disk, written and synced, when it returns true. A journal opened again on
// the same file appends after the lines already there; nothing is ever
// rewritten or removed.
//
// The file, and any missing folder above it, is created at the first append
// (never before, so naming a journal cannot fail). A failure is a value: the
// append returns false, lastError() says what failed on which file, the same
// sentence is logged as an error, and the file is cut back to what it held
// before, so no part of the refused lines stays behind. The next append tries
// the file again.
//
// One writer per file at a time; main thread or any single thread.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AppendJournal {
  public:
    // `path`: the journal's file, e.g. "<data dir>/outbox/events.jsonl".
    explicit AppendJournal(std::string path);
    ~AppendJournal();  // closes the file
    AppendJournal(const AppendJournal&) = delete;
    AppendJournal& operator=(const AppendJournal&) = delete;

    // Appends each line followed by a line break, all in one write, then syncs
    // the file (and, when this append created it, its folder). An empty list
    // writes nothing and succeeds. A line holding a line break is refused
    // whole: it would read back as two lines.
    bool Append(const std::vector<std::string>& lines);
    bool Append(std::string_view line);

    const std::string& path() const { return path_; }
    // Why the last append failed; empty after a success.
    const std::string& lastError() const { return lastError_; }

  private:
    bool Open();
    bool Fail(std::string why);
    void Close();

    std::string path_;
    std::string lastError_;
    int fd_ = -1;
    bool created_ = false;  // this journal made the file; its folder entry is not synced yet
};

}  // namespace engine
