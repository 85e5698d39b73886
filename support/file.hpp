#pragma once
// Files: whole-file reads under a byte limit, read-only mappings, a buffered
// writer, and the one safe way our programs write an output:
//   1. check_output before any input is read: an output that is an input and
//      an existing output that is not a regular file are refused;
//   2. PartialFile: a partial file beside the target whose name no earlier
//      run and no user file holds ("<target>.<random>.partial", created
//      exclusively without following links, a new name drawn on a clash),
//      written, synced and renamed over the target. It is removed on any
//      failure, and on SIGINT or SIGTERM once the program has called
//      remove_partials_on_signals, so an existing target stays untouched.
//      Nothing this run did not create is ever removed or reused.
//   3. PartialFile::commit_together: the outputs of one run, each written to
//      its partial file, renamed over their targets only once every one was
//      written; a target the run has nothing for is removed with them.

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

// The message of a read that found a regular file shorter or longer than
// the size it had when it was opened: it was cut or written to meanwhile.
inline constexpr std::string_view kChangedWhileRead = "the file changed while it was read";

// Reads a whole file into memory. A directory is refused (IsDirectory) and a
// file larger than max_bytes is refused (TooLarge) before anything is read.
// A regular file must give exactly the size it had when it was opened: fewer
// bytes, or more, fail with kChangedWhileRead (Io), so that a file cut or
// grown while it is read is never taken for a whole one. Anything else (a
// FIFO) is read to its end, and refused (TooLarge) once past the limit.
std::expected<std::vector<std::byte>, IoError> read_file(const std::filesystem::path& path,
                                                         std::uint64_t max_bytes);

// Reads at most max_bytes from the start of a file; a longer file is no error.
// A regular file that gives fewer bytes than its size at the open (or than
// max_bytes) fails with kChangedWhileRead.
std::expected<std::vector<std::byte>, IoError> read_file_prefix(const std::filesystem::path& path,
                                                                std::size_t max_bytes);

// True when both paths name the same existing file (same device and inode),
// or are the same path after making them absolute and lexically normal.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// An input must be a regular file: a directory is refused (IsDirectory, "is a
// directory"), and so is a device, FIFO or socket (NotRegular, "is a FIFO,
// not a regular file"), which could block or feed bytes without end.
std::expected<void, IoError> check_input(const std::filesystem::path& path);

// A whole regular file mapped read-only. Bytes never touched cost no
// resident memory, and pages given back (madvise) come back from the file;
// the mapping lives as long as the object. A file cut short while it is
// mapped (saved over, synced) does not end the process: a page the cut took
// away reads as zeros instead of raising SIGBUS, and changed() says so. A
// caller checks changed() once it has read what it needs, before it trusts
// or keeps anything made of the bytes. The first open installs the SIGBUS
// handler that does this, for the whole process (any other SIGBUS goes to
// the action there was before): for programs, not for a plug-in.
class MappedFile {
public:
    // Maps a regular file of at most max_bytes. A directory, a device or a
    // FIFO is refused (IsDirectory, NotRegular) and so is a larger file
    // (TooLarge), before anything is mapped.
    static std::expected<MappedFile, IoError> open(const std::filesystem::path& path, std::uint64_t max_bytes);
    MappedFile(MappedFile&&) noexcept;
    MappedFile& operator=(MappedFile&&) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const std::byte> bytes() const noexcept { return {static_cast<const std::byte*>(data_), size_}; }
    // True when a read of the bytes met a page that the file no longer has,
    // or when the file's size is no longer the size it was mapped at.
    bool changed() const noexcept;

private:
    MappedFile() = default;
    void release() noexcept;
    void* data_ = nullptr;
    std::size_t size_ = 0;
    int fd_ = -1;    // kept to compare the file's size with the mapping's
    int slot_ = -1;  // the record through which a lost page is replaced
};

