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
// A file that does not end in a line break (a write cut short by a full disk or a
// killed process) has its torn last line dropped, with a warning, when the journal
// first opens it, so the next line does not glue onto it. Past `rotateBytes` the file
// is renamed to "<path>.1" (replacing an older one) and a new file started: a journal
// keeps at most two files.
//
// One writer per file at a time; main thread or any single thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AppendJournal {
  public:
    // `path`: the journal's file, e.g. "<data dir>/outbox/events.jsonl".
    static constexpr std::uintmax_t kDefaultRotateBytes = 4u << 20;

    explicit AppendJournal(std::string path, std::uintmax_t rotateBytes = kDefaultRotateBytes);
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
    void DropTornTail();
    bool Rotate();
    bool Fail(std::string why);
    void Close();

    std::string path_;
    std::string lastError_;
    std::uintmax_t rotateBytes_;
    int fd_ = -1;
    bool checkedTail_ = false;
    bool created_ = false;  // this journal made the file; its folder entry is not synced yet
};

}  // namespace engine
