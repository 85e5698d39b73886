// One entity as R12 groups: the kinds R12 has natively, curves R12 lacks
// as point polylines, rays and construction lines cut to a finite length,
// hatches as inserts of their blocks, and everything else through its
// flattened pieces.

#include <cmath>
#include <span>
#include <type_traits>

#include "plotwerk/entities/modification/explode.hpp"
#include "plotwerk/io/dxf/writer/helpers.hpp"
#include "plotwerk/io/dxf/writer/r12_hatch.hpp"
#include "plotwerk/io/dxf/writer/r12_writer.hpp"

namespace plotwerk::io::dxf::writer::r12 {

namespace {

// Deepest level at which write_exploded still flattens. Pieces go one level deeper, so an entity
// first passed at depth 0 can be flattened through levels 0 to 7; at level 8 a kind without a
// native form is left out.
constexpr std::uint32_t kMaxDepth = 7;

// Packs the flags into the bits of group 70: an attribute that is both invisible and preset gives
// 1 + 8 = 9.
std::int16_t attribute_flags(const AttributeFlags& f) {
    return static_cast<std::int16_t>((f.invisible ? 1 : 0) | (f.constant ? 2 : 0) | (f.verify ? 4 : 0) |
                                     (f.preset ? 8 : 0));
}

// Clamps instead of wrapping: a count of 40000 becomes 32767, where a bare cast would give -25536.
std::int16_t i16(std::uint32_t v) { return static_cast<std::int16_t>(std::min<std::uint32_t>(v, 32767)); }

// The text groups TEXT, ATTRIB and ATTDEF share, from rotation to the
// horizontal alignment.
template <typename T>
void text_groups(R12Writer& r, const T& t) {
    if (t.rotation != 0) r.w.write_double(50, degrees(t.rotation));
    // A factor of 1 is the default, and zero or a negative one can't scale text, so in both cases
    // the group is left out and a reader falls back to 1.
    if (t.width_factor != 1 && t.width_factor > 0) r.w.write_double(41, t.width_factor);
    if (t.oblique_angle != 0) r.w.write_double(51, degrees(t.oblique_angle));
    r.w.write_string(7, r.style(t.style));
    if (t.generation_flags != 0) r.w.write_i16(71, static_cast<std::int16_t>(t.generation_flags));
    // The vertical alignment is left to the callers because its group differs: TEXT has it in 73,
    // while ATTRIB and ATTDEF use 73 for the field length and 74 for the alignment.
    if (t.horizontal_alignment != 0) r.w.write_i16(72, t.horizontal_alignment);
}

// Picks the kinds that write_entity passes to write_polyline. That function's chain has no final
// else, so a kind added here without a branch there would compile and write nothing.
template <typename R>
constexpr bool kIsPolyline = std::is_same_v<R, Polyline> || std::is_same_v<R, Polyline2D> ||
                             std::is_same_v<R, Polyline3D> || std::is_same_v<R, LwPolyline> ||
                             std::is_same_v<R, PolygonMesh> || std::is_same_v<R, PolyfaceMesh>;

// 40 and 41 unless both are 0.
template <typename W>
void two_widths(W& w, double a, double b) {
    // The two go out as a pair: a start width of 0 with an end width of 2 still writes 40 as 0, so
    // the taper is complete.
    if (a != 0 || b != 0) w.write_double(40, a), w.write_double(41, b);
}

template <typename W>
void thickness(W& w, double t) {
    if (t != 0) w.write_double(39, t);
}

// The polyline kinds as POLYLINE with VERTEX records and a SEQEND. A
// vertex that keeps a layer of its own stands on it; the others, and the
// SEQEND, stand on the polyline's.
template <typename R>
void write_polyline(R12Writer& o, const R& r, bool ps) {
    auto& w = o.w;
    if constexpr (std::is_same_v<R, Polyline>) {
        // Bit 8 makes this a 3D polyline, so it is forced on, and the mask drops bits that belong
        // to other kinds. Flags of 11 (1, 2 and 8) come out as 9. The elevation is 0 because the
        // vertices carry their own z.
        o.polyline_start(r.common, ps, static_cast<std::int16_t>((r.flags & (1 | 4 | 128)) | 8), 0);
        for (const auto& v : r.vertices) {
            o.vertex_start(r.common.layer, ps, v.location);
            // Bit 32 marks a vertex of a 3D polyline and has to agree with bit 8 in the header
            // above.
            w.write_i16(70, static_cast<std::int16_t>((v.flags & (1 | 8 | 16)) | 32));
        }
        o.seqend(r.common.layer, ps);
    } else if constexpr (std::is_same_v<R, Polyline2D>) {
        // The mask keeps out 8, 16 and 64, any of which would turn the record into a 3D polyline,
        // a mesh or a polyface.
        o.polyline_start(r.common, ps, static_cast<std::int16_t>(r.flags & (1 | 2 | 4 | 128)), r.elevation);
        two_widths(w, r.start_width, r.end_width);
        thickness(w, r.thickness);
        o.normal(r.normal);
        for (const auto& v : r.vertices) {
            o.vertex_start(vertex_layer(v.record, r.common), ps, v.location);
            two_widths(w, v.start_width, v.end_width);
            if (v.bulge != 0) w.write_double(42, v.bulge);
            w.write_i16(70, static_cast<std::int16_t>(v.flags & (1 | 2 | 8 | 16)));
            // The tangent depends on bit 2 and not on its own value, since a direction of 0 is a
            // valid tangent.
            if (v.flags & 2) w.write_double(50, degrees(v.tangent_direction));
        }
        o.seqend(r.common.layer, ps);
    } else if constexpr (std::is_same_v<R, Polyline3D>) {
        // Builds the flags from separate booleans: a closed polyline with a continuous linetype
        // gives 8 + 1 + 128 = 137.
        const auto flags = static_cast<std::int16_t>(8 | (r.flags.closed ? 1 : 0) | (r.flags.spline_fit ? 4 : 0) |
                                                     (r.flags.continuous_linetype ? 128 : 0));
        o.polyline_start(r.common, ps, flags, 0);
        for (const auto& v : r.vertices) {
            o.vertex_start(vertex_layer(v.record, r.common), ps, v.location);
            w.write_i16(70, static_cast<std::int16_t>((v.flags & (1 | 8 | 16)) | 32));
        }
        o.seqend(r.common.layer, ps);
    } else if constexpr (std::is_same_v<R, LwPolyline>) {
        o.polyline_start(r.common, ps, static_cast<std::int16_t>((r.is_closed() ? 1 : 0) | (r.plinegen ? 128 : 0)),
                         r.elevation);
        // The constant width becomes both default widths in the header. Vertices whose own widths
        // are both 0 write none and so take these.
        if (r.constant_width != 0) w.write_double(40, r.constant_width), w.write_double(41, r.constant_width);
        thickness(w, r.thickness);
        o.normal(r.normal);
        for (const auto& v : r.vertices) {
            // The source vertices are 2D, so the elevation is given to each of them as z, matching
            // the one in the header.
            o.vertex_start(r.common.layer, ps, {v.x, v.y, r.elevation});
            two_widths(w, v.start_width, v.end_width);
            if (v.bulge != 0) w.write_double(42, v.bulge);
            w.write_i16(70, 0);
        }
        o.seqend(r.common.layer, ps);
    } else if constexpr (std::is_same_v<R, PolygonMesh>) {
        // Bit 16 marks a polygon mesh; 1 and 32 close it in the M and N directions. A mesh closed
        // both ways gives 1 + 32 + 16 = 49.
        o.polyline_start(r.common, ps, static_cast<std::int16_t>((r.flags & (1 | 4 | 32)) | 16), r.elevation);
        w.write_i16(71, static_cast<std::int16_t>(r.m_vertex_count));
        w.write_i16(72, static_cast<std::int16_t>(r.n_vertex_count));
        // One nonzero density is enough to write both, so 73 and 74 appear together or not at all.
        if (r.m_density != 0 || r.n_density != 0) {
            w.write_i16(73, static_cast<std::int16_t>(r.m_density));
            w.write_i16(74, static_cast<std::int16_t>(r.n_density));
        }
        o.normal(r.normal);
        for (const auto& v : r.vertices) {
            o.vertex_start(vertex_layer(v.record, r.common), ps, v.location);
            w.write_i16(70, 64);
        }
        o.seqend(r.common.layer, ps);
    } else if constexpr (std::is_same_v<R, PolyfaceMesh>) {
        o.polyline_start(r.common, ps, 64, r.elevation);
        // As many vertices and faces as 71 and 72 count (a face names its
        // vertices by 16-bit indices: none names one past them).
        const std::size_t vertices = w.counted("POLYLINE", r.common.handle, "vertices", r.vertices.size());
        const std::size_t faces = w.counted("POLYLINE", r.common.handle, "faces", r.faces.size());
        w.write_i16(71, static_cast<std::int16_t>(vertices));
        w.write_i16(72, static_cast<std::int16_t>(faces));
        o.normal(r.normal);
        // The vertices have to come before the faces and in their stored order, because a face
        // refers to them by position, counted from 1.
        for (const auto& v : std::span(r.vertices).first(vertices)) {
            o.vertex_start(v.common.layer, ps, v.location);
            // 192 is 128 + 64, a polyface vertex with a real location. The face records below
            // carry 128 alone, and that difference is how a reader tells them apart.
            w.write_i16(70, 192);
        }
        for (const auto& f : std::span(r.faces).first(faces)) {
            // A face record has no place of its own, so its location is the origin; its content is
            // the indices.
            o.vertex_start(f.common.layer, ps, {});
            if (const Color& c = f.common.color; c.kind() != Color::Kind::ByLayer && c.kind() != Color::Kind::ByEntity)
                w.write_color(62, c);
            w.write_i16(70, 128);
            // An index of 0 means the corner is unused, so a triangle writes 71 to 73 and no 74.
            // Negative indices pass the test and keep their sign, which marks the edge as
            // invisible.
            const std::pair<int, std::int16_t> idx[] = {{71, f.index1}, {72, f.index2}, {73, f.index3}, {74, f.index4}};
            for (const auto& [code, v] : idx)
                if (v != 0) w.write_i16(code, v);
        }
        o.seqend(r.common.layer, ps);
    }
}

}  // namespace

void R12Writer::write_attribute_text(const AttributeFields& a) {
    text_groups(*this, a);
    // Aligned text is placed by group 11, so the point is written as soon as either alignment
    // departs from 0.
    if (a.horizontal_alignment != 0 || a.vertical_alignment != 0) {
        const Vector3 p = a.alignment_point;
        // An alignment point at the origin counts as not set: with an insertion point of (5, 2, 0)
        // and an alignment point of (0, 0, 0), group 11 gets (5, 2, 0).
        w.write_point3d(11, (p.x != 0 || p.y != 0 || p.z != 0) ? p : a.insertion_point);
    }
    if (a.vertical_alignment != 0) w.write_i16(74, a.vertical_alignment);
}

// ATTRIB and ATTDEF: the same groups, a definition with its prompt.
void R12Writer::write_attribute(std::string_view kind, const AttributeFields& a, const std::string* prompt,
                                bool in_paper_space) {
    w.write_string(0, kind);
    common(a.common, in_paper_space);
    w.write_point3d(10, a.insertion_point);
    w.write_double(40, a.height);
    w.write_string(1, a.value);
    // The pointer being null, not the text being empty, decides this: an ATTDEF writes its prompt
    // even when it is empty.
    if (prompt) w.write_string(3, *prompt);
    w.write_string(2, NameMap::sanitize(a.tag));
    w.write_i16(70, attribute_flags(a.flags));
    if (a.field_length != 0) w.write_i16(73, static_cast<std::int16_t>(a.field_length));
    write_attribute_text(a);
    normal(a.normal);
}

void R12Writer::write_attrib(const AttributeEntity& a, bool in_paper_space) {
    write_attribute("ATTRIB", a, nullptr, in_paper_space);
}

void R12Writer::write_insert(const Insert& in, bool in_paper_space) {
    const std::string* name = blocks.get(in.block_name);
    // Checked before group 0 goes out, so an insert of an unknown block writes nothing at all, its
    // attributes included.
    if (!name) return;
    w.write_string(0, "INSERT");
    common(in.common, in_paper_space);
    // Announces that ATTRIB records follow and that a SEQEND ends them. It has to be set under the
    // same condition as the loop at the end, or a reader would misread what comes next.
    if (!in.attributes.empty()) w.write_i16(66, 1);
    w.write_string(2, *name);
    w.write_point3d(10, in.insertion_point);
    if (in.x_scale != 1) w.write_double(41, in.x_scale);
    if (in.y_scale != 1) w.write_double(42, in.y_scale);
    if (in.z_scale != 1) w.write_double(43, in.z_scale);
    if (in.rotation != 0) w.write_double(50, degrees(in.rotation));
    // Counts of 0 and 1 both mean a single column, and the spacing is then left out along with the
    // count.
    if (in.column_count > 1) {
        w.write_i16(70, i16(in.column_count));
        w.write_double(44, in.column_spacing);
    }
    if (in.row_count > 1) {
        w.write_i16(71, i16(in.row_count));
        w.write_double(45, in.row_spacing);
    }
    normal(in.normal);
    if (in.attributes.empty()) return;
    // The insert's own groups, the normal among them, must be finished by now, because the group 0
    // of the first ATTRIB ends the INSERT record.
    for (const AttributeEntity& a : in.attributes) write_attrib(a, in_paper_space);
    seqend(in.common.layer, in_paper_space);
}

// Returns false for the two kinds it doesn't write, before any output, so that write_entity can
// still put something else in the dimension's place.
bool R12Writer::write_dimension(const Dimension& d, bool in_paper_space) {
    if (std::holds_alternative<DimensionArc>(d.kind) || std::holds_alternative<DimensionLargeRadial>(d.kind))
        return false;
    const DimensionBase& b = d.base();
    w.write_string(0, "DIMENSION");
    common(b.common, in_paper_space);
    const std::string* block = blocks.get(b.block_name);
    w.write_string(2, block ? std::string_view(*block) : std::string_view(b.block_name));
    std::int16_t type = 0;
    Vector3 definition{};
    // This first pass picks the type number and the point for group 10, which differs by kind: the
    // center for a radius, the far chord point for a diameter. The remaining points wait for the
    // second pass below.
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, DimensionAligned>) type = 1, definition = k.definition_point;
            else if constexpr (std::is_same_v<K, DimensionLinear>) type = 0, definition = k.definition_point;
            else if constexpr (std::is_same_v<K, DimensionRadius>) type = 4, definition = k.center;
            else if constexpr (std::is_same_v<K, DimensionDiameter>) type = 3, definition = k.far_chord_point;
            else if constexpr (std::is_same_v<K, DimensionAngular2Ln>) type = 2, definition = k.second_end;
            else if constexpr (std::is_same_v<K, DimensionAngular3Pt>) type = 5, definition = k.dimension_arc;
            else if constexpr (std::is_same_v<K, DimensionOrdinate>)
                type = static_cast<std::int16_t>(6 + (k.is_ordinate_type_x ? 64 : 0)), definition = k.origin;
        },
        d.kind);
    w.write_point3d(10, definition);
    w.write_point3d(11, b.text_middle_point);
    const Vector3 ins = b.clone_insertion_point;
    if (ins.x != 0 || ins.y != 0 || ins.z != 0) w.write_point3d(12, ins);
    // The type sits in the low bits with flags added on top: an x ordinate with text placed by the
    // user gives 6 + 64 + 128 = 198.
    w.write_i16(70, static_cast<std::int16_t>(type + (b.user_positioned_text ? 128 : 0)));
    // The replacement text wins over the override when it is set; with neither, group 1 is left
    // out and a reader shows the measured value.
    if (b.replacement_text) w.write_string(1, *b.replacement_text);
    else if (!b.text_override.empty()) w.write_string(1, b.text_override);
    const std::string* style = dimstyles.get(b.style_name);
    w.write_string(3, style ? std::string_view(*style) : "STANDARD");
    // The second pass writes the points particular to each kind. The same group can mean different
    // things: 15 is a chord point for a radius, the start of the second line for a two-line angle
    // and the vertex for a three-point one.
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, DimensionAligned>) {
                w.write_point3d(13, k.first_point);
                w.write_point3d(14, k.second_point);
            } else if constexpr (std::is_same_v<K, DimensionLinear>) {
                w.write_point3d(13, k.first_point);
                w.write_point3d(14, k.second_point);
                // Written even when 0, unlike the optional angles, as the rotation gives the
                // direction a linear dimension measures in.
                w.write_double(50, degrees(k.rotation));
                if (k.oblique_angle != 0) w.write_double(52, degrees(k.oblique_angle));
            } else if constexpr (std::is_same_v<K, DimensionRadius> || std::is_same_v<K, DimensionDiameter>) {
                w.write_point3d(15, k.chord_point);
                w.write_double(40, k.leader_length);
            } else if constexpr (std::is_same_v<K, DimensionAngular2Ln>) {
                w.write_point3d(13, k.first_start);
                w.write_point3d(14, k.first_end);
                w.write_point3d(15, k.second_start);
                w.write_point3d(16, k.dimension_arc);
            } else if constexpr (std::is_same_v<K, DimensionAngular3Pt>) {
                w.write_point3d(13, k.first_point);
                w.write_point3d(14, k.second_point);
                w.write_point3d(15, k.vertex);
            } else if constexpr (std::is_same_v<K, DimensionOrdinate>) {
                w.write_point3d(13, k.feature_location);
                w.write_point3d(14, k.leader_endpoint);
            }
        },
        d.kind);
    if (b.text_rotation != 0) w.write_double(53, degrees(b.text_rotation));
    // The tolerance, in radians, keeps a rounding remainder from being written as a real
    // direction.
    if (std::fabs(b.horizontal_direction) > 1e-12) w.write_double(51, degrees(b.horizontal_direction));
    normal(b.normal);
    return true;
}

