/*
 * Turns decoded elements into a flat list of IFC entities, storeys and side tables in two phases.
 * Intake::take() handles one element at a time: it picks the class, builds the body, appends the
 * product followed by its pieces, openings and sets, and notes facts under the product's index in
 * the list. Intake::finish() then runs once over the full list, where hosts and wholes can be
 * found by element id whatever order they came in. Those indexes tie everything together, so the
 * code here appends entities without removing or reordering any. The last function walks a file,
 * filters its elements and feeds them to this mapping.
 */
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <set>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "rvt/elements.hpp"
#include "rvt/field_names.hpp"
#include "rvt/ifc/category_map.hpp"
#include "rvt/ifc/mapping/element_helpers.hpp"
#include "rvt/ifc/mapping/fields.hpp"
#include "rvt/ifc/mapping/host_fit.hpp"
#include "rvt/ifc/mapping/outline_bodies.hpp"
#include "rvt/ifc/mapping/record_geometry.hpp"
#include "rvt/ifc/mapping/type_records.hpp"
#include "rvt/ifc/mapping/wall_bodies.hpp"
#include "rvt/ifc/model_assembly.hpp"
#include "rvt/ifc/mep_ports.hpp"
#include "rvt/ifc/psets/element_assembly.hpp"
#include "rvt/ifc/psets/parameter_sets.hpp"
#include "rvt/ifc/psets/space_sets.hpp"
#include "rvt/ifc/column_quantities.hpp"
#include "rvt/ifc/wall_areas.hpp"
#include "rvt/ifc/wall_ends.hpp"
#include "rvt/ifc/wall_profile.hpp"
#include "rvt/ifc/wall_tops.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/element_walk.hpp"
#include "rvt/research/native_phases.hpp"
#include "rvt/research/partition_schema_mvp/wall_profiles.hpp"
#include "rvt/research/partition_schema_mvp/walls.hpp"
#include "rvt/typed_views.hpp"
#include "support/text.hpp"

