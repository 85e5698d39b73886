#pragma once
// Global/ElemTable: the elements a document declares, one fixed-size record
// each, in a 28-byte or 40-byte layout after a 6-byte header, or a legacy
// 12-byte layout after 48 bytes.

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "rvt/error.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::elem_table {

struct ElemTableLayout {
    bool detected = false;
    std::size_t records_start = 48;
    std::size_t record_len = 12;
    std::optional<std::size_t> owner_offset;
    std::optional<std::size_t> owner_width;
    bool operator==(const ElemTableLayout&) const = default;
};

struct ElemRecord {
    std::vector<std::byte> bytes;
    std::uint64_t offset = 0;
    std::optional<std::uint32_t> owner_id;
    std::uint32_t first_word = 0;
    std::uint32_t second_word = 0;
    std::uint32_t declared_id() const noexcept {
        return bytes.size() == 40 && second_word != 0 ? second_word : first_word;
    }
};

std::expected<std::vector<std::byte>, rvt::error::Error> inflate(RevitFile& file);
std::expected<ElemTableLayout, rvt::error::Error> layout(RevitFile& file);
ElemTableLayout detect_layout(std::span<const std::byte> table);
std::expected<std::vector<ElemRecord>, rvt::error::Error> parse_records(RevitFile& file);
std::vector<ElemRecord> parse_records_from_bytes(std::span<const std::byte> table, const ElemTableLayout& layout,
                                                 std::uint64_t max_records);
std::set<std::uint32_t> declared_ids(const std::vector<ElemRecord>& records);
std::expected<std::vector<std::uint32_t>, rvt::error::Error> declared_element_ids(RevitFile& file);

}  // namespace rvt::elem_table
