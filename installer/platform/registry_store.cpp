#include "registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "exe_mod.h"
#include "xdg_folders.h"

namespace fardel {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
               return up(x) == up(y);
           });
}

// "text" with \\ and \" escapes (and \r, \n for line breaks, which the text form cannot hold).
std::string quote(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out + '"';
}

// Reads a quoted text at the start of `s`; returns it and advances `s` behind the closing quote.
std::optional<std::string> unquote(std::string_view& s)
{
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\' && i + 1 < s.size()) {
            const char e = s[++i];
            out += e == 'r' ? '\r' : e == 'n' ? '\n' : e;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

std::string_view trimEnd(std::string_view s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A key path the text form can hold: a line break would end its "[...]"
// line, a NUL its name.
bool storablePath(std::string_view path)
{
    return path.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool isUnder(std::string_view path, std::string_view parent)
{
    if (parent.empty()) return true;
    if (path.size() < parent.size() || !equalsIgnoringCase(path.substr(0, parent.size()), parent))
        return false;
    return path.size() == parent.size() || path[parent.size()] == '\\';
}

std::filesystem::path hiveFile(RootKey root)
{
    return registryFolder() / (std::string(rootKeyName(root)) + ".reg");
}

// What a name of the store holds when it is not a regular file of this user,
// in words for a message: "a named pipe", "another user's file", ...; "" for
// a regular file of this user.
std::string foreignKind(const struct stat& st)
{
    if (S_ISLNK(st.st_mode)) return "a link";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a named pipe";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (!S_ISREG(st.st_mode)) return "not a file";
    if (st.st_uid != ::geteuid()) return "another user's file";
    return {};
}

[[noreturn]] void refuseForeign(const std::filesystem::path& file, const std::string& kind)
{
    throw RegistryError(file.string() + " is " + kind +
                        ", not a file of this user's registry store; it was left alone");
}

// Opens a file of the store for reading without following a link and
// without blocking on a pipe or device; -1 with errno when it cannot be
// opened.  A link at the name (ELOOP) is refused here by name.
int openStoreFile(const std::filesystem::path& file, int flags, mode_t mode)
{
    const int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0 && errno == ELOOP) refuseForeign(file, "a link");
    return fd;
}

// Refuses (closing `fd`) anything but a regular file of this user.
struct stat checkOwnFile(int fd, const std::filesystem::path& file)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        throw RegistryError(file.string() + ": " + reason);
    }
    if (const std::string kind = foreignKind(st); !kind.empty()) {
        ::close(fd);
        refuseForeign(file, kind);
    }
    return st;
}

// How long a read-change-write waits for the lock while the store does not
// change: a holder that writes nothing for that long is stuck or hostile.
constexpr auto kLockWait = std::chrono::seconds(5);

