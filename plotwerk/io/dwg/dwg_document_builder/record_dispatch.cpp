/*
 * Routes one record to the decoder of its kind. An entity goes whole to the entity branch, a table
 * code returns with nothing read, and the rest have their common data read and checked before an
 * object branch runs.
 */
#include "plotwerk/io/dwg/dwg_document_builder/record_dispatch.hpp"

#include "plotwerk/io/dwg/dwg_document_builder/record_helpers.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg::builder {

bool any_stream_error(const DwgMergedReader& r) {
    return r.main().has_error() || (r.text && r.text->has_error()) || (r.handles && r.handles->has_error());
}

bool is_entity_record(const ClassMaps& classes, std::int16_t type) {
    // Codes from 500 up are settled by the class map, so 500 is an entity only if the map lists
    // it; 499 goes by the fixed codes.
    if (type >= 500) return classes.entity_classes.contains(type);
    return type_code::is_entity_code(type);
}

void process_pass2_record(const DecodeContext& ctx, const RecordInput& rec, DwgMergedReader& r, Pass2Chunk& chunk) {
    if (is_entity_record(*ctx.classes, rec.type)) {
        process_entity_record(ctx, rec, r, chunk);
        return;
    }
    if (type_code::is_table_code(rec.type)) return;

    NonEntityCommonData c = read_common_non_entity_data(*ctx.reader, r, rec.type);
    if (c.common.handle != rec.handle) r.main().set_error("DWG object handle disagrees with handle map");
    // Also ends a handle mismatch, before the chunk is touched.
    if (any_stream_error(r)) return;

    Pass2Output& out = chunk.out;
    const Handle h = rec.handle;
    if (c.has_ds_binary_data) out.ds_binary.insert(h);
    if (!c.common.extended_data.empty()) out.raw_xdata.insert_or_assign(h, raw_extended_data(c.common.extended_data));
    if (c.xdictionary) out.xdictionaries.insert_or_assign(h, *c.xdictionary);

    // A code from 42 to 142 that the standard branch declines falls through to the class branch,
    // where 600 goes directly.
    if (rec.type == type_code::kProxyObject)
        process_proxy_object(ctx, rec, c, r, chunk);
    else if (!(rec.type >= 42 && rec.type <= 142 && process_standard_object(ctx, rec, c, r, chunk)))
        process_class_object(ctx, rec, c, r, chunk);
    // Filed once the object is made from it, so that the list read goes in
    // rather than a copy (a record that fails is undone whole either way).
    if (!c.reactors.empty()) out.reactors.emplace_back(h, std::move(c.reactors));
}

}  // namespace plotwerk::io::dwg::builder
