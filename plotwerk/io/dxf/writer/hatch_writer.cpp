// Hatch and MPolygon bodies with their boundary paths, edges and gradient,
// and the image, wipeout, underlay and OLE frame bodies.

#include <cmath>
#include <span>

#include "plotwerk/io/dxf/writer/hatch_context_groups.hpp"
#include "plotwerk/io/dxf/writer/pair_collector.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// Holds a size at INT32_MAX before narrowing, so that a huge list cannot give a negative count:
// 3000000000 becomes 2147483647.
std::int32_t count32(std::size_t n) noexcept { return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX)); }

// Elliptic arc angles are written as a plain product, without the
// round-trip correction of degrees().
constexpr double kRadToDeg = 57.29577951308232;

// A spline edge holds its fit points from AC1024.
DxfResult<void> write_hatch_edge(StickyWriter& w, const BoundaryEdge& edge, DxfVersion version) {
    // Group 72 opens each edge. For the four plain kinds it is the edge type, 1 to 4. For a
    // polyline it says whether bulges follow, so a reader must already know from bit 2 of the path
    // flags, written earlier, which meaning applies.
    return std::visit(
        [&](const auto& e) -> DxfResult<void> {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, LineEdge>) {
                w.write_i16(72, 1);
                w.write_point2d(10, e.start.x, e.start.y);
                return w.write_point2d(11, e.end.x, e.end.y);
            } else if constexpr (std::is_same_v<E, CircularArcEdge>) {
                w.write_i16(72, 2);
                w.write_point2d(10, e.center.x, e.center.y);
                w.write_double(40, e.radius);
                w.write_double(50, degrees(e.start_angle));
                w.write_double(51, degrees(e.end_angle));
                return w.write_i16(73, e.counter_clockwise ? 1 : 0);
            } else if constexpr (std::is_same_v<E, EllipticArcEdge>) {
                w.write_i16(72, 3);
                w.write_point2d(10, e.center.x, e.center.y);
                w.write_point2d(11, e.major_axis_end.x, e.major_axis_end.y);
                w.write_double(40, e.minor_to_major_ratio);
                w.write_double(50, e.start_angle * kRadToDeg);
                w.write_double(51, e.end_angle * kRadToDeg);
                return w.write_i16(73, e.counter_clockwise ? 1 : 0);
            } else if constexpr (std::is_same_v<E, SplineEdge>) {
                w.write_i16(72, 4);
                w.write_i32(94, e.degree);
                w.write_i16(73, e.rational ? 1 : 0);
                w.write_i16(74, e.periodic ? 1 : 0);
                // Both counts come before both lists, so a reader knows the sizes before the first
                // 40. The weight follows its own control point and only in a rational spline: two
                // points then give 10, 42, 10, 42.
                w.write_i32(95, count32(e.knots.size()));
                w.write_i32(96, count32(e.control_points.size()));
                for (double k : e.knots) w.write_double(40, k);
                for (const SplineControlPoint& c : e.control_points) {
                    w.write_point2d(10, c.x, c.y);
                    if (e.rational) w.write_double(42, c.weight);
                }
                if (version < DxfVersion::AC1024) return w.status();
                w.write_i32(97, count32(e.fit_points.size()));
                // The count is written even when it is 0, but the tangents belong to the fit
                // points and are left out with them. An edge without fit points thus ends at 97 =
                // 0.
                if (e.fit_points.empty()) return w.status();
                for (const Vector2& f : e.fit_points) w.write_point2d(11, f.x, f.y);
                w.write_point2d(12, e.start_tangent.x, e.start_tangent.y);
                return w.write_point2d(13, e.end_tangent.x, e.end_tangent.y);
            } else {
                // The last branch takes whatever is left, so this stops the build if the variant
                // gains a kind that has no branch of its own.
                static_assert(std::is_same_v<E, PolylineEdge>);
                // One bulge above the tolerance is enough for every vertex to carry a 42, zero
                // ones included, because the flag in 72 covers the whole polyline. With bulges 0,
                // 0.5 and 0 all three are written; if the largest is 1e-12, none is, and the
                // polyline is straight.
                bool bulges = false;
                for (const BulgeVertex& v : e.vertices)
                    if (std::fabs(v.bulge) > 1e-10) bulges = true;
                w.write_i16(72, bulges ? 1 : 0);
                w.write_i16(73, e.closed ? 1 : 0);
                w.write_i32(93, count32(e.vertices.size()));
                for (const BulgeVertex& v : e.vertices) {
                    w.write_point2d(10, v.x, v.y);
                    if (bulges) w.write_double(42, v.bulge);
                }
                return w.status();
            }
        },
        edge);
}

