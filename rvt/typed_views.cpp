/*
 * Turns the loose field list of a decoded element into typed structs, and those structs into JSON.
 * Each from_decoded walks the fields through each_field, matches the normalised name in an if
 * chain and hands the value to a take_ helper, which stores it only when its kind fits. A field
 * that is absent or of another kind leaves its member empty, and the JSON side writes that as
 * null. mvp_typed_view chooses the struct by class name and builds the object from it. Nothing is
 * kept between calls.
 */
#include "rvt/typed_views.hpp"

#include <cmath>
#include <initializer_list>

#include "support/text.hpp"

namespace rvt::views {

// The prefix test is case-sensitive and runs before anything else is dropped, so "m_levelId" and
// "Level_Id" both become "levelid", but "M_levelId" becomes "mlevelid". Invalid code points are
// skipped. The names compared in the from_decoded chains must be written in this final form or
// they can never match.
std::string normalise_field_name(std::string_view name) {
    if (name.starts_with("m_")) name.remove_prefix(2);
    std::string kept;
    for (auto cp : support::text::code_points(name))
        if (cp.valid && support::text::is_alphanumeric(cp.value)) support::text::append_utf8(kept, cp.value);
    return support::text::to_lower(kept);
}

namespace {

using K = InstanceField::Kind;

// Exact comparison, so the listed names have to be lower-case and free of underscores already.
bool one_of(const std::string& n, std::initializer_list<std::string_view> names) {
    for (auto x : names)
        if (n == x) return true;
    return false;
}

// Visits the fields once with their normalised names.
template <typename F>
void each_field(const DecodedElement& e, F&& f) {
    // Fields come in the order they are stored. When two of them feed the same member, the later
    // one of a fitting kind wins. The normalised name is a temporary that lives only for the one
    // call, so a callback must not keep a reference to it.
    for (const auto& [name, value] : e.fields) f(normalise_field_name(name), value);
}

// Overwrites out only if the kind fits, and otherwise leaves an earlier value in place; the other
// take_ helpers do the same. A reference of 0 is stored as id 0 and not treated as empty.
void take_id(std::optional<ElementId>& out, const InstanceField& v) {
    if (v.kind == K::Reference) out = ElementId{static_cast<std::int64_t>(v.reference_id())};
}
// Only Float is accepted. A field decoded as Integer is not converted, even if its name matches.
void take_number(std::optional<double>& out, const InstanceField& v) {
    if (v.kind == K::Float) out = v.number;
}
void take_flag(std::optional<bool>& out, const InstanceField& v) {
    if (v.kind == K::Bool) out = v.flag;
}
void take_text(std::optional<std::string>& out, const InstanceField& v) {
    if (v.kind == K::Text) out = v.text;
}
// The conversion keeps the value modulo 2^32, so anything above 32 bits is lost.
void take_code(std::optional<std::uint32_t>& out, const InstanceField& v) {
    if (v.kind == K::Integer) out = static_cast<std::uint32_t>(v.value);
}

// Collects coordinates that arrive as separate fields in no fixed order. The point is formed only
// after the whole field list has been read.
struct PointParts {
    std::optional<double> x, y, z;
    // A missing z counts as 0: x = 3 and y = 4 give {3, 4, 0}. Without x or y there is no point.
    std::optional<Point3> xy_required() const {
        if (!x || !y) return std::nullopt;
        return Point3{*x, *y, z.value_or(0.0)};
    }
    // Stricter than xy_required: x = 3 and y = 4 without z give no point at all.
    std::optional<Point3> all_required() const {
        if (!x || !y || !z) return std::nullopt;
        return Point3{*x, *y, *z};
    }
};

}  // namespace

Floor Floor::from_decoded(const DecodedElement& e) {
    Floor v;
    each_field(e, [&](const std::string& n, const InstanceField& f) {
        // Both names fill the same member, so if an element carries both, the one stored later
        // decides.
        if (one_of(n, {"levelid", "hostlevelid"})) take_id(v.level_id, f);
        else if (n == "typeid") take_id(v.type_id, f);
        else if (one_of(n, {"offset", "heightoffset"})) take_number(v.height_offset, f);
        else if (n == "spandirection") take_number(v.span_direction, f);
        else if (one_of(n, {"structural", "isstructural"})) take_flag(v.structural, f);
        else if (one_of(n, {"slabedge", "isslabedge"})) take_flag(v.is_slab_edge, f);
    });
    return v;
}

Level Level::from_decoded(const DecodedElement& e) {
    Level v;
    each_field(e, [&](const std::string& n, const InstanceField& f) {
        // "height" is accepted as another name for the elevation here, whereas in a Wall it means
        // the unconnected height.
        if (n == "name") take_text(v.name, f);
        else if (one_of(n, {"elevation", "height"})) take_number(v.elevation, f);
        else if (n == "leveltypeid") take_id(v.level_type_id, f);
        else if (n == "isbuildingstory") take_flag(v.is_building_story, f);
    });
    return v;
}

Zone Zone::from_decoded(const DecodedElement& e) {
    Zone v;
    // The number is taken only from a Text field, so a room number decoded as Integer leaves it
    // empty.
    each_field(e, [&](const std::string& n, const InstanceField& f) {
        if (n == "name") take_text(v.name, f);
        else if (one_of(n, {"number", "roomnumber"})) take_text(v.number, f);
        else if (one_of(n, {"levelid", "hostlevelid"})) take_id(v.level_id, f);
        else if (one_of(n, {"upperlimitid", "upperlevelid"})) take_id(v.upper_limit_id, f);
        else if (n == "baseoffset") take_number(v.base_offset, f);
        else if (one_of(n, {"upperoffset", "limitoffset"})) take_number(v.upper_offset, f);
        else if (n == "area") take_number(v.area, f);
        else if (n == "volume") take_number(v.volume, f);
    });
    return v;
}

Material Material::from_decoded(const DecodedElement& e) {
    Material v;
    each_field(e, [&](const std::string& n, const InstanceField& f) {
        if (n == "name") take_text(v.name, f);
        else if (n == "color") take_code(v.color, f);
        else if (n == "transparency") take_number(v.transparency, f);
        else if (n == "shininess") take_number(v.shininess, f);
        else if (n == "appearanceassetid") take_id(v.appearance_asset_id, f);
        else if (n == "physicalassetid") take_id(v.physical_asset_id, f);
        else if (n == "thermalassetid") take_id(v.thermal_asset_id, f);
        else if (n == "surfacepatternid") take_id(v.surface_pattern_id, f);
        else if (n == "cutpatternid") take_id(v.cut_pattern_id, f);
    });
    return v;
}

// Reads what doors and windows have in common. Door and Window call this first and then go over
// the fields a second time for their own members.
OpeningCommon collect_common(const DecodedElement& e) {
    OpeningCommon v;
    PointParts loc;
    each_field(e, [&](const std::string& n, const InstanceField& f) {
        if (n == "locationx") take_number(loc.x, f);
        else if (n == "locationy") take_number(loc.y, f);
        else if (n == "locationz") take_number(loc.z, f);
        else if (n == "rotation") take_number(v.rotation, f);
        else if (one_of(n, {"levelid", "hostlevelid"})) take_id(v.level_id, f);
        else if (n == "hostid") take_id(v.host_id, f);
        else if (one_of(n, {"typeid", "symbolid", "familysymbolid"})) take_id(v.symbol_id, f);
    });
    // A door or window without a z gets no location, unlike the ends of a wall, where z falls back
    // to 0.
    v.location = loc.all_required();
    return v;
}

Door Door::from_decoded(const DecodedElement& e) {
    Door v;
    // Assigns only the OpeningCommon part of the door and leaves its flip flags alone. The loop
    // after it looks for names that collect_common does not use, so the two passes cannot disturb
    // each other.
    static_cast<OpeningCommon&>(v) = collect_common(e);
    each_field(e, [&](const std::string& n, const InstanceField& f) {
        if (n == "handflipped") take_flag(v.hand_flipped, f);
        else if (n == "facingflipped") take_flag(v.facing_flipped, f);
    });
    return v;
}

Window Window::from_decoded(const DecodedElement& e) {
    Window v;
    static_cast<OpeningCommon&>(v) = collect_common(e);
    each_field(e, [&](const std::string& n, const InstanceField& f) {
        if (n == "sillheight") take_number(v.sill_height, f);
    });
    return v;
}

Wall Wall::from_decoded(const DecodedElement& e) {
    Wall v;
    PointParts s, en;
    each_field(e, [&](const std::string& n, const InstanceField& f) {
        // Walls accept "baselevelid" where floors, zones and openings accept "hostlevelid".
        if (one_of(n, {"levelid", "baselevelid"})) take_id(v.base_level_id, f);
        else if (n == "toplevelid") take_id(v.top_level_id, f);
        else if (n == "typeid") take_id(v.type_id, f);
        else if (n == "hostid") take_id(v.host_id, f);
        else if (one_of(n, {"curveline", "curvelineid", "locationcurve", "locationcurveid"})) {
            // A zero reference is skipped here, unlike for the other ids. The names cover several
            // possible fields, and a zero in one must not wipe out a curve id found in another.
            if (f.kind == K::Reference && f.reference_id() != 0) take_id(v.location_curve_id, f);
        } else if (n == "baseoffset") take_number(v.base_offset, f);
        else if (n == "topoffset") take_number(v.top_offset, f);
        else if (one_of(n, {"height", "unconnectedheight"})) take_number(v.unconnected_height, f);
        else if (one_of(n, {"startx", "curvestartx", "locationstartx"})) take_number(s.x, f);
        else if (one_of(n, {"starty", "curvestarty", "locationstarty"})) take_number(s.y, f);
        else if (one_of(n, {"startz", "curvestartz", "locationstartz"})) take_number(s.z, f);
        else if (one_of(n, {"endx", "curveendx", "locationendx"})) take_number(en.x, f);
        else if (one_of(n, {"endy", "curveendy", "locationendy"})) take_number(en.y, f);
        else if (one_of(n, {"endz", "curveendz", "locationendz"})) take_number(en.z, f);
        else if (n == "structuralusage") {
            // Goes through a local code so that "no integer field" stays distinct from "unknown
            // code". Codes 1 to 3 map to the enumerators of the same value; 0 and anything above
            // 3, such as 7, become NonBearing. If the field is not an Integer, the member stays
            // empty.
            std::optional<std::uint32_t> code;
            take_code(code, f);
            if (code) v.structural_usage = *code >= 1 && *code <= 3 ? static_cast<StructuralUsage>(*code) : StructuralUsage::NonBearing;
        } else if (n == "locationline") {
            std::optional<std::uint32_t> code;
            take_code(code, f);
            // Same scheme with codes 1 to 5: 2 gives FinishFaceExterior, while 0 or 9 gives
            // WallCenterline. The range check must come before the cast, so that no value outside
            // the enum is stored.
            if (code) v.location_line = *code >= 1 && *code <= 5 ? static_cast<LocationLine>(*code) : LocationLine::WallCenterline;
        }
    });
    v.start = s.xy_required();
    v.end = en.xy_required();
    return v;
}

// An empty result has two meanings: the class is not one of the four handled here, or the element
// has no usable level field. Walls, doors and windows give nothing here although their views do
// hold a level.
std::optional<ElementId> level_id_from_decoded(const DecodedElement& e) {
    if (e.class_name == "Floor") return Floor::from_decoded(e).level_id;
    if (e.class_name == "Room" || e.class_name == "Area" || e.class_name == "Space") return Zone::from_decoded(e).level_id;
    return std::nullopt;
}

// ---- JSON -------------------------------------------------------------------

bool is_mvp_typed_class(std::string_view c) {
    // Must list the same classes as the branches of mvp_typed_view. Area and Space are read as a
    // Zone for their level but have no JSON view, so they are absent here.
    return c == "Wall" || c == "Door" || c == "Room" || c == "Level" || c == "Floor" || c == "Window" || c == "Material";
}

namespace {

using nlohmann::json;

// JSON has no NaN or infinity, so these become null just like a missing value.
json num(const std::optional<double>& v) { return v && std::isfinite(*v) ? json(*v) : json(nullptr); }
json id(const std::optional<ElementId>& v) { return v ? json(v->value) : json(nullptr); }
json flag(const std::optional<bool>& v) { return v ? json(*v) : json(nullptr); }
json str(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
// An absent point is a single null, not an object with three null coordinates.
json pt(const std::optional<Point3>& p) { return p ? point3_json((*p)[0], (*p)[1], (*p)[2]) : json(nullptr); }

const char* usage_text(StructuralUsage u) {
    switch (u) {
        case StructuralUsage::NonBearing: return "non_bearing";
        case StructuralUsage::Bearing: return "bearing";
        case StructuralUsage::Shear: return "shear";
        case StructuralUsage::Combined: return "combined";
    }
    // Reached only for a value outside the enumerators. The switch has no default on purpose of
    // coverage: a compiler with switch warnings can then point out an enumerator that has no text.
    return "non_bearing";
}
const char* line_text(LocationLine l) {
    switch (l) {
        case LocationLine::WallCenterline: return "wall_centerline";
        case LocationLine::CoreCenterline: return "core_centerline";
        case LocationLine::FinishFaceExterior: return "finish_face_exterior";
        case LocationLine::FinishFaceInterior: return "finish_face_interior";
        case LocationLine::CoreFaceExterior: return "core_face_exterior";
        case LocationLine::CoreFaceInterior: return "core_face_interior";
    }
    return "wall_centerline";
}

}  // namespace

// Each coordinate is checked on its own, so one non-finite value turns into null and the other two
// are kept.
json point3_json(double x, double y, double z) {
    json o = json::object();
    o["x"] = std::isfinite(x) ? json(x) : json(nullptr);
    o["y"] = std::isfinite(y) ? json(y) : json(nullptr);
    o["z"] = std::isfinite(z) ? json(z) : json(nullptr);
    return o;
}

// Each class has a fixed set of keys: values that were not found appear as null instead of being
// left out. Units are part of the key name, and the numbers are passed on without conversion.
std::optional<json> mvp_typed_view(const DecodedElement& e) {
    json o = json::object();  // std::map underneath: keys come out sorted
    const std::string& c = e.class_name;
    if (c == "Floor") {
        const auto v = Floor::from_decoded(e);
        o["level_id"] = id(v.level_id);
        o["height_offset_feet"] = num(v.height_offset);
        o["structural"] = flag(v.structural);
        o["is_slab_edge"] = flag(v.is_slab_edge);
        o["type_id"] = id(v.type_id);
        o["span_direction_radians"] = num(v.span_direction);
    } else if (c == "Material") {
        const auto v = Material::from_decoded(e);
        o["name"] = str(v.name);
        o["color"] = v.color ? json(*v.color) : json(nullptr);
        o["transparency"] = num(v.transparency);
        o["shininess"] = num(v.shininess);
        o["appearance_asset_id"] = id(v.appearance_asset_id);
        o["physical_asset_id"] = id(v.physical_asset_id);
        o["thermal_asset_id"] = id(v.thermal_asset_id);
        o["surface_pattern_id"] = id(v.surface_pattern_id);
        o["cut_pattern_id"] = id(v.cut_pattern_id);
    } else if (c == "Room") {
        // Only Room reaches this branch, although Zone also serves Area and Space elsewhere.
        const auto v = Zone::from_decoded(e);
        o["name"] = str(v.name);
        o["number"] = str(v.number);
        o["level_id"] = id(v.level_id);
        o["upper_limit_id"] = id(v.upper_limit_id);
        o["base_offset_feet"] = num(v.base_offset);
        o["upper_offset_feet"] = num(v.upper_offset);
        o["area_square_feet"] = num(v.area);
        o["volume_cubic_feet"] = num(v.volume);
    } else if (c == "Level") {
        const auto v = Level::from_decoded(e);
        o["name"] = str(v.name);
        o["elevation_feet"] = num(v.elevation);
        o["level_type_id"] = id(v.level_type_id);
        o["is_building_story"] = flag(v.is_building_story);
    } else if (c == "Wall") {
        // The start and end points and the location curve id are read by the view but not written
        // to the JSON.
        const auto v = Wall::from_decoded(e);
        o["base_level_id"] = id(v.base_level_id);
        o["base_offset_feet"] = num(v.base_offset);
        o["top_level_id"] = id(v.top_level_id);
        o["top_offset_feet"] = num(v.top_offset);
        o["unconnected_height_feet"] = num(v.unconnected_height);
        o["structural_usage"] = v.structural_usage ? json(usage_text(*v.structural_usage)) : json(nullptr);
        o["location_line"] = v.location_line ? json(line_text(*v.location_line)) : json(nullptr);
        o["type_id"] = id(v.type_id);
        o["host_id"] = id(v.host_id);
    } else if (c == "Window") {
        const auto v = Window::from_decoded(e);
        o["level_id"] = id(v.level_id);
        o["host_id"] = id(v.host_id);
        o["symbol_id"] = id(v.symbol_id);
        o["location"] = pt(v.location);
        o["rotation_radians"] = num(v.rotation);
        o["sill_height_feet"] = num(v.sill_height);
    } else if (c == "Door") {
        const auto v = Door::from_decoded(e);
        o["level_id"] = id(v.level_id);
        o["host_id"] = id(v.host_id);
        o["symbol_id"] = id(v.symbol_id);
        o["location"] = pt(v.location);
        o["rotation_radians"] = num(v.rotation);
        // The keys turn the member names around: hand_flipped is written as flip_hand and
        // facing_flipped as flip_facing.
        o["flip_hand"] = flag(v.hand_flipped);
        o["flip_facing"] = flag(v.facing_flipped);
    } else {
        // An unknown class gives no value, which differs from a known class without usable fields:
        // that one gives an object full of nulls.
        return std::nullopt;
    }
    return o;
}

}  // namespace rvt::views
