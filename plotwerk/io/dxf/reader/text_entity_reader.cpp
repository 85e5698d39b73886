// TEXT, MTEXT and the multi-line text embedded in attributes.

#include <cmath>

#include "plotwerk/io/dxf/reader/entity_group_reader.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/geometry_readers.hpp"
#include "plotwerk/types/transform.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// A pair's parsed integer (not a boolean), when there is one.
std::optional<std::int64_t> parsed_integer(const DxfCodePair& p) { return p.as_i64(); }

// Direction and rotation of a multi-line text at the end of its record:
// from 11/21 when they came and are not both zero, else from the rotation
// in the plane of the normal.
void finish_direction(MText& m, const PointBuilder& direction, std::optional<double> rotation) {
    // Once both groups have come this branch returns, even for 0 and 0; direction and rotation
    // then stay as they were and the rotation argument is not used.
    if (direction.complete()) {
        if (*direction.x != 0 || *direction.y != 0) {
            m.direction = direction.get();
            // The angle is measured in the world XY plane, whatever z the direction has: (0, 2)
            // gives pi/2.
            m.rotation = std::atan2(*direction.y, *direction.x);
        }
        return;
    }
    if (!rotation) return;
    // The angle is counted from the X axis that the arbitrary axis algorithm derives from the
    // normal, so m.normal must be final before this call. With normal (0, 0, 1) the axes are the
    // world's and 30 degrees stays 30; with (0, 0, -1) the X axis is (-1, 0, 0), and 30 degrees
    // becomes a world rotation of 150.
    const Matrix3 axes = Matrix3::arbitrary_axis(m.normal);
    const Vector3 x = axes.column(0), y = axes.column(1);
    const double c = std::cos(*rotation), s = std::sin(*rotation);
    const Vector3 d{c * x.x + s * y.x, c * x.y + s * y.y, c * x.z + s * y.z};
    m.direction = d;
    m.rotation = std::atan2(d.y, d.x);
}

// Values 1 to 9 pass; a missing number or one outside the range, such as 12, becomes 1.
std::uint8_t attachment_from(std::optional<std::int16_t> v) {
    return v && *v >= 1 && *v <= 9 ? static_cast<std::uint8_t>(*v) : 1;
}
// Only 3 and 5 pass unchanged; 2, 4 or a missing number becomes 1.
std::uint8_t drawing_direction_from(std::optional<std::int16_t> v) {
    return v && (*v == 3 || *v == 5) ? static_cast<std::uint8_t>(*v) : 1;
}

// The value `field` an enumeration takes for the number `v` of its group;
// a number of the group's width that is none of its values is kept in the
// common data as taken, for a writer to say.
std::uint8_t taken(EntityCommon& c, std::int16_t code, std::optional<std::int16_t> v, std::uint8_t field) {
    // A 71 pair holding 12 is noted as 12 taken for 1. A missing number has nothing to report, so
    // the default is then used without a note.
    if (v && *v != field) c.note_value_taken(code, *v, field);
    return field;
}

// The column data of an MTEXT.
struct Columns {
    // Zero means no columns; a nonzero group 75 is what switches read_mtext to reading column
    // groups.
    std::int16_t type = 0;
    std::int32_t count = 0;
    double width = 0, gutter = 0;
    bool flow_reversed = false, auto_height = false;
    // In file order, from the 46 groups of an embedded block or from the 50 groups that follow a
    // nonzero 75.
    std::vector<double> heights;
};

}  // namespace

DxfResult<Text> read_text(SectionReader& section) { return read_groups(section, Text::make(), entity_groups::kText); }

