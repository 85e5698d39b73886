// HATCH and MPOLYGON in one pass. Boundary paths are not trusted as a
// nested structure: each code 92 opens a path, each code 72 reads one edge,
// and every list the file announces is read by a loop that the count only
// bounds; a pair that does not belong is handed back to the caller.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <numbers>

#include "plotwerk/io/dxf/reader/annotation_readers.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/entity_reader.hpp"
#include "support/try.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Pattern lines that read none of their own pairs (a count above the data)
// are kept with their defaults only up to this many per hatch, so a short
// entity cannot announce megabytes of empty lines.
constexpr std::size_t kMaxEmptyPatternLines = 64;

using Pair = std::optional<DxfCodePair>;

// Reads sub-records: each next() gives the next pair, or nothing at the end
// of the input; a pair that is not the sub-reader's goes back with give_back.
struct SubReader {
    DxfStreamReader& stream;

    DxfResult<Pair> next() { return stream.read_pair(); }
    void give_back(DxfCodePair p) { stream.push_back(std::move(p)); }

    // The next pair when its code is one of codes; otherwise it is handed
    // back and nothing is given. End of input gives nothing.
    template <std::size_t N>
    DxfResult<Pair> expect(const std::array<std::int32_t, N>& codes) {
        auto p = next();
        if (!p || !*p) return p;
        for (std::int32_t c : codes)
            if ((*p)->code == c) return p;
        give_back(std::move(**p));
        return Pair();
    }
    DxfResult<Pair> expect(std::int32_t code) { return expect(std::array<std::int32_t, 1>{code}); }
};

double real_or(const DxfCodePair& p, double fallback) { return p.as_double().value_or(fallback); }
bool flag_of(const DxfCodePair& p) { return p.as_i16().value_or(0) != 0; }

// A polyline path: its header (72 bulge, 73 closed, 93 count), then up to
// count vertices of 10, 20 and (with bulges) 42.
DxfResult<PolylineEdge> read_polyline_path(SubReader& in) {
    PolylineEdge edge;
    bool bulges = false;
    std::int32_t count = 0;
    for (int i = 0; i < 3; ++i) {
        auto p = TRY(in.expect(std::array<std::int32_t, 3>{72, 73, 93}));
        if (!p) break;
        const DxfCodePair& q = *p;
        if (q.code == 72) bulges = flag_of(q);
        else if (q.code == 73) edge.closed = flag_of(q);
        else count = q.as_i32().value_or(0);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        auto x = TRY(in.expect(10));
        if (!x) break;
        BulgeVertex v;
        v.x = real_or(*x, 0);
        auto y = TRY(in.expect(20));
        if (y) v.y = real_or(*y, 0);
        if (bulges) {
            auto b = TRY(in.expect(42));
            if (b) v.bulge = real_or(*b, 0);
        }
        edge.vertices.push_back(v);
    }
    return edge;
}

// Reads at most max_pairs pairs whose codes apply() takes; the first other
// pair is handed back.
template <typename Apply>
DxfResult<void> read_edge_pairs(SubReader& in, int max_pairs, Apply&& apply) {
    for (int i = 0; i < max_pairs; ++i) {
        auto p = TRY(in.next());
        if (!p) break;
        if (!apply(*p)) {
            in.give_back(std::move(*p));
            break;
        }
    }
    return {};
}

bool counter_clockwise_of(const DxfCodePair& p) {
    auto v = p.as_i16();
    return !v || *v != 0;
}

DxfResult<SplineEdge> read_spline_edge(SubReader& in) {
    SplineEdge s;
    std::int32_t knots = 0, controls = 0;
    for (int i = 0; i < 5; ++i) {
        auto p = TRY(in.expect(std::array<std::int32_t, 5>{73, 74, 94, 95, 96}));
        if (!p) break;
        const DxfCodePair& q = *p;
        switch (q.code) {
            case 73: s.rational = flag_of(q); break;
            case 74: s.periodic = flag_of(q); break;
            case 94: s.degree = q.as_i32().value_or(3); break;
            case 95: knots = q.as_i32().value_or(0); break;
            default: controls = q.as_i32().value_or(0); break;
        }
    }
    for (std::int32_t i = 0; i < knots; ++i) {
        auto p = TRY(in.expect(40));
        if (!p) break;
        s.knots.push_back(real_or(*p, 0));
    }
    for (std::int32_t i = 0; i < controls; ++i) {
        auto x = TRY(in.expect(10));
        if (!x) break;
        SplineControlPoint c;
        c.x = real_or(*x, 0);
        auto y = TRY(in.expect(20));
        if (y) c.y = real_or(*y, 0);
        auto w = TRY(in.expect(42));
        if (w) c.weight = real_or(*w, 1);
        s.control_points.push_back(c);
    }
    auto fit = TRY(in.expect(97));
    if (fit) {
        const std::int32_t n = fit->as_i32().value_or(0);
        for (std::int32_t i = 0; i < n; ++i) {
            auto x = TRY(in.expect(11));
            if (!x) break;
            Vector2 f{real_or(*x, 0), 0};
            auto y = TRY(in.expect(21));
            if (y) f.y = real_or(*y, 0);
            s.fit_points.push_back(f);
        }
    }
    auto r = read_edge_pairs(in, 4, [&s](const DxfCodePair& p) {
        switch (p.code) {
            case 12: s.start_tangent.x = real_or(p, 0); return true;
            case 22: s.start_tangent.y = real_or(p, 0); return true;
            case 13: s.end_tangent.x = real_or(p, 0); return true;
            case 23: s.end_tangent.y = real_or(p, 0); return true;
            default: return false;
        }
    });
    if (!r) return std::unexpected(std::move(r.error()));
    return s;
}

