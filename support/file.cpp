#include "support/file.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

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
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

std::expected<Fd, IoError> open_for_read(const std::filesystem::path& path, struct stat& st) {
    // Opened without blocking, so that a FIFO without a writer cannot hold
    // the open; reads block again as usual.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::unexpected(from_errno(errno));
    if (::fstat(fd, &st) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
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

IoError changed_while_read() {
    IoError e;
    e.kind = IoError::Kind::Io;
    e.message = std::string(kChangedWhileRead);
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
        if (out.size() == out.capacity()) {
            // A full buffer (one reserved for the file's size, say): one
            // byte read tells the end of the file from more bytes without
            // growing the buffer first, and without a large buffer on the
            // stack.
            ssize_t n = ::read(fd, probe, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::unexpected(from_errno(errno));
            if (n == 0) return {};
            const std::uint64_t room = std::max<std::uint64_t>(std::uint64_t{out.capacity()} * 2, 65536);
            out.reserve(static_cast<std::size_t>(std::min(max, room)));
            out.push_back(probe[0]);
            continue;
        }
        std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(max - out.size(), std::min<std::size_t>(out.capacity() - out.size(), 1 << 20)));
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
    std::vector<std::byte> out;
    bool more = false;
    if (S_ISREG(st.st_mode)) {
        // Exactly the size the open found, and a probe byte past it: a file
        // cut short (being saved over, synced) or grown meanwhile is told
        // apart from a whole one.
        const auto size = static_cast<std::uint64_t>(st.st_size);
        if (size > max_bytes) return std::unexpected(too_large(max_bytes));
        out.reserve(static_cast<std::size_t>(size));
        if (auto r = read_up_to(fd->get(), out, size, more); !r) return std::unexpected(r.error());
        if (more || out.size() != size) return std::unexpected(changed_while_read());
        return out;
    }
    if (auto r = read_up_to(fd->get(), out, max_bytes, more); !r) return std::unexpected(r.error());
    if (more) return std::unexpected(too_large(max_bytes));
    return out;
}

std::expected<std::vector<std::byte>, IoError> read_file_prefix(const std::filesystem::path& path,
                                                                std::size_t max_bytes) {
    struct stat st;
    auto fd = open_for_read(path, st);
    if (!fd) return std::unexpected(fd.error());
    const bool regular = S_ISREG(st.st_mode);
    const std::uint64_t want =
        regular ? std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), max_bytes) : max_bytes;
    std::vector<std::byte> out;
    bool more = false;
    // Nothing past the prefix is read, not even a probe byte.
    if (auto r = read_up_to(fd->get(), out, want, more, false); !r) return std::unexpected(r.error());
    if (regular && out.size() != want) return std::unexpected(changed_while_read());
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

BufferedWriter::BufferedWriter(int fd, std::size_t capacity, bool write_ahead)
    : fd_(fd), write_ahead_(write_ahead), buf_(capacity ? capacity : 1) {}

namespace {

// Once a large output has a few more mebibytes written, the disk is set to
// take them while the writer goes on, rather than all at the final sync. Only
// started, never waited for; anything but a regular file declines it.
constexpr off_t kWritebackStep = off_t{8} << 20;

void start_writeback(int fd, std::size_t written) {
#ifdef __linux__
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end < 0) return;
    const off_t start = end - static_cast<off_t>(written);
    const off_t done = end / kWritebackStep * kWritebackStep;
    if (done <= start / kWritebackStep * kWritebackStep) return;  // no step completed by this write
    const off_t from = std::max<off_t>(0, start / kWritebackStep * kWritebackStep);
    (void)::sync_file_range(fd, from, done - from, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)written;
#endif
}

}  // namespace

