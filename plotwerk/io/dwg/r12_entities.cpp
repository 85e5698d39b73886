/*
 * Converts R12 drawing entities between their binary record form and EntityRecord, a list of DXF
 * group/value pairs. One table of body items per entity kind drives both directions:
 * decode_geometry and encode_geometry walk the same list in order, and a bit in the record's
 * option word says whether an optional item is present. decode_record and encode_record handle the
 * common header around that body, the optional header fields and the extended data, and the
 * encoder also adds the size and the CRC. encode_entities joins records into one block and tracks
 * their addresses, so that a SEQEND can point back at the entity it closes. Errors travel as
 * DxfResult values, and the first one ends the conversion.
 */
#include "plotwerk/io/dwg/r12_entities.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "plotwerk/io/dwg/r12_tables.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::r12::entities {

namespace {

// The index in this array is the type code in the record, so the order is part of the file format
// and entries must not be moved. Slot 0 is a placeholder that kind_name and type_code treat as no
// kind. INSERT, for example, stands at index 14.
constexpr std::array<std::string_view, 25> kKinds = {
    "",       "LINE",   "POINT",  "CIRCLE", "SHAPE",  "REPEAT",   "ENDREP", "TEXT",     "ARC",
    "TRACE",  "LOAD",   "SOLID",  "BLOCK",  "ENDBLK", "INSERT",   "ATTDEF", "ATTRIB",   "SEQEND",
    "JUMP",   "POLYLINE", "VERTEX", "3DLINE", "3DFACE", "DIMENSION", "VIEWPORT"};

// T has to be named at the call because it appears only in the return type; the unexpected value
// then converts to the DxfResult of the calling function.
template <typename T>
DxfResult<T> fail(std::string message) {
    return std::unexpected(format_error(std::move(message)));
}

// Evaluates the expression once and returns its error from the enclosing function; a success value
// is dropped, so a result that is needed later has to be kept in a variable instead. The do/while
// wrapper makes it a single statement, which lets it follow an unbraced if.
#define R12_TRY(expr)                                      \
    do {                                                   \
        if (auto r12_try_ = (expr); !r12_try_)             \
            return std::unexpected(std::move(r12_try_.error())); \
    } while (0)

// ---- body items ---------------------------------------------------------------

enum class I : std::uint8_t {
    FlatPoint,   // x, y; z from the elevation
    FullPoint,   // x, y, z (two reals when flags bit 0x04)
    SolidPoint,  // always three reals
    Real,
    Angle,
    Short,
    Byte,
    String,
    Extrusion,
    StyleByte,    // text style index, one byte
    BlockIndex,   // block index, short
    // Read as a 16-bit index into the dimension style table and stored as the style's name.
    DimstyleIndex,
    // One byte holding the dimension type. Bit 0x20 is set in group 70 on reading and cleared
    // again on writing.
    DimType,
    // Takes up bytes only when the low three bits of the dimension type are 0, even if its option
    // bit is set.
    DimAngle52,
    // One byte that reading stores under both group 70 and group 2.
    ShapeNumber,
    // A style index byte whose raw value is also kept in shape_style, so that writing can repeat
    // it without a name lookup.
    ShapeStyle,
    // The 32-bit address handed back to the caller of decode_geometry instead of being stored as a
    // group.
    Owner,
    ReadReal38,  // an optional real only ever read, kept as group 38
};

// Decides on writing whether an optional item's bit is set. RealNe and IntNe compare the group
// with the item's value, Any asks only that the group exists, and NonEmpty wants text. Never
// leaves the bit clear, for items that are read but not written back. Reading ignores the
// condition and goes by the bit alone.
enum class C : std::uint8_t { Always, RealNe, IntNe, Any, NonEmpty, Extrusion, Style, Never, ShapeStyle };

// One step of an entity body. The position in the list is the position in the record, and the
// group tells where the value lives in the EntityRecord.
struct Item {
    I kind;
    std::int32_t group = 0;
    std::uint16_t bit = 0;  // 0: always present
    C cond = C::Always;
    double value = 0;       // compared value of the condition
    double fallback = 0;    // default on writing
};

using Items = std::vector<Item>;

// Bit 0 marks the item as unconditional, so both walks process it whatever the option word holds.
// The fallback is written when the group is missing: a TEXT without group 40 gets a height of 1.
Item always(I k, std::int32_t g = 0, double fallback = 0) { return {k, g, 0, C::Always, 0, fallback}; }
// Here v is the value that counts as default and leaves the bit clear, while fallback is the
// number written if the group is absent. Scale factors pass 1 for both, angles 0.
Item opt(I k, std::int32_t g, std::uint16_t bit, C cond, double v = 0, double fallback = 0) {
    return {k, g, bit, cond, v, fallback};
}

// TEXT-like optional fields, shifted by one bit for attributes.
void text_options(Items& items, int shift, std::int32_t vertical_group) {
    // The shift applies to every bit in this list. The rotation angle has bit 0x0001 in TEXT and
    // 0x0002 in ATTDEF and ATTRIB, and the last item moves from 0x0100 to 0x0200.
    auto b = [shift](std::uint16_t bit) { return static_cast<std::uint16_t>(bit << shift); };
    items.push_back(opt(I::Angle, 50, b(0x0001), C::RealNe, 0));
    items.push_back(opt(I::Real, 41, b(0x0002), C::RealNe, 1, 1));
    items.push_back(opt(I::Angle, 51, b(0x0004), C::RealNe, 0));
    items.push_back(opt(I::StyleByte, 7, b(0x0008), C::Style));
    items.push_back(opt(I::Byte, 71, b(0x0010), C::RealNe, 0));
    items.push_back(opt(I::Byte, 72, b(0x0020), C::RealNe, 0));
    items.push_back(opt(I::FlatPoint, 11, b(0x0040), C::Any));
    items.push_back(opt(I::Extrusion, 210, b(0x0080), C::Extrusion));
    // The group differs by kind because attributes already use 73 for something else in DXF: TEXT
    // passes 73 here, ATTDEF and ATTRIB pass 74.
    items.push_back(opt(I::Byte, vertical_group, b(0x0100), C::RealNe, 0));
}

const Items* body(std::string_view kind) {
    // Built once, on the first call, and kept until the program ends, so the pointers that body
    // returns stay valid. Changing the order, width or bit of an item changes the record layout
    // for reading and writing alike.
    static const auto table = [] {
        std::vector<std::pair<std::string_view, Items>> t;
        Items line = {always(I::FullPoint, 10), always(I::FullPoint, 11), opt(I::Extrusion, 210, 1, C::Extrusion)};
        t.emplace_back("LINE", line);
        t.emplace_back("3DLINE", line);
        t.emplace_back("POINT", Items{always(I::FullPoint, 10), opt(I::Extrusion, 210, 1, C::Extrusion),
                                      opt(I::Angle, 50, 2, C::RealNe, 0)});
        t.emplace_back("CIRCLE", Items{always(I::FlatPoint, 10), always(I::Real, 40),
                                       opt(I::Extrusion, 210, 1, C::Extrusion), opt(I::ReadReal38, 38, 2, C::Never)});
        t.emplace_back("ARC", Items{always(I::FlatPoint, 10), always(I::Real, 40), always(I::Angle, 50),
                                    always(I::Angle, 51), opt(I::Extrusion, 210, 1, C::Extrusion),
                                    opt(I::ReadReal38, 38, 2, C::Never)});
        Items solid = {always(I::FlatPoint, 10), always(I::FlatPoint, 11), always(I::FlatPoint, 12),
                       always(I::FlatPoint, 13), opt(I::Extrusion, 210, 1, C::Extrusion),
                       opt(I::ReadReal38, 38, 2, C::Never)};
        t.emplace_back("SOLID", solid);
        t.emplace_back("TRACE", solid);
        t.emplace_back("3DFACE", Items{always(I::FullPoint, 10), always(I::FullPoint, 11), always(I::FullPoint, 12),
                                       always(I::FullPoint, 13), opt(I::Short, 70, 1, C::IntNe, 0)});
        t.emplace_back("SHAPE", Items{always(I::FlatPoint, 10), always(I::Real, 40, 1), always(I::ShapeNumber, 70),
                                      opt(I::Angle, 50, 1, C::RealNe, 0), opt(I::ShapeStyle, 7, 2, C::ShapeStyle),
                                      opt(I::Real, 41, 4, C::RealNe, 1, 1), opt(I::Angle, 51, 8, C::RealNe, 0)});
        t.emplace_back("BLOCK", Items{always(I::FlatPoint, 10), opt(I::String, 1, 2, C::NonEmpty),
                                      opt(I::String, 2, 4, C::NonEmpty)});
        t.emplace_back("LOAD", Items{always(I::String, 1)});
        // The position, height and text come before the optional fields, so text_options has to
        // append to this list after it is filled. The two attribute lists below follow the same
        // pattern with their tag, prompt and flag items.
        Items text = {always(I::FlatPoint, 10), always(I::Real, 40, 1), always(I::String, 1)};
        text_options(text, 0, 73);
        t.emplace_back("TEXT", text);
        Items attdef = {always(I::FlatPoint, 10), always(I::Real, 40, 1), always(I::String, 1), always(I::String, 3),
                        always(I::String, 2), always(I::Byte, 70)};
        text_options(attdef, 1, 74);
        t.emplace_back("ATTDEF", attdef);
        Items attrib = {always(I::FlatPoint, 10), always(I::Real, 40, 1), always(I::String, 1), always(I::String, 2),
                        always(I::Byte, 70)};
        text_options(attrib, 1, 74);
        t.emplace_back("ATTRIB", attrib);
        t.emplace_back("ENDBLK", Items{});
        t.emplace_back("REPEAT", Items{});
        t.emplace_back("ENDREP", Items{always(I::Short, 70), always(I::Short, 71), always(I::Real, 40),
                                       always(I::Real, 41)});
        t.emplace_back("SEQEND", Items{always(I::Owner)});
        Items insert = {always(I::BlockIndex, 2),
                        always(I::FlatPoint, 10),
                        opt(I::Real, 41, 0x0001, C::RealNe, 1, 1),
                        opt(I::Real, 42, 0x0002, C::RealNe, 1, 1),
                        opt(I::Angle, 50, 0x0004, C::RealNe, 0),
                        opt(I::Real, 43, 0x0008, C::RealNe, 1, 1),
                        opt(I::Short, 70, 0x0010, C::RealNe, 1, 1),
                        opt(I::Short, 71, 0x0020, C::RealNe, 1, 1),
                        opt(I::Real, 44, 0x0040, C::RealNe, 0),
                        opt(I::Real, 45, 0x0080, C::RealNe, 0),
                        opt(I::Extrusion, 210, 0x0100, C::Extrusion)};
        t.emplace_back("INSERT", insert);
        t.emplace_back("MINSERT", insert);
        // VERTEX and POLYLINE start with their special position handling.
        t.emplace_back("VERTEX", Items{opt(I::Real, 40, 0x0001, C::RealNe, 0), opt(I::Real, 41, 0x0002, C::RealNe, 0),
                                       opt(I::Real, 42, 0x0004, C::RealNe, 0), opt(I::Byte, 70, 0x0008, C::RealNe, 0),
                                       opt(I::Angle, 50, 0x0010, C::RealNe, 0), opt(I::Short, 71, 0x0020, C::Any),
                                       opt(I::Short, 72, 0x0040, C::Any), opt(I::Short, 73, 0x0080, C::Any),
                                       opt(I::Short, 74, 0x0100, C::Any)});
        t.emplace_back("POLYLINE", Items{opt(I::Byte, 70, 0x0001, C::IntNe, 0), opt(I::Real, 40, 0x0002, C::RealNe, 0),
                                         opt(I::Real, 41, 0x0004, C::RealNe, 0),
                                         opt(I::Extrusion, 210, 0x0008, C::Extrusion),
                                         opt(I::Short, 71, 0x0010, C::IntNe, 0), opt(I::Short, 72, 0x0020, C::IntNe, 0),
                                         opt(I::Short, 73, 0x0040, C::IntNe, 0), opt(I::Short, 74, 0x0080, C::IntNe, 0),
                                         opt(I::Short, 75, 0x0100, C::IntNe, 0)});
        t.emplace_back("VIEWPORT", Items{always(I::SolidPoint, 10), always(I::Real, 40), always(I::Real, 41),
                                         always(I::Short, 69)});
        // DimType has to stand before DimAngle52, because decode_geometry learns from the first
        // whether the second takes up any bytes.
        t.emplace_back("DIMENSION", Items{always(I::BlockIndex, 2), always(I::SolidPoint, 10), always(I::FlatPoint, 11),
                                          opt(I::FlatPoint, 12, 0x0001, C::Any), opt(I::DimType, 70, 0x0002, C::Always),
                                          opt(I::String, 1, 0x0004, C::Any), opt(I::SolidPoint, 13, 0x0008, C::Any),
                                          opt(I::SolidPoint, 14, 0x0010, C::Any), opt(I::SolidPoint, 15, 0x0020, C::Any),
                                          opt(I::FlatPoint, 16, 0x0040, C::Any), opt(I::Real, 40, 0x0080, C::RealNe, 0),
                                          opt(I::Angle, 50, 0x0100, C::Any), opt(I::DimAngle52, 52, 0x0200, C::Any),
                                          opt(I::Angle, 53, 0x0400, C::Any), opt(I::Extrusion, 210, 0x4000, C::Extrusion),
                                          opt(I::DimstyleIndex, 3, 0x8000, C::NonEmpty)});
        return t;
    }();
    for (const auto& [k, items] : table)
        if (k == kind) return &items;
    // Kinds without a body, such as JUMP, end up here; the callers turn the null pointer into an
    // error.
    return nullptr;
}

// These are the kinds whose bodies use FullPoint, and the two must be kept in step. For them
// header flag 0x04 means that points lack a z, whereas for other kinds it announces an elevation
// real in the header. A kind listed wrongly would shift all the fields that follow.
bool flat_kind(std::string_view kind) {
    return kind == "LINE" || kind == "POINT" || kind == "3DLINE" || kind == "3DFACE";
}

// The direction 0, 0, 1 is the DXF default and counts as not set; a difference in one of the three
// components is enough to write the whole vector.
bool extrusion_set(const EntityRecord& r) {
    return r.real_differs(210, 0) || r.real_differs(220, 0) || r.real_differs(230, 1);
}

bool condition(const Item& item, const EntityRecord& r) {
    switch (item.cond) {
    case C::Always: return true;
    case C::RealNe: return r.real_differs(item.group, item.value);
    // The compared value doubles as the default for a missing group, so an absent group compares
    // equal and the item is left out.
    case C::IntNe: return r.integer(item.group, static_cast<std::int32_t>(item.value)) != static_cast<std::int32_t>(item.value);
    case C::Any: return r.has(item.group);
    case C::NonEmpty: return !r.text(item.group).empty();
    case C::Extrusion: return extrusion_set(r);
    case C::Style: {
        // STANDARD is the default text style, so neither it nor an empty name costs a byte; the
        // comparison ignores case.
        const std::string s = r.text(7);
        return !s.empty() && !iequals(s, "STANDARD");
    }
    // Either a nonzero raw index or a style name makes the byte necessary. A raw index of 0 with
    // no name is what decode_geometry leaves for a shape without the byte, so such a record is
    // written without it again.
    case C::ShapeStyle: return (r.shape_style && *r.shape_style != 0) || !r.text(7).empty();
    case C::Never: return false;
    }
    return false;
}

// Collects the bits of the optional items that will be written. encode_geometry must be given this
// same word, since it tests the bits and not the conditions when it emits the fields.
std::uint16_t option_word(const EntityRecord& r, const Items& items) {
    std::uint16_t word = 0;
    for (const Item& item : items)
        if (item.bit != 0 && condition(item, r)) word |= item.bit;
    if (r.kind == "VERTEX") {
        const std::int32_t flags = r.integer(70, 0);
        // This bit says that the vertex has no position in the record. Group 70 of 128 sets it,
        // while 192 has 0x40 as well and keeps the position. It is tied to VERTEX because
        // DIMENSION uses 0x4000 for its extrusion.
        if ((flags & 0x80) && !(flags & 0x40)) word |= 0x4000;
    }
    return word;
}

// Group 30 takes precedence over 38, and a value that does not parse is passed over. A group 30 of
// 0 still ends the search, so 38 is then not consulted.
double elevation_of(const EntityRecord& r) {
    for (const std::int32_t code : {30, 38})
        if (const std::string* v = r.find(code))
            if (const std::optional<double> z = parse_decimal_double(*v)) return *z;
    return 0.0;
}

// ---- decoding -------------------------------------------------------------------

DxfResult<std::optional<std::uint32_t>> decode_geometry(Reader& rd, EntityRecord& r, const EntityTables& tables,
                                                        std::uint16_t option, std::uint8_t flags, double elevation) {
    // Reads the body that follows the header. The option word and flags must be the ones from that
    // header, and elevation the value read there, or 0 without one. The result holds an address
    // only for kinds with an Owner item, which is SEQEND.
    const Items* items = body(r.kind);
    if (!items) return fail<std::optional<std::uint32_t>>(fmt::format("Unsupported R12 geometry {}", r.kind));
    std::optional<std::uint32_t> owner;
    std::int32_t dim_type = 0;
    if (r.kind == "VERTEX") {
        // A vertex with this bit has no coordinates in the bytes. Zeros are stored and nothing is
        // read, so the next item starts where the position would have been.
        if (option & 0x4000) {
            r.put(10, "0");
            r.put(20, "0");
            r.put(30, "0");
        } else {
            R12_TRY(rd.point(r, 10, false, elevation));
        }
    } else if (r.kind == "POLYLINE") {
        // A polyline has no point of its own in the record; its height comes from the header, and
        // x and y are filled with zeros.
        r.put(10, "0");
        r.put(20, "0");
        r.put_real(30, elevation);
    }
    for (const Item& item : *items) {
        // A missing optional field is skipped without storing its default, so the group stays
        // absent from the record.
        if (item.bit != 0 && !(option & item.bit)) continue;
        switch (item.kind) {
        case I::FlatPoint: R12_TRY(rd.point(r, item.group, false, elevation)); break;
        // The z is in the bytes unless flag 0x04 is set; then just x and y are read and z becomes
        // 0. The elevation is not used, because the header has none for these kinds.
        case I::FullPoint: R12_TRY(rd.point(r, item.group, !(flags & 0x04), 0.0)); break;
        case I::SolidPoint:
        case I::Extrusion: R12_TRY(rd.point(r, item.group, true)); break;
        case I::Real:
        case I::ReadReal38: R12_TRY(rd.number(r, item.group)); break;
        case I::Angle: R12_TRY(rd.angle(r, item.group)); break;
        case I::DimAngle52:
            // dim_type was set by the DimType item earlier in the list and remains 0 when that
            // byte is missing. For type 1 nothing is read here, although bit 0x0200 may be set.
            if ((dim_type & 7) == 0) R12_TRY(rd.angle(r, item.group));
            break;
        case I::Short: {
            auto v = rd.i16();
            if (!v) return std::unexpected(v.error());
            r.put_int(item.group, *v);
            break;
        }
        case I::Byte: {
            auto v = rd.byte();
            if (!v) return std::unexpected(v.error());
            r.put_int(item.group, *v);
            break;
        }
        case I::String: {
            auto s = rd.string();
            if (!s) return std::unexpected(s.error());
            r.put(item.group, std::move(*s));
            break;
        }
        case I::StyleByte:
        case I::ShapeStyle: {
            auto v = rd.byte();
            if (!v) return std::unexpected(v.error());
            // Keeps the index beside the name, so that encode_geometry can write the same byte
            // back.
            if (item.kind == I::ShapeStyle) r.shape_style = *v;
            // The byte is unsigned before it is widened, so 200 looks up entry 200 and not a
            // negative index.
            auto name = table_name(tables.styles, static_cast<std::int16_t>(*v));
            if (!name) return std::unexpected(name.error());
            r.put(7, std::move(*name));
            break;
        }
        case I::BlockIndex:
        case I::DimstyleIndex: {
            auto v = rd.i16();
            if (!v) return std::unexpected(v.error());
            auto name = table_name(item.kind == I::BlockIndex ? tables.blocks : tables.dimstyles, *v);
            if (!name) return std::unexpected(name.error());
            r.put(item.group, std::move(*name));
            break;
        }
        case I::DimType: {
            auto v = rd.byte();
            if (!v) return std::unexpected(v.error());
            dim_type = *v;
            // Bit 0x20 is added for DXF, so a stored type of 1 appears as 33. dim_type keeps the
            // raw byte for the test of DimAngle52.
            r.put_int(70, *v | 0x20);
            break;
        }
        case I::ShapeNumber: {
            auto v = rd.byte();
            if (!v) return std::unexpected(v.error());
            // Stored twice because encode_geometry accepts the number from either group,
            // preferring 70.
            r.put_int(70, *v);
            r.put_int(2, *v);
            break;
        }
        case I::Owner: {
            auto v = rd.u32();
            if (!v) return std::unexpected(v.error());
            owner = *v;
            break;
        }
        }
    }
    if (r.kind == "DIMENSION" && !(option & 0x0002)) {
        // A dimension without its type byte is of type 0 with the block bit.
        r.put_int(70, 0x20);
    }
    // Records explicitly that the shape had no style byte, so that its absence survives a rewrite.
    if (r.kind == "SHAPE" && !(option & 0x0002)) r.shape_style = 0;
    // This group has no counterpart in the VIEWPORT body; encode_geometry writes only the groups
    // listed in the table.
    if (r.kind == "VIEWPORT") r.put(68, "1");
    return owner;
}

// The mirror of decode_geometry: it emits the items in the same order and under the same bits. The
// caller has already written the header, with the option word passed here. owner is used by the
// Owner item alone.
DxfResult<void> encode_geometry(Writer& w, const EntityRecord& r, const EntityTables& tables, std::uint16_t option,
                                std::uint32_t owner) {
    const Items* items = body(r.kind);
    if (!items) return fail<void>(fmt::format("Unsupported R12 entity {}", r.kind));
    // Only x and y go here, because the height of the vertex travels as the elevation in the
    // header.
    if (r.kind == "VERTEX" && !(option & 0x4000)) w.point(r, 10, false);
    // Taken from the record up front, as the angle of group 52 depends on it. Only the dimension
    // items use it, so for other kinds the value of group 70 does no harm.
    const std::int32_t dim_type = r.integer(70, 0);
    for (const Item& item : *items) {
        if (item.bit != 0 && !(option & item.bit)) continue;
        switch (item.kind) {
        case I::FlatPoint: w.point(r, item.group, false); break;
        case I::FullPoint:
        case I::SolidPoint:
        // Full points get all three reals. This agrees with encode_record, which does not set flag
        // 0x04 for the kinds that have them.
        case I::Extrusion: w.point(r, item.group, true); break;
        case I::Real: w.number(r, item.group, item.fallback); break;
        case I::ReadReal38: break;
        case I::Angle: w.angle(r, item.group); break;
        case I::DimAngle52:
            // Uses the same test as the reader. With group 70 at 33 the low bits are 1 and nothing
            // is written, even when group 52 exists and its option bit is set.
            if ((dim_type & 7) == 0) w.angle(r, item.group);
            break;
        case I::Short:
            w.u16(static_cast<std::uint16_t>(r.integer(item.group, static_cast<std::int32_t>(item.fallback))));
            break;
        case I::Byte: w.u8(static_cast<std::uint8_t>(r.integer(item.group, 0))); break;
        case I::String: R12_TRY(w.string(r.text(item.group))); break;
        case I::StyleByte: {
            auto i = lookup(tables.styles, r.text(7));
            if (!i) return std::unexpected(i.error());
            R12_TRY(w.ref_index(*i, true));
            break;
        }
        case I::ShapeStyle: {
            // A raw index from reading wins over the name in group 7. After changing the style
            // name, shape_style has to be reset, or the old index is written.
            if (r.shape_style) {
                w.u8(*r.shape_style);
                break;
            }
            auto i = lookup(tables.styles, r.text(7));
            if (!i) return std::unexpected(i.error());
            R12_TRY(w.ref_index(*i, true));
            break;
        }
        case I::BlockIndex:
        case I::DimstyleIndex: {
            auto i = lookup(item.kind == I::BlockIndex ? tables.blocks : tables.dimstyles, r.text(item.group));
            if (!i) return std::unexpected(i.error());
            R12_TRY(w.ref_index(*i, false));
            break;
        }
        // Removes the bit that reading added: 33 & 0xDF gives 1.
        case I::DimType: w.u8(static_cast<std::uint8_t>(dim_type & 0xDF)); break;
        case I::ShapeNumber: {
            // Group 2 is consulted only if 70 is absent. The range check is needed because the
            // record has a single byte for the number, and a cast would turn 256 into 0.
            const std::int32_t n = r.integer(70, r.integer(2, 0));
            if (n < 0 || n > 255) return fail<void>("R12 shape number exceeds byte range");
            w.u8(static_cast<std::uint8_t>(n));
            break;
        }
        case I::Owner: w.u32(owner); break;
        }
    }
    return {};
}

}  // namespace