// What tells that the hive file changed: each write puts a new file there.
struct HiveMark {
    ino_t inode = 0;
    timespec changed{};
    bool operator==(const HiveMark& o) const
    {
        return inode == o.inode && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

HiveMark hiveMark(RootKey root)
{
    struct stat st {};
    if (::lstat(hiveFile(root).c_str(), &st) != 0) return {};
    return {st.st_ino, st.st_ctim};
}

// The lock of one root key's file, held for a whole read-change-write.
class StoreLock {
public:
    explicit StoreLock(RootKey root)
    {
        const auto folder = registryFolder();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const auto file = folder / (std::string(rootKeyName(root)) + ".reg.lock");
        // Never through a link, never truncated, never waiting on a pipe.  A
        // lock file is read by this user only: nobody else can open it to
        // hold the lock.  Opening it for reading is enough to lock it.
        fd_ = openStoreFile(file, O_RDONLY | O_CREAT, 0600);
        if (fd_ < 0) {
            if (errno == EISDIR) refuseForeign(file, "a folder");
            throw RegistryError(file.string() + ": " + std::strerror(errno));
        }
        const struct stat st = checkOwnFile(fd_, file);
        // A lock file made readable to others by an earlier version.
        if ((st.st_mode & 077) != 0) (void)::fchmod(fd_, 0600);
        // note: another program (or a user who opened the file while it was
        // readable) may hold the lock for ever: the wait ends when the store
        // has not changed for kLockWait.  Programs that keep writing it (only
        // this user can) are waited for, however many take their turn first.
        auto deadline = std::chrono::steady_clock::now() + kLockWait;
        HiveMark mark = hiveMark(root);
        auto pause = std::chrono::milliseconds(1);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                const std::string reason = std::strerror(errno);
                ::close(fd_);
                throw RegistryError(file.string() + ": " + reason);
            }
            if (const HiveMark now = hiveMark(root); !(now == mark)) {
                mark = now;
                deadline = std::chrono::steady_clock::now() + kLockWait;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(fd_);
                throw RegistryError("the registry store is busy (another program holds its lock file " +
                                    file.string() + ")");
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(10));
        }
    }
    ~StoreLock() { ::close(fd_); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    int fd_ = -1;
};

// The hive file's bytes: at most the size it had when opened, so a file that
// grows (or a device) is never read without end.
std::string readHiveFile(const std::filesystem::path& file, bool& missing)
{
    missing = false;
    const int fd = openStoreFile(file, O_RDONLY, 0);
    if (fd < 0) {
        if (errno == ENOENT) {
            missing = true;
            return {};
        }
        throw RegistryError(file.string() + ": " + std::strerror(errno));
    }
    const struct stat st = checkOwnFile(fd, file);
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            const std::string reason = std::strerror(errno);
            ::close(fd);
            throw RegistryError(file.string() + ": " + reason);
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

}  // namespace

std::string_view rootKeyName(RootKey root)
{
    switch (root) {
        case RootKey::LocalMachine:
            return "HKEY_LOCAL_MACHINE";
        case RootKey::CurrentUser:
            return "HKEY_CURRENT_USER";
        case RootKey::ClassesRoot:
            return "HKEY_CLASSES_ROOT";
    }
    return "";
}

std::filesystem::path registryFolder()
{
    return xdgDataHome() / "fardel" / "registry";
}

RegistryHive RegistryHive::load(RootKey root)
{
    const auto file = hiveFile(root);
    bool missing = false;
    const std::string text = readHiveFile(file, missing);
    if (missing) return RegistryHive(root);
    auto hive = parse(root, text);
    if (!hive) throw RegistryError(file.string() + ": not a registry file");
    return std::move(*hive);
}

std::optional<RegistryHive> RegistryHive::parse(RootKey root, std::string_view text)
{
    RegistryHive hive(root);
    const std::string rootName(rootKeyName(root));
    bool sawHeader = false;
    Key* current = nullptr;
    std::string pending;                // a value line continued with a trailing backslash
    std::vector<std::string> comments;  // ";" lines waiting for what follows them
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t eol = std::min(text.find('\n', pos), text.size());
        std::string_view line = trimEnd(text.substr(pos, eol - pos));
        pos = eol + 1;
        std::string joined;
        const bool isComment = pending.empty() && !line.empty() && line.front() == ';';
        if (!pending.empty() || (!line.empty() && line.back() == '\\' && line.front() != '[' && !isComment)) {
            // Continuation lines of hex values join into one.
            std::string_view piece = line;
            while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
            const bool more = !piece.empty() && piece.back() == '\\';
            if (more) piece.remove_suffix(1);
            pending += piece;
            if (more) continue;
            joined = std::move(pending);
            pending.clear();
            // note: a joined value never ends with a backslash, or its text
            // form would continue onto the next line.
            line = trimEnd(joined);
            while (!line.empty() && line.back() == '\\') line = trimEnd(line.substr(0, line.size() - 1));
        }

        if (!sawHeader) {
            if (line.empty()) continue;
            if (line != kHeader) return std::nullopt;
            sawHeader = true;
            continue;
        }
        if (line.empty()) continue;
        if (isComment) {
            comments.emplace_back(line);
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') return std::nullopt;
            std::string_view path = line.substr(1, line.size() - 2);
            if (!equalsIgnoringCase(path.substr(0, rootName.size()), rootName)) return std::nullopt;
            path.remove_prefix(std::min(path.size(), rootName.size()));
            if (!path.empty()) {
                if (path.front() != '\\') return std::nullopt;
                path.remove_prefix(1);
            }
            if (!storablePath(path)) return std::nullopt;
            hive.createKey(path);
            current = hive.find(path);
            current->comments.insert(current->comments.end(), comments.begin(), comments.end());
            comments.clear();
            continue;
        }
        if (current == nullptr) return std::nullopt;
        std::string name;
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else {
            auto quoted = unquote(line);
            if (!quoted) return std::nullopt;
            name = std::move(*quoted);
        }
        if (line.empty() || line.front() != '=') return std::nullopt;
        line.remove_prefix(1);
        auto& values = current->values;
        auto it = std::find_if(values.begin(), values.end(),
                               [&](const Value& v) { return equalsIgnoringCase(v.name, name); });
        if (it != values.end()) {
            it->raw = line;
            it->comments.insert(it->comments.end(), comments.begin(), comments.end());
        } else {
            values.push_back({name, std::string(line), comments});
        }
        comments.clear();
    }
    // A continuation cut off by the end of the file: the file is damaged.
    if (!pending.empty()) return std::nullopt;
    if (!sawHeader && !text.empty()) return std::nullopt;
    hive.trailingComments_ = std::move(comments);
    return hive;
}