std::expected<void, IoError> BufferedWriter::write_all(const std::byte* p, std::size_t n) {
    const std::size_t written = n;
    while (n > 0) {
        ssize_t w = ::write(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(from_errno(errno));
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    if (write_ahead_ && written != 0) start_writeback(fd_, written);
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

namespace {

// ---- Cleanup on signals --------------------------------------------------
//
// The partial files being written are recorded in fixed slots that a signal
// handler can read: a slot's path is written while the slot is claimed and
// published by one atomic store, and the handler only unlinks published
// paths. Nothing the handler touches is allocated or freed, so it stays
// async-signal-safe on any thread.

constexpr int kSlotFree = 0;
constexpr int kSlotClaimed = 1;
constexpr int kSlotLive = 2;

struct PartialSlot {
    std::atomic<int> state{kSlotFree};
    char path[PATH_MAX] = {};
};

PartialSlot g_partials[16];
static_assert(std::atomic<int>::is_always_lock_free);

// Records a partial path; -1 when it is too long or every slot is taken
// (the file is then still removed on failure, only not on a signal).
int record_partial(const std::filesystem::path& partial) {
    const std::string& p = partial.native();
    if (p.size() >= PATH_MAX) return -1;
    for (int i = 0; i < static_cast<int>(std::size(g_partials)); ++i) {
        int expected = kSlotFree;
        if (!g_partials[i].state.compare_exchange_strong(expected, kSlotClaimed)) continue;
        std::memcpy(g_partials[i].path, p.c_str(), p.size() + 1);
        g_partials[i].state.store(kSlotLive, std::memory_order_release);
        return i;
    }
    return -1;
}

void forget_partial(int& slot) noexcept {
    if (slot >= 0) g_partials[slot].state.store(kSlotFree, std::memory_order_release);
    slot = -1;
}

// Holds SIGINT and SIGTERM back on this thread for its lifetime; one that
// arrives meanwhile is handled when it ends.
class SignalsHeld {
public:
    SignalsHeld() noexcept {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

void remove_live_partials() noexcept {
    for (auto& slot : g_partials)
        if (slot.state.load(std::memory_order_acquire) == kSlotLive) ::unlink(slot.path);
}

void remove_partials_and_exit(int sig) {
    remove_live_partials();
    ::_exit(128 + sig);
}

// The lines of end_cleanly_on_terminate, made before they are needed.
char g_memory_line[1024];
std::size_t g_memory_line_size = 0;
char g_failure_line[1024];
std::size_t g_failure_line_size = 0;

void write_all_to_stderr(const char* p, std::size_t n) noexcept {
    while (n > 0) {
        const ssize_t w = ::write(STDERR_FILENO, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

[[noreturn]] void end_on_terminate() noexcept {
    bool memory = false;
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            memory = true;
        } catch (...) {
        }
    }
    remove_live_partials();
    if (memory) write_all_to_stderr(g_memory_line, g_memory_line_size);
    else write_all_to_stderr(g_failure_line, g_failure_line_size);
    ::_exit(1);
}

// The new handler: an allocation that cannot be satisfied ends the run here.
[[noreturn]] void end_on_allocation_failure() noexcept {
    remove_live_partials();
    write_all_to_stderr(g_memory_line, g_memory_line_size);
    ::_exit(1);
}

std::size_t prepare_line(char* out, std::size_t capacity, std::string_view prefix, std::string_view tail) {
    const std::size_t head = std::min(prefix.size(), capacity - tail.size() - 1);
    std::memcpy(out, prefix.data(), head);
    std::memcpy(out + head, tail.data(), tail.size());
    out[head + tail.size()] = '\n';
    return head + tail.size() + 1;
}

// ---- Output checks -------------------------------------------------------

IoError refusal(IoError::Kind kind, std::string message) {
    IoError e;
    e.kind = kind;
    e.message = std::move(message);
    return e;
}

std::string not_regular_text(mode_t mode) {
    const char* what = S_ISDIR(mode)    ? "a directory"
                       : S_ISLNK(mode)  ? "a symbolic link"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "a special file";
    return std::string("is ") + what + ", not a regular file";
}

// The target, looked at without following a link, is absent or a regular
// file. Any other lstat failure is left to the creation of the partial
// file, which reports it with the same words.
std::expected<void, IoError> target_is_replaceable(const std::filesystem::path& target) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    return std::unexpected(refusal(IoError::Kind::NotRegular, not_regular_text(st.st_mode)));
}

// Names tried before giving up: a clash is a file of an earlier run or of
// the user that happens to hold a drawn name, so one is already rare.
constexpr int kPartialNameTries = 64;

// 48 random bits as 12 lower-case hexadecimal digits. Exclusive creation
// keeps the partial file safe whatever these bits are; randomness only keeps
// clashes rare. When the system has no random bytes to give, the clock, the
// process id and a counter stand in, mixed.
std::string random_part() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        static std::atomic<std::uint64_t> counter{0};
        bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<std::uint64_t>(::getpid()) << 32) ^ counter.fetch_add(0x9E3779B97F4A7C15ull);
        bits ^= bits >> 33;
        bits *= 0xFF51AFD7ED558CCDull;
        bits ^= bits >> 33;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(12, '0');
    for (char& c : out) {
        c = kDigits[bits & 0xF];
        bits >>= 4;
    }
    return out;
}

std::filesystem::path drawn_partial_path(const std::filesystem::path& target) {
    std::string name = target.native();
    name += '.';
    name += random_part();
    name += ".partial";
    return std::filesystem::path(std::move(name));
}

// Makes the rename durable: the directory entry reaches the disk too. A
// failure here changes nothing the program can act on, so it is ignored.
void sync_directory_of(const std::filesystem::path& target) {
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

std::expected<void, IoError> check_input(const std::filesystem::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(from_errno(errno));
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return std::unexpected(from_errno(EISDIR));
    return std::unexpected(refusal(IoError::Kind::NotRegular, not_regular_text(st.st_mode)));
}

namespace {

// The mappings whose lost pages the SIGBUS handler replaces. A slot is
// claimed by `used`; the handler reads `begin` (0 while the slot is being
// filled or emptied) and then `end`.
struct MappedRange {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> cut{false};
};
constexpr int kMappedSlots = 16;
MappedRange g_mapped[kMappedSlots];
std::uintptr_t g_page = 4096;
struct sigaction g_previous_bus {};

// A read of a page that a truncation took from a mapped file raises SIGBUS.
// Within one of our mappings the page is replaced by one of zeros, the
// mapping marked as cut, and the read goes on; any other SIGBUS is left to
// the action there was before.
void on_bus(int signal, siginfo_t* info, void* /*context*/) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (info->si_code > 0) {  // raised by a fault, not sent by a process
        for (MappedRange& range : g_mapped) {
            const std::uintptr_t begin = range.begin.load(std::memory_order_acquire);
            if (begin == 0 || at < begin || at >= range.end.load(std::memory_order_acquire)) continue;
            void* page = reinterpret_cast<void*>(at / g_page * g_page);
            if (::mmap(page, g_page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) break;
            range.cut.store(true, std::memory_order_release);
            return;
        }
    }
    // A fault comes again once this returns, under the earlier action; a
    // sent signal is sent again.
    ::sigaction(SIGBUS, &g_previous_bus, nullptr);
    if (info->si_code <= 0) ::raise(signal);
}

void replace_lost_pages() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction sa {};
        sa.sa_sigaction = on_bus;
        sa.sa_flags = SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGBUS, &sa, &g_previous_bus);
    });
}

int record_mapping(const void* data, std::size_t size) {
    for (int i = 0; i < kMappedSlots; ++i) {
        if (g_mapped[i].used.exchange(true, std::memory_order_acq_rel)) continue;
        g_mapped[i].cut.store(false, std::memory_order_relaxed);
        g_mapped[i].end.store(reinterpret_cast<std::uintptr_t>(data) + size, std::memory_order_release);
        g_mapped[i].begin.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
        return i;
    }
    return -1;
}

}  // namespace

std::expected<MappedFile, IoError> MappedFile::open(const std::filesystem::path& path, std::uint64_t max_bytes) {
    struct stat st;
    auto fd = open_for_read(path, st);
    if (!fd) return std::unexpected(fd.error());
    if (!S_ISREG(st.st_mode)) return std::unexpected(refusal(IoError::Kind::NotRegular, not_regular_text(st.st_mode)));
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > max_bytes) return std::unexpected(too_large(max_bytes));
    replace_lost_pages();
    MappedFile m;
    if (size > 0) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd->get(), 0);
        if (p == MAP_FAILED) return std::unexpected(from_errno(errno));
        m.data_ = p;
        m.size_ = static_cast<std::size_t>(size);
        m.slot_ = record_mapping(p, m.size_);
        if (m.slot_ < 0) return std::unexpected(from_errno(EMFILE));  // no way to catch a cut: not mapped
    }
    m.fd_ = fd->release();
    return m;
}

