// DIMENSION: one pass collects every value any kind could use; the kind
// number of code 70 then decides which record is built and what goes in.

#include <array>

#include "plotwerk/io/dxf/reader/annotation_readers.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// The values of one DIMENSION, whatever its kind.
struct DimensionValues {
    // Not written by take; fill_base moves it into the record and then lays the layer, colour and
    // line weight collected below over it.
    EntityCommon common;
    // Points 10, 11, 12, 13, 14, 15, 16 and the normal, in this order.
    std::array<PointBuilder, 8> points{PointBuilder{10}, PointBuilder{11}, PointBuilder{12}, PointBuilder{13},
                                       PointBuilder{14}, PointBuilder{15}, PointBuilder{16}, PointBuilder{210}};
    // "Standard" stands as the style name unless a code 3 pair replaces it.
    std::string text, block_name, style_name = "Standard";
    InternedName layer{"0"};
    Color color = Color::by_layer();
    LineWeight line_weight = LineWeight::by_layer();
    double leader_length = 0, line_spacing_factor = 1.0, rotation = 0, horizontal_direction = 0;
    double ext_line_rotation = 0, text_rotation = 0;
    // Empty until a code 42 pair reads as a number, so finish can tell a stored 0 from a
    // measurement the file never gave.
    std::optional<double> measurement;
    std::uint8_t kind = 0;
    bool user_text_position = false, ordinate_x = false;
    std::uint8_t attachment_point = 5;
    std::int16_t line_spacing_style = 1;

    // An absent point reads as the origin here, so code that must tell a missing point from a real
    // 0,0,0 has to ask has first.
    Vector3 point(std::size_t i) const { return points[i].get().value_or(Vector3{}); }
    bool has(std::size_t i) const { return points[i].complete(); }
};

// Indexes into DimensionValues::points. The order must match the array there, or a point silently
// lands in another field.
enum : std::size_t { kP10, kP11, kP12, kP13, kP14, kP15, kP16, kNormal };

// Returns true when the pair is used up, even if its value did not parse and the old value was
// kept, and false for a code this record has no use for.
bool take(DimensionValues& d, const DxfCodePair& p) {
    // The point builders get the pair first, so the switch sees only the codes that none of them
    // takes.
    for (PointBuilder& b : d.points)
        if (b.take(p)) return true;
    switch (p.code) {
        case 1: d.text = p.value; return true;
        case 2: d.block_name = p.value; return true;
        case 3: d.style_name = p.value; return true;
        case 8: d.layer = InternedName(p.value); return true;
        case 40: return set_real(p, d.leader_length);
        case 41: return set_real(p, d.line_spacing_factor);
        case 42:
            if (auto v = p.as_double()) d.measurement = *v;
            return true;
        case 50: return set_angle(p, d.rotation);
        case 51: return set_angle(p, d.horizontal_direction);
        case 52: return set_angle(p, d.ext_line_rotation);
        case 53: return set_angle(p, d.text_rotation);
        case 62: return set_index_color(p, d.color);
        case 70:
            if (auto v = p.as_i16()) {
                // The value is a set of bits: 102 is 64 + 32 + 6, giving kind 6 with ordinate_x
                // set and user_text_position clear, while 161 is 128 + 32 + 1, giving kind 1 with
                // a user text position.
                const auto bits = static_cast<std::uint16_t>(*v);
                d.kind = static_cast<std::uint8_t>(bits & 15);
                // The mask lets through 0 to 15, but build knows kinds 0 to 6; 7 and above become
                // 0 and are built as a linear dimension.
                if (d.kind >= 7) d.kind = 0;
                d.user_text_position = (bits & 128) != 0;
                d.ordinate_x = (bits & 64) != 0;
            }
            return true;
        case 71: {
            const auto v = p.as_i16();
            // Only 1 to 9 are kept; 0, 12 or an unreadable value all give 5.
            d.attachment_point = v && *v >= 1 && *v <= 9 ? static_cast<std::uint8_t>(*v) : 5;
            return true;
        }
        // Kept at full width here and narrowed in fill_base, so 300 ends as 255 and -1 as 0.
        case 72: d.line_spacing_style = p.as_i16().value_or(1); return true;
        case 370:
            if (auto v = p.as_i16()) d.line_weight = LineWeight::from_dxf(*v);
            return true;
        default: return false;
    }
}