std::string RegistryHive::serialize() const
{
    std::string out(kHeader);
    out += "\r\n\r\n";
    auto putComments = [&out](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) out += line + "\r\n";
    };
    for (const Key& key : keys_) {
        putComments(key.comments);
        out += '[';
        out += rootKeyName(root_);
        if (!key.path.empty()) out += '\\' + key.path;
        out += "]\r\n";
        for (const Value& value : key.values) {
            putComments(value.comments);
            out += value.name.empty() ? std::string("@") : quote(value.name);
            out += '=' + value.raw + "\r\n";
        }
        out += "\r\n";
    }
    putComments(trailingComments_);
    return out;
}

void RegistryHive::save() const
{
    const StoreLock lock(root_);
    write();
}

void RegistryHive::update(RootKey root, const std::function<bool(RegistryHive&)>& change)
{
    const StoreLock lock(root);
    RegistryHive hive = load(root);
    if (change(hive)) hive.write();
}

void RegistryHive::write() const
{
    const auto file = hiveFile(root_);
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0) {
        if (const std::string kind = foreignKind(st); !kind.empty()) refuseForeign(file, kind);
    }
    try {
        // note: only this user's own regular file is replaced, should
        // something else take the name meanwhile.
        ReplaceFile(file, serialize(), ReplaceOptions{.onlyOwnFile = true, .durable = true});
    } catch (const std::system_error& e) {
        throw RegistryError(e.what());
    }
}

RegistryHive::Key* RegistryHive::find(std::string_view path)
{
    auto it = std::find_if(keys_.begin(), keys_.end(),
                           [&](const Key& k) { return equalsIgnoringCase(k.path, path); });
    return it == keys_.end() ? nullptr : &*it;
}

const RegistryHive::Key* RegistryHive::find(std::string_view path) const
{
    return const_cast<RegistryHive*>(this)->find(path);
}

bool RegistryHive::hasKey(std::string_view path) const
{
    return find(path) != nullptr;
}

void RegistryHive::createKey(std::string_view path)
{
    if (!storablePath(path))
        throw RegistryError(std::string(rootKeyName(root_)) +
                            ": a key name with a line break cannot be stored");
    if (find(path) == nullptr) keys_.push_back({std::string(path), {}, {}});
}

bool RegistryHive::deleteKeyTree(std::string_view path)
{
    return std::erase_if(keys_, [&](const Key& k) { return isUnder(k.path, path); }) > 0;
}

std::optional<std::string> RegistryHive::readString(std::string_view path, std::string_view name) const
{
    const Key* key = find(path);
    if (key == nullptr) return std::nullopt;
    for (const Value& value : key->values) {
        if (!equalsIgnoringCase(value.name, name)) continue;
        std::string_view raw = value.raw;
        auto text = unquote(raw);
        if (!text || !raw.empty()) return std::nullopt;
        return text;
    }
    return std::nullopt;
}

void RegistryHive::writeString(std::string_view path, std::string_view name, std::string_view value)
{
    createKey(path);
    Key* key = find(path);
    for (Value& v : key->values) {
        if (equalsIgnoringCase(v.name, name)) {
            v.raw = quote(value);
            return;
        }
    }
    key->values.push_back({std::string(name), quote(value), {}});
}

}  // namespace fardel
