// The solid-history objects: the history record and the nodes of a solid's
// operation tree, with the entities and modeler data some nodes carry.

#include <algorithm>
#include <limits>
#include <numbers>
#include <optional>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/entities/acis.hpp"
#include "plotwerk/io/dxf/reader/dynamic_block_reader.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

using Op = SolidHistoryOperationKind;

// The marker under which the part common to the operation nodes stands. The same code can mean
// something else under another marker, so lookups name both.
constexpr std::string_view kNode = "AcDbShHistoryNode";
constexpr std::string_view kSweep = "AcDbShSweepBase";

// An embedded body as its type code, length in bits and bytes. Nothing for
// a type code or a length of 0, or fewer bytes than the length needs;
// longer bytes are cut to it. The body is kept in its bits, which is how a
// history record keeps a body it does not decode.
std::optional<SolidHistoryEntity> embedded_body(std::uint32_t type_code, std::uint64_t bit_length,
                                                std::vector<std::uint8_t> bytes) {
    if (type_code == 0 || bit_length == 0) return std::nullopt;
    // 12 bits need 2 bytes: one full and one for the remaining 4 bits. Dividing first cannot
    // overflow, as adding 7 to a length near the 64-bit maximum would.
    const std::uint64_t needed = bit_length / 8 + (bit_length % 8 != 0 ? 1 : 0);
    if (bytes.size() < needed) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(needed));
    SolidHistoryEntity e;
    e.type_code = type_code;
    e.bit_length = bit_length;
    e.bytes = std::move(bytes);
    return e;
}

// SAT text in the character form DXF stores it in.
AcisData sat_of(std::string_view text, bool encoded) {
    AcisData a;
    // Plain text is taken as it stands, and encoded text is decoded first; the terminator comes
    // off either way, after the decoding.
    a.sat = AcisData::strip_sat_terminator(encoded ? AcisData::decode_sat_impl(text) : std::string(text));
    return a;
}

// Values outside a byte go to the nearest end, 300 to 255 and -5 to 0, where a plain cast would
// wrap 300 to 44.
std::uint8_t saturated_byte(std::int64_t v) noexcept {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
}

// Sixteen values of one code in file order, row by row; missing ones 0.
Matrix16 matrix_of(const std::vector<std::string_view>& values) {
    Matrix16 m{};
    // Stops at whichever is shorter: values past the sixteenth are ignored, and places without a
    // value keep the 0 they were made with.
    for (std::size_t k = 0; k < m.size() && k < values.size(); ++k)
        m[k] = parse_double_or_zero(values[k]);
    return m;
}

// An entity held as modeler data; its bit length and bytes are left as a new entity has them,
// unlike the result of embedded_body.
SolidHistoryEntity acis_entity(std::uint32_t type_code, AcisData acis) {
    SolidHistoryEntity e;
    e.type_code = type_code;
    e.acis = std::move(acis);
    return e;
}

template <typename T>
DynamicBlockData operation(Op kind, T payload) {
    return {DynamicBlockKind::SolidHistoryOperation,
            DynamicBlockPayload(SolidHistoryOperation{kind, std::move(payload)})};
}

// A node of the kind: its node part, then its groups under the marker.
template <typename T>
DynamicBlockData node(const DynamicDxfFields& f, Op kind, std::string_view marker) {
    T o = read_walked<T>(f, marker);
    // The common part is read on its own and put in after the walk, so it replaces whatever base
    // the walked groups left.
    o.base = dynamic_dxf_history_base(f);
    return operation(kind, std::move(o));
}