bool MappedFile::changed() const noexcept {
    if (slot_ >= 0 && g_mapped[slot_].cut.load(std::memory_order_acquire)) return true;
    struct stat st;
    return fd_ < 0 || ::fstat(fd_, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != size_;
}

void MappedFile::release() noexcept {
    if (slot_ >= 0) {
        g_mapped[slot_].begin.store(0, std::memory_order_release);
        g_mapped[slot_].end.store(0, std::memory_order_release);
        g_mapped[slot_].used.store(false, std::memory_order_release);
    }
    if (data_) ::munmap(data_, size_);
    if (fd_ >= 0) ::close(fd_);
    data_ = nullptr;
    size_ = 0;
    fd_ = -1;
    slot_ = -1;
}

MappedFile::MappedFile(MappedFile&& o) noexcept
    : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)), fd_(std::exchange(o.fd_, -1)),
      slot_(std::exchange(o.slot_, -1)) {}

MappedFile& MappedFile::operator=(MappedFile&& o) noexcept {
    if (this != &o) {
        release();
        data_ = std::exchange(o.data_, nullptr);
        size_ = std::exchange(o.size_, 0);
        fd_ = std::exchange(o.fd_, -1);
        slot_ = std::exchange(o.slot_, -1);
    }
    return *this;
}

