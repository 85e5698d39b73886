#pragma once
// Compression of a large section's pages while the section is still being
// made: each page goes to helper threads as soon as it is full, so that by
// the time the last record is written most of the section is compressed.
// A page's compressed form depends on its bytes alone (each page starts
// from an empty table), so the pages are those one compressor makes of the
// section afterwards, however they were shared out.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "plotwerk/io/dwg/compression.hpp"

namespace plotwerk::io::dwg {

// One page of a compressed section: its compressed bytes and their page
// checksum.
struct CompressedPage {
    std::vector<std::byte> bytes;
    std::uint32_t checksum = 0;
};

class PageCompressorPool {
public:
    // `helpers`: the most threads that compress beside the caller; 0 leaves
    // all of it to finish.
    PageCompressorPool(std::size_t page_size, unsigned helpers);
    // Stops and joins the helpers (a section left unfinished is dropped).
    ~PageCompressorPool();
    PageCompressorPool(const PageCompressorPool&) = delete;
    PageCompressorPool& operator=(const PageCompressorPool&) = delete;

    std::size_t page_size() const noexcept { return page_size_; }

    // `section` is the section from its start as made so far: the whole
    // pages of it not taken yet are copied and handed over. Cheap when no
    // page has filled since the last call.
    void take_pages(std::span<const std::byte> section) {
        if (section.size() - taken_ >= page_size_ && helpers_ != 0) hand_over(section);
    }
    // The section is complete: its pages not taken yet (the last one padded
    // with zero bytes, and left out when it holds none but zeros) are
    // compressed, here and by the helpers, and every page is given back in
    // order. What a helper met (running out of memory) is thrown here.
    std::vector<CompressedPage> finish(std::span<const std::byte> section);

    // The pages a section is cut into: its whole pages, and the rest when it
    // holds a byte other than zero.
    static std::size_t page_count(std::span<const std::byte> section, std::size_t page_size);

private:
    struct Job {
        std::size_t index = 0;
        std::vector<std::byte> bytes;
    };
    struct Worker {
        DwgLZ77AC18Compressor::Table table{};
        DwgLZ77AC18Compressor compressor;
    };
    void hand_over(std::span<const std::byte> section);
    void submit(std::span<const std::byte> page);
    // Compresses one job into its page.
    void compress(Worker& worker, Job& job);
    // Compresses a job taken from the queue, the lock let go meanwhile.
    void work_on(Worker& worker, Job& job, std::unique_lock<std::mutex>& lock);
    void run(Worker& worker);
    void start_helper();
    // Under the lock: the next job, if one waits.
    bool pop(Job& job);
    // Takes a job from the queue and compresses it on the caller (the lock
    // is let go meanwhile); false when none waits.
    bool help_once(std::unique_lock<std::mutex>& lock);

    // The most pages waiting before the caller compresses one itself, so
    // that the copies stay few when the helpers fall behind.
    static constexpr std::size_t kMaxWaiting = 64;
    // Pages handed over for each helper started.
    static constexpr std::size_t kPagesPerHelper = 8;

    std::size_t page_size_;
    unsigned helpers_;
    std::size_t taken_ = 0;
    std::size_t submitted_ = 0;

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<Job> queue_;
    std::vector<std::vector<std::byte>> spare_;
    // Grown at the back only, so a page being filled stays where it is.
    std::deque<CompressedPage> pages_;
    std::size_t in_flight_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;

    Worker own_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::jthread> threads_;
};

}  // namespace plotwerk::io::dwg