// Entities in records led by 93 (cross sections), 96 (guides) or 98 (the
// path), each with its length in bits (94, 97, 99) and its bytes (310).
void loft_entities(const DynamicDxfFields& f, SolidHistoryLoft& o) {
    struct Record {
        std::int32_t kind = 0;
        std::uint32_t type_code = 0;
        std::uint64_t bits = 0;
        std::vector<std::uint8_t> bytes;
    };
    // Records are gathered first and turned into entities after the loop, because a body can only
    // be checked once its length and all its 310 pieces are in.
    std::vector<Record> records;
    for (const auto& [code, value] : f.pairs("AcDbShLoft")) {
        switch (code) {
            case 93:
            case 96:
            case 98:
                // The leading code is kept as the record's kind and its value as the type code;
                // the kind decides below where the entity goes.
                records.push_back(
                    {code, static_cast<std::uint32_t>(parse_integer_or_zero<std::int32_t>(value)), 0, {}});
                break;
            case 94:
            case 97:
            case 99:
                // A length or a piece of bytes belongs to the record opened last, and is dropped
                // when none is open yet.
                if (!records.empty()) records.back().bits = parse_integer_or_zero<std::uint64_t>(value);
                break;
            case 310:
                if (!records.empty()) append_hex_bytes(records.back().bytes, value);
                break;
            default:
                break;
        }
    }
    for (Record& r : records) {
        // A record with type code 0, no length or too few bytes gives no entity, so the lists may
        // hold fewer entries than the file has records.
        auto e = embedded_body(r.type_code, r.bits, std::move(r.bytes));
        if (!e) continue;
        // Cross sections and guides add up in file order, while there is a single path: a later 98
        // with a usable body replaces an earlier one.
        if (r.kind == 93)
            o.first_entities.push_back(std::move(*e));
        else if (r.kind == 96)
            o.second_entities.push_back(std::move(*e));
        else
            o.entity = std::move(*e);
    }
}

SolidHistoryLoftOptions loft_options(const DynamicDxfFields& f) {
    constexpr std::string_view m = "AcDbShLoft";
    SolidHistoryLoftOptions p;
    // A missing 41 is taken to mean that the options are absent as a whole. Two of the reals then
    // become a quarter turn in radians and five flags are on; other option groups that may be
    // present are not looked at.
    if (!f.has(m, 41)) {
        p.first_real = p.second_real = std::numbers::pi / 2;
        p.second_flag = p.third_flag = p.fourth_flag = p.sixth_flag = p.eighth_flag = true;
        return p;
    }
    p.number = f.i32(m, 70);
    p.first_real = f.f64(m, 41), p.second_real = f.f64(m, 42), p.third_real = f.f64(m, 43);
    p.fourth_real = f.f64(m, 44);
    // The order of this array is the order of the codes from 290 to 297, so 292 sets the third
    // flag. Swapping two entries would swap their codes.
    bool* flags[] = {&p.first_flag, &p.second_flag, &p.third_flag,   &p.fourth_flag,
                     &p.fifth_flag, &p.sixth_flag,  &p.seventh_flag, &p.eighth_flag};
    for (std::int32_t i = 0; i < 8; ++i) *flags[i] = f.flag(m, 290 + i);
    return p;
}

SolidHistoryRevolve revolve(const DynamicDxfFields& f) {
    constexpr std::string_view m = "AcDbShRevolve";
    SolidHistoryRevolve o;
    o.base = dynamic_dxf_history_base(f);
    // 90 occurs twice under this marker: the first is the operation's number and the second the
    // length in bits of the embedded body.
    const auto numbers = f.values(m, 90);
    o.first_number = dynamic_integer_at<std::int32_t>(numbers, 0);
    DynamicGroupReader io{f, m};
    dynamic_block_groups::revolve_axis(io, o);
    dynamic_block_groups::revolve_angles(io, o);
    std::vector<std::uint8_t> bytes;
    // The body may be split over several 310 groups; they are joined in order before the length is
    // checked against them.
    for (std::string_view v : f.values(m, 310)) append_hex_bytes(bytes, v);
    o.entity = embedded_body(static_cast<std::uint32_t>(f.i32(m, 92)),
                             dynamic_integer_at<std::uint64_t>(numbers, 1), std::move(bytes));
    return o;
}

SolidHistoryBrep brep(const DynamicDxfFields& f) {
    // The SAT text stands under the modeler marker when the record has one, and otherwise under
    // the operation's own. The two numbers below come from the operation's marker in both cases.
    const std::string_view m = f.has_marker("AcDbModelerGeometry") ? "AcDbModelerGeometry" : "AcDbShBrep";
    SolidHistoryBrep o;
    o.base = dynamic_dxf_history_base(f);
    o.first_number = f.i32("AcDbShBrep", 90);
    o.second_number = f.i32("AcDbShBrep", 91);
    std::string text;
    for (std::string_view line : f.values(m, 1)) {
        text += line;
        text += '\n';
    }
    for (std::string_view more : f.values(m, 3)) text += more;
    // A 70 of 1 says that the text is in the encoded character form; with another value it is used
    // as it stands.
    o.acis = sat_of(text, f.i32(m, 70) == 1);
    return o;
}

}  // namespace

