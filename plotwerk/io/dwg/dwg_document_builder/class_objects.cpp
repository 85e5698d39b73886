// Pass 2, objects known only by their class: proxy objects, registered
// payloads, object context data and geographic data (with the DXF groups of
// their values), class-backed objects (with their decoded
// value and its DXF groups), data objects (with the DXF groups of their
// decoded values, their record kept), architectural objects and the
// unknown objects that keep their record as read. The associative network
// goes to its own family first; DGN line styles are built like the
// class-backed objects. The class objects without a body decoder are kept
// as unknown objects with their record.

#include <cstring>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_document_builder/record_dispatch.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/record_helpers.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/proxy.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/context_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/data_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/dgn_line_styles.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/fields.hpp"
#include "plotwerk/io/dwg/proxy_walk.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/geodata_groups.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

namespace sp = objects::semantic_property;
namespace dgn = object_reader::dgn_linestyle;

std::vector<std::uint8_t> record_bytes(const DwgMergedReader& r) {
    const auto bytes = r.main().bytes();
    std::vector<std::uint8_t> out(bytes.size());
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

constexpr std::string_view kRegisteredPayloadNames[] = {"NPOCOLLECTION",
                                                        "MCDBCONTAINER2",
                                                        "XREFPANELOBJECT",
                                                        "EXACXREFPANELOBJECT",
                                                        "ACAD_PROXY_OBJECT_WRAPPER",
                                                        "AEC_REFEDIT_STATUS_TRACKER"};

// Object context data with its values, their groups laid out for a DXF
// file (a hatch context keeps its hatch typed as well); a class without a
// decoder gives nothing and goes to the fallback, which takes its first
// handle as the scale.
std::optional<ObjectContextData> read_context_data(const std::string& upper, const NonEntityCommonData& c, Handle h,
                                                   DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    namespace cd = object_reader::context_data;
    if (upper == "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS") {
        ObjectContextData o;
        set_object_common(o, h, c);
        o.class_name = upper;
        o.data.pairs = cd::read_multileader_context_groups(r, o, dwg, dxf);
        return o;
    }
    const std::optional<cd::Values> values = cd::read_context_values(r, upper, dwg, dxf);
    if (!values) return std::nullopt;
    ObjectContextData o;
    set_object_common(o, h, c);
    o.class_name = upper;
    o.is_default = values->is_default;
    o.scale_handle = values->scale;
    o.without_dictionary_flag = !values->holds_dictionary_flag;
    if (const auto* hatch = std::get_if<cd::Hatch>(&values->body)) o.hatch = hatch->context;
    o.data.pairs = cd::context_data_groups(*values, upper, c.reactors, c.xdictionary, dxf);
    return o;
}

}  // namespace

UnsupportedObject unknown_object(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& c,
                                 const DwgMergedReader& r) {
    UnsupportedObject u;
    u.handle = rec.handle;
    u.owner_handle = c.owner;
    u.type_name = unknown_object_type_name(*ctx.classes, rec.raw_type);
    u.raw_record = record_bytes(r);
    u.raw_handle_stream_bits = r.handle_stream_size;
    u.source_version = static_cast<std::uint8_t>(ctx.version);
    return u;
}

namespace {

// A record whose body decoder stopped part way: kept as read, so writing
// it back loses nothing, and noted, so the stop is never silent.
void keep_partly_read(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& c,
                      const DwgMergedReader& r, Pass2Chunk& chunk, std::string_view why) {
    UnsupportedObject u = unknown_object(ctx, rec, c, r);
    chunk.out.notices.push_back(
        {rec.handle,
         fmt::format("{} {:X} was read only in part ({}) and is kept as read", u.type_name, rec.handle.value, why),
         "object-partly-read"});
    chunk.out.objects.insert_or_assign(rec.handle, std::move(u));
}

}  // namespace

DataObject make_data_object(object_reader::DataObjectData data, Handle h, const NonEntityCommonData& c) {
    DataObject o;
    set_object_common(o, h, c);
    o.kind = static_cast<std::uint8_t>(data.index());
    o.data.class_name = std::string(object_reader::data_objects::data_object_dxf_name(data));
    if (auto* geometry = std::get_if<object_reader::data_objects::TableGeometry>(&data))
        o.table_geometry = std::move(*geometry);
    else
        o.data.pairs = object_reader::data_objects::data_object_groups(data, c.reactors, c.xdictionary);
    return o;
}