// One edge of the type of a code 72; nothing for an unknown type.
DxfResult<std::optional<BoundaryEdge>> read_edge(SubReader& in, std::int16_t type) {
    auto done = [](DxfResult<void> r, BoundaryEdge e) -> DxfResult<std::optional<BoundaryEdge>> {
        if (!r) return std::unexpected(std::move(r.error()));
        return std::optional<BoundaryEdge>(std::move(e));
    };
    switch (type) {
        case 1: {
            LineEdge e;
            auto r = read_edge_pairs(in, 4, [&e](const DxfCodePair& p) {
                switch (p.code) {
                    case 10: e.start.x = real_or(p, 0); return true;
                    case 20: e.start.y = real_or(p, 0); return true;
                    case 11: e.end.x = real_or(p, 0); return true;
                    case 21: e.end.y = real_or(p, 0); return true;
                    default: return false;
                }
            });
            return done(std::move(r), e);
        }
        case 2: {
            CircularArcEdge e;
            auto r = read_edge_pairs(in, 6, [&e](const DxfCodePair& p) {
                switch (p.code) {
                    case 10: e.center.x = real_or(p, 0); return true;
                    case 20: e.center.y = real_or(p, 0); return true;
                    case 40: e.radius = real_or(p, 0); return true;
                    case 50: e.start_angle = real_or(p, 0) * kDegToRad; return true;
                    case 51: e.end_angle = real_or(p, 0) * kDegToRad; return true;
                    case 73: e.counter_clockwise = counter_clockwise_of(p); return true;
                    default: return false;
                }
            });
            return done(std::move(r), e);
        }
        case 3: {
            EllipticArcEdge e;
            e.major_axis_end = {1, 0};
            e.end_angle = kTwoPi;
            auto r = read_edge_pairs(in, 8, [&e](const DxfCodePair& p) {
                switch (p.code) {
                    case 10: e.center.x = real_or(p, 0); return true;
                    case 20: e.center.y = real_or(p, 0); return true;
                    case 11: e.major_axis_end.x = real_or(p, 0); return true;
                    case 21: e.major_axis_end.y = real_or(p, 0); return true;
                    case 40: e.minor_to_major_ratio = real_or(p, 1); return true;
                    case 50: e.start_angle = real_or(p, 0) * kDegToRad; return true;
                    case 51: {
                        auto v = p.as_double();
                        e.end_angle = v ? *v * kDegToRad : kTwoPi;
                        return true;
                    }
                    case 73: e.counter_clockwise = counter_clockwise_of(p); return true;
                    default: return false;
                }
            });
            return done(std::move(r), e);
        }
        case 4: {
            auto s = read_spline_edge(in);
            if (!s) return std::unexpected(std::move(s.error()));
            return std::optional<BoundaryEdge>(std::move(*s));
        }
        default: return std::optional<BoundaryEdge>();
    }
}

// A count of a 16-bit group as the file gives it: a count past the group's
// width (which the read notes as a value that does not read as its group's
// type) counts the entries that follow all the same. Nothing for a value
// that is no whole number.
std::optional<std::int64_t> given_count(const DxfCodePair& p) {
    if (auto v = p.as_i16()) return *v;
    return p.as_i64();
}

