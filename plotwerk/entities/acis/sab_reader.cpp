/*
 * Decodes SAB bytes into a SatDocument: the magic, a fixed header, then records until an end
 * marker or the end of the input. One Input cursor is passed by reference through the read
 * functions, and the first error ends the whole read. read_record keeps most values as raw bytes
 * under their tag and decodes just booleans and pointers. Once the records are read, the naming
 * passes run over each of them in a fixed order, since later passes look for the words or the
 * untouched booleans that earlier ones leave.
 */
#include <algorithm>
#include <cstring>

#include "plotwerk/entities/acis/parser.hpp"
#include "plotwerk/entities/acis/sab.hpp"
#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace plotwerk::acis {

namespace {

using Error = SabError;
template <typename T>
using Result = std::expected<T, SabError>;

Error end() { return {Error::Kind::UnexpectedEnd}; }
Error bad_tag(std::uint8_t tag, std::size_t offset) { return {Error::Kind::UnexpectedTag, tag, offset}; }

// The shared read position over the input. pos must never exceed data.size(), because take
// subtracts the two as unsigned numbers; both take and le therefore move it only after a
// successful read.
struct Input {
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;

    bool at_end() const { return pos >= data.size(); }
    std::optional<std::uint8_t> peek() const {
        if (at_end()) return std::nullopt;
        return data[pos];
    }
    Result<std::span<const std::uint8_t>> take(std::uint64_t n) {
        // Compared in 64 bits and before narrowing, so a huge length from the input cannot wrap
        // and pass.
        if (n > data.size() - pos) return std::unexpected(end());
        auto s = data.subspan(pos, static_cast<std::size_t>(n));
        pos += static_cast<std::size_t>(n);
        return s;
    }
    template <typename T>
    Result<T> le() {
        support::ByteCursor c(std::as_bytes(data), pos);
        auto v = c.read_le<T>();
        if (!v) return std::unexpected(end());
        pos += sizeof(T);
        return *v;
    }
};

Result<std::string> utf8(std::span<const std::uint8_t> b) {
    std::string s(reinterpret_cast<const char*>(b.data()), b.size());
    if (!support::text::is_valid_utf8(s)) return std::unexpected(Error{Error::Kind::InvalidUtf8});
    return s;
}

// The tag sets the width of the length field: one byte for 7, two for 8, four for 9 and 18. The
// tag's own offset is kept so that an error points at it and not behind it.
Result<std::string> read_tagged_string(Input& in) {
    const std::size_t at = in.pos;
    auto tag = in.le<std::uint8_t>();
    if (!tag) return std::unexpected(tag.error());
    std::uint64_t len = 0;
    switch (*tag) {
    case 7: { auto l = in.le<std::uint8_t>(); if (!l) return std::unexpected(l.error()); len = *l; break; }
    case 8: { auto l = in.le<std::uint16_t>(); if (!l) return std::unexpected(l.error()); len = *l; break; }
    case 9:
    case 18: { auto l = in.le<std::uint32_t>(); if (!l) return std::unexpected(l.error()); len = *l; break; }
    default: return std::unexpected(bad_tag(*tag, at));
    }
    auto bytes = in.take(len);
    if (!bytes) return std::unexpected(bytes.error());
    return utf8(*bytes);
}

Result<double> read_tagged_double(Input& in) {
    const std::size_t at = in.pos;
    auto tag = in.le<std::uint8_t>();
    if (!tag) return std::unexpected(tag.error());
    if (*tag != 6) return std::unexpected(bad_tag(*tag, at));
    return in.le<double>();
}

// A length-prefixed payload: the length field and the text, copied together.
Result<std::vector<std::uint8_t>> read_raw_string(Input& in, std::size_t field) {
    // Starts at the length field, so the copy includes it: length 3 with "abc" yields four bytes,
    // 3 followed by the text. Unlike read_tagged_string, the text is not checked for UTF-8 here.
    const std::size_t start = in.pos;
    std::uint64_t len = 0;
    if (field == 1) {
        auto l = in.le<std::uint8_t>();
        if (!l) return std::unexpected(l.error());
        len = *l;
    } else if (field == 2) {
        auto l = in.le<std::uint16_t>();
        if (!l) return std::unexpected(l.error());
        len = *l;
    } else {
        auto l = in.le<std::uint32_t>();
        if (!l) return std::unexpected(l.error());
        len = *l;
    }
    if (!in.take(len)) return std::unexpected(end());
    return std::vector<std::uint8_t>(in.data.begin() + static_cast<std::ptrdiff_t>(start),
                                     in.data.begin() + static_cast<std::ptrdiff_t>(in.pos));
}

// Reads one record from the name up to its closing tag 17. The budget is shared by the whole
// document and counts down across calls, which limits the tokens of all records together.
Result<SatRecord> read_record(Input& in, std::int32_t index, std::size_t& token_budget) {
    SatRecord rec;
    rec.index = index;
    std::string name;
    bool first = true;
    // A name comes in parts: tag 14 announces a part with more to follow and tag 13 the last one.
    // A 14 "ellipse" and a 13 "curve" join to "ellipse-curve". Input that ends where a part's tag
    // is due is reported as tag 0 at that offset.
    for (;;) {
        auto b = in.peek();
        if (!b) return std::unexpected(bad_tag(0, in.pos));
        if (*b != 13 && *b != 14) return std::unexpected(bad_tag(*b, in.pos));
        ++in.pos;
        auto len = in.le<std::uint8_t>();
        if (!len) return std::unexpected(len.error());
        auto bytes = in.take(*len);
        if (!bytes) return std::unexpected(bytes.error());
        auto part = utf8(*bytes);
        if (!part) return std::unexpected(part.error());
        if (!first) name.push_back('-');
        first = false;
        name += *part;
        if (*b == 13) break;
    }
    rec.name = std::move(name);
    // An end marker is returned with its name alone. Nothing behind it is read, so in.pos then
    // stands right after the marker.
    if (rec.name == "End-of-ACIS-data" || rec.name == "End-of-ASM-data") return rec;
    // Set only for names of several parts, to the first one: "ellipse" for "ellipse-curve".
    if (auto dash = rec.name.find('-'); dash != std::string::npos) rec.name_prefix = rec.name.substr(0, dash);
    // A pointer directly after the name is the attribute, and a tag 4 integer directly after that
    // is the id. Both are optional and neither enters the token list. At the end of the input peek
    // gives nothing, which equals no tag.
    if (in.peek() == std::optional<std::uint8_t>(12)) {
        ++in.pos;
        auto v = in.le<std::int32_t>();
        if (!v) return std::unexpected(v.error());
        rec.attribute = *v;
    }
    if (in.peek() == std::optional<std::uint8_t>(4)) {
        ++in.pos;
        auto v = in.le<std::int32_t>();
        if (!v) return std::unexpected(v.error());
        rec.id = *v;
    }
    // The end of the input closes a record just as tag 17 does, but a token cut off in the middle
    // is an error.
    while (!in.at_end()) {
        const std::size_t at = in.pos;
        const std::uint8_t tag = in.data[in.pos++];
        if (tag == 17) break;
        if (token_budget == 0) return std::unexpected(Error{Error::Kind::TooLarge});
        --token_budget;
        // Stores a payload of known size as raw bytes under its tag. With a size of 0 the token
        // consists of the tag alone.
        auto fixed = [&](std::size_t n) -> Result<void> {
            auto b = in.take(n);
            if (!b) return std::unexpected(b.error());
            rec.tokens.push_back(SatToken::sab(tag, std::vector<std::uint8_t>(b->begin(), b->end())));
            return {};
        };
        auto raw = [&](std::size_t field) -> Result<void> {
            auto b = read_raw_string(in, field);
            if (!b) return std::unexpected(b.error());
            rec.tokens.push_back(SatToken::sab(tag, std::move(*b)));
            return {};
        };
        // Starts out as success, so the cases that push their token directly and never assign r
        // pass the check after the switch.
        Result<void> r;
        switch (tag) {
        case 2: r = fixed(1); break;
        case 3: r = fixed(2); break;
        case 4: case 5: case 21: r = fixed(4); break;
        case 6: case 23: r = fixed(8); break;
        case 7: case 13: case 14: r = raw(1); break;
        case 8: r = raw(2); break;
        case 9: case 18: r = raw(4); break;
        case 10: rec.tokens.push_back(SatToken::falsity()); break;
        case 11: rec.tokens.push_back(SatToken::truth()); break;
        case 12: {
            auto v = in.le<std::int32_t>();
            if (!v) return std::unexpected(v.error());
            rec.tokens.push_back(SatToken::pointer(*v));
            break;
        }
        case 15: case 16: r = fixed(0); break;
        case 19: case 20: r = fixed(24); break;
        case 22: r = fixed(16); break;
        default: return std::unexpected(bad_tag(tag, at));
        }
        if (!r) return std::unexpected(r.error());
    }
    return rec;
}

// Gives nothing beyond the last token, so callers may look one token ahead without a bounds check.
// Comparing an empty result with a word is simply false.
std::optional<std::string_view> word(const std::vector<SatToken>& t, std::size_t i) {
    if (i >= t.size()) return std::nullopt;
    return token_word(t[i]);
}

bool ends_with_cur(std::string_view s) { return s.size() >= 3 && s.ends_with("cur"); }

// Assembles the four bytes of a tag 21 token, lowest first: 2 0 0 0 gives 2. Each byte is widened
// before the shift, so the top one cannot overflow a signed int.
std::optional<std::uint32_t> enum_value(const SatToken& t) {
    if (t.kind != SatToken::Kind::Sab || t.tag != 21 || t.bytes.size() < 4) return std::nullopt;
    return static_cast<std::uint32_t>(t.bytes[0]) | static_cast<std::uint32_t>(t.bytes[1]) << 8 |
           static_cast<std::uint32_t>(t.bytes[2]) << 16 | static_cast<std::uint32_t>(t.bytes[3]) << 24;
}

}  // namespace

