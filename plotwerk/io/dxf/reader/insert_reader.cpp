// ATTDEF, ATTRIB and INSERT with the attributes and SEQEND that follow it.

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/geometry_readers.hpp"
#include "plotwerk/io/dxf/reader/insert_curve_readers.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// Paragraph breaks ("\P", counted without overlaps) plus one.
std::uint16_t line_count_of(std::string_view value) noexcept {
    std::uint16_t n = 1;
    for (std::size_t at = value.find("\\P"); at != std::string_view::npos && n < UINT16_MAX;
         at = value.find("\\P", at + 2))
        ++n;
    return n;
}

// An attribute has a text part and, from its subclass marker on, attribute
// codes; 11/21/31, 71 and 72 change meaning at the marker. The definition
// holds its 62 colour apart (a true colour wins in either order) and
// derives the multi-line flag at the end; the attribute takes 62 at once
// and sets the flag as 71 and 101 come.
template <typename Record>
DxfResult<Record> read_attribute(SectionReader& section, Record record) {
    constexpr bool kDefinition = std::is_same_v<Record, AttributeDefinition>;
    constexpr std::string_view kMarker = kDefinition ? "AcDbAttributeDefinition" : "AcDbAttribute";
    PointBuilder insertion{10}, alignment{11}, normal{210};
    HeldColor color;
    bool after_marker = false, tag_read = false, embedded_read = false;
    auto r = read_record(section, std::move(record), [&](Record& a, const DxfCodePair& p) -> DxfResult<bool> {
        if (insertion.take(p) || normal.take(p)) return true;
        if (p.code == 11 || p.code == 21 || p.code == 31) {
            if (!after_marker) alignment.take(p);
            return true;
        }
        if (kDefinition && color.take(p)) return true;
        switch (p.code) {
            case 1: a.value = p.value; return true;
            case 2:
                a.tag = p.value;
                tag_read = true;
                return true;
            case 3:
                if constexpr (kDefinition) {
                    a.prompt = p.value;
                    return true;
                }
                return false;
            case 7: a.style = InternedName(p.value); return true;
            case 40: return set_real(p, a.height);
            case 41: return set_real(p, a.width_factor);
            case 50: return set_angle(p, a.rotation);
            case 51: return set_angle(p, a.oblique_angle);
            case 70:
                if (auto v = p.as_i16()) a.flags = AttributeFlags::from_bits(static_cast<std::uint8_t>(*v & 0xFF));
                return true;
            case 71:
                if (auto v = p.as_i16()) {
                    if (!after_marker) {
                        a.generation_flags = static_cast<std::uint16_t>(*v);
                    } else {
                        a.mtext_flag = *v == 2 || *v == 4 ? static_cast<std::uint8_t>(*v) : 0;
                        if constexpr (!kDefinition) a.is_multiline = a.mtext_flag != 0;
                    }
                }
                return true;
            case 72:
                if (auto v = p.as_i16(); v && !after_marker)
                    a.horizontal_alignment = *v >= 0 && *v <= 5 ? static_cast<std::uint8_t>(*v) : 0;
                return true;
            case 73:
                if (auto v = p.as_i16()) a.field_length = static_cast<std::uint16_t>(*v);
                return true;
            case 74:
                if (auto v = p.as_i16()) a.vertical_alignment = *v >= 0 && *v <= 3 ? static_cast<std::uint8_t>(*v) : 0;
                return true;
            case 100:
                if (p.value == kMarker) after_marker = true;
                return true;
            case 101: {
                auto m = read_attrib_embedded_mtext(section);
                if (!m) return std::unexpected(std::move(m.error()));
                // The model keeps the parts of the embedded text that the
                // writers use.
                a.mtext.mut() = attribute_mtext_of(*m);
                if (!m->value.empty()) a.value = std::move(m->value);
                embedded_read = true;
                if constexpr (!kDefinition) a.is_multiline = true;
                return true;
            }
            case 280:
                // Before the tag it is the record version, which is not kept.
                if (auto v = p.as_i16(); v && tag_read) a.lock_position = *v != 0 ? 1 : 0;
                return true;
            default: return false;
        }
    });
    if (!r) return r;
    insertion.apply(r->insertion_point);
    alignment.apply(r->alignment_point);
    normal.apply(r->normal);
    if constexpr (kDefinition) {
        color.apply(r->common);
        r->is_multiline = r->mtext_flag != 0 || embedded_read;
    }
    r->line_count = line_count_of(r->value);
    return r;
}

