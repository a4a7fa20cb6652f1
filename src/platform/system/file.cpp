#include "platform/system/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <stdexcept>

#include "platform/failures/failures.h"

namespace {

// The first read of a file whose size says nothing (0 reported, or already passed).
constexpr size_t kFirstChunk = size_t{64} << 10;

std::atomic<uint64_t> bytesRead{0};

}  // namespace

PictureFile::PictureFile(const std::string& fileName, int64_t maxBytes) : maxBytes_(maxBytes) {
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd_ >= 0) ::close(fd_);
        throw EFOpenError(fileName);
    }
    if (info.st_size > maxBytes_) {
        ::close(fd_);
        throw EOutOfResources();
    }
    reportedSize_ = size_t(std::max<off_t>(info.st_size, 0));
}

PictureFile::~PictureFile() {
    ::close(fd_);
}

// Reads until `count` bytes are held or the file ends. The buffer grows to `count` at once, and
// is cut back to what was read.
void PictureFile::ReadUntil(size_t count) {
    if (atEnd_ || bytes_.size() >= count) return;
    // One byte beyond the bound is read, to tell a file at the bound from a longer one.
    count = size_t(std::min<uint64_t>(count, uint64_t(maxBytes_) + 1));
    size_t done = bytes_.size();
    try {
        bytes_.resize(count);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources();
    } catch (const std::length_error&) {
        throw EOutOfResources();
    }
    while (done < count) {
        const ssize_t got = ::read(fd_, bytes_.data() + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            bytes_.resize(done);
            throw EReadError();
        }
        if (got == 0) {
            atEnd_ = true;
            break;
        }
        done += size_t(got);
        bytesRead += uint64_t(got);
    }
    bytes_.resize(done);
    if (int64_t(done) > maxBytes_) throw EOutOfResources();
}

std::span<const uint8_t> PictureFile::ReadStart(size_t count) {
    ReadUntil(count);
    return bytes_;
}

std::vector<uint8_t> PictureFile::ReadAll() {
    // The reported size and one byte more, to see the end there; a file that goes on beyond
    // it (or reported 0) is read in steps that double what is held.
    size_t want = std::max(reportedSize_ + 1, bytes_.size() + 1);
    while (!atEnd_) {
        ReadUntil(want);
        want = std::max(bytes_.size() * 2, kFirstChunk);
    }
    return std::move(bytes_);
}

uint64_t PictureFileBytesRead() {
    return bytesRead;
}