SolidHistoryNodeBase dynamic_dxf_history_base(const DynamicDxfFields& f) {
    SolidHistoryNodeBase b;
    // The transform comes in two layouts, told apart by a 41: sixteen codes from 40 to 55 with one
    // value each, or a single code 40 repeated for the sixteen values.
    if (f.has(kNode, 41)) {
        for (std::int32_t k = 0; k < 16; ++k) {
            const double v = f.f64(kNode, 40 + k);
            // From the place 10 on, the codes are 50 to 55, whose values are turned from degrees
            // into radians: a 50 of 90 is stored as half of pi. The repeated 40 layout needs no
            // such step.
            b.transform[static_cast<std::size_t>(k)] = k >= 10 ? v * std::numbers::pi / 180.0 : v;
        }
    } else {
        b.transform = matrix_of(f.values(kNode, 40));
    }
    // A true colour wins over the index colour in 62. Of several 420 groups the last counts, and
    // one that does not read gives black.
    if (f.has(kNode, 420)) {
        const std::uint32_t bits = true_color_bits(f.values(kNode, 420).back()).value_or(0);
        // The casts keep the low byte of each shift: bits of FF8000 in hexadecimal give red 255,
        // green 128 and blue 0.
        b.color = Color::rgb(static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 8),
                             static_cast<std::uint8_t>(bits));
    } else {
        b.color = Color::from_index(low_16_bits(f.i32(kNode, 62)));
    }
    b.expression = dynamic_dxf_eval(f);
    b.first_number = f.i32(kNode, 90);
    b.second_number = f.i32(kNode, 91);
    b.third_number = f.i32(kNode, 92);
    b.handle = f.handle(kNode, 347);
    return b;
}

