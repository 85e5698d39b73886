/*
 * Decodes the element table of one stream in steps that feed each other: inflate unpacks the
 * bytes, checked_table refuses tables under 48 bytes, detect_layout picks a record layout from the
 * bytes alone, and parse_records_from_bytes cuts the records out. The inflated bytes and the
 * parsed records are kept in the file's memos, so later calls skip the work. Failures are not kept
 * and are met again on the next call.
 */
#include "rvt/elem_table.hpp"

#include "rvt/compression.hpp"
#include "rvt/reader.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::elem_table {

namespace {

constexpr std::string_view kStream = "Global/ElemTable";
constexpr std::uint64_t kTableCap = 268'435'456;

// The inflated table and its records, kept once they read.
constexpr MemoKey<std::vector<std::byte>> kInflatedTable;
constexpr MemoKey<Records> kParsedRecords;

// The legacy layout names no owner position, so its records get no owner; the other two read it
// from 4 bytes at 24 or 8 bytes at 28.
const ElemTableLayout kLegacy{};
const ElemTableLayout k28{true, 6, 28, 24, 4};
const ElemTableLayout k40{true, 6, 40, 28, 8};

// Strict order is what tells a fitting stride from a wrong one: a repeated or smaller id, or a
// read past the table, rejects it. Ids 5, 9, 12 pass, while 5, 9, 9 fail.
bool ids_increase(std::span<const std::byte> t, std::uint64_t n, std::size_t first, std::size_t stride) {
    std::optional<std::uint32_t> prev;
    for (std::uint64_t k = 0; k < n; ++k) {
        auto v = support::read_le_at<std::uint32_t>(t, first + k * stride);
        if (!v) return false;
        if (prev && *v <= *prev) return false;
        prev = v;
    }
    return true;
}

std::expected<std::vector<std::byte>, rvt::error::Error> checked_table(RevitFile& file) {
    auto t = inflate(file);
    if (!t) return t;
    if (t->size() < 48) {
        auto e = rvt::error::Error::malformed(kStream, "shorter than its header");
        file.note_damaged(kStream, e);
        return std::unexpected(std::move(e));
    }
    return t;
}

}  // namespace

std::expected<std::vector<std::byte>, rvt::error::Error> inflate(RevitFile& file) {
    // Many readers ask for the table; a table that inflated is kept for the
    // file, and a failure is met afresh each time, so each asker notes it.
    if (const auto kept = file.memos().get(kInflatedTable)) return *kept;
    auto stored = file.read_stream(kStream);
    if (!stored) return std::unexpected(std::move(stored.error()));
    const auto stripped = compression::strip_revit_page_checksums(*stored);
    // The member is tried at 8 first, then at 0. The offset that worked is kept because the
    // trailer check below needs it; if both fail, the error returned is the one from offset 0.
    std::uint64_t offset = 8;
    auto r = compression::inflate_member_at_with_limits(stripped, offset, kTableCap);
    if (!r) {
        offset = 0;
        r = compression::inflate_member_at_with_limits(stripped, offset, kTableCap);
        if (!r) {
            if (r.error().kind() != rvt::error::Kind::DecompressLimitExceeded) file.note_damaged(kStream, r.error());
            return std::unexpected(std::move(r.error()));
        }
    }
    // A table that fails its checksum is still read (nothing else tells the
    // elements apart), and the stream is noted damaged.
    file.note_unless_trailer_matches(kStream, stripped, offset, r->second, r->first);
    // The memo takes a copy here, before the next line moves the bytes out to the caller.
    file.memos().keep(kInflatedTable, std::make_shared<const std::vector<std::byte>>(r->first));
    return std::move(r->first);
}

