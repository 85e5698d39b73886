#pragma once
// Global/ElemTable: the elements a document declares, one fixed-size record
// each, in a 28-byte or 40-byte layout after a 6-byte header, or a legacy
// 12-byte layout after 48 bytes.

#include <cstdint>
#include <expected>
#include <memory>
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

// The parsed records of a file and their declared ids, shared: many readers
// ask for the table in one run, and it is parsed once.
class Records {
public:
    using List = std::vector<ElemRecord>;
    Records(std::shared_ptr<const List> records, std::shared_ptr<const std::set<std::uint32_t>> declared)
        : records_(std::move(records)), declared_(std::move(declared)) {}
    operator const List&() const noexcept { return *records_; }
    const List& list() const noexcept { return *records_; }
    const std::set<std::uint32_t>& declared() const noexcept { return *declared_; }
    List::const_iterator begin() const noexcept { return records_->begin(); }
    List::const_iterator end() const noexcept { return records_->end(); }
    std::size_t size() const noexcept { return records_->size(); }
    bool empty() const noexcept { return records_->empty(); }
    const ElemRecord& front() const { return records_->front(); }
    const ElemRecord& operator[](std::size_t i) const { return (*records_)[i]; }

private:
    std::shared_ptr<const List> records_;
    std::shared_ptr<const std::set<std::uint32_t>> declared_;
};

std::expected<std::vector<std::byte>, rvt::error::Error> inflate(RevitFile& file);
std::expected<ElemTableLayout, rvt::error::Error> layout(RevitFile& file);
ElemTableLayout detect_layout(std::span<const std::byte> table);
std::expected<Records, rvt::error::Error> parse_records(RevitFile& file);
std::vector<ElemRecord> parse_records_from_bytes(std::span<const std::byte> table, const ElemTableLayout& layout,
                                                 std::uint64_t max_records);
std::set<std::uint32_t> declared_ids(const std::vector<ElemRecord>& records);
// The ids held with the records; they live as long as the file.
inline const std::set<std::uint32_t>& declared_ids(const Records& records) noexcept { return records.declared(); }
std::expected<std::vector<std::uint32_t>, rvt::error::Error> declared_element_ids(RevitFile& file);

}  // namespace rvt::elem_table