// Opens the record and leaves it open: callers add widths, counts and the normal next, then the
// vertices, and must finish with seqend, since 66 promises vertices. Group 10 has no real
// position, just the elevation as its z.
void R12Writer::polyline_start(const EntityCommon& c, bool in_paper_space, std::int16_t flags, double elevation) {
    w.write_string(0, "POLYLINE");
    common(c, in_paper_space);
    w.write_i16(66, 1);
    w.write_point3d(10, {0, 0, elevation});
    w.write_i16(70, flags);
}

// Leaves the VERTEX record open too, so that the caller can add its flags, widths or bulge before
// the next group 0.
void R12Writer::vertex_start(std::string_view layer_name, bool in_paper_space, Vector3 location) {
    w.write_string(0, "VERTEX");
    w.write_string(8, layer(layer_name));
    if (in_paper_space) w.write_i16(67, 1);
    w.write_point3d(10, location);
}

// Writes nothing for fewer than two points. Otherwise it chooses between a 2D and a 3D polyline by
// looking at the points and the normal n.
void R12Writer::write_point_polyline(const EntityCommon& c, bool in_paper_space, std::vector<Vector3> points,
                                     bool closed, Vector3 n) {
    if (points.size() < 2) return;
    // Flat means that n is the unit Z axis and the heights agree with the first point's, both
    // within 1e-9. Under any other normal a 2D polyline's coordinates would be read in a tilted
    // system, so those curves stay 3D.
    bool flat = (n - Vector3{0, 0, 1}).length() <= 1e-9;
    for (const Vector3& p : points) flat = flat && std::fabs(p.z - points.front().z) <= 1e-9;
    // A closed curve at z = 5 gives flags 1 and elevation 5; one that runs from z = 0 to z = 2
    // gives 1 + 8 = 9 and elevation 0, with 32 on its vertices.
    const std::int16_t flags = static_cast<std::int16_t>((closed ? 1 : 0) + (flat ? 0 : 8));
    polyline_start(c, in_paper_space, flags, flat ? points.front().z : 0.0);
    for (const Vector3& p : points) {
        vertex_start(c.layer, in_paper_space, p);
        w.write_i16(70, flat ? 0 : 32);
    }
    seqend(c.layer, in_paper_space);
}

