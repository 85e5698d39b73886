#pragma once
// Small operating-system facilities: an uptime clock for timing, random
// bytes for hash seeds, and the machine's physical memory size.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace support::system {

// Monotonic time since an arbitrary start; never goes backwards.
std::chrono::nanoseconds monotonic_now() noexcept;

// Elapsed time since construction, on the monotonic clock.
class Stopwatch {
public:
    Stopwatch() noexcept : start_(monotonic_now()) {}
    std::chrono::nanoseconds elapsed() const noexcept { return monotonic_now() - start_; }
    double elapsed_ms() const noexcept { return static_cast<double>(elapsed().count()) / 1e6; }
    void restart() noexcept { start_ = monotonic_now(); }

private:
    std::chrono::nanoseconds start_;
};

// Fills the buffer from the kernel's random source; false when it fails.
bool random_bytes(std::span<std::byte> out) noexcept;
// A random 64-bit value (0 only if the kernel source fails, which it does not
// on any supported system).
std::uint64_t random_u64() noexcept;

// Physical memory in bytes, or nothing when the system does not say.
std::optional<std::uint64_t> physical_memory_bytes() noexcept;

// Number of online processors (0 when unknown).
unsigned online_processors() noexcept;

}  // namespace support::system
