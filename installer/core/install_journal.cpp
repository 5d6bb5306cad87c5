/*
 * Names the installer's hidden temporary files, and writes and reads the line-based installation
 * journal. readInstallJournal accepts lines only in the order header, "s" staging lines, "c" or
 * "n" entry lines, "commit", then "finish". It reports the first bad line with its number, and the
 * writer functions here produce each of these kinds of line. finishInterruptedChange then decides,
 * from a parsed journal and per-entry states, whether an interrupted change may be carried
 * through.
 */
#include "install_journal.h"

#include <charconv>
#include <cstdio>
#include <set>

#include "exe_mod.h"

namespace fardel {
namespace {

constexpr std::string_view kPrefix = ".fardel-";
constexpr std::size_t kHexDigits = 16;
constexpr std::string_view kHeader = "fardel install journal 1";
constexpr std::string_view kCommit = "commit";
constexpr std::string_view kFinish = "finish";

std::string_view suffixOf(TemporaryKind kind)
{
    switch (kind) {
        case TemporaryKind::Staged:
            return ".new";
        case TemporaryKind::KeptAside:
            return ".old";
        case TemporaryKind::Journal:
            return ".journal";
        case TemporaryKind::Probe:
            return ".probe";
    }
    // A value outside the four kinds gets an empty suffix.
    return {};
}

// Splits `line` at its tabs.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t tab = line.find('\t');
        // A line without tabs gives one field. A trailing tab gives an empty last field, which
        // readInstallJournal then counts toward its four.
        out.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return out;
        line.remove_prefix(tab + 1);
    }
}

}  // namespace

std::string temporaryFileName(std::uint64_t bits, TemporaryKind kind)
{
    char hex[kHexDigits + 1];
    // Sixteen lowercase digits plus the terminator fill the buffer; bits 255 with Staged give
    // ".fardel-00000000000000ff.new".
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
    return std::string(kPrefix) + hex + std::string(suffixOf(kind));
}

bool isTemporaryName(std::string_view name, TemporaryKind kind)
{
    const std::string_view suffix = suffixOf(kind);
    // Only the exact length, prefix, suffix and lowercase hex digits are accepted, so uppercase
    // digits or a longer name fail.
    if (name.size() != kPrefix.size() + kHexDigits + suffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(suffix))
        return false;
    for (char c : name.substr(kPrefix.size(), kHexDigits)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string journalHeader()
{
    return std::string(kHeader) + "\n";
}

std::string journalStagingLine(std::string_view staged)
{
    return "s " + std::string(staged) + "\n";
}

std::string journalCommitLines(const std::vector<JournalEntry>& entries)
{
    std::string text;
    for (const JournalEntry& entry : entries) {
        // "n" marks an entry with freeBefore set and "c" one without. Fields are tab-separated in
        // the order inode, staged, kept-aside, name, matching what the reader splits.
        text += (entry.freeBefore ? "n " : "c ") + std::to_string(entry.inode) + "\t" + entry.staged + "\t" +
                entry.keptAside + "\t" + entry.name + "\n";
    }
    text += std::string(kCommit) + "\n";
    return text;
}

std::string journalFinishLine()
{
    return std::string(kFinish) + "\n";
}

JournalRead readInstallJournal(std::string_view bytes)
{
    JournalRead read;
    InstallJournal journal;
    // The sets hold views into `bytes` and catch a name or temporary name given by two entry
    // lines.
    std::set<std::string_view> names, temporaries;
    const auto fail = [&](JournalError error, std::size_t line) {
        read.error = error;
        read.line = line;
        return read;
    };
    std::size_t number = 0;
    // note: only whole lines count; a last line without its LF was cut off.
    for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
        const std::string_view line = bytes.substr(0, end);
        ++number;
        if (number == 1) {
            if (line != kHeader) return fail(JournalError::BadHeader, number);
            continue;
        }
        // After "finish" no line may follow, and after "commit" only "finish".
        if (journal.finishing) return fail(JournalError::BadLine, number);
        if (journal.committed) {
            if (line != kFinish) return fail(JournalError::BadLine, number);
            journal.finishing = true;
        } else if (line == kCommit) {
            journal.committed = true;
        } else if (line.starts_with("s ")) {
            const std::string_view staged = line.substr(2);
            // Staging lines must all come before the first entry line.
            if (!journal.entries.empty()) return fail(JournalError::BadLine, number);
            if (!isTemporaryName(staged, TemporaryKind::Staged)) return fail(JournalError::BadName, number);
            journal.staging.emplace_back(staged);
        } else if (line.starts_with("c ") || line.starts_with("n ")) {
            const std::vector<std::string_view> parts = fields(line.substr(2));
            if (parts.size() != 4) return fail(JournalError::BadLine, number);
            JournalEntry entry;
            const std::string_view inode = parts[0];
            const auto [stop, error] =
                std::from_chars(inode.data(), inode.data() + inode.size(), entry.inode);
            // The inode must be a whole decimal number above zero, so "12x", "" and "0" fail.
            if (inode.empty() || error != std::errc() || stop != inode.data() + inode.size() ||
                entry.inode == 0)
                return fail(JournalError::BadLine, number);
            if (!isTemporaryName(parts[1], TemporaryKind::Staged) ||
                !isTemporaryName(parts[2], TemporaryKind::KeptAside) || !isPlainFileName(parts[3]))
                return fail(JournalError::BadName, number);
            if (!names.insert(parts[3]).second || !temporaries.insert(parts[1]).second ||
                !temporaries.insert(parts[2]).second)
                return fail(JournalError::Duplicate, number);
            entry.staged = parts[1];
            entry.keptAside = parts[2];
            entry.name = parts[3];
            entry.freeBefore = line[0] == 'n';
            journal.entries.push_back(std::move(entry));
        } else {
            return fail(JournalError::BadLine, number);
        }
    }
    read.journal = std::move(journal);
    return read;
}

std::string journalErrorText(const JournalRead& read)
{
    const std::string at = "line " + std::to_string(read.line) + ": ";
    switch (read.error) {
        case JournalError::None:
            return {};
        case JournalError::BadHeader:
            return at + "not an installation journal";
        case JournalError::BadLine:
            return at + "a line of no known form";
        case JournalError::BadName:
            return at + "a name is not of its form";
        case JournalError::Duplicate:
            return at + "a name is given twice";
    }
    return at + "unknown error";
}

bool finishInterruptedChange(const InstallJournal& journal, const std::vector<EntryState>& states,
                             std::string_view keepVersionOf)
{
    // Only a committed journal whose states match its entries one to one can be finished. A
    // journal already at "finish" needs no further checks.
    if (!journal.committed || states.size() != journal.entries.size()) return false;
    if (journal.finishing) return true;
    for (EntryState state : states) {
        // A single Lost entry forbids finishing.
        if (state == EntryState::Lost) return false;
    }
    if (keepVersionOf.empty()) return true;
    // When keepVersionOf names an entry, finishing requires that entry to be Done. A name not in
    // the journal does not block.
    for (std::size_t i = 0; i < journal.entries.size(); ++i) {
        if (journal.entries[i].name == keepVersionOf) return states[i] == EntryState::Done;
    }
    return true;
}

}  // namespace fardel
