/*
 * Turns flat lists of ACIS tokens into B-spline curves and surfaces, and reads direction and
 * position vectors from fixed slots of surface records. Bounds-checked readers answer nothing past
 * the end of a list, so a decoder can probe cut-off data and stop at the first missing piece. An
 * extrusion or linear sum is first tried as an exact surface, a decoded profile curve swept along
 * a line, before the stored B-spline data is used. The exact readers count one number per token,
 * so scalar_tokens has to split coordinate tokens before they run.
 */
#include "plotwerk/entities/acis/spline.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace plotwerk::acis {

namespace {

// Knot vectors longer than this are not curves anyone draws; a bound keeps
// a huge multiplicity in damaged data from taking all memory.
constexpr std::size_t kMaxKnots = 2000000;

using Tokens = std::span<const SatToken>;

// A position past the end gives the same empty answer as a token that is not a word, so callers
// can add offsets to an index without testing the list size.
std::optional<std::string_view> text_at(Tokens t, std::size_t i) {
    if (i >= t.size()) return std::nullopt;
    return token_word(t[i]);
}
bool text_is(Tokens t, std::size_t i, std::string_view word) { return text_at(t, i) == std::optional(word); }
std::optional<double> number_at(Tokens t, std::size_t i) {
    if (i >= t.size()) return std::nullopt;
    return t[i].as_float();
}
std::optional<std::int64_t> integer_at(Tokens t, std::size_t i) {
    if (i >= t.size()) return std::nullopt;
    return t[i].as_integer();
}
// A start at or past the end finds nothing, so callers may pass the index after the last token.
std::optional<std::size_t> find_word(Tokens t, std::size_t from, std::string_view word) {
    for (std::size_t i = from; i < t.size(); ++i)
        if (text_is(t, i, word)) return i;
    return std::nullopt;
}
std::optional<std::size_t> find_open_brace(Tokens t, std::size_t from) {
    for (std::size_t i = from; i < t.size(); ++i)
        if (is_open_brace(t[i])) return i;
    return std::nullopt;
}

// Each component falls back by itself: a record that ends after the first slot gives its own x
// with the y and z of the fallback.
Vector3 slots(const SatRecord& r, std::size_t first, Vector3 fallback) {
    return {r.token_float(first).value_or(fallback.x), r.token_float(first + 1).value_or(fallback.y),
            r.token_float(first + 2).value_or(fallback.z)};
}

// The character before the suffix must be a hyphen, so "a-bs3-curve" matches "bs3-curve" and
// "abs3-curve" does not. The size test comes first because the index of that character would wrap
// for a shorter name.
bool ends_with_kind(std::string_view name, std::string_view kind) {
    return name == kind ||
           (name.size() > kind.size() && name.ends_with(kind) && name[name.size() - kind.size() - 1] == '-');
}

// Reads `pairs` (value, multiplicity) pairs from i; a multiplicity below 1
// appends nothing, a negative one fails where `nonnegative` is asked.
// Returns the index after the pairs.
std::optional<std::size_t> read_knots(Tokens t, std::size_t i, std::int64_t pairs, std::vector<double>& knots,
                                      bool nonnegative) {
    // The pairs 0 4 1 4 become the knots 0 0 0 0 1 1 1 1. A pair count larger than the data fails
    // when the tokens run out; a count below 1 reads nothing and returns i unchanged.
    for (std::int64_t p = 0; p < pairs; ++p) {
        auto value = number_at(t, i);
        auto mult = integer_at(t, i + 1);
        if (!value || !mult || (nonnegative && *mult < 0)) return std::nullopt;
        if (*mult > 0) {
            // Each earlier insert passed this same test, so knots.size() is at most kMaxKnots and
            // the unsigned subtraction does not wrap.
            if (static_cast<std::uint64_t>(*mult) > kMaxKnots - knots.size()) return std::nullopt;
            knots.insert(knots.end(), static_cast<std::size_t>(*mult), *value);
        }
        i += 2;
    }
    return i;
}

// Needs at least one knot. The end values are copied first because the insert moves the elements.
// The knots 0 0 0 1 1 1 become 0 0 0 0 1 1 1 1.
void add_end_knots(std::vector<double>& knots) {
    const double first = knots.front(), last = knots.back();
    knots.insert(knots.begin(), first);
    knots.push_back(last);
}

// Reads a fourth value from v only when rational, so the last point of non-rational data may end
// right at its z.
HomogeneousPoint homogeneous(const double* v, bool rational) {
    if (rational) return {v[0], v[1], v[2], v[3]};
    return {v[0], v[1], v[2], 1.0};
}

bool is_number(const SatToken& t) { return t.as_float().has_value(); }
bool all_finite(const std::array<double, 4>& r) {
    return std::all_of(r.begin(), r.end(), [](double x) { return std::isfinite(x); });
}
bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Two interval ends, each the word "I" or a word and a number; returns the
// index after them.
std::optional<std::size_t> skip_interval(Tokens t, std::size_t i) {
    // The tokens "F 0 I" take three places, so the answer is i + 3.
    for (int end = 0; end < 2; ++end) {
        auto w = text_at(t, i);
        if (!w) return std::nullopt;
        if (*w == "I") {
            i += 1;
        } else {
            if (!number_at(t, i + 1)) return std::nullopt;
            i += 2;
        }
    }
    return i;
}

std::optional<Vector3> three_numbers(Tokens t, std::size_t i) {
    auto x = number_at(t, i), y = number_at(t, i + 1), z = number_at(t, i + 2);
    if (!x || !y || !z) return std::nullopt;
    return Vector3{*x, *y, *z};
}

// The range words: four times a word (not a number) and a number.
std::optional<std::array<double, 4>> ranges(Tokens t, std::size_t i) {
    // The values come from i + 1, i + 3, i + 5 and i + 7. Asking for a non-number before each one
    // rejects a list that is shifted by one place. Callers sweep v from r[2] to r[3].
    std::array<double, 4> r{};
    for (std::size_t k = 0; k < 4; ++k) {
        if (i + 2 * k >= t.size() || is_number(t[i + 2 * k])) return std::nullopt;
        auto v = number_at(t, i + 2 * k + 1);
        if (!v) return std::nullopt;
        r[k] = *v;
    }
    return r;
}

// A surface swept from a profile curve along a straight line: u follows
// the profile, v is linear from v0 to v1 with the point at v moved by
// offset(v), scaled by the point's weight.
template <typename Offset>
SatBSplineSurface swept(const SatBSplineCurve& profile, double v0, double v1, bool closed, Offset offset) {
    SatBSplineSurface s;
    s.u_degree = profile.degree;
    s.v_degree = 1;
    s.u_knots = profile.knots;
    // Four knots at degree 1 give 4 - 1 - 1 = 2 rows of control points, one for each end of the
    // line.
    s.v_knots = {v0, v0, v1, v1};
    s.u_count = profile.control_points.size();
    s.v_count = 2;
    s.closure_words[0] = closed ? "closed" : "open";
    s.closure_words[1] = "open";
    // The whole row for v0 goes in before the row for v1, which keeps u fastest. The point (1, 0,
    // 0, 0.5) stands for x = 2; an x offset of 4 makes it (3, 0, 0, 0.5), which stands for x = 6.
    for (double v : {v0, v1}) {
        const Vector3 d = offset(v);
        for (const HomogeneousPoint& p : profile.control_points)
            s.control_points.push_back({p[0] + d.x * p[3], p[1] + d.y * p[3], p[2] + d.z * p[3], p[3]});
    }
    s.rational = std::any_of(profile.control_points.begin(), profile.control_points.end(),
                             [](const HomogeneousPoint& p) { return p[3] != 1.0; });
    s.trailing_value = 0.0;
    return s;
}

// The first spline word decides. The token two places after it is the closure, either a word or an
// integer where nonzero means closed; a list without a spline word counts as open.
bool profile_closed(Tokens profile) {
    for (std::size_t i = 0; i < profile.size(); ++i) {
        if (!text_is(profile, i, "nubs") && !text_is(profile, i, "nurbs")) continue;
        if (text_is(profile, i + 2, "closed") || text_is(profile, i + 2, "periodic")) return true;
        auto v = integer_at(profile, i + 2);
        return v && *v != 0;
    }
    return false;
}

// The index is tested before it is decremented, so an empty list ends the loop at once.
std::optional<std::size_t> last_spline_word(Tokens t) {
    for (std::size_t i = t.size(); i-- > 0;)
        if (text_is(t, i, "nubs") || text_is(t, i, "nurbs")) return i;
    return std::nullopt;
}

// The opening and closing brace of the block after a definition word.
std::optional<std::pair<std::size_t, std::size_t>> block_after(Tokens t, std::string_view word) {
    // The brace need not follow the word directly. The returned indices count tokens of t, so they
    // do not fit a copy whose coordinates have been split.
    auto name = find_word(t, 0, word);
    if (!name) return std::nullopt;
    auto open = find_open_brace(t, *name + 1);
    if (!open) return std::nullopt;
    auto close = block_close(t, *open);
    if (!close) return std::nullopt;
    return std::pair{*open, *close};
}

std::optional<SatBSplineSurface> exact_extrusion(const SatDocument& doc, Tokens s) {
    auto block = block_after(s, "cyl_spl_sur");
    if (!block) return std::nullopt;
    // The block may hold the profile itself or refer to a definition elsewhere in the document.
    // Such a definition can still have whole coordinate tokens, so it is split here although s
    // already was.
    auto definition = subtype_definition(doc, s, block->first);
    if (!definition) return std::nullopt;
    const std::vector<SatToken> profile_tokens = scalar_tokens(*definition);
    auto profile = decode_bspline_curve(profile_tokens);
    if (!profile) return std::nullopt;
    const bool closed = profile_closed(profile_tokens);

    auto i = skip_interval(s, block->second + 1);
    if (!i) return std::nullopt;
    auto d = three_numbers(s, *i);
    // From *i the layout is three numbers of direction, three more that must be present but are
    // not used, the integer 2, and then the ranges at *i + 7.
    if (!d || !three_numbers(s, *i + 3) || integer_at(s, *i + 6) != std::optional<std::int64_t>(2)) return std::nullopt;
    auto r = ranges(s, *i + 7);
    // The v range must rise, as its ends become the v knots. NaN and infinity are turned away
    // before they can reach the control points.
    if (!r || !finite(*d) || !all_finite(*r) || !((*r)[2] < (*r)[3])) return std::nullopt;
    const Vector3 dir = *d;
    return swept(*profile, (*r)[2], (*r)[3], closed, [&](double v) { return dir * v; });
}

std::optional<SatBSplineSurface> exact_linear_sum(Tokens s) {
    auto name = find_word(s, 0, "sum_spl_sur");
    if (!name) return std::nullopt;
    auto curve = find_word(s, *name + 1, "intcurve");
    if (!curve) return std::nullopt;
    auto open = find_open_brace(s, *curve + 1);
    if (!open) return std::nullopt;
    auto close = block_close(s, *open);
    if (!close) return std::nullopt;
    // The span leaves out both braces, so the curve decoder sees just the content of the block.
    auto profile = decode_bspline_curve(s.subspan(*open + 1, *close - *open - 1));
    if (!profile) return std::nullopt;
    auto j = find_word(s, *close + 1, "straight");
    if (!j) return std::nullopt;
    auto a = three_numbers(s, *j + 1), d = three_numbers(s, *j + 4);
    // After "straight" come a point at + 1, a direction at + 4, two tokens that are not numbers at
    // + 7 and + 8, an origin at + 9, the integer 2 at + 12 and the ranges at + 13. The size test
    // must precede the two direct index reads.
    if (!a || !d || *j + 8 >= s.size() || is_number(s[*j + 7]) || is_number(s[*j + 8])) return std::nullopt;
    auto o = three_numbers(s, *j + 9);
    if (!o || integer_at(s, *j + 12) != std::optional<std::int64_t>(2)) return std::nullopt;
    auto r = ranges(s, *j + 13);
    if (!r || !all_finite(*r) || !finite(*a) || !finite(*d) || !finite(*o) || !((*r)[0] < (*r)[1]) ||
        !((*r)[2] < (*r)[3]))
        return std::nullopt;
    const Vector3 at = *a, dir = *d, origin = *o;
    // The surface is profile(u) + line(v) - origin. With the line point and the origin both (0, 0,
    // 5) and direction (0, 0, 1), v = 2 moves the profile by (0, 0, 2).
    return swept(*profile, (*r)[2], (*r)[3], false, [&](double v) { return at + dir * v - origin; });
}

}  // namespace

