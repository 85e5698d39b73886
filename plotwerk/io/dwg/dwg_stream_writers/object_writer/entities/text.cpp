// Text-bearing entities and block references: TEXT, MTEXT, ATTRIB, ATTDEF,
// the multi-line text an R2018 attribute embeds, and INSERT and MINSERT
// with the attributes and sequence end they own.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include <fmt/format.h>


#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/entity_walk.hpp"
#include "plotwerk/io/dwg/entity_walk_text.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace ent = object_reader::entities;

namespace {

// The stored direction is kept while the rotation is still exactly its angle, which preserves its
// length and z. A direction (0, 2, 0) with rotation atan2(2, 0) is returned as it is; once the
// rotation is set to 0 the result is (1, 0, 0).
Vector3 mtext_x_direction(const MText& t) {
    if (t.direction && t.rotation == std::atan2(t.direction->y, t.direction->x)) return *t.direction;
    return {std::cos(t.rotation), std::sin(t.rotation), 0.0};
}

}  // namespace

// Remembers the last name looked up, since neighbouring texts often share a style. A name without
// a style gives 0, and that answer is remembered as well; the memory holds good as long as the
// style table does not change during the write.
std::uint64_t text_style_handle(const DwgObjectWriter& w, std::string_view name) {
    DwgObjectWriter::StyleSeen& seen = w.text_style_seen;
    if (seen.valid && seen.name == name) return seen.handle;
    const TextStyle* s = w.document->text_styles.get(name);
    seen.name.assign(name);
    seen.handle = s ? s->handle.value : 0;
    seen.valid = true;
    return seen.handle;
}

// Leaves both neighbour links empty when it returns. A caller that still needs its own links has
// to save them first and put them back, as write_insert does.
DxfResult<void> write_owned_seqend(DwgObjectWriter& w, const EntityCommon& owner, Handle handle,
                                   const EntityExtendedData* xdata) {
    // Called from write_insert, the links still hold the neighbours of the last attribute; they
    // are cleared before the common data is written so that the sequence end does not inherit
    // them.
    w.previous_entity.reset();
    w.next_entity.reset();
    EntityCommon common = owned_record_common(owner, handle);
    if (xdata) common.xdata.share(*xdata);
    w.write_common_entity_data(tc::kSeqend, common);
    return w.register_object(handle);
}

namespace {

// What TEXT, ATTRIB and ATTDEF share, as the model holds it.
struct TextEntityFields {
    // Both users fill this struct by position, and several neighbouring members have the same
    // type, so a changed order would compile and write swapped values. Change the initialisers in
    // write_text and write_attribute_record together with it.
    Vector3 insertion_point;
    std::optional<Vector3> alignment;  // absent, or at the origin: none
    Vector3 normal;
    // A view into the entity's own string: the struct must not outlive the entity.
    // text_entity_data makes the copy the record keeps.
    std::string_view value;
    std::uint16_t generation_flags;
    std::uint8_t horizontal_alignment;
    double oblique_angle, rotation, height, width_factor;
    std::uint8_t vertical_alignment;
    double thickness;
};

// The TEXT record of the walk, with the style's handle.
ent::TextData text_entity_data(const TextEntityFields& f, std::uint64_t style) {
    // text_pairs fills the fields that the model and the record hold alike; the ones set by hand
    // below need a conversion or a condition, or are passed on separately.
    ent::TextData d;
    entity_kinds::text_pairs(f, d, entity_kinds::ToRecord{});
    d.text = std::string(f.value);
    // An alignment point at the origin is none.
    if (f.alignment && !is_origin(*f.alignment)) d.alignment_point = p3(*f.alignment);
    d.thickness = f.thickness;
    d.style = Handle(style);
    d.horizontal_alignment = f.horizontal_alignment;
    d.vertical_alignment = f.vertical_alignment;
    return d;
}

// The values of the entity's enumerations a DXF read took as others,
// said where the entity still holds them as taken; `fields` gives each
// group with the value the record is written with.
void say_values_taken(DwgObjectWriter& w, const EntityCommon& c,
                      std::initializer_list<std::pair<std::int16_t, std::int32_t>> fields) {
    // A value edited since the read no longer equals the taken one and is not reported. If 9 was
    // given and 5 taken, the note appears while the entity still holds 5, and not after it was set
    // to 2. The record itself is not changed here.
    for (const TakenValue& v : c.rare_fields().values_taken)
        for (const auto& [code, written] : fields)
            if (v.code == code && v.taken == written)
                w.note_cut({RecordCutKind::ValueFitted,
                            fmt::format("the value {} of group {} is written as {}, as much as its DWG field holds",
                                        v.given, v.code, v.taken)});
}

}  // namespace

