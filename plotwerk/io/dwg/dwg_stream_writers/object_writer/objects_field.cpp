// The field objects: one field with its code, evaluated value and the
// fields and objects it refers to, and the drawing's list of fields.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entity_encoders.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_field.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_dynamic_block.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_reencoded.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"

namespace plotwerk::io::dwg {

// Writes nothing when the drawing has no class number for FIELDLIST: 0 is the fallback asked for,
// and the return comes before any byte is written or the handle registered.
void write_field_list(DwgObjectWriter& w, const FieldList& list) {
    const std::int16_t type = w.class_number_or("FIELDLIST", 0);
    if (type == 0) return;
    w.write_common_non_entity_data(type, list.handle, list.owner_handle, {}, std::nullopt);
    RecordFields o{w};
    // The count and the loop below use the same vector, so the number announced always matches the
    // handles that follow.
    o.count(list.fields.size());
    o.b(list.flag != 0);
    // Handle code 4 is the DWG soft pointer: the list names its fields without owning them.
    for (Handle h : list.fields) o.h(4, h);
    (void)w.register_object(list.handle);
}

// Both paths of write_field_object end here. The common fields give just the handle, owner,
// reactors and dictionary; what the record says of the field itself comes from the FieldData.
void write_field_record(DwgObjectWriter& w, const ObjectCommonFields& c, const object_reader::FieldData& f) {
    const std::int16_t type = w.class_number_or("FIELD", 0);
    if (type == 0) return;
    w.write_common_non_entity_data(type, c.handle, c.owner_handle, c.reactors, c.xdictionary_handle);
    RecordFields o{w};
    const bool keep_general = w.version >= DwgVersion::AC21;
    o.t(f.evaluator_id);
    o.t(f.field_code);
    // Both counts stand ahead of the values, while the handles they announce are written after the
    // child values, child fields first.
    o.count(f.child_fields.size());
    o.count(f.objects.size());
    // From R2007 the value carries its format itself.
    if (w.version < DwgVersion::AC21) o.t(f.format.empty() ? f.value.format : f.format);
    // The order inside the braces is the order in the record; swapping two entries would still
    // write a well-formed record with wrong meanings.
    for (std::int32_t v : {f.evaluation_option_flags, f.filing_option_flags, f.field_state_flags,
                           f.evaluation_status_flags, f.evaluation_error_code})
        o.bl(v);
    o.t(f.evaluation_error_message);
    write_cell_value(w, f.value, keep_general);
    o.t(f.value_string);
    o.bl(f.value_string_length);
    o.count(f.child_values.size());
    for (const object_reader::FieldChildValue& v : f.child_values) {
        o.t(v.key);
        write_cell_value(w, v.value, keep_general);
    }
    // Child fields go out as hard owners (code 3) and other objects as hard pointers (code 5).
    for (Handle h : f.child_fields) o.h(3, h);
    for (Handle h : f.objects) o.h(5, h);
    (void)w.register_object(c.handle);
}

// Takes the values from the record as read when the object is found, its record is given back and
// the body is FieldData; if one of these fails, it builds them anew.
void write_field_object(DwgObjectWriter& w, const Field& f) {
    // A field read from DWG and unchanged keeps every value of its record.
    if (const ObjectType* o = w.document->objects.find(f.handle))
        if (auto read = record_as_read(w, *o, "FIELD"))
            if (const auto* values = std::get_if<object_reader::FieldData>(&read->body))
                return write_field_record(w, f, *values);
    // Otherwise its values are those its kept groups give.
    object_reader::FieldData d;
    // These four come from the field itself, so they are written even when the kept groups do not
    // decode; the other values then stay at the defaults of FieldData.
    d.evaluator_id = f.evaluator_id;
    d.field_code = f.field_code;
    d.child_fields = f.child_fields;
    d.objects = f.objects;
    if (dxf::reader::field_groups_decode(f)) {
        dxf::reader::FieldValues v = dxf::reader::field_values_of(f, dxf::reader::field_groups_version(f));
        d.format = std::move(v.format_text);
        d.evaluation_option_flags = v.evaluation_options;
        d.filing_option_flags = v.filing_options;
        d.field_state_flags = v.state;
        d.evaluation_status_flags = v.evaluation_status;
        d.evaluation_error_code = v.error_code;
        d.evaluation_error_message = std::move(v.error_message);
        // The value must be moved in before its format is tested, or the move would overwrite the
        // format filled in below.
        d.value = std::move(v.value);
        // From R2007 the format lives in the value only.
        if (d.value.format.empty()) d.value.format = d.format;
        // The names cross here: format_text became the format above, while format_string is the
        // value string and brings its own length.
        d.value_string = std::move(v.format_string);
        d.value_string_length = v.format_string_length;
        for (auto& [key, value] : v.data_set) d.child_values.push_back({std::move(key), std::move(value)});
    }
    write_field_record(w, f, d);
}

}  // namespace plotwerk::io::dwg