// These slots count numbers rather than tokens: a coordinate token fills one slot per component,
// so split and whole coordinates are read with the same numbers.
Vector3 SatTorusSurface::center() const { return slots(record, 1, {0, 0, 0}); }
Vector3 SatTorusSurface::normal() const { return slots(record, 4, {0, 0, 1}); }
Vector3 SatTorusSurface::u_direction() const { return slots(record, 9, {1, 0, 0}); }
Vector3 SatConeSurface::major_axis() const { return slots(record, 7, {1, 0, 0}); }
Vector3 SatSphereSurface::u_direction() const { return slots(record, 5, {1, 0, 0}); }
Vector3 SatSphereSurface::pole() const { return slots(record, 8, {0, 0, 1}); }

// The view holds a reference, so the record must outlive it; the same goes for SatSplineSurface.
std::optional<SatIntCurve> SatIntCurve::from_record(const SatRecord& record) {
    for (std::string_view kind : {"bs3-curve", "intcurve-curve", "exactcur-curve"})
        if (ends_with_kind(record.name, kind)) return SatIntCurve{record};
    return std::nullopt;
}

std::optional<SatBSplineCurve> SatIntCurve::bspline_in(const SatDocument& doc) const {
    if (auto c = decode_bspline_curve(record.tokens)) return c;
    // One step of reference is followed. A definition that itself just refers to another one gives
    // no curve.
    if (auto n = subtype_reference(record.tokens))
        if (auto sub = doc.subtype_tokens(static_cast<std::size_t>(*n))) return decode_bspline_curve(*sub);
    return std::nullopt;
}