namespace rvt::ifc {

namespace {

using entities::Element;
using entities::EntityIndex;
using entities::Extrusion;
using entities::IfcEntity;
using entities::Property;
using entities::PropertySet;
using entities::PropertyValue;
using mapping::Fields;
using K = InstanceField::Kind;

constexpr std::int64_t kMinCandidateScore = 80;

// Where a product stands and which way its extrusions run, for the facing
// test of hosted doors and windows.
struct Footprint {
    // Set when the product has a profile at the time place() runs; the angle follows the longer
    // side of the extrusion.
    std::optional<double> body_rotation;
    // Set for a curtain wall or stair whose extrusion was held back; the facing test falls back to
    // it when the host has no parts.
    std::optional<double> held_back_rotation;
    double x = 0.0, y = 0.0;
};

// Kept by element id because the host may be taken after the door or window; set_facing_flips()
// resolves it once the run is complete.
struct HostedOpening {
    // Index in the entity list, while the two fields below are element ids.
    EntityIndex entity;
    std::uint32_t id;
    std::uint32_t host;
};

// A profile opening of a product, projected into its plane.
struct ProfileVoid {
    // First coordinate along the product's longer side, second the height above its origin;
    // profile_voids() leaves it counter-clockwise.
    std::vector<entities::Point2> outline;
    // Turn from the product's own rotation to its longer side: a quarter turn when the width
    // exceeds the length, otherwise zero.
    double quarter_turn = 0.0;
    // Signed distance of the outline from the line through the product's origin along its longer
    // side.
    double offset = 0.0;
    std::uint32_t id = 0;
    // The shorter plan side of the product, which becomes the depth of the opening entity.
    double thickness = 0.0;
};

// The product's element-record geometry set, when that is its set.
const PropertySet* record_set(const Element& e) {
    // The result points into the element itself, so it must be taken again once the product has
    // been moved into the entity list; attach_sets() does that for the placed product.
    return e.property_set && e.property_set->name == "RvtElementRecordGeometry" ? &*e.property_set : nullptr;
}

// take() drops these before index_tables(), so they leave no trace but their class count.
bool is_dropped_class(std::string_view c) {
    return c == "Symbol" || c == "Element" || c == "HostObject" || c == "HostObjAttr";
}

// The name is dereferenced unchecked; the caller tests that it is present and not blank first.
MaterialInfo material_of(const views::Material& m) {
    MaterialInfo out;
    out.name = *m.name;
    if (m.color) {
        const std::uint32_t c = *m.color;
        // The lowest byte is the first component: 0x336699 gives {0x99, 0x66, 0x33}, that is 153,
        // 102, 51. Bits above the third byte are ignored.
        out.colour = Rgb{static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                         static_cast<std::uint8_t>((c >> 16) & 0xFF)};
    }
    out.transparency = m.transparency;
    return out;
}

// Whether an element of this class and release reports NOTDEFINED when it names no predefined type
// of its own. IFCSTAIR matches for 2024 and not for 2025, while IFCROOF matches for both.
bool in_release_table(std::string_view ifc_class, std::int64_t release) {
    struct Row {
        std::string_view cls;
        std::initializer_list<std::int64_t> releases;
    };
    static const Row kRows[] = {
        {"IFCFURNITURE", {2024, 2025, 2026}},          {"IFCROOF", {2024, 2025, 2026}},
        {"IFCSTAIR", {2024}},                           {"IFCSTAIRFLIGHT", {2024}},
        {"IFCBUILDINGELEMENTPROXY", {2024, 2025, 2026, 2027}}, {"IFCRAILING", {2024, 2025, 2026}},
        {"IFCRAMP", {2024}},                            {"IFCGEOGRAPHICELEMENT", {2024}},
    };
    for (const auto& r : kRows) {
        if (r.cls != ifc_class) continue;
        for (const auto v : r.releases)
            if (v == release) return true;
    }
    return false;
}

// Tries the sources from the most specific to the most general and returns at the first hit: the
// element's own predefined type text, the stair type or run shape, NOTDEFINED by release, and last
// the default of the category entry.
std::optional<std::string> predefined_type(const DecodedElement& e, std::string_view ifc_class, bool changed_by_override,
                                           const std::optional<category_map::CategoryEntry>& override_row,
                                           const category_map::CategoryEntry& final_entry) {
    const Fields fields = mapping::fields_of(e);
    // One export value that category_map says to ignore also switches off the element's predefined
    // type texts, since the two are read as a pair; the later sources still apply.
    bool ignored = false;
    for (const auto& [n, v] : fields)
        if (n == field_names::ifc_export_as && v.kind == K::Text &&
            category_map::export_value_ignored(v.text, e.class_name))
            ignored = true;
    if (!ignored) {
        // A field name can occur more than once, so a text that no table knows does not end the
        // search; the next field of that name is tried.
        for (const auto& [n, v] : fields) {
            if (n != field_names::ifc_predefined_type || v.kind != K::Text) continue;
            if (auto t = category_map::predefined_type_for(ifc_class, v.text)) return std::string(*t);
            // The second table is consulted just when the export override moved the element to
            // another IFC class, and after the ordinary table has failed.
            if (changed_by_override) {
                if (auto t = category_map::override_predefined_type_for(ifc_class, v.text)) return std::string(*t);
            }
            // Spaces made by an override have a table of their own, looked up by the text alone
            // and without the class.
            if (override_row && override_row->ifc_class == "IFCSPACE") {
                if (auto t = category_map::space_predefined_type_for(v.text)) return std::string(*t);
            }
        }
    }
    // The stair type must match one of these spellings exactly; any other text falls through to
    // the release rule and the category default.
    if (ifc_class == "IFCSTAIR") {
        if (const auto t = mapping::text_field(fields, field_names::stair_type)) {
            for (const std::string_view s : {"STRAIGHT_RUN_STAIR", "TWO_STRAIGHT_RUN_STAIR", "QUARTER_TURN_STAIR",
                                             "HALF_TURN_STAIR", "DOUBLE_RETURN_STAIR", "THREE_QUARTER_TURN_STAIR",
                                             "SPIRAL_STAIR"})
                if (*t == s) return std::string(s);
        }
    }
    if (ifc_class == "IFCSTAIRFLIGHT") {
        // An absent field compares unequal to both numbers, so a run without a shape, or with a
        // shape such as 1, goes on to the rules below.
        const auto shape = mapping::integer_field(fields, field_names::stair_run_shape);
        if (shape == 0) return "STRAIGHT";
        if (shape == 2) return "SPIRAL";
    }
    // The release must fit 32 unsigned bits and be listed for the class. A stair run of release
    // 2024 without a recognised shape ends here as NOTDEFINED; one of release 2025 takes the
    // category default.
    if (const auto release = mapping::integer_field(fields, field_names::furniture_release);
        release && *release >= 0 && *release <= 0xFFFFFFFFll && in_release_table(ifc_class, *release)) {
        // A predefined type text that no table knew still counts as the element's own. It is not
        // blank, so NOTDEFINED is not written and the category default below decides.
        bool has_own = false;
        for (const auto& [n, v] : fields)
            if (n == field_names::ifc_predefined_type && v.kind == K::Text &&
                !support::text::trim(v.text).empty())
                has_own = true;
        if (!has_own) return "NOTDEFINED";
    }
    if (final_entry.predefined_type) return std::string(*final_entry.predefined_type);
    return std::nullopt;
}

// Prefers the name field, then family, type and id, then class and id. A door with id 12, family
// "A" and type "B" becomes "A:B:12", and without the family and type it becomes "Door-12".
std::string element_name(const DecodedElement& e) {
    const Fields fields = mapping::fields_of(e);
    if (const auto n = mapping::text_field(fields, field_names::element_name)) return std::string(*n);
    // Tested before the id is dereferenced in the names below.
    if (!e.id) return fmt::format("{}-unnamed", e.class_name);
    // Electrical equipment skips the family and type name, so without a name field it takes the
    // class and id form.
    if (e.class_name != "ElectricalEquipment") {
        if (const auto ft = mapping::family_and_type(fields)) return fmt::format("{}:{}:{}", ft->first, ft->second, *e.id);
    }
    return fmt::format("{}-{}", e.class_name, *e.id);
}

// The plan angle of the longer side of an extrusion. With rotation 0, length 0.2 and width 3 it
// returns a quarter turn; equal sides are not turned.
double extrusion_turn(double rotation, const Extrusion& x) { return rotation + (x.width > x.length ? std::numbers::pi / 2 : 0.0); }

// The profile openings of one outline field family, in the product's plane.
std::vector<ProfileVoid> profile_voids(const DecodedElement& e, std::string_view prefix, const Element& product) {
    // Dereferences the product's profile and location, so the caller must have checked both.
    // Points are projected on the product's longer side, which may run along the width.
    std::vector<ProfileVoid> out;
    const Extrusion& x = *product.profile;
    const bool long_in_y = x.width > x.length;
    // The same angle as extrusion_turn() gives, kept with its quarter turn apart because the
    // opening entity stores that turn by itself.
    const double theta = product.rotation.value_or(0.0) + (long_in_y ? std::numbers::pi / 2 : 0.0);
    const double c = std::cos(theta), s = std::sin(theta);
    const auto& o = *product.location;
    for (auto& outline : mapping::indexed_outlines(e, prefix)) {
        // An outline without points has no first point to measure the offset from, so it is left
        // out.
        if (outline.points.empty()) continue;
        ProfileVoid v;
        v.id = outline.tag;
        // Dot product with the direction of the longer side, and height relative to the origin.
        // With theta 0 and origin (10, 5, 0) the point (12, 5, 2.1) becomes (2, 2.1); with theta a
        // quarter turn the point (10, 7, 1) also lands at 2 along the side, at height 1.
        for (const auto& p : outline.points) v.outline.push_back({(p.x - o.x) * c + (p.y - o.y) * s, p.z - o.z});
        // A negative doubled area means the projected ring runs clockwise. The projection can flip
        // the direction depending on which side of the product the outline was drawn from, so the
        // test comes after it.
        if (mapping::doubled_signed_area(v.outline) < 0) std::reverse(v.outline.begin(), v.outline.end());
        const auto& first = outline.points.front();
        // The component across the longer side, taken from the first point alone, which treats the
        // outline as lying parallel to that side. With theta 0 and origin y 5, a first point at y
        // 5.1 gives 0.1.
        v.offset = c * (first.y - o.y) - s * (first.x - o.x);
        v.quarter_turn = long_in_y ? std::numbers::pi / 2 : 0.0;
        v.thickness = std::min(x.length, x.width);
        out.push_back(std::move(v));
    }
    return out;
}

// Whether every number of a body is finite; the file's values reach the
// bodies unchecked in places, and one bad number would make the whole model
// unwritable.
bool finite(const entities::IndexedCurve& c);
// These overloads are declared ahead of all_finite() because a template finds them by the
// declarations visible where it is defined. Argument-dependent lookup adds the namespaces of the
// element types, and this unnamed namespace is not one of them.
bool finite(const std::vector<entities::Point2>& ring);
bool finite(const Extrusion& x);
bool finite(const entities::SolidShape& solid);
// False for both infinities and for NaN; the other overloads come down to this one.
bool finite(double v) { return std::isfinite(v); }
bool finite(const entities::Point2& p) { return finite(p.x) && finite(p.y); }
bool finite(const entities::Point3& p) { return finite(p.x) && finite(p.y) && finite(p.z); }
template <typename T>
bool all_finite(const std::vector<T>& items) {
    // An empty list passes, so a body without pieces or voids is not refused for it.
    for (const auto& i : items)
        if (!finite(i)) return false;
    return true;
}
bool finite(const entities::IndexedCurve& c) { return all_finite(c.points); }
bool finite(const std::vector<entities::Point2>& ring) { return all_finite(ring); }
bool finite(const entities::ProfileDef& p) {
    using P = entities::ProfileDef;
    // The branches are chosen at compile time, so each one may name members that just its own
    // profile kind has. A kind added to the mapping needs a branch here, or its numbers pass
    // unchecked.
    return std::visit(
        [](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, P::Polygon>) return all_finite(s.points);
            else if constexpr (std::is_same_v<S, P::PolygonWithVoids>) return all_finite(s.outer) && all_finite(s.voids);
            else if constexpr (std::is_same_v<S, P::IndexedPolyCurve>) return finite(s.curve);
            else if constexpr (std::is_same_v<S, P::IndexedPolyCurveWithVoids>) return finite(s.outer) && all_finite(s.voids);
            else if constexpr (std::is_same_v<S, P::Circle>) return finite(s.radius);
            else if constexpr (std::is_same_v<S, P::Rectangle>) return finite(s.x_dim) && finite(s.y_dim);
            else if constexpr (std::is_same_v<S, P::IShape>)
                return finite(s.overall_width) && finite(s.overall_depth) && finite(s.web_thickness) &&
                       finite(s.flange_thickness);
            else return true;  // kinds the mapping does not make
        },
        p.shape);
}
// The three sizes are checked even when an explicit profile is present, because the sizes are
// still used for the turn and thickness of the product.
bool finite(const Extrusion& x) {
    return finite(x.length) && finite(x.width) && finite(x.depth) && (!x.profile || finite(*x.profile));
}
bool finite(const entities::SolidShape& solid) {
    using S = entities::SolidShape;
    // A compound recurses through all_finite() into its members, so one bad vertex in a nested
    // solid refuses the whole shape.
    return std::visit(
        [](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, S::PlacedExtrusion>)
                return finite(s.origin) && finite(s.axis) && finite(s.reference_direction) && finite(s.depth) &&
                       finite(s.profile);
            else if constexpr (std::is_same_v<T, S::SweptPath>)
                return finite(s.reference_direction) && finite(s.profile) && all_finite(s.directrix);
            else if constexpr (std::is_same_v<T, S::FacetedBrep> || std::is_same_v<T, S::TriangulatedMesh>)
                return all_finite(s.vertices);
            else if constexpr (std::is_same_v<T, S::Compound>) return all_finite(s.members);
            else return true;  // kinds the mapping does not make
        },
        solid.shape);
}

