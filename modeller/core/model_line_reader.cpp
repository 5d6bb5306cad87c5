/*
 * Reads a file through one growable buffer and hands out its lines as views into that buffer. next
 * searches the unread bytes for LF and keeps in scanned_ how far it has already looked. When no LF
 * is found it calls refill, which moves the partial line to the front, doubles the buffer when
 * that line fills it, and reads more. Because views point into buf_, a later refill may move or
 * overwrite them.
 */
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
}  // namespace

ModelLineReader::ModelLineReader(const std::filesystem::path& path)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "Cannot open " + path.string());
    // Small files get a small buffer; large ones are read a block at a time.
    struct stat st {};
    size_t block = kBlock;
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        fileBytes_ = int64_t(st.st_size);
        // With capacity one above the file size, the whole file fits with a byte to spare. The
        // read that reports the end then never finds end_ == capacity_, so the buffer is not
        // doubled; 4096 bytes is the floor for tiny files.
        if (size_t(st.st_size) < kBlock) block = std::max<size_t>(size_t(st.st_size) + 1, 4096);
    }
    capacity_ = block;
    buf_.reset(new char[capacity_]);
}

ModelLineReader::~ModelLineReader()
{
    if (fd_ >= 0) ::close(fd_);
}

// Moves the partial line to the front and reads more behind it; a line
// longer than the buffer doubles the buffer.
void ModelLineReader::refill()
{
    if (begin_ > 0) {
        std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // Only a single line that fills the whole buffer gets here, since the move above has already
    // freed any space before it.
    if (end_ == capacity_) {
        const size_t grown = capacity_ * 2;
        std::unique_ptr<char[]> bigger(new char[grown]);
        std::memcpy(bigger.get(), buf_.get(), end_);
        buf_ = std::move(bigger);
        capacity_ = grown;
    }
    for (;;) {
        const ssize_t n = ::read(fd_, buf_.get() + end_, capacity_ - end_);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "Cannot read");
        }
        if (n == 0)
            eof_ = true;
        else
            end_ += size_t(n);
        return;
    }
}

bool ModelLineReader::next(std::string_view& line)
{
    for (;;) {
        // base is read again on each pass because refill may have replaced the buffer.
        const char* base = buf_.get();
        const size_t from = begin_ + scanned_;
        const char* nl =
            from < end_ ? static_cast<const char*>(std::memchr(base + from, '\n', end_ - from)) : nullptr;
        size_t len;
        if (nl != nullptr) {
            len = size_t(nl - (base + begin_));
        } else if (eof_) {
            if (begin_ == end_) return false;
            len = end_ - begin_;
        } else {
            // Remembering how far the search got means the bytes already searched are not searched
            // again after refill.
            scanned_ = end_ - begin_;
            refill();
            continue;
        }
        scanned_ = 0;
        ended_ = nl != nullptr;
        const char* start = base + begin_;
        // begin_ steps over the LF; a CR before it is trimmed from the view only.
        begin_ += len + (ended_ ? 1 : 0);
        if (len > 0 && start[len - 1] == '\r') --len;
        line = std::string_view(start, len);
        return true;
    }
}

}  // namespace tavro