// Fills the data every kind shares; the definition point is the kind's.
void fill_base(DimensionBase& b, DimensionValues& d) {
    // This move has to come first, because the next lines write into b.common and it would
    // overwrite them.
    b.common = std::move(d.common);
    b.common.layer = d.layer;
    b.common.line_weight = d.line_weight;
    // A true colour of code 420 wins over code 62 whatever their order.
    if (b.common.color.kind() != Color::Kind::Rgb) b.common.color = d.color;
    // The strings are moved out, so fill_base can run only once for each set of values. Points and
    // numbers are copied and stay readable, which finish relies on afterwards.
    b.block_name = std::move(d.block_name);
    b.text_override = std::move(d.text);
    b.style_name = std::move(d.style_name);
    // Points 11 and 12 are copied only when complete; otherwise the record keeps what it was
    // constructed with instead of the origin.
    if (d.has(kP11)) b.text_middle_point = d.point(kP11);
    if (d.has(kP12)) b.clone_insertion_point = d.point(kP12);
    b.text_rotation = d.text_rotation;
    b.horizontal_direction = d.horizontal_direction;
    b.line_spacing_factor = d.line_spacing_factor;
    // The record keeps the style in one byte; out-of-range values clamp.
    b.line_spacing_style = support::saturating_cast<std::uint8_t>(d.line_spacing_style);
    b.attachment_point = d.attachment_point;
    b.user_positioned_text = d.user_text_position;
    b.normal = d.has(kNormal) ? d.point(kNormal) : Vector3{0, 0, 1};
}

// Each case fills the fields of its own record and then passes it through between, radial or
// finish, which add the shared data and the measurement. The ordinate case calls shared itself.
// The values are emptied on the way, so they can't be built from twice.
Dimension build(DimensionValues& d) {
    const Vector3 p10 = d.point(kP10), p13 = d.point(kP13), p14 = d.point(kP14), p15 = d.point(kP15);
    const bool has10 = d.has(kP10);
    // Point 10 is also the shared definition point, except for a radius,
    // which keeps it as its centre only.
    auto shared = [&](DimensionBase& base) {
        fill_base(base, d);
        if (has10 && d.kind != 4) base.definition_point = p10;
    };
    // A measurement from code 42 wins; the computed one is used only when the file gave none.
    auto finish = [&](auto record, double computed) -> Dimension {
        shared(record.base);
        record.base.actual_measurement = d.measurement.value_or(computed);
        return Dimension(std::move(record));
    };
    // An aligned and a linear dimension measure the distance between points
    // 13 and 14; their extension lines lean by code 52.
    auto between = [&](auto record) -> Dimension {
        record.first_point = p13;
        record.second_point = p14;
        // Set even when point 10 is missing, then as the origin, whereas the shared definition
        // point in base is left alone in that case.
        record.definition_point = p10;
        record.oblique_angle = d.ext_line_rotation;
        // With 13 at (0,0,0) and 14 at (3,4,0) and no code 42, the measurement is 5.
        return finish(std::move(record), (p14 - p13).length());
    };
    // A diameter and a radius measure from point 10 to point 15, with the
    // leader length of code 40.
    auto radial = [&](auto record) -> Dimension {
        record.leader_length = d.leader_length;
        return finish(std::move(record), (p15 - p10).length());
    };
    switch (d.kind) {
        case 1: return between(DimensionAligned{});
        case 2: {
            DimensionAngular2Ln a;
            a.dimension_arc = d.point(kP16);
            a.first_start = p13;
            a.first_end = p14;
            a.second_start = p15;
            // Point 10 does double duty here: it ends the second line and, through shared, is also
            // the definition point.
            a.second_end = p10;
            // No angle is worked out from the points, so without code 42 the measurement is 0.
            return finish(std::move(a), 0.0);
        }
        case 3: {
            // The record keeps the definition point on the curve (10) as its
            // chord point and the opposite point (15) as the far one, as the
            // writer does.
            DimensionDiameter a;
            a.chord_point = p10;
            a.far_chord_point = p15;
            return radial(std::move(a));
        }
        case 4: {
            DimensionRadius a;
            // The roles differ from the diameter above: here point 10 is the centre and 15 lies on
            // the curve, so the distance between them is the radius.
            a.center = p10;
            a.chord_point = p15;
            return radial(std::move(a));
        }
        case 5: {
            DimensionAngular3Pt a;
            a.dimension_arc = p10;
            a.first_point = p13;
            a.second_point = p14;
            a.vertex = p15;
            return finish(std::move(a), 0.0);
        }
        case 6: {
            DimensionOrdinate a;
            a.origin = p10;
            a.feature_location = p13;
            a.leader_endpoint = p14;
            a.is_ordinate_type_x = d.ordinate_x;
            // Goes round finish, which would let code 42 set the measurement. The points and the
            // axis flag are filled in before the record measures itself.
            shared(a.base);
            // Always measured from the points, whatever code 42 said.
            a.refresh_measurement();
            return Dimension(std::move(a));
        }
        // Kind 0, including every kind number that take folded into 0. Only this record uses the
        // rotation of code 50.
        default: {
            DimensionLinear a;
            a.rotation = d.rotation;
            return between(std::move(a));
        }
    }
}

}  // namespace

