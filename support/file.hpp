#pragma once
// Files: whole-file reads under a byte limit, a buffered writer, and the one
// safe way our programs write an output (partial file beside the target,
// created exclusively without following links, synced, renamed over the
// target; removed on any failure so an existing target stays untouched).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/io_error.hpp"

namespace support::file {

struct FileInfo {
    std::uint64_t size = 0;
    bool is_directory = false;
    bool is_regular = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};
std::expected<FileInfo, IoError> stat_file(const std::filesystem::path& path);

// Reads a whole regular file. A directory is refused (IsDirectory) and a file
// larger than max_bytes is refused (TooLarge) before anything is read; a file
// that grows past the limit while being read is refused too.
std::expected<std::vector<std::byte>, IoError> read_file(const std::filesystem::path& path,
                                                         std::uint64_t max_bytes);

// Reads at most max_bytes from the start of a file; a longer file is no error.
std::expected<std::vector<std::byte>, IoError> read_file_prefix(const std::filesystem::path& path,
                                                                std::size_t max_bytes);

// True when both paths name the same existing file (same device and inode),
// or are the same path after making them absolute and lexically normal.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// Buffers writes to a file descriptor it does not own.
class BufferedWriter {
public:
    explicit BufferedWriter(int fd, std::size_t capacity = 8192);
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    std::expected<void, IoError> write(std::span<const std::byte> data);
    std::expected<void, IoError> write(std::string_view text);
    std::expected<void, IoError> flush();
    std::uint64_t bytes_written() const noexcept { return total_; }

private:
    std::expected<void, IoError> write_all(const std::byte* p, std::size_t n);
    int fd_;
    std::vector<std::byte> buf_;
    std::size_t used_ = 0;
    std::uint64_t total_ = 0;
};

// An output being written. Create it, write through writer(), then commit():
// flush, fsync, close and rename over the target. Destroying it without a
// successful commit removes the partial file (which this object created).
class PartialFile {
public:
    // The partial file is target + suffix. A stale partial file is removed
    // first; the new one is created with O_CREAT|O_EXCL|O_NOFOLLOW.
    static std::expected<PartialFile, IoError> create(const std::filesystem::path& target,
                                                      std::string_view suffix = ".partial",
                                                      std::size_t buffer_size = 8192);
    PartialFile(PartialFile&&) noexcept;
    PartialFile& operator=(PartialFile&&) noexcept;
    ~PartialFile();

    BufferedWriter& writer() noexcept { return *writer_; }
    const std::filesystem::path& partial_path() const noexcept { return partial_; }
    const std::filesystem::path& target_path() const noexcept { return target_; }
    std::expected<void, IoError> commit();
    // Removes the partial file now (also done by the destructor).
    void abandon() noexcept;

private:
    PartialFile() = default;
    int fd_ = -1;
    std::filesystem::path target_;
    std::filesystem::path partial_;
    std::unique_ptr<BufferedWriter> writer_;
    bool done_ = false;
};

// Writes bytes to target through a PartialFile. When input is given and names
// the same file as target, the write is refused with SameAsInput.
std::expected<void, IoError> write_file_safely(const std::filesystem::path& target,
                                               std::span<const std::byte> data,
                                               const std::filesystem::path* input = nullptr);

}  // namespace support::file