// Replaces booleans by the word their position stands for in the given record kind. Positions
// count only the booleans, gathered in b, and not the tokens between them. Records of other kinds,
// "pcurve" among them, keep theirs; name_spline_keywords finishes those of a pcurve.
void convert_sab_booleans(std::string_view name, std::vector<SatToken>& tokens) {
    std::vector<std::size_t> b;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind == SatToken::Kind::True || tokens[i].kind == SatToken::Kind::False) b.push_back(i);
    // Needed by the branches below that address the first or the last boolean without checking
    // that one exists.
    if (b.empty()) return;
    const std::size_t dash = name.rfind('-');
    const std::string_view last = dash == std::string_view::npos ? name : name.substr(dash + 1);
    struct Pair {
        const char* yes;
        const char* no;
    };
    auto set = [&](std::size_t k, Pair p, bool as_ident = false) {
        SatToken& t = tokens[b[k]];
        std::string w = t.kind == SatToken::Kind::True ? p.yes : p.no;
        t = as_ident ? SatToken::ident(std::move(w)) : SatToken::keyword(std::move(w));
    };
    // Works from the end, so extra booleans in front are left alone: with five of them, numbers 2,
    // 3 and 4 counted from 0 are named. With only two, the first two pairs are used.
    auto last_three = [&](std::initializer_list<Pair> pairs, bool as_ident) {
        const std::size_t n = std::min<std::size_t>(3, b.size());
        std::size_t k = 0;
        for (Pair p : pairs) {
            if (k >= n) break;
            set(b.size() - n + k, p, as_ident);
            ++k;
        }
    };
    const Pair fr{"forward", "reversed"}, iflag{"I", "F"};
    if (last == "transform") {
        // Here true selects the "no_" word. They become identifiers because the SAT tokenizer,
        // whose keyword list lacks them, would produce the same.
        last_three({{"no_rotate", "rotate"}, {"no_reflect", "reflect"}, {"no_shear", "shear"}}, true);
    } else if (last == "coedge" || last == "edge") {
        set(0, fr);
    } else if (last == "face") {
        last_three({fr, {"single", "double"}, {"out", "in"}}, false);
    } else if (last == "wire") {
        set(b.size() - 1, {"out", "in"});
    } else if (name == "cone-surface") {
        for (std::size_t k = 0; k < b.size(); ++k) set(k, k == 2 ? fr : iflag);
    } else if (name.size() >= 8 && name.ends_with("-surface")) {
        // This also covers "spline-surface", whose first word name_spline_keywords later changes
        // from the "_v" form to forward or reversed.
        for (std::size_t k = 0; k < b.size(); ++k) set(k, k == 0 ? Pair{"forward_v", "reverse_v"} : iflag);
    } else if (name.size() >= 6 && name.ends_with("-curve")) {
        const bool plain = name == "ellipse-curve" || name == "straight-curve";
        for (std::size_t k = 0; k < b.size(); ++k) set(k, (k == 0 && !plain) ? fr : iflag);
    }
}

