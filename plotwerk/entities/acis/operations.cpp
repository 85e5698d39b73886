// Operations on whole documents: placement, the reduction for SAB output,
// completion of version 7 data, bodies and subtype blocks.

#include <algorithm>
#include <cmath>
#include <string_view>

#include "plotwerk/entities/acis/types.hpp"
#include "support/number.hpp"

namespace plotwerk::acis {

namespace {

bool is_ref(const SatToken& t) {
    auto w = token_word(t);
    return w && *w == "ref";
}

// Numbers written in a text, split at ASCII white space; the first piece
// that does not read ends the text.
void numbers_in_text(std::string_view text, std::vector<double>& out, std::size_t limit) {
    // The limit is on the whole of out, including numbers that earlier tokens put there, so
    // placement can call this token after token with the same 13.
    std::size_t i = 0;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
    while (i < text.size() && out.size() < limit) {
        while (i < text.size() && space(text[i])) ++i;
        std::size_t j = i;
        while (j < text.size() && !space(text[j])) ++j;
        // Reached when only white space was left, as at the end of "1 2 ".
        if (j == i) break;
        auto v = parse_float_word(text.substr(i, j - i));
        if (!v) return;
        out.push_back(*v);
        i = j;
    }
}

// Replaces a pointer value by the new position of the record it names:
// values that name no old position map through `missing`.
template <typename Map>
void remap_pointers(SatRecord& r, const Map& map) {
    // The attribute is a record pointer held outside the tokens, so it has to go through the same
    // map. Run this once per renumbering: a second run would treat new positions as old ones.
    r.attribute = map(r.attribute);
    for (SatToken& t : r.tokens)
        if (t.kind == SatToken::Kind::Pointer) t.integer = map(t.pointer_index());
}

}  // namespace

// Flattens the numbers of the first transform record into one list, whether they are stored as
// coordinate tokens, single floats or text, and reads it as three axes, origin and scale (3 + 3 +
// 3 + 3 + 1 = 13). No transform, or fewer than 13 numbers, gives the default placement.
SatPlacement SatDocument::placement() const {
    auto it = std::find_if(records.begin(), records.end(), [](const SatRecord& r) { return r.name == "transform"; });
    if (it == records.end()) return {};
    std::vector<double> n;
    for (const SatToken& t : it->tokens) {
        if (n.size() >= 13) break;
        if (auto c = t.coordinate_components()) {
            n.push_back(c->x);
            n.push_back(c->y);
            // A coordinate token is added whole, so the list can pass 13 (12 + 3 = 15); only the
            // first 13 entries are used.
            if (c->count == 3) n.push_back(c->z);
        } else if (auto v = t.as_float()) {
            n.push_back(*v);
        } else if (t.kind == SatToken::Kind::Str) {
            numbers_in_text(t.text, n, 13);
        } else if (auto s = t.sab_text()) {
            numbers_in_text(*s, n, 13);
        }
    }
    if (n.size() < 13) return {};
    SatPlacement p;
    p.x_axis = {n[0], n[1], n[2]};
    p.y_axis = {n[3], n[4], n[5]};
    p.z_axis = {n[6], n[7], n[8]};
    p.origin = {n[9], n[10], n[11]};
    p.scale = n[12];
    return p;
}

// Rewrites the tokens of the first transform record or, when there is none, adds a record and
// links it to the first body. The token order matches what placement() reads back: axes, origin,
// scale.
void SatDocument::set_placement(Vector3 a, Vector3 b, Vector3 c, Vector3 origin, double scale) {
    std::vector<SatToken> t;
    // One pointer, twelve vector components, the scale and three words make 17 tokens.
    t.reserve(17);
    t.push_back(SatToken::pointer(-1));
    for (Vector3 v : {a, b, c, origin}) {
        t.push_back(SatToken::float_value(v.x));
        t.push_back(SatToken::float_value(v.y));
        t.push_back(SatToken::float_value(v.z));
    }
    t.push_back(SatToken::float_value(scale));
    constexpr double eps = 1e-10;
    // Only components off the diagonal count, so axes that merely stretch along x, y and z stay
    // "no_rotate".
    const bool rotate = std::fabs(a.y) > eps || std::fabs(a.z) > eps || std::fabs(b.x) > eps || std::fabs(b.z) > eps ||
                        std::fabs(c.x) > eps || std::fabs(c.y) > eps;
    // The sign of the determinant tells whether the axes mirror; a negative scale flips it again.
    // With a = (-1, 0, 0) and b, c the unit y and z axes, det is -1: scale 2 gives "reflect",
    // scale -2 gives "no_reflect".
    const double det = a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    const bool shear = std::fabs(a.dot(b)) > eps || std::fabs(a.dot(c)) > eps || std::fabs(b.dot(c)) > eps;
    t.push_back(SatToken::ident(rotate ? "rotate" : "no_rotate"));
    t.push_back(SatToken::ident(scale * det < 0 ? "reflect" : "no_reflect"));
    t.push_back(SatToken::ident(shear ? "shear" : "no_shear"));

    auto it = std::find_if(records.begin(), records.end(), [](const SatRecord& r) { return r.name == "transform"; });
    if (it != records.end()) {
        it->tokens = std::move(t);
        return;
    }
    // The end record is set aside so that the new transform goes before it and it stays last.
    std::optional<SatRecord> end;
    auto e = std::find_if(records.begin(), records.end(),
                          [](const SatRecord& r) { return r.name.size() > 5 && r.name.starts_with("End-of"); });
    if (e != records.end()) {
        end = std::move(*e);
        records.erase(e);
    }
    SatRecord rec;
    rec.name = "transform";
    rec.index = static_cast<std::int32_t>(std::min<std::size_t>(records.size(), INT32_MAX));
    rec.tokens = std::move(t);
    // Kept apart because rec is moved from before the body is linked.
    const std::int32_t index = rec.index;
    records.push_back(std::move(rec));
    auto body = std::find_if(records.begin(), records.end(), [](const SatRecord& r) { return r.name == "body"; });
    // The fourth token of the body takes the pointer to the transform; a body with fewer than four
    // tokens is left unlinked.
    if (body != records.end() && body->tokens.size() >= 4) body->tokens[3] = SatToken::pointer(index);
    if (end) records.push_back(std::move(*end));
    header.record_count = records.size();
}

// Gives a copy in which each record's index is its position and pointers follow, or nothing when
// that already holds, so callers keep their own records on an empty result.
std::optional<SatDocument> SatDocument::with_positions_as_indices() const {
    bool consistent = true;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].index < 0 || static_cast<std::size_t>(records[i].index) != i) consistent = false;
    if (consistent) return std::nullopt;
    // The first record of each index is the one its pointers name.
    std::vector<std::pair<std::int32_t, std::int32_t>> map;
    map.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) map.emplace_back(records[i].index, static_cast<std::int32_t>(i));
    // The sort must be stable: with equal indices the earlier record stays first, and lower_bound
    // finds that one. Indices 10, 20, 10 map pointer 10 to 0 and 20 to 1, while 30, which names no
    // record, becomes -1.
    std::stable_sort(map.begin(), map.end(), [](auto& x, auto& y) { return x.first < y.first; });
    auto lookup = [&](std::int32_t v) -> std::int32_t {
        auto it = std::lower_bound(map.begin(), map.end(), v, [](auto& e, std::int32_t k) { return e.first < k; });
        return it != map.end() && it->first == v ? it->second : -1;
    };
    SatDocument copy = *this;
    for (std::size_t i = 0; i < copy.records.size(); ++i) {
        SatRecord& r = copy.records[i];
        r.index = static_cast<std::int32_t>(i);
        remap_pointers(r, lookup);
    }
    return copy;
}

