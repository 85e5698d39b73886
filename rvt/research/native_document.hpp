#pragma once
// The native records of the partition streams: a complete segment group of
// one channel splits into records of element id, channel header, body and
// trailing length.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <set>
#include <span>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/native_segments.hpp"

namespace rvt::research::native_document {

struct RecordEntry {
    std::uint64_t element_id = 0;
    std::uint64_t record_offset = 0;
    std::uint64_t body_start = 0;
    std::uint64_t body_end = 0;
};

// Splits a channel group into its records and checks them against the
// group's declared words. `release` is the file's release year.
std::expected<std::vector<RecordEntry>, rvt::error::Error> group_records(const native_segments::GroupHeader& header,
                                                                         std::span<const std::byte> bytes,
                                                                         std::uint32_t release);

// A prefiltered set of element ids: a bit per low 16 bits before the lookup.
class IdNeedles {
public:
    IdNeedles() = default;
    explicit IdNeedles(const std::set<std::uint32_t>& ids);
    void insert(std::uint32_t id);
    const std::set<std::uint32_t>& ids() const noexcept { return ids_; }
    // True when some 4-byte little-endian window of the body is one of the ids.
    bool occur_in(std::span<const std::byte> body) const noexcept;

private:
    std::array<std::uint64_t, 1024> prefilter_{};
    std::set<std::uint32_t> ids_;
};

}  // namespace rvt::research::native_document
