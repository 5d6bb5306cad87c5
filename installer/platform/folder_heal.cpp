#include "folder_heal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "file_sync.h"
#include "install_files.h"
#include "install_journal.h"

namespace fardel {

std::function<void(std::size_t changed)>& healSeam()
{
    static std::function<void(std::size_t)> seam;
    return seam;
}

FolderHealError::FolderHealError(const std::string& folder, const HealProblem& problem)
    : std::system_error(problem.error, std::generic_category(), folder + problem.name), name_(problem.name)
{
}

namespace {

using Look = std::optional<struct stat>;

// Takes the lock of a journal without waiting: false while a running change
// holds it.  A file system that keeps no locks cannot tell: true.
bool mayLock(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) return errno != EWOULDBLOCK;
    }
}

// A regular file of this user: what HealFolder may remove or rename.
bool ownRegularFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Heals the changes of one folder (see HealFolder).
class Healer {
public:
    Healer(int dir, bool uninstaller, HealResult& result)
        : dir_(dir), uninstaller_(uninstaller), result_(result)
    {
        ::fstat(dir, &folder_);
    }

    // Heals the change of the journal `name`, unless it is not this user's
    // record or its change still runs (it holds its lock; where the file
    // system keeps no locks, the record is healed as if none ran).
    void heal(const std::string& name)
    {
        if (!own(look(name))) return;
        const int fd = ::openat(dir_, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT) problem(name, errno);
            return;
        }
        struct stat st {};
        constexpr off_t kLargest = 64 << 20;
        if (::fstat(fd, &st) == 0 && ownRegularFile(st) && st.st_size <= kLargest && mayLock(fd)) {
            std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
            const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
            const JournalRead read =
                got == st.st_size ? readInstallJournal(bytes) : JournalRead{{}, JournalError::BadLine, 0};
            if (read.journal) {
                journal_ = fd;
                journalName_ = name;
                wholeLines_ = bytes.rfind('\n') + 1;  // npos + 1 == 0
                const std::size_t before = result_.problems.size();
                apply(*read.journal);
                // note: the record goes only once nothing it names is left.
                if (result_.problems.size() == before) {
                    if (::unlinkat(dir_, name.c_str(), 0) == 0) {
                        ++result_.healed;
                    } else {
                        problem(name, errno);
                    }
                }
            }
        }
        ::close(fd);
    }