// Codes 1 to 24 have a name. The view points at a string literal, so it may be kept without
// copying.
std::optional<std::string_view> kind_name(std::uint8_t code) noexcept {
    if (code == 0 || code >= kKinds.size()) return std::nullopt;
    return kKinds[code];
}

// Returns 0 for a kind that R12 records cannot hold. MINSERT shares code 14 with INSERT, so it
// comes back from decode_record as an INSERT; its row and column groups are part of the INSERT
// body.
std::uint8_t type_code(std::string_view kind) noexcept {
    if (kind == "MINSERT") return 14;
    for (std::size_t i = 1; i < kKinds.size(); ++i)
        if (kKinds[i] == kind) return static_cast<std::uint8_t>(i);
    return 0;
}

// ---- whole records ------------------------------------------------------------

DxfResult<DecodedRecord> decode_record(std::span<const std::byte> bytes, const EntityTables& tables,
                                       const LegacyEncoding& encoding) {
    // Expects the bytes of one record without its CRC. The fields of the header follow one another
    // with no offsets or tags, so each must be consumed in the order used by encode_record, even
    // if its value is not needed.
    Reader rd(bytes, encoding);
    auto type = rd.byte();
    if (!type) return std::unexpected(type.error());
    // The high bit of the type byte is ignored: 0x81 decodes as type 1, a LINE.
    const std::uint8_t code = *type & 0x7F;
    auto kind = kind_name(code);
    if (!kind) return fail<DecodedRecord>(fmt::format("Unknown R12 entity type {}", code));
    DecodedRecord out{EntityRecord(std::string(*kind)), std::nullopt};
    EntityRecord& r = out.record;
    auto flags = rd.byte();
    if (!flags) return std::unexpected(flags.error());
    // The size word is only stepped over, since the length of the span already bounds the record.
    R12_TRY(rd.u16());
    // A jump consists of the type, the flags, the size and a 32-bit target. It must be handled
    // before the layer is read, because it has neither a layer nor an option word.
    if (code == kJump) {
        auto target = rd.u32();
        if (!target) return std::unexpected(target.error());
        r.put_int(90, *target);
        return out;
    }
    // The bytes exclude the CRC, so a record of 10 bytes has 8 here.
    if (bytes.size() < 8) return fail<DecodedRecord>("Truncated R12 entity");
    auto layer = rd.i16();
    // The option word is read only if the layer index was, and a failure of the first read is
    // carried into this result, so the single test below covers both.
    auto option = layer ? rd.u16() : DxfResult<std::uint16_t>(std::unexpected(layer.error()));
    if (!option) return std::unexpected(option.error());
    auto layer_name = table_name(tables.layers, *layer);
    if (!layer_name) return std::unexpected(layer_name.error());
    r.put(8, std::move(*layer_name));
    std::uint8_t extra = 0;
    // Flag 0x40 announces a second flag byte: 0x01 for paper space, 0x02 for extended data and
    // 0x04 for an extra word. The extended data follows at once, but the extra word comes only
    // after the handle.
    if (*flags & 0x40) {
        if (bytes.size() == 8) return fail<DecodedRecord>("Truncated R12 entity");
        auto e = rd.byte();
        if (!e) return std::unexpected(e.error());
        extra = *e;
        if (extra & 0x01) r.put(67, "1");
        if (extra & 0x02) {
            // The length of the extended data is stored in 16 bits. Taking exactly that many bytes
            // keeps decode_eed from running into the header fields behind it.
            auto n = rd.u16();
            if (!n) return std::unexpected(n.error());
            auto eed = rd.take(*n);
            if (!eed) return std::unexpected(eed.error());
            R12_TRY(decode_eed(*eed, tables, encoding, r));
        }
    }
    if (*flags & 0x01) {
        auto c = rd.byte();
        if (!c) return std::unexpected(c.error());
        r.put_int(62, static_cast<std::int8_t>(*c));
    }
    if (*flags & 0x02) {
        auto i = rd.i16();
        if (!i) return std::unexpected(i.error());
        auto name = tables::linetype_name(tables.linetypes, *i);
        if (!name) return std::unexpected(name.error());
        r.put(6, std::move(*name));
    }
    if (*flags & 0x08) R12_TRY(rd.number(r, 39));
    double elevation = 0.0;
    // For the flat kinds the same flag has no elevation real behind it, and reading one would
    // swallow part of the first point.
    if ((*flags & 0x04) && !flat_kind(r.kind)) {
        auto e = rd.real();
        if (!e) return std::unexpected(e.error());
        elevation = *e;
    }
    if (*flags & 0x20) {
        auto n = rd.byte();
        if (!n) return std::unexpected(n.error());
        // The handle is gathered in a 64-bit integer, which has room for 8 bytes and no more.
        if (*n > 8) return fail<DecodedRecord>("R12 handle exceeds 8 bytes");
        auto hb = rd.take(*n);
        if (!hb) return std::unexpected(hb.error());
        std::uint64_t h = 0;
        // The most significant byte comes first: 01 A2 gives 0x01, then 0x01 << 8 | 0xA2 = 0x1A2.
        for (std::byte b : *hb) h = (h << 8) | std::to_integer<std::uint64_t>(b);
        r.put(5, hex(h));
    }
    if (extra & 0x04) {
        auto w = rd.u16();
        if (!w) return std::unexpected(w.error());
        r.extra_word = *w;
    }
    // The flag becomes group 66 only for the two kinds that a list of attributes or vertices can
    // follow; on other kinds it is dropped.
    if ((*flags & 0x80) && (r.kind == "INSERT" || r.kind == "POLYLINE")) r.put(66, "1");
    auto owner = decode_geometry(rd, r, tables, *option, *flags, elevation);
    if (!owner) return std::unexpected(owner.error());
    out.owner = *owner;
    return out;
}