// The category of an element and the entry it takes after an export
// override.
struct Category {
    // The row found for the element before any export override.
    category_map::CategoryEntry entry;
    std::optional<category_map::CategoryEntry> override_row;
    // The override when there is one, otherwise the same as entry; the product's class comes from
    // here.
    category_map::CategoryEntry final_entry;
    // Compares the IFC classes alone: an override that keeps the class and alters just the
    // predefined type leaves this false.
    bool changed_by_override = false;
};

// An empty result means the element makes no product. An unknown category gives this even when the
// element carries an export override, since the row is required first.
std::optional<Category> category_of(const DecodedElement& e, const Fields& fields) {
    const std::string& cls = e.class_name;
    std::optional<category_map::CategoryEntry> entry;
    bool brace = false;
    // With fields the lookup can use the class text and the structural usage; without them there
    // is just the class name to go by.
    if (!fields.empty()) {
        const auto revit_class = mapping::text_field(fields, field_names::revit_class);
        std::optional<std::uint64_t> usage;
        for (const auto& [n, v] : fields) {
            if (n != field_names::struct_usage) continue;
            // Negative or unreadable usages are passed over, and the first usable one ends the
            // search.
            if (const auto i = mapping::integer_value(v); i && *i >= 0) {
                usage = static_cast<std::uint64_t>(*i);
                break;
            }
        }
        entry = category_map::lookup_for_record(cls, revit_class, usage);
        brace = mapping::bool_field(fields, field_names::brace_type) == true;
    } else {
        entry = category_map::category_row(cls);
    }
    if (!entry) return std::nullopt;
    const auto override_row = mapping::ifc_export_override(e);
    // A mass is exported just when an override says as what.
    if (cls == "Mass" && !override_row) return std::nullopt;
    // Runs before final_entry is chosen, so an override still wins over the brace row. Other rows
    // are left alone even when the brace flag is set.
    if (*entry == category_map::kHorizontalBracingMember && brace) entry = category_map::kHorizontalBracingBrace;
    const category_map::CategoryEntry final_entry = override_row ? *override_row : *entry;
    return Category{*entry, override_row, final_entry, final_entry.ifc_class != entry->ifc_class};
}

// What a product's body brings besides the product itself.
struct BodyParts {
    // The pieces beyond the product's own body; add_pieces() makes a product of each.
    std::vector<Extrusion> piece_extrusions;
    // Each opening carries a selector that tells which of the product and its pieces it cuts; see
    // add_openings().
    std::vector<mapping::RecordVoidOpening> void_openings;
    // Properties meant for other consumers, moved into the result's handoffs under the product's
    // index.
    std::vector<Property> handoff;
    // Body of a curtain wall or stair, withheld until finish() knows whether parts will stand in
    // for it.
    std::optional<Extrusion> held_back_extrusion;
    // Built from the record for the standard sets, and not written as a body itself.
    std::optional<export_content::RecordBox> record_box;

    // Bodies off, or a body with a number that is not finite: nothing of the
    // body is kept.
    void clear_bodies(Element& product) {
        // The location, the record box and the handoff properties are left as they are; a caller
        // that wants them gone must reset them too.
        product.profile.reset();
        product.solid.reset();
        held_back_extrusion.reset();
        piece_extrusions.clear();
        void_openings.clear();
    }
};

// The body of an element from its record geometry; false when the element
// has none.
bool record_body(const DecodedElement& e, const Fields& fields, const Category& c, Element& product, BodyParts& body) {
    // Any source field with this text marks the element as read from a record. Returning false
    // before the product is touched lets take() go on to fallback_body().
    bool from_record = false;
    for (const auto& [n, v] : fields)
        from_record = from_record || (n == field_names::source && v.kind == K::Text &&
                                      v.text == "partition_element_record");
    if (!from_record) return false;
    auto g = mapping::element_record_geometry_from_decoded(e);
    if (!g) return false;
    const std::string& cls = e.class_name;
    // The piece profiles are copied and the record box is made while the geometry is still whole;
    // the lines further down move its extrusions out.
    std::vector<entities::ProfileDef> pieces;
    for (const auto& x : g->piece_extrusions)
        if (x.profile) pieces.push_back(*x.profile);
    body.record_box = export_content::record_box_from_fields(fields, g->extrusion.profile, std::move(pieces));
    product.location = g->origin;
    product.rotation = g->rotation;
    // Keeps the profile empty for these classes. If the element turns out to be a whole with
    // parts, the extrusion would otherwise stand in the model alongside them.
    if (cls == "CurtainWall" || cls == "Stair") body.held_back_extrusion = std::move(g->extrusion);
    else product.profile = std::move(g->extrusion);
    body.piece_extrusions = std::move(g->piece_extrusions);
    body.void_openings = std::move(g->void_openings);
    product.solid = std::move(g->solid);
    PropertySet set{std::move(g->property_set_name), std::move(g->properties)};
    // Records on the product's set that a roof was exported under another class, which the final
    // class no longer shows.
    if (c.changed_by_override && c.entry.ifc_class == "IFCROOF")
        set.properties.push_back({"RedirectedRoof", PropertyValue::Boolean(true)});
    product.property_set = std::move(set);
    body.handoff = std::move(g->opening_properties);
    return true;
}