// The pattern lines' count (78), then each line: its angle in degrees,
// base point, offset and dashes.
// `kind` and `handle` name the record they are written in.
DxfResult<void> write_pattern_lines(StickyWriter& w, std::span<const HatchPatternLine> lines, std::string_view kind,
                                    Handle handle) {
    // The count group is 16 bits wide and must match the lines that follow, so the number from
    // counted serves both the 78 group and the loop.
    const std::size_t written = w.counted(kind, handle, "pattern lines", lines.size());
    w.write_i16(78, static_cast<std::int16_t>(written));
    for (const HatchPatternLine& l : lines.first(written)) {
        w.write_double(53, degrees(l.angle));
        w.write_double(43, l.base_point.x);
        w.write_double(44, l.base_point.y);
        w.write_double(45, l.offset.x);
        w.write_double(46, l.offset.y);
        // The same rule for the dashes of each line. A line without dashes has 79 = 0 and no 49
        // group.
        const std::size_t dashes = w.counted(kind, handle, "dashes of a pattern line", l.dash_lengths.size());
        w.write_i16(79, static_cast<std::int16_t>(dashes));
        for (const double d : std::span(l.dash_lengths).first(dashes)) w.write_double(49, d);
    }
    return w.status();
}

}  // namespace

// Tells whether a hatch may be marked associative: one usable source handle in any path is enough.
// A non-empty set admits only handles that are not null and are in it, so a path that names 2A is
// not associated when only 2B was written.
bool hatch_boundary_associated(std::span<const BoundaryPath> paths, const HandleSet& written) {
    for (const BoundaryPath& p : paths) {
        // An empty set means that there is no filter, not that nothing was written: any path with
        // handles then counts. write_hatch_boundary_path reads the set in the same way, which
        // keeps the flag in 71 in step with the handles that are listed.
        if (written.empty()) {
            if (!p.boundary_handles.empty()) return true;
            continue;
        }
        for (Handle h : p.boundary_handles)
            if (!h.is_null() && written.contains(h)) return true;
    }
    return false;
}

// Adds the section's own writer and version. The writer:: prefix is needed because this member
// hides the free function of the same name.
DxfResult<void> SectionWriter::write_hatch_edge(const BoundaryEdge& edge) {
    return writer::write_hatch_edge(w_, edge, version_);
}

DxfResult<void> SectionWriter::write_hatch_boundary_path(const BoundaryPath& path) {
    StickyWriter& w = w_;
    w.write_i32(92, static_cast<std::int32_t>(path.flags));
    // Bit 2 marks a polyline path, whose single edge writes its own 93 with the vertex count. A 93
    // here as well would be read as that count. Flags 5 with four edges give 93 = 4 here; flags 7
    // give none.
    if (!(path.flags & 2)) w.write_i32(93, count32(path.edges.size()));
    for (const BoundaryEdge& e : path.edges) write_hatch_edge(e);
    // The kept handles are gathered first because their count goes before them. Handles of objects
    // that are not in the written set are dropped, so that the path does not refer to something
    // absent from the file; with an empty set all are kept.
    std::vector<Handle> sources;
    for (Handle h : path.boundary_handles)
        if (written_.empty() || (!h.is_null() && written_.contains(h))) sources.push_back(h);
    w.write_i32(97, count32(sources.size()));
    for (Handle h : sources) w.write_handle(330, h);
    return w.status();
}

