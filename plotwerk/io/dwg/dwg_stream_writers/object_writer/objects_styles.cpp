// The style objects: MLINESTYLE and MLEADERSTYLE records.

#include <algorithm>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {

namespace {

using support::text::equals_ignore_ascii_case;

// Before R2018 an element names its line type by its place among the line
// types other than ByLayer and ByBlock; 32767 stands for ByLayer and for
// every name that is not found.
std::int16_t line_type_index(const CadDocument& doc, std::string_view name) {
    // With the line types ByLayer, ByBlock, Continuous and Dashed, "dashed" gives 1: the first two
    // are passed over without counting, Continuous is 0.
    constexpr std::int16_t kByLayer = 32767;
    if (name.empty() || equals_ignore_ascii_case(name, "BYLAYER")) return kByLayer;
    std::int16_t index = 0;
    for (const LineType& lt : doc.line_types) {
        if (equals_ignore_ascii_case(lt.name, "BYLAYER") || equals_ignore_ascii_case(lt.name, "BYBLOCK")) continue;
        if (equals_ignore_ascii_case(lt.name, name)) return index;
        // The last usable index is 32766. The name is compared before this test, so that entry can
        // still be found, and the search ends before an index could be mistaken for the ByLayer
        // mark.
        if (index == kByLayer - 1) break;
        ++index;
    }
    return kByLayer;
}

}  // namespace

// The type code 73 is fixed, so this record needs no class number. Numbers go to the main stream
// and names to the text stream; the handle stream is used for line types from R2018 on.
void DwgObjectWriter::write_mlinestyle(const MLineStyle& s) {
    write_common_non_entity_data(73, s.handle, s.owner_handle, {}, std::nullopt);
    DwgBitWriter& m = merged.main();
    DwgBitWriter& t = merged.text_stream();
    t.write_variable_text(s.name);
    t.write_variable_text(s.description);
    m.write_bit_short(static_cast<std::int16_t>(s.flags.to_bits()));
    merged.write_cm_color(s.fill_color);
    m.write_bit_double(s.start_angle);
    m.write_bit_double(s.end_angle);
    // The element count is one byte: at most 255 elements, so that the
    // count and the elements agree.
    const std::size_t count = std::min<std::size_t>(s.elements.size(), 255);
    // Written from the capped count and not from the vector's size: 300 elements would otherwise
    // wrap to 44 in a byte.
    m.write_byte(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const MLineStyleElement& e = s.elements[i];
        m.write_bit_double(e.offset);
        merged.write_cm_color(e.color);
        // From R2018 the element refers to its line type by handle, and a name that is not in the
        // table gives the null handle. Earlier versions store the index, where such a name falls
        // back to ByLayer.
        if (dxf_version >= DxfVersion::AC1032) {
            const LineType* lt = document->line_types.get(e.line_type);
            merged.handles().write_handle(5, lt ? lt->handle.value : 0);
        } else {
            m.write_bit_short(line_type_index(*document, e.line_type));
        }
    }
    (void)register_object(s.handle);
}

// Unlike the field records, a drawing without the class number still gets its record, under the
// fallback number. The fields carry no tags, so a reader knows them by position alone and the
// order of the calls must stay.
void DwgObjectWriter::write_multileader_style(const MultiLeaderStyle& s) {
    write_common_non_entity_data(class_number_or("MLEADERSTYLE", 123), s.handle, s.owner_handle, {}, std::nullopt);
    DwgBitWriter& m = merged.main();
    DwgBitWriter& t = merged.text_stream();
    DwgBitWriter& h = merged.handles();
    // An absent handle is written as null and not left out, since handles are matched to fields by
    // their order. The four calls (leader line type, arrow head, text style, block content) must
    // therefore keep their sequence.
    auto ref = [&](const std::optional<Handle>& handle) { h.write_handle(5, handle.value_or(Handle{}).value); };
    // This leading short exists from AC24 on; writing it for an earlier version would shift the
    // fields after it.
    if (version >= DwgVersion::AC24) m.write_bit_short(2);
    m.write_bit_short(s.content_type);
    // The two draw orders are flags in the model but take a whole bit short in the record, unlike
    // the single bits used for the flags further down.
    m.write_bit_short(s.draw_multileader_order ? 1 : 0);
    m.write_bit_short(s.draw_leader_order ? 1 : 0);
    m.write_bit_long(s.max_leader_points);
    m.write_bit_double(s.first_segment_angle);
    m.write_bit_double(s.second_segment_angle);
    m.write_bit_short(s.leader_line_type);
    merged.write_cm_color(s.leader_line_color);
    ref(s.leader_line_type_handle);
    // The line weight goes out as its DXF value in a long, not as the DWG index that write_layer
    // packs into its flags.
    m.write_bit_long(s.leader_line_weight.to_dxf());
    m.write_bit(s.landing_enabled);
    m.write_bit_double(s.landing_gap);
    m.write_bit(s.dogleg_enabled);
    m.write_bit_double(s.dogleg_length);
    t.write_variable_text(s.description);
    ref(s.arrow_head_block);
    m.write_bit_double(s.arrow_head_size);
    t.write_variable_text(s.default_text);
    ref(s.text_style_handle);
    m.write_bit_short(s.text_left_attachment);
    m.write_bit_short(s.text_right_attachment);
    m.write_bit_short(s.text_angle_type);
    m.write_bit_short(s.text_alignment);
    merged.write_cm_color(s.text_color);
    m.write_bit_double(s.text_height);
    m.write_bit(s.text_frame);
    m.write_bit(s.text_always_left);
    m.write_bit_double(s.align_space);
    ref(s.block_content);
    merged.write_cm_color(s.block_content_color);
    m.write_bit_double(s.block_content_scale.x);
    m.write_bit_double(s.block_content_scale.y);
    m.write_bit_double(s.block_content_scale.z);
    m.write_bit(s.block_content_scale_enabled);
    m.write_bit_double(s.block_content_rotation);
    m.write_bit(s.block_content_rotation_enabled);
    m.write_bit_short(s.block_content_connection);
    m.write_bit_double(s.scale_factor);
    m.write_bit(s.property_changed);
    m.write_bit(s.annotative);
    m.write_bit_double(s.break_size);
    // The three further attachments go with the leading short: both depend on the same version
    // test and must be changed together.
    if (version >= DwgVersion::AC24) {
        m.write_bit_short(s.text_attachment_direction);
        m.write_bit_short(s.text_bottom_attachment);
        m.write_bit_short(s.text_top_attachment);
    }
    // The model keeps no R2013 style flag; a new style has it clear.
    if (dxf_version >= DxfVersion::AC1027) m.write_bit(false);
    (void)register_object(s.handle);
}

}  // namespace plotwerk::io::dwg