// Drops the records outside the kept kinds and renumbers the rest. Numbers are given in a first
// pass and pointers rewritten in a second, because a pointer may name a record further on.
void SatDocument::strip_for_sab() {
    if (records.empty()) return;
    static constexpr std::string_view kept_segments[] = {"body",  "lump",  "shell", "subshell", "face",
                                                         "loop",  "coedge", "edge", "vertex",   "wire",
                                                         "point", "curve", "pcurve", "surface", "transform",
                                                         "asmheader"};
    auto kept = [](const SatRecord& r) {
        if (r.name == "truecolor-adesk-attrib" || r.name == "color-adesk-attrib") return true;
        return std::find(std::begin(kept_segments), std::end(kept_segments), r.last_segment()) !=
               std::end(kept_segments);
    };
    // With nothing to drop the document stays as it is, header included.
    if (std::all_of(records.begin(), records.end(), kept)) return;
    // Pointers name record indices; where those differ from positions they
    // are first turned into positions.
    if (auto normal = with_positions_as_indices()) records = std::move(normal->records);
    // -1 marks a dropped record. Kept, dropped, kept gives {0, -1, 1}: a pointer to 2 becomes 1,
    // and a pointer to 1 becomes -1, the null pointer.
    std::vector<std::int32_t> new_number(records.size(), -1);
    std::int32_t next = 0;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (kept(records[i])) new_number[i] = next++;
    auto map = [&](std::int32_t v) -> std::int32_t {
        return v >= 0 && static_cast<std::size_t>(v) < new_number.size() ? new_number[static_cast<std::size_t>(v)] : -1;
    };
    std::vector<SatRecord> out;
    out.reserve(static_cast<std::size_t>(next));
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (new_number[i] < 0) continue;
        SatRecord r = std::move(records[i]);
        r.index = new_number[i];
        remap_pointers(r, map);
        out.push_back(std::move(r));
    }
    records = std::move(out);
    header.record_count = records.size();
    header.scale = 1.0;
}

