/*
 * Turns a GeoDataData into its list of DXF groups and reads such a list back. Writing picks one of
 * two layouts by object_version, then adds the observation tags and the mesh, and for version 1
 * the civil block. Reading feeds the groups one by one to a GroupReader, whose state is the
 * version seen so far, whether it is inside the civil block, and a half-read mesh point or face.
 * The same code can mean different things by version and by block, so the order of the groups
 * matters in both directions, and a change to one side needs its match in the other.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/objects/geodata_groups.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/group_code_value.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/group_list.hpp"

namespace plotwerk::io::dwg::object_reader::objects {

namespace {

// A DXF file gives angles in degrees.
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

// Gives a reference, so callers can write through it. Any index other than 0 and 1 yields z, so
// callers must pass 0 to 2.
double& component(Vector3& p, std::int32_t index) { return index == 0 ? p.x : index == 1 ? p.y : p.z; }

// The three codes are consecutive, 40, 41 and 42 for code 40, whereas the axes of a point's groups
// lie ten apart (10, 20, 30).
void triple(Groups& o, std::int32_t code, const Vector3& v) {
    o.real(code, v.x), o.real(code + 1, v.y), o.real(code + 2, v.z);
}

// Both layouts hold these groups, but at different places: the later one before its texts, version
// 1 inside the civil block.
void scale_groups(Groups& o, const GeoDataData& g) {
    o.integer(95, g.scale_estimation_method), o.real(141, g.user_scale_factor);
    o.flag(294, g.sea_level_correction), o.real(142, g.sea_level_elevation);
    o.real(143, g.coordinate_projection_radius);
}

// A version-1 record in the order the authoring application writes it.
void first_layout_groups(Groups& o, const GeoDataData& g) {
    o.integer(90, g.object_version), o.integer(70, g.coordinate_type), o.handle(330, g.host_block);
    triple(o, 40, g.reference_point);
    o.integer(91, g.horizontal_units);
    o.point(10, g.design_point), o.point(11, g.third_point), o.point(210, g.up_direction);
    // North goes out as degrees from the y axis: the direction (1, 0) gives 90, and (0, 1) gives
    // 0.
    o.real(52, geodata_north_angle(g.north_direction) * kDegreesPerRadian);
    triple(o, 43, g.scale_vector);
    o.text(301, g.coordinate_system_definition), o.text(302, g.geo_rss_tag);
    o.real(46, g.horizontal_unit_scale);
    o.text(303, g.first_extra_text), o.text(304, g.second_extra_text);
}

// Code 11 is the reference point here but the third point in version 1, and 40 is the horizontal
// unit scale here but the reference point's x there. North stays a vector, in 12 and 22.
void later_layout_groups(Groups& o, const GeoDataData& g) {
    o.integer(90, g.object_version), o.handle(330, g.host_block), o.integer(70, g.coordinate_type);
    o.point(10, g.design_point), o.point(11, g.reference_point), o.point2(12, g.north_direction);
    o.real(40, g.horizontal_unit_scale), o.real(41, g.vertical_unit_scale);
    o.integer(91, g.horizontal_units), o.integer(92, g.vertical_units), o.point(210, g.up_direction);
    scale_groups(o, g);
    o.text(301, g.coordinate_system_definition), o.text(302, g.geo_rss_tag);
}

// A value that does not read as a number leaves the target as it was, so the record's default or
// an earlier group's value stands.
void set(double& to, DxfGroupView v) {
    if (auto d = v.as_double()) to = *d;
}
void set(std::int32_t& to, DxfGroupView v) {
    if (auto i = v.as_i32()) to = *i;
}
// A coordinate of a point's groups (10, 20, 30 and the like).
void set_axis(Vector3& p, DxfGroupView v) {
    if (const auto axis = GroupCodeValueType::coordinate_axis_raw(v.code)) set(component(p, *axis), v);
}
// Text that is no 16-bit integer counts as false.
bool flag(DxfGroupView v) { return v.as_i16().value_or(0) != 0; }

// Takes the kept groups in order; the layout is that of the version its 90
// group gave before them (2 without one). The civil block's groups, and
// the mesh's outside it, are the same in both.
class GroupReader {
public:
    explicit GroupReader(GeoDataData& g) : g_(g) {}

    // The version is looked up for each group, not once, so a 90 changes the layout only for the
    // groups after it. The layout's own codes are tried first; what it declines goes to shared.
    void take(DxfGroupView v) {
        if (!(g_.object_version == 1 ? first_layout(v) : later_layout(v))) shared(v);
    }

private:
    bool first_layout(DxfGroupView v) {
        switch (v.code) {
        // The offset from the first code is the axis: 41 - 40 = 1 sets y.
        case 40: case 41: case 42: set(component(g_.reference_point, v.code - 40), v); return true;
        case 43: case 44: case 45: set(component(g_.scale_vector, v.code - 43), v); return true;
        case 46: set(g_.horizontal_unit_scale, v); return true;
        case 52:
            // The inverse of the writer's conversion. An unreadable angle keeps the present
            // direction, yet the group still counts as taken.
            if (auto degrees = v.as_double()) g_.north_direction = geodata_north_direction(*degrees / kDegreesPerRadian);
            return true;
        case 91: set(g_.horizontal_units, v); return true;
        case 10: case 20: case 30: set_axis(g_.design_point, v); return true;
        case 11: case 21: case 31: set_axis(g_.third_point, v); return true;
        case 210: case 220: case 230: set_axis(g_.up_direction, v); return true;
        default: return false;
        }
    }

    bool later_layout(DxfGroupView v) {
        switch (v.code) {
        case 10: case 20: case 30: set_axis(g_.design_point, v); return true;
        case 11: case 21: case 31: set_axis(g_.reference_point, v); return true;
        case 12: set(g_.north_direction.x, v); return true;
        case 22: set(g_.north_direction.y, v); return true;
        case 210: case 220: case 230: set_axis(g_.up_direction, v); return true;
        case 40: set(g_.horizontal_unit_scale, v); return true;
        case 41: set(g_.vertical_unit_scale, v); return true;
        case 91: set(g_.horizontal_units, v); return true;
        case 92: set(g_.vertical_units, v); return true;
        default: return false;
        }
    }

    // Texts are assigned even when empty, while numbers that do not parse leave their member
    // alone.
    void shared(DxfGroupView v) {
        const std::string_view text = v.value;
        switch (v.code) {
        case 90:
            set(g_.object_version, v);
            // North is the y axis until a version-1 record's 52 says otherwise.
            if (g_.object_version == 1) g_.north_direction = geodata_north_direction(0);
            break;
        case 70:
            if (auto i = v.as_i16()) g_.coordinate_type = *i;
            break;
        case 95: set(g_.scale_estimation_method, v); break;
        case 141: set(g_.user_scale_factor, v); break;
        case 142: set(g_.sea_level_elevation, v); break;
        case 143: set(g_.coordinate_projection_radius, v); break;
        case 294: g_.sea_level_correction = flag(v); break;
        case 301: g_.coordinate_system_definition = text; break;
        case 303:
            // Only a version-1 record holds a text of its own here.
            if (g_.object_version == 1) g_.first_extra_text = text;
            else g_.coordinate_system_definition += text;
            break;
        case 302: g_.geo_rss_tag = text; break;
        case 304: g_.second_extra_text = text; break;
        case 305: g_.observation_from_tag = text; break;
        case 306: g_.observation_to_tag = text; break;
        case 307: g_.observation_coverage_tag = text; break;
        // The two markers switch the meaning of the codes between them: 14 is a mesh destination's
        // x outside the block but the first trailing point's x inside it.
        case 3:
            if (text == "CIVIL3D_DATA_BEGIN") civil_ = true;
            break;
        case 4:
            if (text == "CIVIL3D_DATA_END") civil_ = false;
            break;
        default: civil_ ? civil(v) : mesh(v); break;
        }
    }

    // A mesh point is kept when its 13, 23, 14 and 24 were all numbers, a
    // face when its 97, 98 and 99 were all integers.
    void mesh(DxfGroupView v) {
        switch (v.code) {
        case 13: point_[0] = v.as_double(); break;
        case 23: point_[1] = v.as_double(); break;
        case 14: point_[2] = v.as_double(); break;
        // 24 completes a point, so it must come last of the four. The pending values are cleared
        // even when the point is dropped, or the next one could borrow a coordinate from it.
        case 24:
            if (const auto y = v.as_double(); y && point_[0] && point_[1] && point_[2])
                g_.mesh_points.push_back({{*point_[0], *point_[1]}, {*point_[2], *y}});
            point_ = {};
            break;
        case 97: face_[0] = v.as_i32(); break;
        case 98: face_[1] = v.as_i32(); break;
        // 99 completes a face in the same way, after 97 and 98.
        case 99:
            if (const auto third = v.as_i32(); third && face_[0] && face_[1])
                g_.mesh_faces.push_back({*face_[0], *face_[1], *third});
            face_ = {};
            break;
        default: break;
        }
    }

    void civil(DxfGroupView v) {
        switch (v.code) {
        case 14: case 24: case 15: case 25: case 16: case 26: case 17: case 27: {
            // The last digit picks the point and the tens digit the axis: 26 gives 26 % 10 - 4 =
            // 2, and being 20 or more sets y of the third point.
            Vector2& p = g_.trailing_points[static_cast<std::size_t>(v.code % 10 - 4)];
            (v.code < 20 ? p.x : p.y) = v.as_double().value_or(0);
            break;
        }
        case 54: g_.trailing_reals[0] = v.as_double().value_or(0); break;
        case 140: g_.trailing_reals[1] = v.as_double().value_or(0); break;
        case 93:
        // Inside the block 93 and 94 are these two numbers. Outside it 93 is the count of mesh
        // points, which mesh ignores, since the points themselves make the list.
        case 94: g_.trailing_longs[static_cast<std::size_t>(v.code - 93)] = v.as_i32().value_or(0); break;
        // Flags 0 and 3 have no group; geodata_from_groups fills them from the model.
        case 292: g_.trailing_flags[1] = flag(v); break;
        case 293: g_.trailing_flags[2] = flag(v); break;
        default: break;
        }
    }

    GeoDataData& g_;
    bool civil_ = false;
    // The pending mesh point values (13, 23, 14) and face indices (97, 98).
    std::array<std::optional<double>, 3> point_{};
    std::array<std::optional<std::int32_t>, 2> face_{};
};

}  // namespace

// atan2 measures from the x axis, so subtracting from a quarter turn measures from y, clockwise.
// The length of the vector does not matter.
double geodata_north_angle(Vector2 north_direction) noexcept {
    return std::numbers::pi / 2 - std::atan2(north_direction.y, north_direction.x);
}

// Sine and cosine stand in swapped places because the angle starts at the y axis: 0 gives (0, 1).
// The result has length 1, so a round trip through the angle keeps only the direction.
Vector2 geodata_north_direction(double north_angle) noexcept { return {std::sin(north_angle), std::cos(north_angle)}; }

PreservedPairs geodata_groups(const GeoDataData& g, const std::vector<Handle>& reactors,
                              const std::optional<Handle>& xdictionary) {
    Groups o = head_groups(reactors, xdictionary);
    const bool first_version = g.object_version == 1;
    o.marker("AcDbGeoData");
    if (first_version) first_layout_groups(o, g);
    else later_layout_groups(o, g);
    o.text(305, g.observation_from_tag), o.text(306, g.observation_to_tag);
    o.text(307, g.observation_coverage_tag);
    o.integer(93, static_cast<std::int64_t>(g.mesh_points.size()));
    // GroupReader::mesh relies on this order, with 24 the last value of a point and 99 the last of
    // a face.
    for (const GeoDataMeshPoint& p : g.mesh_points) o.point2(13, p.source), o.point2(14, p.destination);
    o.integer(96, static_cast<std::int64_t>(g.mesh_faces.size()));
    for (const GeoDataMeshFace& f : g.mesh_faces) o.integer(97, f.first), o.integer(98, f.second), o.integer(99, f.third);
    if (first_version) {
        // The markers must enclose these groups, since 14, 93 and 94 would otherwise be read as
        // mesh groups.
        o.text(3, "CIVIL3D_DATA_BEGIN");
        o.flag(292, g.trailing_flags[1]), o.point2(14, g.trailing_points[0]), o.point2(15, g.trailing_points[1]);
        o.integer(93, g.trailing_longs[0]), o.integer(94, g.trailing_longs[1]), o.flag(293, g.trailing_flags[2]);
        o.point2(16, g.trailing_points[2]), o.point2(17, g.trailing_points[3]);
        o.real(54, g.trailing_reals[0]), o.real(140, g.trailing_reals[1]);
        scale_groups(o, g);
        o.text(4, "CIVIL3D_DATA_END");
    }
    return std::move(o.out);
}

GeoDataData geodata_from_groups(const GeoData& geo) {
    GeoDataData g;
    // Set before any group is taken, since the default of 0 would be kept by a record without a
    // 90.
    g.object_version = 2;
    g.host_block = geo.host_block;
    // The model's point and vector go in first, so that groups 11 and 43 to 45 of a version-1
    // record overwrite them.
    g.third_point = geo.version1_point;
    g.scale_vector = geo.version1_vector;
    g.trailing_flags[0] = geo.civil_flags[0];
    g.trailing_flags[3] = geo.civil_flags[1];
    GroupReader reader(g);
    for (const auto& [code, text] : geo.data.pairs) reader.take({code, text});
    // One unit and one unit scale serve both axes of a version-1 record.
    if (g.object_version == 1) {
        // Must follow the last group, because the horizontal values may change until then.
        g.vertical_units = g.horizontal_units;
        g.vertical_unit_scale = g.horizontal_unit_scale;
    }
    return g;
}

}  // namespace plotwerk::io::dwg::object_reader::objects
