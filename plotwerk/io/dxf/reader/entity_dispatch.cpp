/*
 * Turns the type name of one DXF entity record into a call of the matching reader and returns the
 * result as an EntityType. read_entity_record asks common_reader first, then the hash map of
 * readers(), then, outside blocks, the registered class names; a name still unanswered ends in
 * read_kept, which stores the record with its pairs. A successful but empty optional stands for
 * SEQEND, while a failed read travels as the unexpected value. The name tables do not change once
 * built, and the stream and the notes belong to the section passed in. reads_entity_type answers
 * from the same tables without reading.
 */
#include "plotwerk/io/dxf/reader/entity_dispatch.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include "plotwerk/io/dxf/reader/annotation_readers.hpp"
#include "plotwerk/io/dxf/reader/entity_reader.hpp"
#include "plotwerk/io/dxf/reader/geometry_readers.hpp"
#include "plotwerk/io/dxf/reader/insert_curve_readers.hpp"
#include "plotwerk/io/dxf/reader/leader_reader.hpp"
#include "plotwerk/io/dxf/reader/multileader_reader.hpp"
#include "plotwerk/io/dxf/reader/polyline_reader.hpp"
#include "plotwerk/io/dxf/reader/section_loop.hpp"
#include "plotwerk/io/dxf/reader/surface_readers.hpp"
#include "plotwerk/io/dxf/reader/table_entity_reader.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// Several type names may share one enumerator, as IMAGE does not but the three underlays do. Trace
// and MPolygon stand apart from Solid and Hatch although they use the same reading functions,
// because their results need a different flag.
enum class Reader : std::uint8_t {
    Point, Line, Circle, Arc, Text, MText, Solid, Trace, Face3D, XLine, Ray, Shape, Region, Body, Solid3D,
    Polyline, Mesh, MLine, Leader, Tolerance,
    Ellipse, LwPolyline, Spline, Helix, Insert, AttDef, Attrib,
    Dimension, ExtendedDimension, Hatch, MPolygon, Viewport, Wipeout, Image, Underlay, Ole2Frame,
    MultiLeader, Table, SectionSymbol, ViewBorder,
    Extended,  // list B
    Surface, Light,  // read in ENTITIES; inside a block kept with their pairs
};

// Built on the first call and never freed, so the reference stays valid even while other statics
// are destroyed at exit. Lookup is by exact bytes, with no case folding. The keys are views and do
// not own their text, so a name added here must have static storage, as the literals do.
const absl::flat_hash_map<std::string_view, Reader>& readers() {
    static const auto* map = [] {
        auto* m = new absl::flat_hash_map<std::string_view, Reader>{
            {"POINT", Reader::Point}, {"LINE", Reader::Line}, {"3DLINE", Reader::Line}, {"CIRCLE", Reader::Circle},
            {"ARC", Reader::Arc}, {"TEXT", Reader::Text}, {"MTEXT", Reader::MText}, {"SOLID", Reader::Solid},
            {"TRACE", Reader::Trace}, {"3DFACE", Reader::Face3D}, {"XLINE", Reader::XLine}, {"RAY", Reader::Ray},
            {"SHAPE", Reader::Shape}, {"REGION", Reader::Region}, {"BODY", Reader::Body}, {"3DSOLID", Reader::Solid3D},
            {"POLYLINE", Reader::Polyline}, {"MESH", Reader::Mesh}, {"MLINE", Reader::MLine},
            {"LEADER", Reader::Leader}, {"TOLERANCE", Reader::Tolerance},
            {"ELLIPSE", Reader::Ellipse}, {"LWPOLYLINE", Reader::LwPolyline}, {"SPLINE", Reader::Spline},
            {"HELIX", Reader::Helix}, {"INSERT", Reader::Insert}, {"ACIDBLOCKREFERENCE", Reader::Insert},
            {"ACDBVIEWREPBLOCKREFERENCE", Reader::Insert}, {"ATTDEF", Reader::AttDef}, {"ATTRIB", Reader::Attrib},
            {"DIMENSION", Reader::Dimension}, {"ARC_DIMENSION", Reader::ExtendedDimension},
            {"LARGE_RADIAL_DIMENSION", Reader::ExtendedDimension}, {"HATCH", Reader::Hatch}, {"MPOLYGON", Reader::MPolygon},
            {"VIEWPORT", Reader::Viewport}, {"WIPEOUT", Reader::Wipeout}, {"IMAGE", Reader::Image}, {"PDFUNDERLAY", Reader::Underlay},
            {"DWFUNDERLAY", Reader::Underlay}, {"DGNUNDERLAY", Reader::Underlay}, {"OLE2FRAME", Reader::Ole2Frame},
            {"MULTILEADER", Reader::MultiLeader}, {"MLEADER", Reader::MultiLeader}, {"ACAD_TABLE", Reader::Table},
            {"TABLE", Reader::Table}, {"SECTIONLINE", Reader::SectionSymbol}, {"DRAWINGVIEW", Reader::ViewBorder},
            {"LIGHT", Reader::Light},
        };
        // These names share one enumerator; the dispatcher hands the name on to the surface
        // reader, which needs it to tell them apart. emplace leaves an existing key alone, so a
        // name already listed above would keep its first reader.
        for (std::string_view name : {"SURFACE", "NURBSURFACE", "PLANESURFACE", "SWEPTSURFACE", "LOFTEDSURFACE",
                                      "EXTRUDEDSURFACE", "REVOLVEDSURFACE"})
            m->emplace(name, Reader::Surface);
        // Both FORMAT and Format are listed because the map distinguishes case; any other spelling
        // misses the map.
        for (std::string_view name :
             {"RTEXT", "LOAD", "JUMP", "CAMERA", "FORMAT", "Format", "REPEAT", "ENDREP", "OLEFRAME", "POINTCLOUD",
              "POINTCLOUDEX", "XYGRIPENTITY", "SECTIONOBJECT", "ARCALIGNEDTEXT", "POSITIONMARKER", "ACDBPOINTCLOUD",
              "FLIPGRIPENTITY", "NAVISWORKSMODEL", "POLARGRIPENTITY", "ACDBPOINTCLOUDEX", "LINEARGRIPENTITY",
              "GEOPOSITIONMARKER", "ACAD_PROXY_ENTITY", "LAYOUTPRINTCONFIG", "XYPARAMETERENTITY",
              "COORDINATION_MODEL", "ROTATIONGRIPENTITY", "FLIPPARAMETERENTITY", "POINTPARAMETERENTITY",
              "VISIBILITYGRIPENTITY", "LINEARPARAMETERENTITY", "ROTATIONPARAMETERENTITY",
              "ALIGNMENTPARAMETERENTITY", "BASEPOINTPARAMETERENTITY", "VISIBILITYPARAMETERENTITY",
              "BLOCKANGULARCONSTRAINTPARAMETERENTITY"})
            m->emplace(name, Reader::Extended);
        return m;
    }();
    return *map;
}