// Gives the tokens to append to a record that ends too early, or nothing when it needs none. An
// edge is judged by its token count alone: 8 tokens gain a ninth, so a second call adds nothing.
// The surfaces and curves are judged by w, the count of tokens after the first that are neither
// pointers nor numbers.
std::optional<std::vector<SatToken>> SatDocument::missing_tail(const SatRecord& r) {
    std::size_t w = 0;
    for (std::size_t i = 1; i < r.tokens.size(); ++i) {
        const SatToken& t = r.tokens[i];
        if (t.kind == SatToken::Kind::Pointer || t.as_float() || t.coordinate_components()) continue;
        ++w;
    }
    auto idents = [](std::initializer_list<const char*> words) {
        std::vector<SatToken> v;
        for (const char* s : words) v.push_back(SatToken::ident(s));
        return v;
    };
    if (r.name == "edge" && r.tokens.size() == 8) return std::vector<SatToken>{SatToken::str("unknown")};
    // A cone may already hold up to two such words before its tail; the other kinds must hold
    // none.
    if (r.name == "cone-surface" && w <= 2) return idents({"forward", "I", "I", "I", "I"});
    if ((r.name == "plane-surface" || r.name == "torus-surface" || r.name == "sphere-surface") && w == 0)
        return idents({"forward_v", "I", "I", "I", "I"});
    if ((r.name == "ellipse-curve" || r.name == "straight-curve") && w == 0) return idents({"I", "I"});
    return std::nullopt;
}

// An empty result means that nothing has to change and the document can be used as it stands. Two
// separate causes lead to a copy: a record with a missing tail, and a body count of 0 although a
// body record exists. Only the second moves records and sets the count.
std::optional<SatDocument> SatDocument::completed_for_restore() const {
    if (header.version_major < 7 || records.empty()) return std::nullopt;
    const bool reorder =
        header.body_count == 0 &&
        std::any_of(records.begin(), records.end(), [](const SatRecord& r) { return r.name == "body"; });
    if (!reorder && std::none_of(records.begin(), records.end(), [](const SatRecord& r) { return missing_tail(r); }))
        return std::nullopt;
    SatDocument copy = *this;
    for (SatRecord& r : copy.records) {
        if (auto tail = missing_tail(r)) {
            r.tokens.insert(r.tokens.end(), std::make_move_iterator(tail->begin()), std::make_move_iterator(tail->end()));
            r.source_text.reset();
        }
    }
    if (!reorder) return copy;
    // The map below is looked up by position, so pointers must name positions before any record
    // moves.
    if (auto normal = copy.with_positions_as_indices()) copy.records = std::move(normal->records);
    std::vector<std::size_t> order(copy.records.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Bodies go to the front and both groups keep their inner order, which needs the stable sort.
    // Face, edge, body gives order {2, 0, 1}.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return copy.records[x].name == "body" && copy.records[y].name != "body";
    });
    // The inverse of order: {2, 0, 1} gives {1, 2, 0}, so a pointer to the body at 2 becomes 0 and
    // one to the face at 0 becomes 1.
    std::vector<std::int32_t> new_pos(order.size());
    for (std::size_t p = 0; p < order.size(); ++p) new_pos[order[p]] = static_cast<std::int32_t>(p);
    auto map = [&](std::int32_t v) -> std::int32_t {
        // No record is dropped here, so a value outside the range, such as the null -1, is passed
        // through unchanged.
        return v >= 0 && static_cast<std::size_t>(v) < new_pos.size() ? new_pos[static_cast<std::size_t>(v)] : v;
    };
    std::vector<SatRecord> out;
    out.reserve(order.size());
    std::uint64_t bodies_seen = 0;
    for (std::size_t p = 0; p < order.size(); ++p) {
        SatRecord r = std::move(copy.records[order[p]]);
        r.index = static_cast<std::int32_t>(p);
        r.source_text.reset();
        remap_pointers(r, map);
        if (r.name == "body") ++bodies_seen;
        out.push_back(std::move(r));
    }
    copy.records = std::move(out);
    copy.header.body_count = bodies_seen;
    return copy;
}

