// The field objects: one field with its code, evaluated value and the
// fields and objects it refers to, and the drawing's list of fields.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/fields.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/reencoded.hpp"
#include "plotwerk/io/dwg/object_walk.hpp"
#include "plotwerk/io/dxf/reader/group_readers.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/table_content_reader.hpp"

namespace plotwerk::io::dwg {

void write_field_list(DwgObjectWriter& w, const FieldList& list) {
    const std::int16_t type = w.class_number_or("FIELDLIST", 0);
    if (type == 0) return;
    w.write_common_non_entity_data(type, list.handle, list.owner_handle, {}, std::nullopt);
    object_reader::FieldListData d{list.fields, list.flag != 0};
    object_walk::write_body(w.merged, w.version, w.dxf_version, d);
    (void)w.register_object(list.handle);
}

namespace {

// The extended data a field read from DXF keeps at the end of its groups.
ExtendedData kept_xdata(const Field& f) {
    const PreservedPairs& kept = f.data.pairs;
    const auto first = std::find_if(kept.begin(), kept.end(), [](const auto& p) { return p.first == 1001; });
    if (first == kept.end()) return {};
    const PreservedPairs run(first, kept.end());
    dxf::reader::PairListReader pairs(run);
    auto read = dxf::reader::read_extended_data(pairs);
    return read ? std::move(read->data) : ExtendedData{};
}

}  // namespace

void write_field_record(DwgObjectWriter& w, const ObjectCommonFields& c, const object_reader::FieldData& f,
                        const ExtendedData& xdata) {
    const std::int16_t type = w.class_number_or("FIELD", 0);
    if (type == 0) return;
    // The field's own extended data goes with the record; records whose
    // application is not registered give no block and are left out.
    NonEntityOptions options;
    for (const ExtendedDataRecord& r : xdata.records())
        if (std::optional<EedBlock> block = w.encode_xdata_record(r)) options.extra_blocks.push_back(std::move(*block));
    w.write_common_non_entity_data(type, c.handle, c.owner_handle, c.reactors, c.xdictionary_handle, options);
    const bool keep_general = w.version >= DwgVersion::AC21;
    object_reader::FieldData d = f;
    // From R2007 the value carries its format itself.
    if (d.format.empty()) d.format = f.value.format;
    object_walk::Writing io{w.merged, w.version, w.dxf_version};
    object_walk::walk(io, d, [&](const CellValue& v) { write_cell_value(w, v, keep_general); });
    (void)w.register_object(c.handle);
}

void write_field_object(DwgObjectWriter& w, const Field& f) {
    // A field read from DWG and unchanged keeps every value of its record.
    if (const ObjectType* o = w.document->objects.find(f.handle))
        if (auto read = record_as_read(w, *o, "FIELD"))
            if (const auto* values = std::get_if<object_reader::FieldData>(&read->body))
                return write_field_record(w, f, *values, kept_xdata(f));
    // Otherwise its values are those its kept groups give.
    object_reader::FieldData d;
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
        d.value = std::move(v.value);
        // From R2007 the format lives in the value only.
        if (d.value.format.empty()) d.value.format = d.format;
        d.value_string = std::move(v.format_string);
        d.value_string_length = v.format_string_length;
        for (auto& [key, value] : v.data_set) d.child_values.push_back({std::move(key), std::move(value)});
    }
    write_field_record(w, f, d, kept_xdata(f));
}

}  // namespace plotwerk::io::dwg
