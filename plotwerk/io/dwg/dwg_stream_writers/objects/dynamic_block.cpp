#include "plotwerk/io/dwg/dwg_stream_writers/objects/dynamic_block.hpp"

#include <type_traits>
#include <variant>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/kept.hpp"
#include "plotwerk/io/dwg/dynamic_block_walk.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace {

using K = DynamicBlockKind;

using Out = RecordFields;

// A part written by its walk, from a copy that the walk may bring in step
// with the record (a value of another type than its code's, counts that
// disagree with their lists).
template <typename T>
void write_part(DwgObjectWriter& w, const T& part) {
    T copy = part;
    record_walk::Writing io{w.merged, w.version, w.dxf_version};
    dynamic_block_walk::walk(io, copy);
}

// Integers travel as BS under the 16-bit group codes and as BL otherwise.
bool is_short_code(std::int32_t code) {
    return (code >= 170 && code <= 179) || (code >= 270 && code <= 279) || (code >= 370 && code <= 389);
}

void properties_table(Out& o, const BlockPropertiesTable& t) {
    write_dynamic_one_point(o.w, t.one_point_parameter);
    for (const BlockPropertiesTableField& f : t.fields)
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>) o.t(v);
                else if constexpr (std::is_same_v<V, bool>) o.b(v);
                else if constexpr (std::is_same_v<V, std::int64_t>) {
                    if (is_short_code(f.code)) o.bs(support::saturating_cast<std::int16_t>(v));
                    else o.bl(support::saturating_cast<std::int32_t>(v));
                } else if constexpr (std::is_same_v<V, double>) o.bd(v);
                else if constexpr (std::is_same_v<V, Handle>) o.h(5, v);
                // Binary values have no place in the record.
            },
            f.value);
}

// The history's node reference owns an evaluation graph and only points
// at anything else.
std::uint8_t history_reference_code(const DwgObjectWriter& w, Handle target) {
    if (const ObjectType* o = w.document->objects.find(target))
        if (const DynamicBlockObject* d = o->get_if<DynamicBlockObject>(); d && d->value.get().kind == K::EvaluationGraph)
            return 3;
    return 4;
}

template <typename T>
const T& payload_or_default(const DynamicBlockData& d) {
    static const T kDefault{};
    const T* p = std::get_if<T>(&d.payload);
    return p ? *p : kDefault;
}

void body(Out& o, const DynamicBlockData& d) {
    DwgObjectWriter& w = o.w;
    switch (d.kind) {
    case K::None: return;
    case K::PropertiesTable: return properties_table(o, payload_or_default<BlockPropertiesTable>(d));
    case K::SolidHistory: {
        SolidHistory copy = payload_or_default<SolidHistory>(d);
        record_walk::Writing io{w.merged, w.version, w.dxf_version};
        return dynamic_block_walk::walk(io, copy, history_reference_code(w, copy.handle));
    }
    case K::SolidHistoryOperation:
        return write_solid_history_operation(w, payload_or_default<SolidHistoryOperation>(d));
    default: {
        DynamicBlockData copy = d;
        record_walk::Writing io{w.merged, w.version, w.dxf_version};
        (void)dynamic_block_walk::walk_payload(io, copy);
        return;
    }
    }
}

bool is_block_representation(std::string_view class_name) {
    const std::string upper = support::text::to_ascii_upper(class_name);
    return upper == "ACDB_BLOCKREPRESENTATION_DATA" || upper == "BLOCKREPRESENTATION";
}

}  // namespace

void write_dynamic_eval_value(DwgObjectWriter& w, std::int16_t code, const BlockEvalValue& value) {
    BlockEvalValue copy = value;
    record_walk::Writing io{w.merged, w.version, w.dxf_version};
    dynamic_block_walk::eval_value(io, code, copy);
}

void write_dynamic_eval(DwgObjectWriter& w, const BlockEvalExpression& e) { write_part(w, e); }

void write_dynamic_element(DwgObjectWriter& w, const BlockElement& e) { write_part(w, e); }

void write_dynamic_parameter(DwgObjectWriter& w, const BlockParameter& p) { write_part(w, p); }

void write_dynamic_one_point(DwgObjectWriter& w, const BlockOnePointParameter& p) { write_part(w, p); }

void write_dynamic_two_point(DwgObjectWriter& w, const BlockTwoPointParameter& p) { write_part(w, p); }

void write_dynamic_value_set(DwgObjectWriter& w, const BlockParameterValueSet& v) { write_part(w, v); }

std::int16_t dynamic_block_type_code(const DwgObjectWriter& w, const DynamicBlockObject& object) {
    if (object.data.class_name.empty()) return 0;
    return w.class_number_or(object.data.class_name, 0);
}

void write_dynamic_block_body(DwgObjectWriter& w, const DynamicBlockData& data) {
    Out o{w};
    body(o, data);
}

void write_dynamic_block(DwgObjectWriter& w, const DynamicBlockObject& object) {
    const std::int16_t type = dynamic_block_type_code(w, object);
    if (type == 0) return;
    w.write_common_non_entity_data(type, object.handle, object.owner_handle, object.reactors,
                                   object.xdictionary_handle);
    Out o{w};
    const DynamicBlockData& value = object.value.get();
    if (value.kind == K::None && is_block_representation(object.data.class_name)) {
        // Read from a file, a block representation keeps its version and
        // block as groups.
        write_part(w, BlockRepresentationData{
                          support::saturating_cast<std::int16_t>(first_kept_integer(object.data.pairs, 70, 0)),
                          object.data.handles.empty() ? Handle{} : object.data.handles.front()});
    } else {
        body(o, value);
    }
    (void)w.register_object(object.handle);
}

void write_block_visibility_parameter(DwgObjectWriter& w, const BlockVisibilityParameter& p) {
    const std::int16_t type = w.class_number_or("BLOCKVISIBILITYPARAMETER", tc::kBlockVisibilityParameter);
    w.write_common_non_entity_data(type, p.handle, p.owner_handle, p.reactors, p.xdictionary_handle);
    write_part(w, p);
    (void)w.register_object(p.handle);
}

}  // namespace plotwerk::io::dwg