// Unlike readers(), this matches without regard to ASCII case: "Wall" becomes "WALL" and is found.
// The whole name must agree, so ACAD_PROXY_ENTITY is not taken for ACAD_PROXY_ENTITY_WRAPPER.
bool is_registered_class_name(std::string_view name) {
    static constexpr std::array<std::string_view, 6> kNames{
        "WALL", "MCSDBOBJECT", "NOTEPOSITION", "SPDSLEVELMARK", "SPDSRELATIONMARK", "ACAD_PROXY_ENTITY_WRAPPER"};
    const std::string upper = support::text::to_ascii_upper(name);
    for (std::string_view n : kNames)
        if (upper == n) return true;
    return false;
}

// Lifts a typed reader's result into the common return type. The optional it makes is always
// filled, which keeps an entity distinct from the empty result of SEQEND; an error is moved
// through unchanged.
template <typename Record>
DxfResult<std::optional<EntityType>> wrap(DxfResult<Record> r) {
    if (!r) return std::unexpected(std::move(r.error()));
    return std::optional<EntityType>(EntityType(std::move(*r)));
}

// Moves only the ModelerGeometry part across, so both types must derive from it. Anything To
// declares beyond that base keeps its default, and from is left moved-from.
template <typename To, typename From>
To same_record(From&& from) {
    To to;
    static_cast<ModelerGeometry&>(to) = static_cast<ModelerGeometry&&>(from);
    return to;
}

