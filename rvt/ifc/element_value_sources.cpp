// Ties each exported element back to the bytes of the Revit file: its own
// "...Source" properties say which value sources explain its body, profile,
// thickness, height, placement or outline; those are copied from the file's
// value-source notes onto the element's provenance entry, together with
// trails over the covers that cut a wall and a source for the element's own
// record frame.

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <utility>

#include "rvt/ifc/element_provenance.hpp"
#include "rvt/ifc/export_diagnostics.hpp"
#include "rvt/ifc/model.hpp"
#include "support/text.hpp"

namespace rvt::ifc::element_provenance {

namespace {

using entities::Element;
using entities::Property;
using PKind = entities::PropertyValue::Kind;
using Names = std::vector<std::string_view>;

// One rule of a lookup table: when a property has one of the values, the names are the value
// sources that may explain it.
struct Row {
    std::initializer_list<std::string_view> values;  // empty: any value
    std::initializer_list<std::string_view> names;
};

// The value sources that a "...Source" property's value stands for.
struct PropertyRow {
    std::initializer_list<std::string_view> properties;
    Row row;
};

// Several rows may share a property, told apart by its value. "SpaceOutlineSource" with
// "area_boundary" picks area_boundary_lines and area_levels, while the three profile properties
// ask for the sketch sources whatever they say.
const PropertyRow kPropertyRows[] = {
    {{"PlacementAxesSource"},
     {{"stored_axes_reversed_by_flips", "stored_axes_reversed_by_flips_and_host_wall_flip"},
      {"instance_transform", "native_opening", "opening_host_wall"}}},
    {{"PlacementOriginSource"}, {{"stored_origin_no_opening"}, {"instance_transform"}}},
    {{"ProfileStubSource", "ProfileTopSource", "ProfileCutSource"}, {{}, {"sketch_lines", "sketch_list"}}},
    {{"SpaceOutlineSource"}, {{"record_box"}, {"selected_frame"}}},
    {{"SpaceOutlineSource"}, {{"saved_mesh"}, {"saved_graphics"}}},
    {{"SpaceOutlineSource"},
     {{"stored_solid", "stored_solid_faces", "stored_solid_edges", "stored_solid_approximate"}, {"room_solid_faces"}}},
    {{"SpaceOutlineSource"}, {{"area_boundary", "area_boundary_joined"}, {"area_boundary_lines", "area_levels"}}},
    {{"SpaceOutlineSource"},
     {{"area_plan_topology", "area_plan_topology_unchecked"}, {"area_plan_topology", "area_levels"}}},
    {{"BodyEndSource"}, {{"wall_end_stepped_to_joined_walls"}, {"native_wall", "native_wall_joined"}}},
    {{"BodyBaseSource"},
     {{"wall_base_cut_at_floor_covering_in_part", "wall_base_sloped_at_floor_covering_in_part", "wall_base_cut_at_covering_floor",
       "wall_base_sloped_at_covering_floor"},
      {"native_wall", "wall_base_cover"}}},
    {{"ThicknessSource"}, {{"wall_type_compound_structure"}, {"wall_type_layers"}}},
    {{"ThicknessSource"},
     {{"partition_element_record_bbox_z_extent", "partition_element_record_bbox_thin_axis"}, {"selected_frame"}}},
    {{"BodyHeightSource"},
     {{"wall_top_stepped_at_covering_floor", "wall_top_cut_at_covering_floor", "wall_top_cut_along_sloped_roof"},
      {"native_wall", "wall_top_covers"}}},
    {{"BodyHeightSource"}, {{"native_landing_top_and_type_thickness"}, {"native_landing", "native_landing_type"}}},
    {{"BodyHeightSource"}, {{"area_level_to_next_storey"}, {"area_levels"}}},
};

// Looked up by the value of "BodySource". Rows naming selected_frame matter twice: they let the
// profile's sources in, and they ask for a source for the element's own record frame.
const Row kBodyRows[] = {
    {{"native_duct_line"}, {"native_duct", "native_duct_type"}},
    {{"family_extrusions"}, {"selected_frame", "instance_transform", "family_forms"}},
    {{"partition_wall_arc"}, {"bounded_arc", "wall_type_layers", "wall_orientation", "native_wall"}},
    {{"partition_beam_axis", "partition_beam_box_along_axis"}, {"bounded_line"}},
    {{"saved_graphics_mesh"}, {"saved_graphics"}},
    {{"partition_pipe_axis"}, {"selected_frame", "pipe_connectors"}},
    {{"partition_roof_slope"},
     {"selected_frame", "sketch_lines", "sketch_list", "sketch_line_data", "roof_slope_edges", "roof_line_data",
      "roof_fascia_depth", "roof_rafter_cut", "roof_type_layers"}},
    {{"native_landing_tread"}, {"native_landing", "native_landing_type", "native_run_type"}},
    {{"family_type_i_section"}, {"selected_frame", "instance_transform", "type_i_section"}},
    {{"partition_landing_slab"}, {"landing_lines", "native_landing", "native_landing_type"}},
    {{"native_slab_shape_edit"}, {"selected_frame", "native_slab_shape"}},
    {{"native_spiral_run_treads"}, {"native_run", "native_run_type"}},
    {{"partition_roof_extrusion"}, {"selected_frame", "sketch_lines", "sketch_list", "roof_line_data", "roof_type_layers"}},
    {{"partition_wall_centreline", "partition_wall_centreline_layer_joins"},
     {"bounded_line", "wall_type_layers", "wall_orientation", "native_wall"}},
    {{"native_area_plan_topology"}, {"area_plan_topology", "area_levels"}},
    {{"partition_stair_run_sketch"},
     {"stair_run_lines", "stair_run_ends", "stair_run_type", "stair_run_base_cuts", "native_run", "native_run_type"}},
    {{"family_type_hollow_section"}, {"selected_frame", "type_hollow_section"}},
    {{"partition_element_record_bbox", "partition_element_record_join_cut", "partition_element_record_column_cut",
      "partition_element_record_join_trimmed"},
     {"selected_frame"}},
    {{"partition_area_boundary_lines"}, {"area_boundary_lines", "area_point", "area_levels"}},
    {{"partition_wall_tapered_section"},
     {"bounded_line", "wall_type_layers", "wall_orientation", "wall_type_face_angle", "native_wall"}},
    {{"partition_family_instance_turned_box", "partition_family_instance_oriented_box"}, {"instance_transform"}},
};

// Looked up by the value of "ProfileSource", and only for a resolved profile.
const Row kProfileRows[] = {
    {{"partition_room_solid_faces", "partition_room_solid_edges", "partition_room_solid_faces_resolved",
      "partition_room_solid_faces_approximate"},
     {"room_solid_faces"}},
    {{"family_type_symbol_envelope"}, {"type_section"}},
    {{"partition_element_record_sketch_lines"}, {"sketch_lines", "sketch_list", "sketch_line_data"}},
};

bool among(std::initializer_list<std::string_view> set, std::string_view v) { return std::ranges::find(set, v) != set.end(); }
bool holds(const Names& names, std::string_view v) { return std::ranges::find(names, v) != names.end(); }

// Stops at the first row that fits. A value in no row adds nothing, which the caller sees as an
// empty list.
void append_row(Names& out, std::span<const Row> rows, std::string_view value) {
    for (const auto& r : rows)
        if (r.values.size() == 0 || among(r.values, value)) {
            out.insert(out.end(), r.names.begin(), r.names.end());
            return;
        }
}

// Unlike append_row it goes through the whole table and adds the names of every row that fits, so
// a name may appear twice in the list; the list is only searched, so that does no harm.
void append_property(Names& out, std::string_view property, std::string_view value) {
    for (const auto& r : kPropertyRows)
        if (among(r.properties, property) && (r.row.values.size() == 0 || among(r.row.values, value)))
            out.insert(out.end(), r.row.names.begin(), r.row.names.end());
}

// The ids of the covers an element names, as parts of its cover trail; none
// when one of them has no located place in the table.
std::optional<std::vector<SourcePart>> cover_parts(const Table& t, std::span<const Property> props, std::string_view single,
                                                   std::optional<std::string_view> list) {
    // A text list takes the place of single ids wherever it stands among the properties: it
    // overwrites those gathered before it and ends the loop before later ones. A single id of 12
    // with the list "12, 15" gives 12 and 15.
    std::vector<std::uint32_t> ids;
    for (const auto& p : props) {
        if (p.name == single && p.value.kind == PKind::Integer && p.value.integer >= 0 && p.value.integer <= 0xFFFF'FFFFll)
            ids.push_back(static_cast<std::uint32_t>(p.value.integer));
        if (list && p.name == *list && p.value.kind == PKind::Text) {
            ids = named_covers(p.value.text);
            break;
        }
    }
    if (ids.empty()) return std::nullopt;
    std::vector<SourcePart> parts;
    for (const auto id : ids) {
        const auto e = t.entries.find(id);
        // One cover without a place drops the whole trail, so a trail that exists covers all the
        // ids named.
        if (e == t.entries.end() || !e->second.stream || !e->second.offset) return std::nullopt;
        parts.push_back({*e->second.stream, *e->second.offset, id});
    }
    return parts;
}

// False also means "cannot tell": an entry without a stream, or a source with neither a stream nor
// a trail, is not reported as outside.
bool outside(const Entry& e, const ValueSource& s) {
    if (!e.stream || (!s.stream && s.trail.empty())) return false;
    return !held_in(s, *e.stream);
}

bool holds_source(const Entry& e, std::string_view name) {
    return std::ranges::any_of(e.value_sources, [&](const AttachedSource& a) { return a.source.field == name; });
}

// The comparison with the entry's stream has to come first, because the source is moved from on
// the next line.
void attach(Entry& e, ValueSource s) {
    const bool out = outside(e, s);
    e.value_sources.push_back({std::move(s), out});
}

}  // namespace

std::vector<std::uint32_t> named_covers(std::string_view text) {
    std::vector<std::uint32_t> out;
    // The bound includes the text's size, so a last piece without a comma is read and a trailing
    // comma only yields an empty piece, which is skipped. "12, x,15" gives 12 and 15.
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        if (const auto id = tag_element_id(support::text::trim(text.substr(from, comma - from)))) out.push_back(*id);
        from = comma + 1;
    }
    return out;
}

// For each tagged element it gathers the source names its properties call for, then attaches the
// matching covers and notes to the entry of that id, and last the record frame. It needs a table
// that build has filled, since elements without an entry are passed over.
void attach_value_sources(const IfcModel& model, RevitFile& file, Table& t) {
    const auto& notes = file.value_sources();
    for (const auto& entity : model.entities) {
        const Element* el = entity.as<Element>();
        if (!el || !el->tag) continue;
        const auto id = tag_element_id(*el->tag);
        if (!id) continue;
        static const std::vector<Property> kNone;
        const auto& props = el->property_set ? el->property_set->properties : kNone;
        // These and the name lists are views into the model's property texts and the static
        // tables, so nothing is copied while the names are gathered.
        std::optional<std::string_view> body_source, profile_source;
        bool profile_resolved = false, hollow = false, i_shaped = false;
        Names property_list;
        for (const auto& p : props) {
            if (p.value.kind == PKind::Boolean && p.name == "ProfileResolved" && p.value.flag) profile_resolved = true;
            if (p.value.kind != PKind::Text) continue;
            const std::string_view v = p.value.text;
            if (p.name == "BodySource") body_source = v;
            else if (p.name == "ProfileSource") profile_source = v;
            else if (p.name == "SectionShape") {
                // Shape flags only switch on, and are used below to admit section notes that no
                // table row names for this body.
                hollow = hollow || v == "RectangleHollow";
                i_shaped = i_shaped || v == "I";
            } else if (p.name.size() >= 6 && p.name.ends_with("Source")) {
                append_property(property_list, p.name, v);
            }
        }
        Names body_list, profile_list;
        if (body_source) append_row(body_list, kBodyRows, *body_source);
        // The profile's sources count only if the body is built on the record frame or comes from
        // the same source as the profile. Body "partition_element_record_bbox" with a resolved
        // profile "family_type_symbol_envelope" asks for selected_frame and type_section.
        if (profile_resolved && profile_source && (holds(body_list, "selected_frame") || profile_source == body_source))
            append_row(profile_list, kProfileRows, *profile_source);
        if (!body_source && property_list.empty()) continue;

        std::optional<std::vector<SourcePart>> top, base;
        // The covers are looked up only when a property row asked for them, as
        // "wall_top_cut_at_covering_floor" in "BodyHeightSource" does.
        if (holds(property_list, "wall_top_covers")) top = cover_parts(t, props, "TopCoverElementId", "TopCoverElementIds");
        if (holds(property_list, "wall_base_cover")) base = cover_parts(t, props, "BaseCoverElementId", std::nullopt);

        const auto found = t.entries.find(*id);
        if (found == t.entries.end()) continue;
        Entry& entry = found->second;
        // Cover trails go in before the notes, so a note under the same name is then turned away
        // by holds_source.
        for (auto& [name, parts] : {std::pair{"wall_top_covers", &top}, std::pair{"wall_base_cover", &base}})
            if (*parts) attach(entry, ValueSource::from_parts(name, 4, std::move(**parts)));

        if (notes) {
            if (const auto noted = notes->find(*id); noted != notes->end()) {
                for (const auto& s : noted->second) {
                    const bool wanted = holds(body_list, s.field) || holds(profile_list, s.field) ||
                                        holds(property_list, s.field) || (s.field == "type_i_section" && i_shaped) ||
                                        (s.field == "type_tube_section" && hollow);
                    // The name check keeps one source per field, also when two entities carry the
                    // same tag and so share an entry.
                    if (wanted && !holds_source(entry, s.field)) attach(entry, s);
                }
            }
        }

        // Sketch lines read in the record's own stream are not outside it,
        // wherever their line data lies.
        if (entry.stream &&
            std::ranges::any_of(entry.value_sources, [&](const AttachedSource& a) {
                // This has to follow the attaching above, as it corrects flags set there. The
                // sketch list decides for the lines: if it was read in the entry's stream, both
                // line sources are marked inside too.
                return a.source.field == "sketch_list" && held_in(a.source, *entry.stream);
            }))
            for (auto& a : entry.value_sources)
                if (a.source.field == "sketch_lines" || a.source.field == "sketch_line_data") a.outside_stream = false;

        // Adds a source for the element's own record, unless one of kind 0 is already attached.
        if ((holds(body_list, "selected_frame") || holds(property_list, "selected_frame")) &&
            std::ranges::none_of(entry.value_sources, [](const AttachedSource& a) { return a.source.kind == 0; })) {
            static constexpr std::string_view kShaped[] = {
                "sketch_lines", "type_section", "family_forms", "type_i_section", "pipe_connectors",
                "room_solid_faces", "type_tube_section", "type_hollow_section"};
            // Tests what was really attached, not what was asked for: a wanted type_section that
            // the notes lack does not make the element shaped.
            const bool shaped = std::ranges::any_of(kShaped, [&](std::string_view n) { return holds_source(entry, n); });
            // The box name needs a resolved profile from another source than the body, with none
            // of the shaping sources attached. In the envelope example above, the frame is
            // "selected_frame" if type_section was attached and "selected_frame_box" if not.
            const bool box = !shaped && body_source && profile_resolved && profile_source != body_source;
            ValueSource frame;
            frame.field = box ? "selected_frame_box" : "selected_frame";
            frame.held_at = entry.offset;
            frame.stream = entry.stream;
            frame.trail_parts = 1;
            frame.kind = 0;
            // Never outside, because the frame takes its stream from the entry itself.
            entry.value_sources.push_back({std::move(frame), false});
        }
    }

    // Counted afresh from the entries, so the totals always match what is attached. Here second
    // counts sources outside the entry's stream and third those of kind 2; a source can be in both
    // or in neither, so they need not add up to total.
    t.source_counts.clear();
    for (const auto& [id, e] : t.entries)
        for (const auto& a : e.value_sources) {
            auto& c = t.source_counts[a.source.field];
            ++c.total;
            if (a.outside_stream) ++c.second;
            if (a.source.kind == 2) ++c.third;
        }
}

}  // namespace rvt::ifc::element_provenance
