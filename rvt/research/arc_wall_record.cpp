/*
 * Turns raw partition bytes into walls in stages. find_all_with_limits lists offsets that look
 * like record starts, decode_standard checks one offset in full and copies out its values,
 * from_scanned combines the record with the values the scan read beyond it, and to_decoded_element
 * lays the result out as named fields. A listed offset is only a candidate until decode_standard
 * accepts it.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/arc_wall_record.hpp"

#include <fmt/format.h>

#include <cmath>

#include "rvt/research/arc_wall_scan.hpp"
#include "support/byte_cursor.hpp"

namespace rvt {

namespace {
using support::read_le_at;
// A NaN compares false here, so it is refused together with infinities and huge magnitudes.
bool model_value(double v) { return std::fabs(v) <= 1e30; }
}  // namespace

ArcWallFinderResult ArcWallRecord::find_all_with_limits(std::span<const std::byte> data, const WalkScanLimits& limits) {
    ArcWallFinderResult r;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), limits.max_scan_bytes));
    r.scanned = n;
    const bool fits = data.size() <= limits.max_scan_bytes;
    // 255 means the whole input was within max_scan_bytes, 0 that it was cut to that limit.
    // Reaching max_candidates turns 255 into 1 but leaves a 0 in place.
    r.stop = fits ? 255 : 0;
    if (n < kArcWallRecordLength) return r;
    // The bound keeps a full record within the scanned bytes, so the reads up to j + 17 stay in
    // range. A hit advances the search by one byte only, so overlapping candidates are listed too.
    for (std::size_t j = 0; j + kArcWallRecordLength <= n; ++j) {
        // 0x0191, then two zero bytes: test the first byte before reading.
        if (data[j] != std::byte{0x91} || data[j + 1] != std::byte{0x01} || data[j + 2] != std::byte{0} ||
            data[j + 3] != std::byte{0})
            continue;
        if (read_le_at<std::uint16_t>(data, j + 16) != 2042) continue;
        r.offsets.push_back(j);
        if (r.offsets.size() >= limits.max_candidates) {
            if (fits) r.stop = 1;
            break;
        }
    }
    return r;
}

std::expected<ArcWallRecord, rvt::error::Error> ArcWallRecord::decode_standard(std::span<const std::byte> data,
                                                                             std::uint64_t offset) {
    using rvt::error::Error;
    auto bad = [](std::string d) { return std::unexpected(Error::malformed("ArcWall record", std::move(d))); };
    // Tested first, since offset + 115 could otherwise wrap to a small number and pass the length
    // test below.
    if (offset > UINT64_MAX - kArcWallRecordLength) return bad(fmt::format("offset overflow at offset {}", offset));
    if (data.size() < offset + kArcWallRecordLength)
        return bad(fmt::format("buffer too short ({} < {} at offset {})", data.size(), offset + kArcWallRecordLength, offset));
    const std::uint16_t tag = *read_le_at<std::uint16_t>(data, offset);
    if (tag != 401) return bad(fmt::format("expected tag 0x0191, got 0x{:04x} at offset {}", tag, offset));
    const std::uint16_t pad = *read_le_at<std::uint16_t>(data, offset + 2);
    if (pad != 0) return bad(fmt::format("expected filter_pad 0x0000, got 0x{:04x} at offset {}", pad, offset));
    const std::uint16_t variant = *read_le_at<std::uint16_t>(data, offset + 16);
    if (variant != 2042) return bad(fmt::format("expected variant 0x07fa, got 0x{:04x} at offset {}", variant, offset));
    ArcWallRecord r;
    for (std::size_t i = 0; i < 12; ++i) {
        // Twelve doubles start at byte 18: i = 0 reads bytes 18 to 25 and i = 11 reads 106 to 113,
        // just before the trailing byte at 114.
        const std::uint64_t at = offset + 18 + 8 * i;
        const double v = *read_le_at<double>(data, at);
        if (!model_value(v)) return bad(fmt::format("the coordinate at offset {} is not a number a model holds", at));
        r.coords[i] = v;
    }
    r.unchecked = *read_le_at<double>(data, offset + 4);
    r.word = *read_le_at<std::uint32_t>(data, offset + 12);
    r.tag = tag;
    r.variant = variant;
    r.trailing = std::to_integer<std::uint8_t>(data[static_cast<std::size_t>(offset + 114)]);
    return r;
}

ArcWall ArcWall::from_scanned(const PartitionArcWall& w) {
    ArcWall v;
    v.record = w.record;
    // ExtrasUnread leaves id, type and base all unset. In the other states type and base can be
    // present though the id is not.
    if (w.id_state != PartitionArcWall::IdState::ExtrasUnread) {
        if (w.id_state == PartitionArcWall::IdState::Found) v.id = w.element_id;
        if (w.type_id_valid) v.type_id = w.type_id;
        if (w.base_present) v.base_elevation = w.base;
    }
    const double z0 = w.record.coords[2], z1 = w.record.coords[5];
    // The z distance counts in either direction: 0 and 10 give 10, while 0 and 0.05 stay under 0.1
    // and leave the height unset.
    if (std::isfinite(z0) && std::isfinite(z1) && std::fabs(z1 - z0) >= 0.1) v.unconnected_height = std::fabs(z1 - z0);
    return v;
}

DecodedElement ArcWall::to_decoded_element(std::string_view stream, std::uint64_t offset) const {
    DecodedElement e;
    auto f = [&](const char* name, InstanceField v) { e.fields.emplace_back(name, std::move(v)); };
    const char* names[] = {field_names::start_x, field_names::start_y, field_names::start_z,
                           field_names::end_x,   field_names::end_y,   field_names::end_z};
    for (std::size_t i = 0; i < 6; ++i) f(names[i], InstanceField::floating(record.coords[i], 8));
    f(field_names::source_stream, InstanceField::text_value(std::string(stream)));
    f(field_names::source_offset, InstanceField::integer(offset, 8, false));
    // References carry the id in their upper 32 bits, so 5 becomes 0x500000000. The limit keeps
    // that shift from dropping bits and the cast to e.id exact.
    const bool small_id = id && *id <= 0xFFFFFFFFull;
    if (small_id) f(field_names::id, InstanceField::reference(*id << 32));
    if (type_id && *type_id <= 0xFFFFFFFFull)
        f(field_names::type_id, InstanceField::reference(*type_id << 32));
    if (base_elevation) {
        f(field_names::base_elevation, InstanceField::floating(*base_elevation, 8));
        f(field_names::base_offset, InstanceField::floating(*base_elevation, 8));
    }
    if (unconnected_height)
        f(field_names::unconnected_height, InstanceField::floating(*unconnected_height, 8));
    e.class_name = "ArcWall";
    if (small_id) e.id = static_cast<std::uint32_t>(*id);
    e.offset = offset;
    // Saturates instead of wrapping, so end is never below offset.
    e.end = offset > UINT64_MAX - kArcWallRecordLength ? UINT64_MAX : offset + kArcWallRecordLength;
    e.provenance.offset = offset;
    e.provenance.stream = std::string(stream);
    e.provenance.strategy = "partition_arcwall";
    e.provenance.decoder = "ArcWallRecord";
    e.provenance.confidence = id ? 0.95f : 0.85f;
    return e;
}

}  // namespace rvt
