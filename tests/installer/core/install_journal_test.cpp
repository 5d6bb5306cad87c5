// The record of a change of many files: written, read back, and refused
// whole when it is damaged or names anything but the installer's own files.
#include <gtest/gtest.h>

#include "install_journal.h"

namespace fardel {
namespace {

// Ids are written as 16 lowercase hex digits, and the kind picks the suffix, ".new" for staged
// copies.
const std::string kNew = temporaryFileName(0x0123456789abcdefULL, TemporaryKind::Staged);
const std::string kNew2 = temporaryFileName(2, TemporaryKind::Staged);
const std::string kOld = temporaryFileName(0xfedcba9876543210ULL, TemporaryKind::KeptAside);
const std::string kOld2 = temporaryFileName(3, TemporaryKind::KeptAside);

TEST(InstallJournal, ReadsWhatItWrites)
{
    EXPECT_EQ(kNew, ".fardel-0123456789abcdef.new");
    // Each entry is an inode, its staged name, its kept-aside name, its final name and freeBefore;
    // the second entry's name holds spaces and a UTF-8 letter to show that names survive as
    // written.
    const std::vector<JournalEntry> entries = {{17, kNew, kOld, "Demo", false},
                                               {18, kNew2, kOld2, "a b é.txt", true}};
    // A journal is written in this order: header, one staging line per staged file, the commit
    // lines, and last the finish line.
    const std::string committed =
        journalHeader() + journalStagingLine(kNew) + journalStagingLine(kNew2) + journalCommitLines(entries);
    const std::string text = committed + journalFinishLine();
    const JournalRead read = readInstallJournal(text);
    ASSERT_TRUE(read.journal) << journalErrorText(read);
    EXPECT_TRUE(read.journal->committed);
    EXPECT_TRUE(read.journal->finishing);
    EXPECT_FALSE(read.journal->entries[0].freeBefore);
    EXPECT_TRUE(read.journal->entries[1].freeBefore);
    EXPECT_EQ(read.journal->staging, (std::vector<std::string>{kNew, kNew2}));
    ASSERT_EQ(read.journal->entries.size(), 2u);
    EXPECT_EQ(read.journal->entries[1].inode, 18u);
    EXPECT_EQ(read.journal->entries[1].staged, kNew2);
    EXPECT_EQ(read.journal->entries[1].keptAside, kOld2);
    EXPECT_EQ(read.journal->entries[1].name, "a b é.txt");

    // Cut off anywhere, it reads as far as its whole lines go: without the
    // "commit" line nothing was renamed yet, without "finish" nothing removed.
    for (std::size_t length = 0; length < text.size(); ++length) {
        const JournalRead cut = readInstallJournal(text.substr(0, length));
        ASSERT_TRUE(cut.journal) << length;
        // committed turns true only once the whole committed prefix is there, through the last
        // commit line's newline.
        EXPECT_EQ(cut.journal->committed, length >= committed.size()) << length;
        // The finish line's newline is the journal's last byte, so no shorter cut can hold the
        // whole finish line.
        EXPECT_FALSE(cut.journal->finishing) << length;
    }
}

// A damaged or planted record is refused as a whole, so nothing it names is
// touched: only temporary names may be removed, and final names must stay
// inside the folder.
TEST(InstallJournal, RefusesDamagedRecords)
{
    const std::string h = journalHeader();
    // A commit line is "c", an inode, then the staged, kept-aside and final names separated by
    // tabs; the cases below append the final name.
    const std::string c = "c 5\t" + kNew + "\t" + kOld + "\t";
    const struct {
        std::string text;
        JournalError error;
        std::size_t line;
    } cases[] = {
        {"fardel install journal 2\n", JournalError::BadHeader, 1},
        {"\n", JournalError::BadHeader, 1},
        {h + "s Demo\n", JournalError::BadName, 2},
        {h + "s .fardel-0123456789ABCDEF.new\n", JournalError::BadName, 2},
        {h + "s .fardel-0123456789abcde.new\n", JournalError::BadName, 2},
        {h + "s " + kOld + "\n", JournalError::BadName, 2},
        {h + "s " + kNew + "\r\n", JournalError::BadName, 2},
        {h + c + "../etc/passwd\n", JournalError::BadName, 2},
        {h + c + "a/b\n", JournalError::BadName, 2},
        {h + c + "\n", JournalError::BadName, 2},
        {h + c + "..\n", JournalError::BadName, 2},
        {h + "c 5\tDemo\t" + kOld + "\tDemo\n", JournalError::BadName, 2},
        {h + "c 5\t" + kNew + "\tnotes.txt\tDemo\n", JournalError::BadName, 2},
        {h + "c 5\t" + kNew + "\t\tDemo\n", JournalError::BadName, 2},
        {h + "c 0\t" + kNew + "\t" + kOld + "\tDemo\n", JournalError::BadLine, 2},
        {h + "c -5\t" + kNew + "\t" + kOld + "\tDemo\n", JournalError::BadLine, 2},
        {h + "c 99999999999999999999\t" + kNew + "\t" + kOld + "\tDemo\n", JournalError::BadLine, 2},
        {h + "c 5 \t" + kNew + "\t" + kOld + "\tDemo\n", JournalError::BadLine, 2},
        {h + c + "Demo\textra\n", JournalError::BadLine, 2},
        {h + "c 5\t" + kNew + "\n", JournalError::BadLine, 2},
        {h + c + "Demo\n" + "c 6\t" + kNew2 + "\t" + kOld2 + "\tDemo\n", JournalError::Duplicate, 3},
        {h + c + "Demo\n" + "c 6\t" + kNew + "\t" + kOld2 + "\tOther\n", JournalError::Duplicate, 3},
        {h + c + "Demo\n" + "s " + kNew2 + "\n", JournalError::BadLine, 3},
        {h + "commit\ncommit\n", JournalError::BadLine, 3},
        {h + "commit\n" + c + "Demo\n", JournalError::BadLine, 3},
        {h + "finish\n", JournalError::BadLine, 2},
        {h + "commit\nfinish\nfinish\n", JournalError::BadLine, 4},
        {h + "commit\nfinish\ncommit\n", JournalError::BadLine, 4},
        {h + "n 5\t" + kNew + "\t" + kOld + "\t../Demo\n", JournalError::BadName, 2},
        {h + c + "Demo\n" + "n 6\t" + kNew2 + "\t" + kOld2 + "\tDemo\n", JournalError::Duplicate, 3},
        {h + "rm -rf /\n", JournalError::BadLine, 2},
        {h + std::string("s \0", 3) + "\n", JournalError::BadName, 2},
    };
    // Each case must yield no journal at all, together with the error kind and the line that
    // caused it.
    for (const auto& test : cases) {
        const JournalRead read = readInstallJournal(test.text);
        EXPECT_FALSE(read.journal) << test.text;
        EXPECT_EQ(read.error, test.error) << test.text;
        EXPECT_EQ(read.line, test.line) << test.text;
        // Every error kind has a message to show.
        EXPECT_FALSE(journalErrorText(read).empty());
    }
}

TEST(InstallJournal, FinishesOnlyWhatCanBeFinished)
{
    using S = EntryState;
    InstallJournal journal;
    // Entries are built without freeBefore, and the second one carries the uninstaller's name.
    journal.entries = {{1, kNew, kOld, "Demo"}, {2, kNew2, kOld2, "Uninstall0.exe"}};
    journal.committed = true;
    const struct {
        std::vector<S> states;
        bool setup, uninstaller;
    } cases[] = {
        {{S::Pending, S::Pending}, true, false},  // nothing renamed: the uninstaller keeps its version
        {{S::Done, S::Pending}, true, false},
        {{S::Done, S::Done}, true, true},  // the uninstaller in the folder is the new one
        {{S::Done, S::Lost}, false, false},
        {{S::Lost, S::Pending}, false, false},
    };
    // With "" the setup may finish as long as no entry is Lost; with the uninstaller's name it may
    // finish only in the case where every entry is Done.
    for (const auto& test : cases) {
        EXPECT_EQ(finishInterruptedChange(journal, test.states, ""), test.setup);
        EXPECT_EQ(finishInterruptedChange(journal, test.states, "Uninstall0.exe"), test.uninstaller);
    }
    // A finish that has begun is finished by every heal, whatever it finds.
    journal.finishing = true;
    // Once finishing is set, the result is true even with a Lost entry.
    EXPECT_TRUE(finishInterruptedChange(journal, {S::Done, S::Lost}, ""));
    EXPECT_TRUE(finishInterruptedChange(journal, {S::Lost, S::Pending}, "Uninstall0.exe"));
    journal.committed = false;
    journal.finishing = false;
    // A journal that never committed is not finished.
    EXPECT_FALSE(finishInterruptedChange(journal, {S::Pending, S::Pending}, ""));
}

}  // namespace
}  // namespace fardel