DxfResult<void> write_text(DwgObjectWriter& w, const Text& text) {
    // The common data comes first in the record, then the body; the handle is registered once the
    // body is complete.
    w.write_common_entity_data(tc::kText, text.common);
    TextEntityFields f{text.insertion_point, text.alignment_point,    text.normal,
                       text.value,           text.generation_flags,   text.horizontal_alignment,
                       text.oblique_angle,   text.rotation,           text.height,
                       text.width_factor,    text.vertical_alignment, text.thickness};
    ent::TextData d = text_entity_data(f, text_style_handle(w, text.style));
    record_walk::Writing io{w.merged, w.version, w.dxf_version};
    entity_walk::walk(io, d);
    say_values_taken(w, text.common, {{72, text.horizontal_alignment}, {73, text.vertical_alignment}});
    return w.register_object(text.common.handle);
}

// Writes the body alone, for an MTEXT record and for the text inside an attribute. Common data and
// registration are left to the callers.
void write_mtext_fields(DwgObjectWriter& w, const MText& t, bool embedded) {
    const bool r2018 = w.dxf_version == DxfVersion::AC1032;
    // The text inside an R2018 attribute has every part of the latest layout.
    ent::MTextLayout layout;
    // A text of its own at AC18, for example, gets spacing and background but no rectangle height,
    // while an embedded one gets all three at whatever version is written.
    layout.rectangle_height = embedded || w.version >= DwgVersion::AC21;
    layout.spacing = embedded || w.version >= DwgVersion::AC15;
    layout.background = embedded || w.version >= DwgVersion::AC18;
    // From R2018 a text frame without a fill carries the fill fields too;
    // readers take a frame-only record without them as damaged.
    layout.frame_fields = r2018;
    layout.ac1032_block = embedded || r2018;
    ent::MTextData d;
    entity_kinds::mtext_pairs(t, d, entity_kinds::ToRecord{});
    d.x_axis_direction = p3(mtext_x_direction(t));
    d.rectangle_height = t.defined_height.value_or(0.0);
    d.style = Handle(text_style_handle(w, t.style));
    d.attachment = t.attachment_point;
    d.drawing_direction = t.drawing_direction;
    d.line_spacing_style = t.line_spacing_style;
    // The frame block repeats the placement; its sizes are the stored
    // ones only inside an attribute.
    d.frame_attachment = t.attachment_point;
    // The frame repeats values already put into the record, so these lines must come after
    // mtext_pairs and after the x direction is set.
    d.frame_x_direction = d.x_axis_direction;
    d.frame_insertion_point = d.insertion_point;
    d.frame_sizes = {t.rectangle_width, d.rectangle_height, embedded ? t.vertical_height : 0.0,
                     embedded ? t.horizontal_width : 0.0};
    // Listed heights give the count; otherwise the stored count stands.
    const bool listed = t.column_type == 2 && !t.column_auto_height;
    // With column type 2, automatic height off and three heights listed, the count is 3 whatever
    // the stored count says. With automatic height on, the stored count is written and no heights
    // are.
    d.column_count = listed ? static_cast<std::int32_t>(t.column_heights.size()) : t.column_count;
    if (listed) d.column_heights = t.column_heights;
    record_walk::Writing io{w.merged, w.version, w.dxf_version};
    entity_walk::mtext_fields(io, d, layout);
}

DxfResult<void> write_mtext(DwgObjectWriter& w, const MText& text) {
    w.write_common_entity_data(tc::kMText, text.common);
    write_mtext_fields(w, text, false);
    // Group numbers belong to the entity type: 72 is the drawing direction here but the horizontal
    // alignment in write_text, so the lists cannot be shared.
    say_values_taken(w, text.common,
                     {{71, text.attachment_point}, {72, text.drawing_direction}, {73, text.line_spacing_style}});
    return w.register_object(text.common.handle);
}

