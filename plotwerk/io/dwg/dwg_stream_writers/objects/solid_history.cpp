// The bodies of the solid-history operations: the node part every one
// starts with, the primitive, Boolean, fillet and chamfer steps, the
// B-rep node with its modeler data, and the sweeps, lofts and revolves
// with the entities they embed.

#include <span>

#include "plotwerk/entities/acis/parser.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/dynamic_block_walk.hpp"
#include "plotwerk/io/dwg/embedded_entity.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg {
namespace {

using Op = SolidHistoryOperationKind;

struct Out : RecordFields {
    void matrix(const Matrix16& m) {
        for (double v : m) bd(v);
    }
};

// The operations whose fields after the base are all their walk's.
template <typename V>
constexpr bool walked = std::is_same_v<V, SolidHistoryBox> || std::is_same_v<V, SolidHistorySphere> ||
                        std::is_same_v<V, SolidHistoryCylinder> || std::is_same_v<V, SolidHistoryPyramid> ||
                        std::is_same_v<V, SolidHistoryTorus> || std::is_same_v<V, SolidHistoryBoolean> ||
                        std::is_same_v<V, SolidHistoryFillet> || std::is_same_v<V, SolidHistoryChamfer>;

// A part written by its walk, from a copy the walk may take as its own.
template <typename T>
void walk(DwgObjectWriter& w, const T& part) {
    T copy = part;
    record_walk::Writing io{w.merged, w.version, w.dxf_version};
    dynamic_block_walk::walk(io, copy);
}

// The expression as the history keeps it: an unset first value is -1,
// and an unset type code -9999 when there is no value.
BlockEvalExpression saved_eval(const BlockEvalExpression& e) {
    BlockEvalExpression s = e;
    if (s.first_long == 0) s.first_long = -1;
    if (s.value_code == 0 && std::holds_alternative<std::monostate>(s.value)) s.value_code = -9999;
    return s;
}

void write_solid_history_base(Out& o, const SolidHistoryNodeBase& base) {
    write_dynamic_eval(o.w, saved_eval(base.expression));
    o.bl(base.first_number);
    o.bl(base.second_number);
    o.matrix(base.transform);
    o.w.merged.write_cm_color(base.color);
    o.bl(base.third_number);
    o.w.merged.handles().write_handle(5, base.handle.value);
}

// An embedded entity: its type code, its length in bits and its body; an
// absent one (or one whose body cannot be encoded) as a zero type code.
void history_entity(Out& o, const std::optional<SolidHistoryEntity>& e) {
    EncodedEmbeddedEntity encoded;
    if (e) {
        EmbeddedBody body;
        if (e->entity) body = e->entity;
        else if (!e->bytes.empty()) body = RawEmbeddedEntity{e->type_code, e->bit_length, e->bytes};
        else body = ModelerOnlyEmbeddedEntity{e->type_code, e->acis ? *e->acis : AcisData{}};
        encoded = encode_embedded_entity(body, o.w.version, o.w.dxf_version);
    }
    if (encoded.type_code == 0 || encoded.bytes.empty()) return o.bl(0);
    o.bl(static_cast<std::int32_t>(encoded.type_code));
    o.count(encoded.bytes.size() * 8);
    o.w.merged.main().write_bytes(std::as_bytes(std::span(encoded.bytes)));
}

void history_entities(Out& o, const std::vector<SolidHistoryEntity>& list) {
    o.count(list.size());
    for (const SolidHistoryEntity& e : list) history_entity(o, e);
}

void brep(Out& o, const SolidHistoryBrep& b) {
    DwgObjectWriter& w = o.w;
    if (w.version < DwgVersion::AC21) {
        write_acis_data_impl(w, {}, b.acis, {}, {}, false);
        return;
    }
    std::vector<std::uint8_t> sab;
    if (b.acis.is_binary && !b.acis.sab.empty()) {
        sab = b.acis.sab_for_save();
    } else {
        const auto doc = acis::SatParser::parse(b.acis.sat);
        if (!doc) return o.b(true);
        sab = sab_from_sat(*doc, w.document->header.tdupdate);
    }
    o.b(false);
    o.b(false);
    w.merged.main().write_bit_short(2);
    w.merged.main().write_bytes(std::as_bytes(std::span(sab)));
}

void sweep(Out& o, const SolidHistorySweep& s) {
    DwgBitWriter& m = o.w.merged.main();
    write_solid_history_base(o, s.base);
    o.bl(s.first_number);
    o.bl(s.second_number);
    o.p3(s.first_point);
    for (double v : {s.first_real, s.second_real, s.third_real, s.fourth_real, s.fifth_real, s.sixth_real}) o.bd(v);
    o.b(s.first_flag);
    m.write_bit_short(s.first_byte);
    m.write_bit_short(s.second_byte);
    for (bool f : {s.second_flag, s.third_flag, s.fourth_flag, s.fifth_flag}) o.b(f);
    o.p3(s.second_point);
    o.b(s.sixth_flag);
    o.matrix(s.first_matrix);
    o.matrix(s.second_matrix);
    history_entity(o, s.first_entity);
    history_entity(o, s.second_entity);
}

}  // namespace

void write_solid_history_operation(DwgObjectWriter& w, const SolidHistoryOperation& op) {
    Out o{{w}};
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return;
            } else if constexpr (std::is_same_v<V, SolidHistorySweep>) {
                sweep(o, v);
            } else {
                write_solid_history_base(o, v.base);
                if constexpr (walked<V>) {
                    walk(w, v);
                } else if constexpr (std::is_same_v<V, SolidHistoryBrep>) {
                    brep(o, v);
                } else if constexpr (std::is_same_v<V, SolidHistoryLoft>) {
                    history_entities(o, v.first_entities);
                    history_entities(o, v.second_entities);
                    history_entity(o, v.entity);
                    walk(w, v.options);
                } else if constexpr (std::is_same_v<V, SolidHistoryRevolve>) {
                    walk(w, v);
                    history_entity(o, v.entity);
                }
            }
        },
        op.payload);
}

}  // namespace plotwerk::io::dwg