// Simple groups go straight into the entity. Points, rotation, text and columns are gathered in
// locals and applied after the last pair, because they are spread over several groups or depend on
// one another.
DxfResult<MText> read_mtext(SectionReader& section) {
    PointBuilder insertion{10}, direction{11}, normal{210};
    std::optional<double> rotation;
    // While set, 48, 49, 76, 78 and 79 are column data and a 50 is a column height instead of the
    // text's rotation.
    bool in_columns = false;
    Columns cols;

    // The embedded-object block after a 101 pair replaces the column data.
    auto read_block = [&]() -> DxfResult<void> {
        // The block fills a fresh value, so a field it does not mention ends as zero or false
        // instead of keeping what the earlier groups gave; a read error leaves cols untouched.
        Columns b;
        for (;;) {
            auto pair = section.stream.read_pair();
            if (!pair) return std::unexpected(std::move(pair.error()));
            if (!*pair) break;
            const DxfCodePair& p = **pair;
            // This pair belongs to whatever follows the block, so it goes back to the stream for
            // the next read. p refers to the moved pair and must not be used after the push_back.
            if (p.code == 0 || p.code >= 1000) {
                section.stream.push_back(std::move(**pair));
                break;
            }
            // Numbers mean something else inside the block: 71 is the column type and 72 the
            // count, while outside it they are the attachment point and the drawing direction.
            switch (p.code) {
                case 71:
                    if (auto v = p.as_i16()) b.type = *v;
                    break;
                case 72:
                    if (auto v = p.as_i16()) b.count = *v;
                    break;
                case 44: set_real(p, b.width); break;
                case 45: set_real(p, b.gutter); break;
                case 73:
                    if (auto v = p.as_i16()) b.auto_height = *v != 0;
                    break;
                case 74:
                    if (auto v = p.as_i16()) b.flow_reversed = *v != 0;
                    break;
                case 46:
                    if (auto v = p.as_double()) b.heights.push_back(*v);
                    break;
                default: break;
            }
        }
        cols = std::move(b);
        // A 50 after the block is the text's rotation again, even when the block gave a nonzero
        // column type.
        in_columns = false;
        return {};
    };

    // The 3 groups and the 1 are one text, split where the writer's line
    // ended: decoded once joined.
    JoinedText value(section.stream);
    auto m = read_record(section, MText::make(), [&](MText& e, const DxfCodePair& p) -> DxfResult<bool> {
        // The builders see each pair first and take their own coordinates, so the switch gets only
        // what none of them wanted.
        if (insertion.take(p) || direction.take(p) || normal.take(p)) return true;
        switch (p.code) {
            case 1:
            case 3: value.add(p); return true;
            case 7: e.style = p.value; return true;
            case 40: return set_real(p, e.height);
            case 41: return set_real(p, e.rectangle_width);
            case 42: return set_real(p, e.horizontal_width);
            case 43: return set_real(p, e.vertical_height);
            case 44: return set_real(p, e.line_spacing_factor);
            case 45: return set_real(p, e.fill_box_scale);
            case 46:
                // A height of 0 is stored as no defined height; a value that is not a number
                // leaves the earlier one.
                if (auto v = p.as_double()) e.defined_height = *v != 0 ? std::optional<double>(*v) : std::nullopt;
                return true;
            // Outside column data the pair is reported as not taken, and its value is not looked
            // at.
            case 48: return in_columns && set_real(p, cols.width);
            case 49: return in_columns && set_real(p, cols.gutter);
            case 50:
                if (auto v = p.as_double()) {
                    // Heights are accepted only for type 2 without auto height, and only up to the
                    // count read so far, so 75, 76 and 79 have to come before them. With a count
                    // of 3 a fourth 50 is dropped, but still never becomes the rotation. A
                    // negative count is raised to 0 first, since the cast would turn it into a
                    // huge limit.
                    if (!in_columns) {
                        rotation = *v * kDegToRad;
                    } else if (cols.type == 2 && !cols.auto_height &&
                               cols.heights.size() < static_cast<std::size_t>(std::max(cols.count, 0))) {
                        cols.heights.push_back(*v);
                    }
                }
                return true;
            case 63:
                if (auto v = parse_decimal_integer<std::int16_t>(p.value)) e.background_color = Color::from_index(*v);
                return true;
            case 71: {
                const std::optional<std::int16_t> v = p.as_i16();
                e.attachment_point = taken(e.common, 71, v, attachment_from(v));
                return true;
            }
            case 72: {
                const std::optional<std::int16_t> v = p.as_i16();
                e.drawing_direction = taken(e.common, 72, v, drawing_direction_from(v));
                return true;
            }
            case 73:
                // A 2 is kept and any other number becomes 1; unlike 71 and 72, a pair without a
                // number changes nothing.
                if (auto v = p.as_i16()) e.line_spacing_style = taken(e.common, 73, v, *v == 2 ? 2 : 1);
                return true;
            case 75:
                if (auto v = p.as_i16()) {
                    cols.type = *v;
                    // A 75 of 0 ends column reading but keeps the count, sizes and heights already
                    // gathered.
                    in_columns = *v != 0;
                }
                return true;
            case 76:
                if (!in_columns) return false;
                if (auto v = p.as_i16()) cols.count = *v;
                return true;
            case 78:
            case 79:
                if (!in_columns) return false;
                if (auto v = p.as_i16()) (p.code == 78 ? cols.flow_reversed : cols.auto_height) = *v != 0;
                return true;
            case 90:
                if (auto v = p.as_i32()) e.background_flags = *v;
                return true;
            case 101:
                // The block is read from the same stream in the middle of the record, so the
                // record goes on with the pair the block pushed back.
                if (auto r = read_block(); !r) return std::unexpected(std::move(r.error()));
                return true;
            case 421:
                // Each cast keeps the low eight bits of the shift: 0xFF8000 gives red 255, green
                // 128 and blue 0. This and group 63 set the same field, so the later one in the
                // record wins.
                if (auto bits = true_color_bits(p.value))
                    e.background_color = Color::rgb(static_cast<std::uint8_t>(*bits >> 16),
                                                    static_cast<std::uint8_t>(*bits >> 8), static_cast<std::uint8_t>(*bits));
                return true;
            case 441:
                if (auto v = p.as_i32()) e.background_transparency = *v;
                return true;
            default: return false;
        }
    });
    if (!m) return m;
    if (value.any()) m->value += value.take();
    insertion.apply(m->insertion_point);
    // The normal has to be in place before finish_direction, which turns a group 50 angle in the
    // plane of that normal.
    normal.apply(m->normal);
    finish_direction(*m, direction, rotation);
    m->column_type = cols.type;
    m->column_count = cols.count;
    m->column_width = cols.width;
    m->column_gutter = cols.gutter;
    m->column_flow_reversed = cols.flow_reversed;
    m->column_auto_height = cols.auto_height;
    m->column_heights = std::move(cols.heights);
    return m;
}