// Names enumerations inside an outermost brace whose first word ends in "cur". The slot says which
// meaning applies: 0 is "full", 2 the closure, 3 and above the extension. For "{ exactcur", 0,
// "nubs", 3, 1 with both 0 and 1 as enumerations, the 0 becomes "full", "nubs" moves the slot to
// 2, and the 1 becomes "closed".
void name_curve_enums(std::vector<SatToken>& tokens) {
    std::int64_t depth = 0, slot = 0;
    bool tracking = false, parcur = false, counting = false;
    auto name_it = [&](SatToken& t) {
        auto v = enum_value(t);
        if (!v) return;
        const char* w = nullptr;
        if (slot == 0 && *v == 0) w = "full";
        else if (slot == 2 && *v <= 2) w = *v == 0 ? "open" : *v == 1 ? "closed" : "periodic";
        else if (slot >= 3 && *v == 0) w = "UNEXTENDED";
        // A value with no known word for its slot stays a raw token.
        if (w) t = SatToken::keyword(w);
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // While a run of enumerations lasts, each step moves on one slot. The first token that is
        // not an enumeration ends the run, but the slot reached is kept for the next one.
        if (counting) ++slot;
        const auto w = word(tokens, i);
        if (w == "{") {
            counting = false;
            if (depth == 0) {
                depth = 1;
                const auto next = word(tokens, i + 1);
                parcur = next == "parcur";
                if (next && ends_with_cur(*next)) {
                    tracking = true;
                    slot = 0;
                }
            } else {
                ++depth;
            }
        } else if (w == "}") {
            counting = false;
            if (depth == 1) {
                if (tracking && i > 0 && parcur) {
                    SatToken& prev = tokens[i - 1];
                    // A pcurve keeps its booleans as such until its own pass.
                    const bool f = (prev.kind == SatToken::Kind::Keyword && prev.text == "F") ||
                                   prev.kind == SatToken::Kind::False;
                    const bool t = (prev.kind == SatToken::Kind::Keyword && prev.text == "I") ||
                                   prev.kind == SatToken::Kind::True;
                    if (f || t) prev = SatToken::ident(f ? "surf1" : "surf2");
                }
                depth = 0;
                tracking = false;
            } else if (depth == 0) {
                slot = -1;
            } else {
                --depth;
            }
        } else if ((w == "nubs" || w == "nurbs") && tracking && slot > 0) {
            // The enumeration after the spline word is the closure, whatever the count was until
            // then. Counting stops because plain numbers may come in between.
            slot = 2;
            counting = false;
        } else if (counting) {
            if (enum_value(tokens[i])) name_it(tokens[i]);
            else counting = false;
        } else if (depth == 1 && tracking && enum_value(tokens[i])) {
            name_it(tokens[i]);
            counting = true;
        }
    }
}