// The record is built only after all its pairs are read, since code 70 may come after the points
// whose meaning it decides. A failed read returns its error and builds nothing.
DxfResult<Dimension> read_dimension(SectionReader& section) {
    auto values = read_record(section, DimensionValues{}, take);
    if (!values) return std::unexpected(std::move(values.error()));
    return build(*values);
}

namespace {

// The values of an ARC_DIMENSION or LARGE_RADIAL_DIMENSION; several codes
// count only under one subclass marker.
struct ExtendedDimensionValues {
    EntityCommon common;
    DimensionBase base;
    // The value of the latest code 100 pair. It decides what codes such as 41, 70 and 71 mean, so
    // the order of pairs matters here, unlike in DimensionValues.
    std::string marker;
    // Points 10, 11, 13, 14, 15, 16, 17 and 12, in this order.
    std::array<PointBuilder, 8> points{PointBuilder{10}, PointBuilder{11}, PointBuilder{13}, PointBuilder{14},
                                       PointBuilder{15}, PointBuilder{16}, PointBuilder{17}, PointBuilder{12}};
    // Code 40 is the start angle of an arc or the jog angle of a large radial, and code 41 the end
    // angle of an arc. Both are stored as read, without the degree conversion code 53 gets.
    double param40 = 0, param41 = 0;
    bool partial = false, leader = false;