std::optional<SatSplineSurface> SatSplineSurface::from_record(const SatRecord& record) {
    if (ends_with_kind(record.name, "spline-surface")) return SatSplineSurface{record, Kind::Spline};
    if (ends_with_kind(record.name, "meshsurf-surface")) return SatSplineSurface{record, Kind::Mesh};
    if (ends_with_kind(record.name, "bs3-surface")) return SatSplineSurface{record, Kind::Bs3};
    return std::nullopt;
}

// Positions shift: a three-component token takes three places in the result, so an index found in
// one list is not valid in the other.
std::vector<SatToken> scalar_tokens(std::span<const SatToken> tokens) {
    std::vector<SatToken> out;
    out.reserve(tokens.size());
    for (const SatToken& t : tokens) {
        if (auto c = t.coordinate_components()) {
            out.push_back(SatToken::float_value(c->x));
            out.push_back(SatToken::float_value(c->y));
            if (c->count == 3) out.push_back(SatToken::float_value(c->z));
        } else {
            out.push_back(t);
        }
    }
    return out;
}

std::optional<SatBSplineCurve> decode_bspline_curve(std::span<const SatToken> t) {
    static constexpr std::string_view kWords[] = {"nubs",  "nurbs",  "cone",   "plane",
                                                  "torus", "spline", "sphere", "null_surface"};
    std::optional<std::size_t> k;
    // A surface word met before "nubs" or "nurbs" ends the search with no curve, so spline data
    // that follows, say, "plane" is not taken for this one.
    for (std::size_t i = 0; i < t.size() && !k; ++i) {
        auto w = token_word(t[i]);
        if (w && std::find(std::begin(kWords), std::end(kWords), *w) != std::end(kWords)) k = i;
    }
    if (!k) return std::nullopt;
    const std::string_view word = *token_word(t[*k]);
    if (word != "nubs" && word != "nurbs") return std::nullopt;
    const bool rational = word == "nurbs";
    auto degree = integer_at(t, *k + 1);
    // The closure token at *k + 2 is passed over here; profile_closed reads it when a sweep needs
    // it.
    auto pairs = integer_at(t, *k + 3);
    if (!degree || !pairs || *degree < 0 || *degree > INT32_MAX) return std::nullopt;
    SatBSplineCurve c;
    c.degree = static_cast<std::uint32_t>(*degree);
    auto i = read_knots(t, *k + 4, *pairs, c.knots, false);
    // At least degree + 1 knots are required so that the unsigned point count below cannot wrap.
    if (!i || c.knots.size() < 2 || c.knots.size() < std::size_t{c.degree} + 1) return std::nullopt;
    std::size_t numbers = 0;
    while (*i + numbers < t.size() && is_number(t[*i + numbers])) ++numbers;
    const std::size_t dim = rational ? 4 : 3;
    std::size_t n = c.knots.size() - c.degree - 1;
    // Data that leaves out the end knots holds two points more than its
    // knots imply.
    if (numbers / dim >= n + 2) {
        // A cubic with the knots 0 0 0 1 1 1 implies 6 - 3 - 1 = 2 points. If 12 numbers follow,
        // they make 4 points, so the knots grow to 8 and n to 4.
        add_end_knots(c.knots);
        n += 2;
    }
    // Keeps the reads below within the run of numbers counted above. Numbers left over after the
    // points are ignored.
    if (n <= c.degree || n > numbers / dim) return std::nullopt;
    double v[4];
    for (std::size_t p = 0; p < n; ++p) {
        for (std::size_t d = 0; d < dim; ++d) v[d] = *t[*i + p * dim + d].as_float();
        c.control_points.push_back(homogeneous(v, rational));
    }
    return c;
}

