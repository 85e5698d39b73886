/*
 * Finds solid-model payloads in the bytes of the data store section and hands them to the
 * drawing's entities. Extraction works in two ways: one walks the entry tables of the data
 * segments and so knows each payload's handle, the other scans for start and end markers and
 * yields payloads in byte order, to be paired by position. The first falls back on the second for
 * records that hold no payload themselves. Both attach functions go through acds_apply, where
 * acds_fill strips embedded segment headers before the bytes become the entity's SAB data.
 */
#include "plotwerk/io/dwg/acds_reader.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "plotwerk/document.hpp"
#include "plotwerk/entities/solids.hpp"
#include "plotwerk/io/dwg/modeler_kinds.hpp"

namespace plotwerk::io::dwg::dwg_reader {
namespace {

constexpr std::string_view kAcisStart = "ACIS BinaryFile";
constexpr std::string_view kAsmStart = "ASM BinaryFile";
constexpr std::string_view kTextEnd = "End-of-ACIS-data";
// The literals are split because a hex escape takes in every hex digit after it, so the E of "End"
// would join the escape before it. The explicit length must match the bytes: 2+3+2+2+2+3+2+4 = 20
// here.
constexpr std::string_view kSabAsmEnd{"\x0E\x03" "End\x0E\x02" "of\x0E\x03" "ASM\x0D\x04" "data", 20};
constexpr std::string_view kSabAcisEnd{"\x0E\x03" "End\x0E\x02" "of\x0E\x04" "ACIS\x0D\x04" "data", 21};
constexpr std::string_view kDataSignature{"\xAC\xD5" "_data_", 8};
constexpr std::string_view kBlobSignature{"\xAC\xD5" "blob01", 8};

// The first occurrence of the marker wholly inside [first, end), or npos.
template <typename Byte>
std::size_t find_in(std::span<const Byte> data, std::string_view marker, std::size_t first, std::size_t end) {
    end = std::min(end, data.size());
    // Testing first against end before subtracting keeps the unsigned difference from wrapping; an
    // empty or reversed window thus counts as no hit.
    if (first >= end || end - first < marker.size()) return std::string_view::npos;
    const void* hit = memmem(data.data() + first, end - first, marker.data(), marker.size());
    if (!hit) return std::string_view::npos;
    return static_cast<std::size_t>(static_cast<const Byte*>(hit) - data.data());
}

// Reads a little-endian number of up to 8 bytes: 14 00 00 00 gives 20. There is no bounds check,
// so callers first make sure that pos + bytes lies within the data.
template <typename Byte>
std::uint64_t le_at(std::span<const Byte> d, std::size_t pos, unsigned bytes) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < bytes; ++i) v |= std::uint64_t{static_cast<std::uint8_t>(d[pos + i])} << (8 * i);
    return v;
}

// The earliest start marker from a position on: (position, length), npos
// when none. A store whose payloads all begin with one marker holds none
// of the other: that is found once, not once per payload.
class StartMarkers {
public:
    explicit StartMarkers(std::span<const std::byte> data) : acis_(data, kAcisStart), asm_(data, kAsmStart) {}
    std::pair<std::size_t, std::size_t> find(std::size_t first) {
        const std::size_t acis = acis_.next_from(first);
        const std::size_t asm_at = asm_.next_from(first);
        // npos is the largest size_t, so a marker that was found wins over one that was not. When
        // neither is left, the position is npos while the length is still set, so callers test the
        // position.
        if (acis < asm_at) return {acis, kAcisStart.size()};
        return {asm_at, kAsmStart.size()};
    }

private:
    MarkerSearch acis_, asm_;
};

AcdsPayload copy_range(std::span<const std::byte> data, std::size_t begin, std::size_t end) {
    AcdsPayload out(end - begin);
    std::memcpy(out.data(), data.data() + begin, out.size());
    return out;
}

}  // namespace

std::size_t MarkerSearch::next_from(std::size_t first) {
    // A search from 100 that hit at 500 answers every position from 100 to 500; 501 or 50 searches
    // anew. After a miss, every position from from_ on is answered with npos.
    const bool answered = searched_ && first >= from_ && (at_ == std::string_view::npos || first <= at_);
    if (!answered) {
        at_ = find_in(data_, marker_, first, data_.size());
        from_ = first;
        searched_ = true;
    }
    return at_;
}

std::optional<AcdsMarker> find_acds_end(std::span<const std::byte> data, std::size_t first, std::size_t limit) {
    std::optional<AcdsMarker> best;
    for (std::string_view marker : {kTextEnd, kSabAsmEnd, kSabAcisEnd}) {
        // Once a marker is found, the others are sought only up to its end: a hit at 1000 of
        // length 16 limits them to the bytes before 1016.
        const std::size_t end = best ? std::min(limit, best->position + marker.size()) : limit;
        const std::size_t at = find_in(data, marker, first, end);
        if (at != std::string_view::npos && (!best || at < best->position)) best = AcdsMarker{at, marker.size()};
    }
    return best;
}