// Builds the whole record in memory, as the flags and the option word stand in front of the fields
// they describe. What is present is therefore settled first and the fields are written afterwards,
// in the order decode_record reads them. owner matters only for SEQEND.
DxfResult<std::vector<std::uint8_t>> encode_record(const EntityRecord& r, const EntityTables& tables,
                                                   std::uint32_t owner, const LegacyEncoding& encoding) {
    const std::uint8_t code = type_code(r.kind);
    if (code == 0) return std::unexpected(DxfError::unsupported_version(fmt::format("{} is unavailable in R12 DWG", r.kind)));
    Writer w(encoding);
    if (code == kJump) {
        w.u8(code);
        w.u8(0);
        w.u16(0);
        std::uint32_t target = 0;
        // Negative values down to the 32-bit minimum are accepted as the signed spelling of an
        // address, so -1 becomes 0xFFFFFFFF. Text that is no number or is out of range gives
        // target 0.
        if (auto v = parse_decimal_i64(r.text(90));
            v && *v >= std::numeric_limits<std::int32_t>::min() && *v <= 0xFFFFFFFFll)
            target = static_cast<std::uint32_t>(*v);
        w.u32(target);
    } else {
        // A MINSERT uses the item list of INSERT, both for the option word here and for the body
        // at the end.
        const Items* items = body(r.kind == "MINSERT" ? std::string_view("INSERT") : std::string_view(r.kind));
        if (!items) return fail<std::vector<std::uint8_t>>(fmt::format("Unsupported R12 entity {}", r.kind));
        const std::uint16_t option = option_word(r, *items);
        std::uint8_t flags = 0;
        // 256 is the DXF colour BYLAYER and also the default for a missing group, so in both cases
        // no colour byte is written.
        if (r.integer(62, 256) != 256) flags |= 0x01;
        const std::string linetype = r.text(6);
        if (!linetype.empty() && !iequals(linetype, "BYLAYER")) flags |= 0x02;
        const double elevation = elevation_of(r);
        // Full points carry their own z, so a nonzero group 30 on those kinds must not set the
        // flag: the reader would then expect points of two reals.
        if (elevation != 0.0 && !flat_kind(r.kind)) flags |= 0x04;
        if (r.real_differs(39, 0)) flags |= 0x08;
        const std::uint64_t handle = parse_dxf_handle(r.text(5)).value;
        if (handle != 0) flags |= 0x20;
        // Encoded before the flags are written, because whether the result is empty decides bit
        // 0x02 of the extra byte and through it flag 0x40.
        auto eed = encode_eed(r, tables, encoding);
        if (!eed) return std::unexpected(eed.error());
        const bool paper = r.integer(67, 0) != 0;
        std::uint8_t extra = 0;
        if (paper) extra |= 0x01;
        if (!eed->empty()) extra |= 0x02;
        if (r.extra_word) extra |= 0x04;
        if (extra) flags |= 0x40;
        // A polyline has the flag set regardless of group 66, since its vertices follow it; other
        // kinds need a nonzero group 66. A polyline with colour 1 and a handle gets 0x01 | 0x20 |
        // 0x80 = 0xA1.
        if (r.kind == "POLYLINE" || r.integer(66, 0) != 0) flags |= 0x80;
        w.u8(code);
        w.u8(flags);
        // A placeholder for the record size, which is filled in at offset 2 once the body is
        // complete.
        w.u16(0);
        auto layer = lookup(tables.layers, r.text(8));
        if (!layer) return std::unexpected(layer.error());
        w.u16(*layer);
        w.u16(option);
        if (flags & 0x40) w.u8(extra);
        if (!eed->empty()) {
            // The length field has 16 bits. The check comes before the cast, which would otherwise
            // cut the length and leave the reader out of step.
            if (eed->size() > 65535) return fail<std::vector<std::uint8_t>>("R12 EED exceeds 65535 bytes");
            w.u16(static_cast<std::uint16_t>(eed->size()));
            w.bytes().insert(w.bytes().end(), eed->begin(), eed->end());
        }
        if (flags & 0x01) w.u8(static_cast<std::uint8_t>(r.integer(62, 256)));
        if (flags & 0x02) {
            auto i = tables::linetype_index(tables.linetypes, linetype);
            if (!i) return std::unexpected(i.error());
            w.u16(*i);
        }
        if (flags & 0x08) w.real(r.number(39, 0.0));
        if (flags & 0x04) w.real(elevation);
        if (flags & 0x20) {
            std::uint8_t n = 8;
            while (n > 0 && ((handle >> (8 * (n - 1))) & 0xFF) == 0) --n;
            w.u8(n);
            for (int i = n - 1; i >= 0; --i) w.u8(static_cast<std::uint8_t>(handle >> (8 * i)));
        }
        // Placed after the handle to match the reader, though its flag sits in the extra byte much
        // earlier.
        if (r.extra_word) w.u16(*r.extra_word);
        EntityRecord as_insert;
        const EntityRecord* body_record = &r;
        if (r.kind == "MINSERT") {
            // encode_geometry finds the body by the record's kind, so a renamed copy is passed,
            // which leaves the caller's record untouched.
            as_insert = r;
            as_insert.kind = "INSERT";
            body_record = &as_insert;
        }
        R12_TRY(encode_geometry(w, *body_record, tables, option, owner));
    }
    auto& bytes = w.bytes();
    // The size word also counts the 2 bytes of the CRC, so 65533 bytes is the most that can stand
    // here: 65533 + 2 = 65535.
    if (bytes.size() >= 65534) return fail<std::vector<std::uint8_t>>("R12 entity exceeds 65535 bytes");
    // The size must be in place before the CRC is computed, as the CRC covers it. A jump has 1 + 1
    // + 2 + 4 = 8 bytes here, so 10 is stored and the CRC runs over the 8.
    store_u16(bytes, 2, static_cast<std::uint16_t>(bytes.size() + 2));
    append_u16(bytes, crc(std::span<const std::uint8_t>(bytes)));
    // bytes refers to the writer's buffer, so the move is what avoids a copy; the writer is not
    // used again.
    return std::move(bytes);
}