// The text has no record of its own: its data goes into the streams of the attribute being
// written, so the common part is spelled out here and no handle is registered.
void write_embedded_attribute_mtext(DwgObjectWriter& w, const AttributeFields& a) {
    // The stored part is a text of its own; without one the text is made
    // from the attribute, so that it matches what the attribute shows.
    MText t = MText::make();
    t.value = a.value;
    t.insertion_point = a.insertion_point;
    t.height = a.height;
    t.normal = a.normal;
    t.rotation = a.rotation;
    t.style = a.style.str();
    // Applied after the attribute's values are copied, so that what the stored part sets wins over
    // them.
    if (a.mtext.allocated()) apply_attribute_mtext(a.mtext.get(), t);
    DwgBitWriter& m = w.merged.main();
    DwgBitWriter& h = w.merged.handles();
    // The fields carry no tags and are read by position and width, so no write to either stream
    // may be moved or dropped. Data and handles are separate streams; the order counts within
    // each.
    m.write_2bits(0);
    h.write_handle(4, 0);
    m.write_bit_long(0);
    m.write_bit(true);
    m.write_bit(false);
    // Color, linetype scale and the fields below come from the text's own common data, as
    // MText::make() and the stored part left it; the attribute's common data is not passed in.
    m.write_en_color_with_book(t.common.color, t.common.transparency, false);
    m.write_bit_double(t.common.linetype_scale);
    m.write_2bits(0);
    m.write_2bits(0);
    m.write_byte(t.common.shadow_flags);
    m.write_2bits(0);
    m.write_bit(false);
    m.write_bit(false);
    m.write_bit(false);
    m.write_bit_short(t.common.invisible ? 1 : 0);
    m.write_byte(t.common.line_weight.to_dwg_index());
    const Layer* layer = w.document->layers.get(t.common.layer);
    // Code 5 is a hard pointer. A layer name missing from the table is written as the null handle,
    // which keeps the number of handles the same.
    h.write_handle(5, layer ? layer->handle.value : 0);
    write_mtext_fields(w, t, true);
}

// A non-null prompt makes the record an ATTDEF, even if the prompt is empty. The common data is
// passed apart from the fields because write_insert hands in a copy with another handle and owner.
// Registering is left to the caller.
void write_attribute_record(DwgObjectWriter& w, const AttributeFields& a, const EntityCommon& common,
                            const std::string* prompt) {
    w.write_common_entity_data(prompt ? tc::kAttdef : tc::kAttrib, common);
    const TextEntityFields f{a.insertion_point, a.alignment_point,    a.normal,
                             a.value,           a.generation_flags,   a.horizontal_alignment,
                             a.oblique_angle,   a.rotation,           a.height,
                             a.width_factor,    a.vertical_alignment, 0.0};
    ent::AttributeData d;
    d.text = text_entity_data(f, text_style_handle(w, a.style));
    d.tag = a.tag;
    if (prompt) d.prompt = *prompt;
    // A single-line attribute gets 1 whatever its flag holds. A multi-line one gets at least 2: a
    // flag of 0 gives 2, a flag of 4 stays 4.
    d.attribute_type = a.mtext.allocated() || a.is_multiline ? std::max<std::uint8_t>(a.mtext_flag, 2) : 1;
    d.field_length = static_cast<std::int16_t>(a.field_length);
    d.flags = a.flags.to_bits();
    d.lock_position = a.lock_position != 0;
    // The embedded text is made from the attribute; nothing follows it.
    auto embedded = [&](record_walk::Writing& io, ent::AttributeData&) {
        write_embedded_attribute_mtext(w, a);
        io.w.main().write_bit_short(0);
    };
    record_walk::Writing io{w.merged, w.version, w.dxf_version};
    if (prompt)
        entity_walk::definition_fields(io, d, embedded);
    else
        entity_walk::attribute_fields(io, d, embedded);
}

DxfResult<void> write_attribute_entity(DwgObjectWriter& w, const AttributeEntity& a) {
    write_attribute_record(w, a, a.common, nullptr);
    return w.register_object(a.common.handle);
}

DxfResult<void> write_attribute_definition(DwgObjectWriter& w, const AttributeDefinition& a) {
    write_attribute_record(w, a, a.common, &a.prompt);
    return w.register_object(a.common.handle);
}