// Names the sense words of surfaces and curves nested in spline data, and the enumerations of
// their blocks. A pending pair waits for the next boolean and is used once; a newer surface word
// replaces it. Each open brace has its own entry on the stack, so an inner block does not disturb
// the count of the outer one.
void name_spline_keywords(std::string_view name, std::vector<SatToken>& tokens) {
    if (name != "pcurve" && name != "intcurve-curve" && name != "spline-surface") return;
    struct Open {
        std::string head;
        std::int64_t counter = 0;
    };
    struct Pending {
        const char* yes;
        const char* no;
        int skip;
    };
    std::vector<Open> stack;
    std::optional<Pending> pending;
    // The sense of an intcurve-curve was already named by convert_sab_booleans; the other two
    // kinds still wait for theirs.
    if (name != "intcurve-curve") pending = Pending{"forward", "reversed", 0};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto w = word(tokens, i);
        SatToken& t = tokens[i];
        if (w == "{") {
            stack.push_back({std::string(word(tokens, i + 1).value_or("")), 0});
            continue;
        }
        if (w == "}") {
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        if (w == "nubs" || w == "nurbs") {
            if (!stack.empty()) stack.back().counter = 1;
            continue;
        }
        if (!stack.empty() && w) {
            // The skip passes over the two booleans in front of a cone's sense. Surface words
            // count only inside braces.
            if (*w == "cone") pending = Pending{"forward", "reversed", 2};
            else if (*w == "plane" || *w == "torus" || *w == "sphere") pending = Pending{"forward_v", "reverse_v", 0};
            else if (*w == "spline") pending = Pending{"forward", "reversed", 0};
        }
        std::optional<bool> value;
        if (t.kind == SatToken::Kind::True) value = true;
        else if (t.kind == SatToken::Kind::False) value = false;
        else if (t.kind == SatToken::Kind::Keyword) {
            // Earlier passes may have turned a boolean into one of these words, so they are read
            // back as its value before the right pair is applied.
            if (t.text == "I" || t.text == "forward" || t.text == "forward_v") value = true;
            else if (t.text == "F" || t.text == "reversed" || t.text == "reverse_v") value = false;
        }
        if (value && pending) {
            if (pending->skip > 0) {
                --pending->skip;
            } else {
                t = SatToken::keyword(*value ? pending->yes : pending->no);
                pending.reset();
            }
            continue;
        }
        if (!stack.empty() && t.kind == SatToken::Kind::Sab && t.tag == 21) {
            Open& top = stack.back();
            if (auto v = enum_value(t)) {
                // The count stays 0 until "nubs" or "nurbs" sets it to 1, and from then on rises
                // with each enumeration. In an exactsur block, a 0 before "nubs" gives "full", and
                // 0, 2, 0, 0 after it give "open", "periodic", "none", "none".
                const std::int64_t l = top.counter;
                const char* named = nullptr;
                static constexpr const char* closure[] = {"open", "closed", "periodic"};
                if (top.head == "exactsur") {
                    if (l == 0 && *v == 0) named = "full";
                    else if ((l == 1 || l == 2) && *v <= 2) named = closure[*v];
                    else if ((l == 3 || l == 4) && *v == 0) named = "none";
                } else if (top.head == "exppc" && l == 1 && *v <= 2) {
                    named = closure[*v];
                }
                if (named) t = SatToken::keyword(named);
            }
            if (top.counter != 0) ++top.counter;
        }
    }
    if (name == "pcurve")
        for (SatToken& t : tokens) {
            if (t.kind == SatToken::Kind::True) t = SatToken::keyword("I");
            else if (t.kind == SatToken::Kind::False) t = SatToken::keyword("F");
        }
}

