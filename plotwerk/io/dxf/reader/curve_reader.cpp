// LWPOLYLINE, SPLINE, HELIX and ELLIPSE.

#include "plotwerk/io/dxf/reader/entity_group_reader.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/insert_curve_readers.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// Group 70 of a spline: the five flags, bit 512, the knot parameterisation
// (exactly one of 64, 128, 256) and the low bits of the stored spline flag
// word rebuilt from the fit-method (1024) and 512 bits.
void apply_spline_flags(Spline& s, std::int16_t value) {
    // The bits are tested on the unsigned pattern, so a negative group value still yields its
    // flags: -1 becomes 0xFFFF and sets them all.
    const auto v = static_cast<std::uint16_t>(value);
    s.flags.closed = (v & 1) != 0;
    s.flags.periodic = (v & 2) != 0;
    s.flags.rational = (v & 4) != 0;
    s.flags.planar = (v & 8) != 0;
    s.flags.linear = (v & 16) != 0;
    s.flags.dwg_closed = (v & 512) != 0;
    // The mask covers 32 as well as 64, 128 and 256, so a value with two of these bits matches no
    // case: 64 alone gives 1, but 96 (64 + 32) gives 0.
    switch (v & 0x1E0) {
        case 64: s.knot_parameterization = 1; break;
        case 128: s.knot_parameterization = 2; break;
        case 256: s.knot_parameterization = 15; break;
        default: s.knot_parameterization = 0; break;
    }
    // Only the low four bits of the stored word are rebuilt; the higher ones are kept. For example
    // 1024 gives 9, 1025 (closed too) gives 13, and 1536 (1024 + 512) gives 9 | 2 = 11.
    std::int32_t low = 0;
    if (v & 1024) low |= (v & 1) ? 1 | 4 | 8 : 1 | 8;
    if (v & 512) low |= 2;
    s.dwg_spline_flags = (s.dwg_spline_flags & ~0xF) | low;
    s.flags.dwg_scenario_fit = (v & 1024) != 0;
}

// The spline codes. A helix reads the curve codes (points, start tangent,
// knots, weights, knot tolerance) only outside its own subclass; the shared
// codes in both.
struct SplineParts {
    // These hold state from one pair to the next, so each record needs a SplineParts of its own.
    PointList control{10}, fit{11};
    PointBuilder start_tangent{12}, end_tangent{13}, normal{210};

    bool take_curve(Spline& s, const DxfCodePair& p) {
        if (control.take(p, s.control_points) || fit.take(p, s.fit_points) || start_tangent.take(p)) return true;
        switch (p.code) {
            case 40:
                // A value that does not parse adds no knot, yet the pair counts as taken. The same
                // holds for weights, so either list can be shorter than its number of groups.
                if (auto v = p.as_double()) s.knots.push_back(*v);
                return true;
            case 41:
                if (auto v = p.as_double()) s.weights.push_back(*v);
                return true;
            case 42: return set_real(p, s.knot_tolerance);
            default: return false;
        }
    }
    bool take_shared(Spline& s, const DxfCodePair& p) {
        if (end_tangent.take(p) || normal.take(p)) return true;
        switch (p.code) {
            case 43: return set_real(p, s.control_point_tolerance);
            case 44: return set_real(p, s.fit_tolerance);
            case 70:
                if (auto v = p.as_i16()) apply_spline_flags(s, *v);
                return true;
            case 71:
                if (auto v = p.as_i16()) s.degree = *v;
                return true;
            default: return false;
        }
    }
    // Has to run once after the last pair: the tangents and the normal are gathered without
    // touching the spline and reach it only through apply here.
    void finish(Spline& s) {
        control.close(s.control_points);
        fit.close(s.fit_points);
        start_tangent.apply(s.start_tangent);
        end_tangent.apply(s.end_tangent);
        normal.apply(s.normal);
    }
};

}  // namespace

