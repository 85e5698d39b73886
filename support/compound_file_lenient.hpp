#pragma once
// The lenient mode of the compound-file reader, for compound files embedded
// in other data and written by all kinds of software. It shares the header,
// directory and sibling-tree reading of the strict reader
// (support/compound_file.hpp), but accepts any sector shift from 9 to 12 and
// any mini-sector shift from 6 below it, takes the root from the first root
// entry, and cuts chains that loop, leave the data or run past their table
// where the strict reader fails. Only damage that leaves no tree to read (no
// root, a table sector outside the data) fails opening.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <vector>

#include "support/compound_file.hpp"

namespace support::cfb {

class LenientCompoundFile {
public:
    // Reads the file at the start of `bytes` (which may go on past it); the
    // bytes are borrowed and must outlive the reader.
    static std::expected<LenientCompoundFile, Error> open(std::span<const std::byte> bytes);

    std::uint16_t major_version() const noexcept { return major_; }
    std::uint16_t minor_version() const noexcept { return minor_; }
    std::uint32_t transaction_signature() const noexcept { return transaction_; }
    const std::vector<DirEntry>& entries() const noexcept { return entries_; }
    std::uint32_t root_index() const noexcept { return root_; }
    std::uint64_t mini_stream_size() const noexcept { return mini_stream_.size(); }
    // The bytes the file covers: the header sector and every sector up to
    // the last one the FAT uses, at most the bytes given.
    std::uint64_t extent() const noexcept;

    // Children of a storage in tree order, as the strict reader lists them.
    std::vector<std::uint32_t> children(std::uint32_t storage) const;

    // A stream's bytes, in pieces of at most one sector, until the chain
    // ends or breaks (so possibly fewer than the entry's size) or `piece`
    // answers false. Nothing for an entry that is not a stream.
    void read_stream_pieces(std::uint32_t index, const std::function<bool(std::span<const std::byte>)>& piece) const;
    std::vector<std::byte> read_stream(std::uint32_t index) const;

private:
    std::vector<std::byte> chain(std::uint32_t start, std::uint64_t max_bytes) const;

    std::span<const std::byte> bytes_;
    std::uint16_t major_ = 0;
    std::uint16_t minor_ = 0;
    std::uint32_t transaction_ = 0;
    std::uint32_t sector_size_ = 512;
    std::uint32_t mini_sector_size_ = 64;
    std::uint32_t mini_cutoff_ = 4096;
    std::uint32_t root_ = 0;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> minifat_;
    std::vector<std::byte> mini_stream_;
    std::vector<DirEntry> entries_;
};

}  // namespace support::cfb
