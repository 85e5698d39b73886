// The element products of the DATA section: one product line per element
// with its placement, body, names, predefined type and class tail; the
// material usages; the opening elements of every kind with their property
// sets and quantities; and the voids and fills that relate them.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "rvt/ifc/export_content/profile_measures.hpp"
#include "rvt/ifc/step_writer/data_context.hpp"
#include "rvt/ifc/step_writer/geometry.hpp"
#include "rvt/ifc/step_writer/property_sets.hpp"
#include "rvt/ifc/step_writer/type_objects.hpp"
#include "support/ifc_guid.hpp"
#include "support/text.hpp"

namespace rvt::ifc::step_writer {

using entities::Element;
using entities::EntityIndex;
using entities::Extrusion;
using entities::Point2;
using entities::ProfileDef;
using entities::Property;
using entities::PropertySet;
using entities::PropertyValue;
using Kind = entities::PropertyValue::Kind;
using RelKind = PlacementRelation::Kind;
using support::text::equals_ignore_ascii_case;

namespace {

constexpr double kFt = kFeetToMetres;

// Expects text that is already escaped, and adds just the quotes. Empty text becomes the unset
// value $ rather than ''.
std::string quoted_or_dollar(const std::string& escaped) {
    return escaped.empty() ? std::string("$") : fmt::format("'{}'", escaped);
}

std::string reference_or_dollar(std::optional<std::uint64_t> number) {
    return number ? fmt::format("#{}", *number) : std::string("$");
}

// ---- bodies ----------------------------------------------------------------

std::uint64_t emit_product_shape(DataContext& c, std::string_view kind, const std::vector<std::uint64_t>& items) {
    const auto shape = c.w.emit(FMT_COMPILE("IFCSHAPEREPRESENTATION(#{},'Body','{}',({}))"), c.context_id, kind, refs(items));
    return c.w.emit(FMT_COMPILE("IFCPRODUCTDEFINITIONSHAPE($,$,(#{}))"), shape);
}

// Takes the first source the element has: representation map, solid, then profile. A source that
// cannot be written does not fall back to the next one; the result is empty and the product line
// gets $ for its representation.
std::optional<std::uint64_t> emit_body(DataContext& c, EntityIndex i, const Element& e) {
    auto& w = c.w;
    if (e.representation_map) {
        // A number of 0 marks a map that has no written item. The test comes before any emit, so
        // no orphan lines are left behind.
        if (*e.representation_map >= c.representation_map_ids.size() || c.representation_map_ids[*e.representation_map] == 0)
            return std::nullopt;
        // A transformation at the origin with default axes and scale leaves the mapped geometry
        // where the element's own placement puts it.
        const auto point = w.emit(FMT_COMPILE("IFCCARTESIANPOINT((0.,0.,0.))"));
        const auto op = w.emit(FMT_COMPILE("IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#{},$,$)"), point);
        const auto item = w.emit(FMT_COMPILE("IFCMAPPEDITEM(#{},#{})"), c.representation_map_ids[*e.representation_map], op);
        return emit_product_shape(c, "MappedRepresentation", {item});
    }
    if (e.solid) {
        // A shape that cannot be written is no body at all; its profile is
        // not a stand-in for it.
        const auto [items, kind] = emit_solid_items(w, *e.solid, c.world_axes_id, c.z_direction_id);
        if (items.empty()) return std::nullopt;
        return emit_product_shape(c, kind, items);
    }
    if (!e.profile) return std::nullopt;
    // An opening with a recorded cut is written as the cut's rectangle, with its offsets, instead
    // of as its own profile. The depth still comes from the profile unless the cut has a z range.
    const entities::OpeningCut* cut = nullptr;
    if (e.class_name == "IFCOPENINGELEMENT") {
        if (const auto it = c.model.opening_cuts.find(i); it != c.model.opening_cuts.end()) cut = &it->second;
    }
    // The element's own extrusion and its folded pieces are the items; one
    // that cannot be written is left out, and with none left so is the body.
    const bool own_writable = cut || extrusion_writable(*e.profile);
    const auto pieces = c.folded.pieces.find(i);
    const bool pieces_writable =
        pieces != c.folded.pieces.end() && std::ranges::any_of(pieces->second, extrusion_writable);
    if (!own_writable && !pieces_writable) return std::nullopt;
    std::vector<std::uint64_t> items;
    if (own_writable) {
        const auto point = cut ? w.emit(FMT_COMPILE("IFCCARTESIANPOINT(({},{}))"), R6{cut->x_offset * kFt}, R6{cut->y_offset * kFt})
                               : w.emit(FMT_COMPILE("IFCCARTESIANPOINT(({},{}))"), R6{0.0}, R6{0.0});
        const auto direction = w.emit(FMT_COMPILE("IFCDIRECTION((1.,0.))"));
        const auto pos2 = w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT2D(#{},#{})"), point, direction);
        const auto profile = cut ? w.emit(FMT_COMPILE("IFCRECTANGLEPROFILEDEF(.AREA.,$,#{},{},{})"), pos2, R6{cut->width * kFt},
                                          R6{cut->height * kFt})
                                 : emit_profile_def(w, *e.profile, pos2);
        // The default depth goes in as metres because the returned depth is in metres; it must not
        // be converted again below.
        const auto [position, depth] = opening_solid_position(
            w, c.world_axes_id, cut ? cut->z_range_feet : std::nullopt, e.profile->depth * kFt);
        items.push_back(w.emit(FMT_COMPILE("IFCEXTRUDEDAREASOLID(#{},#{},#{},{})"), profile, position, c.z_direction_id, R6{depth}));
    }
    if (pieces_writable) {
        // Folded pieces are drawn at the whole's origin with their own profile and depth. A cut's
        // offsets and z range do not apply to them.
        for (const auto& piece : pieces->second) {
            if (!extrusion_writable(piece)) continue;
            const auto pp = w.emit(FMT_COMPILE("IFCCARTESIANPOINT((0.000000,0.000000))"));
            const auto pd = w.emit(FMT_COMPILE("IFCDIRECTION((1.,0.))"));
            const auto ppos = w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT2D(#{},#{})"), pp, pd);
            const auto pprofile = emit_profile_def(w, piece, ppos);
            items.push_back(w.emit(FMT_COMPILE("IFCEXTRUDEDAREASOLID(#{},#{},#{},{})"), pprofile, c.world_axes_id,
                                   c.z_direction_id, R6{piece.depth * kFt}));
        }
    }
    return emit_product_shape(c, "SweptSolid", items);
}

// ---- material usages -------------------------------------------------------

void emit_material_usage(DataContext& c, EntityIndex i, const Element& e, std::uint64_t product,
                         const std::string& gid) {
    auto& w = c.w;
    const bool allowed = !equals_ignore_ascii_case(e.class_name, "IfcSpace") || w.materials_on_spaces();
    if (!allowed) return;
    std::optional<std::uint64_t> usage;
    // The order is profile set, layer set, single material, constituent set, and the first that
    // applies ends the search. A set whose number is 0 was not written and is passed over.
    if (e.profile_set && *e.profile_set < c.profile_set_ids.size() && c.profile_set_ids[*e.profile_set] != 0) {
        usage = w.emit(FMT_COMPILE("IFCMATERIALPROFILESETUSAGE(#{},5,$)"), c.profile_set_ids[*e.profile_set]);
    } else if (e.layer_set && *e.layer_set < c.layer_set_ids.size() && c.layer_set_ids[*e.layer_set] != 0) {
        std::string_view direction = ".AXIS2.";
        std::string_view sense = ".POSITIVE.";
        std::string offset = "0.";
        if (const auto u = c.model.material_layer_usages.find(i); u != c.model.material_layer_usages.end()) {
            // Direction 0 gives AXIS1, 2 gives AXIS3, and other values give AXIS2, which is also
            // the default without a recorded usage.
            direction = u->second.direction == 0 ? ".AXIS1." : u->second.direction == 2 ? ".AXIS3." : ".AXIS2.";
            sense = u->second.sense != 0 ? ".POSITIVE." : ".NEGATIVE.";
            // The offset is a signed length in feet, written in metres: -0.5 becomes -0.1524.
            offset = fmt::format("{}", R6{u->second.offset * kFt});
        }
        usage = w.emit(FMT_COMPILE("IFCMATERIALLAYERSETUSAGE(#{},{},{},{},$)"), c.layer_set_ids[*e.layer_set], direction, sense,
                       offset);
    }
    if (usage) {
        // The relation's id is derived from the product's id, so it stays the same between exports
        // as long as the product's does.
        w.emit(FMT_COMPILE("IFCRELASSOCIATESMATERIAL('{}',#{},$,$,(#{}),#{})"),
               c.gid(stable_guid(gid, {"material-association", gid})), c.owner_history_id, product, *usage);
        return;
    }
    if (e.material) {
        // Single materials are collected with their product here instead of being related one by
        // one. An index out of range records nothing, and the return still keeps the element from
        // taking a constituent set.
        if (*e.material < c.material_ids.size()) c.single_materials.emplace_back(product, *e.material);
        return;
    }
    if (const auto s = c.constituent_set_of_element.find(i); s != c.constituent_set_of_element.end()) {
        c.constituents.emplace_back(product, s->second);
    }
}

// ---- opening property sets and quantities ------------------------------------

struct OpeningSets {
    // Reference text by element, ready before the first product is written.
    std::map<EntityIndex, std::string> references;
    // Extra properties by source element and set name, filled just before the wall cut openings
    // are written.
    std::map<std::pair<EntityIndex, std::string>, std::vector<Property>> by_source;
    // Whether the model has at least one quantity set with properties; it controls the area
    // quantities of void openings.
    bool has_quantity_sets = false;
};

void emit_opening_set(DataContext& c, std::uint64_t opening, const std::string& g, const PropertySet& set) {
    // Both ids hash the opening's id with the set name, so two sets on one opening need different
    // names to get different candidates.
    emit_property_set(c.w, c.owner_history_id, opening, set, c.gid(stable_guid(g, {"property-set", g, set.name})),
                      c.gid(stable_guid(g, {"defines-by-properties", g, set.name})));
}

constexpr std::string_view kOpeningSetNames[] = {"Pset_OpeningElementCommon", "Pset_EnvironmentalImpactIndicators"};
constexpr std::string_view kOpeningQuantities = "Qto_OpeningElementBaseQuantities";

void emit_reference_sets(DataContext& c, const OpeningSets& sets, EntityIndex host, std::uint64_t opening,
                         const std::string& g) {
    const auto ref = sets.references.find(host);
    // A host without a Reference gets neither set, rather than sets with an empty value.
    if (ref == sets.references.end()) return;
    for (const auto name : kOpeningSetNames) {
        emit_opening_set(c, opening, g, PropertySet{std::string(name), {{"Reference", PropertyValue::Identifier(ref->second)}}});
    }
}

// Shoelace formula over the closed outline: a rectangle of 4 by 3 sums to 24 and gives 12. The
// modulo joins the last point to the first, the absolute value makes the winding direction
// irrelevant, and an empty outline gives 0.
double outline_area(const std::vector<Point2>& outline) {
    double sum = 0.0;
    for (std::size_t k = 0; k < outline.size(); ++k) {
        const auto& a = outline[k];
        const auto& b = outline[(k + 1) % outline.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return std::abs(sum) / 2.0;
}

PropertyValue length(double feet) { return PropertyValue::of_real(Kind::PositiveLengthFeet, feet); }

// ---- opening bodies ----------------------------------------------------------

// The swept body of an outline opening at the given 3D position; gives the
// product definition shape, or nothing for an outline too short to write.
std::optional<std::uint64_t> emit_outline_body(DataContext& c, const std::vector<Point2>& outline, double depth,
                                               std::optional<std::uint64_t> position = std::nullopt,
                                               const std::function<std::uint64_t()>& make_position = {}) {
    auto& w = c.w;
    // Tested before anything is emitted, so an outline that is too short leaves no stray lines.
    if (!polyline_writable(outline)) return std::nullopt;
    const auto pos2 = emit_origin_placement_2d(w);
    const auto profile = emit_profile_def(w, Extrusion{ProfileDef{ProfileDef::Polygon{outline}}, 0.0, 0.0, depth}, pos2);
    // A caller must give either position or make_position, as calling an empty std::function
    // throws. The callback runs after the profile is written, so its lines follow the profile's in
    // the file.
    const std::uint64_t at = position ? *position : make_position();
    const auto solid =
        w.emit(FMT_COMPILE("IFCEXTRUDEDAREASOLID(#{},#{},#{},{})"), profile, at, c.z_direction_id, R6{depth * kFt});
    return emit_product_shape(c, "SweptSolid", {solid});
}

// The host must have passed host_written(), since its placement number is dereferenced here.
std::uint64_t emit_host_relative_placement(DataContext& c, EntityIndex host) {
    // Axes at the origin make the opening's frame equal to the host's, so outlines are read in
    // host coordinates.
    const auto axes = c.w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT3D(#{},$,$)"), c.origin_id);
    return c.w.emit(FMT_COMPILE("IFCLOCALPLACEMENT(#{},#{})"), *c.placement_ids[host], axes);
}

bool host_written(const DataContext& c, EntityIndex host) {
    // These slots are filled by emit_product(), so the answer is false for a folded host, for an
    // entity that is no Element, and for a host whose product has not been written yet.
    return host < c.model.entities.size() && c.product_ids[host] && c.placement_ids[host];
}

std::string host_gid(const DataContext& c, EntityIndex host) {
    // Gives an empty string for a host without a product or without a known id; callers compare
    // against that or use it as a seed.
    const std::string* g = host < c.product_ids.size() && c.product_ids[host] ? c.product_gid(*c.product_ids[host])
                                                                              : nullptr;
    return g ? *g : std::string();
}

template <typename Opening>
void emit_wall_opening(DataContext& c, const OpeningSets& sets, const Opening& o, std::string gid_candidate,
                       std::string_view predefined) {
    auto& w = c.w;
    const double theta = o.angle;
    // Distance in metres from the host's origin, across the wall, to the far face of the opening.
    // The sweep runs back from there, so it is centred on the offset: offset 0 and depth 1 foot
    // start at 0.1524 and end at -0.1524.
    const double t = kFt * (o.offset + 0.5 * o.depth);
    const auto shape = emit_outline_body(c, o.outline, o.depth, std::nullopt, [&] {
        const auto point = w.emit(FMT_COMPILE("IFCCARTESIANPOINT(({},{},0.))"), R6{-t * std::sin(theta)}, R6{t * std::cos(theta)});
        // The sweep axis points across the wall, against the offset, and the reference direction
        // runs along the wall. Their cross product is (0, 0, 1), so outline x is the distance
        // along the wall and outline y the height.
        const auto axis = w.emit(FMT_COMPILE("IFCDIRECTION(({},{},0.))"), R9{std::sin(theta)}, R9{-std::cos(theta)});
        const auto ref = w.emit(FMT_COMPILE("IFCDIRECTION(({},{},0.))"), R9{std::cos(theta)}, R9{std::sin(theta)});
        return w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT3D(#{},#{},#{})"), point, axis, ref);
    });
    const auto placement = emit_host_relative_placement(c, o.host);
    const std::string g = c.gid(std::move(gid_candidate));
    // An opening without a writable outline still gets its line, with $ as its representation.
    const auto opening = w.emit(FMT_COMPILE("IFCOPENINGELEMENT('{}',#{},{},$,$,#{},{},'{}',{})"), g, c.owner_history_id,
                                quoted_or_dollar(escape(o.name)), placement, reference_or_dollar(shape), escape(o.tag),
                                predefined);
    // Wall cuts take their properties from the element that made the cut, while the other wall
    // openings take the host's Reference.
    if constexpr (std::is_same_v<Opening, entities::WallCutOpening>) {
        for (const auto name : kOpeningSetNames) {
            PropertySet set{std::string(name), {}};
            if (const auto ref = sets.references.find(o.source_element); ref != sets.references.end()) {
                set.properties.push_back({"Reference", PropertyValue::Identifier(ref->second)});
            }
            // Properties gathered for the source element follow the Reference in the same set,
            // which is dropped when both are missing.
            if (const auto more = sets.by_source.find({o.source_element, set.name}); more != sets.by_source.end()) {
                set.properties.insert(set.properties.end(), more->second.begin(), more->second.end());
            }
            if (!set.properties.empty()) emit_opening_set(c, opening, g, set);
        }
        // The width itself is not used here; an entry just shows that the host is a wall with a
        // known width.
        if (const auto width = c.wall_widths.find(o.host); width != c.wall_widths.end()) {
            double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
            for (std::size_t k = 0; k < o.outline.size(); ++k) {
                const auto& p = o.outline[k];
                // The first point sets the bounds, so the zeros they start with do not widen the
                // box of an outline lying away from the origin.
                min_x = k ? std::min(min_x, p.x) : p.x;
                max_x = k ? std::max(max_x, p.x) : p.x;
                min_y = k ? std::min(min_y, p.y) : p.y;
                max_y = k ? std::max(max_y, p.y) : p.y;
            }
            PropertySet q{std::string(kOpeningQuantities), {}};
            if (o.width_flag) q.properties.push_back({"Width", length(max_x - min_x)});
            q.properties.push_back({"Height", length(max_y - min_y)});
            q.properties.push_back({"Depth", length(o.depth)});
            emit_opening_set(c, opening, g, q);
        }
    } else {
        emit_reference_sets(c, sets, o.host, opening, g);
        const double area = outline_area(o.outline);
        // An outline that encloses nothing, or a host without a known wall width, gets no area
        // quantity.
        if (area > 0.0 && c.wall_widths.contains(o.host)) {
            emit_opening_set(c, opening, g,
                             PropertySet{std::string(kOpeningQuantities),
                                         {{"Area", PropertyValue::of_real(Kind::AreaSquareFeet, area)}}});
        }
    }
    // Only recorded here, since the void relation is written after all openings. The leading false
    // and 0 mean that no product fills this one.
    c.void_records.push_back({false, 0, o.host, opening, g});
}

template <typename Opening>
void emit_vertical_opening(DataContext& c, const OpeningSets& sets, const Opening& o) {
    auto& w = c.w;
    // The body starts at the host's origin plane and is swept along Z by the opening's depth, so
    // no position of its own is needed.
    const auto shape = emit_outline_body(c, o.outline, o.depth, c.world_axes_id);
    const auto placement = emit_host_relative_placement(c, o.host);
    const std::string hg = host_gid(c, o.host);
    std::string candidate;
    // Numbered openings are identified by their number and the host's id, void openings by their
    // tag and the host's id. Changing either text changes the ids in later exports.
    if constexpr (std::is_same_v<Opening, entities::NumberedOpening>) {
        candidate = support::ifc_guid::hashed_global_id(fmt::format("IfcOpeningElement:{}:{}", o.number, hg));
    } else {
        candidate = stable_guid(hg, {"void-opening", hg, o.tag});
    }
    const std::string g = c.gid(std::move(candidate));
    const auto opening = w.emit(FMT_COMPILE("IFCOPENINGELEMENT('{}',#{},{},$,$,#{},{},'{}',.OPENING.)"), g, c.owner_history_id,
                                quoted_or_dollar(escape(o.name)), placement, reference_or_dollar(shape), escape(o.tag));
    emit_reference_sets(c, sets, o.host, opening, g);
    if constexpr (std::is_same_v<Opening, entities::VoidOpening>) {
        const double area = outline_area(o.outline);
        const auto corners = export_content::square_corner_count(o.outline);
        // The area is written just for outlines with more than four counted corners, and only when
        // the model has quantity sets at all. An outline with no count gets none.
        if (sets.has_quantity_sets && area > 0.0 && corners && *corners > 4) {
            emit_opening_set(c, opening, g,
                             PropertySet{std::string(kOpeningQuantities),
                                         {{"Area", PropertyValue::of_real(Kind::AreaSquareFeet, area)}}});
        }
    }
    c.void_records.push_back({false, 0, o.host, opening, g});
}

// The parent placement and axes an element was placed with, kept so that the opening made for it
// can be placed identically.
struct ElementPlacement {
    std::uint64_t parent = 0;
    std::uint64_t axes = 0;
};

// Writes the opening that a hosted element such as a door fills. The caller guarantees both a
// profile and a host, which are dereferenced without a test.
void emit_filler_opening(DataContext& c, EntityIndex i, const Element& e, std::uint64_t product,
                         const std::string& gid, const std::string& tag_attr, const ElementPlacement& where) {
    auto& w = c.w;
    // The profile's length is the X size and its width the Y size. A recorded cut replaces both,
    // along with the offsets and the z range.
    double width = e.profile->length;
    double height = e.profile->width;
    double x = 0.0;
    double y = 0.0;
    std::optional<std::pair<double, double>> range;
    if (const auto cut = c.model.opening_cuts.find(i); cut != c.model.opening_cuts.end()) {
        width = cut->second.width;
        height = cut->second.height;
        x = cut->second.x_offset;
        y = cut->second.y_offset;
        range = cut->second.z_range_feet;
    }
    const auto point = w.emit(FMT_COMPILE("IFCCARTESIANPOINT(({},{}))"), R6{x * kFt}, R6{y * kFt});
    const auto direction = w.emit(FMT_COMPILE("IFCDIRECTION((1.,0.))"));
    const auto pos2 = w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT2D(#{},#{})"), point, direction);
    const auto profile = w.emit(FMT_COMPILE("IFCRECTANGLEPROFILEDEF(.AREA.,$,#{},{},{})"), pos2, R6{width * kFt}, R6{height * kFt});
    const auto [position, depth] = opening_solid_position(w, c.world_axes_id, range, e.profile->depth * kFt);
    const auto solid = w.emit(FMT_COMPILE("IFCEXTRUDEDAREASOLID(#{},#{},#{},{})"), profile, position, c.z_direction_id, R6{depth});
    const auto shape = emit_product_shape(c, "SweptSolid", {solid});
    // A new placement with the element's own parent and axes, not the host's, makes the opening
    // coincide with the element that fills it.
    const auto placement = w.emit(FMT_COMPILE("IFCLOCALPLACEMENT(#{},#{})"), where.parent, where.axes);
    const std::string g = c.gid(stable_guid(gid, {"opening", gid}));
    const auto opening = w.emit(FMT_COMPILE("IFCOPENINGELEMENT('{}',#{},'Opening for {}',$,$,#{},#{},{},.OPENING.)"), g,
                                c.owner_history_id, Escaped{e.name}, placement, shape, tag_attr);
    const auto filler = c.model.filler_sizes.find(i);
    const auto wall_width = c.wall_widths.find(*e.host);
    if (filler != c.model.filler_sizes.end() && filler->second.flag && wall_width != c.wall_widths.end()) {
        const std::string name(kOpeningQuantities);
        // These ids hash one joined key instead of the separate parts used by emit_opening_set(),
        // so moving this call over to that function would change them.
        const std::string key = fmt::format("{}\x1f{}\x1f{}", g, name, "0");
        emit_property_set(w, c.owner_history_id, opening, PropertySet{name, {{"Depth", length(wall_width->second)}}},
                          c.gid(stable_guid(g, {"property-set", key})),
                          c.gid(stable_guid(g, {"defines-by-properties", key})));
    }
    // The true flag adds a fill relation with this product to the void relation.
    c.void_records.push_back({true, product, *e.host, opening, g});
}

// Groups classes by the attributes that follow the representation on their product line. The name
// must already be in upper case.
std::string_view tail_kind(const std::string& upper) {
    if (upper == "IFCDOOR" || upper == "IFCWINDOW") return "filler";
    if (upper == "IFCSPACE") return "space";
    if (upper == "IFCSTAIRFLIGHT") return "stairflight";
    if (upper == "IFCREINFORCINGBAR") return "bar";
    if (upper == "IFCFLOWSEGMENT" || upper == "IFCFLOWCONTROLLER" || upper == "IFCFURNISHINGELEMENT") return "tag";
    return "other";
}

void emit_product(DataContext& c, EntityIndex i, const Element& e, bool release_flag) {
    auto& w = c.w;
    const IfcModel& m = c.model;
    ElementPlacement where;
    where.parent = e.storey && *e.storey < m.storeys.size() ? c.storey_placement_ids[*e.storey] : c.building_placement_id;
    // Rotation counts only together with a location; an element without one shares the world axes.
    if (e.location) {
        const auto point = w.emit(FMT_COMPILE("IFCCARTESIANPOINT(({},{},{}))"), R6{e.location->x * kFt}, R6{e.location->y * kFt},
                                  R6{e.location->z * kFt});
        std::uint64_t x_dir = c.x_direction_id;
        // The angle turns the X axis counter-clockwise about Z: a quarter turn writes (0, 1, 0).
        if (e.rotation) x_dir = w.emit(FMT_COMPILE("IFCDIRECTION(({},{},0.))"), R6{std::cos(*e.rotation)}, R6{std::sin(*e.rotation)});
        where.axes = w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT3D(#{},#{},#{})"), point, c.z_direction_id, x_dir);
    } else {
        where.axes = c.world_axes_id;
    }
    const auto placement = w.emit(FMT_COMPILE("IFCLOCALPLACEMENT(#{},#{})"), where.parent, where.axes);
    const auto body = emit_body(c, i, e);
    // Taken after the placement and body are written, so the product line refers back to lower
    // numbers.
    const auto product = w.reserve();

    const PropertySet* set = e.property_set ? &*e.property_set : nullptr;
    const auto [name, long_name] = written_names(e.class_name, e.name, e.tag, set);
    const std::string name_attr = quoted_or_dollar(escape(name));
    const std::string long_attr = long_name ? quoted_or_dollar(escape(*long_name)) : std::string("$");
    std::string object_type = "$";
    const std::string* family = first_text(set, "FamilyName");
    const std::string* type_name = first_text(set, "TypeName");
    // Needs both texts, for example "Basic Wall" and "Generic 200" give "Basic Wall:Generic 200".
    // With release_flag set the attribute stays $.
    if (family && type_name && !release_flag) object_type = quoted_or_dollar(escape(fmt::format("{}:{}", *family, *type_name)));
    const std::string tag_attr = e.tag ? fmt::format("'{}'", escape(*e.tag)) : std::string("$");
    const std::string representation = reference_or_dollar(body);
    const std::string upper = support::text::to_ascii_upper(e.class_name);
    std::string predefined = "$";
    if (e.predefined_type && !predefined_type_left_out(upper, m.release_year)) {
        // IFC requires an object type beside USERDEFINED, so without one the predefined type is
        // written as $.
        const bool dropped = equals_ignore_ascii_case(*e.predefined_type, "USERDEFINED") && object_type == "$";
        if (!dropped) {
            // A value that yields no enumeration token leaves $ rather than text that would break
            // the line's syntax.
            if (const auto token = step_enum_token(*e.predefined_type)) predefined = fmt::format(".{}.", *token);
        }
    }
    const auto filler = m.filler_sizes.find(i);
    std::string tail;
    const std::string_view kind = tail_kind(upper);
    if (kind == "filler" && filler != m.filler_sizes.end()) {
        // The attribute order of doors and windows is height first, then width.
        tail = fmt::format("{},{},{},{},$,$", tag_attr, R6{filler->second.height * kFt}, R6{filler->second.width * kFt},
                           predefined);
    } else if (kind == "filler") {
        tail = fmt::format("{},$,$,{},$,$", tag_attr, predefined);
    } else if (kind == "space") {
        // Spaces have no tag attribute; the long name stands in that place.
        tail = fmt::format("{},.ELEMENT.,{},$", long_attr, predefined);
    } else if (kind == "stairflight") {
        tail = fmt::format("{},$,$,$,$,{}", tag_attr, predefined);
    } else if (kind == "bar") {
        tail = fmt::format("{},$,$,$,$,{},$", tag_attr, predefined);
    } else if (kind == "tag") {
        tail = tag_attr;
    } else {
        tail = fmt::format("{},{}", tag_attr, predefined);
    }
    const std::string gid = c.gid(*c.element_gids[i]);
    c.product_global_ids[product] = gid;
    w.emit_entity_fmt(product, FMT_COMPILE("{}('{}',#{},{},$,{},#{},{},{})"), upper, gid, c.owner_history_id, name_attr, object_type,
                      placement, representation, tail);

    const bool space = upper == "IFCSPACE";
    const auto& rel = c.relations[i];
    // A PartOf element gets no entry in these lists, since its whole already places it. Folded
    // elements do not reach this point.
    switch (rel->kind) {
        case RelKind::InBuilding: (space ? c.building_spaces : c.building_elements).push_back(product); break;
        case RelKind::OnStorey: (space ? c.storey_spaces : c.storey_elements)[rel->index].push_back(product); break;
        // The element is itself an opening here, so its own product is recorded as the void in the
        // host.
        case RelKind::InHost: c.void_records.push_back({false, 0, rel->index, product, gid}); break;
        case RelKind::InSpace: c.space_contents[rel->index].push_back(product); break;
        default: break;
    }
    // From here on host_written() holds for this element, and openings can be placed relative to
    // it.
    c.product_ids[i] = product;
    c.placement_ids[i] = placement;
    emit_material_usage(c, i, e, product, gid);
    if (set && !set->properties.empty()) c.attachments.emplace_back(product, set);
    // An element related as InHost is already an opening and must not get a second one around it.
    if (rel->kind != RelKind::InHost && e.host && e.profile) emit_filler_opening(c, i, e, product, gid, tag_attr, where);
}

}  // namespace

// Writes the products first, then the openings that need their hosts' products and placements, and
// last the relations between them. The per-entity tables filled at the start must be ready before
// the first product, which reads its relation, id and folded pieces from them.
void emit_element_products(DataContext& c) {
    const IfcModel& m = c.model;
    c.aggregate_parts = aggregate_parts_of_elements(m.entities);
    c.relations = placements(m);
    c.element_gids = element_global_ids(m);
    c.folded = fold_body_pieces(m);
    // A model without a release year counts as older than 2026.
    const bool release_flag = m.release_year && *m.release_year >= 2026;
    OpeningSets sets;
    sets.references = host_references(m.entities);
    for (std::size_t i = 0; i < m.entities.size(); ++i) {
        const auto* e = m.entities[i].as<Element>();
        // A folded element gets no product, so its product slot stays empty and openings that name
        // it as host are skipped.
        if (!e || c.folded.folded.contains(i)) continue;
        emit_product(c, i, *e, release_flag);
    }
    for (const auto& entity : m.entities) {
        const auto* ps = entity.as<entities::ElementPropertySet>();
        // Needs a full pass before the vertical openings, because a quantity set may come later in
        // the list than an opening.
        if (ps && ps->set.is_quantity_set() && !ps->set.properties.empty()) sets.has_quantity_sets = true;
    }
    for (const auto& entity : m.entities) {
        if (const auto* v = entity.as<entities::VoidOpening>(); v && host_written(c, v->host)) {
            emit_vertical_opening(c, sets, *v);
        } else if (const auto* n = entity.as<entities::NumberedOpening>(); n && host_written(c, n->host)) {
            emit_vertical_opening(c, sets, *n);
        }
    }
    auto wall_profile = [&](const entities::WallProfileOpening& o) {
        // An outline with fewer than three points drops the whole opening here, whereas a vertical
        // opening is still written without a body.
        if (!host_written(c, o.host) || o.outline.size() < 3) return;
        const std::string hg = host_gid(c, o.host);
        emit_wall_opening(c, sets, o, stable_guid(hg, {"wall-profile-opening", hg, o.tag}), ".OPENING.");
    };
    for (const auto& entity : m.entities) {
        if (const auto* o = entity.as<entities::WallProfileOpening>()) wall_profile(*o);
        if (const auto* o = entity.as<entities::LayeredWallOpening>()) wall_profile(*o);
    }
    for (const auto& entity : m.entities) {
        if (const auto* o = entity.as<entities::OpeningPropertySet>()) {
            // Sets with the same source element and name are joined in entity order. This pass has
            // to finish before the wall cuts, which read the lists.
            auto& list = sets.by_source[{o->source_element, o->set_name}];
            list.insert(list.end(), o->properties.begin(), o->properties.end());
        }
    }
    for (const auto& entity : m.entities) {
        const auto* o = entity.as<entities::WallCutOpening>();
        if (!o || !host_written(c, o->host)) continue;
        const std::string hg = host_gid(c, o->host);
        // The hashed form needs both a source and a known host id; otherwise the id is derived
        // from the host's id and the tag.
        std::string candidate = o->source && !hg.empty()
                                    ? support::ifc_guid::hashed_global_id(
                                          fmt::format("Opening:{}Solid:1{}{}", o->number, hg, *o->source))
                                    : stable_guid(hg, {"wall-cut-opening", hg, o->tag});
        emit_wall_opening(c, sets, *o, std::move(candidate), o->recess ? ".RECESS." : ".OPENING.");
    }
    // Written last because an opening can precede its host in the entity list, and the host's
    // number is known only once all products are out. Records whose host is out of range or has no
    // product are skipped.
    for (const auto& r : c.void_records) {
        if (r.host >= m.entities.size() || !c.product_ids[r.host]) continue;
        c.w.emit(FMT_COMPILE("IFCRELVOIDSELEMENT('{}',#{},$,$,#{},#{})"), c.gid(stable_guid(r.global_id, {"voids", r.global_id})),
                 c.owner_history_id, *c.product_ids[r.host], r.opening);
        // The fill relation links the opening to the element inside it, and is written only next
        // to a void relation for the same opening.
        if (r.filled) {
            c.w.emit(FMT_COMPILE("IFCRELFILLSELEMENT('{}',#{},$,$,#{},#{})"), c.gid(stable_guid(r.global_id, {"fills", r.global_id})),
                     c.owner_history_id, r.opening, r.filling_product);
        }
    }
}

}  // namespace rvt::ifc::step_writer