// Runs its own loop up to the next pair of code 0 or above 999, or the end of the data, and
// returns a separate MText. Column groups are not gathered here.
DxfResult<MText> read_attrib_embedded_mtext(SectionReader& section) {
    MText m = MText::make();
    PointBuilder insertion{10}, direction{11}, normal{210};
    std::optional<double> rotation;
    JoinedText value(section.stream);
    for (;;) {
        auto pair = section.stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) break;
        const DxfCodePair& p = **pair;
        if (p.code == 0 || p.code > 999) {
            section.stream.push_back(std::move(**pair));
            break;
        }
        if (insertion.take(p) || direction.take(p) || normal.take(p)) continue;
        switch (p.code) {
            case 1:
            case 3: value.add(p); break;
            case 7: m.style = p.value; break;
            case 40: set_real(p, m.height); break;
            // For 41, 42 and 43 a value that is not a number sets 0, replacing any earlier value.
            case 41: m.rectangle_width = p.as_double().value_or(0.0); break;
            case 42: m.horizontal_width = p.as_double().value_or(0.0); break;
            case 43: m.vertical_height = p.as_double().value_or(0.0); break;
            case 44: set_real(p, m.line_spacing_factor); break;
            case 46: {
                auto v = p.as_double();
                m.defined_height = v && *v != 0 ? v : std::nullopt;
                break;
            }
            case 50: {
                auto v = p.as_double();
                // An unreadable 50 also discards a rotation read before it, whereas read_mtext
                // would keep it.
                rotation = v ? std::optional<double>(*v * kDegToRad) : std::nullopt;
                break;
            }
            case 71:
            case 72: {
                // Only a parsed integer counts; a boolean or a text gives 1.
                const auto v = parsed_integer(p);
                // The range is tested before narrowing, because 65541 would wrap to 5 and pass for
                // a valid attachment point. Such a number gives 1 here and, being dropped, leaves
                // no note.
                const auto small = v && *v >= -32768 && *v <= 32767 ? std::optional<std::int16_t>(static_cast<std::int16_t>(*v))
                                                                    : std::nullopt;
                (p.code == 71 ? m.attachment_point : m.drawing_direction) = taken(
                    m.common, p.code, small, p.code == 71 ? attachment_from(small) : drawing_direction_from(small));
                break;
            }
            case 73:
                if (p.as_bool()) {
                    m.line_spacing_style = 1;
                } else if (auto v = p.as_i16()) {
                    m.line_spacing_style = taken(m.common, 73, v, *v == 2 ? 2 : 1);
                }
                break;
            default: break;
        }
    }
    // The pieces are decoded together at the end; without a 1 or 3 group the value stays as make()
    // left it.
    if (value.any()) m.value += value.take();
    insertion.apply(m.insertion_point);
    normal.apply(m.normal);
    finish_direction(m, direction, rotation);
    return m;
}

}  // namespace plotwerk::io::dxf::reader
