// Line source of the model and OBJ reader: a file read in large blocks and
// handed out line by line, each line whole however long it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace tavro {

class ModelLineReader {
public:
    // Opens the file; throws std::system_error when it cannot be read.
    explicit ModelLineReader(const std::filesystem::path& path);
    ~ModelLineReader();
    ModelLineReader(const ModelLineReader&) = delete;
    ModelLineReader& operator=(const ModelLineReader&) = delete;

    // The next line without its CR LF or LF end; false at the end.  The view
    // stays valid until the next call.
    bool next(std::string_view& line);
    // Whether the line `next` gave last was ended by LF (the last line of a
    // file cut short is not).
    bool lineEnded() const { return ended_; }
    // The file's size when it is a regular file, else 0.
    int64_t fileBytes() const { return fileBytes_; }

private:
    void refill();

    int fd_ = -1;
    std::unique_ptr<char[]> buf_;  // not zero-filled: only what a read fills is touched
    size_t capacity_ = 0;
    size_t begin_ = 0, end_ = 0;
    size_t scanned_ = 0;  // bytes after begin_ known to hold no LF
    bool eof_ = false;
    bool ended_ = false;
    int64_t fileBytes_ = 0;
};

}  // namespace tavro