    // Takes a position in the array, not a group code: 0 is point 10, 2 is point 13 and 7 is point
    // 12. An absent point reads as the origin.
    Vector3 point(std::size_t i) const { return points[i].get().value_or(Vector3{}); }
};

bool nonzero_flag(const DxfCodePair& p) { return p.as_i16().value_or(0) != 0; }

bool take_extended(ExtendedDimensionValues& d, const DxfCodePair& p) {
    // Points are taken before the marker is looked at, so they count under any subclass.
    for (PointBuilder& b : d.points)
        if (b.take(p)) return true;
    DimensionBase& b = d.base;
    const bool dimension = d.marker == "AcDbDimension";
    const bool arc = d.marker == "AcDbArcDimension";
    switch (p.code) {
        case 100: d.marker = p.value; return true;
        case 2: b.block_name = p.value; return true;
        case 3: b.style_name = p.value; return true;
        case 210: b.normal.x = p.as_double().value_or(0); return true;
        case 220: b.normal.y = p.as_double().value_or(0); return true;
        case 230: b.normal.z = p.as_double().value_or(1.0); return true;
        default: break;
    }
    // This block returns for every code, so nothing under AcDbDimension reaches the arc and radial
    // codes below. Code 41 is a line spacing factor here but an end angle under AcDbArcDimension.
    if (dimension) {
        switch (p.code) {
            case 1: b.text_override = p.value; return true;
            case 41: b.line_spacing_factor = p.as_double().value_or(1.0); return true;
            case 42: b.actual_measurement = p.as_double().value_or(0); return true;
            case 51: return set_angle(p, b.horizontal_direction);
            case 53: b.text_rotation = p.as_double().value_or(0) * kDegToRad; return true;
            // Only the text position bit is used; the kind bits are ignored because the type name
            // already chose the record.
            case 70: {
                const auto v = p.as_i16();
                b.user_positioned_text = v && p.as_i64() && (*v & 128) != 0;
                return true;
            }
            case 71: {
                const auto v = p.as_i16();
                b.attachment_point = v && *v >= 1 && *v <= 9 ? static_cast<std::uint8_t>(*v) : 5;
                return true;
            }
            case 72:
                b.line_spacing_style = support::saturating_cast<std::uint8_t>(p.as_i16().value_or(1));
                return true;
            default: return false;
        }
    }
    if (p.code == 40 && (arc || d.marker == "AcDbRadialDimensionLarge")) {
        d.param40 = p.as_double().value_or(0);
        return true;
    }
    // A large radial dimension has no code of its own besides 40, so what follows is for the arc
    // alone.
    if (!arc) return false;
    switch (p.code) {
        case 41: d.param41 = p.as_double().value_or(0); return true;
        case 70: d.partial = nonzero_flag(p); return true;
        case 71: d.leader = nonzero_flag(p); return true;
        default: return false;
    }
}

}  // namespace

// Any name other than ARC_DIMENSION, compared without regard to ASCII case, is read as a large
// radial dimension, so the caller must pass only these two types.
DxfResult<Dimension> read_extended_dimension(SectionReader& section, std::string_view type_name) {
    const bool arc = support::text::equals_ignore_ascii_case(type_name, "ARC_DIMENSION");
    ExtendedDimensionValues start;
    // The base must exist before the read, as take_extended writes straight into it.
    start.base = DimensionBase::make(arc ? 8 : 9);
    auto read = read_record(section, std::move(start), take_extended);
    if (!read) return std::unexpected(std::move(read.error()));
    ExtendedDimensionValues& d = *read;
    DimensionBase& b = d.base;
    b.common = std::move(d.common);
    b.definition_point = d.point(0);
    b.text_middle_point = d.point(1);
    // Position 7 is point 12. It alone is checked for completeness; the other points fall back to
    // the origin.
    if (d.points[7].complete()) b.clone_insertion_point = d.point(7);
    if (arc) {
        DimensionArc k;
        k.base = std::move(b);
        // Read back from k.base because b has just been moved from.
        k.definition_point = k.base.definition_point;
        // Positions 2 to 6 are points 13 to 17.
        k.first_point = d.point(2);
        k.second_point = d.point(3);
        k.arc_center = d.point(4);
        k.leader1_point = d.point(5);
        k.leader2_point = d.point(6);
        k.is_partial = d.partial;
        k.start_angle = d.param40;
        k.end_angle = d.param41;
        k.has_leader = d.leader;
        return Dimension(std::move(k));
    }
    // Point 10 is the centre; 13, 14 and 15 are the override centre, the
    // jog point and the chord point, the layout the writer uses.
    DimensionLargeRadial k;
    k.base = std::move(b);
    k.center = k.base.definition_point;
    k.override_center = d.point(2);
    k.jog_point = d.point(3);
    k.chord_point = d.point(4);
    k.jog_angle = d.param40;
    return Dimension(std::move(k));
}

}  // namespace plotwerk::io::dxf::reader