std::vector<std::pair<std::size_t, std::size_t>> extract_acds_sab_blob_ranges(std::span<const std::byte> data) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    StartMarkers starts(data);
    std::size_t pos = 0;
    while (pos < data.size()) {
        const auto [start, length] = starts.find(pos);
        if (start == std::string_view::npos) break;
        // The next start marker bounds this payload, so an end marker belonging to a later payload
        // is never taken for this one. The next round's search reuses this look-ahead from the
        // cache.
        const std::size_t next = starts.find(start + length).first;
        const std::size_t limit = next == std::string_view::npos ? data.size() : next;
        const auto end = find_acds_end(data, start, limit);
        // A start without an end before the next start stops the scan; the ranges gathered so far
        // are kept.
        if (!end) break;
        ranges.emplace_back(start, end->position + end->length);
        pos = end->position + end->length;
    }
    return ranges;
}

std::vector<AcdsPayload> extract_acds_sab_blobs(std::span<const std::byte> data) {
    std::vector<AcdsPayload> out;
    for (const auto& [begin, end] : extract_acds_sab_blob_ranges(data)) out.push_back(copy_range(data, begin, end));
    return out;
}

std::vector<std::pair<Handle, AcdsPayload>> extract_acds_record_blobs(std::span<const std::byte> data,
                                                                      const HandleSet& candidates) {
    std::vector<std::pair<Handle, AcdsPayload>> out;
    std::vector<std::size_t> used_starts;
    std::vector<Handle> pending;
    struct Entry {
        Handle handle;
        std::uint64_t offset;
    };
    std::vector<Entry> entries;
    for (std::size_t j = find_in(data, kDataSignature, 0, data.size()); j != std::string_view::npos;
         j = find_in(data, kDataSignature, j + 8, data.size())) {
        // The entry table begins 48 bytes into the segment and each entry opens with its own size,
        // 20. The 52 bytes are what reading that first size needs.
        if (data.size() - j < 52 || le_at(data, j + 48, 4) != 20) continue;
        const std::uint64_t declared = le_at(data, j + 16, 8);
        // A declared length beyond the data is cut to the data's end, so the reads bounded by
        // seg_end stay inside it.
        const std::size_t seg_end = declared > data.size() - j ? data.size() : j + static_cast<std::size_t>(declared);
        entries.clear();
        std::size_t e = j + 48;
        while (e + 20 <= seg_end && le_at(data, e, 4) == 20) {
            entries.push_back({Handle(le_at(data, e + 8, 4)), le_at(data, e + 16, 4)});
            e += 20;
        }
        if (entries.size() < 2) continue;
        const std::uint64_t area_units = le_at(data, j + 36, 4);
        std::size_t area = e;
        // The record area's start is given in 16-byte units from the segment's start and is
        // accepted only inside the segment and not before the table's end. With three entries the
        // table ends at j + 108: 8 units give j + 128 and are taken, 6 give j + 96 and the area
        // starts at j + 108 instead.
        if (area_units * 16 < seg_end - j && j + area_units * 16 >= e) area = j + static_cast<std::size_t>(area_units * 16);
        auto entry_start = [&](std::size_t k) {
            // Comparing with the room left clamps an offset past the segment to seg_end, which
            // makes that record's window empty.
            return entries[k].offset > seg_end - area ? seg_end : area + static_cast<std::size_t>(entries[k].offset);
        };
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const std::size_t begin = entry_start(k);
            const std::size_t bound = k + 1 < entries.size() ? entry_start(k + 1) : seg_end;
            std::size_t marker = find_in(data, kAsmStart, begin, bound);
            if (marker == std::string_view::npos) marker = find_in(data, kAcisStart, begin, bound);
            if (marker == std::string_view::npos) {
                // Only a record with no start marker waits for an unclaimed payload; one with a
                // start but no end is dropped below.
                if (candidates.contains(entries[k].handle)) pending.push_back(entries[k].handle);
                continue;
            }
            // 21 is the length of the longest end marker, so one that begins inside this record
            // but runs past its bound is still found.
            const auto end = find_acds_end(data, marker, std::min(seg_end, bound + 21));
            if (!end) continue;
            out.emplace_back(entries[k].handle, copy_range(data, marker, end->position + end->length));
            used_starts.push_back(marker);
        }
    }
    if (!pending.empty()) {
        // The binary search below needs the starts in order, and segments need not have supplied
        // them so.
        std::ranges::sort(used_starts);
        std::vector<std::pair<std::size_t, std::size_t>> free;
        for (const auto& r : extract_acds_sab_blob_ranges(data))
            if (!std::ranges::binary_search(used_starts, r.first)) free.push_back(r);
        // Pairing by order is trusted only when the counts agree: two waiting handles and three
        // free payloads attach nothing.
        if (free.size() == pending.size())
            for (std::size_t i = 0; i < free.size(); ++i)
                out.emplace_back(pending[i], copy_range(data, free[i].first, free[i].second));
    }
    return out;
}