// n pattern lines after a code 78, appended to lines. A count past its
// group's width counts the lines that follow, each from its 53: they are
// read up to the first pair that is none of theirs.
DxfResult<void> read_pattern_lines(SubReader& in, std::int64_t n, std::vector<HatchPatternLine>& lines,
                                   std::size_t& empty_lines) {
    const bool as_they_follow = n > std::numeric_limits<std::int16_t>::max();
    for (std::int64_t i = 0; i < n; ++i) {
        HatchPatternLine line;
        bool own_pairs = false;
        for (;;) {
            auto p = TRY(in.next());
            if (!p) break;
            const DxfCodePair& q = *p;
            if (as_they_follow && q.code == 53 && own_pairs) {
                in.give_back(std::move(*p));
                break;
            }
            if (q.code == 53) line.angle = real_or(q, 0) * kDegToRad;
            else if (q.code == 43) line.base_point.x = real_or(q, 0);
            else if (q.code == 44) line.base_point.y = real_or(q, 0);
            else if (q.code == 45) line.offset.x = real_or(q, 0);
            else if (q.code == 46) line.offset.y = real_or(q, 0);
            else if (q.code == 79) {
                own_pairs = true;
                const std::int64_t m = std::max<std::int64_t>(given_count(q).value_or(0), 0);
                for (std::int64_t k = 0; k < m; ++k) {
                    auto d = TRY(in.expect(49));
                    if (!d) break;
                    line.dash_lengths.push_back(real_or(*d, 0));
                }
                break;
            } else {
                in.give_back(std::move(*p));
                break;
            }
            own_pairs = true;
        }
        if (!own_pairs && as_they_follow) break;
        if (!own_pairs && ++empty_lines > kMaxEmptyPatternLines) continue;
        lines.push_back(std::move(line));
    }
    return {};
}

// n seed points after a code 98.
DxfResult<void> read_seed_points(SubReader& in, std::int32_t n, std::vector<Vector2>& seeds) {
    for (std::int32_t i = 0; i < n; ++i) {
        auto x = TRY(in.expect(10));
        if (!x) break;
        Vector2 s{real_or(*x, 0), 0};
        auto y = TRY(in.expect(20));
        if (y) s.y = real_or(*y, 0);
        seeds.push_back(s);
    }
    return {};
}

// n source boundary handles after a code 97: n pairs are taken, and only
// 330 pairs that hold a handle are kept. A code-0 pair is never taken: it
// opens the next record, which a count above the data must not swallow.
DxfResult<void> read_boundary_handles(SubReader& in, std::int32_t n, std::vector<Handle>& handles) {
    for (std::int32_t i = 0; i < n; ++i) {
        auto p = TRY(in.next());
        if (!p) break;
        if (p->code == 0) {
            in.give_back(std::move(*p));
            break;
        }
        if (p->code == 330)
            if (auto h = p->as_handle()) handles.push_back(*h);
    }
    return {};
}

// The gradient group after a code 450, up to the first pair that is not
// one of its codes (handed back).
DxfResult<void> read_gradient(SubReader& in, const DxfCodePair& opener, Hatch& h) {
    h.gradient = opener.as_i32().value_or(0) != 0;
    for (;;) {
        auto p = TRY(in.next());
        if (!p) return {};
        const DxfCodePair& q = *p;
        switch (q.code) {
            case 451: h.gradient_reserved = q.as_i32().value_or(0); break;
            case 452: h.single_color_gradient = flag_of(q); break;
            case 453: break;
            case 460: set_real(q, h.gradient_angle); break;
            case 461: set_real(q, h.gradient_shift); break;
            case 462: set_real(q, h.gradient_tint); break;
            case 463: h.gradient_colors.push_back(GradientColor{real_or(q, 0), Color::by_layer()}); break;
            case 63:
                if (!h.gradient_colors.empty() && h.gradient_colors.back().color.kind() != Color::Kind::Rgb)
                    if (auto v = parse_decimal_integer<std::int16_t>(q.value))
                        h.gradient_colors.back().color = Color::from_index(*v);
                break;
            case 421:
                if (auto bits = true_color_bits(q.value); bits && !h.gradient_colors.empty())
                    h.gradient_colors.back().color =
                        Color::rgb(static_cast<std::uint8_t>(*bits >> 16), static_cast<std::uint8_t>(*bits >> 8),
                                   static_cast<std::uint8_t>(*bits));
                break;
            case 470: h.gradient_name = q.value; break;
            default: in.give_back(std::move(*p)); return {};
        }
    }
}

// The state of one HATCH or MPOLYGON read.
struct HatchState {
    Hatch hatch;
    bool mpolygon = false;
    InternedName layer{"0"};
    Color color = Color::by_layer();
    LineWeight line_weight = LineWeight::by_layer();
    std::string subclass;
    PointBuilder elevation{10}, normal{210};
    std::optional<double> offset_x, offset_y;
    BoundaryPath path;
    bool path_open = false;
    std::size_t empty_pattern_lines = 0;

    bool in_mpolygon_data() const { return mpolygon && subclass == "AcDbMPolygon"; }
    // The open path is kept when it has edges; its lists start again.
    void close_path() {
        if (path_open && !path.edges.empty()) {
            hatch.boundary_paths.push_back(std::move(path));
            path = BoundaryPath{};
        }
    }
};