// The groups are read in two ways. Those whose meaning depends on their order, 90, 70 and the
// entity data, need the loop over the pairs; the rest are looked up by code after it. Extrusions
// are read here as well as sweeps.
SolidHistorySweep dynamic_dxf_history_sweep(const DynamicDxfFields& f, DxfVersion) {
    SolidHistorySweep s;
    s.first_matrix = matrix_of(f.values(kSweep, 46));
    s.second_matrix = matrix_of(f.values(kSweep, 47));

    // Two entity slots, selected by 92 and 93; from the first of them on, 90
    // gives the selected slot's length in bits, 310 its bytes and 1 and 3 its
    // SAT text (before it, 90 is the node's own number).
    struct Slot {
        std::uint32_t type_code = 0;
        std::uint64_t bits = 0;
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    Slot slots[2];
    std::size_t selected = 0;
    bool after_290 = false, in_entity = false;
    std::int64_t pending_byte = 0;
    for (const auto& [code, value] : f.pairs(kSweep)) {
        Slot& slot = slots[selected];
        switch (code) {
            case 290:
                after_290 = true;
                break;
            case 70:
                // A 70 counts only after a 290, and the last such one wins. It is held wide here
                // and brought into a byte after the loop.
                if (after_290) pending_byte = parse_integer_or_zero<std::int32_t>(value);
                break;
            case 92:
            case 93:
                selected = code == 92 ? 0 : 1;
                // Goes through the array and not through the reference above, which was bound
                // before the selection changed and still names the old slot.
                slots[selected].type_code =
                    static_cast<std::uint32_t>(parse_integer_or_zero<std::int32_t>(value));
                // Stays set to the end of the loop, so from the first 92 or 93 on each 90 is a
                // slot's length and no longer the node's number.
                in_entity = true;
                break;
            case 90:
                if (in_entity) {
                    slot.bits = parse_integer_or_zero<std::uint64_t>(value);
                } else {
                    s.first_number = parse_integer_or_zero<std::int32_t>(value);
                }
                break;
            case 310:
                if (in_entity) append_hex_bytes(slot.bytes, value);
                break;
            case 1:
            case 3:
                if (in_entity) {
                    // A 1 begins a new line of the text and a 3 carries on the current one: 1 with
                    // ab, 3 with cd and 1 with ef give abcd, a line break and ef.
                    if (code == 1 && !slot.text.empty()) slot.text += '\n';
                    slot.text += value;
                }
                break;
            default:
                break;
        }
    }
    for (std::size_t i = 0; i < 2; ++i) {
        Slot& slot = slots[i];
        std::optional<SolidHistoryEntity> e;
        // These two type codes are built from SAT text, and give no entity without it even if
        // bytes were read. The others are built from their length and bytes, and any text is
        // ignored.
        if (slot.type_code == 15 || slot.type_code == 16) {
            if (!slot.text.empty()) e = acis_entity(slot.type_code, sat_of(slot.text, true));
        } else {
            e = embedded_body(slot.type_code, slot.bits, std::move(slot.bytes));
        }
        (i == 0 ? s.first_entity : s.second_entity) = std::move(e);
    }

    s.base = dynamic_dxf_history_base(f);
    s.second_number = f.i32(kSweep, 91);
    s.first_point = f.point(kSweep, 10);
    s.first_real = f.f64(kSweep, 42), s.second_real = f.f64(kSweep, 43), s.third_real = f.f64(kSweep, 44);
    s.fourth_real = f.f64(kSweep, 45), s.fifth_real = f.f64(kSweep, 48), s.sixth_real = f.f64(kSweep, 49);
    s.first_byte = saturated_byte(pending_byte);
    // 71 is cut to its low 16 bits before it is brought into a byte, so 65537 gives 1 and not 255.
    s.second_byte = saturated_byte(low_16_bits(f.i32(kSweep, 71)));
    s.first_flag = f.flag(kSweep, 290);
    s.second_flag = f.flag(kSweep, 292), s.third_flag = f.flag(kSweep, 293);
    s.fourth_flag = f.flag(kSweep, 294), s.fifth_flag = f.flag(kSweep, 295);
    s.sixth_flag = f.flag(kSweep, 296);
    s.third_point = f.point(kSweep, 11);
    // A fixed value: no group of the record is read for this point.
    s.second_point = {1, 1, 1};
    return s;
}

DynamicBlockData dynamic_dxf_solid_history(const DynamicDxfFields& f, SolidHistoryOperationKind kind,
                                           DxfVersion version) {
    // This kind means the history record itself, which has no node part, so it must be handled
    // before the nodes below.
    if (kind == Op::None)
        return {DynamicBlockKind::SolidHistory, DynamicBlockPayload(read_walked<SolidHistory>(f))};
    switch (kind) {
        case Op::Box:
        // Both shapes share one payload type; the kind stored beside the payload is what still
        // tells a wedge from a box.
        case Op::Wedge: return node<SolidHistoryBox>(f, kind, kind == Op::Box ? "AcDbShBox" : "AcDbShWedge");
        case Op::Sphere: return node<SolidHistorySphere>(f, kind, "AcDbShSphere");
        case Op::Torus: return node<SolidHistoryTorus>(f, kind, "AcDbShTorus");
        // A cone's groups may stand under its own marker.
        case Op::Cylinder:
        case Op::Cone:
            // The 40 is the test: a cone without one under its own marker is read from the
            // cylinder's groups.
            return node<SolidHistoryCylinder>(
                f, kind, kind == Op::Cone && f.has("AcDbShCone", 40) ? "AcDbShCone" : "AcDbShCylinder");
        case Op::Pyramid: return node<SolidHistoryPyramid>(f, kind, "AcDbShPyramid");
        case Op::Boolean: return node<SolidHistoryBoolean>(f, kind, "AcDbShBoolean");
        case Op::Chamfer: return node<SolidHistoryChamfer>(f, kind, "AcDbShChamfer");
        case Op::Fillet: return node<SolidHistoryFillet>(f, kind, "AcDbShFillet");
        case Op::Brep:
            return operation(kind, brep(f));
        case Op::Sweep:
        case Op::Extrusion:
            return operation(kind, dynamic_dxf_history_sweep(f, version));
        case Op::Loft: {
            constexpr std::string_view m = "AcDbShLoft";
            SolidHistoryLoft o;
            // A loft is put together by hand instead of through node, since its entities depend on
            // the order of the pairs and its options have defaults of their own.
            o.base = dynamic_dxf_history_base(f);
            o.first_number = f.i32(m, 90);
            o.second_number = f.i32(m, 91);
            loft_entities(f, o);
            o.options = loft_options(f);
            return operation(kind, std::move(o));
        }
        case Op::Revolve:
            return operation(kind, revolve(f));
        case Op::None:
            break;
    }
    // A value outside the enumeration ends here and gives an empty result.
    return {};
}

}  // namespace plotwerk::io::dxf::reader