// base is the address at which the first record will stand. The owner addresses are derived from
// it, so the block is valid only at that place. The records must be in drawing order, with each
// SEQEND after the vertices or attributes it closes.
DxfResult<std::vector<std::uint8_t>> encode_entities(const std::vector<EntityRecord>& records,
                                                     const EntityTables& tables, std::uint32_t base,
                                                     std::string_view code_page) {
    const LegacyEncoding encoding = record_encoding(code_page);
    std::vector<std::uint8_t> out;
    // A stack of the entities still waiting for their SEQEND, the most recently opened one last.
    std::vector<std::uint32_t> owners;
    for (const EntityRecord& r : records) {
        // The sum is made in 64 bits so that an address beyond 32 bits is noticed instead of
        // wrapping round.
        const std::uint64_t address = std::uint64_t{base} + out.size();
        if (address > 0xFFFFFFFFull) return fail<std::vector<std::uint8_t>>("R12 entity address overflow");
        const auto at = static_cast<std::uint32_t>(address);
        // With base 0x200 and a jump of 10 bytes in front, a polyline starts at 0x20A, and that is
        // the owner written into its SEQEND. An insert without attributes must not be pushed, or
        // the next SEQEND would take its address.
        if (r.kind == "POLYLINE" || ((r.kind == "INSERT" || r.kind == "MINSERT") && r.integer(66, 0) != 0))
            owners.push_back(at);
        std::uint32_t owner = 0;
        // A SEQEND with nothing open is still written, with owner 0.
        if (r.kind == "SEQEND" && !owners.empty()) {
            owner = owners.back();
            owners.pop_back();
        }
        auto bytes = encode_record(r, tables, owner, encoding);
        if (!bytes) return std::unexpected(bytes.error());
        out.insert(out.end(), bytes->begin(), bytes->end());
    }
    return out;
}

