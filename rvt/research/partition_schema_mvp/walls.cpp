/*
 * Turns scan results and native wall records into named fields on decoded walls, and reads such
 * fields back into small structs. attach_wall_layers drives the work: it collects ids, runs the
 * scans, adds the native facts, writes location and layers, then hands the walls to the join
 * passes. The results are held in maps keyed by element or type id, and a wall reaches its layers
 * through the type id in its own fields. A failed lookup usually means a field is left out, so
 * readers treat absence as unknown. The load-bearing, type function and curtain wall entry points
 * share a WallReads object with that pass.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/walls.hpp"

#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_schema_mvp/layers.hpp"
#include "rvt/research/partition_schema_mvp/wall_joins.hpp"

namespace rvt::research::partition_schema_mvp::walls {

namespace {

using K = InstanceField::Kind;
using partition_compound_structure::CompoundLayer;
using Layers = std::map<std::uint32_t, std::vector<CompoundLayer>>;
namespace pba = partition_beam_axes;
namespace orient = partition_wall_orientations;

constexpr std::int64_t kWallCategory = -2000011;
// First value that no longer fits 32 bits. Native records carry 64-bit ids while references hold
// 32-bit ones, so ids are compared with this before they are narrowed.
constexpr std::uint64_t kIdLimit = 1ull << 32;

// The references of the ids, or none when one does not fit a 32-bit id.
std::optional<InstanceField> reference_list(const std::vector<std::uint64_t>& ids) {
    std::vector<InstanceField> items;
    for (const auto id : ids) {
        // One oversized id drops the whole list, so a reader is not handed a partial list that
        // looks complete. An empty input still gives an empty list, not none.
        if (id >= kIdLimit) return std::nullopt;
        items.push_back(element_ref(static_cast<std::uint32_t>(id)));
    }
    return InstanceField::list_of(std::move(items));
}

// Writes no field when the list cannot be formed. No ids at all still produce a field with an
// empty list, which some readers tell apart from a missing one.
void push_references(Fields& fields, std::string_view name, const std::vector<std::uint64_t>& ids) {
    if (auto list = reference_list(ids)) push(fields, name, std::move(*list));
}

// The pointer refers into the map, so the map must outlive its use. For a map with 32-bit keys the
// key is narrowed in the call, so it has to fit already.
template <typename Map>
const typename Map::mapped_type* find_in(const Map& map, std::uint64_t key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

using Scans = WallScans;

// Layers without a material of their own take the category's.
Layers with_category_material(Layers layers, std::optional<std::uint32_t> material) {
    // Works on its own copy of the layers. Without a category material they come back unchanged,
    // and a layer that has a material keeps it, so a second pass would change nothing.
    if (material)
        for (auto& [type, list] : layers)
            for (auto& l : list)
                if (!l.material) l.material = *material;
    return layers;
}

// Records that a value on the wall came from its type, but only when the file is collecting value
// sources.
void attribute(RevitFile& file, std::uint32_t type, std::string_view from, std::uint32_t wall, std::string_view to) {
    if (file.value_sources()) file.attribute_value_source(type, from, wall, to);
}

// Besides the flip, the word decides in place() whether a wall of a release after 2020 gets its
// axis or arc fields.
struct Orientation {
    std::uint64_t word = 0;
    bool flipped = false;
};

// The scanned orientation wins. The native record is used only if it holds both a flip and a cross
// section from 0 up to the 32-bit limit; otherwise the orientation is unknown and place() writes
// nothing.
std::optional<Orientation> orientation_of(const Scans& s, const native_walls::NativeWalls& native, std::uint32_t id) {
    if (const auto* o = find_in(s.orientations, id)) return Orientation{o->word, o->flipped};
    const auto* w = find_in(native.native_walls, id);
    if (!w || !w->cross_section || *w->cross_section < 0 || static_cast<std::uint64_t>(*w->cross_section) >= kIdLimit ||
        !w->flipped)
        return std::nullopt;
    return Orientation{static_cast<std::uint64_t>(*w->cross_section), *w->flipped};
}

// Location, thickness, exterior and layers of one wall.
void place(RevitFile& file, std::uint32_t release, DecodedElement& wall, std::uint32_t id, std::uint32_t type, const Scans& s,
           const Layers& layers, const native_walls::NativeWalls& native) {
    auto& f = wall.fields;
    const auto orientation = orientation_of(s, native, id);
    if (!orientation) return;
    const auto* type_layers = find_in(layers, type);
    if (!type_layers) return;
    double thickness = 0;
    // The thickness is the sum of the layer widths: 0.1, 0.3 and 0.1 give 0.5. A zero, infinite or
    // NaN sum only blocks the location fields below.
    for (const auto& l : *type_layers) thickness += l.width;

    const auto* line = find_in(s.lines, id);
    std::optional<double> taper;
    // A taper needs a straight wall with word 2 and a type whose middle angle alone is non-zero,
    // above 0 and below a quarter of pi (about 0.785). Angles of 0, 0.1, 0 give a taper of 0.1; 0,
    // 0.8, 0 give none.
    if (orientation->word == 2 && line)
        if (const auto* a = find_in(s.face_angles, type); a && (*a)[0] == 0 && (*a)[2] == 0 && (*a)[1] > 0 &&
                                                           (*a)[1] < std::numbers::pi / 4)
            taper = (*a)[1];
    // Governs the axis or arc fields and the thickness, not the exterior direction and layers.
    // From 2015 to 2020 any word passes; later it takes word 1 or a taper. A 2022 wall with word 2
    // and no taper therefore gets exterior and layers but no axis.
    bool eligible = thickness > 0 && std::isfinite(thickness) && release >= 2015 &&
                    (release <= 2020 || orientation->word == 1 || taper);

    double ux = 0, uy = 0;
    if (line) {
        const auto a = line->start(), b = line->end();
        const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
        // Written as a negated comparison so that NaN fails too. It guards the divisions below and
        // returns before anything has been pushed.
        if (!(length > 1e-9) || !std::isfinite(length)) return;
        ux = (b[0] - a[0]) / length;
        uy = (b[1] - a[1]) / length;
        // Before 2024 a wall running parallel to the x or y axis gets no axis fields. A line from
        // (0, 0) to (10, 0) has uy = 0 and is left out, yet still receives its exterior direction
        // and layers.
        if ((std::abs(ux) <= 1e-6 || std::abs(uy) <= 1e-6) && release < 2024) eligible = false;
        if (eligible) {
            if (release <= 2020) push(f, field_names::wall_axis_box_must_close, InstanceField::boolean(true));
            push(f, field_names::wall_axis_start_x, float8(a[0]));
            push(f, field_names::wall_axis_start_y, float8(a[1]));
            push(f, field_names::wall_axis_end_x, float8(b[0]));
            push(f, field_names::wall_axis_end_y, float8(b[1]));
            push(f, field_names::wall_type_thickness, float8(thickness));
            if (taper) {
                push(f, WALL_EXTERIOR_FACE_ANGLE_FIELD, float8(*taper));
                attribute(file, type, "type_face_angles", id, "wall_type_face_angle");
            }
            attribute(file, type, "type_layers", id, "wall_type_layers");
        }
    } else if (const auto* arc = find_in(s.arcs, id)) {
        // Accepts only arcs lying in a horizontal plane, since the fields keep just x and y of the
        // axes. The negated tests also turn away NaN.
        if (!(std::abs(arc->x_axis[2]) <= 1e-9) || !(std::abs(arc->y_axis[2]) <= 1e-9)) return;
        // The direction of a curved wall is its tangent at the middle angle, the derivative of
        // cos(m) times the x axis plus sin(m) times the y axis. With axes (1, 0) and (0, 1) and
        // angles 0 to pi, m is pi/2 and the tangent is (-1, 0).
        const double m = (arc->start_angle + arc->end_angle) * 0.5;
        const double tx = std::cos(m) * arc->y_axis[0] - std::sin(m) * arc->x_axis[0];
        const double ty = std::cos(m) * arc->y_axis[1] - std::sin(m) * arc->x_axis[1];
        const double t = std::hypot(tx, ty);
        if (!(t > 1e-9) || !std::isfinite(t)) return;
        ux = tx / t;
        uy = ty / t;
        if (eligible) {
            // The order has to match WALL_ARC_FIELDS and the indexes in wall_arc_from_fields:
            // centre, radius, angles, x axis, y axis. The loop is bounded by the name list, so
            // each name there needs a value here.
            const double values[] = {arc->centre[0], arc->centre[1], arc->radius,    arc->start_angle, arc->end_angle,
                                     arc->x_axis[0], arc->x_axis[1], arc->y_axis[0], arc->y_axis[1]};
            for (std::size_t k = 0; k < WALL_ARC_FIELDS.size(); ++k) push(f, WALL_ARC_FIELDS[k], float8(values[k]));
            push(f, field_names::wall_type_thickness, float8(thickness));
            attribute(file, type, "type_layers", id, "wall_type_layers");
        }
    } else {
        // With neither a line nor an arc there is no direction to derive an exterior from.
        // write_wall_layers can still give such a wall its layers.
        return;
    }

    auto bands = layers::layer_bands_field(*type_layers, s.appearances, s.names);
    // Location fields pushed above stay on the wall even when there are no bands to write.
    if (bands.list.empty()) return;
    // The exterior is the direction turned a quarter turn counterclockwise, or clockwise when
    // flipped. Direction (1, 0) gives (0, 1), flipped (0, -1). For the half circle traced above,
    // the unflipped exterior is (0, -1), towards the centre.
    const double ex = orientation->flipped ? uy : -uy;
    const double ey = orientation->flipped ? -ux : ux;
    push(f, field_names::wall_exterior_x, float8(ex));
    push(f, field_names::wall_exterior_y, float8(ey));
    push(f, field_names::wall_layers, std::move(bands));
    attribute(file, type, "type_layers", id, "wall_type_layers");
}

// The scans for the walls and types, or none when one of them fails.
std::optional<WallScans> scan_walls(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& walls,
                                    const std::set<std::uint32_t>& types) {
    const auto records = elem_table::parse_records(file);
    if (!records) return std::nullopt;
    const auto& declared = elem_table::declared_ids(*records);
    auto materials = layers::materials_and_names(file, release, declared);
    if (!materials) return std::nullopt;
    auto layers = partition_compound_structure::scan_type_layers(file, release, types, materials->ids, declared);
    WallScans s;
    s.orientations = orient::scan_wall_orientations(file, release, walls);
    auto lines = pba::scan_records_noting_current<pba::BoundedLine>(file, release, walls, pba::first_bounded_line,
                                                                    pba::Copies::Current, "bounded_line");
    auto arcs = pba::scan_first_records<pba::BoundedArc>(file, release, walls, pba::first_bounded_arc, pba::Copies::Current,
                                                         "bounded_arc");
    s.appearances = partition_materials::scan_material_appearances(file, release, declared);
    s.face_angles = orient::scan_wall_type_face_angles(file, release, types);
    // Missing layers, lines or arcs fail the whole scan, as missing records or materials did
    // earlier. Orientations, appearances and face angles are not tested here. The check must
    // precede the moves, which dereference these results.
    if (!layers || !lines || !arcs) return std::nullopt;
    s.names = std::move(materials->names);
    s.layers = std::move(*layers);
    s.lines = std::move(lines->curves);
    s.arcs = std::move(*arcs);
    return s;
}

}  // namespace

void attach_native_wall_facts(std::vector<DecodedElement>& walls, std::uint32_t release,
                              const native_walls::NativeWalls& records) {
    for (auto& wall : walls) {
        if (!wall.id) continue;
        const std::uint64_t id = *wall.id;
        auto& f = wall.fields;
        const auto* native = find_in(records.native_walls, id);
        // Direction and flip are written together or not at all, as the flip only has meaning
        // relative to the direction.
        if (native && native->flipped) {
            const auto& l = native->line;
            const double length = std::hypot(l[2] - l[0], l[3] - l[1]);
            // The line holds x and y of the start, then of the end. 0, 0, 3, 4 has length 5 and
            // gives direction (0.6, 0.8); a line of no length is skipped to avoid dividing by
            // zero.
            if (length > 1e-9 && std::isfinite(length)) {
                push(f, field_names::wall_native_direction_x, float8((l[2] - l[0]) / length));
                push(f, field_names::wall_native_direction_y, float8((l[3] - l[1]) / length));
                push(f, field_names::wall_native_flipped, InstanceField::boolean(*native->flipped));
            }
        }
        if (const auto* top = find_in(records.top_joined, id))
            push(f, field_names::wall_top_joined, InstanceField::boolean(*top));
        if (records.uncut_walls.contains(id)) push(f, field_names::wall_uncut, InstanceField::boolean(true));
        if (const auto* ids = find_in(records.top_cutters, id)) push_references(f, WALL_TOP_CUTTERS_FIELD, *ids);
        if (const auto* ids = find_in(records.base_roofs, id)) push_references(f, WALL_BASE_CUTTERS_FIELD, *ids);
        if (release == 2024)
            if (const auto* ends = find_in(records.end_joins, id)) {
                std::vector<InstanceField> curve;
                for (const double v : ends->line) curve.push_back(float8(v));
                push(f, field_names::wall_curve, InstanceField::list_of(std::move(curve)));
                // An end without join data gets no field, while an end with an empty list gets an
                // empty one. wall_end_joins_from_fields keeps that difference.
                if (ends->joined[0]) push_references(f, field_names::wall_end_joins_start, *ends->joined[0]);
                if (ends->joined[1]) push_references(f, field_names::wall_end_joins_end, *ends->joined[1]);
            }
        if (const auto* ids = find_in(records.cut_partners, id)) push_references(f, WALL_TOP_PAIR_ONLY_FIELD, *ids);
        if (release >= 2024 && records.plain_step_walls.contains(id))
            push(f, field_names::wall_whole, InstanceField::boolean(true));
        if (const auto* ids = find_in(records.roof_joins, id))
            push_references(f, field_names::wall_bounded, *ids);
        // Written only when the type in the wall's fields and the type in its native record agree.
        // A mismatch leaves no trace, so absence does not mean the types differ.
        const auto type = first_ref_id(f, field_names::type_id);
        if (type && native && native->type_id && *native->type_id == *type)
            push(f, field_names::wall_type_confirmed, InstanceField::boolean(true));
    }
}

void attach_wall_layers(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& walls,
                        native_walls::WallReads& reads) {
    if (release < 2008 || release > 2027) return;
    std::set<std::uint32_t> wanted, types;
    // The native reader takes 64-bit ids and gets walls without a type as a separate set. Those
    // walls are not part of the scans.
    native_walls::Ids wanted64, untyped64;
    for (const auto& w : walls) {
        const auto type = first_ref_id(w.fields, field_names::type_id);
        if (type) types.insert(*type);
        if (w.id && type) {
            wanted.insert(*w.id);
            wanted64.insert(*w.id);
        } else if (w.id) {
            untyped64.insert(*w.id);
        }
    }
    // Without a single wall that has both an id and a type, nothing is written, not even native
    // facts. A failed scan below ends the pass in the same way.
    if (wanted.empty()) return;
    auto scans = scan_walls(file, release, wanted, types);
    if (!scans) return;

    // Stays empty before 2015 or when the read fails. The steps below still run: the lookups find
    // nothing, and orientation rests on the scan alone.
    native_walls::NativeWalls native;
    if (release >= 2015)
        if (auto read = native_walls::native_walls_and_top_joins_into(file, wanted64, untyped64, reads)) native = std::move(*read);
    attach_native_wall_facts(walls, release, native);
    auto category = partition_materials::scan_category_material(file, release, kWallCategory);
    // A category material is used only if its id has a name among the scanned materials.
    if (category && !scans->names.contains(*category)) category.reset();
    // This copy must be made before scans is moved into write_wall_layers, because the join passes
    // below need the filled layers too.
    const auto layers = with_category_material(scans->layers, category);
    write_wall_layers(file, release, walls, std::move(*scans), native, category);
    if (release < 2015) return;
    // The join passes come last, so they receive walls that already carry the axis, thickness and
    // layer fields.
    wall_joins::attach_wall_butt_joins(file, release, walls, layers, native.native_walls);
    wall_joins::attach_native_tee_reaches(walls, native.native_walls);
    wall_joins::attach_wall_corner_reaches(walls, layers, native.native_walls);
    wall_joins::attach_wall_lengths(walls, native.native_walls, native.location_lines);
}

void write_wall_layers(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& walls, WallScans scans,
                       const native_walls::NativeWalls& native, std::optional<std::uint32_t> category_material) {
    // Moves only the layers out of scans; its orientations, curves, appearances and names are
    // still read below.
    const Layers layers = with_category_material(std::move(scans.layers), category_material);

    for (auto& w : walls) {
        const auto type = first_ref_id(w.fields, field_names::type_id);
        if (w.id && type) place(file, release, w, *w.id, *type, scans, layers, native);
    }
    // Second pass for walls that place() left without layers, for instance for lack of an
    // orientation or a usable curve. They get the bands without an exterior direction, and the
    // field check prevents a second list.
    for (auto& w : walls) {
        if (has_field(w.fields, field_names::wall_layers)) continue;
        const auto type = first_ref_id(w.fields, field_names::type_id);
        const auto* list = type ? find_in(layers, *type) : nullptr;
        if (!list) continue;
        auto bands = layers::layer_bands_field(*list, scans.appearances, scans.names);
        if (bands.list.empty()) continue;
        push(w.fields, field_names::wall_layers, std::move(bands));
        if (w.id) attribute(file, *type, "type_layers", *w.id, "wall_type_layers");
    }
}

namespace {

// Writes the field on the elements that have none, from what the native
// wall records answer for their ids (none when the read fails).
template <typename Read, typename Make>
void attach_native_wall_answers(std::vector<DecodedElement*> elements, std::string_view field, Read&& read, Make&& make) {
    // A value already on the element wins. Filtering first also keeps those ids out of the read,
    // and with no ids left the read is skipped.
    std::erase_if(elements, [&](const DecodedElement* e) { return has_field(e->fields, field); });
    native_walls::Ids ids;
    for (const auto* e : elements)
        if (e->id) ids.insert(*e->id);
    if (ids.empty()) return;
    const auto answers = read(ids);
    if (!answers) return;
    // An element whose id has no answer stays without the field instead of getting a default.
    for (auto* e : elements)
        if (e->id)
            if (const auto it = answers->find(*e->id); it != answers->end()) push(e->fields, field, make(it->second));
}

}  // namespace

void attach_wall_load_bearing(RevitFile& file, std::uint32_t release, std::vector<DecodedElement*> elements,
                              native_walls::WallReads& reads) {
    if (release < 2024 || release > 2027) return;
    attach_native_wall_answers(
        std::move(elements), field_names::load_bearing,
        [&](const native_walls::Ids& ids) -> const std::map<std::uint64_t, bool>* {
            // The read fills reads.load_bearing, and the lambda returns a pointer to that map or
            // null on failure. No copy is made, so the answers belong to reads.
            return reads.read_with(file, {}, {}, ids) ? &reads.load_bearing : nullptr;
        },
        [](bool bearing) { return InstanceField::boolean(bearing); });
}

void attach_wall_type_functions(RevitFile& file, std::uint32_t release, std::vector<DecodedElement*> elements,
                                native_walls::WallReads& reads) {
    if (release < 2015 || release > 2027) return;
    attach_native_wall_answers(
        std::move(elements), field_names::type_function,
        [&](const native_walls::Ids& ids) { return reads.type_functions(file, ids); },
        [](std::int64_t function) { return signed8(function); });
}

std::map<std::uint32_t, records_2023::CurtainWallType> curtain_walls_of(RevitFile& file, native_walls::WallReads& reads,
                                                                        const std::set<std::uint64_t>& walls) {
    std::map<std::uint32_t, records_2023::CurtainWallType> out;
    auto types = reads.type_ids(file, walls);
    if (!types || types->empty()) return out;
    // If the panels cannot be read, no wall is excluded on their account; otherwise walls listed
    // as panel hosts are skipped below.
    auto panels = reads.host_panels(file, walls);
    native_walls::Ids type_ids;
    for (const auto& [wall, type] : *types)
        if (type >= 0) type_ids.insert(static_cast<std::uint64_t>(type));
    auto curtain = native_walls::curtain_wall_types(file, type_ids, {2015, 2027}, reads.walk());
    if (!curtain) return out;
    for (const auto& [wall, type] : *types) {
        if (wall >= kIdLimit || (panels && panels->contains(wall))) continue;
        // A negative type id turns into a huge unsigned value, -1 into 2^64 - 1, which the limit
        // test below rejects. It was also kept out of type_ids above.
        const auto t = static_cast<std::uint64_t>(type);
        const auto it = curtain->find(t);
        if (it == curtain->end() || t >= kIdLimit) continue;
        out.emplace(static_cast<std::uint32_t>(wall), records_2023::CurtainWallType{t, it->second});
    }
    return out;
}

// ---- Readers -------------------------------------------------------------------

namespace {

// Items of another kind are skipped, so the result can be shorter than the list.
std::vector<std::uint32_t> references_in(const InstanceField& list) {
    std::vector<std::uint32_t> out;
    for (const auto& item : list.list)
        if (item.kind == K::Reference) out.push_back(item.reference_id());
    return out;
}

// A missing field and an empty list both give an empty vector; end_list is the variant that tells
// them apart.
std::vector<std::uint32_t> id_list(const Fields& fields, std::string_view name) {
    const auto* f = first_of(fields, name, K::List);
    return f ? references_in(*f) : std::vector<std::uint32_t>{};
}

// True for an empty list, so callers that need items must check the size themselves.
bool all_of_kind(const InstanceField& list, K kind) {
    for (const auto& item : list.list)
        if (item.kind != kind) return false;
    return true;
}

// Passes over a list with any item that is not a reference and tries the next field of that name.
// An empty vector means the field is there with no ids; none means no usable field.
std::optional<std::vector<std::uint32_t>> end_list(const Fields& fields, std::string_view name) {
    for (const auto& [n, v] : fields)
        if (n == name && v.kind == K::List && all_of_kind(v, K::Reference)) return references_in(v);
    return std::nullopt;
}

}  // namespace

// Both end points and the thickness are required. The two join reaches stay optional, so an axis
// can be read from a wall without them.
std::optional<WallAxis> wall_axis_from_fields(const Fields& fields) {
    const auto sx = first_float(fields, field_names::wall_axis_start_x);
    const auto sy = first_float(fields, field_names::wall_axis_start_y);
    const auto ex = first_float(fields, field_names::wall_axis_end_x);
    const auto ey = first_float(fields, field_names::wall_axis_end_y);
    const auto t = first_float(fields, field_names::wall_type_thickness);
    if (!sx || !sy || !ex || !ey || !t) return std::nullopt;
    WallAxis a{{*sx, *sy},
               {*ex, *ey},
               *t,
               first_float(fields, field_names::wall_join_start_reach),
               first_float(fields, field_names::wall_join_end_reach),
               false};
    // A single true entry is enough; without one the flag stays false.
    for (const auto& [n, v] : fields)
        if (n == field_names::wall_axis_box_must_close && v.kind == K::Bool && v.flag)
            a.box_must_close = true;
    return a;
}

std::optional<WallArc> wall_arc_from_fields(const Fields& fields) {
    std::array<double, 10> v{};
    for (std::size_t k = 0; k < WALL_ARC_FIELDS.size(); ++k) {
        const auto x = first_float(fields, WALL_ARC_FIELDS[k]);
        if (!x) return std::nullopt;
        v[k] = *x;
    }
    const auto t = first_float(fields, field_names::wall_type_thickness);
    if (!t) return std::nullopt;
    // The stored order differs from the struct's: the radius is slot 2 in the fields but comes
    // after the axes here, next to the thickness.
    return WallArc{{v[0], v[1]}, v[3], v[4], {v[5], v[6]}, {v[7], v[8]}, v[2], *t};
}

std::optional<WallEndJoins> wall_end_joins_from_fields(const Fields& fields) {
    for (const auto& [n, v] : fields) {
        // A curve field with any non-float item is passed over, but the first all-float one
        // decides. If it does not hold exactly four numbers, an empty list included, the result is
        // none.
        if (n != field_names::wall_curve || v.kind != K::List || !all_of_kind(v, K::Float)) continue;
        if (v.list.size() != 4) return std::nullopt;
        WallEndJoins out;
        for (std::size_t k = 0; k < 4; ++k) out.curve[k] = v.list[k].number;
        out.start = end_list(fields, field_names::wall_end_joins_start);
        out.end = end_list(fields, field_names::wall_end_joins_end);
        return out;
    }
    return std::nullopt;
}

// Returns none when the field is missing and an empty vector when it holds no references, unlike
// the three readers below, which give an empty vector for both.
std::optional<std::vector<std::uint32_t>> wall_bounded_from_fields(const Fields& fields) {
    const auto* f = first_of(fields, field_names::wall_bounded, K::List);
    if (!f) return std::nullopt;
    return references_in(*f);
}

std::vector<std::uint32_t> wall_top_cutters_from_fields(const Fields& fields) { return id_list(fields, WALL_TOP_CUTTERS_FIELD); }
std::vector<std::uint32_t> wall_base_cutters_from_fields(const Fields& fields) { return id_list(fields, WALL_BASE_CUTTERS_FIELD); }
std::vector<std::uint32_t> wall_top_pair_only_from_fields(const Fields& fields) {
    return id_list(fields, WALL_TOP_PAIR_ONLY_FIELD);
}

}  // namespace rvt::research::partition_schema_mvp::walls