bool is_code0_named(const DxfCodePair& p, std::string_view upper_name) {
    return p.code == 0 && support::text::to_ascii_upper(trim_white_space(p.value)) == upper_name;
}

}  // namespace

DxfResult<AttributeDefinition> read_attdef(SectionReader& section) {
    AttributeDefinition d = AttributeDefinition::make({}, {}, {});
    d.height = 0.0;  // a definition without 40 has no height
    return read_attribute(section, std::move(d));
}

DxfResult<AttributeEntity> read_attrib(SectionReader& section) {
    return read_attribute(section, AttributeEntity::make({}, {}));
}

DxfResult<Insert> read_insert(SectionReader& section) {
    PointBuilder insertion{10}, normal{210};
    HeldColor color;
    bool attributes_follow = false, view_rep = false;
    auto ins = read_record(section, Insert{}, [&](Insert& e, const DxfCodePair& p) {
        if (insertion.take(p) || normal.take(p) || color.take(p)) return true;
        switch (p.code) {
            case 2: e.block_name = p.value; return true;
            case 41: return set_real(p, e.x_scale);
            case 42: return set_real(p, e.y_scale);
            case 43: return set_real(p, e.z_scale);
            case 44: return set_real(p, e.column_spacing);
            case 45: return set_real(p, e.row_spacing);
            case 50: return set_angle(p, e.rotation);
            case 66: attributes_follow = p.as_i16() == std::optional<std::int16_t>(1); return true;
            case 70:
            case 71:
                if (auto v = p.as_i16())
                    (p.code == 70 ? e.column_count : e.row_count) =
                        static_cast<std::uint16_t>(std::max<std::int16_t>(*v, 1));
                return true;
            case 100:
                view_rep = support::text::equals_ignore_ascii_case(trim_white_space(p.value),
                                                                   "AcDbViewRepBlockReference");
                return true;
            case 330:
                // Under the view-rep subclass the handle names the view
                // representation, not the owner.
                if (!view_rep) return false;
                e.view_rep_handle = p.as_handle();
                return true;
            default: return false;
        }
    });
    if (!ins) return ins;
    insertion.apply(ins->insertion_point);
    normal.apply(ins->normal);
    for (double* s : {&ins->x_scale, &ins->y_scale, &ins->z_scale})
        if (std::fabs(*s) < 1e-12) *s = 1e-12;
    color.apply(ins->common);
    // Every ATTRIB that follows belongs to the insert, up to its SEQEND or
    // the next other entity, also where a writer left out the 66 that
    // announces them: an attribute stands nowhere else.
    for (;;) {
        auto pair = section.stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return ins;
        if (is_code0_named(**pair, "ATTRIB")) {
            auto a = read_attrib(section);
            if (!a) return std::unexpected(std::move(a.error()));
            ins->attributes.push_back(std::move(*a));
            continue;
        }
        if ((attributes_follow || !ins->attributes.empty()) && is_code0_named(**pair, "SEQEND")) {
            auto seqend = read_seqend(section.stream);
            if (!seqend) return std::unexpected(std::move(seqend.error()));
            ins->seqend = std::move(*seqend);
            return ins;
        }
        section.stream.push_back(std::move(**pair));
        return ins;
    }
}

}  // namespace plotwerk::io::dxf::reader
