/*
 * Turns decoded record data into model values and reads a few layouts straight from the record's
 * streams. The converters take data that is already decoded and normalise values outside the range
 * they accept, while the stream readers advance the shared reader, so their calls must follow the
 * order of the record. Read errors stay on the reader as sticky state, and a returned value alone
 * does not prove a good read. Class names are reduced to one canonical form before the name tests
 * match them.
 */
#include "plotwerk/io/dwg/dwg_document_builder/record_helpers.hpp"

#include <cstring>

#include "plotwerk/entities/solid_passes.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/proxy.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

using entity_kinds::vec;

// substr cuts the length to what is there, so a text shorter than the prefix compares unequal
// without a size check.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
    // The size test must come first: the sizes are unsigned, and a suffix longer than the text
    // would wrap the subtraction and make substr throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The upper-cased class name without the "ACDB" or "ACDB_" prefix.
std::string canonical_class_name(std::string_view name) {
    std::string upper = support::text::to_ascii_upper(support::text::trim(name));
    // The longer prefix is tried first; otherwise "ACDB_X" would match "ACDB" and come out as
    // "_X".
    if (starts_with(upper, "ACDB_")) return upper.substr(5);
    if (starts_with(upper, "ACDB")) return upper.substr(4);
    return upper;
}

}  // namespace

std::string unwind_message(const std::exception* e) {
    // A null exception, a null message and an empty message all take the fallback, so the text is
    // never empty.
    if (e && e->what() && *e->what()) return e->what();
    return "Record decoder failed";
}

std::optional<std::string> viewport_override_base_layer(std::string_view name) {
    // The last separator counts, so "A @ 3 @ 12" gives "A @ 3". A name that starts with the
    // separator has no base and gives nothing, as does a tail that is empty or not all digits.
    const std::size_t at = name.rfind(" @ ");
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    const std::string_view digits = name.substr(at + 3);
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    return std::string(name.substr(0, at));
}

RawExtendedData raw_extended_data(const std::vector<std::pair<Handle, std::vector<std::byte>>>& blocks) {
    RawExtendedData out;
    out.reserve(blocks.size());
    for (const auto& [app, bytes] : blocks) {
        std::vector<std::uint8_t> b(bytes.size());
        // The element types differ (std::byte and std::uint8_t), so the bytes are copied rather
        // than the vector moved or assigned.
        std::memcpy(b.data(), bytes.data(), bytes.size());
        out.emplace_back(app, std::move(b));
    }
    return out;
}

void keep_common_data(CadDocument& doc, Handle own, const NonEntityCommonData& common) {
    // Only parts that are present are written, so an absent one leaves an earlier entry of this
    // handle in place.
    if (!common.common.extended_data.empty())
        doc.object_raw_xdata.insert_or_assign(own, raw_extended_data(common.common.extended_data));
    if (common.xdictionary) doc.extension_dictionaries.insert_or_assign(own, *common.xdictionary);
    if (!common.reactors.empty()) doc.object_reactors.insert_or_assign(own, common.reactors);
}

StoredRawRecord stored_raw_record(const DwgMergedReader& r, std::uint16_t type, DxfVersion version) {
    StoredRawRecord out;
    out.type_code = type;
    out.bytes = r.main().data();
    out.handle_stream_bits = r.handle_stream_size;
    out.version = static_cast<std::uint8_t>(version);
    return out;
}

std::vector<Handle> read_owned_vertex_handles(DwgMergedReader& r, std::int32_t count) {
    std::vector<Handle> out;
    const std::int32_t n = std::clamp<std::int32_t>(count, 0, 16777216);
    // Handles past the stream's end all read as 0; a damaged count ends
    // at the first read error rather than filling millions of zeros.
    for (std::int32_t i = 0; i < n; ++i) {
        out.emplace_back(r.read_handle());
        // The error is looked up on the stream the handles come from: their own where the record
        // has one, otherwise the main stream.
        if (r.handles ? r.handles->has_error() : r.main().has_error()) break;
    }
    return out;
}

