// Compile packs exactly the files it checked: a listed file replaced, cut
// short or grown between the check and the packing is named and nothing is
// written; a read-only setup or script is refused, not replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "compile.h"
#include "exe_mod.h"
#include "payload.h"
#include "sandbox.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;

// A builder folder with an empty "Demo.txt" and two listed files; the probe
// program stands in for the builder's image.
class CompileChecked : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder.file("builder"));
        fs::create_directories(folder.file("src"));
        test::writeFile(script(), "");
        first = folder.write("src/first", "first file").string();
        listed = folder.write("src/data.bin", kData).string();
        program = test::readFile(FARDEL_PROBE);
        image.assign(program);
        request.project.project = "Demo";
        request.project.folder = folder.file("out").string();
        fs::create_directories(request.project.folder);
        request.project.product = "Demo";
        request.project.files = {first, listed};
        request.project.icon = FARDEL_ICON;
        request.project.guid = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
        request.project.format = "*.*";
        request.builderFolder = folder.file("builder");
        request.memoryAvailable = std::uint64_t{1} << 30;
    }

    fs::path script() const { return folder.file("builder/Demo.txt"); }
    fs::path setup() const { return folder.file("out/Demo.exe"); }
    std::size_t entries(const fs::path& dir) const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    static constexpr const char* kData = "the data as checked";
    test::TempFolder folder;
    std::string first, listed, program;
    PayloadImage image;
    CompileRequest request;
};

// Lowers the largest file this process may write, and lets a write past it
// fail instead of ending the process: a compile that reads a device without
// end stops there instead of filling the disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lower = saved_;
        lower.rlim_cur = std::min(saved_.rlim_cur, bytes);
        ::setrlimit(RLIMIT_FSIZE, &lower);
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    sighandler_t oldHandler_{};
};

// A pipe at `path` with a writer that puts a few bytes in once a reader opens
// it: a compile that opens the pipe and reads it ends instead of waiting.
class PipeWithWriter {
public:
    explicit PipeWithWriter(const fs::path& path) : path_(path)
    {
        oldHandler_ = ::signal(SIGPIPE, SIG_IGN);
        if (::mkfifo(path.c_str(), 0600) != 0) throw std::system_error(errno, std::generic_category());
        writer_ = std::thread([path] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
            if (fd < 0) return;
            [[maybe_unused]] const ssize_t n = ::write(fd, "from the pipe", 13);
            ::close(fd);
        });
    }
    ~PipeWithWriter()
    {
        // A reader of our own lets the writer's open return when no compile opened it.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer_.join();
        if (fd >= 0) ::close(fd);
        ::signal(SIGPIPE, oldHandler_);
    }

private:
    fs::path path_;
    std::thread writer_;
    sighandler_t oldHandler_{};
};