// The body of a floor, area or wall without record geometry.
void fallback_body(const DecodedElement& e, Element& product) {
    // Other classes are left without location, body and set here, and so get no footprint in
    // place(). A floor gets a property set but no body.
    const std::string& cls = e.class_name;
    if (cls == "Floor") {
        product.property_set = mapping::floor_boundary_annotation_from_decoded(e);
    } else if (cls == "Area") {
        auto area = mapping::area_body_from_decoded(e);
        // The set reads the area body, so it is made before the body is moved into the product. An
        // area without a readable body still gets its set.
        product.property_set = mapping::area_property_set(e, area ? &*area : nullptr);
        if (area) {
            product.location = entities::Point3{area->centre_x, area->centre_y, area->base};
            product.profile = std::move(area->body);
        }
    } else if (cls == "Wall") {
        if (auto w = mapping::wall_geometry_from_decoded(e)) {
            product.location = entities::Point3{w->centre.x, w->centre.y, w->base};
            product.rotation = w->angle;
            product.profile = Extrusion::rectangle(w->length, w->thickness, w->height);
            product.property_set = std::move(w->set);
        }
    }
}

// A body with a number that is not finite is dropped, and the product's set
// says why.
void refuse_non_finite_body(Element& product, BodyParts& body) {
    // Absent parts count as finite. One bad number in any of the parts refuses the body as a
    // whole, pieces included, so no half body is left.
    const bool body_finite = (!product.location || finite(*product.location)) &&
                             (!product.rotation || finite(*product.rotation)) &&
                             (!product.profile || finite(*product.profile)) && (!product.solid || finite(*product.solid)) &&
                             (!body.held_back_extrusion || finite(*body.held_back_extrusion)) &&
                             all_finite(body.piece_extrusions);
    if (body_finite) return;
    // Without a location the product gets no footprint and its profile openings are not projected,
    // which keeps the bad numbers out of those steps as well.
    product.location.reset();
    product.rotation.reset();
    body.clear_bodies(product);
    // The set itself survives with the reason added; a product without a set loses its body
    // without a note.
    if (product.property_set)
        product.property_set->properties.push_back({"BodyRefusal", PropertyValue::Text("non_finite_geometry")});
}

// The typed mapping of one run: the products appended one element at a
// time, then the passes over the finished list.
class Intake {
public:
    // Keeps references to the result and the entity list, so both must outlive the intake.
    Intake(TypedMappingResult& r, TypedMappingLists lists, bool with_bodies)
        : r_(r), lists_(lists), entities_(lists.entities), with_bodies_(with_bodies) {}

    // Call once per element, with all calls before finish(); levels should precede the elements
    // that stand on them, because storeys are looked up here.
    void take(const DecodedElement& e);
    // Call once: it moves the collected sets, names and piece ranges out of the members.
    void finish();

private:
    void index_tables(const DecodedElement& e, const Fields& fields);
    void note_host(const DecodedElement& e, const Fields& fields, EntityIndex index);
    void place(const DecodedElement& e, Element& product, const BodyParts& body, EntityIndex index);
    void attach_sets(const DecodedElement& e, const std::string& ifc_class, const BodyParts& body,
                     const export_content::SlabFacts& slab, EntityIndex index);
    void note_pass_facts(const DecodedElement& e, const Fields& fields, EntityIndex index);
    void note_wall_facts(const DecodedElement& e, const Fields& fields, EntityIndex index);
    void add_pieces(const std::string& cls, bool has_solid, const std::string& product_name, BodyParts& body,
                    EntityIndex index);
    void add_openings(const std::string& opening_name, BodyParts& body, std::vector<ProfileVoid>& profile_openings,
                      std::vector<ProfileVoid>& profile_pockets, EntityIndex index);
    void add_own_sets(const DecodedElement& e, const std::string& ifc_class, EntityIndex index);
    std::map<EntityIndex, std::vector<EntityIndex>> aggregate_parts();
    void set_facing_flips(const std::map<EntityIndex, std::vector<EntityIndex>>& parts);
    void bind_hosts();

    TypedMappingResult& r_;
    TypedMappingLists lists_;
    std::vector<IfcEntity>& entities_;
    const bool with_bodies_;
    // Level element id to position in the storey list. It is read while elements are still being
    // taken, so a product finds its storey just when the level was taken earlier.
    std::map<std::uint32_t, std::size_t> level_map_;
    // Holds entries for products with a location, by entity index, as they stood before bodies
    // were cleared.
    std::map<EntityIndex, Footprint> footprints_;
    std::vector<HostedOpening> hosted_openings_;
    // Door or window index with the element id of its host. Filled with bodies on;
    // hosted_openings_ is filled in both kinds of run.
    std::vector<std::pair<EntityIndex, std::uint32_t>> host_list_;
    // Doors and windows whose type has no geometry, by index; bind_hosts() turns them into
    // openings.
    std::set<EntityIndex> void_types_;
    // Part index with the element id of its whole, which may be taken later.
    std::vector<std::pair<EntityIndex, std::uint32_t>> part_list_;
    // Extrusions waiting, by product index, for aggregate_parts() to decide whether they are used.
    std::map<EntityIndex, Extrusion> held_back_;
    std::map<std::uint32_t, entities::Point2> facings_;
    // Product index and the half-open range of its pieces.
    std::vector<export_content::PieceRecord> piece_ranges_;
    std::vector<std::pair<EntityIndex, std::vector<export_content::NamedProperty>>> named_parameters_;
    mapping::TypeCommonMap type_common_;
    export_content::ReferenceSetMemo reference_sets_;
    // Attached after the loop: a product's pieces follow it directly.
    std::vector<std::pair<EntityIndex, export_content::SetList>> standard_sets_;
    // The facts of the wall passes that run over the finished list.
    std::vector<wall_tops::Pending> wall_top_cuts_;
    // Used twice in finish(): to extend the wall ends and then to cut the wall bases.
    std::vector<wall_tops::BaseItem> wall_bases_;
    std::vector<wall_tops::EndJoinItem> wall_end_joins_;
    std::vector<wall_areas::BoundedWall> bounded_walls_;
    std::vector<column_quantities::Pending> column_items_;
    std::vector<wall_profile::ProfileItem> profile_items_;
    // By slab element id; read by the wall end, wall base and column passes.
    wall_tops::SlabTops slab_tops_;
    // True for a roof with a plan profile and stacked layers; an entry is made for each roof with
    // an id.
    wall_tops::RoofFlags roof_layers_;
    std::set<std::uint32_t> roof_cuts_;
    mep_ports::MepFacts mep_;
};

