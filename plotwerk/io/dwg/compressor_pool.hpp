#pragma once
// Compression of a large section's pages while the section is still being
// made: each page goes to helper threads as soon as it is full, so that by
// the time the last record is written most of the section is compressed.
// A page's compressed form depends on its bytes alone (each page starts
// from an empty table), so the pages are those one compressor makes of the
// section afterwards, however they were shared out. The bytes handed over
// are not copied: the buffer that holds them goes with them, and comes
// back emptied as the room of a later tail.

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
    // `helpers`: the most threads that compress beside the caller; with 0
    // the caller compresses the pages itself, a batch whenever too many
    // wait and the rest in finish, so the section is still handed over as
    // it is written and never held whole.
    PageCompressorPool(std::size_t page_size, unsigned helpers);
    // Stops and joins the helpers (a section left unfinished is dropped).
    ~PageCompressorPool();
    PageCompressorPool(const PageCompressorPool&) = delete;
    PageCompressorPool& operator=(const PageCompressorPool&) = delete;

    std::size_t page_size() const noexcept { return page_size_; }

    // `tail` is the section's end not handed over yet, as made so far: once
    // it holds a batch of whole pages they are handed over with the buffer
    // itself (no copy), and `tail` is left a buffer that holds the rest,
    // less than a page. Cheap when no batch has filled since the last call.
    void take_pages(std::vector<std::byte>& tail) {
        if (tail.size() >= batch_bytes()) hand_over(tail);
    }
    // The section's bytes handed over so far: where `tail` starts in it.
    std::size_t handed_over() const noexcept { return handed_; }
    // The room a tail buffer is made with: a batch, and as much again for
    // the bytes added before the next call.
    std::size_t tail_room() const noexcept { return 2 * batch_bytes(); }
    // The section is complete: `tail`, its end not handed over yet, is cut
    // into pages (the last one padded with zero bytes, and left out when it
    // holds none but zeros); they are compressed, here and by the helpers,
    // and every page of the section is given back in order. What a helper
    // met (running out of memory) is thrown here.
    std::vector<CompressedPage> finish(std::vector<std::byte> tail);

    // The pages a section is cut into: its whole pages, and the rest when it
    // holds a byte other than zero.
    static std::size_t page_count(std::span<const std::byte> section, std::size_t page_size);

private:
    // Whole pages of the section from page `index` on.
    struct Job {
        std::size_t index = 0;
        std::vector<std::byte> bytes;
    };
    struct Worker {
        DwgLZ77AC18Compressor::Table table{};
        DwgLZ77AC18Compressor compressor;
    };
    std::size_t batch_bytes() const noexcept { return kBatchPages * page_size_; }
    // Hands the whole pages of `tail` over and leaves it the rest.
    void hand_over(std::vector<std::byte>& tail);
    void submit(std::vector<std::byte> pages);
    // Compresses one job into its pages.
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

    // Pages handed over in one job: few enough to share a section out
    // evenly, enough that a job's buffer is worth moving.
    static constexpr std::size_t kBatchPages = 8;
    // The most jobs waiting before the caller compresses one itself, so
    // that the buffers stay few when the helpers fall behind.
    static constexpr std::size_t kMaxWaiting = 8;
    // Pages handed over for each helper started.
    static constexpr std::size_t kPagesPerHelper = 8;

    std::size_t page_size_;
    unsigned helpers_;
    std::size_t handed_ = 0;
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
