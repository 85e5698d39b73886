#pragma once
// DwgObjectReader: the objects section of an AC1012 to AC1032 drawing. It
// owns the section's bytes and the handle-to-offset map, frames the record
// at an offset (size prefix, R2010+ handle-stream size) and splits it into a
// DwgMergedReader: main data, R2007+ text stream and handle stream, all over
// the same bytes. It decodes nothing beyond the framing and the type code;
// it is never changed by a read. The streams of a record read at an offset
// read the section's bytes in place, so they must not outlive the reader
// nor its release_records; read_raw_record reads a copy.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plotwerk/code_page.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/handle_map.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg {

// The two limits of the MESH decoder: kept faces and kept face-vertex
// references.
struct MeshFaceBudget {
    std::uint64_t faces = 250000;
    std::uint64_t indices = 1000000;

    // From the machine's memory size: bytes / 1920 faces and bytes / 384
    // indices, never below the defaults.
    static MeshFaceBudget from_system() noexcept;
    static MeshFaceBudget from_memory_bytes(std::optional<std::uint64_t> bytes) noexcept;
};

// The family of a drawing version; UnsupportedVersion("Unknown") for the
// unknown version.
DxfResult<DwgVersion> dwg_version_from_dxf_version(DxfVersion version);

// One framed record: its object type code and its readers, positioned after
// the type.
struct FramedRecord {
    std::uint16_t type_code = 0;
    DwgMergedReader reader;
};

class DwgObjectReader {
public:
    using HandleOffsets = HandleHashMap<std::uint64_t>;

    // The reader with the windows-1252 code page.
    static DxfResult<DwgObjectReader> create(std::vector<std::byte> data, DxfVersion version, HandleOffsets offsets);
    static DxfResult<DwgObjectReader> with_encoding(std::vector<std::byte> data, DxfVersion version,
                                                    HandleOffsets offsets, LegacyEncoding encoding);

    // Every handle key of the map, in the map's order.
    std::vector<Handle> handles() const;
    // Every handle of the map with its offset, in handle order.
    std::vector<std::pair<Handle, std::uint64_t>> sorted_offsets() const;
    std::optional<std::uint64_t> offset_of(Handle handle) const;

    // The type code of the record at a byte offset, read from at most its
    // first 32 bytes.
    DxfResult<std::uint16_t> type_code_at(std::uint64_t offset) const;
    DxfResult<FramedRecord> read_record_at(std::uint64_t offset) const;
    // The CRC-16 stored after the record at an offset, and the one its size
    // framing and bytes give; nothing when the record and its CRC do not
    // fit the data.
    struct RecordCrc {
        std::uint16_t stored = 0;
        std::uint16_t computed = 0;
        std::uint64_t end = 0;  // past the record's CRC
    };
    std::optional<RecordCrc> record_crc_at(std::uint64_t offset) const;
    // Splits one record given without its size framing; handle_stream_bits
    // is the R2010+ handle-stream size (ignored before R2007).
    DxfResult<FramedRecord> read_raw_record(std::span<const std::byte> record,
                                            std::uint64_t handle_stream_bits) const;

    DwgVersion dwg_version() const noexcept { return dwg_version_; }
    DxfVersion dxf_version() const noexcept { return dxf_version_; }
    const LegacyEncoding& encoding() const noexcept { return encoding_; }
    const MeshFaceBudget& mesh_face_budget() const noexcept { return budget_; }
    void set_mesh_face_budget(MeshFaceBudget budget) noexcept { budget_ = budget; }
    std::span<const std::byte> data() const noexcept { return data_; }
    // Lets go of the section and the handle map once every record is read:
    // later reads find nothing.
    void release_records() noexcept {
        data_ = std::vector<std::byte>();
        offsets_ = HandleOffsets();
        given_back_.clear();
    }
    // The section in blocks of this many bytes, whose memory can be given
    // back to the system once no record in them is read again: a record
    // that touches a block given back then reads as an error. Only the
    // system's whole pages inside the blocks go.
    // Blocks lie on the memory's 4 KiB boundaries: the first may be short.
    static constexpr std::uint64_t kGiveBackBlock = 4096;
    std::size_t block_of(std::uint64_t offset) const noexcept {
        return static_cast<std::size_t>((offset + lead()) / kGiveBackBlock);
    }
    std::size_t block_count() const noexcept { return data_.empty() ? 0 : block_of(data_.size() - 1) + 1; }
    void give_back_blocks(std::size_t first, std::size_t last) noexcept;

private:
    struct Framing {
        std::uint64_t size = 0;
        std::uint64_t handle_stream_bits = 0;
        std::uint64_t body = 0;  // offset of the record bytes
    };

    DwgObjectReader(std::vector<std::byte> data, DxfVersion version, DwgVersion family, HandleOffsets offsets,
                    LegacyEncoding encoding);
    DxfResult<Framing> frame(std::uint64_t offset) const;
    // The record's streams, each a copy of a reader at the record's start.
    DxfResult<FramedRecord> split_record(const DwgBitReader& start, std::uint64_t handle_stream_bits) const;

    std::vector<std::byte> data_;
    std::vector<bool> given_back_;  // per block of the section
    bool gone(std::uint64_t begin, std::uint64_t end) const noexcept;
    std::uint64_t lead() const noexcept { return reinterpret_cast<std::uintptr_t>(data_.data()) % kGiveBackBlock; }
    LegacyEncoding encoding_;
    HandleOffsets offsets_;
    MeshFaceBudget budget_;
    DwgVersion dwg_version_;
    DxfVersion dxf_version_;
};

}  // namespace plotwerk::io::dwg
