/*
 * Builds each append as one buffer, writes it at the end of the file and syncs it before reporting
 * success. Append drives the rest: it opens the file lazily, rotates it when the new text would
 * pass the size limit, then writes, syncs and, for a new file, syncs the folder. A failed write or
 * sync cuts the file back and closes it, so the descriptor is either ready for appending or -1,
 * and the next append opens it again.
 */
#include "engine/store/append_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;

AppendJournal::AppendJournal(std::string path, std::uintmax_t rotateBytes)
    : path_(std::move(path)), rotateBytes_(rotateBytes) {}

AppendJournal::~AppendJournal() {
    Close();
}

// Resetting the descriptor to -1 makes a second call harmless and is what tells Open to do its
// work again.
void AppendJournal::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Takes the second half of a sentence that starts with the path, and returns false so that callers
// can report and leave in one statement.
bool AppendJournal::Fail(std::string why) {
    lastError_ = "The journal '" + path_ + "' " + why;
    Log::Error("{}", lastError_);
    return false;
}

bool AppendJournal::Open() {
    if (fd_ >= 0) return true;
    if (path_.empty()) return Fail("has no file name");
    const fs::path parent = fs::path(path_).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) return Fail("cannot have its folder created: " + ec.message());
    }
    // Exclusive first, to know whether this open makes the file (its folder
    // entry then needs a sync of its own).
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
        created_ = true;
    } else if (errno == EEXIST) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd_ < 0) return Fail(std::string("cannot be opened: ") + std::strerror(errno));
    // Done once per object, on the first successful open; reopening after a rotation or a failed
    // append skips it.
    if (!checkedTail_) {
        checkedTail_ = true;
        DropTornTail();
    }
    return true;
}

void AppendJournal::DropTornTail() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
    const int in = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    // Back from the end to the last line break, a block at a time.
    off_t keep = 0;
    char block[4096];
    // A found break gives keep a value of at least 1, so 0 means still searching. A file of 10000
    // bytes is read from 5904, then 1808, then 0. For "ab\ncd" the break is at offset 2, keep
    // becomes 3 and the last 2 bytes go.
    for (off_t end = st.st_size; end > 0 && keep == 0;) {
        const off_t start = end > off_t(sizeof block) ? end - off_t(sizeof block) : 0;
        const ssize_t n = ::pread(in, block, size_t(end - start), start);
        if (n <= 0) break;
        for (ssize_t i = n - 1; i >= 0; --i) {
            if (block[i] == '\n') {
                keep = start + i + 1;
                break;
            }
        }
        end = start;
    }
    ::close(in);
    if (keep == st.st_size) return;
    if (::ftruncate(fd_, keep) != 0 || ::fsync(fd_) != 0) {
        Log::Error("The journal '{}' ends in a torn line that cannot be cut off: {}", path_,
                   std::strerror(errno));
        return;
    }
    Log::Warning("The journal '{}' ended in a torn line of {} bytes; dropped it", path_,
                 st.st_size - keep);
}

bool AppendJournal::Rotate() {
    const std::string old = path_ + ".1";
    // Must come before Open: with the descriptor still set, Open would return at once and the next
    // lines would go to the renamed file.
    Close();
    if (::rename(path_.c_str(), old.c_str()) != 0)
        return Fail(std::string("cannot be rotated to '") + old + "': " + std::strerror(errno));
    Log::Info("The journal '{}' is full; its lines moved to '{}'", path_, old);
    return Open();
}

bool AppendJournal::Append(std::string_view line) {
    return Append(std::vector<std::string>{std::string(line)});
}

bool AppendJournal::Append(const std::vector<std::string>& lines) {
    if (lines.empty()) {
        lastError_.clear();
        return true;
    }
    // Every line is checked before the file is opened, so one bad line refuses the whole batch
    // without creating or touching anything.
    std::string text;
    for (const std::string& l : lines) {
        if (l.find('\n') != std::string::npos)
            return Fail("refuses a line that holds a line break: " + l.substr(0, l.find('\n')));
        text += l;
        text += '\n';
    }
    if (!Open()) return false;

    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        Close();
        return Fail(std::string("cannot be read for its size: ") + std::strerror(err));
    }
    // What to cut back to when the lines cannot all be written and synced: a
    // torn last line would spoil the line after it, and lines a caller is told
    // failed would come twice when it tries them again.
    if (rotateBytes_ > 0 && st.st_size > 0 && S_ISREG(st.st_mode) &&
        std::uintmax_t(st.st_size) + text.size() > rotateBytes_) {
        // With a limit of 4194304, a file of 4194000 bytes and 400 new ones rotates, while a sum
        // equal to the limit still fits. An empty file is never rotated, so a batch larger than
        // the limit is written whole. The size is read again afterwards because the cut-back point
        // must belong to the new file.
        if (!Rotate()) return false;
        if (::fstat(fd_, &st) != 0) {
            const int err = errno;
            Close();
            return Fail(std::string("cannot be read for its size: ") + std::strerror(err));
        }
    }
    const off_t before = st.st_size;
    // The error number is passed in by value because the truncate, sync and close calls here may
    // overwrite errno before the message is built.
    const auto undo = [&](const char* what, int err) {
        if (S_ISREG(st.st_mode) && ::ftruncate(fd_, before) == 0) ::fsync(fd_);
        Close();
        return Fail(std::string(what) + ": " + std::strerror(err));
    };

    size_t done = 0;
    // A write may take only part of the buffer, so the loop goes on from done. An interrupted call
    // is repeated; a return of 0 sets no errno and is reported as EIO.
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return undo("cannot be written", n < 0 ? errno : EIO);
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd_) != 0) return undo("cannot be synced to the disk", errno);
    // The flag is cleared only once the folder step is through, so after a failure here the next
    // append tries the folder again even though the file then already exists.
    if (created_) {
        const std::string folder = fs::path(path_).parent_path().empty()
                                       ? std::string(".")
                                       : fs::path(path_).parent_path().string();
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Some file systems cannot sync a folder (EINVAL); the file's own sync is all there is.
        const int err = dir < 0 ? errno : ::fsync(dir) == 0 ? 0 : errno;
        if (dir >= 0) ::close(dir);
        if (err != 0 && err != EINVAL) return undo("has a folder that cannot be synced", err);
        created_ = false;
    }
    lastError_.clear();
    return true;
}

}  // namespace engine
