// The solid-history objects: the history record of a 3D solid and the
// nodes of its operation tree, some of them holding entities or modeler
// data of their own.

#include <memory>
#include <string>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/dynamic_block_walk.hpp"
#include "plotwerk/io/dwg/embedded_entity.hpp"

namespace plotwerk::io::dwg::object_reader::dynamic_block {
namespace {

using objects::read_3bd;
using objects::read_h;
using Op = SolidHistoryOperationKind;

// Each row pairs a class name with its operation kind. read_solid_history_data matches the whole
// name, so a new operation needs a row here and a case in its switch; without the case the record
// gives no data even though its base has been read.
constexpr std::pair<std::string_view, Op> kOperations[] = {
    {"ACSH_BOX_CLASS", Op::Box},           {"ACSH_WEDGE_CLASS", Op::Wedge},
    {"ACSH_SPHERE_CLASS", Op::Sphere},     {"ACSH_CYLINDER_CLASS", Op::Cylinder},
    {"ACSH_CONE_CLASS", Op::Cone},         {"ACSH_PYRAMID_CLASS", Op::Pyramid},
    {"ACSH_TORUS_CLASS", Op::Torus},       {"ACSH_BOOLEAN_CLASS", Op::Boolean},
    {"ACSH_BREP_CLASS", Op::Brep},         {"ACSH_FILLET_CLASS", Op::Fillet},
    {"ACSH_CHAMFER_CLASS", Op::Chamfer},   {"ACSH_SWEEP_CLASS", Op::Sweep},
    {"ACSH_EXTRUSION_CLASS", Op::Extrusion}, {"ACSH_LOFT_CLASS", Op::Loft},
    {"ACSH_REVOLVE_CLASS", Op::Revolve},
};

std::int32_t bl(DwgMergedReader& r) { return r.main().read_bit_long(); }
double bd(DwgMergedReader& r) { return r.main().read_bit_double(); }
bool b(DwgMergedReader& r) { return r.main().read_bit(); }

// The elements come in storage order, one bit double each, with no count in front.
Matrix16 read_matrix(DwgMergedReader& r) {
    Matrix16 out{};
    for (double& v : out) v = bd(r);
    return out;
}

// A BS kept as a byte: negative values give 0, values from 255 give 255.
std::uint8_t read_saturated_byte(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    // The two leading bits choose the form of the number: a raw short, an unsigned byte, zero, or
    // the fixed 256, which saturates to 255. A raw short of 300 also gives 255 and one of -5 gives
    // 0. Each case consumes just the bits of its form, so the next field stays aligned.
    switch (m.read_2bits()) {
    case 0: {
        const std::int16_t v = m.read_raw_short();
        return v < 0 ? 0 : v >= 255 ? 255 : static_cast<std::uint8_t>(v);
    }
    case 1: return m.read_byte();
    case 2: return 0;
    default: return 255;
    }
}

// An entity that comes back empty is left out, so the list can be shorter than its count; the
// others keep their stream order. The loop stops at the first reader error, however much of the
// count remains.
std::vector<SolidHistoryEntity> read_entities(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    std::vector<SolidHistoryEntity> out;
    for (std::int64_t i = 0, n = r.read_count(); i < n && !r.has_error(); ++i)
        if (auto e = read_history_entity(r, dwg, dxf)) out.push_back(std::move(*e));
    return out;
}

// These are the leading fields of each operation, in stream order. Their widths vary with the
// values, so leaving out or swapping one read would shift all that follows, including the
// operation's own fields.
SolidHistoryNodeBase read_node_base(DwgMergedReader& r) {
    SolidHistoryNodeBase base;
    base.expression = read_eval(r);
    base.first_number = bl(r);
    base.second_number = bl(r);
    base.transform = read_matrix(r);
    base.color = objects::read_cmc(r);
    base.third_number = bl(r);
    base.handle = read_h(r);
    return base;
}

// Missing modeler data becomes an empty AcisData, so the result still carries its type code and
// callers get an entity rather than nothing.
SolidHistoryEntity modeler_entity(std::uint32_t code, std::optional<AcisData> acis) {
    SolidHistoryEntity e;
    e.type_code = code;
    e.acis = acis ? std::move(*acis) : AcisData{};
    return e;
}

AcisData sab_acis(std::vector<std::uint8_t> bytes) {
    AcisData a;
    a.sab = std::move(bytes);
    a.is_binary = true;
    a.modeler_version = 2;
    return a;
}


// A body stored as SAB bytes right after the probe bits, or none with the
// reader back at the probe.
std::optional<SolidHistoryEntity> probe_sab_body(DwgMergedReader& r, std::uint32_t code) {
    DwgBitReader& m = r.main();
    // The reads from here on are tentative. The position is kept so that read_history_entity can
    // try its other layouts from the same bit.
    const std::int64_t probe = m.position_in_bits();
    // A clear bit announces modeler data, as in read_history_entity. The next bit is consumed
    // without being used, and the short after it must be 2, the version sab_acis also records; any
    // other value ends the probe.
    if (!m.read_bit()) {
        (void)m.read_bit();
        if (m.read_bit_short() == 2 && !r.has_error()) {
            // The block is tried only when at least 128 bits, or 16 bytes, remain in the main
            // stream, and it is given all of them as its limit.
            const std::int64_t bits = r.main_remaining_bits();
            if (bits >= 128)
                if (auto sab = entities::read_sab_block(r, bits)) {
                    // A region becomes a full entity holding the bytes, while the other codes keep
                    // the bytes as bare modeler data.
                    if (code == embedded_code::kRegion) {
                        Region region = Region::make();
                        region.acis_data = sab_acis(std::move(*sab));
                        SolidHistoryEntity e;
                        e.type_code = code;
                        e.entity = std::make_shared<const EntityType>(std::move(region));
                        return e;
                    }
                    return modeler_entity(code, sab_acis(std::move(*sab)));
                }
        }
    }
    // Each failed check ends up here: a set first bit, another version, too few bits or no
    // readable block.
    m.set_position_in_bits(probe);
    return std::nullopt;
}

AcisData acis_of(entities::AcisEntityData d) {
    AcisData a;
    a.sat = std::move(d.sat_text);
    a.sab = std::move(d.sab_bytes);
    a.is_binary = d.is_binary;
    a.modeler_version = d.is_binary ? 2 : 1;
    // Extra data is used only when neither the text nor the bytes gave anything. It is then
    // returned whole, with its own binary flag and version in place of those set above.
    if (a.empty() && d.extra_data) return std::move(*d.extra_data);
    return a;
}

// The kind travels beside the payload because the payload type alone does not settle it: a box and
// a wedge share one type, as do a cylinder and a cone.
template <typename T>
DynamicBlockData operation(Op kind, T payload) {
    return {DynamicBlockKind::SolidHistoryOperation, DynamicBlockPayload(SolidHistoryOperation{kind, std::move(payload)})};
}

// Family and version are taken from the main stream itself, so the walks do not need the versions
// passed to the reading functions.
record_walk::Reading reading(DwgMergedReader& r) { return {r, r.main().family(), r.main().version()}; }

// An operation whose fields after the base are its walk's.
template <typename T>
DynamicBlockData walked_operation(DwgMergedReader& r, Op kind, SolidHistoryNodeBase base) {
    // The base must already have been read, since the walk carries on at the bit after it.
    T o;
    o.base = std::move(base);
    record_walk::Reading io = reading(r);
    dynamic_block_walk::walk(io, o);
    return operation(kind, std::move(o));
}

}  // namespace

// One form of the body is kept: a decoded entity, raw bits or modeler data. Raw bytes keep their
// length in bits, because that length need not be a multiple of eight.
SolidHistoryEntity history_entity_from_body(std::uint32_t code, EmbeddedBody body) {
    SolidHistoryEntity e;
    e.type_code = code;
    if (auto* entity = std::get_if<EmbeddedEntity>(&body)) {
        e.entity = std::move(*entity);
    } else if (auto* raw = std::get_if<RawEmbeddedEntity>(&body)) {
        e.bit_length = raw->bit_length;
        e.bytes = std::move(raw->bytes);
    } else if (auto* modeler = std::get_if<ModelerOnlyEmbeddedEntity>(&body)) {
        e.acis = std::move(modeler->acis);
    }
    return e;
}

// The type code decides the layout. Zero means no entity and nothing more is read; some codes
// carry modeler data directly; the rest have a length in bits and then a body. The special layouts
// are tried first, and each failed try rewinds to the bit after the code.
std::optional<SolidHistoryEntity> read_history_entity(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    const auto code = static_cast<std::uint32_t>(bl(r));
    if (code == 0) return std::nullopt;
    // These two codes have no length field. A set bit means no data follows, and the entity is
    // still returned, with empty modeler data.
    if (code == 15 || code == 16) {
        std::optional<AcisData> data;
        if (!m.read_bit()) data = entities::read_extra_acis_data(r, false, 0);
        return modeler_entity(code, std::move(data));
    }
    if (code >= 37 && code <= 39)
        if (auto e = probe_sab_body(r, code)) return e;
    // A region gets a second try in the form used for codes 15 and 16, accepted only if the data
    // is binary. Otherwise the rewind also takes back the flag bit, so that the length is read
    // from its proper place.
    if (code == embedded_code::kRegion) {
        const std::int64_t at = m.position_in_bits();
        if (!m.read_bit())
            if (auto data = entities::read_extra_acis_data(r, false, 0); data && data->is_binary)
                return modeler_entity(code, std::move(data));
        m.set_position_in_bits(at);
    }
    // The length counts bits. It is tested for zero or less before the cast to unsigned, which
    // would turn a negative length into a huge one.
    const std::int64_t bits = r.checked_main_count(r.checked_count(bl(r)), 1);
    if (bits <= 0) return std::nullopt;
    auto body = read_embedded_entity_bits(r, code, static_cast<std::uint64_t>(bits), dwg, dxf);
    if (!body) return std::nullopt;
    return history_entity_from_body(code, std::move(*body));
}

// Sweeps and extrusions share this layout. Its first and second numbers are read from the stream
// and are separate from those of the base, unlike in the brep and loft cases, which copy them.
SolidHistorySweep read_history_sweep(DwgMergedReader& r, SolidHistoryNodeBase base, DwgVersion dwg, DxfVersion dxf) {
    SolidHistorySweep s;
    s.base = std::move(base);
    s.first_number = bl(r);
    s.second_number = bl(r);
    s.first_point = read_3bd(r.main());
    for (double* v : {&s.first_real, &s.second_real, &s.third_real, &s.fourth_real, &s.fifth_real, &s.sixth_real})
        *v = bd(r);
    s.first_flag = b(r);
    s.first_byte = read_saturated_byte(r);
    s.second_byte = read_saturated_byte(r);
    for (bool* f : {&s.second_flag, &s.third_flag, &s.fourth_flag, &s.fifth_flag}) *f = b(r);
    s.second_point = read_3bd(r.main());
    s.sixth_flag = b(r);
    s.first_matrix = read_matrix(r);
    s.second_matrix = read_matrix(r);
    // Either entity may be absent, but its type code is still read, so the second follows the
    // first correctly.
    s.first_entity = read_history_entity(r, dwg, dxf);
    s.second_entity = read_history_entity(r, dwg, dxf);
    return s;
}

// An unknown class name returns nothing before any bit is read. The history record has no node
// base and is finished by its walk; every operation reads the base first and then its own fields.
std::optional<DynamicBlockData> read_solid_history_data(DwgMergedReader& r, std::string_view class_name,
                                                        DwgVersion dwg, DxfVersion dxf) {
    if (class_name == "ACSH_HISTORY_CLASS") {
        SolidHistory h;
        record_walk::Reading io = reading(r);
        dynamic_block_walk::walk(io, h, 0);
        return DynamicBlockData{DynamicBlockKind::SolidHistory, DynamicBlockPayload(h)};
    }
    Op kind = Op::None;
    for (const auto& [name, k] : kOperations)
        if (name.size() == class_name.size() && name == class_name) kind = k;
    if (kind == Op::None) return std::nullopt;

    SolidHistoryNodeBase base = read_node_base(r);
    switch (kind) {
    case Op::Box:
    case Op::Wedge: return walked_operation<SolidHistoryBox>(r, kind, std::move(base));
    case Op::Sphere: return walked_operation<SolidHistorySphere>(r, kind, std::move(base));
    case Op::Cylinder:
    case Op::Cone: return walked_operation<SolidHistoryCylinder>(r, kind, std::move(base));
    case Op::Pyramid: return walked_operation<SolidHistoryPyramid>(r, kind, std::move(base));
    case Op::Torus: return walked_operation<SolidHistoryTorus>(r, kind, std::move(base));
    case Op::Boolean: return walked_operation<SolidHistoryBoolean>(r, kind, std::move(base));
    case Op::Brep: {
        SolidHistoryBrep o;
        o.base = std::move(base);
        // Both numbers are copies of the base's; reading them from the stream would take bits
        // belonging to the modeler data.
        o.first_number = o.base.first_number, o.second_number = o.base.second_number;
        o.acis = acis_of(entities::read_history_acis_entity(r, dwg, dxf));
        return operation(kind, std::move(o));
    }
    case Op::Fillet: return walked_operation<SolidHistoryFillet>(r, kind, std::move(base));
    case Op::Chamfer: return walked_operation<SolidHistoryChamfer>(r, kind, std::move(base));
    case Op::Sweep:
    case Op::Extrusion: return operation(kind, read_history_sweep(r, std::move(base), dwg, dxf));
    case Op::Loft: {
        SolidHistoryLoft o;
        o.base = std::move(base);
        o.first_number = o.base.first_number, o.second_number = o.base.second_number;
        // Two counted lists come first, then a single optional entity, and the options last.
        o.first_entities = read_entities(r, dwg, dxf);
        o.second_entities = read_entities(r, dwg, dxf);
        o.entity = read_history_entity(r, dwg, dxf);
        record_walk::Reading io = reading(r);
        dynamic_block_walk::walk(io, o.options);
        return operation(kind, std::move(o));
    }
    case Op::Revolve: {
        SolidHistoryRevolve o;
        o.base = std::move(base);
        // Here the walked fields come before the entity, the reverse of the loft.
        record_walk::Reading io = reading(r);
        dynamic_block_walk::walk(io, o);
        o.entity = read_history_entity(r, dwg, dxf);
        return operation(kind, std::move(o));
    }
    case Op::None: break;
    }
    return std::nullopt;
}

}  // namespace plotwerk::io::dwg::object_reader::dynamic_block
