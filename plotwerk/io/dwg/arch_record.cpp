/*
 * Each locator parses the record from its start and hands its reader on: the layout step leaves it
 * after the common entity data, the plan frame step after the frame, and the wall step walks on to
 * the length. The sizes of openings, stairs and members are instead read at bit offsets counted
 * from the end of the frame or of the embedded graphics. A mismatch on the way gives an empty
 * result, so a record of another shape is refused rather than misread. Bit positions travel with
 * the values because the editing code writes back to the same places.
 */
#include "plotwerk/io/dwg/arch_record.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "plotwerk/entities/proxy_graphics.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"

namespace plotwerk::classes::arch {
namespace {

using io::dwg::DwgBitReader;
using io::dwg::DwgMergedReader;
using io::dwg::object_reader::entities::detail::tv;

// Only records of the newest version are read (the DxfVersion index of
// AC1032).
constexpr std::uint8_t kNewestVersion = 9;
constexpr std::uint16_t kOpeningClassVersionBase = 557;
constexpr double kTiny = 0x1p-52;
// The constant the class data carries around most of its groups.
constexpr std::int16_t kGroupMark = 80;

// Refuses NaN, infinities, zero, negatives and anything up to 2^-52, so a size that passes can be
// used as a length.
bool positive(double v) { return std::isfinite(v) && v > kTiny; }

// A bit short with its 2-bit code (0: 16 bits follow, 1: 8 bits, 2: 0,
// 3: 256).
struct CodedShort {
    std::uint8_t code = 0;
    std::int32_t value = 0;
};
// The code is returned with the value because callers also test how the short was stored: the
// class version, for one, must come in the full 16-bit form.
CodedShort read_coded_short(DwgBitReader& m) {
    const std::uint8_t code = m.read_2bits();
    switch (code) {
    case 0: return {code, m.read_raw_short()};
    case 1: return {code, m.read_byte()};
    case 2: return {code, 0};
    default: return {code, 256};
    }
}

// A bit double with its code and the position of its code bits; nothing
// for code 3 (unless accepted), a failed read or a non-finite value.
struct CodedDouble {
    std::uint8_t code = 0;
    double value = 0;
    std::uint64_t position = 0;
};
// The position is taken before the two code bits are read, since that is where the functions
// reading or writing an encoded double at a position start. At bit 100 a full double ends at 166,
// while codes 1 and 2 end at 102. Code 2, and code 3 where accepted, leave the value at 0.
std::optional<CodedDouble> read_coded_double(DwgBitReader& m, bool accept_code3 = false) {
    const std::int64_t at = m.position_in_bits();
    // A negative position has to be caught here, before the cast to unsigned would turn it into a
    // huge offset.
    if (at < 0) return std::nullopt;
    CodedDouble d{m.read_2bits(), 0, static_cast<std::uint64_t>(at)};
    if (d.code == 0) d.value = m.read_raw_double();
    else if (d.code == 1) d.value = 1.0;
    else if (d.code == 3 && !accept_code3) return std::nullopt;
    if (m.has_error() || !std::isfinite(d.value)) return std::nullopt;
    return d;
}

// Consumes the short whether or not it matches, so after a false result the reader is already past
// it and the caller has to give up.
bool read_short_is(DwgBitReader& m, std::int32_t expected) { return m.read_bit_short() == expected; }

// Requires native_record to be set. The span views the data's own storage and is valid only while
// that record is neither replaced nor resized.
std::span<const std::uint8_t> record_of(const ArchEntityData& d) { return *d.native_record; }

bool same_profiles(const std::vector<std::vector<Vector3>>& a, const std::vector<std::vector<Vector3>>& b) {
    return a == b;
}

// Relative agreement of a repeated value with its main value.
bool agrees(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max({std::fabs(a), std::fabs(b), 1.0}); }

std::optional<double> full_at(std::span<const std::uint8_t> record, std::uint64_t position) {
    return geometry::read_bit_double_at(record, position);
}

// A main value is one the caller reports, so it must be positive and it keeps its position for
// later display or rewriting.
std::optional<metrics::Measured> main_value(std::span<const std::uint8_t> record, std::uint64_t position) {
    const auto v = full_at(record, position);
    if (!v || !positive(*v)) return std::nullopt;
    return metrics::Measured{*v, position};
}

// Tests a second copy of a value already found. The tolerance is 1e-6 of the larger magnitude, but
// at least 1e-6: 3000 agrees with 3000.002, and 0.5 does not agree with 0.50001.
bool repeats(std::span<const std::uint8_t> record, std::uint64_t position, double expected) {
    const auto v = full_at(record, position);
    return v && agrees(*v, expected);
}

}  // namespace

namespace geometry {

// The common part is read twice from the same start: the probe stops at the graphics to learn
// their bit position, and the main reader goes past them to where the class data begins.
std::optional<NativeRecord> native_record_layout(const ArchEntityData& data) {
    if (data.native_version != kNewestVersion || !data.native_record) return std::nullopt;
    auto reader = io::dwg::DwgObjectReader::create({}, DxfVersion::AC1032, {});
    if (!reader) return std::nullopt;
    auto framed = reader->read_raw_record(std::as_bytes(record_of(data)), data.handle_stream_bits);
    if (!framed) return std::nullopt;
    DwgMergedReader r = std::move(framed->reader);
    // The graphics size and where the graphics begin, from a second pass
    // over the object's common part.
    DwgMergedReader probe = r;
    (void)io::dwg::read_common_data(*reader, probe, framed->type_code);
    // A record without embedded graphics ends here, which makes every locator built on this layout
    // fail for it too.
    if (!probe.main().read_bit()) return std::nullopt;
    const std::uint64_t size = probe.main().read_bit_long_long();
    if (probe.has_error() || probe.main().position_in_bits() < 0) return std::nullopt;
    const auto offset = static_cast<std::uint64_t>(probe.main().position_in_bits());
    const io::dwg::EntityCommonData common = io::dwg::read_common_entity_data(*reader, r, framed->type_code);
    // The size seen by the probe must equal the size from the full read; this is what shows that
    // the probe stood at the real graphics and that its offset can be used for writing.
    if (r.has_error() || !common.graphics || common.graphics->size() != size) return std::nullopt;
    NativeRecord out{std::vector<std::uint8_t>(common.graphics->size()), std::move(r), offset};
    std::memcpy(out.graphics.data(), common.graphics->data(), out.graphics.size());
    if (!ProxyGraphics::decode(out.graphics)) return std::nullopt;
    return out;
}

// Walks the fixed lead-in of the class data, then twelve doubles and a short tail. The caller
// names the class version it expects, which keeps a wall's frame from being taken for that of
// another class.
std::optional<PlanPlacement> native_plan_frame(const ArchEntityData& data, std::uint16_t class_version) {
    auto layout = native_record_layout(data);
    if (!layout) return std::nullopt;
    DwgMergedReader& r = layout->reader;
    DwgBitReader& m = r.main();
    if (const CodedShort s = read_coded_short(m); s.code >= 2 || s.value != kGroupMark) return std::nullopt;
    if (!m.read_bit() || !m.read_bit()) return std::nullopt;
    // The version must be stored as 16 bits; a value such as 569 does not fit the 8-bit form.
    if (const CodedShort s = read_coded_short(m); s.code != 0 || s.value != class_version) return std::nullopt;
    // Each operand consumes bits, and || runs them from left to right, so their order is the order
    // of the fields in the record and must not be changed.
    if (!read_short_is(m, kGroupMark) || !tv(r).read_variable_text().empty() || !read_short_is(m, kGroupMark) ||
        !read_short_is(m, 0) || m.read_byte() != 1 || m.read_bit() || !read_short_is(m, kGroupMark))
        return std::nullopt;
    (void)tv(r).read_variable_text();
    // Positions are recorded during the read because the doubles vary in length: an origin z
    // stored as a bare code 2 puts the x axis 2 bits further on, a full one 66 bits.
    std::array<double, 12> values{};
    std::array<std::uint64_t, 12> positions{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto d = read_coded_double(m);
        if (!d) return std::nullopt;
        values[i] = d->value;
        positions[i] = d->position;
    }
    if (!tv(r).read_variable_text().empty()) return std::nullopt;
    (void)r.read_handle();
    if (!read_short_is(m, kGroupMark) || r.has_error()) return std::nullopt;
    // With x = (0.6, 0.8, 0) the check below accepts only y close to (-0.8, 0.6, 0), because x.y +
    // y.x and y.y - x.x must both vanish. A mirrored frame with y = (0.8, -0.6, 0) is refused.
    const Vector3 origin{values[0], values[1], values[2]};
    const Vector3 x{values[3], values[4], values[5]};
    const Vector3 y{values[6], values[7], values[8]};
    const Vector3 z{values[9], values[10], values[11]};
    // The axes of a plan: x and y level, y the x axis turned a quarter
    // counter-clockwise, z up.
    if (!(std::fabs(x.z) <= 1e-9) || !(std::fabs(y.z) <= 1e-9) || !(std::fabs(x.length() - 1) <= 1e-6) ||
        !(Vector3{x.y + y.x, y.y - x.x, y.z}.length() <= 1e-6) || !(Vector3{z.x, z.y, z.z - 1}.length() <= 1e-6))
        return std::nullopt;
    // The reader moves out standing just after the closing mark; the wall fields and the opening
    // sizes are both read on from that point.
    return PlanPlacement{std::move(layout->reader), origin, x, y, z, positions};
}

// Accepts a mark, an empty text, a second mark and a zero count. On success the reader stands
// after the group; on failure it is left somewhere inside, so it cannot be used to try another
// reading.
bool read_empty_group(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    const CodedShort first = read_coded_short(m);
    if (first.code >= 2 || first.value != kGroupMark) return false;
    if (!tv(r).read_variable_text().empty() || !read_short_is(m, kGroupMark)) return false;
    return m.read_bit_long() == 0 && !r.has_error();
}

// Continues from the plan frame through the wall's own values in record order. The fields that are
// not returned are still checked, since they are what confirms that height, width and length are
// where they are expected.
std::optional<StraightWallFields> find_straight_wall_fields(const ArchEntityData& data) {
    auto frame = native_plan_frame(data, kWallClassVersion);
    // The origin must lie at level zero, more strictly than the axes are tested, because the wall
    // geometry is later reported with z = 0 at both ends.
    if (!frame || !(std::fabs(frame->origin.z) <= 1e-12)) return std::nullopt;
    DwgMergedReader& r = frame->reader;
    DwgBitReader& m = r.main();
    (void)r.read_handle();
    (void)r.read_handle();
    const auto height = read_coded_double(m);
    if (!height || height->code > 1 || !positive(height->value)) return std::nullopt;
    // This value has no short form, so it must be a full double holding exactly -1.0.
    if (const auto d = read_coded_double(m); !d || d->code != 0 || d->value != -1.0) return std::nullopt;
    const auto width = read_coded_double(m);
    if (!width || width->code > 1 || !positive(width->value)) return std::nullopt;
    // A full 0.0 or 12.0, or a bare code 2 or 3.
    if (const auto d = read_coded_double(m, true);
        !d || d->code == 1 || (d->code == 0 && d->value != 0.0 && d->value != 12.0))
        return std::nullopt;
    if (m.read_bit() || m.read_bit()) return std::nullopt;
    // Five empty groups in a row stand between the flags and the short 2. A group with content
    // fails the match, and the wall is then not treated as a straight one.
    for (int i = 0; i < 5; ++i)
        if (!read_empty_group(r)) return std::nullopt;
    if (!read_short_is(m, 2) || !read_empty_group(r) || !read_short_is(m, kGroupMark)) return std::nullopt;
    const auto length = read_coded_double(m);
    if (!length || !positive(length->value) || r.has_error()) return std::nullopt;
    const auto& p = frame->positions;
    // Indices 2, 5 and 8 are the z components of origin, x axis and y axis. They are left out
    // because the wall is level and an edit leaves them as they are.
    return StraightWallFields{p[0], p[1], p[3], p[4], p[6], p[7], height->position, width->position,
                              length->position};
}

}  // namespace geometry

namespace metrics {

// The name, the kind and the outlines must all agree with the record before any fixed offset is
// used. Data whose profiles differ from those in its graphics therefore gives no measurements. The
// returned span borrows from the data, and the position need not fall on a byte boundary: graphics
// of 100 bytes at bit 403 end at bit 1203.
std::optional<std::pair<std::span<const std::uint8_t>, std::uint64_t>> native_record(const ArchEntityData& data) {
    const auto kind = kind_of(data.dxf_name);
    if (data.native_version != kNewestVersion || !kind || *kind != data.kind || !data.native_record)
        return std::nullopt;
    const auto layout = geometry::native_record_layout(data);
    if (!layout || !same_profiles(geometry::decode_profiles(layout->graphics), data.profiles)) return std::nullopt;
    return std::pair{record_of(data), layout->graphics_offset + 8 * std::uint64_t{layout->graphics.size()}};
}

// The call to native_record serves only as a gate here; the position comes from the end of the
// plan frame, where the width directly follows.
std::optional<OpeningPair> opening_pair(const ArchEntityData& data, ArchKind kind) {
    if (data.kind != kind || (kind != ArchKind::Door && kind != ArchKind::Window && kind != ArchKind::Opening) ||
        !native_record(data))
        return std::nullopt;
    // The expected version is 557 plus the numeric value of the kind, so the numbering of ArchKind
    // is part of how records are matched.
    const auto version = static_cast<std::uint16_t>(kOpeningClassVersionBase + static_cast<std::uint16_t>(kind));
    const auto frame = geometry::native_plan_frame(data, version);
    if (!frame) return std::nullopt;
    const Vector3& x = frame->x_axis;
    const Vector3& y = frame->y_axis;
    if (!(std::fabs(x.z) <= 1e-9) || !(std::fabs(y.z) <= 1e-9) || !(std::fabs(x.length() - 1) <= 1e-6) ||
        !(std::fabs(y.length() - 1) <= 1e-6) || !(std::fabs(x.dot(y)) <= 1e-6))
        return std::nullopt;
    const std::int64_t at = frame->reader.main().position_in_bits();
    if (at < 0) return std::nullopt;
    const auto n = static_cast<std::uint64_t>(at);
    const auto width = main_value(record_of(data), n);
    // The height starts 66 bits after the width, which is the length of a full double: 2 code bits
    // and 64 value bits. A width at bit 1000 puts the height at 1066.
    const auto height = main_value(record_of(data), n + 66);
    if (!width || !height) return std::nullopt;
    for (const auto& profile : data.profiles)
        for (const Vector3& p : profile)
            if (!p.is_finite()) return std::nullopt;
    return OpeningPair{*width, *height};
}

namespace {

// The native record of an entity of the kind, where its own values start,
// and the three values at the offsets from there; none when one is missing.
struct ThreeValues {
    std::span<const std::uint8_t> record;
    std::uint64_t start = 0;
    Measured first, second, third;
};
// The offsets are in bits from the end of the embedded graphics. All three values must be
// positive, and they come back in the order of the offsets given.
std::optional<ThreeValues> three_values(const ArchEntityData& data, ArchKind kind,
                                        const std::array<std::uint64_t, 3>& offsets) {
    if (data.kind != kind) return std::nullopt;
    const auto checked = native_record(data);
    if (!checked) return std::nullopt;
    const auto [record, s] = *checked;
    const auto first = main_value(record, s + offsets[0]);
    const auto second = main_value(record, s + offsets[1]);
    const auto third = main_value(record, s + offsets[2]);
    if (!first || !second || !third) return std::nullopt;
    return ThreeValues{record, s, *first, *second, *third};
}

}  // namespace

// Fixed offsets hold only if everything before them has its usual length, so the copies of each
// value are compared as proof. With the graphics ending at bit 1000, the height is read at 1350
// and must be repeated at 1416 and 5224.
std::optional<StairSize> stair_size(const ArchEntityData& data) {
    const auto v = three_values(data, ArchKind::Stair, {350, 482, 3040});
    if (!v) return std::nullopt;
    const auto& [record, s, height, length, width] = *v;
    if (!repeats(record, s + 416, height.value) || !repeats(record, s + 4224, height.value) ||
        !repeats(record, s + 3812, length.value) || !repeats(record, s + 4360, length.value) ||
        !repeats(record, s + 4464, width.value))
        return std::nullopt;
    // The offsets were given as height, length, width, while the result takes length, width,
    // height.
    return StairSize{length, width, height};
}

// Besides a second copy of the length, negative offsets derived from the sections confirm the
// layout. Sections of 200 and 300 need -100 at offset 100, and either -150 or -300 at offset 166.
std::optional<MemberSize> member_size(const ArchEntityData& data) {
    const auto v = three_values(data, ArchKind::Member, {232, 304, 376});
    if (!v) return std::nullopt;
    const auto& [record, s, length, first, second] = *v;
    if (!repeats(record, s + 934, length.value) || !repeats(record, s + 100, -first.value / 2) ||
        !(repeats(record, s + 166, -second.value / 2) || repeats(record, s + 166, -second.value)))
        return std::nullopt;
    return MemberSize{length, first, second};
}

}  // namespace metrics

// The end point is derived, not stored: origin plus x axis times length. An origin of (10, 20), an
// axis of (0.6, 0.8) and a length of 5 give an end at (13, 24).
std::optional<StraightWall> ArchEntityData::straight_wall_geometry() const {
    if (kind != ArchKind::Wall || dxf_name != "AEC_WALL" || !native_record || native_version != kNewestVersion)
        return std::nullopt;
    const auto f = geometry::find_straight_wall_fields(*this);
    if (!f) return std::nullopt;
    const std::span<const std::uint8_t> record = *native_record;
    // Origin and axis components are often exactly 0 or 1, which a bit double stores as a bare
    // code, so they are read in whichever encoding they have.
    const auto any = [&](std::uint64_t p) -> std::optional<double> {
        const auto d = geometry::read_encoded_double(record, p);
        if (!d) return std::nullopt;
        return d->first;
    };
    const auto ox = any(f->origin_x), oy = any(f->origin_y), xx = any(f->x_axis_x), xy = any(f->x_axis_y);
    const auto width = full_at(record, f->width), length = full_at(record, f->length),
               height = full_at(record, f->height);
    if (!ox || !oy || !xx || !xy || !width || !length || !height) return std::nullopt;
    return StraightWall{{*ox, *oy, 0}, {*ox + *xx * *length, *oy + *xy * *length, 0}, *width, *height};
}

// Rebuilds the field list from the record, leaving it empty when nothing can be located. The
// profiles must already match the record's graphics, since the sizes of openings, stairs and
// members are refused otherwise; an edit therefore updates the profiles before calling this.
void ArchEntityData::decode_fields() {
    fields.clear();
    if (!native_record) return;
    std::vector<std::pair<metrics::Measured, ArchFieldRole>> found;
    using R = ArchFieldRole;
    switch (kind) {
    case ArchKind::Wall: {
        // This also checks the entity's name, which the field search below does not. Leaving the
        // switch here reaches the final loop with nothing found.
        if (!straight_wall_geometry()) break;
        const auto f = geometry::find_straight_wall_fields(*this);
        if (!f) break;
        // The encoded double at each position, in any of its encodings.
        for (const auto& [position, role] : {std::pair{f->origin_x, R::OriginX}, std::pair{f->origin_y, R::OriginY},
                                             std::pair{f->width, R::Width}, std::pair{f->length, R::Length},
                                             std::pair{f->height, R::Height}})
            if (const auto d = geometry::read_encoded_double(*native_record, position))
                fields.push_back({position, d->first, role});
        return;
    }
    case ArchKind::Door:
    case ArchKind::Window:
    case ArchKind::Opening:
        if (const auto o = metrics::opening_pair(*this, kind)) found = {{o->width, R::Width}, {o->height, R::Height}};
        break;
    case ArchKind::Stair:
        if (const auto s = metrics::stair_size(*this))
            found = {{s->length, R::Length}, {s->width, R::Width}, {s->height, R::Height}};
        break;
    case ArchKind::Member:
        // Both sections get the same role, so only their order in the list tells the first from
        // the second.
        if (const auto s = metrics::member_size(*this))
            found = {{s->length, R::Length}, {s->first_section, R::Section}, {s->second_section, R::Section}};
        break;
    default: break;
    }
    // The reported value is read again from the record at the measured position, and an entry
    // whose read fails is left out.
    for (const auto& [measured, role] : found)
        if (const auto d = geometry::read_encoded_double(*native_record, measured.position))
            fields.push_back({measured.position, d->first, role});
}

}  // namespace plotwerk::classes::arch
