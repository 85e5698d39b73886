#pragma once
// Entities made on a helper thread ahead of the writer that asks for them.
//
// The lent entities of a large drawing are made again from their records
// while the file is written, which takes as long as a good part of the
// writing. `MadeAhead` makes them on a thread of its own, in their order, a
// batch at a time and a few batches ahead at most, so that the entities
// held at once stay few; the spent batches go back to be freed on the
// helper, which allocated them (memory freed on another thread than the
// one that took it goes back under a lock that every allocation of that
// thread then contends for).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "plotwerk/entities/entity.hpp"

namespace skelvane_dwg::export_ {

// Entities made in order by `make` on a helper thread, ahead of the caller
// asking for them.
class MadeAhead {
public:
    using Made = std::expected<plotwerk::EntityType, std::string>;

    // `make` gives the next entity, or an error after which it is not asked
    // again; it runs on the helper only, and must touch nothing that the
    // caller's thread changes meanwhile. Without a thread to be had, the
    // entities are made in next() instead.
    explicit MadeAhead(std::function<Made()> make);
    ~MadeAhead() = default;
    MadeAhead(const MadeAhead&) = delete;
    MadeAhead& operator=(const MadeAhead&) = delete;

    // The next entity, or the error that ended the list (given again on
    // every further call); valid until the next call. What making an
    // entity threw on the helper (running out of memory) is thrown here,
    // once the entities made before it are taken.
    Made& next();

private:
    using Batch = std::vector<Made>;
    static constexpr std::size_t kBatch = 128;
    static constexpr std::size_t kBatchesAhead = 2;

    void run(std::stop_token stop);

    std::function<Made()> make_;
    Batch current_;
    std::size_t next_ = 0;
    std::optional<Made> made_here_;  // without a helper
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Batch> ready_;
    std::vector<Batch> spent_;  // to be freed on the helper
    std::exception_ptr failure_;  // what ended the helper, after ready_
    // Last: stopped and joined before the members above go.
    std::jthread helper_;
};

}  // namespace skelvane_dwg::export_