std::expected<SabRead, SabError> SabReader::read_with_consumed(std::span<const std::uint8_t> sab) {
    auto starts = [&](std::string_view magic) {
        return sab.size() >= magic.size() && std::memcmp(sab.data(), magic.data(), magic.size()) == 0;
    };
    if (!starts("ACIS BinaryFile") && !starts("ASM BinaryFile")) return std::unexpected(Error{Error::Kind::NotSab});
    // The longer magic has 15 bytes and the shorter 14, so with the shorter one a further byte is
    // passed over. The size check must precede any read, as a 14-byte input passes the test above
    // with pos already beyond its end.
    Input in{sab, 15};
    if (sab.size() < 15) return std::unexpected(end());
    SabRead out;
    SatHeader& h = out.document.header;
    auto version = in.le<std::uint32_t>();
    // Each step reads only if the one before succeeded and otherwise hands on its error, so
    // testing flags covers all four fields.
    auto records = version ? in.le<std::uint32_t>() : version;
    auto bodies = records ? in.le<std::uint32_t>() : records;
    auto flags = bodies ? in.le<std::uint32_t>() : bodies;
    if (!flags) return std::unexpected(flags.error());
    h.set_version(*version);
    h.record_count = *records;
    h.body_count = *bodies;
    h.history_flag = (*flags & 1) != 0;
    for (std::string* s : {&h.product_id, &h.acis_version, &h.date}) {
        auto v = read_tagged_string(in);
        if (!v) return std::unexpected(v.error());
        *s = std::move(*v);
    }
    for (double* d : {&h.scale, &h.resabs}) {
        auto v = read_tagged_double(in);
        if (!v) return std::unexpected(v.error());
        *d = *v;
    }
    h.resnor.reset();
    // The third tolerance is optional and recognised by its tag. No record can be mistaken for it,
    // since a record starts with 13 or 14.
    if (in.peek() == std::optional<std::uint8_t>(6)) {
        auto v = read_tagged_double(in);
        if (!v) return std::unexpected(v.error());
        h.resnor = *v;
    }
    std::size_t budget = max_document_tokens;
    std::int32_t index = 0;
    out.consumed = sab.size();
    while (!in.at_end()) {
        const std::uint8_t b = in.data[in.pos];
        if (b != 13 && b != 14) return std::unexpected(bad_tag(b, in.pos));
        auto rec = read_record(in, index, budget);
        if (!rec) return std::unexpected(rec.error());
        if (rec->name == "End-of-ACIS-data" || rec->name == "End-of-ASM-data") {
            out.consumed = in.pos;
            break;
        }
        // Stops before the increment would overflow the signed index. An end marker is handled
        // earlier and takes no index.
        if (index == INT32_MAX) return std::unexpected(Error{Error::Kind::TooLarge});
        out.document.records.push_back(std::move(*rec));
        ++index;
        out.consumed = in.pos;
    }
    for (SatRecord& r : out.document.records) {
        // The order is fixed: missing pointers go in first, then booleans get their words, then
        // the two passes that read those words or rely on a pcurve's booleans being untouched.
        if (*version < 700) normalize_v400_tokens(r.name, r.tokens);
        convert_sab_booleans(r.name, r.tokens);
        name_curve_enums(r.tokens);
        name_spline_keywords(r.name, r.tokens);
    }
    return out;
}

}  // namespace plotwerk::acis