// ---- extended data ----------------------------------------------------------------

DxfResult<void> decode_eed(std::span<const std::byte> bytes, const EntityTables& tables,
                           const LegacyEncoding& encoding, EntityRecord& r) {
    // Walks the items until the bytes run out. Each starts with a code byte that gives the group
    // as 1000 plus the code, so 70 becomes 1070, and the code alone determines how many bytes
    // follow.
    Reader rd(bytes, encoding);
    while (rd.remaining() > 0) {
        auto code = rd.byte();
        if (!code) return std::unexpected(code.error());
        const std::int32_t group = 1000 + *code;
        switch (*code) {
        case 0: {
            auto n = rd.byte();
            if (!n) return std::unexpected(n.error());
            auto b = rd.take(*n);
            if (!b) return std::unexpected(b.error());
            r.put(group, decode_text(*b, encoding, true));
            break;
        }
        case 1:
        case 3: {
            auto i = rd.i16();
            if (!i) return std::unexpected(i.error());
            // Applications and layers are stored as table indexes and turned into names here, so
            // both tables must be loaded before records are decoded.
            auto name = table_name(*code == 1 ? tables.appids : tables.layers, *i);
            if (!name) return std::unexpected(name.error());
            r.put(group, std::move(*name));
            break;
        }
        case 2: {
            auto b = rd.byte();
            if (!b) return std::unexpected(b.error());
            // A nonzero byte closes a list and zero opens one.
            r.put(group, *b ? "}" : "{");
            break;
        }
        case 4: {
            auto n = rd.byte();
            if (!n) return std::unexpected(n.error());
            auto b = rd.take(*n);
            if (!b) return std::unexpected(b.error());
            std::string text;
            // Two digits per byte, with a leading zero where needed, so the text has the even
            // length that parse_hex asks for: 0A 1F becomes 0A1F.
            for (std::byte x : *b) text += fmt::format("{:02X}", std::to_integer<unsigned>(x));
            r.put(group, std::move(text));
            break;
        }
        case 5: {
            // Unlike the handle in the entity header, this one has a fixed 8 bytes and no length
            // in front, high byte first.
            auto b = rd.take(8);
            if (!b) return std::unexpected(b.error());
            std::uint64_t h = 0;
            for (std::byte x : *b) h = (h << 8) | std::to_integer<std::uint64_t>(x);
            r.put(group, hex(h));
            break;
        }
        case 10: case 11: case 12: case 13: R12_TRY(rd.point(r, group, true)); break;
        case 40: case 41: case 42: R12_TRY(rd.number(r, group)); break;
        case 70: {
            auto v = rd.i16();
            if (!v) return std::unexpected(v.error());
            r.put_int(group, *v);
            break;
        }
        case 71: {
            auto v = rd.i32();
            if (!v) return std::unexpected(v.error());
            r.put_int(group, *v);
            break;
        }
        // The items carry no common length field, so an unknown one cannot be skipped and decoding
        // has to stop.
        default: return fail<void>(fmt::format("Unknown R12 XDATA item {}", *code));
        }
    }
    return {};
}