// The element's layers, layer bands, type materials, type and symbol ids
// and facing, by element id.
void Intake::index_tables(const DecodedElement& e, const Fields& fields) {
    // Called before the category is known, so elements that make no product, such as types, can
    // still fill the tables that products look up by id.
    const std::string& cls = e.class_name;
    if (with_bodies_) {
        if (auto layers = mapping::element_layers_from_fields(fields)) {
            if (e.id) {
                // An element without a family name falls back to the name of its system family, if
                // the class has one.
                std::optional<std::string> family;
                if (const auto f = mapping::text_field(fields, field_names::family_name))
                    family = std::string(*f);
                else if (const auto s = mapping::system_family(cls, true)) family = std::string(*s);
                r_.element_layers[*e.id] = {std::move(*layers), std::move(family)};
            }
        } else if (!mapping::has_field(fields, field_names::wall_exterior_x) &&
                   !mapping::has_field(fields, field_names::wall_exterior_y)) {
            // Layer bands are tried just when no full layers were read and neither exterior field
            // is present, so an element lands in one of the two tables and not in both.
            for (const auto& [n, v] : fields) {
                if (n != field_names::wall_layers) continue;
                if (auto bands = mapping::layer_bands_from_field(v); bands && e.id) r_.layer_bands[*e.id] = std::move(*bands);
                // The first field of this name decides, even when no bands can be read from it.
                break;
            }
        }
    }
    if (e.id) {
        // Keeps all material texts in field order, duplicates included.
        std::vector<std::string> names;
        for (const auto& [n, v] : fields)
            if (n == field_names::type_material && v.kind == K::Text) names.push_back(v.text);
        if (!names.empty()) r_.type_material_names[*e.id] = std::move(names);
        if (const auto t = mapping::id_field(fields, field_names::type_id))
            r_.side_tables.type_ids[*e.id] = *t;
        if (const auto s = mapping::id_field(fields, field_names::original_symbol))
            r_.side_tables.symbol_ids[*e.id] = *s;
        const auto fx = mapping::float_field(fields, field_names::opening_facing_x);
        const auto fy = mapping::float_field(fields, field_names::opening_facing_y);
        // A facing needs both components; with one missing the element has no entry and is skipped
        // by the facing test.
        if (fx && fy) facings_[*e.id] = {*fx, *fy};
    }
}

// A door or window and the wall that hosts it.
void Intake::note_host(const DecodedElement& e, const Fields& fields, EntityIndex index) {
    const std::string& cls = e.class_name;
    const bool door_or_window = cls == "Door" || cls == "Window";
    if (!door_or_window) return;
    const bool type_without_geometry = mapping::bool_field(fields, field_names::type_without_geometry) == true;
    // The host id comes through the typed view of the class, so doors and windows each need their
    // own.
    const auto host = cls == "Door" ? views::Door::from_decoded(e).host_id : views::Window::from_decoded(e).host_id;
    // Zero, negative and over-wide ids mean no host; the check also makes the narrowing below
    // lossless.
    if (host && host->value > 0 && host->value <= 0xFFFFFFFFll) {
        const auto host_id = static_cast<std::uint32_t>(host->value);
        // Recorded with bodies off too, because the facing flips belong to the side tables and not
        // to the geometry.
        if (e.id) hosted_openings_.push_back({index, *e.id, host_id});
        if (with_bodies_) {
            host_list_.emplace_back(index, host_id);
            if (type_without_geometry) void_types_.insert(index);
        }
    }
}

// The product's index, footprint and storey.
void Intake::place(const DecodedElement& e, Element& product, const BodyParts& body, EntityIndex index) {
    // Should an id occur twice, lookups by id reach the later product.
    if (e.id) r_.product_by_element_id[*e.id] = index;
    // take() calls this before it clears bodies, so a run without them still has the rotations the
    // facing test needs.
    if (product.location) {
        Footprint fp;
        const double rot = product.rotation.value_or(0.0);
        if (product.profile) fp.body_rotation = extrusion_turn(rot, *product.profile);
        if (body.held_back_extrusion) fp.held_back_rotation = extrusion_turn(rot, *body.held_back_extrusion);
        fp.x = product.location->x;
        fp.y = product.location->y;
        footprints_[index] = fp;
    }
    // Zero is accepted here, unlike for hosts; what matters is whether a level with that id has
    // been taken.
    if (const auto level = views::level_id_from_decoded(e); level && level->value >= 0 && level->value <= 0xFFFFFFFFll) {
        if (const auto it = level_map_.find(static_cast<std::uint32_t>(level->value)); it != level_map_.end()) {
            product.storey = it->second;
            ++r_.storeyed_products;
        }
    }
}

// The standard and named-parameter sets of a placed product, attached after
// the loop.
void Intake::attach_sets(const DecodedElement& e, const std::string& ifc_class, const BodyParts& body,
                         const export_content::SlabFacts& slab, EntityIndex index) {
    // The entity at this index must be an Element, which holds because take() has just appended
    // it. The reference stays valid since nothing is appended to the list in this function.
    const auto& placed = *entities_[index].as<Element>();
    // The facts point into the entity list and the body, so they are for this call and must not be
    // kept: the list may move when it grows.
    const export_content::ElementFacts facts{&ifc_class,
                                             &placed.predefined_type,
                                             body.record_box ? &*body.record_box : nullptr,
                                             placed.solid ? &*placed.solid : nullptr,
                                             record_set(placed),
                                             placed.profile ? &*placed.profile : nullptr,
                                             slab};
    // The standard sets come first, then the serial number sets, then the parameter sets; finish()
    // attaches them in that order.
    auto sets = export_content::element_standard_sets(e, facts, reference_sets_);
    for (auto* made : {export_content::serial_number_property_sets, export_content::revit_parameter_property_sets})
        for (auto& set : made(e)) sets.push_back(std::move(set));
    if (!sets.empty()) standard_sets_.emplace_back(index, std::move(sets));
    auto named = export_content::named_parameter_properties(e);
    if (named.empty()) return;
    // The opening-common values of an element that cuts a wall go to the
    // opening it cuts; the set does not apply to the element itself.
    if (with_bodies_)
        for (const auto& [set_name, property] : named)
            if (set_name == "Pset_OpeningElementCommon" && property.name != "Reference")
                r_.handoffs[index].push_back({"OpeningElementCommon." + property.name, property.value});
    // Moved last because the loop above still reads the properties. finish() attaches them after
    // the standard and quantity sets.
    named_parameters_.emplace_back(index, std::move(named));
}

