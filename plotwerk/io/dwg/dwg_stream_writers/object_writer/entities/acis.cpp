/*
 * Turns solids, regions, bodies and surfaces into DWG records. write_acis_entity picks the type
 * code, writes the common entity data and hands the geometry to write_acis_part, which branches on
 * the DXF version: before AC1027 the ACIS block goes into the record itself, while from AC1027 the
 * record keeps flags and counts and the SAB bytes are queued on the writer under the entity's
 * handle. Output goes bit by bit into the merged writer's streams, so the order of the write calls
 * is the record layout. SAT text is converted to SAB, or SAB to SAT, where the chosen form needs
 * it.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/acis.hpp"

#include <cmath>

#include <fmt/format.h>

#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/embedded_entity.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/entity_walk_surfaces.hpp"
#include "support/civil_date.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg {

namespace ent = object_reader::entities;

namespace {

// Both overloads give a view of the caller's memory, not a copy, so the source must outlive the
// returned span.
std::span<const std::byte> as_bytes_of(const std::vector<std::uint8_t>& v) { return std::as_bytes(std::span(v)); }
std::span<const std::byte> as_bytes_of(std::string_view s) { return std::as_bytes(std::span(s.data(), s.size())); }


void write_wire(DwgBitWriter& m, const Wire& wire) {
    m.write_byte(wire.kind);
    m.write_bit_long(wire.selection_marker);
    // 256 stays for a colour that is neither ByBlock nor an index; ByBlock becomes 0 and an
    // indexed colour its palette number.
    std::int16_t color = 256;
    if (wire.color.kind() == Color::Kind::ByBlock) color = 0;
    else if (wire.color.kind() == Color::Kind::Index) color = static_cast<std::int16_t>(wire.color.palette_index());
    m.write_bit_short(color);
    m.write_bit_long(wire.acis_index);
    m.write_bit_long(static_cast<std::int32_t>(std::min<std::size_t>(wire.points.size(), INT32_MAX)));
    // The loop stops at the same limit as the count just written, so the count and the points that
    // follow agree.
    for (std::size_t i = 0; i < wire.points.size() && i < INT32_MAX; ++i) m.write_3bit_double(p3(wire.points[i]));
    m.write_bit(wire.has_transform);
    // A wire without a transform ends after the clear bit; the five vectors and three flags below
    // exist only behind a set one.
    if (!wire.has_transform) return;
    for (Vector3 v : {wire.x_axis, wire.y_axis, wire.z_axis, wire.translation, wire.scale}) m.write_3bit_double(p3(v));
    m.write_bit(wire.has_rotation);
    m.write_bit(wire.has_reflection);
    m.write_bit(wire.has_shear);
}

// A wire list behind its flag: always present when the flag is set.
void write_wires(DwgBitWriter& m, const std::vector<Wire>& wires, bool flag) {
    // The section is left out only when the flag is clear and the list is empty. A set flag with
    // no wires writes a 1 bit and a count of 0, and a list that has wires is written even if its
    // flag is clear.
    if (!flag && wires.empty()) {
        m.write_bit(false);
        return;
    }
    m.write_bit(true);
    const std::size_t n = std::min<std::size_t>(wires.size(), INT32_MAX);
    m.write_bit_long(static_cast<std::int32_t>(n));
    for (std::size_t i = 0; i < n; ++i) write_wire(m, wires[i]);
}

// Writes the wireframe section, or a single clear bit when there is nothing to say, and returns
// which it was. write_acis_data_impl needs the answer, since from AC1027 it helps decide whether
// the modeler bit follows.
bool write_acis_wireframe(DwgObjectWriter& w, Vector3 point, const AcisData& data, const std::vector<Wire>& wires,
                     const std::vector<Silhouette>& silhouettes) {
    DwgBitWriter& m = w.merged.main();
    // Before AC1027 any model data forces the section, even with no wires. From AC1027 the same
    // model with its point at the origin, no isolines, no wires, no silhouettes and the wireframe
    // flag clear gives just the 0 bit.
    const bool present = data.wireframe ||
                         (w.dxf_version < DxfVersion::AC1027 && (!data.sat.empty() || !data.sab.empty())) ||
                         !is_origin(point) || !wires.empty() || data.isoline_count != 0 || !silhouettes.empty();
    m.write_bit(present);
    if (!present) return false;
    // A point at the origin is written out only when point_flag asks for it; any other point is
    // always written.
    const bool with_point = !is_origin(point) || data.point_flag;
    m.write_bit(with_point);
    if (with_point) m.write_3bit_double(p3(point));
    m.write_bit_long(static_cast<std::int32_t>(data.isoline_count));
    write_wires(m, wires, data.isolines_flag);
    const std::size_t n = std::min<std::size_t>(silhouettes.size(), INT32_MAX);
    m.write_bit_long(static_cast<std::int32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const Silhouette& s = silhouettes[i];
        // The viewport id takes a 64-bit field from AC24 and a 32-bit one before, so the width
        // must follow the file version or every later field shifts.
        if (w.version >= DwgVersion::AC24) m.write_bit_long_long(static_cast<std::uint64_t>(s.viewport_id));
        else m.write_bit_long(static_cast<std::int32_t>(s.viewport_id));
        m.write_3bit_double(p3(s.viewport_target));
        m.write_3bit_double(p3(s.viewport_direction));
        m.write_3bit_double(p3(s.viewport_up));
        m.write_bit(s.perspective);
        write_wires(m, s.wires, s.second_flag);
    }
    return true;
}

// The SAT text of the payload as the record stores it: the DWG character
// form with CR LF line ends.
std::string dwg_sat_text(DwgObjectWriter& w, const AcisData& data) {
    std::string text = data.sat;
    // Data held only as SAB is turned into text here. If the SAB cannot be read the text stays
    // empty, and write_sat_block then writes a length of 0.
    if (text.empty() && !data.sab.empty()) {
        if (auto read = acis::SabReader::read_with_consumed(data.sab)) text = acis::SatWriter::write(read->document);
    }
    if (w.version <= DwgVersion::AC15 && !text.empty()) {
        // Files before R2004 hold version 4 SAT.
        if (auto doc = acis::SatParser::parse(text); doc && doc->header.version() == 700) {
            doc->header.set_version(400);
            text = acis::SatWriter::write(*doc);
        }
    }
    // The order matters: the terminator is stripped from the plain text, then each line feed gets
    // its carriage return, and the character encoding comes last because the steps before it look
    // for plain characters.
    text = AcisData::strip_sat_terminator(text);
    std::string crlf;
    // Leaves room for one added carriage return per 32 characters; text with shorter lines merely
    // makes the string grow again.
    crlf.reserve(text.size() + text.size() / 32);
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return AcisData::encode_sat_impl(crlf);
}

// Writes the text as one length-prefixed run followed by a zero length that closes it. The length
// counts the bytes of the encoded text, so encoding must be done before the call.
void write_sat_block(DwgBitWriter& m, std::string_view text) {
    const std::size_t n = std::min<std::size_t>(text.size(), INT32_MAX);
    m.write_bit_long(static_cast<std::int32_t>(n));
    m.write_bytes(as_bytes_of(text.substr(0, n)));
    m.write_bit_long(0);
}

// The flag does not guard the other fields: all of them are written whatever its value, so the
// revision has the same fields in each record that carries it.
void write_revision(DwgBitWriter& m, const AcisRevision& r) {
    m.write_bit(r.flag);
    m.write_bit_long(static_cast<std::int32_t>(r.value));
    m.write_bit_short(static_cast<std::int16_t>(r.first));
    m.write_bit_short(static_cast<std::int16_t>(r.second));
    for (std::uint8_t b : r.bytes) m.write_byte(b);
    m.write_bit_long(static_cast<std::int32_t>(r.end));
}

// A block nested in another: SAB bytes as stored, or the SAT text in the
// DWG character form.
void write_modeler_block(DwgBitWriter& m, const AcisData& data) {
    // The clear bit goes out for both forms; what tells them apart is the number after it, 2 for
    // SAB and 1 for SAT.
    m.write_bit(false);
    if (data.is_binary && !data.sab.empty()) {
        m.write_bit_short(2);
        m.write_bytes(as_bytes_of(data.sab));
        return;
    }
    m.write_bit_short(1);
    // Unlike dwg_sat_text, this path keeps the line ends and the SAT version as stored and only
    // strips the terminator and encodes.
    write_sat_block(m, AcisData::encode_sat_impl(AcisData::strip_sat_terminator(data.sat)));
}

// The modeler bit: set when no nested block follows.
void write_nested(DwgBitWriter& m, const AcisData& data) {
    m.write_bit(!data.nested);
    if (data.nested) write_modeler_block(m, **data.nested);
}

// The handle entries, their handles inline or in the handle stream.
void write_handle_entries(DwgObjectWriter& w, const AcisData& data, bool inline_handles) {
    DwgBitWriter& m = w.merged.main();
    const std::size_t n = std::min<std::size_t>(data.handle_entries.size(), INT32_MAX);
    m.write_bit_long(static_cast<std::int32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const AcisHandleEntry& e = data.handle_entries[i];
        m.write_bit_long(static_cast<std::int32_t>(e.first));
        m.write_bit_long(static_cast<std::int32_t>(e.second));
        // An entry without a handle still writes handle 0, so there is one handle per entry and a
        // reader can pair them by position when they sit in the separate handle stream.
        const std::uint64_t h = e.handle.value_or(Handle{}).value;
        if (inline_handles) m.write_handle(5, h);
        else w.merged.handles().write_handle(5, h);
    }
}

}  // namespace

// Converts to whole seconds from 1 January 1970, then splits them into days and time of day. The
// half day taken off makes the day change at midnight on a whole number: 2440588.0 gives 0
// seconds, "Thu Jan  1 00:00:00 1970", and 2440588.25 gives 21600 seconds, 06:00:00.
std::string acis_date_text(double julian_date) {
    const double raw = std::round((julian_date - 0.5 - 2440587.5) * 86400.0);
    const std::int64_t seconds = support::saturating_cast<std::int64_t>(raw);
    // Rounds the day down for dates before 1970 so that secs stays in 0 to 86399. For -1 second,
    // (1 + 86399) / 86400 is 1, so days is -1 and secs is 86399: 23:59:59 on the day before.
    std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const std::int64_t secs = seconds - days * 86400;
    // The table starts at Thursday because day 0, 1 January 1970, was one.
    static constexpr const char* weekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The remainder of a negative number is negative in C++, so 7 is added before the second
    // remainder: day -1 gives index 6, Wednesday.
    const std::int64_t weekday = ((days % 7) + 7) % 7;
    const support::CivilDate date = support::civil_date(days);
    return fmt::format("{} {} {:>2} {:02}:{:02}:{:02} {}", weekdays[weekday], months[date.month - 1], date.day,
                       secs / 3600, secs / 60 % 60, secs % 60, date.year);
}

// An empty result means that the SAB writer failed; callers test for it instead of an error value.
std::vector<std::uint8_t> sab_from_sat(const acis::SatDocument& document, double julian_date) {
    if (!document.header.date.empty() || julian_date <= 0.0) {
        auto sab = acis::SabWriter::write(document);
        return sab ? std::move(*sab) : std::vector<std::uint8_t>{};
    }
    // The document is const, so the date is set on a copy and the caller's header stays without
    // one.
    acis::SatDocument dated = document;
    dated.header.date = acis_date_text(julian_date);
    auto sab = acis::SabWriter::write(dated);
    return sab ? std::move(*sab) : std::vector<std::uint8_t>{};
}

// Stored binary data wins over SAT text, and only the text path parses, strips and dates the
// document. An empty result makes the entity's data store flag 0 and queues nothing.
std::vector<std::uint8_t> sab_for_data_store(const AcisData& data, double julian_date) {
    if (data.is_binary && !data.sab.empty()) return data.sab_for_save();
    if (data.sat.empty()) return {};
    auto doc = acis::SatParser::parse(data.sat);
    if (!doc) return {};
    doc->strip_for_sab();
    return sab_from_sat(*doc, julian_date);
}

namespace {

// Copies the bytes into the writer's list, so the caller's vector may go away before the entries
// are used.
void queue_sab_bytes(DwgObjectWriter& w, const std::vector<std::uint8_t>& bytes, Handle entity) {
    if (bytes.empty()) return;
    const auto b = as_bytes_of(bytes);
    w.sab_entries.emplace_back(entity, std::vector<std::byte>(b.begin(), b.end()));
}

}  // namespace

void queue_sab_entry(DwgObjectWriter& w, const AcisData& data, Handle entity) {
    queue_sab_bytes(w, sab_for_data_store(data, w.document->header.tdupdate), entity);
}

std::int16_t write_acis_data_impl(DwgObjectWriter& w, Vector3 point, const AcisData& given, const std::vector<Wire>& wires,
                          const std::vector<Silhouette>& silhouettes, bool inline_handles) {
    DwgBitWriter& m = w.merged.main();
    // Conversion comes before the first bit is written, because the empty bit, the text bit and
    // the format number all describe the form finally chosen.
    std::optional<AcisData> converted;
    if (w.version >= DwgVersion::AC18 && !given.is_binary && !given.sat.empty()) {
        if (auto doc = acis::SatParser::parse(given.sat)) {
            auto sab = sab_from_sat(*doc, w.document->header.tdupdate);
            // A model that SAB cannot hold is kept as SAT.
            if (!sab.empty()) {
                // The whole of the given data is copied so that its flags, nested block, handle
                // entries and revision come along; only the SAB bytes and the binary flag change.
                converted = given;
                converted->sab = std::move(sab);
                converted->is_binary = true;
            }
        }
    }
    const AcisData& data = converted ? *converted : given;
    const bool empty = data.sat.empty() && data.sab.empty();
    std::int16_t modeler = 0;
    m.write_bit(empty);
    if (!empty) {
        m.write_bit(!data.is_binary);
        // Format 2 needs both the binary flag and actual SAB bytes. Data with SAB bytes but a
        // clear flag goes as 1, and dwg_sat_text makes the text from those bytes.
        modeler = data.is_binary && !data.sab.empty() ? 2 : 1;
        m.write_bit_short(modeler);
        if (modeler == 2) m.write_bytes(as_bytes_of(data.sab_for_save()));
        else write_sat_block(m, dwg_sat_text(w, data));
    }
    const bool present = write_acis_wireframe(w, point, data, wires, silhouettes);
    // Before AC1027 the modeler bit is always there. From AC1027 it needs inline handles or a
    // wireframe section, which is why the section is written first.
    const bool modeler_bit = w.dxf_version < DxfVersion::AC1027 || inline_handles || present;
    if (modeler_bit) write_nested(m, data);
    // Handle entries follow binary data; after text the count is 0.
    if (w.version >= DwgVersion::AC21) {
        if (modeler == 2) write_handle_entries(w, data, inline_handles);
        else m.write_bit_long(0);
    }
    if (w.dxf_version >= DxfVersion::AC1027) write_revision(m, data.revision);
    return modeler;
}

namespace {

// From AC1027 the model goes to the data store; the entity says so only
// when a model goes there: a SAT text that does not convert leaves nothing
// to point to.
const ModelerGeometry* modeler_geometry_of(const EntityType& e) {
    // Solids, regions and bodies share the ModelerGeometry base; any other entity, surfaces
    // included, gives null.
    if (const Solid3D* s = e.get_if<Solid3D>()) return s;
    if (const Region* r = e.get_if<Region>()) return r;
    if (const Body* b = e.get_if<Body>()) return b;
    return nullptr;
}

// Empty before AC1027, where the model stays in the record; that emptiness also keeps the data
// store flag at 0.
std::vector<std::uint8_t> stored_sab(const DwgObjectWriter& w, const AcisData& data) {
    if (w.dxf_version < DxfVersion::AC1027) return {};
    return sab_for_data_store(data, w.document->header.tdupdate);
}

// The ACIS part of a record after its common data: the block before
// AC1027, the data-store form from AC1027.
void write_acis_part(DwgObjectWriter& w, Vector3 point, const AcisData& data, const std::vector<Wire>& wires,
                     const std::vector<Silhouette>& silhouettes, Handle handle, const std::vector<std::uint8_t>& sab) {
    if (w.dxf_version < DxfVersion::AC1027) {
        write_acis_data_impl(w, point, data, wires, silhouettes, false);
        return;
    }
    // The data-store form keeps of the wireframe section only its flags,
    // the isoline count and a nested block.
    DwgBitWriter& m = w.merged.main();
    m.write_bit(data.wireframe);
    if (data.wireframe) {
        m.write_bit(false);  // no point
        m.write_bit_long(static_cast<std::int32_t>(data.isoline_count));
        m.write_bit(data.isolines_flag);
        if (data.isolines_flag) m.write_bit_long(0);  // no wires
        m.write_bit_long(0);                          // no silhouettes
        write_nested(m, data);
    }
    // These are the same bytes that set the data store flag before the common data was written, so
    // the flag is 1 exactly when an entry is queued.
    queue_sab_bytes(w, sab, handle);
    write_handle_entries(w, data, false);
    write_revision(m, data.revision);
}

// A profile or curve held in the record: its type code, its length in bits
// and its body; a body the model does not hold stands as two zero counts.
void write_surface_embedded_entity(DwgObjectWriter& w, const EmbeddedEntity& e) {
    DwgBitWriter& m = w.merged.main();
    // Modeler data in the ACIS form: its code and a nested block, SAB made
    // from SAT text that parses. A record holds modeler data only under
    // the codes 15 and 16 (any other code is a body of that length), so
    // another number goes as 15.
    if (const ModelerGeometry* g = e ? modeler_geometry_of(*e) : nullptr; g && g->acis_kind != 0) {
        const AcisData& data = g->acis_data;
        // No bit length follows these two codes, unlike the other type codes written at the end of
        // the function.
        m.write_bit_long(g->acis_kind == 16 ? 16 : 15);
        const bool empty = data.sat.empty() && data.sab.empty();
        m.write_bit(empty);
        if (empty) return;
        if (!data.is_binary) {
            if (auto doc = acis::SatParser::parse(data.sat)) {
                AcisData binary;
                binary.sab = sab_from_sat(*doc, w.document->header.tdupdate);
                binary.is_binary = true;
                // If conversion yields no bytes, the original text is written as a SAT block
                // instead.
                if (!binary.sab.empty()) return write_modeler_block(m, binary);
            }
        }
        return write_modeler_block(m, data);
    }
    const EncodedEmbeddedEntity encoded =
        e ? encode_embedded_entity(EmbeddedBody{e}, w.version, w.dxf_version) : EncodedEmbeddedEntity{};
    if (encoded.type_code == 0 || encoded.bytes.empty()) {
        m.write_bit_long(0);
        m.write_bit_long(0);
        return;
    }
    m.write_bit_long(static_cast<std::int32_t>(encoded.type_code));
    // The length counts bits, not bytes: a body of 10 bytes is announced as 80.
    m.write_bit_long(support::saturating_cast<std::int32_t>(encoded.bytes.size() * 8));
    m.write_bytes(as_bytes_of(encoded.bytes));
}

template <typename T>
T data_or_default(const SurfaceData& data) {
    // When the variant holds another kind's data, the defaults are used, so a mismatch with the
    // surface's kind does not throw.
    const T* d = std::get_if<T>(&data);
    return d ? *d : T{};
}

// A profile or curve of the model as the record's walk holds it.
std::optional<ent::SurfaceEmbeddedEntity> held(const EmbeddedEntity& e) {
    ent::SurfaceEmbeddedEntity out;
    out.entity = e;
    return out;
}
std::vector<ent::SurfaceEmbeddedEntity> held(const std::vector<EmbeddedEntity>& list) {
    std::vector<ent::SurfaceEmbeddedEntity> out;
    for (const EmbeddedEntity& e : list) out.push_back(*held(e));
    return out;
}

// Each embedded entity of a surface in its record's form.
struct EntityToRecord {
    void operator()(const EmbeddedEntity& m, std::optional<ent::SurfaceEmbeddedEntity>& d) const { d = held(m); }
    void operator()(const std::vector<EmbeddedEntity>& m, std::vector<ent::SurfaceEmbeddedEntity>& d) const {
        d = held(m);
    }
};

// The record of a surface of the kind whose model data is Data (its
// defaults when the surface holds none).
template <typename Data, typename Body>
Body surface_body_of(const Surface& s) {
    const auto d = data_or_default<Data>(s.surface_data);
    Body b;
    entity_kinds::surface_pairs(d, b, entity_kinds::ToRecord{}, EntityToRecord{});
    // Lofted surfaces need two fields that are set after the shared pairing: the plane normal type
    // from the options, and a path flag that is true only when a path entity is present.
    if constexpr (std::is_same_v<Data, LoftedSurfaceData>) {
        b.plane_normal_lofting_type = d.options.normal_option;
        b.has_path = d.path != nullptr;
    }
    return b;
}

// The geometry data, laid out by the surface's kind.
void write_surface_data(DwgObjectWriter& w, const Surface& s) {
    record_walk::Writing io{w.merged, w.version, w.dxf_version};
    const auto embedded = [&](const std::optional<ent::SurfaceEmbeddedEntity>& e) {
        write_surface_embedded_entity(w, e ? e->entity : nullptr);
    };
    const auto embedded_list = [&](std::int64_t n, const std::vector<ent::SurfaceEmbeddedEntity>& list) {
        // n comes from the walk and must not exceed the list's size, since the index is not
        // checked.
        for (std::int64_t i = 0; i < n; ++i) write_surface_embedded_entity(w, list[static_cast<std::size_t>(i)].entity);
    };
    const auto walk_body = [&](auto b) {
        // Only the lofted walk takes the list callback as well; the compile-time branch keeps the
        // other bodies from being called with it.
        if constexpr (std::is_same_v<decltype(b), ent::LoftedSurfaceBody>)
            entity_walk::walk(io, b, embedded, embedded_list);
        else
            entity_walk::walk(io, b, embedded);
    };
    switch (s.kind) {
    case SurfaceKind::Generic:
    case SurfaceKind::Plane: return;
    case SurfaceKind::Extruded: return walk_body(surface_body_of<ExtrudedSurfaceData, ent::ExtrudedSurfaceBody>(s));
    case SurfaceKind::Lofted: return walk_body(surface_body_of<LoftedSurfaceData, ent::LoftedSurfaceBody>(s));
    case SurfaceKind::Revolved: return walk_body(surface_body_of<RevolvedSurfaceData, ent::RevolvedSurfaceBody>(s));
    case SurfaceKind::Swept: return walk_body(surface_body_of<SweptSurfaceData, ent::SweptSurfaceBody>(s));
    case SurfaceKind::Nurbs: {
        // NURBS data is walked directly in its model form, with no record body built and no
        // callback for embedded entities.
        auto d = data_or_default<NurbsSurfaceData>(s.surface_data);
        return entity_walk::walk(io, d);
    }
    }
}

DxfResult<void> write_surface(DwgObjectWriter& w, const Surface& s) {
    // Without its class a surface goes under the code of the plain one.
    const std::int16_t type = w.class_number_or(surface_kind_dxf_name(s.kind), static_cast<std::int16_t>(65531));
    const std::vector<std::uint8_t> sab = stored_sab(w, s.acis_data);
    w.pending_data_store_flag = sab.empty() ? 0 : 1;
    w.write_common_entity_data(type, s.common);
    // A surface's nested block follows its whole modeler part, where the
    // surface reader looks for it.
    DwgBitWriter& m = w.merged.main();
    if (s.acis_data.nested) {
        AcisData data = s.acis_data;
        // With nested cleared, write_nested inside the ACIS part can only report that no block
        // follows; the real one is written after the part has ended.
        data.nested.reset();
        write_acis_part(w, s.wireframe_point, data, s.wires, s.silhouettes, s.common.handle, sab);
        write_modeler_block(m, **s.acis_data.nested);
    } else {
        write_acis_part(w, s.wireframe_point, s.acis_data, s.wires, s.silhouettes, s.common.handle, sab);
    }
    m.write_bit_short(static_cast<std::int16_t>(s.u_isolines));
    m.write_bit_short(static_cast<std::int16_t>(s.v_isolines));
    write_surface_data(w, s);
    return w.register_object(s.common.handle);
}

}  // namespace

// An empty optional means the entity is of another kind and nothing was written, which differs
// from a result that holds an error.
std::optional<DxfResult<void>> write_acis_entity(DwgObjectWriter& w, const EntityType& entity) {
    if (!is_modeler_kind(entity)) return std::nullopt;
    if (const Surface* s = entity.get_if<Surface>()) return write_surface(w, *s);
    const ModelerGeometry* g = nullptr;
    std::int16_t type = 0;
    if (const Solid3D* s = entity.get_if<Solid3D>()) g = s, type = 38;
    else if (const Region* r = entity.get_if<Region>()) g = r, type = 37;
    else g = entity.get_if<Body>(), type = 39;
    const bool stored = w.dxf_version >= DxfVersion::AC1027;
    const std::vector<std::uint8_t> sab = stored_sab(w, g->acis_data);
    // Set ahead of the common data, so the SAB bytes have to be made before any of the record is
    // written.
    w.pending_data_store_flag = sab.empty() ? 0 : 1;
    w.write_common_entity_data(type, g->common);
    write_acis_part(w, g->reference_point, g->acis_data, g->wires, g->silhouettes, g->common.handle, sab);
    // From AC21 a solid always gets this handle, but a region or body only while its model is kept
    // in the record, before AC1027. A missing history is written as handle 0 to keep the handle
    // stream in step.
    if (w.version >= DwgVersion::AC21 && (type == 38 || !stored))
        w.merged.handles().write_handle(4, g->history_handle.value_or(Handle{}).value);
    return w.register_object(g->common.handle);
}

}  // namespace plotwerk::io::dwg
