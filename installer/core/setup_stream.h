// Writing a setup straight from its pieces: the builder's image, then blocks
// whose data is read from the listed files, into a new file made exclusively
// beside the setup's name and renamed over it only when whole.
//
// The payload is never held in memory: the bytes pass through one small
// buffer on their way to the file, the executable checksum is summed as they
// go by, and every "SO!#" / "EO!#" among them is checked against the blocks
// the setup will carry.  So a block that would not read back from where it
// was put (a marker of its name in earlier bytes) is found without reading
// the setup again, exactly as a lookup by the first-occurrence rule would
// find it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace fardel {

// A listed file that could not be read, or that is no longer the file that
// was checked (writing errors are plain std::system_error).
class SourceError : public std::system_error {
public:
    SourceError(int error, const std::filesystem::path& file, bool changed = false)
        : std::system_error(error, std::generic_category(), file.string()), file_(file), changed_(changed)
    {
    }
    const std::filesystem::path& file() const { return file_; }
    // True when the file ended sooner or went on longer than the size it was
    // checked at (or its caller found it replaced or altered).
    bool changed() const { return changed_; }

private:
    std::filesystem::path file_;
    bool changed_ = false;
};

class SetupStream {
public:
    // Large enough for few system calls, small enough to stay in the
    // processor's cache between the read and the write.  (Writes of a
    // megabyte and more also get large page-cache folios, which on a virtual
    // machine are often memory the host has to fault in again.)
    static constexpr std::size_t kBufferBytes = std::size_t{256} << 10;

    // Makes the new file beside `target`.  `blocks` names every block the
    // setup will carry behind the head, in order; the blocks are written by
    // their index in that list.  With `checksumField`, the executable
    // checksum of the whole file is stored there (4 bytes, little-endian) on
    // commit; the head must carry zeros there.  `bufferBytes` (at least 1)
    // is the size of the buffer the bytes pass through.  Throws std::system_error.
    SetupStream(const std::filesystem::path& target, std::vector<std::string> blocks,
                std::optional<std::size_t> checksumField, std::size_t bufferBytes = kBufferBytes);
    // Removes the new file unless it was committed.
    ~SetupStream();
    SetupStream(const SetupStream&) = delete;
    SetupStream& operator=(const SetupStream&) = delete;

    // Raw bytes (the head: the program and the blocks it already holds).
    void write(std::string_view bytes);
    // Block `index` with `data`.
    void writeBlock(std::size_t index, std::string_view data);
    // Block `index` with exactly `bytes` bytes read from `in` (open for
    // reading, at the data's first byte) straight into the buffer; a further
    // read must then find the end.  Throws SourceError naming `file` when it
    // cannot be read, with changed() when it ends sooner or goes on longer.
    void writeFileBlock(std::size_t index, int in, std::uint64_t bytes, const std::filesystem::path& file);

    // The first block, in order, among those written so far, that would not
    // read back from where it was put given the bytes written so far (more
    // bytes cannot mend it).  Writes out what is buffered.
    std::optional<std::size_t> firstMisreadBlock();

    // Writes out the rest, stores the checksum, gives the file `mode` (less
    // the umask) and renames it over the target.  Throws std::system_error.
    void commit(mode_t mode);

    // Bytes written so far (the file's size at commit).
    std::uint64_t size() const { return flushed_ + fill_; }

private:
    struct Block {
        std::string upperName;
        std::optional<std::uint64_t> begin;      // its start marker's position, once written
        std::optional<std::uint64_t> dataBegin;  // its data's, once written
        std::optional<std::uint64_t> endAt;      // its end marker's position, once written
        bool startBefore = false;                // a start marker of its name lies before its own
        bool endBeforeData = false;              // an end marker of its name lies before its data
        bool endInData = false;                  // ... or inside its data
        bool misread() const;
    };
    struct Pending {
        std::uint64_t at;
        std::string bytes;  // the marker's first bytes, up to markerSpan_
    };

    void put(std::string_view bytes);
    void flush();
    void process(std::string_view region);
    void examine(std::uint64_t at, std::string_view bytes);
    void writeOut(std::string_view region);

    std::filesystem::path target_;
    std::string temp_;
    int fd_ = -1;
    mode_t allowedBits_ = 0;  // what the umask lets a new file have
    bool committed_ = false;

    std::vector<Block> blocks_;
    std::unordered_map<std::string, std::size_t> byName_;  // upper-cased name -> first block of that name
    std::vector<std::size_t> nameLengths_;                 // the distinct lengths of the upper-cased names
    std::size_t markerSpan_ = 0;                           // bytes behind a marker's position that decide it
    std::vector<Pending> pending_;                         // markers whose deciding bytes are not all written
    std::string last3_;  // the last bytes processed, for markers across regions

    std::optional<std::size_t> checksumField_;
    std::uint64_t sum_ = 0;
    bool oddByte_ = false;

    std::unique_ptr<char[]> buffer_;  // never value-initialised: every byte is written before it is read
    std::size_t bufferBytes_;
    std::size_t fill_ = 0;
    std::uint64_t flushed_ = 0;
};

}  // namespace fardel
