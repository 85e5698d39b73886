// MULTILEADER and MLEADER: the entity-level properties, the block
// attributes and arrowhead entries, and the annotation context.

#include "plotwerk/io/dxf/reader/multileader_reader.hpp"

#include "plotwerk/io/dxf/reader/annotation_groups.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// The per-call state besides the entity itself.
struct MultiLeaderState {
    std::string marker;  // the last 100 group, as read
    // Open from a 330 until its 302, the next 330 or the end of the record. While it is open, 44
    // and 177 belong to it.
    std::optional<BlockAttribute> attribute;
    // Gathers the block content scale over several pairs; read_multileader applies it once the
    // record is read.
    PointBuilder scale{10};

    // Does nothing when no attribute is open, so callers need not check. The reset matters because
    // an optional that was moved from still counts as holding a value, and the attribute would be
    // added a second time.
    void close_attribute(MultiLeader& m) {
        if (attribute) m.block_attributes.push_back(std::move(*attribute));
        attribute.reset();
    }
};

// The pick function maps the raw number to one the model accepts. With the pick of code 170, 2
// stays 2 and 5 becomes 1. A pair without an integer leaves the field alone but still counts as
// handled, so it does not go on to the common codes.
template <typename Pick>
bool set_enum(const DxfCodePair& p, std::uint16_t& field, Pick pick) {
    if (auto v = p.as_i16()) field = static_cast<std::uint16_t>(pick(*v));
    return true;
}

// A null handle that parses is stored here, unlike code 342, where it leaves the field as it was.
bool set_handle_value(const DxfCodePair& p, std::optional<Handle>& field) {
    if (auto h = handle_value(p)) field = *h;
    return true;
}

bool set_color(const DxfCodePair& p, Color& field) {
    if (auto c = packed_color(p)) field = *c;
    return true;
}

