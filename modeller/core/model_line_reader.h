// Line source of the model and OBJ reader: a file read in large blocks and
// handed out line by line, at most 255 characters a line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace tavro {

class ModelLineReader {
public:
    static constexpr size_t kLineMax = 255;

    // Opens the file; throws std::system_error when it cannot be read.
    explicit ModelLineReader(const std::filesystem::path& path);
    ~ModelLineReader();
    ModelLineReader(const ModelLineReader&) = delete;
    ModelLineReader& operator=(const ModelLineReader&) = delete;

    // The next line without its CR LF or LF end, cut to its first 255
    // characters (the rest of a longer line is skipped); false at the end.
    bool next(std::string_view& line);
    // Starts again from the first line.
    void rewind();

private:
    void refill();

    int fd_ = -1;
    std::unique_ptr<char[]> buf_;  // not zero-filled: only what a read fills is touched
    size_t capacity_ = 0;
    size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    bool dropping_ = false;  // skipping the tail of an over-long line
};

}  // namespace tavro
