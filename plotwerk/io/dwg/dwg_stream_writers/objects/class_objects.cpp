#include "plotwerk/io/dwg/dwg_stream_writers/objects/class_objects.hpp"

#include "plotwerk/io/dwg/class_object_walk.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/reencoded.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace c = object_reader::class_object;

using Out = RecordFields;

void vba_project(Out& o, const c::VbaProject& p) {
    const std::vector<std::uint8_t> bytes = p.payload.encode();
    o.count(bytes.size());
    o.w.merged.main().write_bytes(std::as_bytes(std::span(bytes)));
}

}  // namespace

std::int16_t class_object_type_code(const DwgObjectWriter& w, const object_reader::ClassObjectData& data,
                                    std::string_view read_name) {
    if (std::holds_alternative<c::VbaProject>(data)) return w.version >= DwgVersion::AC15 ? 81 : 0;
    if (!read_name.empty())
        if (const std::int16_t n = w.class_number_or(read_name, 0); n != 0) return n;
    return w.class_number_or(c::class_object_dxf_name(data), 0);
}

void write_class_object(DwgObjectWriter& w, const ObjectCommonFields& common,
                        const object_reader::ClassObjectData& data, std::string_view read_name) {
    const std::int16_t type = class_object_type_code(w, data, read_name);
    if (type == 0) return;
    // A view representation names its owner relative to its own handle.
    NonEntityOptions options;
    options.owner_relative = std::holds_alternative<c::ViewRep>(data);
    w.write_common_non_entity_data(type, common.handle, common.owner_handle, common.reactors,
                                   common.xdictionary_handle, options);
    Out o{{w}};
    if (const auto* p = std::get_if<c::VbaProject>(&data)) vba_project(o, *p);
    else if (std::holds_alternative<c::CsacDocumentOptions>(data)) o.bs(kept_class_version(w, common.handle));
    else {
        class_object_walk::Writing io{w.merged, w.version, w.dxf_version};
        (void)class_object_walk::walk_body(io, data);
    }
    (void)w.register_object(common.handle);
}

}  // namespace plotwerk::io::dwg
