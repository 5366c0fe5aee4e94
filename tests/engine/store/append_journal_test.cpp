/*
 * Drives AppendJournal against files in a temporary folder and compares the exact bytes left on
 * disk. The tests go from plain appends and reopening to paths that cannot be written, refused
 * batches, a torn last line and rotation by size. Failures are checked both through the return
 * value with lastError and through LogCapture, which has to exist before the append whose messages
 * it counts.
 */
#include "engine/store/append_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "temp_dir.h"

namespace {

using engine::AppendJournal;
using engine::LogCapture;
using engine::LogLevel;
using engine::testing::TempDir;

// Binary mode keeps line breaks as they are stored, so comparisons are byte for byte. A file that
// cannot be opened reads as an empty string, just like an empty file.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AppendJournal, AppendsWholeLinesInOrderAndMakesTheFileAndItsFolder) {
    TempDir tmp;
    const std::string path = tmp.File("outbox/events.jsonl");
    AppendJournal journal(path);
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing is made before the first append";
    ASSERT_TRUE(journal.Append(std::vector<std::string>{R"({"event":"a"})", R"({"event":"b"})"}));
    ASSERT_TRUE(journal.Append(R"({"event":"c"})"));
    EXPECT_TRUE(journal.Append(std::vector<std::string>{})) << "nothing to write is no failure";
    EXPECT_EQ(Read(path), "{\"event\":\"a\"}\n{\"event\":\"b\"}\n{\"event\":\"c\"}\n");
    EXPECT_EQ(journal.lastError(), "");
}

TEST(AppendJournal, AJournalOpenedAgainAppendsAfterWhatTheFileHolds) {
    TempDir tmp;
    const std::string path = tmp.File("events.jsonl");
    {
        // The inner scope destroys the first journal before the second is made, so the second can
        // only learn of "one" from the file.
        AppendJournal first(path);
        ASSERT_TRUE(first.Append("one"));
    }
    AppendJournal second(path);
    ASSERT_TRUE(second.Append("two"));
    EXPECT_EQ(Read(path), "one\ntwo\n");
}

TEST(AppendJournal, AFileThatCannotBeWrittenIsAFailureNamingItAndLogged) {
    TempDir tmp;
    std::ofstream(tmp.File("plain")) << "not a folder";
    std::filesystem::create_directories(tmp.File("folder"));
    struct Case {
        const char* what;
        std::string path;
        const char* says;
    };
    std::vector<Case> cases = {
        {"a file stands where its folder should be", tmp.File("plain/events.jsonl"),
         "cannot have its folder created"},
        {"the path is a folder", tmp.File("folder"), "cannot be opened"},
    };
    // A device that is always full: the open works, every write fails.
    if (std::filesystem::exists("/dev/full"))
        cases.push_back({"the disk is full", "/dev/full", "cannot be written"});
    for (const Case& c : cases) {
        // A new capture for each case keeps the count to that case alone.
        LogCapture log;
        AppendJournal journal(c.path);
        EXPECT_FALSE(journal.Append("line")) << c.what;
        EXPECT_NE(journal.lastError().find(c.path), std::string::npos) << journal.lastError();
        EXPECT_NE(journal.lastError().find(c.says), std::string::npos) << journal.lastError();
        // Counted before the retry below, so exactly one message belongs to the one failed append.
        EXPECT_EQ(log.Count(LogLevel::Error, journal.lastError()), 1) << c.what;
        EXPECT_FALSE(journal.Append("again")) << c.what << ": still failing on a retry";
    }
    // The failed attempt to make a folder there must not have replaced or changed the plain file.
    EXPECT_EQ(Read(tmp.File("plain")), "not a folder");
}

TEST(AppendJournal, ALineWithALineBreakIsRefusedAndNothingOfItsBatchIsWritten) {
    TempDir tmp;
    const std::string path = tmp.File("events.jsonl");
    AppendJournal journal(path);
    ASSERT_TRUE(journal.Append("kept"));
    LogCapture log;
    // The good line comes first on purpose of the check: a journal that wrote line by line would
    // leave "fine" in the file before it met the bad one.
    EXPECT_FALSE(journal.Append(std::vector<std::string>{"fine", "torn\nline"}));
    EXPECT_EQ(log.Count(LogLevel::Error, "line break"), 1);
    EXPECT_EQ(Read(path), "kept\n");
    EXPECT_TRUE(journal.Append("next")) << "the journal goes on after a refused batch";
    EXPECT_EQ(Read(path), "kept\nnext\n");
}

}  // namespace

// The half record has no line break after it, so a plain append would glue the new record onto it
// and spoil both. The file is expected to be cut back to just after the last line break, which
// keeps record a, loses the half of b and puts c on a line of its own.
TEST(AppendJournal, ATornLastLineIsDroppedWithAWarningBeforeTheNextLineIsAppended) {
    TempDir dir;
    const std::string path = dir.File("events.jsonl");
    // A write cut short: the disk filled up, or the process died, mid-line.
    std::ofstream(path, std::ios::binary) << "{\"event\":\"a\"}\n{\"event\":\"b\",\"par";
    LogCapture log;
    AppendJournal journal(path);
    ASSERT_TRUE(journal.Append("{\"event\":\"c\"}"));
    EXPECT_EQ(Read(path), "{\"event\":\"a\"}\n{\"event\":\"c\"}\n");
    EXPECT_EQ(log.Count(LogLevel::Warning, "torn"), 1);
}

// The limit is tested before the write. Three lines make 3 * 21 = 63 bytes, which fits in 64; "y"
// with its line break would make 65, so the file moves first and "y" opens the new one.
TEST(AppendJournal, PastItsSizeLimitTheFileMovesToDotOneAndANewOneStarts) {
    TempDir dir;
    const std::string path = dir.File("events.jsonl");
    AppendJournal journal(path, 64);
    const std::string line(20, 'x');  // 21 bytes with its line break
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(journal.Append(line));
    EXPECT_EQ(Read(path).size(), 63u);
    ASSERT_TRUE(journal.Append("y"));
    EXPECT_EQ(Read(path), "y\n");
    EXPECT_EQ(Read(path + ".1").size(), 63u);
    // Only one old file is kept: the next rotation replaces it.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(journal.Append(line));
    // The new file held 2 bytes, then 23, then 44; the third line would make 65, so it starts
    // another file. The 44 bytes become ".1" in place of the earlier 63.
    EXPECT_EQ(Read(path), line + "\n");
    EXPECT_EQ(Read(path + ".1"), "y\n" + line + "\n" + line + "\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".2"));
}
