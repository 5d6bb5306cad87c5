/*
 * Gives each test a temporary folder and a HOME of its own, reads and writes whole files, and
 * hands planted paths to another user when run as root. SandboxHome owns a TempFolder, so the
 * folder exists before HOME is pointed at it and is removed only after the destructor body has put
 * HOME back. giveToPlanter, and so plantLink, changes ownership only when the effective user is
 * root and the planter account exists; otherwise paths stay with the test's user.
 */
#include "sandbox.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fardel::test {

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "fardel-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so the pattern's own buffer becomes the new
    // folder's name; the folder is made with owner-only access.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // Folders made read-only by a test must not keep their contents alive.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Errors go into ec, so the destructor never throws; a failure ends the walk, and
        // remove_all then removes what it can.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempFolder::write(const std::string& name, const std::string& bytes) const
{
    writeFile(path_ / name, bytes);
    return path_ / name;
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void giveToPlanter(const std::filesystem::path& path)
{
    if (::geteuid() != 0) return;
    const passwd* planter = ::getpwnam("cloudsdk");
    if (planter == nullptr) return;
    // lchown changes a link itself, not its target; a failure throws rather than let the test go
    // on with the wrong owner.
    if (::lchown(path.c_str(), planter->pw_uid, planter->pw_gid) != 0)
        throw std::runtime_error("cannot give " + path.string() + " to the planter");
}

void plantLink(const std::filesystem::path& target, const std::filesystem::path& at)
{
    std::filesystem::create_symlink(target, at);
    giveToPlanter(at);
}

void copyToNewInodes(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    const fs::path moved = folder.string() + ".moved";
    // The old folder is renamed aside first so the fresh directory can take its exact path;
    // copy_symlinks copies links as links.
    fs::rename(folder, moved);
    fs::create_directory(folder);
    for (const auto& entry : fs::directory_iterator(moved))
        fs::copy(entry.path(), folder / entry.path().filename(), fs::copy_options::copy_symlinks);
    fs::remove_all(moved);
}

SandboxHome::SandboxHome()
{
    // HOME is saved only when it is set, and the destructor restores it only when a value was
    // saved.
    if (const char* home = ::getenv("HOME")) oldHome_ = home;
    ::setenv("HOME", home_.path().c_str(), 1);
    // With these unset, XDG lookups fall back to their defaults, and the per-user ones then lie
    // under the new HOME.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_DESKTOP_DIR", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
        ::unsetenv(name);
    }
}

SandboxHome::~SandboxHome()
{
    if (!oldHome_.empty()) ::setenv("HOME", oldHome_.c_str(), 1);
}

}  // namespace fardel::test
