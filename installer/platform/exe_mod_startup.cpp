#include "exe_mod_startup.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "exe_mod.h"
#include "payload.h"
#include "start_program.h"
#include "xdg_folders.h"

namespace fardel {
namespace {

constexpr std::string_view kReplacementName = "temp0a0.exe";
constexpr std::string_view kRestartArgument = "deltemp";

bool fileExists(const std::filesystem::path& file)
{
    std::error_code ec;
    return std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found && !ec;
}

// Only a regular file or a symbolic link (the link itself) is ever replaced
// or deleted here; a missing name counts as one.
bool isFileOrLink(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto type = std::filesystem::symlink_status(file, ec).type();
    return type == std::filesystem::file_type::regular || type == std::filesystem::file_type::symlink ||
           type == std::filesystem::file_type::not_found;
}

void clearReadOnly(const std::filesystem::path& file)
{
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        ::chmod(file.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

std::string reasonOf(const std::exception& e)
{
    if (const auto* sys = dynamic_cast<const std::system_error*>(&e)) return sys->code().message();
    return e.what();
}

void report(const ExeModContext& context, const std::string& text)
{
    if (context.report) context.report(text);
}

// Relocation off read-only media: the copy in the home folder is started
// (written first when missing).
void relocate(const ExeModContext& context)
{
    const auto name = context.executable.filename();
    const auto target = context.home / name / name;
    try {
        if (!fileExists(target)) {
            std::filesystem::create_directory(context.home / name);
            WriteExeImage(target);
        }
    } catch (const std::exception& e) {
        report(context, "Cannot copy the program to " + target.string() + ":\n" + reasonOf(e));
        return;
    }
    if (!context.start(target, {})) report(context, "Cannot start " + target.string() + ".");
}

// Copy side of a replacement: the program at `target` becomes this one and is
// restarted.  The new copy is written beside it and renamed into place, so the
// old program is replaced only by a whole new one.
void replace(const ExeModContext& context, const std::filesystem::path& target)
{
    if (!isFileOrLink(target)) {
        report(context, "Cannot replace " + target.string() + ":\nit is not a program file.");
        return;
    }
    try {
        ReadExeImage();
        if (ExeImage.empty()) {
            report(context, "Cannot replace " + target.string() + ":\nthe new copy is empty.");
            return;
        }
        clearReadOnly(target);
        SaveStringToFile(ExeImage.view(), target);
    } catch (const std::exception& e) {
        report(context, "Cannot replace " + target.string() + ":\n" + reasonOf(e));
        return;
    }
    if (!context.start(target, {std::string(kRestartArgument)}))
        report(context, "Cannot start " + target.string() + ".");
}

}  // namespace

ExeModContext currentExeModContext(int argc, char** argv)
{
    ExeModContext context;
    context.executable = ExecutablePath();
    for (int i = 1; i < argc; ++i) context.arguments.emplace_back(argv[i]);
    context.home = homeFolder();
    context.start = StartDetached;
    context.makeWritable = [](const std::filesystem::path& file) {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return errno;
        return ::chmod(file.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0 ? 0 : errno;
    };
    return context;
}

bool deleteWithRetries(const std::filesystem::path& file, int tries)
{
    if (!isFileOrLink(file)) return false;
    for (int i = 0; i < tries; ++i) {
        if (!fileExists(file)) return true;
        std::error_code ec;
        if (std::filesystem::remove(file, ec)) return true;
        clearReadOnly(file);
        Delay(10);
    }
    return !fileExists(file);
}

bool InitializeExeMod(const ExeModContext& context)
{
    SetExecutablePath(context.executable);
    std::error_code ec;
    std::filesystem::current_path(context.executable.parent_path(), ec);
    bool endProgram = false;

    // Relocation: a file without write permission gets it; when the medium
    // refuses (read-only media), a copy in the home folder runs instead.
    struct stat st {};
    if (::stat(context.executable.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
        if (context.makeWritable(context.executable) == EROFS) {
            relocate(context);
            endProgram = true;
        }
    }

    const std::string first = context.arguments.empty() ? std::string() : context.arguments.front();
    // Restarted side of a replacement: remove the copy that replaced us.
    if (first == kRestartArgument)
        deleteWithRetries(std::filesystem::path(kReplacementName), context.deleteTries);

    // Copy side: "temp0a0.exe" replaces the program named by its argument and
    // starts it.
    // note: without an argument (or with "deltemp") there is nothing to replace.
    if (upperAscii(context.executable.filename().string()) == upperAscii(kReplacementName) &&
        !first.empty() && first != kRestartArgument) {
        replace(context, first);
        endProgram = true;
    }
    return endProgram;
}

}  // namespace fardel
