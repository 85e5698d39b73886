// ACAD_PROXY_OBJECT: an object of a class the writing application did not
// know, kept as its groups (for writing back), its binary data (object data
// then the second payload, as the DWG side keeps them) and the objects it
// refers to, each with the kind of reference its group tells.

#include <memory>

#include "plotwerk/document.hpp"
#include "plotwerk/dxf_code.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"
#include "plotwerk/objects/proxy_fields.hpp"

namespace plotwerk::io::dxf::reader {

DxfResult<ProxyObject> read_proxy_object_dxf(DxfStreamReader& stream) {
    ProxyObject o;
    std::string open_group;
    bool owner_taken = false;
    bool in_xdata = false;
    auto read = tables::read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        // The section loop keeps the extended data.
        in_xdata = p.code >= 1000 && (in_xdata || p.code == 1001);
        if (in_xdata) return {};
        const bool outside = open_group.empty();
        // A reference of the proxy's data, of the kind its group tells.
        auto reference = [&] { o.references.push_back({parse_dxf_handle(p.value), *reference_kind_of_group(p.code)}); };
        switch (p.code) {
        case 5:
            if (o.handle.is_null()) {
                o.handle = parse_dxf_handle(p.value);
                return {};
            }
            break;
        case 102:
            if (p.value == "}") open_group.clear();
            else open_group = p.value;
            break;
        case 330:
            if (open_group == "{ACAD_REACTORS") {
                o.reactors.push_back(parse_dxf_handle(p.value));
            } else if (outside && !owner_taken) {
                o.owner_handle = parse_dxf_handle(p.value);
                owner_taken = true;
                return {};
            } else if (outside) {
                reference();
            }
            break;
        case 360:
            if (open_group == "{ACAD_XDICTIONARY") o.xdictionary_handle = parse_dxf_handle(p.value);
            else if (outside) reference();
            break;
        case 340:
        case 350:
            if (outside) reference();
            break;
        case 310: append_hex_bytes(o.data.payload, trim_white_space(p.value)); break;
        default: break;
        }
        o.data.pairs.emplace_back(p.code, std::move(p.value));
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return o;
}

DxfResult<ObjectType> read_proxy_or_registered_object(DxfStreamReader& stream) {
    namespace sp = objects::semantic_property;
    auto r = read_proxy_object_dxf(stream);
    if (!r) return std::unexpected(std::move(r.error()));
    ProxyObject& p = *r;
    const std::vector<std::uint8_t>& all = p.data.payload;
    const objects::ProxyPayloadSplit split = objects::proxy_record_fields(p.data.pairs).split(all.size());
    const sp::ProxyPayload data =
        sp::ProxyPayload::from_data({all.data(), split.string_from}, split.data_bits, true);
    if (auto envelope = sp::decode_registered_class_envelope(data)) {
        RegisteredClassObject o;
        o.handle = p.handle;
        o.owner_handle = p.owner_handle;
        o.reactors = std::move(p.reactors);
        o.xdictionary_handle = p.xdictionary_handle;
        o.data.class_name = std::move(envelope->dxf_name);
        o.data.payload = envelope->payload.data();
        o.references = std::move(p.references);
        o.registered_class_name = std::move(envelope->class_name);
        o.properties = std::move(envelope->properties);
        return ObjectType(std::move(o));
    }
    return ObjectType(std::move(p));
}

namespace {

// A group of a proxy record in either form its holder keeps it: an
// object's pair or an entity's.
DxfGroupView group_of(const std::pair<std::int32_t, std::string>& p) { return {p.first, p.second}; }
DxfGroupView group_of(const CodeTextPair& p) { return {p.code, p.value}; }
std::string& value_of(std::pair<std::int32_t, std::string>& p) { return p.second; }
std::string& value_of(CodeTextPair& p) { return p.value; }

// Gives the proxy whose groups these are the number the drawing gives the
// class at its 91's place among the file's CLASSES, where it differs. A 91
// that places no class of the file names none: where the drawing gives a
// class of its own that number it would name that one, so it is taken as
// 499, below the first place.
template <typename Pair>
void number_proxy_class(const CadDocument& doc, std::span<const std::string> file_classes, std::vector<Pair>& pairs) {
    objects::ProxyRecordFields fields;
    for (const Pair& p : pairs) fields.take(group_of(p));
    const std::optional<std::int32_t> id = fields.class_id;
    if (!id || *id < DxfClassCollection::kFirstClassNumber) return;
    const auto at = static_cast<std::size_t>(*id - DxfClassCollection::kFirstClassNumber);
    const std::string* name = at < file_classes.size() ? &file_classes[at] : nullptr;
    const DxfClass* c = name && !name->empty() ? doc.classes.get_by_name(*name) : nullptr;
    std::int32_t number = 0;
    if (c) number = c->class_number;
    else if (*id <= INT16_MAX && doc.classes.get_by_number(static_cast<std::int16_t>(*id))) number = 499;
    if (number == 0 || number == *id) return;
    for (Pair& p : pairs)
        if (group_of(p).code == 91) value_of(p) = std::to_string(number);
}

}  // namespace

void number_proxy_classes(CadDocument& doc, std::span<const std::string> file_classes) {
    if (file_classes.empty()) return;
    for (auto& [handle, object] : doc.objects)
        if (ProxyObject* p = object.get_if_mut<ProxyObject>()) number_proxy_class(doc, file_classes, p->data.pairs);
    // Proxy entities read from DXF keep their groups, their 91 among them.
    for (SharedEntity& slot : doc.entities_mut_keep_raw()) {
        const ExtendedEntity* x = slot->get_if<ExtendedEntity>();
        if (!x || x->data.variant != ExtendedEntityData::Variant::ProxyEntity || x->data.pairs.empty()) continue;
        if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
        number_proxy_class(doc, file_classes, slot->get_if_mut<ExtendedEntity>()->data.pairs);
    }
}

}  // namespace plotwerk::io::dxf::reader