void acds_fill(AcisData& data, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> sab;
    sab.reserve(payload.size());
    std::size_t copied = 0;
    std::size_t i = find_in(payload, kBlobSignature, 0, payload.size());
    while (i != std::string_view::npos) {
        // The signature alone could occur within payload bytes, so the header's fixed fields must
        // match too. The length test comes first because it covers the reads after it.
        const bool header = payload.size() - i >= 80 && le_at(payload, i + 12, 4) == 1 &&
                            le_at(payload, i + 16, 8) == 48 &&
                            std::all_of(payload.begin() + static_cast<std::ptrdiff_t>(i + 40),
                                        payload.begin() + static_cast<std::ptrdiff_t>(i + 48),
                                        [](std::uint8_t b) { return b == 0x55; });
        if (!header) {
            i = find_in(payload, kBlobSignature, i + 1, payload.size());
            continue;
        }
        sab.insert(sab.end(), payload.begin() + static_cast<std::ptrdiff_t>(copied),
                   payload.begin() + static_cast<std::ptrdiff_t>(i));
        // Skips the header and resumes after it: in a 300-byte payload with a header at 100, bytes
        // 0 to 99 and 180 to 299 are kept, 220 in all.
        copied = i + 80;
        i = find_in(payload, kBlobSignature, copied, payload.size());
    }
    sab.insert(sab.end(), payload.begin() + static_cast<std::ptrdiff_t>(copied), payload.end());
    data.sab = std::move(sab);
    data.sat.clear();
    data.is_binary = true;
}

int acds_apply(EntityType& entity, std::span<const std::uint8_t> payload) {
    auto fill_modeler = [&](ModelerGeometry& g) {
        acds_fill(g.acis_data, payload);
        // A reference point at the exact origin counts as unset and is derived from the geometry,
        // the centre first, then the placement origin. This must follow acds_fill, since both are
        // read from the new data.
        if (g.reference_point == Vector3{0, 0, 0}) {
            if (auto c = g.acis_data.geometry_centre()) {
                g.reference_point = *c;
            } else if (auto o = g.acis_data.placement_origin()) {
                g.reference_point = *o;
            }
        }
        return 1;
    };
    if (auto* s = entity.get_if_mut<Solid3D>()) return fill_modeler(*s);
    if (auto* r = entity.get_if_mut<Region>()) return fill_modeler(*r);
    if (auto* b = entity.get_if_mut<Body>()) return fill_modeler(*b);
    if (auto* s = entity.get_if_mut<Surface>()) {
        acds_fill(s->acis_data, payload);
        return 1;
    }
    return 0;
}

std::size_t attach_acds_record_blobs(CadDocument& doc, std::span<const std::pair<Handle, AcdsPayload>> pairs) {
    std::size_t applied = 0;
    for (const auto& [handle, payload] : pairs)
        if (EntityType* e = doc.get_entity_mut(handle)) applied += static_cast<std::size_t>(acds_apply(*e, payload));
    // The list is emptied even when nothing was applied, so a later attach_acds_sab_blobs would
    // pair by document order.
    doc.acds_entity_handles.clear();
    return applied;
}

std::size_t attach_acds_sab_blobs(CadDocument& doc, std::span<const AcdsPayload> payloads) {
    std::size_t applied = 0;
    if (!doc.acds_entity_handles.empty()) {
        // Taking the list out empties it in the document. Pairs go by index, so a handle without
        // an entity uses up its payload and the later pairs do not shift.
        const std::vector<Handle> handles = std::exchange(doc.acds_entity_handles, {});
        const std::size_t n = std::min(handles.size(), payloads.size());
        for (std::size_t i = 0; i < n; ++i)
            if (EntityType* e = doc.get_entity_mut(handles[i]))
                applied += static_cast<std::size_t>(acds_apply(*e, payloads[i]));
        return applied;
    }
    std::size_t next = 0;
    for (SharedEntity& slot : doc.entities_mut()) {
        if (next == payloads.size()) break;
        // Empty slots and other kinds are passed over without using up a payload.
        if (!slot || !is_modeler_kind(*slot)) continue;
        // Change a private copy and drop the cached record the change makes
        // stale.
        if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
        slot->common_mut().raw_record.reset();
        applied += static_cast<std::size_t>(acds_apply(*slot, payloads[next++]));
    }
    return applied;
}

}  // namespace plotwerk::io::dwg::dwg_reader
