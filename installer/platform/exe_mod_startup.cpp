#include "exe_mod_startup.h"

#include <sys/stat.h>

#include <cerrno>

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

void clearReadOnly(const std::filesystem::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0)
        ::chmod(file.c_str(), (st.st_mode & 07777) | S_IWUSR);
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
    std::filesystem::current_path(context.executable.parent_path());
    bool endProgram = false;

    // Relocation: a file without write permission gets it; when the medium
    // refuses (read-only media), a copy in the home folder runs instead.
    struct stat st {};
    if (::stat(context.executable.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
        if (context.makeWritable(context.executable) == EROFS) {
            const auto name = context.executable.filename();
            const auto target = context.home / name / name;
            if (!fileExists(target)) {
                std::filesystem::create_directory(context.home / name);
                WriteExeImage(target);
            }
            context.start(target, {});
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
        ReadExeImage();
        if (deleteWithRetries(first, context.deleteTries)) {
            SaveStringToFile(ExeImage.view(), first);
            context.start(first, {std::string(kRestartArgument)});
        }
        endProgram = true;
    }
    return endProgram;
}

}  // namespace fardel
