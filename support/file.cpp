#include "support/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace support::file {

std::string os_message(int err) {
    std::string m = std::generic_category().message(err);
    if (!m.empty() && m.size() > 1 && std::isupper(static_cast<unsigned char>(m[0])) &&
        !std::isupper(static_cast<unsigned char>(m[1]))) {
        m[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(m[0])));
    }
    return m;
}

IoError from_errno(int err) {
    IoError e;
    e.kind = err == ENOENT ? IoError::Kind::NotFound
             : err == EISDIR ? IoError::Kind::IsDirectory
                             : IoError::Kind::Io;
    e.os_error = err;
    e.message = os_message(err);
    return e;
}

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

std::expected<Fd, IoError> open_for_read(const std::filesystem::path& path, struct stat& st) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(from_errno(errno));
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return std::unexpected(from_errno(err));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        IoError e = from_errno(EISDIR);
        return std::unexpected(e);
    }
    return std::expected<Fd, IoError>(std::in_place, fd);
}

IoError too_large(std::uint64_t limit) {
    IoError e;
    e.kind = IoError::Kind::TooLarge;
    e.message = "file is larger than " + std::to_string(limit) + " bytes";
    return e;
}

// Reads until max bytes or end of file; with `probe`, reads one byte more to
// set `more` when the file had more.
std::expected<void, IoError> read_up_to(int fd, std::vector<std::byte>& out, std::uint64_t max,
                                        bool& more, bool probe_past = true) {
    more = false;
    std::byte probe[1];
    for (;;) {
        if (out.size() >= max) {
            if (!probe_past) return {};
            ssize_t n = ::read(fd, probe, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::unexpected(from_errno(errno));
            more = n > 0;
            return {};
        }
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(max - out.size(), 1 << 20));
        std::size_t old = out.size();
        out.resize(old + want);
        ssize_t n = ::read(fd, out.data() + old, want);
        if (n < 0) {
            int err = errno;
            out.resize(old);
            if (err == EINTR) continue;
            return std::unexpected(from_errno(err));
        }
        out.resize(old + static_cast<std::size_t>(n));
        if (n == 0) return {};
    }
}

}  // namespace

std::expected<FileInfo, IoError> stat_file(const std::filesystem::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(from_errno(errno));
    FileInfo info;
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.is_directory = S_ISDIR(st.st_mode);
    info.is_regular = S_ISREG(st.st_mode);
    info.device = static_cast<std::uint64_t>(st.st_dev);
    info.inode = static_cast<std::uint64_t>(st.st_ino);
    return info;
}

std::expected<std::vector<std::byte>, IoError> read_file(const std::filesystem::path& path,
                                                         std::uint64_t max_bytes) {
    struct stat st;
    auto fd = open_for_read(path, st);
    if (!fd) return std::unexpected(fd.error());
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > max_bytes)
        return std::unexpected(too_large(max_bytes));
    std::vector<std::byte> out;
    if (S_ISREG(st.st_mode)) out.reserve(static_cast<std::size_t>(st.st_size));
    bool more = false;
    if (auto r = read_up_to(fd->get(), out, max_bytes, more); !r) return std::unexpected(r.error());
    if (more) return std::unexpected(too_large(max_bytes));
    return out;
}

std::expected<std::vector<std::byte>, IoError> read_file_prefix(const std::filesystem::path& path,
                                                                std::size_t max_bytes) {
    struct stat st;
    auto fd = open_for_read(path, st);
    if (!fd) return std::unexpected(fd.error());
    std::vector<std::byte> out;
    bool more = false;
    // Nothing past the prefix is read, not even a probe byte.
    if (auto r = read_up_to(fd->get(), out, max_bytes, more, false); !r) return std::unexpected(r.error());
    return out;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    auto sa = stat_file(a);
    auto sb = stat_file(b);
    if (sa && sb && sa->device == sb->device && sa->inode == sb->inode) return true;
    std::error_code ec1, ec2;
    auto na = std::filesystem::absolute(a, ec1).lexically_normal();
    auto nb = std::filesystem::absolute(b, ec2).lexically_normal();
    return !ec1 && !ec2 && na == nb;
}

