/*
 * Writes the small data objects of a drawing: break data, cell style maps, id buffers, indexes,
 * layer indexes and table geometry, plus kinds that hold common data only. A DataObject first
 * becomes typed values, taken from its unchanged DWG record if there is one and from its groups
 * otherwise. Those values select the type code, and a code of 0 ends the write before anything is
 * put out. Then come the common data, the fields of the kind and the registration of the handle.
 * Break data has its common handles rewritten between the common data and its fields.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_reencoded.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/objects/data_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_dynamic_block.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace d = object_reader::data_objects;

// Break data keeps its owner relative to its own handle when the owner
// comes first (code 12, the difference), and a soft pointer otherwise;
// its reactors and extension dictionary follow as the common data chose
// them.
void write_break_data_handles(DwgObjectWriter& w, const ObjectCommonFields& c) {
    // The clear throws away the handles the common data has just put there so that they can be
    // written again in another form. This must therefore run after the common data and before the
    // body, whose own handles would be lost otherwise.
    DwgBitWriter& h = w.merged.handles();
    h.clear();
    Handle owner = c.owner_handle;
    // An override for this object replaces the owner it names itself, and it has to be applied
    // before the choice of code below, which compares the final owner with the object's handle.
    if (auto it = w.owner_overrides.find(c.handle); it != w.owner_overrides.end()) owner = it->second;
    // An object 0x52 owned by 0x50 writes code 12 with the value 2. An owner of 0x60 comes later
    // and is written whole with code 4, which also keeps the unsigned difference from wrapping.
    if (owner.value < c.handle.value) h.write_handle(12, c.handle.value - owner.value);
    else h.write_handle(4, owner.value);
    // The object's own reactors win, and the document's table is asked only when there are none.
    // No count is written here, so the list has to be the one the common data counted.
    const std::vector<Handle>* reactors = &c.reactors;
    if (reactors->empty())
        if (auto it = w.document->object_reactors.find(c.handle); it != w.document->object_reactors.end())
            reactors = &it->second;
    for (Handle r : *reactors) h.write_handle(4, r.value);
    std::optional<Handle> xdic = c.xdictionary_handle;
    // Only a dictionary that is looked up is tested for being writable. One the object names
    // itself is used as it is.
    if (!xdic) {
        xdic = w.extension_dictionary_handle(c.handle);
        if (xdic && !w.is_writable_object(*xdic)) xdic.reset();
    }
    // Before AC18 the dictionary's place is always filled, with a null handle if there is none.
    // From AC18 on a missing dictionary writes nothing.
    if (xdic) h.write_handle(3, xdic->value);
    else if (w.version < DwgVersion::AC18) h.write_handle(3, 0);
}

// The branch is chosen at compile time from the type held, so each branch may use members that
// only its own type has.
void body(DwgObjectWriter& w, const object_reader::DataObjectData& data) {
    RecordFields o{w};
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, d::BreakData>) {
                o.bs(v.flag_value);
                o.count(v.points.size());
                for (const object_reader::BreakPointReference& p : v.points) {
                    o.bs(p.first_short);
                    o.b(p.flag);
                    o.bl(p.first_number);
                    o.bs(p.second_short);
                    o.bl(p.second_number);
                    o.p3(p.first_point);
                    o.p3(p.second_point);
                    o.bs(p.third_short);
                }
                o.h(4, v.first_reference);
                o.h(4, v.second_reference);
            } else if constexpr (std::is_same_v<V, d::CellStyleMap>) {
                o.count(v.styles.size());
                // A style named "_TITLE" passes 32768 and the others 0. The test looks at
                // data.name only, while the name written falls back to the style's outer name when
                // data.name is empty.
                for (const NamedTableCellStyle& c : v.styles)
                    w.write_row_as_named_cell_style(c.style, c.data.name == "_TITLE" ? 32768 : 0, c.data.id,
                                                    c.data.class_id,
                                                    c.data.name.empty() ? std::string_view(c.name)
                                                                        : std::string_view(c.data.name));
            } else if constexpr (std::is_same_v<V, d::IdBuffer>) {
                o.rc(v.class_version);
                o.count(v.handles.size());
                for (Handle h : v.handles) o.h(4, h);
            } else if constexpr (std::is_same_v<V, d::Index>) {
                o.bl(v.timestamp_day);
                o.bl(v.timestamp_ms);
            } else if constexpr (std::is_same_v<V, d::LayerIndex>) {
                o.bl(v.timestamp_day);
                o.bl(v.timestamp_ms);
                o.count(v.entries.size());
                for (const object_reader::LayerIndexEntry& e : v.entries) {
                    o.bl(e.count);
                    o.t(e.layer_name);
                    o.h(5, e.handle);
                }
            } else if constexpr (std::is_same_v<V, d::TableGeometry>) {
                o.bl(v.rows);
                o.bl(v.columns);
                // The cell count is a field of its own, taken from the list and not from rows
                // times columns.
                o.count(v.cells.size());
                for (const object_reader::TableGeometryCell& c : v.cells) {
                    o.bl(c.flags);
                    o.bd(c.width);
                    o.bd(c.height);
                    o.h(4, c.handle);
                    o.count(c.contents.size());
                    for (const object_reader::TableGeometryContent& t : c.contents) {
                        o.p3(t.first_point);
                        o.p3(t.second_point);
                        for (double x : {t.first_extent, t.second_extent, t.third_extent, t.fourth_extent}) o.bd(x);
                        o.bl(t.flags);
                    }
                }
            }
            // The other kinds hold the common data only.
        },
        data);
}

}  // namespace

// Two kinds have fixed type codes. The others use the number of their class in this drawing, and 0
// stands for a class that has none, which write_data_object takes as a reason to skip the object.
std::int16_t data_object_type_code(const DwgObjectWriter& w, const object_reader::DataObjectData& data) {
    if (std::holds_alternative<d::Dummy>(data)) return 75;
    if (std::holds_alternative<d::LongTransaction>(data)) return 76;
    return w.class_number_or(d::data_object_dxf_name(data), 0);
}

void write_data_object(DwgObjectWriter& w, const ObjectCommonFields& c, const object_reader::DataObjectData& data) {
    const std::int16_t type = data_object_type_code(w, data);
    // The test comes before the first write, so a skipped object leaves no partial record and its
    // handle is not registered.
    if (type == 0) return;
    w.write_common_non_entity_data(type, c.handle, c.owner_handle, c.reactors, c.xdictionary_handle);
    if (std::holds_alternative<d::BreakData>(data)) write_break_data_handles(w, c);
    body(w, data);
    (void)w.register_object(c.handle);
}

// The record as read is tried first. If the object is not in the document's table, has no such
// record, or the record holds another sort of body, the values are built from the groups instead.
std::optional<object_reader::DataObjectData> data_object_values(const DwgObjectWriter& w, const DataObject& object) {
    // One read from DWG and unchanged keeps every value of its record.
    if (const ObjectType* o = w.document->objects.find(object.handle))
        if (auto read = record_as_read(w, *o, object.data.class_name))
            if (auto* values = std::get_if<object_reader::DataObjectData>(&read->body)) return std::move(*values);
    return d::data_object_from_groups(object);
}

// The object itself supplies the common fields. If no values can be made from it, nothing is
// written.
void write_data_object(DwgObjectWriter& w, const DataObject& object) {
    if (auto values = data_object_values(w, object)) write_data_object(w, object, *values);
}

}  // namespace plotwerk::io::dwg