// The pointers lead into records and hold only while that vector is neither changed nor destroyed.
std::vector<const SatRecord*> SatDocument::bodies() const {
    std::vector<const SatRecord*> out;
    for (const SatRecord& r : records)
        if (r.last_segment() == "body") out.push_back(&r);
    return out;
}

// Finds the brace that closes the block opened at start. For { a { b } c } and start 0 the depth
// rises to 2 at index 2, falls to 1 at index 4, and index 6 is returned. When start is not on a
// brace the depth begins at 0, so a block that opens next is the one closed.
std::optional<std::size_t> block_close(std::span<const SatToken> tokens, std::size_t start) {
    if (start >= tokens.size()) return std::nullopt;
    std::int64_t depth = is_open_brace(tokens[start]) ? 1 : is_close_brace(tokens[start]) ? -1 : 0;
    for (std::size_t i = start + 1; i < tokens.size(); ++i) {
        if (is_open_brace(tokens[i])) {
            ++depth;
        } else if (is_close_brace(tokens[i])) {
            if (depth == 1) return i;
            --depth;
        }
    }
    return std::nullopt;
}

// Blocks are numbered from 0 by their open braces, through the records in order and nested ones
// included; a block that starts with "ref" takes no number. In { a { b } } { ref 0 } { c } the
// blocks of a, b and c are 0, 1 and 2. The span leaves out the outer braces and points into the
// record's tokens, so it lasts only as long as they do.
std::optional<std::span<const SatToken>> SatDocument::subtype_tokens(std::size_t n) const {
    std::size_t count = 0;
    for (const SatRecord& r : records) {
        const std::span<const SatToken> t = r.tokens;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (!is_open_brace(t[i])) continue;
            if (i + 1 < t.size() && is_ref(t[i + 1])) continue;
            // Going on with the next token, not past the block, is what lets nested blocks be
            // counted.
            if (count++ != n) continue;
            std::size_t depth = 1;
            for (std::size_t j = i + 1; j < t.size(); ++j) {
                if (is_open_brace(t[j])) {
                    ++depth;
                } else if (is_close_brace(t[j])) {
                    if (depth == 1) return t.subspan(i + 1, j - i - 1);
                    --depth;
                }
            }
            // A block has to close within its own record; the search does not run on into the
            // next.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Looks at the first open brace only and accepts exactly { ref n } with n not negative: { ref 5 }
// gives 5. Tokens after the closing brace are ignored.
std::optional<std::uint64_t> subtype_reference(std::span<const SatToken> tokens) {
    auto open = std::find_if(tokens.begin(), tokens.end(), [](const SatToken& t) { return is_open_brace(t); });
    if (open == tokens.end()) return std::nullopt;
    const std::size_t i = static_cast<std::size_t>(open - tokens.begin());
    if (i + 3 >= tokens.size()) return std::nullopt;
    if (!is_ref(tokens[i + 1])) return std::nullopt;
    auto n = tokens[i + 2].as_integer();
    if (!n || *n < 0 || !is_close_brace(tokens[i + 3])) return std::nullopt;
    return static_cast<std::uint64_t>(*n);
}

// Gives the inside of the block at open, following a reference into doc. One step is enough, since
// subtype_tokens never returns a block that starts with "ref". The span points into doc for a
// reference and into the caller's tokens otherwise, so both must outlive it.
std::optional<std::span<const SatToken>> subtype_definition(const SatDocument& doc, std::span<const SatToken> tokens,
                                                            std::size_t open) {
    if (open + 1 < tokens.size()) {
        if (is_ref(tokens[open + 1])) {
            if (open + 2 >= tokens.size()) return std::nullopt;
            auto n = tokens[open + 2].as_integer();
            if (!n || *n < 0) return std::nullopt;
            return doc.subtype_tokens(static_cast<std::size_t>(*n));
        }
    }
    // An open past the end also comes here, and block_close gives nothing for it.
    auto close = block_close(tokens, open);
    if (!close) return std::nullopt;
    return tokens.subspan(open + 1, *close - open - 1);
}

}  // namespace plotwerk::acis
