#include "model_line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace tavro {

namespace {
constexpr size_t kBlock = size_t(1) << 20;
// Characters of a partial line worth keeping: 255 and a possible CR.
constexpr size_t kKeep = ModelLineReader::kLineMax + 1;
}  // namespace

ModelLineReader::ModelLineReader(const std::filesystem::path& path)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "Cannot open " + path.string());
    // Small files get a small buffer; large ones are read a block at a time.
    struct stat st {};
    size_t block = kBlock;
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) < kBlock)
        block = std::max<size_t>(size_t(st.st_size), 4096);
    capacity_ = block + kKeep;
    buf_.reset(new char[capacity_]);
}

ModelLineReader::~ModelLineReader()
{
    if (fd_ >= 0) ::close(fd_);
}

void ModelLineReader::rewind()
{
    if (::lseek(fd_, 0, SEEK_SET) < 0) throw std::system_error(errno, std::generic_category(), "Cannot read");
    begin_ = end_ = 0;
    eof_ = false;
    dropping_ = false;
}

// Moves the partial line to the front and reads the next block behind it.
void ModelLineReader::refill()
{
    if (begin_ > 0) {
        std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ > kKeep) {
        end_ = kKeep;  // only the head of this line is ever used
        dropping_ = true;
    }
    for (;;) {
        const ssize_t n = ::read(fd_, buf_.get() + end_, capacity_ - end_);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "Cannot read");
        }
        if (n == 0) {
            eof_ = true;
            return;
        }
        if (!dropping_) {
            end_ += size_t(n);
            return;
        }
        // Skip up to the end of the over-long line, keep what follows.
        char* start = buf_.get() + end_;
        char* nl = static_cast<char*>(std::memchr(start, '\n', size_t(n)));
        if (nl == nullptr) continue;
        const size_t rest = size_t(start + n - nl);
        std::memmove(start, nl, rest);
        end_ += rest;
        dropping_ = false;
        return;
    }
}

bool ModelLineReader::next(std::string_view& line)
{
    for (;;) {
        const char* base = buf_.get();
        const char* nl = begin_ < end_
                             ? static_cast<const char*>(std::memchr(base + begin_, '\n', end_ - begin_))
                             : nullptr;
        size_t len;
        if (nl != nullptr) {
            len = size_t(nl - (base + begin_));
        } else if (eof_) {
            if (begin_ == end_) return false;
            len = end_ - begin_;
        } else {
            refill();
            continue;
        }
        const char* start = base + begin_;
        begin_ += len + (nl != nullptr ? 1 : 0);
        if (len > 0 && start[len - 1] == '\r') --len;
        if (len > kLineMax) len = kLineMax;
        line = std::string_view(start, len);
        return true;
    }
}

}  // namespace tavro
