/*
 * Turns a SatDocument into one SAB byte stream. SabWriter::write settles which document to write,
 * emits the magic text and header, passes the records in order to write_record, and closes with a
 * fixed run of name parts. write_record works on a copy of the tokens: it first retypes those
 * whose meaning depends on the record, then appends them to Out, the buffer shared by the whole
 * run. Retyping has to come first because write_token sees one token at a time and picks the tag
 * from its kind and text alone. A record name part over 255 bytes ends the run with an error
 * instead of bytes.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "plotwerk/entities/acis/sab.hpp"

namespace plotwerk::acis {

namespace {

using Kind = SatToken::Kind;

// Append-only output buffer. u8, le, i32 and raw write bare bytes, while tagged_double, string and
// enumeration put the tag byte in front themselves, so a caller must not add one.
struct Out {
    std::vector<std::uint8_t> bytes;
    void u8(std::uint8_t v) { bytes.push_back(v); }
    template <typename T>
    void le(T v) {
        std::uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        // The stream is little-endian on every host, so only a big-endian machine has to turn the
        // bytes round.
        if constexpr (std::endian::native == std::endian::big) std::reverse(std::begin(b), std::end(b));
        bytes.insert(bytes.end(), std::begin(b), std::end(b));
    }
    void raw(std::string_view s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    void tagged_double(double v) {
        u8(6);
        le(v);
    }
    // Goes through unsigned types to keep the low 32 bits with the sign pattern intact: -1 comes
    // out as FF FF FF FF.
    void i32(std::int64_t v) { le(static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)))); }
    // The tag tells the reader how wide the length field is: 7 for one byte, 8 for two, 9 for
    // four. A text of 255 bytes starts 07 FF, one of 256 bytes starts 08 00 01.
    void string(std::string_view s) {
        if (s.size() < 256) {
            u8(7);
            u8(static_cast<std::uint8_t>(s.size()));
        } else if (s.size() < 65536) {
            u8(8);
            le(static_cast<std::uint16_t>(s.size()));
        } else {
            u8(9);
            le(static_cast<std::uint32_t>(std::min<std::size_t>(s.size(), UINT32_MAX)));
            // The text is cut to the same limit as the length just written, so the prefix and the
            // bytes that follow agree.
            s = s.substr(0, std::min<std::size_t>(s.size(), UINT32_MAX));
        }
        raw(s);
    }
    void enumeration(std::int32_t v) {
        u8(21);
        le(v);
    }
};

// Adds Str tokens to what token_word yields, for the places where a role word counts whichever way
// it was given.
std::optional<std::string_view> text_of(const SatToken& t) {
    if (t.kind == Kind::Str) return std::string_view(t.text);
    return token_word(t);
}

bool number_token(const SatToken& t) { return t.kind == Kind::Integer || t.kind == Kind::Float; }

// Writes one token by its kind. as_double affects Integer alone: with it, 5 becomes tag 6 and
// eight bytes, without it tag 4 and four bytes. Words that no case settles fall out of the switch
// to the boolean test and, failing that, become a tagged string.
void write_token(Out& o, const SatToken& t, bool as_double) {
    switch (t.kind) {
    case Kind::Pointer: o.u8(12); o.i32(t.integer); return;
    case Kind::Integer:
        if (as_double) o.tagged_double(static_cast<double>(t.integer));
        else {
            o.u8(4);
            o.i32(t.integer);
        }
        return;
    case Kind::Float: o.tagged_double(t.number); return;
    case Kind::Position:
        o.u8(19);
        o.le(t.position.x);
        o.le(t.position.y);
        o.le(t.position.z);
        return;
    case Kind::True: o.u8(11); return;
    case Kind::False: o.u8(10); return;
    case Kind::Terminator: o.u8(17); return;
    // Already binary: the tag and payload are copied through unchanged.
    case Kind::Sab:
        o.u8(t.tag);
        o.bytes.insert(o.bytes.end(), t.bytes.begin(), t.bytes.end());
        return;
    case Kind::Ident:
        if (t.text == "{") return o.u8(15);
        if (t.text == "}") return o.u8(16);
        break;
    case Kind::Str: break;
    case Kind::Keyword:
        // These enumeration words are matched for Keyword tokens only. The same word as an Ident
        // would get past this case and end as a string, which is why retype_spline_tokens makes
        // keywords first.
        if (t.text == "full" || t.text == "open" || t.text == "none" || t.text == "UNEXTENDED") return o.enumeration(0);
        if (t.text == "closed") return o.enumeration(1);
        if (t.text == "periodic") return o.enumeration(2);
        break;
    }
    // This is the general reading of role words, where "in" is true and "out" false. Faces and
    // wires need the opposite for these two, so write_record replaces them with True or False
    // tokens before they get here.
    if (auto b = SabWriter::string_to_boolean(t.text)) return o.u8(*b ? 11 : 10);
    o.string(t.text);
}

// Point and Direction hold the very tag bytes that write_record emits for a triple, so their
// values are part of the output format. Scalar is never written as a tag.
enum Slot : std::uint8_t { Scalar = 0, Point = 19, Direction = 20 };

// Gives the order in which a record's bare numbers are grouped. A torus-surface takes 3 + 3 + 1 +
// 1 + 3 = 11 numbers: a point, a direction, two scalars and a last direction. An empty result
// turns grouping off, and tokens after the last slot are written singly.
std::vector<Slot> schema_of(std::string_view name) {
    if (name == "point") return {Point};
    if (name == "cone-surface" || name == "plane-surface" || name == "ellipse-curve") return {Point, Direction, Direction};
    if (name == "torus-surface") return {Point, Direction, Scalar, Scalar, Direction};
    if (name == "straight-curve") return {Point, Direction};
    if (name == "sphere-surface") return {Point, Scalar, Direction, Direction};
    return {};
}

// Records whose integers outside braces are written as doubles, so a parameter given as "0" keeps
// the type it would have as "0.0".
bool as_double_record(std::string_view name) {
    for (std::string_view n : {"point", "edge", "tedge-edge", "tcoedge-coedge", "cone-surface", "plane-surface",
                               "torus-surface", "sphere-surface", "ellipse-curve", "straight-curve"})
        if (name == n) return true;
    return false;
}

bool ends_with_cur(std::string_view s) { return s.size() >= 3 && s.ends_with("cur"); }

// The integers found to be doubles become doubles, the words found to be
// enumeration values keywords.
void retype_spline_tokens(std::vector<SatToken>& t, const std::vector<bool>& doubles, const std::vector<bool>& enums) {
    // doubles and enums run parallel to t and must have at least its length. A mark only takes
    // effect on the matching kind, so marking a Float, a pointer or a brace changes nothing.
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (doubles[i] && t[i].kind == Kind::Integer) t[i] = SatToken::float_value(static_cast<double>(t[i].integer));
        if (enums[i] && t[i].kind == Kind::Ident) {
            const std::string& s = t[i].text;
            if (s == "full" || s == "open" || s == "none" || s == "closed" || s == "periodic" || s == "UNEXTENDED")
                t[i] = SatToken::keyword(s);
        }
    }
}

// Which integers of a spline record are doubles and which words are
// enumeration values, found from the spline headers and subtype heads.
void analyse_spline(std::string_view name, std::vector<SatToken>& t) {
    const std::size_t n = t.size();
    std::vector<bool> doubles(n, false), enums(n, false);
    // One entry for each open brace. head is the word right after the brace, if there is one. mark
    // is the index just after the latest nullbs or two-dimensional curve in that subtype, where
    // the closing brace will look for discontinuity lists.
    struct Open {
        std::optional<std::string> head;
        std::optional<std::size_t> mark;
    };
    std::vector<Open> stack;
    auto text = [&](std::size_t i) -> std::optional<std::string_view> {
        if (i >= n) return std::nullopt;
        return token_word(t[i]);
    };
    // The view points into the top stack entry, so it is good only until the next push or pop. The
    // scan fetches it anew for each token.
    auto top_head = [&]() -> std::optional<std::string_view> {
        if (stack.empty() || !stack.back().head) return std::nullopt;
        return std::string_view(*stack.back().head);
    };
    auto add_all = [&](const std::vector<std::size_t>& positions) {
        for (std::size_t p : positions) doubles[p] = true;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const auto w = text(i);
        const auto head = top_head();
        if (w == "{") {
            auto h = text(i + 1);
            stack.push_back({h ? std::optional<std::string>(std::string(*h)) : std::nullopt, std::nullopt});
            continue;
        }
        if (w == "}") {
            if (!stack.empty()) {
                const Open& top = stack.back();
                // Only at the closing brace is the mark known to be the last one. Two logical
                // tokens must stand there, with three counted lists after them; if anything does
                // not fit, no list value is marked.
                if (top.head && ends_with_cur(*top.head) && top.mark && *top.mark + 1 < n &&
                    SabWriter::is_logical(t[*top.mark]) && SabWriter::is_logical(t[*top.mark + 1]))
                    if (auto d = SabWriter::discontinuity_doubles(t, *top.mark + 2, 3)) add_all(*d);
                stack.pop_back();
            }
            continue;
        }
        // nullbs stands in place of a curve and has no body, so the mark is simply the next token.
        if (w == "nullbs" && head && ends_with_cur(*head)) {
            stack.back().mark = i + 1;
            continue;
        }
        // The words before the header and the enclosing head decide what follows: a curve or a
        // surface, with two or three coordinates per control point. fit adds one more number after
        // the points.
        if (w == "nubs" || w == "nurbs") {
            const std::size_t s = i;
            const auto tw = s >= 1 ? text(s - 1) : std::nullopt;
            const auto uw = s >= 2 ? text(s - 2) : std::nullopt;
            enum { None, Curve, Surface } kind = None;
            std::size_t dim = 0;
            bool fit = false;
            if (head && ends_with_cur(*head)) {
                kind = Curve;
                fit = tw == "full";
                dim = fit ? 3 : 2;
            } else if (tw == "full" && uw == "exactcur") {
                kind = Curve, dim = 3, fit = true;
            } else if (tw == "full" && (head == "offsur" || uw == "exactsur")) {
                kind = Surface, dim = 3, fit = true;
            } else if (tw == "exppc") {
                kind = Curve, dim = 2, fit = true;
            }
            // Without a known setting the layout cannot be told, so the header is passed over and
            // its numbers keep their types.
            if (kind == None) continue;
            // nurbs adds one number to each control point for its weight, and in a surface header
            // one extra token that shifts the later fields by one.
            const std::size_t r = w == "nurbs" ? 1 : 0;
            // Positions gather here and reach doubles only once the whole block has been read, so
            // a header that fails halfway leaves no marks.
            std::vector<std::size_t> added;
            auto non_negative = [&](std::size_t p) -> std::optional<std::uint64_t> {
                if (p >= n) return std::nullopt;
                auto v = t[p].as_integer();
                if (!v || *v < 0) return std::nullopt;
                return static_cast<std::uint64_t>(*v);
            };
            // Reads count knot pairs from p; gives the control point count.
            auto knots = [&](std::size_t& p, std::uint64_t count, std::uint64_t degree) -> std::optional<std::uint64_t> {
                // Each knot takes two tokens, a value and a multiplicity. Testing against half of
                // what is left keeps t[p] and t[p + 1] within the record and, with the limit on
                // each multiplicity, keeps sum from overflowing.
                if (count < 2 || p > n || count > (n - p) / 2) return std::nullopt;
                std::uint64_t sum = 0;
                for (std::uint64_t k = 0; k < count; ++k, p += 2) {
                    if (!t[p].as_float()) return std::nullopt;
                    auto m = non_negative(p + 1);
                    if (!m || *m > (1u << 30)) return std::nullopt;
                    added.push_back(p);
                    sum += *m;
                }
                // Checked before the unsigned subtraction, which would otherwise wrap. With degree
                // 3 and two knots of multiplicity 3, sum is 6 and the result is 6 + 1 - 3 = 4
                // points.
                if (sum + 1 < degree) return std::nullopt;
                return sum + 1 - degree;
            };
            std::optional<std::uint64_t> points;
            std::size_t p = 0;
            // A curve header runs degree, form, knot count, then the knot pairs, which is why the
            // pairs start at s + 4.
            if (kind == Curve) {
                auto degree = non_negative(s + 1);
                auto count = non_negative(s + 3);
                p = s + 4;
                if (degree && count) points = knots(p, *count, *degree);
            } else {
                // A surface has two degrees, four enumeration words and two knot counts. The first
                // knot is at s + 9 for nubs and s + 10 for nurbs. knots moves p forward, so the
                // second call starts where the first stopped.
                auto du = non_negative(s + 1), dv = non_negative(s + 2);
                auto cu = non_negative(s + r + 7), cv = non_negative(s + r + 8);
                p = s + r + 9;
                if (du && dv && cu && cv) {
                    auto pu = knots(p, *cu, *du);
                    auto pv = pu ? knots(p, *cv, *dv) : std::nullopt;
                    // Keeps the product within 32 bits, so the multiplication for values below
                    // cannot overflow.
                    if (pu && pv && (*pu == 0 || *pv <= UINT32_MAX / std::max<std::uint64_t>(*pu, 1)))
                        points = *pu * *pv;
                }
            }
            if (!points) continue;
            // Four points of a three-dimensional fit curve give 4 * 3 + 1 = 13 numbers for nubs
            // and 4 * 4 + 1 = 17 for nurbs.
            const std::uint64_t values = *points * (dim + r) + (fit ? 1 : 0);
            if (values > n - std::min(p, n)) continue;
            bool ok = true;
            for (std::uint64_t k = 0; k < values && ok; ++k) {
                if (!t[p + k].as_float()) ok = false;
                else added.push_back(p + static_cast<std::size_t>(k));
            }
            if (!ok) continue;
            add_all(added);
            const std::size_t after = p + static_cast<std::size_t>(values);
            // A surface is followed directly by six discontinuity lists, which can be read now. A
            // two-dimensional curve only leaves a mark, since a later curve in the same subtype
            // may replace it.
            if (kind == Surface) {
                if (auto d = SabWriter::discontinuity_doubles(t, after, 6)) add_all(*d);
            } else if (!fit && !stack.empty()) {
                stack.back().mark = after;
            }
            // tw can be "full" only when a token precedes the header, so s - 1 is a valid index.
            if (tw == "full") enums[s - 1] = true;
            if (kind == Surface) {
                for (std::size_t k = s + r + 3; k <= s + r + 6 && k < n; ++k) enums[k] = true;
            } else if (s + 2 < n) {
                enums[s + 2] = true;
            }
            continue;
        }
        // The token after a false flag is taken as a number of type double, outside braces or in
        // the subtypes named here: "F 5" makes the 5 a double. Other subtypes keep their integer.
        const bool is_false = t[i].kind == Kind::False || w == "F";
        if (is_false && i + 1 < n) {
            if (stack.empty() || (head && (*head == "exppc" || *head == "offsur" || *head == "exactsur" ||
                                           ends_with_cur(*head))))
                doubles[i + 1] = true;
        }
        if (w == "UNEXTENDED" && !stack.empty()) enums[i] = true;
        // Elementary surface named inside a subtype. In a pcurve everything up to the closing
        // brace is marked. In an intcurve-curve the run ends at the next brace or geometry word,
        // which starts data with its own layout.
        if (w && (*w == "cone" || *w == "sphere" || *w == "plane" || *w == "torus") && head) {
            if (name == "pcurve" && *head == "exppc") {
                for (std::size_t j = i + 1; j < n && text(j) != "}"; ++j) doubles[j] = true;
            } else if (name == "intcurve-curve" && ends_with_cur(*head)) {
                static constexpr std::string_view stops[] = {"{",      "}",     "cone",  "nubs",  "sphere",
                                                             "spline", "nullbs", "plane", "torus", "nurbs"};
                for (std::size_t j = i + 1; j < n; ++j) {
                    auto tj = text(j);
                    if (tj && std::find(std::begin(stops), std::end(stops), *tj) != std::end(stops)) break;
                    doubles[j] = true;
                }
            }
        }
    }
    // The last two tokens of a pcurve are doubles whatever stands before them.
    if (name == "pcurve" && n >= 2) doubles[n - 1] = doubles[n - 2] = true;
    retype_spline_tokens(t, doubles, enums);
}

// Settles the last three role tokens of a face. Earlier ones are not touched, and True or False
// tokens count as roles so that the words beside them keep their place. "forward double out"
// becomes true, false, true, while the general reading in write_token would make the final "out"
// false.
void face_roles(std::vector<SatToken>& t) {
    std::vector<std::size_t> roles;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Kind::True || t[i].kind == Kind::False) {
            roles.push_back(i);
            continue;
        }
        if (auto w = text_of(t[i]))
            for (std::string_view r : {"in", "out", "single", "double", "forward", "reversed"})
                if (*w == r) {
                    roles.push_back(i);
                    break;
                }
    }
    const std::size_t k = std::min<std::size_t>(3, roles.size());
    static constexpr std::string_view yes[] = {"forward", "single", "out"};
    static constexpr std::string_view no[] = {"reversed", "double", "in"};
    for (std::size_t j = 0; j < k; ++j) {
        // The j-th of the chosen tokens is matched with the j-th word pair. A word that does not
        // belong to its pair stays as it is and is left to write_token.
        SatToken& tok = t[roles[roles.size() - k + j]];
        if (tok.kind == Kind::True || tok.kind == Kind::False) continue;
        const std::string_view w = *text_of(tok);
        if (w == yes[j]) tok = SatToken::truth();
        else if (w == no[j]) tok = SatToken::falsity();
    }
}

// Splits the name at its dashes. Parts with another one to follow get tag 14 and the last gets 13:
// "cone-surface" becomes 14, 4, "cone", 13, 7, "surface". The length field is one byte, hence the
// limit of 255. An empty name still yields one part of length zero.
std::expected<void, SabWriteError> write_name(Out& o, std::string_view name) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t dash = name.find('-', start);
        const std::string_view part = name.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
        if (part.size() > 255)
            return std::unexpected(SabWriteError{fmt::format("ACIS record name part of {} bytes", part.size())});
        o.u8(dash == std::string_view::npos ? 13 : 14);
        o.u8(static_cast<std::uint8_t>(part.size()));
        o.raw(part);
        if (dash == std::string_view::npos) return {};
        start = dash + 1;
    }
}

// Writes the name, the attribute pointer, the id, the tokens and the end tag 17, in that order. On
// a name error Out may already hold earlier parts, so the buffer must be dropped, as write does.
std::expected<void, SabWriteError> write_record(Out& o, const SatRecord& r) {
    if (auto w = write_name(o, r.name); !w) return w;
    o.u8(12);
    o.i32(r.attribute);
    o.u8(4);
    o.i32(r.id);
    const bool has_sab = std::any_of(r.tokens.begin(), r.tokens.end(), [](const SatToken& t) { return t.kind == Kind::Sab; });
    // A transform is written as direction triples without individual number tags. Pointers are not
    // counted, so they cannot shift the triples. With 13 values, the first 12 make four triples
    // and the last follows as a tagged double. If the record holds Sab tokens it takes the general
    // path, which copies them unchanged.
    if (r.name == "transform" && !has_sab) {
        std::vector<const SatToken*> values;
        for (const SatToken& t : r.tokens)
            if (t.kind != Kind::Pointer) values.push_back(&t);
        const std::size_t groups = std::min<std::size_t>(values.size(), 12) / 3;
        for (std::size_t g = 0; g < groups; ++g) {
            o.u8(20);
            for (std::size_t k = 0; k < 3; ++k) o.le(values[g * 3 + k]->as_float().value_or(0.0));
        }
        if (values.size() > 12) o.tagged_double(values[12]->as_float().value_or(1.0));
        for (std::size_t i = 13; i < values.size(); ++i) write_token(o, *values[i], false);
        o.u8(17);
        return {};
    }
    // The record is const and the steps below retype tokens, so they work on a copy.
    std::vector<SatToken> tokens = r.tokens;
    const std::string_view last = r.last_segment();
    if (last == "face") {
        face_roles(tokens);
    } else if (last == "wire") {
        for (SatToken& t : tokens) {
            auto w = text_of(t);
            // A wire reads "in" as false and "out" as true, the reverse of string_to_boolean.
            if (w == "in") t = SatToken::falsity();
            else if (w == "out") t = SatToken::truth();
        }
    } else if (r.name == "pcurve" || r.name == "intcurve-curve" || r.name == "spline-surface") {
        analyse_spline(r.name, tokens);
    } else if (r.name == "eye_refinement") {
        // An integer right after one of these setting words is a double: "stol 1" is written as
        // 1.0. Integers after other words stay integers. The loop stops one short because it reads
        // the following token.
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
            const SatToken& t = tokens[i];
            if ((t.kind != Kind::Ident && t.kind != Kind::Str) || tokens[i + 1].kind != Kind::Integer) continue;
            for (std::string_view k : {"stol", "ntol", "dsil", "hmax", "gridar", "pixarea", "flatness"})
                if (t.text == k) {
                    tokens[i + 1] = SatToken::float_value(static_cast<double>(tokens[i + 1].integer));
                    break;
                }
        }
    }
    const bool as_double = as_double_record(r.name);
    std::vector<Slot> schema = schema_of(r.name);
    std::size_t slot = 0;
    std::int64_t depth = 0;
    // Slots come into use at the first bare number, so pointers and words ahead of it do not use
    // up a Scalar slot. If there is no number, first equals the token count and no grouping takes
    // place.
    const auto first_number = std::find_if(tokens.begin(), tokens.end(), number_token);
    const std::size_t first = static_cast<std::size_t>(first_number - tokens.begin());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const SatToken& t = tokens[i];
        const bool flag = depth == 0 && as_double;
        // Words inside braces are written as names with tag 13. Boolean words are kept out so that
        // write_token can give them their true or false tag, and enumeration words in spline
        // records are already Keywords by now.
        if (t.kind == Kind::Ident && depth >= 1 && t.text != "{" && t.text != "}" &&
            !SabWriter::string_to_boolean(t.text)) {
            // A surface named inside a subtype brings its own layout, so the schema is replaced
            // and counting starts again at slot 0 for the numbers that follow.
            if (t.text == "cone" || t.text == "plane") schema = {Point, Direction, Direction}, slot = 0;
            else if (t.text == "sphere") schema = schema_of("sphere-surface"), slot = 0;
            else if (t.text == "torus") schema = schema_of("torus-surface"), slot = 0;
            // Subtype words longer than a one-byte length go as tagged strings.
            if (t.text.size() < 256) {
                o.u8(13);
                o.u8(static_cast<std::uint8_t>(t.text.size()));
                o.raw(t.text);
            } else {
                o.string(t.text);
            }
        } else if (t.kind == Kind::Position) {
            write_token(o, t, flag);
            // A Position is a whole triple already, as is a Sab token with tag 19 or 20. Either
            // one fills a slot, so the numbers after it meet the right entry of the schema.
            ++slot;
        } else if (t.kind == Kind::Sab) {
            if (t.tag == 19 || t.tag == 20) ++slot;
            write_token(o, t, flag);
        } else if (first < tokens.size() && i >= first && slot < schema.size()) {
            // Three bare numbers in a row are needed to fill a Point or Direction slot. For a
            // plane-surface, "0 0 5 0 0 1" gives tag 19 with 0, 0, 5 and then tag 20 with 0, 0, 1.
            // Otherwise the token is written alone and the slot waits for a later triple.
            if (schema[slot] != Scalar && i + 2 < tokens.size() && number_token(t) && number_token(tokens[i + 1]) &&
                number_token(tokens[i + 2])) {
                o.u8(schema[slot]);
                for (std::size_t k = 0; k < 3; ++k) o.le(*tokens[i + k].as_float());
                ++slot;
                // The loop adds the third step itself.
                i += 2;
                continue;
            }
            write_token(o, t, flag);
            if (schema[slot] == Scalar) ++slot;
        } else {
            write_token(o, t, flag);
        }
        // Changed only after the token has been written, so an opening brace still counts as
        // outside and a closing one as inside. A surplus closing brace cannot take depth below
        // zero.
        if (is_open_brace(t)) ++depth;
        else if (is_close_brace(t) && depth > 0) --depth;
    }
    o.u8(17);
    return {};
}

}  // namespace

// Reads a role word without regard to its record. No value means the word is not a boolean, which
// callers must keep apart from false.
std::optional<bool> SabWriter::string_to_boolean(std::string_view s) {
    for (std::string_view w : {"I", "in", "surf2", "single", "forward", "no_shear", "forward_v", "no_rotate", "no_reflect"})
        if (s == w) return true;
    for (std::string_view w :
         {"F", "out", "surf1", "shear", "double", "rotate", "reflect", "reversed", "reverse_v", "reversed_v"})
        if (s == w) return false;
    return std::nullopt;
}

bool SabWriter::is_logical(const SatToken& t) {
    if (t.kind == Kind::True || t.kind == Kind::False) return true;
    // A Str that happens to read "F" is text and not a flag.
    if (t.kind == Kind::Str) return false;
    auto w = token_word(t);
    return w && (*w == "F" || *w == "I" || *w == "T");
}

// Reads the given number of lists, each a count followed by that many numbers, and returns the
// positions of the numbers but not of the counts. For three lists "0 1 5 0" the result is the
// single index of the 5. No value means the tokens do not fit this shape, while an empty vector
// means that all lists were empty.
std::optional<std::vector<std::size_t>> SabWriter::discontinuity_doubles(std::span<const SatToken> t, std::size_t start,
                                                                         std::size_t lists) {
    std::vector<std::size_t> out;
    std::size_t p = start;
    for (std::size_t l = 0; l < lists; ++l) {
        if (p >= t.size()) return std::nullopt;
        auto c = t[p].as_integer();
        // p is below the size here, so the subtraction cannot wrap, and a count that passes leaves
        // all its values within t.
        if (!c || *c < 0 || static_cast<std::uint64_t>(*c) > t.size() - p - 1) return std::nullopt;
        ++p;
        for (std::int64_t k = 0; k < *c; ++k, ++p) {
            const SatToken& v = t[p];
            bool ok = number_token(v);
            if (v.kind == Kind::Sab) {
                // A binary token counts as a number only if its payload has the length that goes
                // with its tag, such as 8 bytes for tag 6.
                static constexpr std::pair<std::uint8_t, std::size_t> sizes[] = {{2, 1}, {3, 2}, {4, 4}, {5, 4},
                                                                                 {21, 4}, {6, 8}, {23, 8}};
                for (auto [tag, size] : sizes)
                    if (v.tag == tag && v.bytes.size() == size) ok = true;
            }
            if (!ok) return std::nullopt;
            out.push_back(p);
        }
    }
    return out;
}

// Builds the whole stream in memory. d points into completed or normal when they hold a value, so
// both must live until the last record is written.
std::expected<std::vector<std::uint8_t>, SabWriteError> SabWriter::write(const SatDocument& given) {
    std::optional<SatDocument> completed = given.completed_for_restore();
    const SatDocument* d = completed ? &*completed : &given;
    // Records are numbered by their order in SAB, so pointers must name positions.
    std::optional<SatDocument> normal = d->with_positions_as_indices();
    if (normal) d = &*normal;
    const SatHeader& h = d->header;
    Out o;
    o.bytes.reserve(8192);
    o.raw("ACIS BinaryFile");
    const std::uint32_t v = h.version();
    o.le(v);
    // The record count is given for major versions up to 6, and later ones get 0.
    o.le(static_cast<std::uint32_t>(h.version_major <= 6 ? h.record_count : 0));
    o.le(static_cast<std::uint32_t>(h.body_count));
    // The history flag is the lowest bit, and 12 is added from version 21800 on: a document with
    // history gives 1 before that and 13 after.
    o.le(static_cast<std::uint32_t>((h.history_flag ? 1 : 0) + (v >= 21800 ? 12 : 0)));
    o.string(h.product_id);
    o.string(h.acis_version);
    o.string(h.date);
    o.tagged_double(h.scale);
    o.tagged_double(h.resabs);
    // Left out altogether when absent, which makes the header nine bytes shorter and puts the
    // first record right after resabs.
    if (h.resnor) o.tagged_double(*h.resnor);
    for (const SatRecord& r : d->records)
        if (auto w = write_record(o, r); !w) return std::unexpected(w.error());
    // The length is cast to one byte without a check, which holds for the short fixed words below.
    auto part = [&](std::uint8_t tag, std::string_view s) {
        o.u8(tag);
        o.u8(static_cast<std::uint8_t>(s.size()));
        o.raw(s);
    };
    // The stream ends with one name in four parts, "End-of-ACIS-data" or, from version 21800,
    // "End-of-ASM-data". As in write_name, tag 13 marks the last part.
    part(14, "End");
    part(14, "of");
    part(14, v < 21800 ? "ACIS" : "ASM");
    part(13, "data");
    return std::move(o.bytes);
}

}  // namespace plotwerk::acis