void file_class_object(const DecodeContext& ctx, object_reader::ClassObjectData body, std::string class_name, Handle h,
                       const NonEntityCommonData& c, Pass2Chunk& chunk) {
    // The drawing keeps a summary of its section view style; within a
    // chunk the last one read gives it.
    if (const auto* style = std::get_if<objects::class_object::SectionViewStyle>(&body))
        chunk.out.section_view_style = summary_of(*style);
    ClassObject o;
    set_object_common(o, h, c);
    o.data.class_name = std::move(class_name);
    o.data.pairs = object_reader::class_object::class_object_groups(body, c.reactors, c.xdictionary, ctx.version);
    o.value.mut() = std::move(body);
    chunk.out.objects.insert_or_assign(h, std::move(o));
}

void process_proxy_object(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& c,
                          DwgMergedReader& r, Pass2Chunk& chunk) {
    proxy_walk::ProxyHead head;
    proxy_walk::Reading io{r, ctx.reader->dwg_version(), ctx.version};
    proxy_walk::walk(io, head);
    object_reader::entities::ProxyPayloadData read =
        object_reader::entities::read_proxy_payload(r, rec.handle.value);
    if (auto envelope = sp::decode_registered_class_envelope(read.main)) {
        RegisteredClassObject o;
        set_object_common(o, rec.handle, c);
        o.data.class_name = std::move(envelope->dxf_name);
        o.data.payload = envelope->payload.data();
        o.references = std::move(read.references);
        o.registered_class_name = std::move(envelope->class_name);
        o.properties = std::move(envelope->properties);
        chunk.out.objects.insert_or_assign(rec.handle, std::move(o));
        return;
    }
    ProxyObject o;
    set_object_common(o, rec.handle, c);
    o.data.class_name = std::move(head.class_name);
    o.data.pairs = {{90, "499"},
                    {91, std::to_string(head.class_id)},
                    {95, std::to_string(head.format)},
                    {70, head.data_is_dxf ? "1" : "0"},
                    {93, std::to_string(read.main.bit_count)}};
    if (read.text.bit_count > 0) o.data.pairs.emplace_back(96, std::to_string(read.text.bit_count));
    o.data.payload = read.main.data();
    const std::vector<std::uint8_t> text = read.text.data();
    o.data.payload.insert(o.data.payload.end(), text.begin(), text.end());
    o.references = std::move(read.references);
    chunk.out.objects.insert_or_assign(rec.handle, std::move(o));
}

void process_geodata(const NonEntityCommonData& c, Handle h, DwgMergedReader& r, Pass2Chunk& chunk) {
    // Its groups go to a DXF file and give the values it is written back
    // from at another version.
    const object_reader::GeoDataData body = object_reader::objects::read_geodata(r);
    GeoData g;
    set_object_common(g, h, c);
    g.host_block = body.host_block;
    g.data.pairs = object_reader::objects::geodata_groups(body, c.reactors, c.xdictionary);
    // The version-1 values, also those no group holds, are the model's own.
    g.version1_point = body.third_point;
    g.version1_vector = body.scale_vector;
    g.civil_flags = {body.trailing_flags[0], body.trailing_flags[3]};
    chunk.out.objects.insert_or_assign(h, std::move(g));
}

void process_field(const DecodeContext& ctx, const NonEntityCommonData& c, Handle h, DwgMergedReader& r,
                   Pass2Chunk& chunk) {
    // The model's values and the groups a DXF file holds; its record, kept
    // too, gives every value when it is written back to DWG.
    object_reader::FieldData d = object_reader::field::read_field_object(r, ctx.reader->dwg_version());
    Field f;
    set_object_common(f, h, c);
    f.data.pairs = object_reader::field::field_groups(d, c.reactors, c.xdictionary, ctx.version);
    f.evaluator_id = std::move(d.evaluator_id);
    f.field_code = std::move(d.field_code);
    f.child_fields = std::move(d.child_fields);
    f.objects = std::move(d.objects);
    chunk.out.objects.insert_or_assign(h, std::move(f));
}

void process_field_list(const NonEntityCommonData& c, Handle h, DwgMergedReader& r, Pass2Chunk& chunk) {
    object_reader::FieldListData l = object_reader::field::read_field_list(r);
    chunk.out.objects.insert_or_assign(h, FieldList{h, c.owner, std::move(l.fields), static_cast<std::uint8_t>(l.flag)});
}

