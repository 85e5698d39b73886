#pragma once
// A bounds-checked reader of compound files (MS-CFB structured storage,
// versions 3 and 4). Opening checks the header, loads the DIFAT, the FAT, the
// directory and the MiniFAT with every chain capped by the sector count and
// checked for loops, and keeps the whole file in memory (its own copy, or a
// mapping that someone else owns and the reader shares). After opening the
// reader is immutable, so several threads may read streams at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace support::cfb {

struct Error {
    std::string message;
};

enum class EntryType : std::uint8_t { Unknown = 0, Storage = 1, Stream = 2, Root = 5 };

inline constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;

struct DirEntry {
    std::u16string name_units;  // the name as stored (UTF-16 units)
    std::string name;           // the same name as UTF-8 (U+FFFD for bad units)
    EntryType type = EntryType::Unknown;
    std::uint32_t left = kNoStream;
    std::uint32_t right = kNoStream;
    std::uint32_t child = kNoStream;
    std::array<std::uint8_t, 16> clsid{};
    std::uint32_t state_bits = 0;
    std::array<std::uint8_t, 16> times{};
    std::uint32_t start_sector = 0;
    std::uint64_t size = 0;
};

// One entry found by walk(): its index and its path from the root, names
// joined by '/' with a leading '/'.
struct WalkItem {
    std::uint32_t index = 0;
    std::string path;
};

// Whatever keeps a span of file bytes alive (a mapping, a buffer): only held,
// never read back, so its type does not matter to the readers.
using BytesOwner = std::shared_ptr<const void>;

class CompoundFile {
public:
    // Takes the whole file. Fails with the first problem found.
    static std::expected<CompoundFile, Error> open(std::vector<std::byte> bytes);
    // Reads bytes that `owner` keeps alive, a read-only mapping of the file
    // say: pages the reader never touches cost no memory.
    static std::expected<CompoundFile, Error> open_shared(BytesOwner owner, std::span<const std::byte> bytes);

    std::uint16_t major_version() const noexcept { return major_; }
    std::uint16_t minor_version() const noexcept { return minor_; }
    std::uint32_t sector_size() const noexcept { return sector_size_; }
    std::uint32_t sector_count() const noexcept { return sector_count_; }
    std::span<const std::byte> bytes() const noexcept { return bytes_; }
    const std::vector<DirEntry>& entries() const noexcept { return entries_; }
    const DirEntry& root() const noexcept { return entries_[0]; }

    // Resolves "/a/b" (a leading slash, names separated by slashes; names
    // compare ignoring ASCII case, as the format orders them). Absent when
    // the path is not well formed or names nothing.
    std::optional<std::uint32_t> find(std::string_view path) const;

    // Children of a storage in tree order (bounded by the entry count, each
    // entry visited once).
    std::vector<std::uint32_t> children(std::uint32_t storage) const;

    // Every entry below the root, storages before their contents, in tree
    // order. Depth is capped; an entry reached twice is listed once.
    std::vector<WalkItem> walk() const;

    // Reads a stream whole. The callback form hands over the bytes in pieces
    // (at most one sector each) and stops when the callback returns false.
    std::expected<std::vector<std::byte>, Error> read_stream(std::uint32_t index) const;
    template <typename F>
    std::expected<void, Error> read_stream_pieces(std::uint32_t index, F&& piece) const {
        return read_pieces(index, [&](std::span<const std::byte> p) { return piece(p); });
    }

    // Follows a FAT chain from a start sector and returns its bytes, at most
    // max_bytes of them. Fails on a loop, a reserved value or a sector beyond
    // the file.
    std::expected<std::vector<std::byte>, Error> read_chain(std::uint32_t start, std::uint64_t max_bytes) const;

private:
    class PieceSink {
    public:
        virtual ~PieceSink() = default;
        virtual bool take(std::span<const std::byte> piece) = 0;
    };
    template <typename F>
    class FnSink final : public PieceSink {
    public:
        explicit FnSink(F& f) : f_(f) {}
        bool take(std::span<const std::byte> piece) override { return f_(piece); }

    private:
        F& f_;
    };
    template <typename F>
    std::expected<void, Error> read_pieces(std::uint32_t index, F&& f) const {
        FnSink<F> sink(f);
        return read_into(index, sink);
    }
    std::expected<void, Error> read_into(std::uint32_t index, PieceSink& sink) const;
    std::expected<std::span<const std::byte>, Error> sector(std::uint32_t n) const;

    BytesOwner owner_;  // keeps bytes_ alive
    std::span<const std::byte> bytes_;
    std::uint16_t major_ = 0;
    std::uint16_t minor_ = 0;
    std::uint32_t sector_size_ = 512;
    std::uint32_t sector_count_ = 0;
    std::uint32_t mini_cutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> minifat_;
    std::vector<std::byte> mini_stream_;
    std::vector<DirEntry> entries_;
};

}  // namespace support::cfb