// The wall facts of the wall passes: top and base cutters, profile extents,
// end joins and bounded lengths.
void Intake::note_wall_facts(const DecodedElement& e, const Fields& fields, EntityIndex index) {
    // Each fact is optional and read on its own, so a wall can appear in several lists or in none.
    // Entries carry the product's index for the passes in finish().
    auto cutters = research::partition_schema_mvp::walls::wall_top_cutters_from_fields(e.fields);
    if (!cutters.empty())
        wall_top_cuts_.push_back(
            {std::move(cutters), research::partition_schema_mvp::walls::wall_top_pair_only_from_fields(e.fields), index});
    // The extent's two pairs are flattened in order, first pair then second.
    if (const auto extent = research::partition_schema_mvp::wall_profiles::profile_extent_from_fields(e.fields))
        profile_items_.push_back({(*extent)[0][0], (*extent)[0][1], (*extent)[1][0], (*extent)[1][1], index});
    auto bases = research::partition_schema_mvp::walls::wall_base_cutters_from_fields(e.fields);
    if (!bases.empty()) wall_bases_.push_back({std::move(bases), index});
    if (auto joins = research::partition_schema_mvp::walls::wall_end_joins_from_fields(e.fields)) {
        // The four curve numbers are two plan points: the first two make one, the last two the
        // other.
        const auto& c = joins->curve;
        wall_end_joins_.push_back({std::move(joins->start), std::move(joins->end), {c[0], c[1]}, {c[2], c[3]}, index});
    }
    if (auto bounding = research::partition_schema_mvp::walls::wall_bounded_from_fields(e.fields)) {
        const auto length = mapping::float_field(fields, field_names::wall_length);
        const auto cutback = mapping::float_field(fields, field_names::wall_cutback_length);
        // Needs a length or a cutback length and a wall without layers. The last member tells the
        // pass whether the full length was present, as opposed to just the cutback.
        if ((length || cutback) && !mapping::layered_wall(fields))
            bounded_walls_.push_back({cutback, std::move(*bounding), index, length.has_value()});
    }
}

// The facts the passes over the finished list need: of walls, columns,
// slab tops and roofs.
void Intake::note_pass_facts(const DecodedElement& e, const Fields& fields, EntityIndex index) {
    const std::string& cls = e.class_name;
    // Without bodies these lists stay empty, so the passes in finish() find no walls, columns or
    // slabs to work on.
    if (!with_bodies_) return;
    if (cls == "Wall") note_wall_facts(e, fields, index);
    if (cls == "Column" || cls == "StructuralColumn")
        if (auto item = column_quantities::pending_from_fields(fields, index)) column_items_.push_back(std::move(*item));
    if ((cls == "Floor" || cls == "Ceiling" || cls == "Roof") && e.id) {
        using State = wall_tops::SlabTop::State;
        // An entry is stored even when the shape was not read; it then keeps its default state and
        // differs from an id with no entry at all.
        wall_tops::SlabTop top;
        const auto plane = mapping::slab_top_plane_from_fields(fields);
        // Both conditions are needed: the read flag must be true and no unread reason may be
        // present.
        if (!mapping::text_field(fields, field_names::slab_shape_unread) &&
            mapping::bool_field(fields, field_names::slab_shape_read) == true) {
            // No plane means a level top. A plane on a floor is a slope whose coefficients are
            // kept; a plane on a ceiling or roof is marked as not read and its coefficients are
            // not stored.
            top.state = !plane ? State::Level : cls == "Floor" ? State::Sloped : State::ShapeNotRead;
            if (plane && cls == "Floor") {
                top.a = plane->a;
                top.b = plane->b;
                top.c = plane->c;
            }
        }
        slab_tops_[*e.id] = top;
    }
    if (cls == "Roof" && e.id) {
        const auto layers = mapping::element_layers_from_fields(fields);
        // All three must hold: a plan profile, readable layers, and the layers being stacked.
        roof_layers_[*e.id] = mapping::plan_profile_from_fields(fields) && layers && layers->stacked;
        if (mapping::bool_field(fields, field_names::roof_cuts_wall_tops) == true)
            roof_cuts_.insert(*e.id);
    }
}

// Piece products: copies of the product with one piece each as body.
void Intake::add_pieces(const std::string& cls, bool has_solid, const std::string& product_name, BodyParts& body,
                        EntityIndex index) {
    // The product must still be the last entity, because add_openings() and the piece range both
    // count on the pieces following it directly.
    if (body.piece_extrusions.empty() || entities_.size() != index + 1) return;
    const EntityIndex first = entities_.size();
    for (std::size_t k = 0; k < body.piece_extrusions.size(); ++k) {
        // Copied by value on each turn: appending may move the list, so a reference to the product
        // held across turns would dangle.
        Element copy = *entities_[index].as<Element>();
        // The product itself counts as the first piece and keeps its plain name, so the pieces of
        // "Wall-7" are "Wall-7:2", "Wall-7:3" and so on.
        copy.name = fmt::format("{}:{}", product_name, k + 2);
        copy.profile = std::move(body.piece_extrusions[k]);
        entities_.push_back(IfcEntity{std::move(copy)});
    }
    const EntityIndex end = entities_.size();
    // A ceiling that has a solid gets its pieces in the entity list but no entry in this table.
    if (cls == "Ceiling" && !has_solid) {
        auto& list = r_.ceiling_pieces[index];
        for (EntityIndex i = first; i < end; ++i) list.push_back(i);
    }
    piece_ranges_.push_back({index, first, end});
}

// The void openings of the record geometry and the profile openings and
// pockets, each an entity of its own.
void Intake::add_openings(const std::string& opening_name, BodyParts& body, std::vector<ProfileVoid>& profile_openings,
                          std::vector<ProfileVoid>& profile_pockets, EntityIndex index) {
    for (auto& v : body.void_openings) {
        // Selector 0 is the product and higher ones its pieces: with index 40, selector 2 hosts
        // the opening in entity 42, the second appended piece. This holds because add_pieces()
        // runs first and nothing comes between the product and its pieces.
        const auto host = static_cast<std::uint64_t>(index) + static_cast<std::uint64_t>(v.selector);
        entities_.push_back(IfcEntity{entities::VoidOpening{fmt::format("{}", v.id), opening_name, std::move(v.ring),
                                                            static_cast<EntityIndex>(host), v.depth}});
    }
    // Moves the outline out, so each opening can be converted once. The host is the product
    // itself, not one of its pieces.
    auto profile_entity = [&](ProfileVoid& v) {
        entities::WallProfileOpening o;
        o.tag = fmt::format("{}", v.id);
        o.name = opening_name;
        o.outline = std::move(v.outline);
        o.host = index;
        o.angle = v.quarter_turn;
        o.offset = v.offset;
        o.depth = v.thickness;
        return o;
    };
    for (auto& v : profile_openings) entities_.push_back(IfcEntity{profile_entity(v)});
    // A pocket carries the same data as an opening; the wrapping type is what tells them apart.
    for (auto& v : profile_pockets) entities_.push_back(IfcEntity{entities::WallProfilePocket{profile_entity(v)}});
}

// The product's own sets, with bodies or without: the level-parameter set,
// then a stair's or stair run's set (it stands apart; the standard sets
// attached after the loop merge into it), then the space sets.
void Intake::add_own_sets(const DecodedElement& e, const std::string& ifc_class, EntityIndex index) {
    // An empty result adds nothing, so each builder can decide for itself whether it applies to
    // the element.
    auto add = [&](std::optional<PropertySet> set) {
        if (set) entities_.push_back(IfcEntity{entities::ElementPropertySet{std::move(*set), index}});
    };
    add(export_content::level_parameter_property_set(e, ifc_class));
    add(export_content::stair_property_set(e));
    add(export_content::space_common_property_set(e));
    add(export_content::space_covering_property_set(e));
}