// Turns pairs of hex digits into bytes, in either case; an empty text gives an empty result, and
// an odd length is an error.
DxfResult<std::vector<std::uint8_t>> parse_hex(std::string_view text) {
    if (text.size() % 2 != 0) return fail<std::vector<std::uint8_t>>("Invalid R12 binary hex string");
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        std::string_view piece = text.substr(i, 2);
        // from_chars accepts no plus sign, so one is removed first: +F is read as 0x0F.
        if (piece[0] == '+') piece.remove_prefix(1);
        unsigned v = 0;
        auto res = std::from_chars(piece.data(), piece.data() + piece.size(), v, 16);
        // Comparing the end pointer rejects a pair of which only the first character is a digit,
        // such as 1G, where from_chars alone would report success.
        if (piece.empty() || res.ec != std::errc() || res.ptr != piece.data() + piece.size() || v > 255)
            return fail<std::vector<std::uint8_t>>("Invalid R12 binary hex string");
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

// Writes the groups from 1000 up in the order they have in the record and ignores the rest.
// Without such groups the result is empty, and encode_record then leaves out the extended data and
// its length.
DxfResult<std::vector<std::uint8_t>> encode_eed(const EntityRecord& r, const EntityTables& tables,
                                                const LegacyEncoding& encoding) {
    using Bytes = std::vector<std::uint8_t>;
    Bytes out;
    auto real = [&out](double v) { append_real(out, v); };
    for (std::size_t k = 0; k < r.pairs.size(); ++k) {
        const auto& [code, value] = r.pairs[k];
        if (code < 1000) continue;
        // These are the y and z parts of points, which are written together with their x under
        // 1010 to 1013; handling them here too would write them twice.
        if (code >= 1020 && code <= 1033) continue;
        // The item code is a single byte, so 1255 is the highest group it could express.
        if (code > 1255) return fail<Bytes>("Unsupported R12 XDATA code");
        const std::string_view trimmed = support::text::trim(value);
        if (code == 1001 || code == 1003) {
            auto i = lookup(code == 1001 ? tables.appids : tables.layers, value);
            if (!i) return std::unexpected(i.error());
            out.push_back(static_cast<std::uint8_t>(code - 1000));
            append_u16(out, *i);
            continue;
        }
        const auto item = static_cast<std::uint8_t>(code - 1000);
        switch (code) {
        case 1000: {
            auto bytes = encode_legacy_string(value, encoding);
            // The limit applies to the encoded bytes and not to the characters of the value,
            // because the length byte counts the former.
            if (bytes.size() > 255) return fail<Bytes>("R12 XDATA string exceeds 255 bytes");
            out.push_back(item);
            out.push_back(static_cast<std::uint8_t>(bytes.size()));
            out.insert(out.end(), bytes.begin(), bytes.end());
            break;
        }
        case 1002:
            out.push_back(item);
            out.push_back(value == "}" ? 1 : 0);
            break;
        case 1004: {
            auto bytes = parse_hex(value);
            if (!bytes) return std::unexpected(bytes.error());
            if (bytes->size() > 255) return fail<Bytes>("R12 XDATA binary chunk exceeds 255 bytes");
            out.push_back(item);
            out.push_back(static_cast<std::uint8_t>(bytes->size()));
            out.insert(out.end(), bytes->begin(), bytes->end());
            break;
        }
        case 1005: {
            auto h = parse_handle_text(trimmed);
            if (!h) return fail<Bytes>("Invalid R12 XDATA handle");
            out.push_back(item);
            // The counterpart of case 5 in decode_eed: all 8 bytes are written, leading zeros
            // included.
            for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(h->value >> (8 * i)));
            break;
        }
        case 1010: case 1011: case 1012: case 1013: {
            auto coordinate = [&](std::int32_t want) -> std::optional<double> {
                // Looks ahead from the x value and stops at the next 1001, where another
                // application's data begins. A coordinate that is not there counts as 0, but one
                // that does not parse gives no value and fails the item.
                for (std::size_t j = k + 1; j < r.pairs.size() && r.pairs[j].first != 1001; ++j)
                    if (r.pairs[j].first == want) return parse_decimal_double(r.pairs[j].second);
                return 0.0;
            };
            auto x = parse_decimal_double(value);
            // The groups of a point lie 10 apart: for 1011 the y is in 1021 and the z in 1031.
            auto y = coordinate(code + 10);
            auto z = coordinate(code + 20);
            if (!x || !y || !z) return fail<Bytes>("Invalid R12 XDATA point");
            out.push_back(item);
            real(*x);
            real(*y);
            real(*z);
            break;
        }
        case 1040: case 1041: case 1042: {
            auto v = parse_decimal_double(value);
            if (!v) return fail<Bytes>("Invalid R12 XDATA real");
            out.push_back(item);
            real(*v);
            break;
        }
        case 1070: {
            // Parsing as a 16-bit integer rejects values such as 40000 instead of cutting them.
            // Negative ones are stored in two's complement, so -1 becomes 0xFFFF.
            auto v = parse_decimal_integer<std::int16_t>(value);
            if (!v) return fail<Bytes>(fmt::format("Invalid R12 XDATA short {}", r12::quoted(value)));
            out.push_back(item);
            append_u16(out, static_cast<std::uint16_t>(*v));
            break;
        }
        case 1071: {
            auto v = parse_decimal_integer<std::int32_t>(value);
            if (!v) return fail<Bytes>("Invalid R12 XDATA long");
            out.push_back(item);
            append_u32(out, static_cast<std::uint32_t>(*v));
            break;
        }
        default: return fail<Bytes>(fmt::format("Unsupported R12 XDATA code {}", code));
        }
    }
    return out;
}

}  // namespace plotwerk::io::dwg::r12::entities
