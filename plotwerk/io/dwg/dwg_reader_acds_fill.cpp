/*
 * Matches modeler entities that came out of the read without ACIS data with the blobs of the
 * drawing's data store, and gives each its own. fill gathers the candidate handles, section_bytes
 * supplies the section, data_store_blobs walks its segments and returns one blob per handle it
 * finds, and acds_apply puts that blob on the entity. Offsets and sizes come from the file, so
 * they are checked or clamped to the section before use, and an entry that does not fit is
 * skipped. A blob is cut from its start text to an end mark, because the range its entry gives
 * only tells where to look.
 */
#include "plotwerk/io/dwg/dwg_reader_acds_fill.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dwg/acds_reader.hpp"
#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/modeler_kinds.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dwg::acds {
namespace {

constexpr std::string_view kSection = "AcDb:AcDsPrototype_1b";
constexpr std::string_view kAcisStart = "ACIS BinaryFile";
constexpr std::string_view kAsmStart = "ASM BinaryFile";
// The order must match the searches the EndMarks constructor builds, since end() pairs them by
// index; a further mark also needs a larger marks_ array. The literals are split because a hex
// escape takes in the hex digits after it: "\x03End" would read the E as part of the number.
constexpr std::string_view kEndMarks[] = {
    {"\x0E\x03" "End\x0E\x02" "of\x0E\x03" "ASM\x0D\x04" "data", 20},
    "End-of-ACIS-data",
    {"\x0E\x03" "End\x0E\x02" "of\x0E\x04" "ACIS\x0D\x04" "data", 21},
};
constexpr std::string_view kDataSignature{"\xAC\xD5" "_data_", 8};
constexpr std::string_view kBlobSignature{"\xAC\xD5" "blob01", 8};
constexpr std::uint64_t kInputLimit = 536870912;  // the largest drawing to-dxf reads
// Entries of 20 bytes start 48 bytes after the segment's signature. 14 is the length of "ASM
// BinaryFile", the shorter of the two start texts.
constexpr std::size_t kEntrySize = 20, kEntryTable = 48, kBlobHeader = 80, kEndSlack = 64, kShortestBlob = 14;

// The first occurrence of the text wholly inside [first, end), or npos.
std::size_t find_in(std::span<const std::byte> data, std::string_view text, std::size_t first, std::size_t end) {
    end = std::min(end, data.size());
    // The order of the tests matters: end - first is unsigned and would wrap if first were past
    // end.
    if (first >= end || end - first < text.size()) return std::string_view::npos;
    const void* hit = memmem(data.data() + first, end - first, text.data(), text.size());
    return hit ? static_cast<std::size_t>(static_cast<const std::byte*>(hit) - data.data()) : std::string_view::npos;
}

bool starts_at(std::span<const std::byte> data, std::size_t at, std::string_view text) {
    return at <= data.size() && data.size() - at >= text.size() && std::memcmp(data.data() + at, text.data(), text.size()) == 0;
}

// A little-endian field wholly inside the data.
std::optional<std::uint64_t> field(std::span<const std::byte> data, std::size_t at, unsigned bytes) {
    // The position is tested before the subtraction, which would otherwise wrap. A caller may ask
    // for at most 8 bytes, the width of the result.
    if (at > data.size() || data.size() - at < bytes) return std::nullopt;
    std::uint64_t v = 0;
    for (unsigned i = 0; i < bytes; ++i) v |= std::uint64_t{static_cast<std::uint8_t>(data[at + i])} << (8 * i);
    return v;
}

std::size_t add_clamped(std::size_t a, std::uint64_t b, std::size_t limit) {
    // a + b, or the limit when the sum would pass it, without ever computing a sum that overflows.
    // With a 90, b 20 and limit 100, a is above 100 - 20, so the result is 100.
    return b > limit || a > limit - b ? limit : a + static_cast<std::size_t>(b);
}

// Expects begin <= end <= data.size(). Each header found is dropped whole: 200 bytes with one
// header inside come out as 120.
std::vector<std::uint8_t> without_blob_headers(std::span<const std::byte> data, std::size_t begin, std::size_t end) {
    std::vector<std::uint8_t> out;
    out.reserve(end - begin);
    std::size_t pos = begin;
    while (pos < end) {
        if (starts_at(data, pos, kBlobSignature)) {
            if (end - pos < kBlobHeader) break;  // the rest is copied as it is
            pos += kBlobHeader;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(data[pos++]));
    }
    for (; pos < end; ++pos) out.push_back(static_cast<std::uint8_t>(data[pos]));
    return out;
}

// The section as the read kept it, or read again from the file.
std::optional<std::vector<std::byte>> section_bytes(const std::filesystem::path& input, const CadDocument& doc) {
    // A kept section is used even when it is empty; the file is read again only when the read kept
    // none.
    if (doc.acds_data) {
        std::vector<std::byte> out(doc.acds_data->size());
        if (!out.empty()) std::memcpy(out.data(), doc.acds_data->data(), out.size());
        return out;
    }
    auto bytes = support::file::read_file(input, kInputLimit);
    if (!bytes) return std::nullopt;
    DwgContainerReader container(std::make_shared<const std::vector<std::byte>>(std::move(*bytes)), false);
    auto info = container.read_file_header();
    if (!info) return std::nullopt;
    auto section = container.get_section_buffer(kSection, *info);
    if (!section) return std::nullopt;
    return std::move(*section);
}

}  // namespace

EndMarks::EndMarks(std::span<const std::byte> data)
    : marks_{dwg_reader::MarkerSearch(data, kEndMarks[0]), dwg_reader::MarkerSearch(data, kEndMarks[1]),
             dwg_reader::MarkerSearch(data, kEndMarks[2])},
      size_(data.size()) {}