// The entity's own codes; false hands the pair to the common codes.
DxfResult<bool> take(SectionReader& section, MultiLeaderState& s, MultiLeader& m, const DxfCodePair& p) {
    if (s.scale.take(p)) return true;
    switch (p.code) {
        case 8: m.common.layer = InternedName(p.value); return true;
        case 41: return set_real(p, m.dogleg_length);
        case 42: return set_real(p, m.arrowhead_size);
        case 43: return set_real(p, m.block_content_rotation);
        // The same code serves two fields: the open attribute's width, or the entity's own when
        // none is open. The order of the pairs therefore decides where the value goes.
        case 44: return set_real(p, s.attribute ? s.attribute->width : m.attribute_width);
        case 45: return set_real(p, m.scale_factor);
        case 62: return set_index_color(p, m.common.color);
        case 90:
            if (auto v = p.as_i32()) m.property_override_flags = static_cast<std::uint32_t>(*v);
            return true;
        case 91: return set_color(p, m.leader_line_color);
        // Under "AcDbEntity" 92 is the graphics' byte count, taken before
        // the entity's own codes.
        case 92: return set_color(p, m.text_color);
        case 93: return set_color(p, m.block_content_color);
        // Starts an override entry without an arrowhead; the 345 that follows fills it in.
        case 94:
            if (auto v = p.as_i32()) m.arrowhead_overrides.push_back({*v, std::nullopt});
            return true;
        case 95:
            if (auto v = p.as_i32()) {
                // Only the low 16 bits count: 65546 (0x1000A) gives 10 and is kept, while 11 and
                // -1 (65535) both become 2.
                const auto low = static_cast<std::uint16_t>(static_cast<std::uint32_t>(*v));
                m.text_right_attachment = low < 11 ? low : std::uint16_t{2};
            }
            return true;
        case 100: s.marker = p.value; return true;
        case 102:
            if (auto r = read_annotation_group(section.stream, p, m.common); !r)
                return std::unexpected(std::move(r.error()));
            return true;
        case 170: return set_enum(p, m.leader_line_type, [](std::int16_t v) { return v == 0 || v == 2 ? v : 1; });
        case 171:
            if (auto v = p.as_i16()) m.leader_line_weight = LineWeight::from_dxf(*v);
            return true;
        case 172: return set_enum(p, m.content_type, [](std::int16_t v) { return v == 1 || v == 2 ? v : 0; });
        case 173: return set_enum(p, m.text_left_attachment, [](std::int16_t v) {
            // The unsigned cast sends negative numbers above the limit, so one comparison rejects
            // them too: -1 becomes 65535 and then 2.
            return static_cast<std::uint16_t>(v) < 11 ? static_cast<std::uint16_t>(v) : 2;
        });
        case 174: return set_enum(p, m.text_angle_type, [](std::int16_t v) { return v == 0 || v == 2 ? v : 1; });
        case 175: return set_enum(p, m.text_alignment_type, [](std::int16_t v) { return v == 1 || v == 2 ? v : 0; });
        case 176: return set_enum(p, m.block_content_connection, [](std::int16_t v) { return v == 1 ? 1 : 0; });
        case 177:
            // Without an open attribute the pair is left to the common codes.
            if (!s.attribute) return false;
            if (auto v = p.as_i16()) s.attribute->index = *v;
            return true;
        case 178:
            if (auto v = p.as_i16()) m.text_align_in_ipe = *v;
            return true;
        case 179: return set_enum(p, m.text_attachment_point, [](std::int16_t v) { return v == 1 || v == 3 ? v : 2; });
        case 270:
            if (auto v = p.as_i16()) m.class_version = static_cast<std::uint16_t>(*v);
            return true;
        case 271: return set_enum(p, m.text_attachment_direction, [](std::int16_t v) { return v == 1 ? 1 : 0; });
        case 272:
            if (auto v = attachment_of(p)) m.text_bottom_attachment = *v;
            return true;
        case 273:
            if (auto v = attachment_of(p)) m.text_top_attachment = *v;
            return true;
        case 290: return set_bool(p, m.landing_enabled);
        case 291: return set_bool(p, m.dogleg_enabled);
        case 292: return set_bool(p, m.text_box_enabled);
        case 293: return set_bool(p, m.annotation_scale_enabled);
        case 294: return set_bool(p, m.text_direction_negative);
        case 295: return set_bool(p, m.extend_leader_to_text);
        case 300: {
            if (p.value.size() < 12 || !p.value.starts_with("CONTEXT_DATA")) return false;
            // The nested reader takes pairs from the same stream up to the block's closing code.
            // That keeps codes used on both levels, such as 40 or 290, from reaching this switch
            // with another meaning.
            if (auto r = read_mleader_context(section, m.context); !r) return std::unexpected(std::move(r.error()));
            return true;
        }
        case 302:
            if (!s.attribute) return false;
            s.attribute->text = p.value;
            // The text completes the attribute, so a 44 after this sets the entity's width again.
            s.close_attribute(m);
            return true;
        case 330: {
            // Under other markers a 330 is not an attribute and goes to the common codes.
            if (s.marker != "AcDbMLeader") return false;
            // An attribute still open here had no 302; it is kept as it stands before the new one
            // starts.
            s.close_attribute(m);
            BlockAttribute a;
            if (auto h = p.as_handle(); h && !h->is_null()) a.attribute_definition_handle = *h;
            s.attribute = std::move(a);
            return true;
        }
        case 340: return set_handle_value(p, m.style_handle);
        case 341: return set_handle_value(p, m.leader_line_type_handle);
        case 342:
            if (auto h = handle_value(p); h && !h->is_null()) m.arrowhead_handle = *h;
            return true;
        case 343: return set_handle_value(p, m.text_style_handle);
        case 344: return set_handle_value(p, m.block_content_handle);
        case 345:
            // Belongs to the latest 94. A null handle clears that entry's arrowhead, and a 345
            // before the first 94 is dropped.
            if (auto h = p.as_handle(); h && !m.arrowhead_overrides.empty())
                m.arrowhead_overrides.back().arrowhead_handle = h->is_null() ? std::nullopt : std::optional(*h);
            return true;
        case 370:
            if (auto v = p.as_i16()) m.common.line_weight = LineWeight::from_dxf(*v);
            return true;
        default: return false;
    }
}

}  // namespace

// Starts from the defaults of MultiLeader::make and passes each pair to take, with state carrying
// what spans several pairs. What is still pending after the last pair is settled here, and an
// error returns before that.
DxfResult<MultiLeader> read_multileader(SectionReader& section) {
    MultiLeaderState state;
    auto leader = read_record(section, MultiLeader::make(), [&](MultiLeader& m, const DxfCodePair& p) {
        return take(section, state, m, p);
    });
    if (!leader) return leader;
    // A scale with parts missing is ignored, which leaves the default in place.
    if (state.scale.complete()) state.scale.apply(leader->block_content_scale);
    // Keeps a last attribute that no 302 or further 330 has closed.
    state.close_attribute(*leader);
    return leader;
}

}  // namespace plotwerk::io::dxf::reader
