// The setup stream on arbitrary heads and file contents, through buffers of
// every small size: the file it writes must be exactly the image the payload
// code builds in memory, and its verdict on stray markers must be the
// first-occurrence lookup's, with nothing read outside a buffer.
// Input: one byte (buffer size 1..64), one byte (the head's length), the
// head, then the listed file's contents.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "exe_mod.h"
#include "payload.h"
#include "setup_stream.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kNames = {"YourFileName0", "YourFile0",       "YourFileName1",
                                         "YourFile1",     "ScriptFileName0", "scriptFile0"};
const std::string kData[] = {"a.bin", "", "b", "YourFile0 again", "Demo.txt", "Project=Demo\r\n"};

std::optional<std::size_t> firstMisread(std::string_view image,
                                        const std::vector<std::pair<std::size_t, std::size_t>>& spans)
{
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const auto found = fardel::findBlockIn(image, kNames[i]);
        if (!found || found->dataBegin != spans[i].first || found->dataEnd != spans[i].second) return i;
    }
    return std::nullopt;
}

fs::path gFolder;
int gSource = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = (fs::temp_directory_path() / "fardel-stream-fuzz-XXXXXX").string();
    gFolder = ::mkdtemp(pattern.data());
    gSource = ::memfd_create("listed file", 0);  // the listed file, kept in memory
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const std::size_t buffer = 1 + data[0] % 64;
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string head(rest.substr(0, std::min<std::size_t>(data[1], rest.size())));
    const std::string file(rest.substr(head.size()));
    if (::ftruncate(gSource, 0) != 0 ||
        ::pwrite(gSource, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size()))
        std::abort();

    std::string image = head;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        const std::string& blockData = i == 1 ? file : kData[i];
        const std::size_t begin = image.size() + fardel::startMarker(kNames[i]).size();
        fardel::AppendBlock(kNames[i], blockData, image);
        spans.emplace_back(begin, begin + blockData.size());
    }
    const std::size_t filesEnd = spans[3].second + fardel::endMarker(kNames[3]).size();

    const fs::path setup = gFolder / "Setup.exe";
    {
        fardel::SetupStream out(setup, kNames, std::nullopt, buffer);
        out.write(head);
        out.writeBlock(0, kData[0]);
        if (::lseek(gSource, 0, SEEK_SET) != 0) std::abort();
        out.writeFileBlock(1, gSource, file.size(), "listed file");
        out.writeBlock(2, kData[2]);
        out.writeBlock(3, kData[3]);
        if (out.firstMisreadBlock() !=
            firstMisread(std::string_view(image).substr(0, filesEnd), {spans.begin(), spans.begin() + 4}))
            std::abort();
        out.writeBlock(4, kData[4]);
        out.writeBlock(5, kData[5]);
        if (out.firstMisreadBlock() != firstMisread(image, spans)) std::abort();
        out.commit(0600);
    }
    std::string written;
    fardel::LoadFileToString(setup, written);
    if (written != image) std::abort();
    return 0;
}