void Intake::take(const DecodedElement& e) {
    const Fields fields = mapping::fields_of(e);
    const std::string& cls = e.class_name;
    // Counts before any filter, so levels, dropped classes and elements without a category are
    // included.
    ++r_.class_counts[cls];

    // A level becomes a storey and not an entity, so nothing below applies to it.
    if (cls == "Level") {
        if (auto storey = mapping::storey_from_level(e)) {
            lists_.storeys.push_back(std::move(*storey));
            // The position is counted in the whole list, which may already hold storeys from the
            // caller.
            if (e.id) level_map_[*e.id] = lists_.storeys.size() - 1;
        }
        return;
    }
    if (is_dropped_class(cls)) return;
    // Must stay ahead of the returns below, so that arc walls, materials and elements without a
    // category are still indexed.
    index_tables(e, fields);

    if (cls == "ArcWall") return;
    if (cls == "Material") {
        const auto m = views::Material::from_decoded(e);
        if (m.name && !support::text::trim(*m.name).empty()) r_.materials.push_back(material_of(m));
        return;
    }

    const auto category = category_of(e, fields);
    if (!category) return;
    const std::string ifc_class(category->final_entry.ifc_class);

    Element product;
    product.class_name = ifc_class;
    product.predefined_type =
        predefined_type(e, ifc_class, category->changed_by_override, category->override_row, category->final_entry);
    product.name = element_name(e);
    if (e.id) product.tag = fmt::format("{}", *e.id);

    BodyParts body;
    // The record is preferred, and the fallback is tried just when it gives nothing.
    if (!record_body(e, fields, *category, product, body)) fallback_body(e, product);
    refuse_non_finite_body(product, body);

    if (with_bodies_ && cls == "Wall" && product.profile && product.location && product.property_set)
        wall_profile::take_top_at_profile(e.fields, *product.location, product.rotation, *product.profile,
                                          *product.property_set);

    // The index the product will have. It is written into tables before the product is appended,
    // so nothing may be added to the entity list until the push below.
    const EntityIndex index = entities_.size();
    note_host(e, fields, index);
    place(e, product, body, index);

    // The slab's pitch is judged on its body, which a run without bodies
    // drops next.
    const auto slab = export_content::slab_facts(ifc_class, e, product.profile ? &*product.profile : nullptr,
                                                 product.solid.has_value(), record_set(product));
    // Bodies off: only the record set's identity properties survive, and the
    // sets below see no extrusion.
    if (!with_bodies_) {
        // The location stays, and the footprint has already been taken. Record box and handoff are
        // not covered by clear_bodies() and would otherwise reach the sets and the result.
        body.clear_bodies(product);
        body.record_box.reset();
        body.handoff.clear();
        if (product.property_set && product.property_set->name == "RvtElementRecordGeometry")
            product.property_set = mapping::identity_property_set(*product.property_set, e);
        else
            product.property_set.reset();
    }
    // Done after the clearing above, so a run without bodies holds nothing back and finish()
    // restores nothing.
    if (body.held_back_extrusion) held_back_[index] = std::move(*body.held_back_extrusion);

    // Profile openings and pockets projected into the product's plane.
    std::vector<ProfileVoid> profile_openings;
    std::vector<ProfileVoid> profile_pockets;
    // profile_voids() dereferences both. A curtain wall or stair with a held-back extrusion has no
    // profile at this point and so gets no profile openings.
    if (with_bodies_ && product.profile && product.location) {
        profile_openings = profile_voids(e, field_names::profile_opening, product);
        profile_pockets = profile_voids(e, field_names::profile_pocket, product);
    }

    if (ifc_class == "IFCSPACE") {
        const char* kind = cls == "Space" ? "mep_space" : cls == "Room" ? "room" : cls == "Area" ? "area" : nullptr;
        // Another class that is a space by override is a family instance; if neither rule names a
        // kind, the set is left unchanged.
        if (!kind && category->override_row && category->override_row->ifc_class == "IFCSPACE") kind = "family_instance";
        if (kind) export_content::add_space_kind(product.property_set, kind);
    }

    mapping::record_type_common(type_common_, ifc_class, e);

    std::optional<std::string> opening_name;
    // One name serves all openings of the product. It ends in the type id and not the element id,
    // as in "A:B:345"; without type or family it reads like "Opening for Door-12".
    if (!body.void_openings.empty() || !profile_openings.empty() || !profile_pockets.empty()) {
        const auto type_id = mapping::id_field(fields, field_names::type_id);
        const auto ft = mapping::family_and_type(fields);
        opening_name = type_id && ft ? fmt::format("{}:{}:{}", ft->first, ft->second, *type_id)
                                     : fmt::format("Opening for {}", product.name);
    }

    // Both are saved now because the product is moved into the list two lines below.
    const bool has_solid = product.solid.has_value();
    const std::string product_name = product.name;
    entities_.push_back(IfcEntity{std::move(product)});
    // Assigns the whole list, so it must come before attach_sets(), which appends opening values
    // to the same entry.
    if (!body.handoff.empty()) r_.handoffs[index] = std::move(body.handoff);
    attach_sets(e, ifc_class, body, slab, index);
    note_pass_facts(e, fields, index);
    // Pieces go in before the openings and own sets; see the index rule in add_openings().
    add_pieces(cls, has_solid, product_name, body, index);
    if (opening_name) add_openings(*opening_name, body, profile_openings, profile_pockets, index);

    add_own_sets(e, ifc_class, index);
    std::span<const PropertySet> own_sets;
    // attach_sets() stores nothing for a product without sets. Comparing the index keeps the
    // previous product's sets from being passed on as this one's.
    if (!standard_sets_.empty() && standard_sets_.back().first == index) own_sets = standard_sets_.back().second;
    mep_.add(entities_, index, e, ifc_class, own_sets);

    if (const auto whole = mapping::id_field(fields, field_names::aggregate_whole))
        part_list_.emplace_back(index, *whole);
}

// Parts of wholes that became products.
std::map<EntityIndex, std::vector<EntityIndex>> Intake::aggregate_parts() {
    // Turns element ids of wholes into entity indexes. A part whose whole made no product is left
    // out, so each whole in the result has at least one part.
    std::map<EntityIndex, std::vector<EntityIndex>> parts;
    for (const auto& [part, whole_id] : part_list_) {
        if (const auto it = r_.product_by_element_id.find(whole_id); it != r_.product_by_element_id.end())
            parts[it->second].push_back(part);
    }
    return parts;
}

