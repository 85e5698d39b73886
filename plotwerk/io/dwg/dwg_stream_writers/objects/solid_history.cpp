// The bodies of the solid-history operations: the node part every one
// starts with, the primitive, Boolean, fillet and chamfer steps, the
// B-rep node with its modeler data, and the sweeps, lofts and revolves
// with the entities they embed.

#include <span>

#include "plotwerk/entities/acis/parser.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/embedded_entity.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg {
namespace {

using Op = SolidHistoryOperationKind;

// The record's fields, with the two list forms of the history nodes.
struct Out : RecordFields {
    void matrix(const Matrix16& m) {
        for (double v : m) bd(v);
    }
    template <typename T>
    void numbers(const std::vector<T>& list) {
        count(list.size());
        for (T v : list) {
            if constexpr (std::is_same_v<T, double>) bd(v);
            else bl(v);
        }
    }
};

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
                if constexpr (std::is_same_v<V, SolidHistoryBox>) {
                    o.bl(v.first_number), o.bl(v.second_number);
                    o.bd(v.first_real), o.bd(v.second_real), o.bd(v.third_real);
                } else if constexpr (std::is_same_v<V, SolidHistorySphere>) {
                    o.bl(v.first_number), o.bl(v.second_number);
                    o.bd(v.first_real);
                } else if constexpr (std::is_same_v<V, SolidHistoryCylinder>) {
                    o.bl(v.first_number), o.bl(v.second_number);
                    for (double r : {v.first_real, v.second_real, v.third_real, v.fourth_real}) o.bd(r);
                } else if constexpr (std::is_same_v<V, SolidHistoryPyramid>) {
                    o.bl(v.first_number), o.bl(v.second_number);
                    o.bd(v.first_real);
                    o.bl(v.third_number);
                    o.bd(v.second_real), o.bd(v.third_real);
                } else if constexpr (std::is_same_v<V, SolidHistoryTorus>) {
                    o.bl(v.first_number), o.bl(v.second_number);
                    o.bd(v.first_real), o.bd(v.second_real);
                } else if constexpr (std::is_same_v<V, SolidHistoryBoolean>) {
                    o.bl(v.first_number), o.bl(v.second_number);
                    w.merged.main().write_byte(v.byte_value);
                    o.bl(v.third_number), o.bl(v.fourth_number);
                } else if constexpr (std::is_same_v<V, SolidHistoryBrep>) {
                    brep(o, v);
                } else if constexpr (std::is_same_v<V, SolidHistoryFillet>) {
                    o.bl(v.first_number), o.bl(v.second_number), o.bl(v.third_number);
                    o.numbers(v.numbers);
                    o.numbers(v.first_reals);
                    o.numbers(v.second_reals);
                    o.numbers(v.third_reals);
                } else if constexpr (std::is_same_v<V, SolidHistoryChamfer>) {
                    o.bl(v.first_number), o.bl(v.second_number), o.bl(v.third_number);
                    o.bd(v.first_real), o.bd(v.second_real);
                    o.numbers(v.numbers);
                    o.bl(v.fourth_number);
                } else if constexpr (std::is_same_v<V, SolidHistoryLoft>) {
                    history_entities(o, v.first_entities);
                    history_entities(o, v.second_entities);
                    history_entity(o, v.entity);
                    const SolidHistoryLoftOptions& p = v.options;
                    for (double r : {p.first_real, p.second_real, p.third_real, p.fourth_real}) o.bd(r);
                    for (bool f : {p.first_flag, p.second_flag, p.third_flag, p.fourth_flag, p.fifth_flag,
                                   p.sixth_flag, p.seventh_flag, p.eighth_flag})
                        o.b(f);
                    o.bl(p.number);
                } else if constexpr (std::is_same_v<V, SolidHistoryRevolve>) {
                    o.bl(v.first_number), o.bl(v.second_number);
                    o.p3(v.first_point);
                    o.p3(v.second_point);
                    for (double r : {v.first_real, v.second_real, v.third_real, v.fourth_real, v.fifth_real,
                                     v.sixth_real})
                        o.bd(r);
                    o.b(v.first_flag), o.b(v.second_flag);
                    history_entity(o, v.entity);
                }
            }
        },
        op.payload);
}

}  // namespace plotwerk::io::dwg