// Works in a loop with write_entity: each piece goes back there one level deeper, and may be
// flattened again if R12 lacks its kind too. The first failure ends the loop and is returned.
DxfResult<void> R12Writer::write_exploded(const EntityType& e, bool in_paper_space, std::uint32_t depth) {
    // Ends the recursion for pieces that keep flattening into further non-native ones. This is not
    // reported as an error; the writer's present status is returned.
    if (depth > kMaxDepth) return w.status();
    for (const EntityType& piece : modification::flatten(e))
        if (auto r = write_entity(piece, in_paper_space, depth + 1); !r) return r;
    return w.status();
}

DxfResult<void> R12Writer::write_entity(const EntityType& entity, bool ps, std::uint32_t depth) {
    // The four corners of a SOLID, TRACE or 3DFACE.
    const auto corners = [&](const auto& r) {
        w.write_point3d(10, r.first_corner);
        w.write_point3d(11, r.second_corner);
        w.write_point3d(12, r.third_corner);
        w.write_point3d(13, r.fourth_corner);
    };
    // The branch is chosen at compile time for each kind. Those that write directly fall through
    // to the status at the end, while those that hand the entity on return that call's result.
    return entity.visit([&](const auto& r) -> DxfResult<void> {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, Point>) {
            w.write_string(0, "POINT");
            common(r.common, ps);
            w.write_point3d(10, r.location);
            thickness(w, r.thickness);
            normal(r.normal);
            if (r.x_axis_angle != 0) w.write_double(50, degrees(r.x_axis_angle));
        } else if constexpr (std::is_same_v<R, Line>) {
            w.write_string(0, "LINE");
            common(r.common, ps);
            w.write_point3d(10, r.start);
            w.write_point3d(11, r.end);
            thickness(w, r.thickness);
            normal(r.normal);
        } else if constexpr (std::is_same_v<R, Circle> || std::is_same_v<R, Arc>) {
            w.write_string(0, std::is_same_v<R, Arc> ? "ARC" : "CIRCLE");
            common(r.common, ps);
            w.write_point3d(10, r.center);
            w.write_double(40, r.radius);
            if constexpr (std::is_same_v<R, Arc>) {
                w.write_double(50, degrees(r.start_angle));
                w.write_double(51, degrees(r.end_angle));
            }
            thickness(w, r.thickness);
            normal(r.normal);
        } else if constexpr (std::is_same_v<R, Solid>) {
            // SOLID and TRACE have the same groups, so one type with a flag covers both.
            w.write_string(0, r.is_trace ? "TRACE" : "SOLID");
            common(r.common, ps);
            corners(r);
            thickness(w, r.thickness);
            normal(r.normal);
        } else if constexpr (std::is_same_v<R, Face3D>) {
            w.write_string(0, "3DFACE");
            common(r.common, ps);
            corners(r);
            if (r.invisible_edges != 0) w.write_i16(70, r.invisible_edges);
        } else if constexpr (std::is_same_v<R, Text>) {
            w.write_string(0, "TEXT");
            common(r.common, ps);
            w.write_point3d(10, r.insertion_point);
            w.write_double(40, r.height);
            w.write_string(1, r.value);
            text_groups(*this, r);
            if (r.horizontal_alignment != 0 || r.vertical_alignment != 0)
                w.write_point3d(11, r.alignment_point.value_or(r.insertion_point));
            thickness(w, r.thickness);
            normal(r.normal);
            if (r.vertical_alignment != 0) w.write_i16(73, r.vertical_alignment);
        } else if constexpr (std::is_same_v<R, AttributeDefinition>) {
            write_attribute("ATTDEF", r, &r.prompt, ps);
        } else if constexpr (std::is_same_v<R, Insert>) {
            write_insert(r, ps);
        } else if constexpr (std::is_same_v<R, AttributeEntity>) {
            write_attrib(r, ps);
        } else if constexpr (kIsPolyline<R>) {
            write_polyline(*this, r, ps);
        } else if constexpr (std::is_same_v<R, Ellipse>) {
            std::vector<Vector3> pts = ellipse_points(r);
            bool closed = false;
            // Points that end where they began lose the repeated last one and get the closed flag
            // instead, which avoids a zero-length closing segment. The size test keeps a two-point
            // list from shrinking to one point, which would not be written.
            if (pts.size() > 2 && (pts.front() - pts.back()).length() < 1e-9) pts.pop_back(), closed = true;
            write_point_polyline(r.common, ps, std::move(pts), closed, r.normal);
        } else if constexpr (std::is_same_v<R, Spline>) {
            // The closed flag stays off, so a spline looks closed only if its points return to the
            // start.
            write_point_polyline(r.common, ps, modification::spline_points(r), false, r.normal);
        } else if constexpr (std::is_same_v<R, Helix>) {
            // The normal (1, 0, 0) is there to fail the flat test, so a helix is written as a 3D
            // polyline with true z values whatever its points are.
            write_point_polyline(r.spline.common, ps, modification::spline_points(r.spline), false, {1, 0, 0});
        } else if constexpr (std::is_same_v<R, Ray> || std::is_same_v<R, XLine>) {
            Vector3 d = r.direction;
            // A zero direction is left as it is to avoid dividing by 0; the line below then
            // shrinks to its base point.
            if (d.length_squared() > 0) d = d / d.length();
            const Vector3 far = d * infinite_length;
            // A ray starts at its base point and a construction line extends both ways. For a base
            // at the origin and a direction of (0, 2, 0), the unit direction is (0, 1, 0), and the
            // construction line runs from -infinite_length to +infinite_length along y.
            Line l = Line::between(std::is_same_v<R, Ray> ? r.base_point : r.base_point - far, r.base_point + far);
            l.common = r.common;
            // The depth isn't raised because LINE is native and the recursion stops there.
            return write_entity(EntityType(std::move(l)), ps, depth);
        } else if constexpr (std::is_same_v<R, Dimension>) {
            if (!write_dimension(r, ps)) {
                const std::string& name = r.base().block_name;
                // A dimension without an R12 form is shown through its block if that has an R12
                // name. The block is inserted at the origin with the dimension's common
                // properties; failing that, the dimension is flattened.
                if (!name.empty() && blocks.get(name)) {
                    Insert in = Insert::make(name, {});
                    in.common = r.common();
                    write_insert(in, ps);
                } else {
                    return write_exploded(entity, ps, depth);
                }
            }
        } else if constexpr (std::is_same_v<R, Hatch>) {
            // Hatches with a block are found by handle. The mapped name is written directly,
            // without the lookup write_insert makes, and the insert stands at the origin with no
            // scale or rotation, so the block's contents must already be in their final place.
            if (auto it = hatch_blocks.find(r.common.handle); it != hatch_blocks.end()) {
                w.write_string(0, "INSERT");
                common(r.common, ps);
                w.write_string(2, it->second);
                w.write_point3d(10, {});
            } else {
                // Without a block, the pieces of the hatch are written in its place, one level
                // deeper, stopping at the first failure.
                for (const EntityType& piece : hatch_entities(r))
                    if (auto res = write_entity(piece, ps, depth + 1); !res) return res;
            }
        } else if constexpr (std::is_same_v<R, Block> || std::is_same_v<R, BlockEnd> || std::is_same_v<R, Seqend>) {
            // Written by the block and polyline writers, never on their own.
        } else {
            return write_exploded(entity, ps, depth);
        }
        return w.status();
    });
}

}  // namespace plotwerk::io::dxf::writer::r12