MappedFile::~MappedFile() { release(); }

std::expected<void, IoError> check_output(const std::filesystem::path& target,
                                          std::span<const std::filesystem::path> inputs) {
    for (const auto& input : inputs)
        if (same_file(input, target)) return std::unexpected(refusal(IoError::Kind::SameAsInput, "output is the input file"));
    return target_is_replaceable(target);
}

std::expected<PartialFile, IoError> PartialFile::create(const std::filesystem::path& target, std::size_t buffer_size) {
    if (auto r = target_is_replaceable(target); !r) return std::unexpected(r.error());
    PartialFile pf;
    pf.target_ = target;
    pf.done_ = true;  // nothing of ours to remove until the file exists
    int err = EEXIST;
    for (int attempt = 0; attempt < kPartialNameTries && err == EEXIST; ++attempt) {
        pf.partial_ = drawn_partial_path(target);
        // No signal may come between the creation and the record: the file
        // would stay behind. It is recorded only once it exists and is ours,
        // so the handler never removes a file of someone else's.
        const SignalsHeld held;
        pf.fd_ = ::open(pf.partial_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (pf.fd_ >= 0) {
            pf.slot_ = record_partial(pf.partial_);
            err = 0;
        } else {
            err = errno;
        }
    }
    if (pf.fd_ < 0) return std::unexpected(from_errno(err));
    pf.done_ = false;
    pf.writer_ = std::make_unique<BufferedWriter>(pf.fd_, buffer_size, /*write_ahead=*/true);
    return pf;
}

PartialFile::PartialFile(PartialFile&& o) noexcept
    : fd_(o.fd_), slot_(o.slot_), target_(std::move(o.target_)), partial_(std::move(o.partial_)),
      writer_(std::move(o.writer_)), done_(o.done_) {
    o.fd_ = -1;
    o.slot_ = -1;
    o.done_ = true;
}

PartialFile& PartialFile::operator=(PartialFile&& o) noexcept {
    if (this != &o) {
        abandon();
        fd_ = std::exchange(o.fd_, -1);
        slot_ = std::exchange(o.slot_, -1);
        target_ = std::move(o.target_);
        partial_ = std::move(o.partial_);
        writer_ = std::move(o.writer_);
        done_ = std::exchange(o.done_, true);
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
    forget_partial(slot_);
}

std::expected<void, IoError> PartialFile::finish() {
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
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return fail(from_errno(errno));
    return {};
}

std::expected<void, IoError> PartialFile::commit() {
    PartialFile* self = this;
    if (auto r = commit_together(std::span(&self, 1)); !r) return std::unexpected(std::move(r.error().error));
    return {};
}

namespace {

// A target of a commit of several outputs, as the commit found it.
struct Placed {
    const std::filesystem::path* target = nullptr;
    std::filesystem::path aside;  // a second link to what the target held; empty: none
    bool held = false;            // the target existed
};

// Keeps what the target holds under a drawn name beside it, as a second
// link (exclusive, like a partial file's creation), so that it can be put
// back. Nothing is kept when the target is absent or the file system has
// no links.
void keep_aside(Placed& p) {
    struct stat st;
    p.held = ::lstat(p.target->c_str(), &st) == 0;
    if (!p.held) return;
    for (int attempt = 0; attempt < kPartialNameTries; ++attempt) {
        std::filesystem::path aside = drawn_partial_path(*p.target);
        if (::link(p.target->c_str(), aside.c_str()) == 0) {
            p.aside = std::move(aside);
            return;
        }
        if (errno != EEXIST) return;
    }
}

// Puts back, last first, what the commit replaced or placed.
void put_back(std::span<Placed> placed) noexcept {
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        if (!it->aside.empty()) (void)::rename(it->aside.c_str(), it->target->c_str());
        else if (!it->held) (void)::unlink(it->target->c_str());
    }
}

}  // namespace

std::expected<void, PartialFile::CommitFailure> PartialFile::commit_together(
    std::span<PartialFile* const> files, std::span<const std::filesystem::path> stale) {
    auto abandon_all = [&] {
        for (PartialFile* f : files) f->abandon();
    };
    for (PartialFile* f : files) {
        if (auto r = f->finish(); !r) {
            abandon_all();
            return std::unexpected(CommitFailure{f->target_, std::move(r.error())});
        }
    }
    std::vector<Placed> placed;
    placed.reserve(files.size());
    auto fail = [&](const std::filesystem::path& target, IoError e) -> std::expected<void, CommitFailure> {
        put_back(placed);
        for (const Placed& p : placed)
            if (!p.aside.empty()) (void)::unlink(p.aside.c_str());
        abandon_all();
        return std::unexpected(CommitFailure{target, std::move(e)});
    };
    {
        // No signal may come while some targets are replaced and others
        // not: the handler would leave a mixed set.
        const SignalsHeld held;
        for (std::size_t i = 0; i < files.size(); ++i) {
            PartialFile& f = *files[i];
            // Something may have taken the target's name while we wrote.
            if (auto r = target_is_replaceable(f.target_); !r) return fail(f.target_, std::move(r.error()));
            Placed& p = placed.emplace_back();
            p.target = &f.target_;
            // A replaced target comes back only from a link kept aside;
            // the last one needs none when nothing follows it.
            if (i + 1 < files.size() || !stale.empty()) keep_aside(p);
            if (::rename(f.partial_.c_str(), f.target_.c_str()) != 0) {
                const int err = errno;
                // The target is as it was: only its second link goes.
                if (!p.aside.empty()) (void)::unlink(p.aside.c_str());
                placed.pop_back();
                return fail(f.target_, from_errno(err));
            }
            f.done_ = true;
            forget_partial(f.slot_);
        }
        // Only a regular file is a stale output: anything else of that
        // name is not one this program wrote.
        for (const std::filesystem::path& s : stale) {
            struct stat st;
            if (::lstat(s.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            if (::unlink(s.c_str()) != 0 && errno != ENOENT) return fail(s, from_errno(errno));
        }
        for (const Placed& p : placed)
            if (!p.aside.empty()) (void)::unlink(p.aside.c_str());
    }
    for (PartialFile* f : files) sync_directory_of(f->target_);
    return {};
}

std::expected<void, IoError> write_file_safely(const std::filesystem::path& target,
                                               std::span<const std::byte> data,
                                               const std::filesystem::path* input) {
    if (input) {
        if (auto r = check_output(target, std::span(input, 1)); !r) return r;
    }
    auto pf = PartialFile::create(target);
    if (!pf) return std::unexpected(pf.error());
    if (auto r = pf->writer().write(data); !r) return r;
    return pf->commit();
}

void end_cleanly_on_terminate(std::string_view prefix) {
    g_memory_line_size = prepare_line(g_memory_line, sizeof g_memory_line, prefix, "not enough memory");
    g_failure_line_size = prepare_line(g_failure_line, sizeof g_failure_line, prefix, "internal failure");
    std::set_terminate(end_on_terminate);
    std::set_new_handler(end_on_allocation_failure);
}

void remove_partials_on_signals() {
    struct sigaction sa {};
    sa.sa_handler = remove_partials_and_exit;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGTERM);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace support::file

// Under AddressSanitizer a failed allocation in operator new ends the process
// with the sanitizer's report, even where it is told to let allocations fail
// (allocator_may_return_null=1): only the nothrow forms then return null. So
// that a sanitized program meets an allocation failure as a Release build
// does, as std::bad_alloc, the throwing forms are made over the nothrow ones.
// They keep the sanitizer's checks: memory from them is still memory of new
// and new[] to the sanitizer. This file is linked into every program (it
// holds end_cleanly_on_terminate), which is why the forms stand here.
#if defined(__SANITIZE_ADDRESS__)
#define SUPPORT_FILE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUPPORT_FILE_ASAN 1
#endif
#endif

#ifdef SUPPORT_FILE_ASAN
namespace {
// The sanitizer's nothrow forms never call the new handler; a program's
// handler (end_cleanly_on_terminate) is called here, as a Release build's
// operator new calls it.
[[noreturn]] void allocation_failed() {
    if (const std::new_handler handler = std::get_new_handler()) handler();
    throw std::bad_alloc();
}
}  // namespace
void* operator new(std::size_t size) {
    if (void* p = ::operator new(size, std::nothrow)) return p;
    allocation_failed();
}
void* operator new[](std::size_t size) {
    if (void* p = ::operator new[](size, std::nothrow)) return p;
    allocation_failed();
}
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = ::operator new(size, align, std::nothrow)) return p;
    allocation_failed();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    if (void* p = ::operator new[](size, align, std::nothrow)) return p;
    allocation_failed();
}
#endif
