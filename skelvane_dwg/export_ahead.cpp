/*
 * Runs a producer and a consumer that trade batches through two queues under one mutex. run()
 * fills a batch without the lock and appends it to ready_; next() takes the front batch as
 * current_, lends its entities one by one and returns the used batch through spent_. Only the
 * exchange of batches takes the lock, so most calls of next() touch no shared state.
 */
#include "skelvane_dwg/export_ahead.hpp"

#include <utility>

namespace skelvane_dwg::export_ {

MadeAhead::MadeAhead(std::function<Made()> make) : make_(std::move(make)) {
    try {
        helper_ = std::jthread([this](std::stop_token stop) { run(stop); });
    } catch (const std::system_error&) {
        // No thread: next() makes each entity itself.
    }
}

void MadeAhead::run(std::stop_token stop) {
    std::vector<Batch> spent;
    for (bool ended = false; !ended;) {
        Batch batch;
        std::exception_ptr failure;
        try {
            batch.reserve(kBatch);
            while (batch.size() < kBatch && !ended) {
                batch.push_back(make_());
                ended = !batch.back();
            }
        } catch (...) {
            failure = std::current_exception();
            ended = true;
        }
        {
            std::unique_lock lock(mutex_);
            // Waits while two batches are ready. The stop token also ends the wait, so destruction
            // does not hang when the caller leaves batches untaken.
            if (!changed_.wait(lock, stop, [&] { return ready_.size() < kBatchesAhead; })) return;
            try {
                ready_.push_back(std::move(batch));
            } catch (...) {
                if (!failure) failure = std::current_exception();
                ended = true;
            }
            failure_ = failure;
            spent.swap(spent_);
        }
        changed_.notify_one();
        // Freed after the lock is released, so that next() is not held up meanwhile.
        spent.clear();
    }
}

MadeAhead::Made& MadeAhead::next() {
    if (!helper_.joinable()) {
        if (!made_here_ || *made_here_) made_here_.emplace(make_());
        return *made_here_;
    }
    // The error that ended the list stays.
    if (next_ > 0 && !current_[next_ - 1]) return current_[next_ - 1];
    if (next_ == current_.size()) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !ready_.empty() || failure_; });
            if (ready_.empty()) std::rethrow_exception(failure_);
            Batch spent = std::exchange(current_, std::move(ready_.front()));
            ready_.pop_front();
            if (!spent.empty()) spent_.push_back(std::move(spent));
        }
        changed_.notify_one();
        next_ = 0;
    }
    return current_[next_++];
}

}  // namespace skelvane_dwg::export_