// The graphics bytes among an entity's kept pairs, from a record without
// the "AcDbEntity" marker that sets off the common part: the 310 chunks
// after its first 92, cut to the count the 92 gives.
std::optional<std::vector<std::uint8_t>> kept_graphics(const std::vector<CodeTextPair>& pairs) {
    const auto declared = std::ranges::find(pairs, 92, &CodeTextPair::code);
    if (declared == pairs.end()) return std::nullopt;
    // A count that does not parse becomes 0 and, like a negative one, means no graphics. Testing
    // the sign first also keeps the cast to unsigned from turning -1 into a huge size.
    const std::int64_t count = DxfGroupView{declared->code, declared->value}.as_i64().value_or(0);
    if (count <= 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    const auto size = static_cast<std::uint64_t>(count);
    // Only the 310 pairs directly after the 92 count; the first other code ends the run. With a
    // count of 5 and chunks of 4 bytes each, the second chunk is still added (4 < 5), a third is
    // not, and the 8 bytes are then cut to 5. Too few chunks give a shorter result, and none at
    // all gives an empty vector rather than nullopt.
    for (auto it = declared + 1; it != pairs.end() && it->code == 310 && bytes.size() < size; ++it)
        append_hex_bytes(bytes, it->value);
    if (bytes.size() > size) bytes.resize(static_cast<std::size_t>(size));
    return bytes;
}

// Keeps an entity without a reader as an UnknownEntity, or an architectural
// one as a named extended entity, with its pairs.
DxfResult<std::optional<EntityType>> read_kept(SectionReader& section, std::string_view name, bool architecture) {
    auto kept = read_custom_entity(section, name);
    if (!kept) return std::unexpected(std::move(kept.error()));
    // The plain case returns the custom entity whole; below this line its parts are moved out into
    // e, so kept must not be returned any more.
    if (!architecture) return std::optional<EntityType>(EntityType(std::move(*kept)));
    ExtendedEntity e;
    e.common = std::move(kept->common);
    e.data.variant = ExtendedEntityData::Variant::Named;
    e.data.class_name = std::string(name);
    if (kept->raw_pairs) e.data.pairs = std::move(*kept->raw_pairs);
    // DXF holds no architectural record, only the entity's graphics: the
    // common data took them, or, in a record without subclass markers, they
    // stay among the pairs to be written back as read. The outlines and
    // preview come from those, so bounds and moves see them.
    std::optional<std::vector<std::uint8_t>> graphics = e.common.rare_fields().proxy_graphics;
    // The common data has precedence; the pairs are searched only when it holds no graphics. They
    // must already have been moved into e.data.pairs by then.
    if (!graphics) graphics = kept_graphics(e.data.pairs);
    // arch refers to the record inside e, so the assignment fills the entity in place. The span
    // given to from_parts views the local graphics, which therefore has to outlive that call.
    classes::arch::ArchEntityData& arch = e.data.arch.mut();
    arch = classes::arch::ArchEntityData::from_parts(
        std::string(name), std::string(),
        graphics ? std::optional<std::span<const std::uint8_t>>(*graphics) : std::nullopt);
    // Copied after from_parts, since profiles has its contents only from then on.
    e.data.arch_point_lists = arch.profiles;
    return std::optional<EntityType>(EntityType(std::move(e)));
}

// Whether a name is the word (its size asked first, then its bytes, which
// the compiler compares in place).
template <std::size_t N>
bool is_word(std::string_view name, const char (&word)[N]) noexcept {
    // N counts the literal's closing zero, so "ARC" has N = 4 and 3 bytes are compared. The size
    // test must stay first: it keeps memcmp from reading past the end of a shorter name.
    return name.size() == N - 1 && std::memcmp(name.data(), word, N - 1) == 0;
}

// The reader of a kind nearly every drawing is made of, told by its name
// without hashing it (the one readers() gives it); none for another name.
std::optional<Reader> common_reader(std::string_view name) noexcept {
    // A name added to this chain must also be in readers() with the same enumerator, because
    // reads_entity_type looks only in the map.
    if (is_word(name, "LINE")) return Reader::Line;
    if (is_word(name, "ARC")) return Reader::Arc;
    if (is_word(name, "TEXT")) return Reader::Text;
    if (is_word(name, "CIRCLE")) return Reader::Circle;
    if (is_word(name, "INSERT")) return Reader::Insert;
    if (is_word(name, "POLYLINE")) return Reader::Polyline;
    if (is_word(name, "LWPOLYLINE")) return Reader::LwPolyline;
    if (is_word(name, "POINT")) return Reader::Point;
    if (is_word(name, "MTEXT")) return Reader::MText;
    return std::nullopt;
}

}  // namespace

// The answer is for the ENTITIES section: a block body keeps surfaces, lights, registered classes
// and architectural names as unknown entities, though this returns true for them.
bool reads_entity_type(std::string_view name) {
    return readers().contains(name) || name == "SEQEND" || is_registered_class_name(name) ||
           is_architecture_name(name);
}

