// A small registry of our own: one REGEDIT4 text file per root key in
// $XDG_DATA_HOME/fardel/registry/, e.g. HKEY_CLASSES_ROOT.reg:
//
//   REGEDIT4
//
//   [HKEY_CLASSES_ROOT\.dat]
//   @="FileTavro"
//
// Key paths and value names compare without ASCII case.  Files are replaced
// atomically (a new file beside the old one, renamed over it), and every
// read-change-write holds the lock file "<root>.reg.lock" beside its file, so
// programs changing one root key at the same time all keep their changes.
// The store uses only regular files of this user at its names (a link, a
// pipe, a folder or another user's file there is refused with a
// RegistryError saying so).  A lock held by someone else is waited for while
// the store changes (other programs taking their turns), and a few seconds
// at most while it does not.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fardel {

enum class RootKey { LocalMachine, CurrentUser, ClassesRoot };

// A registry file that cannot be read, parsed or written.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER" or "HKEY_CLASSES_ROOT".
std::string_view rootKeyName(RootKey root);
// The folder of the store files.
std::filesystem::path registryFolder();

// One root key's tree, loaded from and saved to its file.
class RegistryHive {
public:
    struct Value {
        std::string name;  // "" is the key's default value ("@")
        std::string raw;   // right-hand side as in the file: "\"text\"", dword:..., hex:...
        std::vector<std::string> comments = {};  // ";" lines just above the value
    };
    struct Key {
        std::string path;  // below the root, "\"-separated; "" is the root itself
        std::vector<Value> values;
        std::vector<std::string> comments = {};  // ";" lines just above the key
    };

    explicit RegistryHive(RootKey root) : root_(root) {}

    // Loads the root's file (a missing file is an empty hive), reading no more
    // than its size when opened.  Throws RegistryError, also when the name
    // holds anything but a regular file of this user.
    static RegistryHive load(RootKey root);
    // Parses REGEDIT4 text; nothing when malformed (a hex value whose "\"
    // continuation runs into the end of the text included).  Comment lines are
    // kept and written back above what follows them.
    static std::optional<RegistryHive> parse(RootKey root, std::string_view text);
    // The REGEDIT4 text (CR LF lines).
    std::string serialize() const;
    // Replaces the root's file atomically (under the root's lock).  Throws
    // RegistryError, also when the lock stays busy or a name of the store
    // holds anything but a regular file of this user.
    void save() const;
    // One read-change-write of the root's file under its lock: loads it, lets
    // `change` edit it and, when `change` returns true, writes it back before
    // the lock is released.  Throws RegistryError as load and save do, with
    // "the registry store is busy" when another program keeps the lock for
    // some seconds without changing the store (and what `change` throws,
    // writing nothing).
    static void update(RootKey root, const std::function<bool(RegistryHive&)>& change);

    bool hasKey(std::string_view path) const;
    // Creates the key when missing.  Throws RegistryError for a path with a
    // line break or a NUL, which the text form cannot hold.
    void createKey(std::string_view path);
    // Removes the key and every key below it; false when there was none.
    bool deleteKeyTree(std::string_view path);
    // A string value; nothing when the key, the value, or its string form is missing.
    std::optional<std::string> readString(std::string_view path, std::string_view name) const;
    // Sets a string value, creating the key (see createKey).
    void writeString(std::string_view path, std::string_view name, std::string_view value);

    const std::vector<Key>& keys() const { return keys_; }

private:
    void write() const;
    Key* find(std::string_view path);
    const Key* find(std::string_view path) const;

    RootKey root_;
    std::vector<Key> keys_;
    std::vector<std::string> trailingComments_;  // ";" lines behind the last value
};

}  // namespace fardel
