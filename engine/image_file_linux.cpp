#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/fd_io.h"
#include "base/path_text.h"
#include "engine/image_file.h"

namespace {

// One system call moves at most this much, well below what a signed 32-bit
// count the kernel reports can hold.
constexpr std::int64_t kMaxTransfer = 1 << 30;

int OpenRetrying(const std::wstring& path, int flags) {
    const std::string name = WideToUtf8(path);
    return RetryInterrupted(
        [&] { return ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666); });
}

// Empties a target just opened for writing; the error that refuses it, or 0.
int PrepareForWriting(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        return errno;
    }
    if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode)) {
        return EINVAL;
    }
    if (fcntl(fd, F_SETFL, 0) != 0 || (S_ISREG(status.st_mode) && ftruncate(fd, 0) != 0)) {
        return errno;
    }
    return 0;
}

}  // namespace

std::string ReadRegularFileHead(const std::wstring& path, std::size_t count) {
    struct stat status {};
    if (::stat(WideToUtf8(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    const int fd = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    std::string head(count, '\0');
    std::size_t got = 0;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        ReadFully(fd, head.data(), count, got, 0);
    }
    ::close(fd);
    head.resize(got);
    return head;
}

ImageFile::~ImageFile() {
    Close();
}

bool ImageFile::OpenForReading(const std::wstring& path) {
    Close();
    fd_ = OpenRetrying(path, O_RDONLY);
    writing_ = false;
    return fd_ >= 0;
}

bool ImageFile::CreateForWriting(const std::wstring& path) {
    Close();
    // Opened without waiting and emptied only once it is known to be a
    // file: a disk or a pipe put at the path after it was checked is
    // refused, unwritten. (A character device such as /dev/null is the
    // caller's to refuse or to take as a sink.)
    fd_ = OpenRetrying(path, O_WRONLY | O_CREAT | O_NONBLOCK);
    if (fd_ >= 0) {
        if (const int error = PrepareForWriting(fd_); error != 0) {
            ::close(fd_);
            fd_ = -1;
            errno = error;
        }
    }
    writing_ = true;
    written_ = 0;
    copied_ = 0;
    hash_.reset();
    digest_.reset();
    return fd_ >= 0;
}

void ImageFile::HashWrites() {
    hash_ = std::make_unique<Sha256>();
}

std::optional<Sha256Digest> ImageFile::WrittenDigest() const {
    return digest_;
}

std::int64_t ImageFile::Read(char* buffer, std::int64_t count) {
    const ssize_t got = RetryInterrupted(
        [&] { return ::read(fd_, buffer, static_cast<size_t>(std::min(count, kMaxTransfer))); });
    if (got > 0) {
        read_ += got;
    }
    return got < 0 ? -1 : got;
}

std::int64_t ImageFile::Seek(std::int64_t offset, int whence) {
    return ::lseek(fd_, offset, whence);
}

bool ImageFile::Write(const char* data, std::int64_t count) {
    // Short when the file is full, over the size limit, or on an I/O error.
    const std::size_t put = WriteFully(fd_, data, static_cast<std::size_t>(count));
    written_ += static_cast<std::int64_t>(put);
    if (hash_) {
        hash_->Update(data, put);
    }
    return put == static_cast<std::size_t>(count);
}

std::int64_t ImageFile::CopyFrom(const ImageFile& source, std::int64_t from, std::int64_t count) {
    if (hash_ || count <= 0) {
        return 0;
    }
    loff_t offset = from;
    const ssize_t put = RetryInterrupted([&] {
        return ::copy_file_range(source.fd_, &offset, fd_, nullptr,
                                 static_cast<size_t>(std::min(count, kMaxTransfer)), 0);
    });
    if (put <= 0) {
        return 0;
    }
    written_ += put;
    copied_ += put;
    return put;
}

bool ImageFile::Close() {
    if (fd_ < 0) {
        return true;
    }
    if (hash_) {
        digest_ = hash_->Finish();
        hash_.reset();
    }
    bool flushed = true;
    struct stat status {};
    const bool cached =
        fstat(fd_, &status) != 0 || S_ISREG(status.st_mode) || S_ISBLK(status.st_mode);
    if (writing_ && cached) {
        flushed = fsync(fd_) == 0;
        // The written pages are clean now and dropped, so that reading the
        // file back (Verify) reads the medium, and a large image does not
        // push everything else out of memory.
        if (flushed && S_ISREG(status.st_mode)) {
            posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
        }
    }
    // A close that is interrupted has still released the descriptor.
    const bool closed = ::close(fd_) == 0 || errno == EINTR;
    fd_ = -1;
    return flushed && closed;
}

namespace {

// One line of sha256sum's format; a name with a backslash or a line break is
// escaped as sha256sum escapes it, with a backslash before the line.
std::string ChecksumLine(const std::string& hex, const std::string& name) {
    std::string escaped;
    bool escapes = false;
    for (const char c : name) {
        if (c == '\\') {
            escaped += "\\\\";
            escapes = true;
        } else if (c == '\n') {
            escaped += "\\n";
            escapes = true;
        } else {
            escaped += c;
        }
    }
    return (escapes ? "\\" : "") + hex + "  " + escaped + "\n";
}

}  // namespace

bool WriteChecksumFile(const std::wstring& imagePath, const std::string& hex, int& error) {
    const std::string image = WideToUtf8(imagePath);
    const std::size_t slash = image.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : image.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? image : image.substr(slash + 1);
    const std::string target = image + ".sha256";
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = folder + "." + name + ".sha256." + std::to_string(getpid()) + "." +
                    std::to_string(attempt);
        fd = ::open(temporary.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR) {
            break;
        }
    }
    if (fd < 0) {
        error = errno;
        return false;
    }
    const std::string line = ChecksumLine(hex, name);
    bool written = WriteFully(fd, line.data(), line.size()) == line.size() && fsync(fd) == 0;
    error = written ? 0 : errno;
    if (::close(fd) != 0 && written && errno != EINTR) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
    }
    return written;
}
