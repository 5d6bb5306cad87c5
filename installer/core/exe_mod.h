// The running executable as a payload container: ExeImage, RunMode and the
// block, file and string operations the builder, setup and uninstaller use.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "payload.h"

namespace fardel {

// RunMode lives in the first padding byte of the ELF identification, which the
// loader ignores.
inline constexpr std::size_t kRunModeOffset = 9;
inline constexpr char kModeBuilder = 'P';
inline constexpr char kModeSetup = 'A';
inline constexpr char kModeUninstall = 'U';

// The running executable file held whole in memory; empty until loaded.
extern PayloadImage ExeImage;

// The executable ExeImage is read from: the running program unless set
// (tests).  The running program is found through /proc, or without /proc by
// the name it was started by; the first call must come before the current
// folder changes.  Throws std::runtime_error when the program's own file
// cannot be found.
std::filesystem::path ExecutablePath();
void SetExecutablePath(const std::filesystem::path& path);

// Reads the executable file whole into ExeImage.  Without /proc, the file
// found by its name must hold the running program's code, or nothing is read.
// Throws std::system_error or std::runtime_error.
void ReadExeImage();

// RunMode of ExeImage (loaded when empty); '\0' when the image is too short.
char RunMode();
// Writes RunMode into ExeImage (loaded when empty).
void SetRunMode(char mode);
// The RunMode byte of any image; '\0' when too short.
char runModeOf(std::string_view image);

// True and the block's data when its start marker is in ExeImage; false with
// `data` untouched when absent.  Loads ExeImage when empty.
bool ReadBlock(std::string_view name, std::string& data);

// Appends a block holding the whole file to ExeImage.  An empty name does
// nothing and reads no file.  Throws std::system_error when the file cannot be read.
void AppendFileBlock(std::string_view name, const std::filesystem::path& file);
// Appends a block holding `text` to ExeImage; an empty name does nothing.
void AppendStringBlock(std::string_view name, std::string_view text);

// Writes the block's data with SaveStringToFile.  Nothing when the block is
// absent or empty; returns whether a file was written.
bool ExtractBlockToFile(std::string_view name, const std::filesystem::path& file);

// Writes the block's data to folder + fileName with SaveStringToFolderFile.
// Nothing when the block is absent or empty, or when fileName is not a plain
// file name (empty, absolute, a path separator, "." or ".."); returns whether
// a file was written.
bool ExtractBlockToFolder(std::string_view name, std::string_view fileName, const std::string& folder);

// True when `fileName` names a file directly inside a folder: not empty, not
// "." or "..", no '/' and no control character (bytes 0x00..0x1F and 0x7F,
// and U+0080..U+009F in UTF-8).  A name with a line break could never be
// listed in the line-based script, so nothing could take it back.
bool isPlainFileName(std::string_view fileName);

// True when the bytes are a program (an ELF image or a "#!" script): such a
// file gets execute bits wherever it has read bits.
bool looksLikeProgram(std::string_view data);

// Writes ExeImage (loaded when empty) to `file` with SaveStringToFile.
void WriteExeImage(const std::filesystem::path& file);

// Non-empty data: makes the executable's folder current, then creates or
// replaces `file` with exactly the data through ReplaceFile (an ELF or "#!"
// file gets the execute bits where it has read bits).  A file there without
// write permission is refused with EACCES.  Empty data: nothing.  Throws
// std::system_error.
void SaveStringToFile(std::string_view data, const std::filesystem::path& file);

// Non-empty data: creates `folder` with its missing parents, makes it current
// and writes the data to folder + fileName (plain concatenation: the folder
// ends with '/') as SaveStringToFile does.  Empty data: nothing.  Throws
// std::system_error.
void SaveStringToFolderFile(std::string_view data, std::string_view fileName, const std::string& folder);

// How ReplaceFile sets up the file it writes.
struct ReplaceOptions {
    // Execute bits are added wherever the file has read bits.
    bool executable = false;
    // The file's permission bits afterwards, exactly (the umask does not
    // apply).  Unset: a regular file at the name keeps its bits, a new file
    // gets the usual ones (never those of a link's target).
    std::optional<unsigned> mode = std::nullopt;
    // Only a regular file of this user at the name is replaced; anything else
    // there (a link, another user's file, ...) is left alone and refused with
    // EEXIST.  For names in a shared folder such as the temporary one.
    bool onlyOwnFile = false;
    // The bytes reach the disk before the file takes the name.
    bool durable = false;
};

// Gives `file` exactly `data` without ever opening what is at that name: the
// bytes go to a new file made exclusively in the same folder under a name
// nobody can guess, which is then renamed over the name.  A symbolic link
// there is replaced, never written through; a failed write leaves the old
// file whole.  Anything but a regular file or a link at the name is refused.
// The one way the installer writes a file.  Throws std::system_error.
void ReplaceFile(const std::filesystem::path& file, std::string_view data, const ReplaceOptions& options);
// The same with the default options; with `executable`, execute bits are
// added wherever read bits are.
void ReplaceFile(const std::filesystem::path& file, std::string_view data, bool executable);

// Makes a new, empty file beside `file` exclusively, under a hidden name
// nobody can guess (nothing at that name is opened, a link is not followed),
// with the permission bits `mode` less the umask.  Returns its descriptor,
// open for reading and writing, and sets `temp` to its path.  The caller
// renames it over `file` or removes it.  Throws std::system_error.
int CreateBeside(const std::filesystem::path& file, unsigned mode, std::string& temp);

// Reads a file whole.  Throws std::system_error when it cannot be read.
void LoadFileToString(const std::filesystem::path& file, std::string& data);

// Writes `data` into the stream from position 0 and rewinds it.
void StringToStream(std::string_view data, std::iostream& stream);

// Waits `milliseconds`, running the message pump (when one is set) meanwhile.
void Delay(int milliseconds);
// The function Delay runs while it waits (the window layer sets it).
void SetMessagePump(std::function<void()> pump);

// The drive root of the system: "/" here.
std::string GetWindowsDrive();

}  // namespace fardel