// Uses the pattern line and edge functions of the hatch body, so a context has the same layout for
// those parts. The frame around the loops differs: the flags are in 90 instead of 92, a 290
// follows them, and no source handles are written.
PreservedPairs hatch_scale_context_groups(const HatchScaleContext& c, DxfVersion version) {
    PairCollector out;
    StickyWriter w(out);
    w.write_string(100, "AcDbHatchObjectContextData");
    // The context a DWG record holds, whose count is as narrow: no line is
    // cut here.
    write_pattern_lines(w, c.pattern_lines, {}, Handle{});
    w.write_double(40, c.first_real);
    w.write_point3d(10, c.first_point);
    // The loop count has the same code as the flags of each loop: two loops begin with 90 = 2, and
    // the next 90 is already the flags of the first.
    w.write_i32(90, count32(c.loops.size()));
    for (const HatchLoopContext& loop : c.loops) {
        w.write_i32(90, loop.flags);
        w.write_bool(290, loop.no_path);
        // Such a loop consists of its flags and the 290 alone; the next group belongs to the next
        // loop.
        if (loop.no_path) continue;
        // Gives the reference below something to bind to when the loop has no path, so that the
        // branches can treat that case as a path without edges.
        const std::vector<BoundaryEdge> none;
        const std::vector<BoundaryEdge>& edges = loop.path ? loop.path->edges : none;
        if (!(loop.flags & 2)) {
            w.write_i32(93, count32(edges.size()));
            for (const BoundaryEdge& e : edges) write_hatch_edge(w, e, version);
        } else if (!edges.empty() && std::holds_alternative<PolylineEdge>(edges.front())) {
            write_hatch_edge(w, edges.front(), version);
        } else {
            // A polyline loop without its polyline: an empty one.
            w.write_i16(72, 0);
            // With the 72 above and the 93 below, these are the groups write_hatch_edge gives for
            // a polyline with no vertices. They cannot be left out, since the flags have announced
            // a polyline.
            w.write_i16(73, 0);
            w.write_i32(93, 0);
        }
    }
    // The move is explicit because pairs is a member of a local, which a plain return would copy.
    return std::move(out.pairs);
}

DxfResult<void> SectionWriter::write_hatch_gradient(const Hatch& h) {
    StickyWriter& w = w_;
    if (!h.gradient) return w.status();
    w.write_i32(450, 1);
    w.write_i32(451, h.gradient_reserved);
    // DXF holds the gradient angle in radians, so there is no degrees() here, unlike the pattern
    // angle in 52.
    w.write_double(460, h.gradient_angle);
    w.write_double(461, h.gradient_shift);
    w.write_i32(452, h.single_color_gradient ? 1 : 0);
    w.write_double(462, h.gradient_tint);
    w.write_i32(453, count32(h.gradient_colors.size()));
    for (const GradientColor& c : h.gradient_colors) {
        w.write_double(463, c.value);
        w.write_color(63, c.color);
        // The 63 group is written for every color; a true color adds its exact RGB value in 421
        // right after it. The pair has to stay together within its 463 entry.
        if (c.color.kind() == Color::Kind::Rgb) w.write_i32(421, static_cast<std::int32_t>(c.color.rgb_value()));
    }
    return w.write_string(470, h.gradient_name);
}