TEST_F(CompileChecked, AFileChangedAfterTheCheckIsNamedAndNothingIsWritten)
{
    const std::string oldScript = "Project=Demo\r\nold\r\n";
    test::writeFile(script(), oldScript);
    const fs::path other = folder.write("other", std::string(std::strlen(kData), 'x'));  // same size
    std::optional<PipeWithWriter> pipe;
    struct Case {
        const char* name;
        bool opened;  // changed once the file is open (else just before it is opened)
        std::function<void()> change;
    } cases[] = {
        {"replaced by a pipe", false,
         [&] {
             fs::remove(listed);
             pipe.emplace(listed);
         }},
        {"replaced by a link to /dev/zero", false,
         [&] {
             fs::remove(listed);
             fs::create_symlink("/dev/zero", listed);
         }},
        {"replaced by another file of the same size", false, [&] { fs::rename(other, listed); }},
        {"grown", false, [&] { test::writeFile(listed, std::string(kData) + " and more"); }},
        {"cut short", false, [&] { fs::resize_file(listed, 3); }},
        {"grown while it is packed", true,
         [&] { test::writeFile(listed, std::string(kData) + " and more"); }},
        {"cut short while it is packed", true, [&] { fs::resize_file(listed, 3); }},
    };
    // note: the limit only matters when a device is read without end.
    FileSizeLimit limit(std::uintmax_t{64} << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(script(), oldScript);
        fs::remove(folder.file("builder/Demolog.txt"));
        fs::remove(setup());
        fs::remove(listed);
        test::writeFile(listed, kData);
        if (!fs::exists(other)) test::writeFile(other, std::string(std::strlen(kData), 'x'));
        CompileRequest r = request;
        int calls = 0;
        r.beforePacking = [&](std::size_t file, bool opened) {
            if (file == 1 && opened == c.opened && calls++ == 0) c.change();
        };
        const CompileResult result = CompileSetup(r, image);
        pipe.reset();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(result.status, CompileStatus::FileError);
        EXPECT_EQ(result.message, "\"" + listed +
                                      "\" changed while it was being packed: it is no longer the file that "
                                      "was checked. Compile again once it is complete.\r\n"
                                      "Application not compiled.");
        // No setup and nothing beside it; the script as it was, no copy of it.
        EXPECT_EQ(entries(folder.file("out")), 0u);
        EXPECT_EQ(test::readFile(script()), oldScript);
        EXPECT_EQ(entries(folder.file("builder")), 1u);
        fs::remove(listed);
    }
}

// A listed link stands for the file it leads to when Compile checks it: that
// file's bytes are packed under the listed name.
TEST_F(CompileChecked, AListedLinkPacksTheFileItLeadsTo)
{
    const fs::path target = folder.write("src/libdemo.so.1.2", "library bytes");
    const fs::path link = folder.file("src/libdemo.so.1");
    fs::create_symlink("libdemo.so.1.2", link);
    request.project.files = {link.string()};
    const CompileResult result = CompileSetup(request, image);
    ASSERT_TRUE(result.written()) << result.message;
    const std::string exe = test::readFile(setup());
    EXPECT_EQ(blockDataIn(exe, "YourFileName0"), "libdemo.so.1");
    EXPECT_EQ(blockDataIn(exe, "YourFile0"), "library bytes");
}

// An existing setup, script or script copy that this user may not write is
// refused as every other write of the installer refuses it (root may write
// any file, so there it is replaced); nothing is written.
TEST_F(CompileChecked, AReadOnlySetupOrScriptIsRefused)
{
    const fs::path log = folder.file("builder/Demolog.txt");
    struct Case {
        const char* name;
        fs::path file;
        CompileStatus status;
        std::string message;
    } cases[] = {
        {"the setup", setup(), CompileStatus::ExeNotWritten,
         "Error creating exe file.\r\n\"" + setup().string() + "\" is read-only; it was not replaced."},
        {"the script", script(), CompileStatus::FileError,
         "Cannot open file \"" + script().string() + "\". Permission denied"},
        {"its copy", log, CompileStatus::FileError,
         "Cannot open file \"" + log.string() + "\". Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(setup());
        fs::remove(log);
        test::writeFile(script(), "old script");
        if (c.file != script()) test::writeFile(c.file, "kept");
        const std::string before = test::readFile(c.file);
        fs::permissions(c.file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                        fs::perm_options::replace);
        const bool refused = ::access(c.file.c_str(), W_OK) != 0;
        const CompileResult result = CompileSetup(request, image);
        if (!refused) {
            EXPECT_TRUE(result.written()) << result.message;
        } else {
            EXPECT_EQ(result.status, c.status);
            EXPECT_EQ(result.message, c.message);
            EXPECT_EQ(test::readFile(c.file), before);
            EXPECT_EQ(test::readFile(script()), "old script");
            EXPECT_EQ(fs::exists(setup()), c.file == setup());
            EXPECT_EQ(fs::exists(log), c.file == log);
            EXPECT_EQ(entries(folder.file("out")), c.file == setup() ? 1u : 0u);
        }
        fs::permissions(c.file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    }
}

}  // namespace
}  // namespace fardel