// Which way hosted doors and windows face relative to their hosts.
void Intake::set_facing_flips(const std::map<EntityIndex, std::vector<EntityIndex>>& parts) {
    for (const auto& h : hosted_openings_) {
        const auto host = r_.product_by_element_id.find(h.host);
        if (host == r_.product_by_element_id.end()) continue;
        const auto fh = footprints_.find(host->second);
        const auto fo = footprints_.find(h.entity);
        const auto facing = facings_.find(h.id);
        // The test needs a footprint for both products and a facing; without them no entry is
        // written, which is different from an entry of false.
        if (fh == footprints_.end() || fo == footprints_.end() || facing == facings_.end()) continue;
        std::optional<double> theta = fh->second.body_rotation;
        // With parts present the held-back extrusion does not become the host's body, so its
        // rotation is not used as the host's direction either.
        if (!theta && !parts.contains(host->second)) theta = fh->second.held_back_rotation;
        if (!theta) continue;
        const double c = std::cos(*theta), s = std::sin(*theta);
        // Tells which side of the host's long axis the opening stands on; the next line gives the
        // side its facing points to.
        const double d = c * (fo->second.y - fh->second.y) - s * (fo->second.x - fh->second.x);
        const double f = c * facing->second.y - s * facing->second.x;
        // A flip is a disagreement of the two sides. With the host at the origin and theta 0, a
        // door at (3, 0.1) facing (0, -1) gives 0.1 and -1, so true. The small tolerance puts an
        // opening lying on the axis on the positive side despite rounding.
        r_.side_tables.facing_flips[h.id] = (d > -1e-9) != (f > -1e-9);
    }
}

// Doors and windows fitted into the products that host them; a void type
// becomes an opening.
void Intake::bind_hosts() {
    // Reads the host's body, so it must follow the step in finish() that gives held-back
    // extrusions back to their products.
    for (const auto& [opening, host_id] : host_list_) {
        const auto host = r_.product_by_element_id.find(host_id);
        if (host == r_.product_by_element_id.end()) continue;
        auto* e = std::get_if<Element>(&entities_[opening].value);
        if (!e) continue;
        e->host = host->second;
        // An element that names itself as host is not fitted into its own body.
        if (const auto* h = entities_[host->second].as<Element>(); h && h != e) mapping::fit_into_host(*e, *h);
        // The class changes after the fitting, which therefore still sees the door or window
        // class.
        if (void_types_.contains(opening)) {
            e->class_name = "IFCOPENINGELEMENT";
            e->predefined_type = "OPENING";
        }
    }
}

void Intake::finish() {
    // Computed first because the held-back bodies, the facing test and the aggregates all depend
    // on which products have parts.
    auto parts = aggregate_parts();
    // Held-back extrusions of products without parts become their bodies.
    for (auto& [index, extrusion] : held_back_) {
        if (parts.contains(index)) continue;
        // From here on the product looks like any other with a profile to the host fitting and
        // wall passes below.
        if (auto* e = std::get_if<Element>(&entities_[index].value)) e->profile = extrusion;
    }
    set_facing_flips(parts);
    // Aggregates go at the end of the list, so the indexes recorded during the loop stay valid.
    for (auto& [whole, list] : parts) entities_.push_back(IfcEntity{entities::Aggregate{whole, std::move(list)}});
    if (with_bodies_) bind_hosts();
    // The wall passes build on each other: tops are cut first, then the ends are planned, and the
    // plans are handed to the base cuts and the finishing step.
    wall_tops::cut_wall_tops(entities_, wall_top_cuts_, roof_layers_, roof_cuts_);
    const auto end_plans =
        wall_tops::extend_wall_ends(entities_, wall_bases_, wall_end_joins_, slab_tops_, roof_layers_, r_.handoffs);
    wall_tops::cut_wall_bases(entities_, wall_bases_, slab_tops_, roof_layers_, end_plans);
    wall_tops::finish_wall_ends(entities_, end_plans);
    wall_profile::extend_profile_stubs(entities_, profile_items_, r_.handoffs);
    // Takes the id table because the ids it needs can be resolved just now; its occurrence sets
    // are fetched after it has finished.
    mep_.finish(entities_, r_.product_by_element_id, r_.counters);
    r_.occurrence_sets = mep_.occurrence_sets();
    for (auto& [index, sets] : standard_sets_)
        for (auto& set : sets) export_content::add_element_set(entities_, index, std::move(set));
    // Needs the wall widths of the standard sets.
    wall_areas::add_bounded_wall_quantities(entities_, bounded_walls_);
    // Merges into the column's quantity set, so it has to follow the standard sets that may bring
    // that set.
    column_quantities::add_joined_column_quantities(entities_, column_items_, slab_tops_);
    // Any step that adds sets to a product belongs above the piece copy that follows, or its
    // pieces would lack them.
    export_content::add_named_parameter_sets(entities_, std::move(named_parameters_));
    // Every piece takes a copy of its product's property sets.
    export_content::add_piece_sets(entities_, std::move(piece_ranges_));
    // The type objects' property sets.
    for (auto& [key, common] : type_common_) {
        // An entry can be empty; that type gets no record, and neither does one whose sets come
        // out empty.
        if (!common) continue;
        auto sets = std::move(*common).into_sets(key.second);
        if (!sets.empty()) r_.type_records[key.first][key.second] = std::move(sets);
    }
}

}  // namespace

// Maps an element list that is already filtered; null pointers are skipped. The given lists are
// appended to, and what they held before keeps its position.
TypedMappingResult append_typed_production_elements(std::span<const DecodedElement* const> elements, TypedMappingLists lists,
                                                    bool with_bodies) {
    TypedMappingResult r;
    Intake intake(r, lists, with_bodies);
    for (const DecodedElement* ep : elements)
        if (ep) intake.take(*ep);
    // Runs even for an empty list, in which case the passes have nothing collected to work on.
    intake.finish();
    return r;
}

std::expected<IntakeResult, rvt::error::Error> append_production_walker_elements(RevitFile& file,
                                                                                 const WalkScanLimits& limits,
                                                                                 const WalkerControl& control,
                                                                                 IntakeLists lists, bool with_bodies) {
    auto walked = research::element_walk::walk_shared(file, kMinCandidateScore, limits, control);
    if (!walked) {
        // A cancelled walk is reported as an error, while any other failure gives an empty result
        // and leaves the caller's lists untouched.
        if (walked.error().kind() == rvt::error::Kind::Cancelled) return std::unexpected(std::move(walked.error()));
        return {};
    }
    // Points into the walked elements, so the walk result must stay in scope until the mapping is
    // done.
    std::vector<const DecodedElement*> passed;
    if (*walked) {
        // Elements and rooms outside the export phase are not exported.
        const auto phases = file.memoised_phase_filter();
        // An element needs enough confidence and must not be left out by its phase. Rooms are
        // flagged for the phase test, and an element without an id cannot be tested, so it stays
        // in.
        for (const auto& e : **walked)
            if (passes_intake(e.provenance.confidence) && !(e.id && research::native_phases::leaves_out(*phases, *e.id, e.class_name == "Room")))
                passed.push_back(&e);
    }
    // The storey list travels into the mapping, which appends to it; the
    // materials come back in its result, after any already held.
    auto result = append_typed_production_elements(passed, {lists.entities, lists.storeys}, with_bodies);
    for (auto& m : result.materials) lists.materials.push_back(std::move(m));
    // The members are filled by position, so this order must follow the declaration of
    // IntakeResult.
    return IntakeResult{std::move(result.side_tables), std::move(result.handoffs), std::move(result.type_records),
                        std::move(result.ceiling_pieces), std::move(result.element_layers),
                        std::move(result.layer_bands), std::move(result.type_material_names), std::move(result.counters)};
}

}  // namespace rvt::ifc