void process_class_object(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& c,
                          DwgMergedReader& r, Pass2Chunk& chunk) {
    const Handle h = rec.handle;
    const std::string* dxf = ctx.classes->dxf_name(rec.type);
    bool scale_from_first_handle = false;
    if (dxf) {
        if (process_associative_object(ctx, rec, c, r, *dxf, chunk)) return;
        const std::string upper = support::text::to_ascii_upper(*dxf);
        for (std::string_view n : kRegisteredPayloadNames)
            if (upper == n) {
                RegisteredPayload p = read_registered_payload(r, h);
                RegisteredClassObject o;
                set_object_common(o, h, c);
                o.data.class_name = *dxf;
                o.data.payload = p.payload.data();
                o.references = std::move(p.references);
                chunk.out.objects.insert_or_assign(h, std::move(o));
                return;
            }
        if (upper == "GEODATA") return process_geodata(c, h, r, chunk);
        if (upper == "FIELD" || upper == "ACDBFIELD") return process_field(ctx, c, h, r, chunk);
        if (upper == "FIELDLIST" || upper == "ACDBFIELDLIST") return process_field_list(c, h, r, chunk);
        const bool context = upper.find("OBJECTCONTEXTDATA") != std::string::npos ||
                             upper == "ACDB_HATCHSCALECONTEXTDATA_CLASS" || upper == "ACDB_HATCHVIEWCONTEXTDATA_CLASS";
        if (context) {
            if (auto o = read_context_data(upper, c, h, r, ctx.reader->dwg_version(), ctx.version)) {
                if (!o->scale_handle.is_null()) chunk.out.context_scales.insert_or_assign(h, o->scale_handle);
                chunk.out.objects.insert_or_assign(h, std::move(*o));
                return;
            }
            scale_from_first_handle = true;
        } else if (auto data = object_reader::data_objects::read_data_object_data(r, *dxf)) {
            // Its record, kept too, gives every value when it is written
            // back to DWG.
            chunk.out.objects.insert_or_assign(h, make_data_object(std::move(*data), h, c));
            return;
        } else if (process_dynamic_block_object(ctx, rec, c, r, *dxf, chunk)) {
            return;
        } else if (dgn::is_dgn_line_style_name(*dxf)) {
            if (auto body = dgn::read_dgn_line_style_data(r, upper)) {
                DgnLineStyleObject o;
                set_object_common(o, h, c);
                o.data.class_name = *dxf;
                o.data.pairs = dgn::dgn_line_style_groups(*body, c.reactors, c.xdictionary);
                o.value = std::move(*body);
                chunk.out.objects.insert_or_assign(h, std::move(o));
                return;
            }
            return keep_partly_read(ctx, rec, c, r, chunk, "a component of an unknown type");
        } else if (auto body = object_reader::class_object::read_class_object_data(r, *dxf, ctx.reader->dwg_version(),
                                                                                   ctx.version)) {
            // Its value goes to a DWG file of another version (the record
            // is copied at its own).
            file_class_object(ctx, std::move(*body), *dxf, h, c, chunk);
            return;
        } else if (object_reader::class_object::class_object_may_read_partly(*dxf)) {
            return keep_partly_read(ctx, rec, c, r, chunk, "cells that do not fit or a column of an unknown kind");
        }
    }
    if (scale_from_first_handle)
        if (const Handle scale(r.read_handle()); !scale.is_null()) chunk.out.context_scales.insert_or_assign(h, scale);
    UnsupportedObject u = unknown_object(ctx, rec, c, r);
    if (is_architecture_name(u.type_name)) {
        ArchObject a = ArchObject::make(u.type_name, h, c.owner);
        set_object_common(a, h, c);
        if (const std::string* cls = ctx.classes->class_name(rec.raw_type); cls && !cls->empty()) a.class_name = *cls;
        a.native_record = std::move(u.raw_record);
        a.handle_stream_bits = static_cast<std::uint64_t>(std::max<std::int64_t>(u.raw_handle_stream_bits, 0));
        a.native_version = u.source_version;
        chunk.out.objects.insert_or_assign(h, std::move(a));
        return;
    }
    ++chunk.undecoded[u.type_name];
    chunk.out.objects.insert_or_assign(h, std::move(u));
}

}  // namespace plotwerk::io::dwg::builder