std::optional<SatBSplineSurface> decode_bspline_surface(std::span<const SatToken> t) {
    // The last spline word is used because earlier ones may belong to curves nested in the
    // definition.
    auto k = last_spline_word(t);
    if (!k) return std::nullopt;
    SatBSplineSurface s;
    s.rational = text_is(t, *k, "nurbs");
    auto du = integer_at(t, *k + 1), dv = integer_at(t, *k + 2);
    if (!du || !dv || *du < 0 || *dv < 0 || *du > INT32_MAX || *dv > INT32_MAX) return std::nullopt;
    s.u_degree = static_cast<std::uint32_t>(*du);
    s.v_degree = static_cast<std::uint32_t>(*dv);
    std::size_t at = *k + 3;
    if (s.rational) {
        auto w = text_at(t, at);
        // This word is optional; when it is there, what follows sits one place later.
        if (w && (*w == "u" || *w == "v" || *w == "both" || *w == "none")) at = *k + 4;
    }
    // A missing word or a number leaves its entry empty and does not fail the decode.
    for (std::size_t w = 0; w < 4; ++w)
        if (auto text = text_at(t, at + w)) s.closure_words[w] = std::string(*text);
    auto u_pairs = integer_at(t, at + 4), v_pairs = integer_at(t, at + 5);
    if (!u_pairs || !v_pairs || *u_pairs < 0 || *v_pairs < 0) return std::nullopt;
    auto after_u = read_knots(t, at + 6, *u_pairs, s.u_knots, true);
    if (!after_u) return std::nullopt;
    auto after_v = read_knots(t, *after_u, *v_pairs, s.v_knots, true);
    if (!after_v || s.u_knots.size() < 2 || s.v_knots.size() < 2) return std::nullopt;

    std::vector<double> values;
    // Reading stops at the brace that ends the block, so numbers behind it are not counted. Tokens
    // without a numeric value are passed over.
    for (std::size_t i = *after_v; i < t.size() && !is_close_brace(t[i]); ++i) {
        if (auto c = t[i].coordinate_components()) {
            values.push_back(c->x);
            values.push_back(c->y);
            if (c->count == 3) values.push_back(c->z);
        } else if (auto v = t[i].as_float()) {
            values.push_back(*v);
        }
    }
    const std::uint64_t dim = s.rational ? 4 : 3;
    const std::uint64_t ku = s.u_knots.size(), kv = s.v_knots.size();
    // Guards the unsigned subtractions on the next line.
    if (!(s.u_degree < ku) || !(s.v_degree < kv)) return std::nullopt;
    const std::uint64_t nu = ku - s.u_degree - 1, nv = kv - s.v_degree - 1;
    const std::uint64_t total = values.size();
    // The counts the knots imply, or two more in a direction whose end
    // knots the data leaves out: the one that uses the values best.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> chosen;
    std::uint64_t best = 0;
    // Bicubic data with the knots 0 0 0 1 1 1 both ways gives nu = nv = 2. With 49 values, just 4
    // by 4 passes: it has more points than the degree and needs 48, leaving 1.
    for (auto [a, b] : {std::pair{nu, nv}, std::pair{nu, nv + 2}, std::pair{nu + 2, nv}, std::pair{nu + 2, nv + 2}}) {
        std::uint64_t ab = 0, need = 0;
        if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, dim, &need)) return std::nullopt;
        if (!(a > s.u_degree && b > s.v_degree && need <= total)) continue;
        // The strict comparison keeps the earlier candidate on a tie, so stored knots win over
        // added ones.
        if (!chosen || total - need < best) {
            chosen = {a, b};
            best = total - need;
        }
    }
    if (!chosen) return std::nullopt;
    // Knots and counts must change together to keep count = knots - degree - 1.
    if (chosen->first == nu + 2) add_end_knots(s.u_knots);
    if (chosen->second == nv + 2) add_end_knots(s.v_knots);
    s.u_count = chosen->first;
    s.v_count = chosen->second;
    const std::uint64_t points = s.u_count * s.v_count;
    for (std::uint64_t p = 0; p < points; ++p) s.control_points.push_back(homogeneous(&values[p * dim], s.rational));
    // The first value behind the points is kept; if the points use up the values, trailing_value
    // stays empty.
    if (points * dim < total) s.trailing_value = values[points * dim];
    return s;
}