DxfResult<void> SectionWriter::write_hatch(const Hatch& h, Handle owner) {
    StickyWriter& w = w_;
    const bool mpolygon = h.is_mpolygon;
    write_entity_head(mpolygon ? "MPOLYGON" : "HATCH", h.common, owner, mpolygon ? "AcDbMPolygon" : "AcDbHatch");
    if (mpolygon) w.write_i16(75, h.hatch_style);
    // Only the Z of this point carries a value, the elevation; X and Y are written as 0.
    w.write_point3d(10, Vector3{0, 0, h.elevation});
    w.write_point3d(210, h.normal);
    w.write_string(2, h.pattern.name);
    w.write_i16(70, h.solid_fill ? 1 : 0);
    // The hatch's own associative flag is not enough: 71 becomes 1 only if some path also has a
    // source handle. For a HATCH the handle must pass the test against the written set; for an
    // MPOLYGON any handle that is not null will do.
    bool associated = false;
    if (h.associative) {
        if (mpolygon) {
            for (const BoundaryPath& p : h.boundary_paths)
                for (Handle b : p.boundary_handles)
                    if (!b.is_null()) associated = true;
        } else {
            associated = hatch_boundary_associated(h.boundary_paths, written_);
        }
    }
    w.write_i16(71, associated ? 1 : 0);
    w.write_i32(91, count32(h.boundary_paths.size()));
    for (const BoundaryPath& p : h.boundary_paths) write_hatch_boundary_path(p);
    w.write_i16(75, h.hatch_style);
    w.write_i16(76, h.pattern_type);
    // A solid fill has no pattern, so its angle, scale, double flag and lines are all left out,
    // including the line count in 78.
    if (!h.solid_fill) {
        w.write_double(52, degrees(h.pattern_angle));
        w.write_double(41, h.pattern_scale);
        w.write_i16(77, h.pattern_double ? 1 : 0);
        write_pattern_lines(w, h.pattern.lines, mpolygon ? "MPOLYGON" : "HATCH", h.common.handle);
    }
    if (mpolygon) {
        w.write_color(62, h.fill_color);
        w.write_double(11, h.offset_vector.x);
        w.write_double(21, h.offset_vector.y);
        w.write_i32(99, 0);
    } else {
        // The pixel size is written only if at least one path has bit 4 in its flags: 7 contains
        // it (1 + 2 + 4), 3 does not. The seed point count in 98 does not depend on this and is
        // written even when it is 0.
        bool derived = false;
        for (const BoundaryPath& p : h.boundary_paths)
            if (p.flags & 4) derived = true;
        if (derived) w.write_double(47, h.pixel_size);
        w.write_i32(98, count32(h.seed_points.size()));
        for (const Vector2& s : h.seed_points) w.write_point2d(10, s.x, s.y);
    }
    // Both kinds end with the gradient, which adds nothing when the hatch has none.
    return write_hatch_gradient(h);
}

namespace {

// The groups images and wipeouts share, from the class version to the
// reactor handle.
DxfResult<void> write_image_fields(StickyWriter& w, const ImageFields& im) {
    w.write_i32(90, im.class_version);
    w.write_point3d(10, im.insertion_point);
    w.write_point3d(11, im.u_vector);
    w.write_point3d(12, im.v_vector);
    w.write_point2d(13, im.image_size.x, im.image_size.y);
    // A missing handle leaves its group out altogether instead of writing a null one; the same
    // holds for 360 below.
    if (im.image_definition_handle) w.write_handle(340, *im.image_definition_handle);
    w.write_i16(70, static_cast<std::int16_t>(im.display_flags));
    w.write_byte(280, im.clipping_enabled ? 1 : 0);
    w.write_byte(281, im.brightness);
    w.write_byte(282, im.contrast);
    w.write_byte(283, im.fade);
    if (im.definition_reactor_handle) w.write_handle(360, *im.definition_reactor_handle);
    return w.status();
}

}  // namespace

DxfResult<void> SectionWriter::write_image_body(const RasterImage& im, Handle owner) {
    StickyWriter& w = write_entity_head("IMAGE", im.common, owner, "AcDbRasterImage");
    write_image_fields(w, im);
    if (at_least(DxfVersion::AC1024)) w.write_bool(290, im.clip_inverted);
    w.write_i16(71, static_cast<std::int16_t>(im.clip_boundary_type));
    w.write_i32(91, count32(im.clip_vertices.size()));
    for (const Vector2& v : im.clip_vertices) w.write_point2d(14, v.x, v.y);
    return w.status();
}

