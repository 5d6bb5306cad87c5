// The installation journal's reader on arbitrary bytes: it must refuse or
// read, never crash or read outside the bytes, and whatever it reads names
// only the installer's temporary names and plain final names, and reads
// back the same after it is written again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exe_mod.h"
#include "install_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const fardel::JournalRead read = fardel::readInstallJournal(bytes);
    if (!read.journal) {
        if (read.error == fardel::JournalError::None || read.line == 0 ||
            fardel::journalErrorText(read).empty())
            std::abort();
        return 0;
    }
    const fardel::InstallJournal& journal = *read.journal;
    std::string written = fardel::journalHeader();
    for (const std::string& staged : journal.staging) {
        if (!fardel::isTemporaryName(staged, fardel::TemporaryKind::Staged)) std::abort();
        written += fardel::journalStagingLine(staged);
    }
    for (const fardel::JournalEntry& entry : journal.entries) {
        if (!fardel::isTemporaryName(entry.staged, fardel::TemporaryKind::Staged) ||
            !fardel::isTemporaryName(entry.keptAside, fardel::TemporaryKind::KeptAside) ||
            !fardel::isPlainFileName(entry.name) || entry.inode == 0)
            std::abort();
    }
    if (journal.committed) written += fardel::journalCommitLines(journal.entries);
    if (journal.finishing) written += fardel::journalFinishLine();
    const fardel::JournalRead again = fardel::readInstallJournal(written);
    if (!again.journal || again.journal->staging != journal.staging ||
        again.journal->entries.size() != (journal.committed ? journal.entries.size() : 0) ||
        again.journal->committed != journal.committed || again.journal->finishing != journal.finishing)
        std::abort();
    for (std::size_t i = 0; journal.committed && i < journal.entries.size(); ++i) {
        if (again.journal->entries[i].freeBefore != journal.entries[i].freeBefore) std::abort();
    }
    return 0;
}
