#include "support/system.hpp"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace support::system {

std::chrono::nanoseconds monotonic_now() noexcept {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

bool random_bytes(std::span<std::byte> out) noexcept {
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint64_t random_u64() noexcept {
    std::byte b[8]{};
    if (!random_bytes(b)) return 0;
    std::uint64_t v;
    std::memcpy(&v, b, 8);
    return v;
}

std::optional<std::uint64_t> physical_memory_bytes() noexcept {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long page = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

unsigned online_processors() noexcept {
    // Asked once per process: the C library reads it from a file on every
    // call, and callers ask before each pass that might split its work (once
    // per block when a drawing has many small blocks).
    static const unsigned count = [] {
        long n = ::sysconf(_SC_NPROCESSORS_ONLN);
        return n > 0 ? static_cast<unsigned>(n) : 0u;
    }();
    return count;
}

}  // namespace support::system