DxfResult<bool> take(SectionReader& section, HatchState& s, const DxfCodePair& p) {
    SubReader in{section.stream};
    Hatch& h = s.hatch;
    if (!s.path_open && s.elevation.take(p)) return true;
    switch (p.code) {
        case 2: h.pattern.name = p.value; return true;
        case 8: s.layer = InternedName(p.value); return true;
        case 11:
        case 21:
            if (!s.in_mpolygon_data()) return false;
            if (auto v = p.as_double()) (p.code == 11 ? s.offset_x : s.offset_y) = *v;
            return true;
        case 41: return set_real(p, h.pattern_scale);
        case 47: return set_real(p, h.pixel_size);
        case 52: return set_angle(p, h.pattern_angle);
        case 62: return set_index_color(p, s.in_mpolygon_data() ? h.fill_color : s.color);
        case 70: return set_switch(p, h.solid_fill);
        case 71: return set_switch(p, h.associative);
        case 72:
            if (auto v = p.as_i16()) {
                auto edge = read_edge(in, *v);
                if (!edge) return std::unexpected(std::move(edge.error()));
                if (*edge) s.path.edges.push_back(std::move(**edge));
            }
            return true;
        case 75:
            if (auto v = p.as_i16()) h.hatch_style = (*v == 1 || *v == 2) ? static_cast<std::uint8_t>(*v) : 0;
            return true;
        case 76:
            if (auto v = p.as_i16()) h.pattern_type = (*v == 0 || *v == 2) ? static_cast<std::uint8_t>(*v) : 1;
            return true;
        case 77:
            if (auto v = p.as_i16()) h.pattern_double = *v != 0;
            return true;
        case 78:
            if (auto v = given_count(p); v && *v >= 1) {
                if (auto r = read_pattern_lines(in, *v, h.pattern.lines, s.empty_pattern_lines); !r)
                    return std::unexpected(std::move(r.error()));
            }
            return true;
        case 91:
        case 93:
        case 99: return true;
        case 92: {
            s.close_path();
            s.path.flags = static_cast<std::uint32_t>(p.as_i32().value_or(0));
            if (s.path.flags & 2) {
                auto poly = read_polyline_path(in);
                if (!poly) return std::unexpected(std::move(poly.error()));
                s.path.edges.emplace_back(std::move(*poly));
            }
            s.path_open = true;
            return true;
        }
        case 97:
            if (auto v = p.as_i32(); v && *v >= 1) {
                if (auto r = read_boundary_handles(in, *v, s.path.boundary_handles); !r)
                    return std::unexpected(std::move(r.error()));
            }
            return true;
        case 98:
            if (auto v = p.as_i32(); v && *v >= 1) {
                if (auto r = read_seed_points(in, *v, h.seed_points); !r) return std::unexpected(std::move(r.error()));
            }
            return true;
        case 100: s.subclass = p.value; return true;
        case 210:
        case 220:
        case 230: return s.normal.take(p);
        case 370:
            if (auto v = p.as_i16()) s.line_weight = LineWeight::from_dxf(*v);
            return true;
        case 450:
            if (auto r = read_gradient(in, p, h); !r) return std::unexpected(std::move(r.error()));
            return true;
        default: return false;
    }
}

}  // namespace

DxfResult<Hatch> read_hatch_kind(SectionReader& section, bool mpolygon) {
    HatchState s;
    s.hatch = Hatch::make();
    s.hatch.is_mpolygon = mpolygon;
    s.mpolygon = mpolygon;
    LentPair lent(section.stream);
    CommonGraphics graphics;
    for (;;) {
        auto more = next_record_pair(section.stream, lent.get());
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        if (graphics.take(lent.get())) continue;
        auto taken = take(section, s, lent.get());
        if (!taken) return std::unexpected(std::move(taken.error()));
        if (*taken) continue;
        if (auto r = try_read_common_entity_code(section, lent.get(), s.hatch.common); !r)
            return std::unexpected(std::move(r.error()));
    }
    s.close_path();
    Hatch& h = s.hatch;
    graphics.finish(h.common);
    h.common.layer = s.layer;
    h.common.line_weight = s.line_weight;
    if (h.common.color.kind() != Color::Kind::Rgb) h.common.color = s.color;
    if (s.elevation.complete()) h.elevation = s.elevation.z.value_or(0.0);
    s.normal.apply(h.normal);
    if (s.offset_x && s.offset_y) h.offset_vector = {*s.offset_x, *s.offset_y};
    return std::move(h);
}

}  // namespace plotwerk::io::dxf::reader