std::optional<std::size_t> EndMarks::end(std::size_t limit, std::size_t start) {
    // Clamping the limit below can bring it under start, which is harmless: a mark found from
    // start on then lies past the limit and is passed over.
    if (limit < start) return std::nullopt;
    limit = std::min(limit, size_);
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < std::size(kEndMarks); ++i) {
        // The first mark from the start on lies wholly before the limit, or
        // none does.
        const std::size_t at = marks_[i].next_from(start);
        if (at == std::string_view::npos || at > limit || limit - at < kEndMarks[i].size()) continue;
        const std::size_t end = at + kEndMarks[i].size();
        // The smallest end wins, not the first start: a 20-byte mark at 300 ends at 320, so a
        // 16-byte one at 302, ending at 318, is preferred.
        if (!best || end < *best) best = end;
    }
    return best;
}

std::optional<std::size_t> end_mark(std::span<const std::byte> data, std::size_t limit, std::size_t start) {
    return EndMarks(data).end(limit, start);
}

HandleHashMap<std::vector<std::uint8_t>> data_store_blobs(std::span<const std::byte> data, const HandleSet& candidates) {
    HandleHashMap<std::vector<std::uint8_t>> found;
    const std::size_t n = data.size();
    struct Entry {
        Handle handle;
        std::uint64_t offset;
    };
    std::vector<Entry> entries;
    // Blobs that lack their end mark run to the next mark after them: the
    // marks are found from one blob to the next, not from each to the end.
    EndMarks marks(data);
    // The search goes on just after the signature and not at the segment's end, so a wrong size
    // field cannot hide the segments that follow.
    for (std::size_t s = find_in(data, kDataSignature, 0, n); s != std::string_view::npos;
         s = find_in(data, kDataSignature, s + kDataSignature.size(), n)) {
        const auto size = field(data, s + 16, 8);
        // Without a readable size the segment ends where it starts, which leaves its blob ranges
        // empty.
        const std::size_t seg_end = size ? add_clamped(s, std::min<std::uint64_t>(n, *size), n) : s;
        entries.clear();
        std::size_t e = s + kEntryTable;
        // The table has no count here: it ends at the first entry whose leading size field is not
        // 20. That field read also proves e <= n, so n - e cannot wrap.
        while (field(data, e, 4) == std::optional<std::uint64_t>(kEntrySize) && n - e >= kEntrySize) {
            entries.push_back({Handle(*field(data, e + 8, 8)), *field(data, e + 16, 4)});
            e += kEntrySize;
        }
        if (entries.empty()) continue;
        std::size_t object_data = e;
        // The blobs start at a position given in units of 16 bytes from the signature, or right
        // after the table when that position is not between the table's end and the segment's end.
        // With three entries the table ends at s + 108, so a value of 12 (s + 192) is taken and a
        // value of 6 (s + 96) is not.
        if (const auto units = field(data, s + 36, 4)) {
            const std::size_t at = add_clamped(s, *units * 16, n);
            if (at >= e && at < seg_end) object_data = at;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries[i];
            if (!candidates.contains(entry.handle) || found.contains(entry.handle)) continue;
            // A blob's range runs to the next entry's offset, or to the segment's end for the last
            // entry. Offsets that do not rise give an empty range, skipped below.
            const std::size_t begin = std::min(add_clamped(object_data, entry.offset, n), seg_end);
            const std::size_t end =
                i + 1 < entries.size() ? std::min(add_clamped(object_data, entries[i + 1].offset, n), seg_end) : seg_end;
            if (begin >= end || end - begin < kShortestBlob) continue;
            const std::size_t asm_start = find_in(data, kAsmStart, begin, end);
            const std::size_t acis_start = find_in(data, kAcisStart, begin, end);
            // npos is the largest value, so min picks the text that was found, or the earlier of
            // two.
            const std::size_t start = std::min(asm_start, acis_start);
            if (start == std::string_view::npos) continue;
            // The mark may stand a little past the range, hence the slack. If none is near, the
            // blob may go on through later segments, and the search extends to the section's end.
            auto stop = marks.end(add_clamped(end, kEndSlack, n), start);
            if (!stop) stop = marks.end(n, start);
            if (!stop) continue;
            found.insert_or_assign(entry.handle, without_blob_headers(data, start, *stop));
        }
    }
    return found;
}

std::pair<std::uint64_t, std::uint64_t> fill(const std::filesystem::path& input, CadDocument& doc) {
    std::vector<Handle> order;
    HandleSet candidates;
    for (const SharedEntity& e : doc.entities) {
        if (!is_modeler_kind(*e) || !e->common().acis_in_data_section) continue;
        const AcisData* a = acis_data_of(*e);
        if (!a->sat.empty() || !a->sab.empty()) continue;
        // A handle counts once even if several entities carry it, so the two results add up to the
        // number of distinct handles.
        if (candidates.insert(e->handle()).second) order.push_back(e->handle());
    }
    // Returns before section_bytes, which may have to load the whole drawing again.
    if (order.empty()) return {0, 0};
    const auto bytes = section_bytes(input, doc);
    if (!bytes) return {0, order.size()};
    HandleHashMap<std::vector<std::uint8_t>> blobs = data_store_blobs(*bytes, candidates);
    std::uint64_t filled = 0;
    for (Handle h : order) {
        auto it = blobs.find(h);
        if (it == blobs.end()) continue;
        EntityType* e = doc.get_entity_mut(h);
        // A blob that acds_apply does not take with a result of 1 leaves its handle among the
        // missing.
        if (e && dwg_reader::acds_apply(*e, it->second) == 1) ++filled;
        blobs.erase(it);
    }
    return {filled, order.size() - filled};
}

}  // namespace plotwerk::io::dwg::acds