ElemTableLayout detect_layout(std::span<const std::byte> t) {
    const std::uint64_t len = t.size();
    if (len < 6) return kLegacy;
    const std::uint64_t n = support::read_le_at<std::uint32_t>(t, 2).value_or(0);
    if (n == 0) return kLegacy;
    // A single id has no order to check, so size alone decides: 46 is 6 + 40 and 34 is 6 + 28.
    if (n == 1) {
        if (len >= 46) return k40;
        if (len >= 34) return k28;
        return kLegacy;
    }
    // The wider layout goes first, since a table long enough for it also passes the 28-byte size
    // test. With n = 2 it needs 86 bytes and compares the ids at 26 and 66.
    if (len >= 40 * n + 6 && ids_increase(t, n, 6 + 20, 40)) return k40;
    if (len >= 28 * n + 6 && ids_increase(t, n, 6, 28)) return k28;
    return kLegacy;
}

std::expected<ElemTableLayout, rvt::error::Error> layout(RevitFile& file) {
    auto t = checked_table(file);
    if (!t) return std::unexpected(std::move(t.error()));
    return detect_layout(*t);
}

std::vector<ElemRecord> parse_records_from_bytes(std::span<const std::byte> t, const ElemTableLayout& lay,
                                                 std::uint64_t max_records) {
    std::vector<ElemRecord> out;
    if (max_records == 0 || lay.record_len == 0) return out;
    // Testing pos against the size first keeps the unsigned subtraction from wrapping. A partial
    // record at the end is dropped.
    for (std::uint64_t pos = lay.records_start; out.size() < max_records && pos <= t.size() && t.size() - pos >= lay.record_len;
         pos += lay.record_len) {
        auto rec = t.subspan(static_cast<std::size_t>(pos), lay.record_len);
        ElemRecord r;
        r.bytes.assign(rec.begin(), rec.end());
        r.offset = pos;
        r.first_word = support::read_le_at<std::uint32_t>(rec, 0).value_or(0);
        r.second_word = support::read_le_at<std::uint32_t>(rec, lay.record_len == 40 ? 20 : 4).value_or(0);
        if (lay.detected && lay.owner_offset && lay.owner_width) {
            const std::size_t at = *lay.owner_offset, w = *lay.owner_width;
            // Bytes are joined low byte first, so 05 01 00 00 gives 261. Zero, all FF bytes and
            // values above 32 bits leave the owner empty.
            if (at + w <= rec.size()) {
                bool all_ff = true;
                std::uint64_t v = 0;
                for (std::size_t k = 0; k < w; ++k) {
                    const auto b = std::to_integer<std::uint64_t>(rec[at + k]);
                    all_ff = all_ff && b == 0xFF;
                    v |= b << (8 * k);
                }
                if (!all_ff && v != 0 && v <= 0xFFFFFFFFull) r.owner_id = static_cast<std::uint32_t>(v);
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::expected<Records, rvt::error::Error> parse_records(RevitFile& file) {
    // Kept only once parsed: a table that does not read is met afresh by
    // each asker, so each notes it.
    if (const auto kept = file.memos().get(kParsedRecords)) return *kept;
    auto t = checked_table(file);
    if (!t) return std::unexpected(std::move(t.error()));
    const std::uint64_t n = support::read_le_at<std::uint32_t>(*t, 2).value_or(0);
    auto list = std::make_shared<const Records::List>(parse_records_from_bytes(*t, detect_layout(*t), n));
    auto ids = std::make_shared<const std::set<std::uint32_t>>(declared_ids(*list));
    auto records = std::make_shared<const Records>(std::move(list), std::move(ids));
    file.memos().keep(kParsedRecords, records);
    return *records;
}

std::set<std::uint32_t> declared_ids(const std::vector<ElemRecord>& records) {
    std::set<std::uint32_t> ids;
    for (const auto& r : records) ids.insert(r.declared_id());
    return ids;
}

std::expected<std::vector<std::uint32_t>, rvt::error::Error> declared_element_ids(RevitFile& file) {
    auto recs = parse_records(file);
    if (!recs) return std::unexpected(std::move(recs.error()));
    // recs holds a Records, so this picks the overload that returns the held set instead of
    // building one; the result is ascending and has no duplicates.
    const auto& ids = declared_ids(*recs);
    return std::vector<std::uint32_t>(ids.begin(), ids.end());
}

}  // namespace rvt::elem_table