MText mtext_from_data(object_reader::entities::MTextData d, EntityCommon common, const HandleMaps& names) {
    MText m = MText::make();
    m.common = std::move(common);
    entity_kinds::mtext_pairs(m, d, entity_kinds::ToModel{});
    m.direction = vec(d.x_axis_direction);
    m.column_count = d.column_count;
    m.column_heights = std::move(d.column_heights);
    // The angle in radians comes from the direction's x and y alone: (0, 1, 0) gives about 1.5708.
    m.rotation = std::atan2(d.x_axis_direction.y, d.x_axis_direction.x);
    // Zero stands for no defined height and leaves the field as make() set it.
    if (d.rectangle_height != 0) m.defined_height = d.rectangle_height;
    // The range is tested before the narrowing cast; a value such as 300 becomes 1 instead of
    // wrapping to 44.
    m.attachment_point = d.attachment >= 1 && d.attachment <= 9 ? static_cast<std::uint8_t>(d.attachment) : 1;
    m.drawing_direction = d.drawing_direction == 3 || d.drawing_direction == 5
                              ? static_cast<std::uint8_t>(d.drawing_direction)
                              : 1;
    m.line_spacing_style = d.line_spacing_style == 2 ? 2 : 1;
    m.style = names.style_name(d.style);
    return m;
}