DxfResult<void> SectionWriter::write_wipeout_body(const Wipeout& wo, Handle owner) {
    StickyWriter& w = write_entity_head("WIPEOUT", wo.common, owner, "AcDbWipeout");
    write_image_fields(w, wo);
    if (at_least(DxfVersion::AC1024)) w.write_bool(290, wo.clip_inverted);
    w.write_i16(71, static_cast<std::int16_t>(wo.clip_boundary_type));
    const std::vector<Vector2>& v = wo.clip_vertices;
    // A polygon boundary is written closed.
    const bool close = wo.clip_boundary_type == 2 && v.size() > 2 &&
                       (v.front().x != v.back().x || v.front().y != v.back().y);
    // The count includes the repeated corner. An open triangle gives 91 = 4 and four 14 points,
    // the last equal to the first. A boundary whose ends already match exactly, or with fewer than
    // three points, is written as it is.
    w.write_i32(91, count32(v.size() + (close ? 1 : 0)));
    for (const Vector2& p : v) w.write_point2d(14, p.x, p.y);
    if (close) w.write_point2d(14, v.front().x, v.front().y);
    return w.status();
}

DxfResult<void> SectionWriter::write_underlay_body(const Underlay& u, Handle owner) {
    StickyWriter& w = w_;
    // The default for every kind other than Dwf and Dgn. The entity name is the only thing that
    // differs between the kinds; marker and groups are shared.
    std::string_view name = "PDFUNDERLAY";
    if (u.kind == UnderlayKind::Dwf) name = "DWFUNDERLAY";
    else if (u.kind == UnderlayKind::Dgn) name = "DGNUNDERLAY";
    write_entity_head(name, u.common, owner, "AcDbUnderlayReference");
    w.write_handle(340, u.definition_handle);
    w.write_point3d(10, u.insertion_point);
    w.write_double(41, u.scale.x);
    w.write_double(42, u.scale.y);
    w.write_double(43, u.scale.z);
    w.write_double(50, degrees(u.rotation));
    w.write_point3d(210, u.normal);
    // Bit 16 comes from clip_inverted alone; the mask first clears whatever flags holds there.
    // Flags 19 without inversion are written as 3, and flags 3 with inversion as 19.
    w.write_byte(280, static_cast<std::uint8_t>((u.flags & 0xEF) | (u.clip_inverted ? 16 : 0)));
    w.write_byte(281, u.contrast);
    w.write_byte(282, u.fade);
    // No count goes before these points, so a reader learns their number only from how many 11
    // groups there are.
    for (const Vector2& v : u.clip_vertices) w.write_point2d(11, v.x, v.y);
    return w.status();
}

DxfResult<void> SectionWriter::write_ole_frame_body(const Ole2Frame& f, Handle owner) {
    StickyWriter& w = write_entity_head("OLE2FRAME", f.common, owner, "AcDbOle2Frame");
    w.write_i16(70, static_cast<std::int16_t>(f.version));
    if (!f.user_type.empty()) w.write_string(3, f.user_type);
    w.write_point3d(10, f.upper_left);
    w.write_point3d(11, f.lower_right);
    w.write_i16(71, static_cast<std::int16_t>(f.object_type));
    w.write_i16(72, static_cast<std::int16_t>(f.tile_mode));
    w.write_i16(73, f.value_73);
    // Encoded once for both the size and the chunks. An empty payload drops 90 and 310 together,
    // so there is never a size without data.
    const std::vector<std::uint8_t> payload = f.encoded_payload();
    if (!payload.empty()) {
        w.write_i32(90, count32(payload.size()));
        write_binary_chunks(w, 310, payload);
    }
    // Closes the OLE data and is written even when there was no payload.
    return w.write_string(1, "OLE");
}

}  // namespace plotwerk::io::dxf::writer
