#include "plotwerk/io/dwg/compressor_pool.hpp"

#include <algorithm>
#include <system_error>

#include "plotwerk/io/dwg/crc.hpp"

namespace plotwerk::io::dwg {

PageCompressorPool::PageCompressorPool(std::size_t page_size, unsigned helpers)
    : page_size_(std::max<std::size_t>(1, page_size)), helpers_(helpers) {}

PageCompressorPool::~PageCompressorPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    work_.notify_all();
    threads_.clear();
}

std::size_t PageCompressorPool::page_count(std::span<const std::byte> section, std::size_t page_size) {
    const std::size_t whole = section.size() / page_size;
    const auto rest = section.subspan(whole * page_size);
    return whole + (std::any_of(rest.begin(), rest.end(), [](std::byte b) { return b != std::byte{0}; }) ? 1 : 0);
}

void PageCompressorPool::hand_over(std::vector<std::byte>& tail) {
    const std::size_t whole = tail.size() / page_size_ * page_size_;
    if (whole == 0) return;
    std::vector<std::byte> rest;
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            rest = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    rest.clear();
    rest.reserve(std::max(tail_room(), tail.size() - whole));
    rest.assign(tail.begin() + static_cast<std::ptrdiff_t>(whole), tail.end());
    tail.resize(whole);
    handed_ += whole;
    submit(std::exchange(tail, std::move(rest)));
}

void PageCompressorPool::submit(std::vector<std::byte> pages) {
    Job job;
    job.bytes = std::move(pages);
    {
        std::unique_lock lock(mutex_);
        if (failure_) return;
        // The caller takes a job itself while the helpers are far behind.
        while (queue_.size() >= kMaxWaiting && help_once(lock)) {
        }
        job.index = submitted_;
        submitted_ += job.bytes.size() / page_size_;
        pages_.resize(submitted_);
        queue_.push_back(std::move(job));
    }
    // A helper more for each few pages, up to the most allowed: a small
    // section is not worth a thread. Only the caller starts them.
    if (threads_.size() < helpers_ && submitted_ >= (threads_.size() + 1) * kPagesPerHelper) start_helper();
    work_.notify_one();
}

void PageCompressorPool::start_helper() {
    // The worker is owned before its thread starts, so that nothing can
    // free it under a running thread.
    workers_.push_back(std::make_unique<Worker>());
    Worker& w = *workers_.back();
    try {
        threads_.emplace_back([this, &w] { run(w); });
    } catch (const std::system_error&) {
        // No thread to be had: the others and the caller take its share.
        workers_.pop_back();
        helpers_ = static_cast<unsigned>(threads_.size());
    }
}

bool PageCompressorPool::pop(Job& job) {
    if (queue_.empty()) return false;
    job = std::move(queue_.front());
    queue_.pop_front();
    ++in_flight_;
    return true;
}

void PageCompressorPool::compress(Worker& worker, Job& job) {
    // The slots of the pages stay in place while later pages are added.
    const std::size_t count = job.bytes.size() / page_size_;
    std::vector<CompressedPage*> slots(count);
    {
        std::lock_guard lock(mutex_);
        for (std::size_t k = 0; k < count; ++k) slots[k] = &pages_[job.index + k];
    }
    for (std::size_t k = 0; k < count; ++k) {
        const std::span<const std::byte> c =
            worker.compressor.compress_in_place(worker.table, job.bytes, k * page_size_, page_size_);
        slots[k]->bytes.assign(c.begin(), c.end());
        slots[k]->checksum = dwg_ac18_page_checksum(0, c);
    }
}

void PageCompressorPool::work_on(Worker& worker, Job& job, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    std::exception_ptr failed;
    try {
        compress(worker, job);
    } catch (...) {
        failed = std::current_exception();
    }
    lock.lock();
    if (failed && !failure_) failure_ = failed;
    spare_.push_back(std::move(job.bytes));
    --in_flight_;
    done_.notify_all();
}

void PageCompressorPool::run(Worker& worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        if (Job job; pop(job)) work_on(worker, job, lock);
    }
}

bool PageCompressorPool::help_once(std::unique_lock<std::mutex>& lock) {
    Job job;
    if (!pop(job)) return false;
    work_on(own_, job, lock);
    return true;
}

std::vector<CompressedPage> PageCompressorPool::finish(std::vector<std::byte> tail) {
    hand_over(tail);
    // The last page, padded with zero bytes, when it holds anything else.
    if (page_count(tail, page_size_) > tail.size() / page_size_) {
        tail.resize(page_size_, std::byte{0});
        hand_over(tail);
    }
    tail.clear();
    std::unique_lock lock(mutex_);
    while (help_once(lock)) {
    }

    done_.wait(lock, [&] { return in_flight_ == 0; });
    if (failure_) std::rethrow_exception(failure_);
    std::vector<CompressedPage> out(std::make_move_iterator(pages_.begin()), std::make_move_iterator(pages_.end()));
    pages_.clear();
    return out;
}

}  // namespace plotwerk::io::dwg
