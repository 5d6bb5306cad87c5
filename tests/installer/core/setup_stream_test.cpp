// A setup written straight from its pieces through a small buffer: the same
// bytes and checksum as the whole image built in memory, and the same
// verdict on stray markers as a lookup by the first-occurrence rule, however
// the buffer's edges cut the markers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "icon_changer.h"
#include "payload.h"
#include "sandbox.h"
#include "setup_stream.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kNames = {"YourFileName0", "YourFile0", "YourFileName1", "YourFile1",
                                         "scriptFile0"};

// The first block whose lookup in `image` does not give the data put there
// (the rule the setup and uninstaller read blocks by).
std::optional<std::size_t> firstMisread(std::string_view image, const std::vector<std::string>& names,
                                        const std::vector<std::pair<std::size_t, std::size_t>>& spans)
{
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const auto found = findBlockIn(image, names[i]);
        if (!found || found->dataBegin != spans[i].first || found->dataEnd != spans[i].second) return i;
    }
    return std::nullopt;
}

TEST(SetupStream, WritesTheImageAndFindsEveryHidingMarkerAtAnyBufferSize)
{
    test::TempFolder folder;
    constexpr char kBare[] = "HEAD\0\0\0\0 of the program";  // the checksum field at 4..8
    struct Case {
        const char* name;
        std::string head;  // appended to `bare`
        std::string file;  // YourFile0's data
    } cases[] = {
        {"no marker", "", "plain data"},
        {"an empty file", "", ""},
        {"its own end marker inside", "", "abc EO!#YOURFILE0 def"},
        {"a later block's start marker", "", "SO!#YOURFILE1\xB6 tail"},
        {"a later block's end marker at the very end", "", "data EO!#YOURFILE1"},
        {"its own start marker again (harmless)", "", "SO!#YOURFILE0\xB6 data"},
        {"markers that are no block's", "", "EO!#yourfile1 SO!#YOURFILE1 SO!#NOBLOCK\xB6 EO!#YOURFIL"},
        {"tags back to back", "", "SO!#SO!#EO!#EO!#YOURFILENAME1"},
        {"the script's marker in the head", "SO!#SCRIPTFILE0\xB6", "data"},
        {"its end marker in the head, the file empty (it reads back empty)", "EO!#YOURFILE0", ""},
        {"its end marker in the head, the file not empty", "EO!#YOURFILE0", "data"},
        {"a marker of the head's own blocks", "SO!#JPG0\xB6picture EO!#JPG0", "data"},
    };
    for (const Case& c : cases) {
        const std::string head = std::string(kBare, sizeof kBare - 1) + c.head;
        const fs::path file = folder.write("file0", c.file);
        // The image as the payload code builds it in memory, with each block's data span.
        std::string image = head;
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        const std::string data[] = {"file0", c.file, "b.txt", "second", "Project=Demo\r\n"};
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            const std::size_t begin = image.size() + startMarker(kNames[i]).size();
            AppendBlock(kNames[i], data[i], image);
            spans.emplace_back(begin, begin + data[i].size());
        }
        const std::size_t filesEnd = spans[3].second + endMarker(kNames[3]).size();
        const auto filesVerdict = firstMisread(std::string_view(image).substr(0, filesEnd), kNames,
                                               {spans.begin(), spans.begin() + 4});
        const auto verdict = firstMisread(image, kNames, spans);
        std::string expected = image;
        const std::uint32_t sum = imageChecksum(expected, 4);
        for (int b = 0; b < 4; ++b) expected[4 + b] = static_cast<char>(sum >> (8 * b));

        for (const std::size_t buffer : {1, 2, 3, 4, 5, 7, 8, 13, 17, 18, 19, 20, 31, 64, 4096}) {
            SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(buffer));
            const fs::path setup = folder.file("Demo.exe");
            fs::remove(setup);
            SetupStream out(setup, kNames, 4, buffer);
            out.write(head);
            out.writeBlock(0, "file0");
            const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(in, 0);
            out.writeFileBlock(1, in, c.file.size(), file);
            ::close(in);
            out.writeBlock(2, "b.txt");
            out.writeBlock(3, "second");
            EXPECT_EQ(out.firstMisreadBlock(), filesVerdict);
            out.writeBlock(4, "Project=Demo\r\n");
            EXPECT_EQ(out.firstMisreadBlock(), verdict);
            out.commit(0644);
            EXPECT_EQ(test::readFile(setup), expected);
        }
    }
}

// A write that cannot finish leaves no file behind, and a source that cannot
// be read, or does not hold exactly the bytes it was checked at, names itself.
TEST(SetupStream, UncommittedOrFailedWritesLeaveNothing)
{
    test::TempFolder folder;
    const fs::path source = folder.write("source", "12345");
    struct Case {
        const char* name;
        int flags;
        std::uint64_t bytes;
        bool changed;
    } cases[] = {
        {"not open for reading", O_WRONLY, 5, false},
        {"shorter than checked", O_RDONLY, 6, true},
        {"longer than checked", O_RDONLY, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SetupStream out(folder.file("Demo.exe"), kNames, std::nullopt, 2);
            out.write("head");
            const int in = ::open(source.c_str(), c.flags | O_CLOEXEC);
            ASSERT_GE(in, 0);
            try {
                out.writeFileBlock(1, in, c.bytes, "listed");
                ADD_FAILURE() << "no error";
            } catch (const SourceError& e) {
                EXPECT_EQ(e.file(), "listed");
                EXPECT_EQ(e.changed(), c.changed);
            }
            ::close(in);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    }
    EXPECT_THROW(SetupStream(folder.file("no/such/folder/Demo.exe"), kNames, std::nullopt),
                 std::system_error);
}

}  // namespace
}  // namespace fardel