BufferedWriter::BufferedWriter(int fd, std::size_t capacity) : fd_(fd), buf_(capacity ? capacity : 1) {}

std::expected<void, IoError> BufferedWriter::write_all(const std::byte* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(from_errno(errno));
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return {};
}

std::expected<void, IoError> BufferedWriter::write(std::span<const std::byte> data) {
    if (data.empty()) return {};  // an empty span may carry a null pointer
    total_ += data.size();
    if (data.size() > buf_.size() - used_) {
        if (auto r = flush(); !r) return r;
        if (data.size() >= buf_.size()) return write_all(data.data(), data.size());
    }
    std::memcpy(buf_.data() + used_, data.data(), data.size());
    used_ += data.size();
    return {};
}

std::expected<void, IoError> BufferedWriter::write(std::string_view text) {
    return write(std::span<const std::byte>(reinterpret_cast<const std::byte*>(text.data()), text.size()));
}

std::expected<void, IoError> BufferedWriter::flush() {
    std::size_t n = used_;
    used_ = 0;
    return write_all(buf_.data(), n);
}

std::expected<PartialFile, IoError> PartialFile::create(const std::filesystem::path& target,
                                                        std::string_view suffix, std::size_t buffer_size) {
    PartialFile pf;
    pf.target_ = target;
    pf.partial_ = target;
    pf.partial_ += std::string(suffix);
    // A stale partial file from an earlier run is removed; unlink removes a
    // link itself, never what it points to.
    if (::unlink(pf.partial_.c_str()) != 0 && errno != ENOENT) return std::unexpected(from_errno(errno));
    pf.fd_ = ::open(pf.partial_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (pf.fd_ < 0) {
        pf.done_ = true;  // nothing of ours to remove
        return std::unexpected(from_errno(errno));
    }
    pf.writer_ = std::make_unique<BufferedWriter>(pf.fd_, buffer_size);
    return pf;
}

PartialFile::PartialFile(PartialFile&& o) noexcept
    : fd_(o.fd_), target_(std::move(o.target_)), partial_(std::move(o.partial_)),
      writer_(std::move(o.writer_)), done_(o.done_) {
    o.fd_ = -1;
    o.done_ = true;
}

PartialFile& PartialFile::operator=(PartialFile&& o) noexcept {
    if (this != &o) {
        abandon();
        fd_ = o.fd_;
        target_ = std::move(o.target_);
        partial_ = std::move(o.partial_);
        writer_ = std::move(o.writer_);
        done_ = o.done_;
        o.fd_ = -1;
        o.done_ = true;
    }
    return *this;
}

PartialFile::~PartialFile() { abandon(); }

void PartialFile::abandon() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!done_) {
        ::unlink(partial_.c_str());
        done_ = true;
    }
}

std::expected<void, IoError> PartialFile::commit() {
    if (done_ || fd_ < 0) {
        IoError e;
        e.message = "output already finished";
        return std::unexpected(e);
    }
    auto fail = [this](IoError e) -> std::expected<void, IoError> {
        abandon();
        return std::unexpected(std::move(e));
    };
    if (auto r = writer_->flush(); !r) return fail(r.error());
    if (::fsync(fd_) != 0) return fail(from_errno(errno));
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(from_errno(errno));
    if (::rename(partial_.c_str(), target_.c_str()) != 0) return fail(from_errno(errno));
    done_ = true;
    return {};
}

std::expected<void, IoError> write_file_safely(const std::filesystem::path& target,
                                               std::span<const std::byte> data,
                                               const std::filesystem::path* input) {
    if (input && same_file(*input, target)) {
        IoError e;
        e.kind = IoError::Kind::SameAsInput;
        e.message = "output is the input file";
        return std::unexpected(e);
    }
    auto pf = PartialFile::create(target);
    if (!pf) return std::unexpected(pf.error());
    if (auto r = pf->writer().write(data); !r) return r;
    return pf->commit();
}

}  // namespace support::file