DxfResult<LwPolyline> read_lwpolyline(SectionReader& section) {
    PointBuilder normal{210};
    std::optional<double> pending_x;
    // The stated vertex count (90) decides nothing: the list holds what the
    // 10/20 pairs make.
    auto r = read_record(section, LwPolyline::make(), [&](LwPolyline& e, const DxfCodePair& p) {
        if (normal.take(p)) return true;
        // Fetched anew for each pair, as push_back may move the vertices. It is null until the
        // first vertex exists, and widths, bulges and ids met before that are taken and dropped.
        LwVertex* last = e.vertices.empty() ? nullptr : &e.vertices.back();
        switch (p.code) {
            case 10:
                if (auto v = p.as_double()) pending_x = *v;
                return true;
            case 20:
                // A vertex is made at the 20, so its 40, 41, 42 and 91 must follow that pair.
                // Clearing the x afterwards stops its reuse: 10=1, 20=2, 20=5 gives the single
                // vertex (1, 2).
                if (auto v = p.as_double(); v && pending_x) e.vertices.push_back(LwVertex{*pending_x, *v, 0, 0, 0, 0});
                pending_x.reset();
                return true;
            case 40: return !last || set_real(p, last->start_width);
            case 41: return !last || set_real(p, last->end_width);
            case 42: return !last || set_real(p, last->bulge);
            case 91:
                if (auto v = p.as_i32(); v && last) last->id = *v;
                return true;
            case 70:
                if (auto v = p.as_i16()) {
                    // Bit 1 stays in flags and bit 128 moves to plinegen, so 129 gives flags 1
                    // with plinegen true; other bits are not kept.
                    e.flags = static_cast<std::uint8_t>(*v & 1);
                    e.plinegen = (*v & 128) != 0;
                }
                return true;
            case 38: return set_real(p, e.elevation);
            case 39: return set_real(p, e.thickness);
            case 43: return set_real(p, e.constant_width);
            default: return false;
        }
    });
    if (!r) return r;
    normal.apply(r->normal);
    return r;
}

DxfResult<Spline> read_spline(SectionReader& section) {
    SplineParts parts;
    // The stated counts (72, 73, 74) decide nothing: each list holds what
    // its repeated codes give.
    auto s = read_record(section, Spline::make(), [&](Spline& e, const DxfCodePair& p) {
        return parts.take_curve(e, p) || parts.take_shared(e, p);
    });
    if (!s) return s;
    parts.finish(*s);
    return s;
}

DxfResult<Helix> read_helix(SectionReader& section) {
    namespace d = entity_group_detail;
    const auto& groups = entity_groups::kHelix;
    SplineParts parts;
    // One slot for each entry of the table, at the same index, so that the parts of a point can
    // arrive in separate pairs.
    std::array<d::PendingPoint, std::size(groups)> points{};
    bool helix_mode = false;
    // The group of the table that takes the pair; under the spline's
    // marker only the two flags count.
    auto take_group = [&](Helix& e, const DxfCodePair& p, bool flags_only) {
        for (std::size_t i = 0; i < std::size(groups); ++i) {
            if (!entity_groups::takes(groups[i], p.code) || (flags_only && p.code != 280 && p.code != 290)) continue;
            d::take(groups[i], points[i], e, p);
            return true;
        }
        return false;
    };
    auto h = read_record(section, Helix::make(), [&](Helix& e, const DxfCodePair& p) {
        if (p.code == 100) {
            // Each 100 decides anew, so a marker other than AcDbHelix leads back to the spline
            // codes. Pairs before the first marker are read as spline data too.
            helix_mode = p.value == "AcDbHelix";
            return true;
        }
        // Under the helix marker the curve codes are never tried, so a 40 there cannot end up as a
        // knot. What this step leaves goes to the shared codes and then to the two flags.
        if (helix_mode ? take_group(e, p, false) : parts.take_curve(e.spline, p)) return true;
        return parts.take_shared(e.spline, p) || take_group(e, p, true);
    });
    if (!h) return h;
    parts.finish(h->spline);
    // Hands each slot to its table entry once no more pairs can come, as parts.finish does for the
    // spline half.
    for (std::size_t i = 0; i < std::size(groups); ++i) d::finish(groups[i], points[i], *h);
    return h;
}

DxfResult<Ellipse> read_ellipse(SectionReader& section) {
    return read_groups(section, Ellipse::make(), entity_groups::kEllipse);
}

}  // namespace plotwerk::io::dxf::reader
