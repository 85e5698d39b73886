// Underlay definitions, field lists, and the objects that hold binary data
// a DXF file carries in a proxy record: proxy objects and registered-class
// objects without groups of their own.

#include <algorithm>

#include "plotwerk/io/dxf/writer/linked_object_head.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/objects/proxy_fields.hpp"
#include "plotwerk/objects/small_objects.hpp"

namespace plotwerk::io::dxf::writer {

namespace sp = objects::semantic_property;

DxfResult<void> SectionWriter::write_underlay_definition(const UnderlayDefinition& d) {
    static constexpr std::string_view kNames[] = {"PDFDEFINITION", "DWFDEFINITION", "DGNDEFINITION"};
    StickyWriter& w = w_;
    // The model keeps no owner: the dictionary that lists the definition.
    const Handle owner = plotwerk::objects::listing_dictionary(doc_.objects, d.handle);
    write_linked_object_head(*this, kNames[d.kind < 3 ? d.kind : 0], d.handle, owner, "AcDbUnderlayDefinition",
                             d.reactors, d.xdictionary_handle);
    w.write_string(1, d.file_path);
    w.write_string(2, d.item_name);
    if (d.not_loaded) {
        w.write_string(1001, "ACAD");
        w.write_string(1000, "NOLOAD");
    }
    return w.status();
}

DxfResult<void> SectionWriter::write_field_list(const FieldList& l) {
    StickyWriter& w = write_linked_object_head(*this, "FIELDLIST", l.handle, l.owner_handle, "AcDbIdSet");
    w.write_i32(90, static_cast<std::int32_t>(std::min<std::size_t>(l.fields.size(), INT32_MAX)));
    if (l.flag != 0) w.write_bool(290, true);
    for (Handle h : l.fields) w.write_handle(330, h);
    return w.write_string(100, "AcDbFieldList");
}

DxfResult<void> SectionWriter::write_proxy_object(const ProxyObject& p) {
    static constexpr std::string_view kName = "ACAD_PROXY_OBJECT";
    const ClassDataAsRead& d = p.data;
    const objects::ProxyRecordFields fields = objects::proxy_record_fields(d.pairs);
    // Its 91 counts its class's place among the CLASSES written (500 the
    // first): the place of the class it names, or of the one its number is
    // the drawing's number of. One read from DXF with data carries it among
    // its groups.
    if (std::ranges::any_of(d.pairs, [](const auto& g) { return g.first == 310; })) {
        const auto placed = placed_proxy_groups(kName, p.handle, false, d.class_name, fields.class_id, d.pairs);
        return write_unknown_object(kName, p.handle, p.owner_handle, placed ? &*placed : &d.pairs);
    }
    // Any other (read from DWG, or without data) is written from its
    // record's fields, its payload and its references.
    const objects::ProxyPayloadSplit split = fields.split(d.payload.size());
    const std::span<const std::uint8_t> all(d.payload);
    const sp::ProxyPayload data = sp::ProxyPayload::from_data(all.first(split.string_from), split.data_bits, true);
    const sp::ProxyPayload strings =
        sp::ProxyPayload::from_data(all.subspan(split.string_from), split.string_bits, true);
    ProxyBody body;
    body.proxy_class_id = 499;
    body.application_class_id = proxy_class_place(kName, p.handle, false, d.class_name, fields.class_id);
    body.object_version = fields.format() & 0xFFFF;
    body.maintenance_version = fields.format() >> 16;
    body.data_format = fields.data_is_dxf;
    body.entity_data = &data;
    body.string_data = &strings;
    body.references = p.references;
    write_stored_object_head(kName, p.handle, p.reactors, p.xdictionary_handle, p.owner_handle);
    w_.write_string(100, "AcDbProxyObject");
    return write_proxy_body_dxf(body);
}

DxfResult<void> SectionWriter::write_registered_class_object(const RegisteredClassObject& r) {
    if (!r.data.pairs.empty())
        return write_unknown_object(r.data.class_name, r.handle, r.owner_handle, &r.data.pairs);
    // Without groups its values travel in the library's envelope inside a
    // proxy record, which the reader turns back into this object.
    const std::vector<std::uint8_t>& bytes = r.data.payload;
    const sp::ProxyPayload inner = sp::ProxyPayload::from_data(
        bytes, static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), UINT32_MAX / 8) * 8), false);
    const sp::ProxyPayload envelope =
        sp::encode_registered_class_envelope(r.data.class_name, r.registered_class_name, r.properties, inner);
    ProxyBody body;
    body.proxy_class_id = 499;
    body.entity_data = &envelope;
    body.references = r.references;
    write_stored_object_head("ACAD_PROXY_OBJECT", r.handle, r.reactors, r.xdictionary_handle, r.owner_handle);
    w_.write_string(100, "AcDbProxyObject");
    return write_proxy_body_dxf(body);
}

}  // namespace plotwerk::io::dxf::writer