// Buffers writes to a file descriptor it does not own.
class BufferedWriter {
public:
    // With write_ahead, each completed stretch of 8 MiB is handed to the disk
    // while writing goes on, so that a final fsync waits only for the last
    // stretch: for outputs that are synced (PartialFile), not for plain writes.
    explicit BufferedWriter(int fd, std::size_t capacity = 8192, bool write_ahead = false);
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    std::expected<void, IoError> write(std::span<const std::byte> data);
    std::expected<void, IoError> write(std::string_view text);
    std::expected<void, IoError> flush();
    std::uint64_t bytes_written() const noexcept { return total_; }

private:
    std::expected<void, IoError> write_all(const std::byte* p, std::size_t n);
    int fd_;
    bool write_ahead_;
    std::vector<std::byte> buf_;
    std::size_t used_ = 0;
    std::uint64_t total_ = 0;
};

// The refusals made before an input is read, so that a refused run touches
// nothing: the target is one of the inputs (same device and inode, or the
// same path) (SameAsInput); the target exists and is not a regular file,
// looked at without following a link (NotRegular). Messages: "output is the
// input file", "is a character device, not a regular file". Partial files
// left by earlier runs are no obstacle: each run draws a name of its own.
std::expected<void, IoError> check_output(const std::filesystem::path& target,
                                          std::span<const std::filesystem::path> inputs);

// An output being written. Create it, write through writer(), then commit():
// flush, fsync, close and rename over the target. Destroying it without a
// successful commit removes the partial file (which this object created).
class PartialFile {
public:
    // The partial file is the target's path, a dot, a random part and
    // ".partial", created with O_CREAT|O_EXCL|O_NOFOLLOW; when that name is
    // taken (by anything: a file, a link, a stale partial) a new one is
    // drawn and the existing entry is left as it is. A target that exists
    // and is not a regular file is refused (NotRegular), here and again at
    // commit.
    static std::expected<PartialFile, IoError> create(const std::filesystem::path& target,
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

    // What failed in a commit of several outputs, and at which target.
    struct CommitFailure {
        std::filesystem::path target;
        IoError error;
    };
    // Commits the outputs of one run as one: every file is flushed, synced
    // and closed first, and only then are they renamed over their targets,
    // in order; each of `stale` (a side file of an earlier run that this
    // run has nothing for) that is a regular file is removed after them.
    // Any failure removes every partial file, and puts back what the commit
    // had replaced or placed by then: an earlier run's files stay as they
    // were (a replaced target is kept aside as a second link until the end;
    // on a file system without links it cannot come back). SIGINT and
    // SIGTERM wait until the renames are done or undone.
    static std::expected<void, CommitFailure> commit_together(std::span<PartialFile* const> files,
                                                              std::span<const std::filesystem::path> stale = {});

private:
    PartialFile() = default;
    // Flushes, syncs and closes the file: whole on the disk, not yet in
    // place. On failure the partial file is removed.
    std::expected<void, IoError> finish();
    int fd_ = -1;
    int slot_ = -1;  // the signal cleanup's record of the partial path
    std::filesystem::path target_;
    std::filesystem::path partial_;
    std::unique_ptr<BufferedWriter> writer_;
    bool done_ = false;
};

// Writes bytes to target: check_output with the input when one is given,
// then a PartialFile.
std::expected<void, IoError> write_file_safely(const std::filesystem::path& target,
                                               std::span<const std::byte> data,
                                               const std::filesystem::path* input = nullptr);

// From now on SIGINT and SIGTERM remove every partial file this process is
// writing and end it with status 128 + the signal's number. For programs
// only: a library or a plug-in leaves the signals to its host.
void remove_partials_on_signals();

// From now on a failure that would end the process through std::terminate
// (an exception met where none may pass, or one that no thread catches)
// ends it instead with one line on standard error, the prefix followed by
// "not enough memory" for an allocation failure and by "internal failure"
// for anything else, and status 1, after removing every partial file this
// process is writing. The line is prepared now: nothing is allocated then.
// An allocation that fails ends the process the same way, with the memory
// line, at once: the failure is not unwound, since a hash table of abseil's
// that an allocation fails inside is left broken, and destroying it then
// frees memory that was never its own. For programs only.
void end_cleanly_on_terminate(std::string_view prefix);

}  // namespace support::file