DxfResult<void> write_insert(DwgObjectWriter& w, const Insert& insert) {
    const bool multiple = insert.is_minsert();
    std::int16_t type = multiple ? 8 : 7;
    if (insert.view_rep_handle) type = w.class_number_or("ACDBVIEWREPBLOCKREFERENCE", 7);

    const bool has_attributes = !insert.attributes.empty();
    // The INSERT record refers to its attributes and sequence end, so their handles must be
    // settled before it is written. Null ones get new handles, and owned[i] belongs to
    // insert.attributes[i] from here on.
    std::vector<Handle> owned;
    Handle seqend{};
    if (has_attributes) {
        owned.reserve(insert.attributes.size());
        for (const AttributeEntity& a : insert.attributes)
            owned.push_back(a.common.handle.is_null() ? w.take_handle() : a.common.handle);
        seqend = insert.seqend.handle.value_or(Handle{});
        if (seqend.is_null()) seqend = w.take_handle();
    }

    w.write_common_entity_data(type, insert.common);
    DwgBitWriter& h = w.merged.handles();
    // An unknown block name is written as the null handle.
    const BlockRecord* block = w.document->block_records.get(insert.block_name);
    ent::MInsertData d;
    d.insert = {p3(insert.insertion_point), insert.x_scale,    insert.y_scale,
                insert.z_scale,             insert.rotation,   p3(insert.normal),
                Handle(block ? block->handle.value : 0),     has_attributes,
                static_cast<std::int32_t>(owned.size())};
    record_walk::Writing io{w.merged, w.version, w.dxf_version};
    entity_walk::walk(io, d.insert);
    // Goes straight into the handle stream, after the handles of the walk and before those of the
    // attributes; its place there must be kept.
    if (insert.view_rep_handle) h.write_handle(4, insert.view_rep_handle->value);
    if (multiple) {
        // Counts below 2, zero and negative ones included, are written as 1, so 0 columns by 3
        // rows becomes 1 by 3.
        d.column_count = static_cast<std::int16_t>(insert.column_count < 2 ? 1 : insert.column_count);
        d.row_count = static_cast<std::int16_t>(insert.row_count < 2 ? 1 : insert.row_count);
        d.column_spacing = insert.column_spacing;
        d.row_spacing = insert.row_spacing;
        entity_walk::grid_fields(io, d);
    }
    if (has_attributes) {
        // Up to AC15 the record names just the first and last attribute, and the links between the
        // attributes lead through the rest; later versions list each one. Three attributes give
        // two handles in the old form and three in the new, and a single attribute is named twice
        // in the old form.
        if (w.version <= DwgVersion::AC15) {
            h.write_handle(4, owned.front().value);
            h.write_handle(4, owned.back().value);
        } else {
            for (Handle a : owned) h.write_handle(3, a.value);
        }
        h.write_handle(3, seqend.value);
    }
    // The attributes are written through the same merged streams, so the INSERT has to be
    // registered before the first of them starts.
    if (auto done = w.register_object(insert.common.handle); !done) return done;
    if (!has_attributes) return {};

    const std::optional<Handle> saved_previous = w.previous_entity, saved_next = w.next_entity;
    for (std::size_t i = 0; i < owned.size(); ++i) {
        const AttributeEntity& a = insert.attributes[i];
        // An attribute without a handle was given a new one above, so its extension dictionary
        // must name that handle as owner.
        if (const auto& dictionary = a.common.xdictionary_handle(); dictionary && !dictionary->is_null())
            w.owner_overrides.insert_or_assign(*dictionary, owned[i]);
        // Links the attributes to one another: of three, the first has no previous, the second
        // points to both others, and the last has no next.
        w.previous_entity = i > 0 ? std::optional<Handle>(owned[i - 1]) : std::nullopt;
        w.next_entity = i + 1 < owned.size() ? std::optional<Handle>(owned[i + 1]) : std::nullopt;
        // Works on a copy, so the model stays as it is; the record gets the settled handle and the
        // INSERT as owner, whatever the attribute itself holds.
        EntityCommon common = a.common;
        common.handle = owned[i];
        common.owner_handle = insert.common.handle;
        write_attribute_record(w, a, common, nullptr);
        if (auto done = w.register_object(owned[i]); !done) return done;
    }
    // The result is kept until the INSERT's own links are back in place, so they are restored even
    // when the sequence end fails.
    auto done = write_owned_seqend(w, insert.common, seqend, &insert.seqend.xdata);
    w.previous_entity = saved_previous;
    w.next_entity = saved_next;
    return done;
}

}  // namespace plotwerk::io::dwg
