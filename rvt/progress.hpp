#pragma once
// Progress reports and cancellation handed to long RVT operations.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace rvt {

struct ProgressEvent {
    std::uint8_t kind = 0;  // 0-3 walker steps, 3 partitions inflated, 6 recovery section
    std::uint64_t done = 0;
    std::optional<std::uint64_t> total;
    bool operator==(const ProgressEvent&) const = default;
};

using ProgressFn = std::function<void(const ProgressEvent&)>;

// An optional progress callback and an optional cancel flag; copies share
// both. The flag is only ever read.
struct WalkerControl {
    std::shared_ptr<const ProgressFn> progress;
    std::shared_ptr<const std::atomic<bool>> cancel;

    bool cancelled() const noexcept { return cancel && cancel->load(std::memory_order_acquire); }
    void report(const ProgressEvent& e) const {
        if (progress && *progress) (*progress)(e);
    }
};

}  // namespace rvt
