// The record a change of many files in one folder keeps beside them, so the
// next setup or uninstaller working in that folder can finish or undo a
// change that was cut off (a kill, a crash, a power loss) part way.
//
// The record is a text file of LF-ended lines in the folder itself:
//
//   fardel install journal 1
//   s .fardel-0123456789abcdef.new          a staging file is about to be made
//   c <inode> TAB <staged> TAB <kept aside> TAB <name>
//   n <inode> TAB <staged> TAB <kept aside> TAB <name>
//   commit                                   every c and n line is written: renames may start
//   finish                                   the change is being finished, never to be undone
//
// Each c or n line names one staged file (with the inode it was written to),
// the name it takes, and the name the file it replaces is kept under until
// the whole change has succeeded; an n line says the name was free when the
// renames began (a c line, that a file stood there).  Nothing is renamed
// before the "commit" line is on disk, and no kept-aside file is removed
// before the "finish" line is.  A last line without its LF was cut off while
// being written and is not part of the record.  Nothing here touches the disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fardel {

// The kinds of hidden names the installer makes in an installation folder:
// ".fardel-" + 16 lower-case hex digits + ".new" (a staged file), ".old" (a
// file kept aside), ".journal" (the record) or ".probe" (a file made only to
// see whether the folder takes one).
enum class TemporaryKind { Staged, KeptAside, Journal, Probe };

// The temporary name of `kind` with the 64 random bits `bits`.
std::string temporaryFileName(std::uint64_t bits, TemporaryKind kind);
// True when `name` is exactly a temporary name of `kind`.
bool isTemporaryName(std::string_view name, TemporaryKind kind);

// One file of a change.
struct JournalEntry {
    std::uint64_t inode = 0;  // the staged file's inode
    std::string staged;       // its temporary name
    std::string keptAside;    // where the file it replaces is kept meanwhile
    std::string name;         // the name it takes (a plain file name)
    bool freeBefore = false;  // nothing stood at `name` when the renames began
};

struct InstallJournal {
    std::vector<std::string> staging;   // every staging name made (the "s" lines)
    std::vector<JournalEntry> entries;  // the "c" and "n" lines, in rename order
    bool committed = false;             // the "commit" line is there
    bool finishing = false;             // the "finish" line is there
};

// The first line of a record.
std::string journalHeader();
// The line recording that the staging file `staged` is about to be made.
std::string journalStagingLine(std::string_view staged);
// The c and n lines of `entries` and the "commit" line.
std::string journalCommitLines(const std::vector<JournalEntry>& entries);
// The line recording that the change is being finished.
std::string journalFinishLine();

enum class JournalError {
    None,
    BadHeader,  // the first line is not the header
    BadLine,    // a line of no known form, or in the wrong place
    BadName,    // a name that is not of its required form
    Duplicate,  // a staged or final name given twice
};

struct JournalRead {
    std::optional<InstallJournal> journal;  // set when error is None
    JournalError error = JournalError::None;
    std::size_t line = 0;  // the 1-based line of the error
};

// Reads a record.  Empty bytes (a record cut off before its first line) read
// as an empty record.  Every staging and kept-aside name must be of its
// temporary form and every final name a plain file name.
JournalRead readInstallJournal(std::string_view bytes);

// A text for a read error, e.g. "line 3: a name is not of its form".
std::string journalErrorText(const JournalRead& read);

// Where one entry stands in the folder.
enum class EntryState {
    Done,     // its name holds the staged file
    Pending,  // the staged file still lies under its temporary name
    Lost,     // neither: the staged file is gone
};

// Whether an interrupted change is finished (true) or undone (false).  A
// change whose "commit" line never got written renamed nothing and is
// undone; one whose finish had begun is finished, whoever heals it.
// Otherwise a setup (`keepVersionOf` empty) finishes it when every
// staged file is still there (Done or Pending), else undoes it.  An
// uninstaller passes its own file name: it keeps the version it belongs to,
// so it finishes the change only when that name already holds the new file
// (and every staged file is there), and undoes it otherwise.
bool finishInterruptedChange(const InstallJournal& journal, const std::vector<EntryState>& states,
                             std::string_view keepVersionOf);

}  // namespace fardel