DxfResult<std::optional<EntityType>> read_entity_record(std::string_view name, SectionReader& section,
                                                        CadDocument& doc, EntityPlace place) {
    // The map is searched only for names outside the common few.
    std::optional<Reader> reader = common_reader(name);
    if (!reader) {
        const auto& map = readers();
        if (const auto it = map.find(name); it != map.end()) reader = it->second;
    }
    const bool in_block = place == EntityPlace::Block;
    if (reader) {
        // Each case returns except Surface and Light inside a block, which break out to the
        // keeping code at the end. There is no default, so an enumerator without a case would end
        // there too.
        switch (*reader) {
            case Reader::Point: return wrap(read_point(section));
            case Reader::Line: return wrap(read_line(section));
            case Reader::Circle: return wrap(read_circle(section));
            case Reader::Arc: return wrap(read_arc(section));
            case Reader::Text: return wrap(read_text(section));
            case Reader::MText: return wrap(read_mtext(section));
            case Reader::Solid: return wrap(read_solid(section));
            case Reader::Trace: {
                auto s = read_solid(section);
                // Set only on success; a failed read goes on to wrap with its error.
                if (s) s->is_trace = true;
                return wrap(std::move(s));
            }
            case Reader::Face3D: return wrap(read_face3d(section));
            case Reader::XLine: return wrap(read_xline(section));
            // A ray is read as an XLine, then its common data, base point and direction are
            // carried over into a Ray.
            case Reader::Ray: {
                auto x = read_xline(section);
                if (!x) return std::unexpected(std::move(x.error()));
                Ray r;
                r.common = std::move(x->common);
                r.base_point = x->base_point;
                r.direction = x->direction;
                return std::optional<EntityType>(EntityType(std::move(r)));
            }
            case Reader::Shape: return wrap(read_shape(section));
            case Reader::Region: return wrap(read_region(section));
            // Read as a region, then rebuilt as a Body from the shared modeler geometry.
            case Reader::Body: {
                auto r = read_region(section);
                if (!r) return std::unexpected(std::move(r.error()));
                return std::optional<EntityType>(EntityType(same_record<Body>(std::move(*r))));
            }
            case Reader::Solid3D: return wrap(read_solid3d(section));
            case Reader::Polyline: return wrap(read_polyline_entity(section));
            case Reader::Mesh: return wrap(read_mesh(section));
            case Reader::MLine: return wrap(read_mline(section));
            case Reader::Leader: return wrap(read_leader(section));
            case Reader::Tolerance: return wrap(read_tolerance(section));
            case Reader::Ellipse: return wrap(read_ellipse(section));
            case Reader::LwPolyline: return wrap(read_lwpolyline(section));
            case Reader::Spline: return wrap(read_spline(section));
            case Reader::Helix: return wrap(read_helix(section));
            case Reader::Insert: return wrap(read_insert(section));
            case Reader::AttDef: return wrap(read_attdef(section));
            case Reader::Attrib: return wrap(read_attrib(section));
            case Reader::Dimension: return wrap(read_dimension(section));
            case Reader::ExtendedDimension: return wrap(read_extended_dimension(section, name));
            case Reader::Hatch: return wrap(read_hatch_kind(section, false));
            case Reader::MPolygon: return wrap(read_hatch_kind(section, true));
            case Reader::Viewport: return wrap(read_viewport(section));
            case Reader::Wipeout: return wrap(read_wipeout(section));
            case Reader::Image: return wrap(read_raster_image(section));
            case Reader::Underlay: return wrap(read_underlay(section, name));
            case Reader::Ole2Frame: return wrap(read_ole2frame(section));
            case Reader::MultiLeader: return wrap(read_multileader(section));
            case Reader::Table: return wrap(read_table_entity(section));
            case Reader::Extended: {
                auto e = read_extended_entity(section, name);
                if (!e) return std::unexpected(std::move(e.error()));
                return std::optional<EntityType>(EntityType(std::move(*e)));
            }
            case Reader::SectionSymbol: return wrap(read_section_symbol(section));
            case Reader::ViewBorder: return wrap(read_view_border(section));
            case Reader::Surface:
                // The version is the one thing taken from doc in this function.
                if (!in_block) return wrap(read_surface_entity(section, name, doc.version));
                break;
            case Reader::Light:
                if (!in_block) return wrap(read_light_entity(section));
                break;
        }
    } else if (!in_block && is_registered_class_name(name)) {
        // Reached only when the map has no entry, so a reader listed there wins over a registered
        // class name.
        auto e = read_registered_class_entity(section, name);
        if (!e) return std::unexpected(std::move(e.error()));
        return std::optional<EntityType>(EntityType(std::move(*e)));
    }
    // Has to come before the block test below, or a SEQEND in a block would be kept as an unknown
    // entity. Its pairs are skipped so that the stream stands at the next record.
    if (name == "SEQEND") {
        if (auto r = skip_record(section.stream); !r) return std::unexpected(std::move(r.error()));
        return std::optional<EntityType>();
    }
    // Tested before the architectural names, so inside a block those are kept as plain unknown
    // entities, and no notice is given.
    if (in_block) return read_kept(section, name, false);
    if (is_architecture_name(name)) return read_kept(section, name, true);
    // Noted before reading, so the notice stands even if the read then fails.
    section.notes.kept_unsupported_entity(std::string(name));
    return read_kept(section, name, false);
}

}  // namespace plotwerk::io::dxf::reader