private:
    Look look(const std::string& name) const
    {
        struct stat st {};
        if (::fstatat(dir_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        return st;
    }
    // The change's own file at one of its temporary names: whatever its
    // inode (a folder may have been copied), but never a link or another
    // user's file.
    static Look own(Look st) { return st && ownRegularFile(*st) ? st : std::nullopt; }
    // Whether an entry holds the very file the change wrote there.
    bool holds(const Look& st, std::uint64_t inode) const
    {
        return st && st->st_dev == folder_.st_dev && st->st_ino == inode;
    }
    // Whether the folder was copied to new inodes since the change ran: no
    // file of the change lies at its staging or its final name by inode.
    bool copied(const InstallJournal& journal) const
    {
        return std::none_of(journal.entries.begin(), journal.entries.end(), [&](const JournalEntry& entry) {
            return holds(look(entry.name), entry.inode) || holds(look(entry.staged), entry.inode);
        });
    }
    // Whether a final name holds the file the change put there: the very
    // file, or in a copied folder this user's file there once the staged one
    // is gone, when the replaced file lies aside under another inode or the
    // name was free before (as stateOf judges it).
    bool holdsNew(const Look& there, const JournalEntry& entry) const
    {
        if (holds(there, entry.inode)) return true;
        if (!copied_ || !own(there) || own(look(entry.staged))) return false;
        const Look aside = own(look(entry.keptAside));
        return aside ? there->st_ino != aside->st_ino : entry.freeBefore;
    }

    void problem(const std::string& name, int error) { result_.problems.push_back({name, error}); }
    void step()
    {
        if (healSeam()) healSeam()(changes_++);
    }
    bool rename(const std::string& from, const std::string& to, unsigned flags = 0)
    {
        step();
        if (::renameat2(dir_, from.c_str(), dir_, to.c_str(), flags) == 0) return true;
        problem(from, errno);
        return false;
    }
    void remove(const std::string& name)
    {
        step();
        if (::unlinkat(dir_, name.c_str(), 0) != 0 && errno != ENOENT) problem(name, errno);
    }

    EntryState stateOf(const JournalEntry& entry) const
    {
        const Look there = look(entry.name);
        if (holds(there, entry.inode)) return EntryState::Done;
        if (own(look(entry.staged))) return EntryState::Pending;
        // The staged file is gone.  Its name holds it even with another inode
        // (a copied folder) when the replaced file lies aside under another
        // name, or when the name was free before.
        const Look aside = own(look(entry.keptAside));
        if (there && (aside ? there->st_ino != aside->st_ino : entry.freeBefore)) return EntryState::Done;
        return EntryState::Lost;
    }

    // Puts "finish" on disk after the record's last whole line.
    bool recordFinish()
    {
        const std::string line = journalFinishLine();
        const off_t at = static_cast<off_t>(wholeLines_);
        if (::pwrite(journal_, line.data(), line.size(), at) != static_cast<ssize_t>(line.size()) ||
            ::ftruncate(journal_, at + static_cast<off_t>(line.size())) != 0 || syncFile(journal_) != 0) {
            problem(journalName_, errno);
            return false;
        }
        return true;
    }

    void finish(const InstallJournal& journal)
    {
        // note: from here on every heal finishes this change, so the files
        // it replaced may go.
        if (!journal.finishing && !recordFinish()) return;
        for (const JournalEntry& entry : journal.entries) {
            // note: a new file that cannot take its name keeps the old one
            // aside too, for the next run.
            if (own(look(entry.staged)) && !rename(entry.staged, entry.name)) continue;
            if (!own(look(entry.keptAside))) continue;
            // The replaced file goes; should the new one be lost, the old
            // one takes the free name again.
            if (look(entry.name)) {
                remove(entry.keptAside);
            } else {
                rename(entry.keptAside, entry.name, RENAME_NOREPLACE);
            }
        }
    }

    void undo(const InstallJournal& journal)
    {
        for (std::size_t i = journal.entries.size(); i-- > 0;) {
            const JournalEntry& entry = journal.entries[i];
            const Look there = look(entry.name);
            const Look aside = own(look(entry.keptAside));
            if (holdsNew(there, entry)) {
                if (aside) {
                    rename(entry.keptAside, entry.name);
                } else if (entry.freeBefore) {
                    remove(entry.name);
                }
                // note: otherwise the replaced file is gone, and the new
                // one keeps the name rather than leaving it empty.
                continue;
            }
            if (own(look(entry.staged))) remove(entry.staged);
            if (!aside) continue;
            // A free name gets its old file back.  A name that holds it again
            // (a second link) or a file this heal may not replace leaves the
            // kept-aside file with nothing to do.
            if (there) {
                remove(entry.keptAside);
            } else {
                rename(entry.keptAside, entry.name, RENAME_NOREPLACE);
            }
        }
    }

    void apply(const InstallJournal& journal)
    {
        copied_ = copied(journal);
        if (journal.committed) {
            std::vector<EntryState> states;
            for (const JournalEntry& entry : journal.entries) states.push_back(stateOf(entry));
            if (finishInterruptedChange(journal, states, uninstaller_ ? kUninstallerName : "")) {
                finish(journal);
            } else {
                undo(journal);
            }
        }
        // Staging files the commit never came to (or that were staged again).
        std::unordered_set<std::string_view> committed;
        for (const JournalEntry& entry : journal.entries) committed.insert(entry.staged);
        for (const std::string& staged : journal.staging) {
            if ((!journal.committed || committed.count(staged) == 0) && own(look(staged))) remove(staged);
        }
    }

    int dir_;
    bool uninstaller_;
    HealResult& result_;
    struct stat folder_ {};
    int journal_ = -1;
    std::string journalName_;
    std::size_t wholeLines_ = 0;
    std::size_t changes_ = 0;
    bool copied_ = false;
};

}  // namespace

HealResult HealFolder(const std::string& folder, bool uninstaller)
{
    HealResult result;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return result;
    std::vector<std::string> journals;
    if (DIR* list = ::fdopendir(::dup(dir))) {
        while (const dirent* entry = ::readdir(list)) {
            if (isTemporaryName(entry->d_name, TemporaryKind::Journal)) journals.emplace_back(entry->d_name);
        }
        ::closedir(list);
    }
    Healer healer(dir, uninstaller, result);
    for (const std::string& journal : journals) healer.heal(journal);
    if (result.healed > 0) syncFile(dir);
    ::close(dir);
    return result;
}

}  // namespace fardel
