#include "plotwerk/io/dwg/dwg_stream_writers/objects/data_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/reencoded.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/objects/data_objects.hpp"
#include "plotwerk/io/dwg/data_object_walk.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace d = object_reader::data_objects;

// Break data keeps its owner relative to its own handle when the owner
// comes first (code 12, the difference), and a soft pointer otherwise;
// its reactors and extension dictionary follow as the common data chose
// them.
void write_break_data_handles(DwgObjectWriter& w, const ObjectCommonFields& c) {
    DwgBitWriter& h = w.merged.handles();
    h.clear();
    Handle owner = c.owner_handle;
    if (auto it = w.owner_overrides.find(c.handle); it != w.owner_overrides.end()) owner = it->second;
    if (owner.value < c.handle.value) h.write_handle(12, c.handle.value - owner.value);
    else h.write_handle(4, owner.value);
    const std::vector<Handle>* reactors = &c.reactors;
    if (reactors->empty())
        if (auto it = w.document->object_reactors.find(c.handle); it != w.document->object_reactors.end())
            reactors = &it->second;
    for (Handle r : *reactors) h.write_handle(4, r.value);
    std::optional<Handle> xdic = c.xdictionary_handle;
    if (!xdic) {
        xdic = w.extension_dictionary_handle(c.handle);
        if (xdic && !w.is_writable_object(*xdic)) xdic.reset();
    }
    if (xdic) h.write_handle(3, xdic->value);
    else if (w.version < DwgVersion::AC18) h.write_handle(3, 0);
}

void body(DwgObjectWriter& w, const object_reader::DataObjectData& data) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, d::CellStyleMap>) {
                RecordFields o{w};
                o.count(v.styles.size());
                for (const NamedTableCellStyle& c : v.styles) w.write_named_cell_style(c, true);
            } else if constexpr (requires(record_walk::Writing& io, V& x) { data_object_walk::walk(io, x); }) {
                V copy = v;
                record_walk::Writing io{w.merged, w.version, w.dxf_version};
                data_object_walk::walk(io, copy);
            }
            // The other kinds hold the common data only.
        },
        data);
}

}  // namespace

std::int16_t data_object_type_code(const DwgObjectWriter& w, const object_reader::DataObjectData& data) {
    if (std::holds_alternative<d::Dummy>(data)) return type_code::kDummy;
    if (std::holds_alternative<d::LongTransaction>(data)) return type_code::kLongTransaction;
    return w.class_number_or(d::data_object_dxf_name(data), 0);
}

void write_data_object(DwgObjectWriter& w, const ObjectCommonFields& c, const object_reader::DataObjectData& data) {
    const std::int16_t type = data_object_type_code(w, data);
    if (type == 0) return;
    w.write_common_non_entity_data(type, c.handle, c.owner_handle, c.reactors, c.xdictionary_handle);
    if (std::holds_alternative<d::BreakData>(data)) write_break_data_handles(w, c);
    body(w, data);
    (void)w.register_object(c.handle);
}

std::optional<object_reader::DataObjectData> data_object_values(const DwgObjectWriter& w, const DataObject& object) {
    // One read from DWG and unchanged keeps every value of its record.
    if (const ObjectType* o = w.document->objects.find(object.handle))
        if (auto read = record_as_read(w, *o, object.data.class_name))
            if (auto* values = std::get_if<object_reader::DataObjectData>(&read->body)) return std::move(*values);
    return d::data_object_from_groups(object);
}

void write_data_object(DwgObjectWriter& w, const DataObject& object) {
    if (auto values = data_object_values(w, object)) write_data_object(w, object, *values);
}

}  // namespace plotwerk::io::dwg