std::vector<std::uint8_t> read_remaining_main_bits(DwgMergedReader& r, std::uint32_t& bit_count) {
    // Capped so that the count fits the 32-bit result and agrees with the bits actually read.
    const std::int64_t n = std::min<std::int64_t>(r.main_remaining_bits(), UINT32_MAX);
    bit_count = static_cast<std::uint32_t>(n);
    // Rounded up to whole bytes: 13 bits take 2 bytes, and the last 3 bits stay zero. Bit 9 lands
    // in byte 1 under mask 0x40.
    std::vector<std::uint8_t> out(static_cast<std::size_t>((n + 7) / 8), 0);
    for (std::int64_t i = 0; i < n; ++i)
        if (r.main().read_bit()) out[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    return out;
}

RegisteredPayload read_registered_payload(DwgMergedReader& r, Handle reference) {
    RegisteredPayload out;
    std::uint32_t bits = 0;
    // The main bits are taken before the references are read. Their exact count goes along with
    // the bytes, since the last byte may be only partly used.
    const std::vector<std::uint8_t> bytes = read_remaining_main_bits(r, bits);
    out.references = object_reader::entities::read_payload_references(r, reference.value, true);
    out.payload = objects::semantic_property::ProxyPayload::from_data(bytes, bits, true);
    return out;
}

bool read_context_file_dictionary_flag(DwgMergedReader& r, DwgVersion dwg) {
    if (dwg < DwgVersion::AC24) return true;
    return r.main().read_bit();
}

std::optional<SectionSymbol> decode_section_symbol(DwgMergedReader& r) {
    SectionSymbol s = SectionSymbol::make();
    DwgBitReader& m = r.main();
    // Each main read starts where the last one ended, so these calls must keep their order; moving
    // one shifts every field after it.
    s.symbol_flags[0] = m.read_bit_short();
    s.hard_reference = Handle(r.read_handle());
    s.scale = m.read_bit_double();
    s.soft_reference = Handle(r.read_handle());
    s.symbol_flags[1] = m.read_bit_short();
    s.section_flags = m.read_bit_short();
    s.section_values[0] = m.read_bit_long();
    s.section_values[1] = m.read_bit_long();
    const std::int32_t count = m.read_bit_long();
    s.section_values[2] = count;
    // Refuses an impossible count before any point is read. Within the limit, the loop still stops
    // at the first main-stream error and returns the points gathered so far, with the error left
    // on the reader.
    if (count < 0 || count > 1000000) return std::nullopt;
    for (std::int32_t i = 0; i < count && !m.has_error(); ++i) {
        SectionSymbolPoint p;
        p.position = vec(m.read_3bit_double());
        p.value = m.read_bit_double();
        p.label = object_reader::read_record_text(r);
        p.second_point = vec(m.read_3bit_double());
        p.flags = m.read_byte();
        s.points.push_back(std::move(p));
    }
    s.sync_display_fields();
    return s;
}

bool is_architecture_name(std::string_view name) { return arch::is_architecture_class(name); }

bool is_associative_object_name(std::string_view name) {
    // Case and prefix do not matter: "AcDbAssocAction" becomes "ASSOCACTION" and matches.
    const std::string c = canonical_class_name(name);
    return c == "DIMASSOC" || starts_with(c, "ASSOC");
}

bool is_dynamic_block_object_name(std::string_view name) {
    const std::string c = canonical_class_name(name);
    if (c == "BLOCKREPRESENTATION" || c == "BLOCKREPRESENTATION_DATA") return false;
    // "AcDbBlockVisibilityGrip" becomes "BLOCKVISIBILITYGRIP" and passes by its start and its end
    // together; "BLOCK" alone is not enough. The "ACAD_" form is listed separately because only
    // the "ACDB" prefixes are stripped.
    return (starts_with(c, "BLOCK") && (ends_with(c, "PARAMETER") || ends_with(c, "ACTION") || ends_with(c, "GRIP") ||
                                        ends_with(c, "PROPERTIESTABLE") || ends_with(c, "GRIPLOCATIONCOMPONENT") ||
                                        ends_with(c, "PARAMDEPENDENCYBODY"))) ||
           starts_with(c, "DYNAMICBLOCK") || c == "EVALUATION_GRAPH" || c == "ACAD_EVALUATION_GRAPH";
}

Spline spline_from_data(object_reader::entities::SplineData d) {
    Spline s = Spline::make();
    // Taken by value so that knots and weights can be moved out; the points need converting one by
    // one.
    s.knots = std::move(d.knots);
    for (const DwgPoint3& p : d.control_points) s.control_points.push_back(vec(p));
    s.weights = std::move(d.weights);
    for (const DwgPoint3& p : d.fit_points) s.fit_points.push_back(vec(p));
    s.knot_tolerance = d.knot_tolerance;
    s.control_point_tolerance = d.control_tolerance;
    s.fit_tolerance = d.fit_tolerance;
    s.start_tangent = vec(d.start_tangent);
    s.end_tangent = vec(d.end_tangent);
    s.degree = d.degree;
    s.knot_parameterization = d.knot_parameter;
    s.flags.rational = d.rational;
    s.flags.closed = d.closed;
    s.flags.periodic = d.periodic;
    s.dwg_scenario = d.scenario;
    s.dwg_spline_flags = d.spline_flags;
    // Bit 2 of the spline flags is kept apart from the decoded closed flag, and the raw flags stay
    // beside it.
    s.flags.dwg_closed = (d.spline_flags & 2) != 0;
    return s;
}

LwPolyline lwpolyline_from_data(const object_reader::entities::LwPolylineData& p) {
    LwPolyline e = LwPolyline::make();
    e.vertices.reserve(p.vertices.size());
    for (const object_reader::entities::LwPolylineVertex& v : p.vertices)
        e.vertices.push_back({v.x, v.y, v.bulge, v.start_width, v.end_width, v.vertex_id});
    e.constant_width = p.constant_width, e.elevation = p.elevation, e.thickness = p.thickness;
    e.normal = vec(p.normal);
    // The stored bits are remapped: 512 becomes model flag 1 and 256 sets plinegen, so 768 sets
    // both. Other bits are not carried over.
    e.flags = (p.flags & 512) ? 1 : 0;
    e.plinegen = (p.flags & 256) != 0;
    return e;
}

}  // namespace plotwerk::io::dwg::builder