std::optional<SatBSplineSurface> decode_spline_definition(const SatDocument& doc, std::span<const SatToken> t) {
    std::optional<std::string_view> first;
    for (std::size_t i = 0; i < t.size(); ++i) {
        auto w = token_word(t[i]);
        const bool skipped = !w || *w == "{" || *w == "forward" || *w == "reversed" || *w == "forward_v" ||
                             *w == "reversed_v";
        // The last token is taken even if it is one of the skipped words, or no word at all; it
        // then matches neither name below.
        if (skipped && i + 1 < t.size()) continue;
        first = w;
        break;
    }
    if (first == std::optional<std::string_view>("sum_spl_sur")) {
        if (auto exact = exact_linear_sum(scalar_tokens(t))) return exact;
        return decode_bspline_surface(t);
    }
    if (first == std::optional<std::string_view>("cyl_spl_sur")) {
        if (auto exact = exact_extrusion(doc, scalar_tokens(t))) return exact;
        // The approximation stored after the exact definition.
        auto block = block_after(t, "cyl_spl_sur");
        auto spline = last_spline_word(t);
        // A spline word inside the block belongs to the profile curve, so reading it as a surface
        // would be wrong; it must lie behind the closing brace.
        if (block && spline && *spline > block->second) return decode_bspline_surface(t);
        return std::nullopt;
    }
    return decode_bspline_surface(t);
}

}  // namespace plotwerk::acis
