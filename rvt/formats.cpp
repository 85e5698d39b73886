/*
 * Recovers class and field descriptions from a schema byte buffer in two independent ways.
 * schema_classes reads a strict grammar from the first byte on; at the first misfit it stops and
 * keeps the classes read so far along with the error. parse_schema_with_scan_limit instead slides
 * over the bytes, takes what looks like a length-prefixed class name and collects likely fields
 * after it, so it reports no error but can be mistaken. FieldType::decode classifies the bytes
 * behind a field name for that scan.
 */
#include "rvt/formats.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <expected>

#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace rvt::formats {

namespace {

using support::read_le_at;

// Does no bounds check, so a caller must first make sure that i is below b.size().
std::uint8_t byte_at(std::span<const std::byte> b, std::size_t i) { return std::to_integer<std::uint8_t>(b[i]); }

// ---- Strict grammar reader ----------------------------------------------------

constexpr std::size_t kMaxDepth = 64;

// Works by recursion, since a class can be written inline as another's base or inside a field's
// type. Positions are passed in and returned; the list of finished classes and the next tag live
// across calls. A failed read can leave both changed, so schema_classes_in restores them.
class GrammarReader {
public:
    GrammarReader(std::span<const std::byte> b, bool guids) : b_(b), guids_(guids) {}

    using Pos = std::expected<std::size_t, std::string>;

    std::vector<SchemaClass> classes;
    std::uint16_t next_tag = 12;

    // Record layout: 2-byte name length, name, 2-byte base reference, the inline base if there is
    // one, 4-byte version, 4-byte field count, fields, and with guids_ a GUID list. Returns the
    // tag and the offset just behind the record. The depth limit keeps damaged input from
    // exhausting the stack.
    std::expected<std::pair<std::uint16_t, std::size_t>, std::string> read_class(std::size_t pos, std::size_t depth) {
        if (depth > kMaxDepth) return std::unexpected(fmt::format("classes nest too deep at {:#x}", pos));
        std::string name;
        auto p = read_name(pos, 2, name);
        if (!p) return std::unexpected(p.error());
        if (next_tag > 32766) return std::unexpected(fmt::format("too many classes at {:#x}", pos));
        // The tag must be taken before the base is read. If this class gets 12, its inline base
        // gets 13, which is what the reference has to say; numbering on completion would swap them
        // and fail the check in inline_class.
        const std::uint16_t tag = next_tag++;
        std::size_t at = *p;
        auto base = read_le_at<std::int16_t>(b_, at);
        if (!base) return std::unexpected(past("base reference", at));
        at += 2;
        std::optional<std::uint16_t> parent;
        // Negative means the base is written out right here, positive is the base's tag, and 0
        // means no base.
        if (*base < 0) {
            auto inl = inline_class(at, *base, depth);
            if (!inl) return std::unexpected(inl.error());
            parent = inl->first;
            at = inl->second;
        } else if (*base > 0) {
            parent = static_cast<std::uint16_t>(*base);
        }
        auto version = read_le_at<std::uint32_t>(b_, at);
        if (!version) return std::unexpected(past("version", at));
        at += 4;
        auto count = read_le_at<std::uint32_t>(b_, at);
        if (!count) return std::unexpected(past("field count", at));
        if (*count > 2000) return std::unexpected(fmt::format("field count {} at {:#x}", *count, at));
        at += 4;
        for (std::uint32_t i = 0; i < *count; ++i) {
            std::string field;
            auto q = read_name(at, 4, field);
            if (!q) return std::unexpected(q.error());
            auto t = field_type(*q, depth);
            if (!t) return std::unexpected(t.error());
            at = t->first;
        }
        if (guids_) {
            auto g = read_le_at<std::uint32_t>(b_, at);
            if (!g) return std::unexpected(past("GUID count", at));
            // Computed in 64 bits so a 32-bit count cannot overflow it. A count of 3 skips 4 + 48
            // = 52 bytes; the GUIDs are not kept.
            const std::uint64_t need = 16ull * *g;
            if (*g > 60'000 || at + 4 + need > b_.size()) return std::unexpected(fmt::format("GUID count {} at {:#x}", *g, at));
            at += 4 + static_cast<std::size_t>(need);
        }
        // Inline classes were pushed during the calls above, so a base stands before its class
        // although its tag is higher. schema_classes_in sorts by tag to undo this.
        classes.push_back({std::move(name), parent, *version, *count, tag});
        return std::pair{tag, at};
    }

private:
    static std::string past(std::string_view what, std::size_t at) { return fmt::format("{} past the end at {:#x}", what, at); }

    // Returns the offset behind the name: width 2 and a 5-character name at 100 give 107. Class
    // names use a 2-byte length, field names a 4-byte one. out is written only on success.
    Pos read_name(std::size_t pos, std::size_t width, std::string& out) {
        std::uint64_t n = 0;
        if (width == 2) {
            auto v = read_le_at<std::uint16_t>(b_, pos);
            if (!v) return std::unexpected(past("name length", pos));
            n = *v;
        } else {
            auto v = read_le_at<std::uint32_t>(b_, pos);
            if (!v) return std::unexpected(past("name length", pos));
            n = *v;
        }
        if (n == 0 || n > 250 || pos + width + n > b_.size()) return std::unexpected(fmt::format("bad name length {} at {:#x}", n, pos));
        const std::size_t start = pos + width;
        for (std::size_t i = 0; i < n; ++i) {
            const auto c = byte_at(b_, start + i);
            if (c < 0x20 || c > 0x7E) return std::unexpected(fmt::format("name is not ASCII at {:#x}", pos));
        }
        out.assign(reinterpret_cast<const char*>(b_.data()) + start, static_cast<std::size_t>(n));
        return start + static_cast<std::size_t>(n);
    }

    // pos is the offset just behind the reference. Comparing the counted tag with the low 15 bits
    // of the reference shows whether the reader is still in step: 0x800D asks for 13, so a class
    // missed earlier makes this fail.
    std::expected<std::pair<std::uint16_t, std::size_t>, std::string> inline_class(std::size_t pos, std::int16_t ref,
                                                                                  std::size_t depth) {
        auto pad = read_le_at<std::uint16_t>(b_, pos);
        if (!pad || *pad != 0) return std::unexpected(fmt::format("inline pad is not 0 at {:#x}", pos));
        auto c = read_class(pos + 2, depth + 1);
        if (!c) return c;
        const std::uint16_t want = static_cast<std::uint16_t>(ref) & 0x7FFF;
        if (c->first != want)
            return std::unexpected(fmt::format("inline tag {} does not match reference {} at {:#x}", c->first, want, pos));
        return c;
    }

    // Returns the end and whether the type ended in a class reference.
    std::expected<std::pair<std::size_t, bool>, std::string> field_type(std::size_t pos, std::size_t depth) {
        if (depth > kMaxDepth) return std::unexpected(fmt::format("types nest too deep at {:#x}", pos));
        auto word = read_le_at<std::uint32_t>(b_, pos);
        if (!word) return std::unexpected(past("type word", pos));
        // 0x0000500E gives kind 0x0E and modifier 0x50, whose high half, 5, selects the form. The
        // upper two bytes of the word are ignored.
        const std::uint8_t kind = *word & 0xFF, modifier = (*word >> 8) & 0xFF;
        const std::uint8_t high = modifier >> 4;
        if (high != 0 && high != 1 && high != 5 && high != 6)
            return std::unexpected(fmt::format("unknown modifier {:#04x} at {:#x}", modifier, pos));
        std::size_t at = pos + 4;
        if (high == 1) {
            auto count = read_le_at<std::uint32_t>(b_, at);
            if (!count) return std::unexpected(past("array count", at));
            if (*count > 65'536) return std::unexpected(fmt::format("array count {} at {:#x}", *count, at));
            at += 4;
        }
        // This kind wraps another type, which starts 5 bytes on, behind a 4-byte 1 and a byte
        // 0x20. If the element ended in a class reference, a second reference follows and must be
        // read too, or the next field name would be sought too early.
        if (kind == 0x0D) {
            auto one = read_le_at<std::uint32_t>(b_, at);
            if (!one || *one != 1 || at + 4 >= b_.size() || byte_at(b_, at + 4) != 0x20)
                return std::unexpected(fmt::format("array filler at {:#x}", at));
            auto elem = field_type(at + 5, depth + 1);
            if (!elem) return elem;
            if (!elem->second) return std::pair{elem->first, false};
            auto r = class_ref(elem->first, depth);
            if (!r) return std::unexpected(r.error());
            return std::pair{*r, true};
        }
        // Only a modifier with a low half of 0 is followed by a reference: 0x50 has one, 0x53 has
        // none.
        if (kind == 0x0E && (modifier & 0x0F) == 0) {
            auto r = class_ref(at, depth);
            if (!r) return std::unexpected(r.error());
            return std::pair{*r, true};
        }
        return std::pair{at, false};
    }

    // An inline class is read in full even though just its end is returned, because it takes a tag
    // and belongs in the list. A plain tag is stepped over without a lookup.
    Pos class_ref(std::size_t pos, std::size_t depth) {
        auto r = read_le_at<std::int16_t>(b_, pos);
        if (!r) return std::unexpected(past("class reference", pos));
        if (*r >= 0) return pos + 2;
        auto c = inline_class(pos + 2, *r, depth);
        if (!c) return std::unexpected(c.error());
        return c->second;
    }

    std::span<const std::byte> b_;
    bool guids_;
};

}  // namespace

// Returns the first match, or null. The pointer goes into classes and must not be used after that
// vector changes.
const SchemaClass* SchemaClasses::find(std::string_view name) const noexcept {
    for (const auto& c : classes)
        if (c.name == name) return &c;
    return nullptr;
}

// Reads top-level records, each behind a 2-byte zero separator. consumed tells how far the bytes
// made sense, which schema_classes uses to compare two tries. Input of 0 or 1 byte gives no
// classes and sets no error.
SchemaClasses schema_classes_in(std::span<const std::byte> b, bool guid_lists) {
    SchemaClasses out;
    if (b.size() <= 1) return out;
    GrammarReader r(b, guid_lists);
    std::size_t s = 0;
    while (true) {
        const auto sep = read_le_at<std::uint16_t>(b, s);
        if (!sep || *sep != 0) {
            out.error = fmt::format("record separator is not 0 at {:#x}", s);
            break;
        }
        const std::size_t p = s + 2;
        out.consumed = p;
        // A rest of nothing but zeros is taken as padding, so it counts as consumed and is no
        // error.
        if (p >= b.size() || std::all_of(b.begin() + static_cast<std::ptrdiff_t>(p), b.end(), [](std::byte x) { return x == std::byte{0}; })) {
            out.consumed = b.size();
            break;
        }
        const std::size_t kept = r.classes.size();
        const std::uint16_t tag_before = r.next_tag;
        auto c = r.read_class(p, 0);
        if (!c) {
            // Inline classes of the failed record may already be in the list; cutting it back
            // keeps only what complete records brought in.
            r.classes.resize(kept);
            r.next_tag = tag_before;
            out.error = c.error();
            out.consumed = p;
            break;
        }
        out.consumed = c->second;
        if (c->second + 2 > b.size()) break;
        s = c->second;
    }
    out.classes = std::move(r.classes);
    std::stable_sort(out.classes.begin(), out.classes.end(), [](const SchemaClass& a, const SchemaClass& c) { return a.tag < c.tag; });
    return out;
}

// Tries with GUID lists first, and after an error without them. The try that got further wins: if
// the first stops at 400 and the second at 9000, the second is returned. On a tie the first stays,
// with its error.
SchemaClasses schema_classes(std::span<const std::byte> bytes) {
    SchemaClasses first = schema_classes_in(bytes, true);
    if (!first.error) return first;
    SchemaClasses second = schema_classes_in(bytes, false);
    return second.consumed > first.consumed ? second : first;
}

// ---- Field types --------------------------------------------------------------

namespace {

// size is written only when the result is true.
bool primitive_size(std::uint8_t kind, std::uint8_t& size) {
    switch (kind) {
        case 1: case 2: size = 1; return true;
        case 3: size = 2; return true;
        case 4: case 5: case 6: size = 4; return true;
        case 7: case 11: size = 8; return true;
        default: return false;
    }
}

bool array_kind(std::uint8_t k) { return k == 1 || k == 2 || k == 4 || k == 5 || k == 6 || k == 7 || k == 11 || k == 13; }

FieldType opaque(std::span<const std::byte> b) {
    FieldType t;
    t.kind = FieldType::Kind::Opaque;
    t.raw.assign(b.begin(), b.end());
    return t;
}

}  // namespace

bool FieldType::operator==(const FieldType& o) const {
    if (kind != o.kind || base != o.base || size != o.size || modifier != o.modifier || flags != o.flags || tag != o.tag ||
        value != o.value || raw != o.raw || type_name != o.type_name)
        return false;
    // Inner types are compared by content; comparing the shared pointers would call two equal
    // decodes different.
    if (!inner || !o.inner) return !inner && !o.inner;
    return *inner == *o.inner;
}

// Byte 0 is the kind, bytes 1 and 2 the modifier, and the payload starts at byte 4. Input that
// fits no case comes back as Opaque with up to 32 of its bytes, so there is no failure to handle.
FieldType FieldType::decode(std::span<const std::byte> in) {
    const std::span<const std::byte> b = in.first(std::min<std::size_t>(in.size(), 32));
    if (b.empty()) return opaque(b);
    if (b.size() >= 4) {
        const auto b2 = byte_at(b, 2);
        // The rest is decoded with this flag byte cleared, which also stops the inner call from
        // coming here again. 04 00 02 00 becomes 04 00 00 00, a 4-byte primitive wrapped with
        // flags 2. If the inner result is Opaque, the original bytes go on to the cases below.
        if ((b2 == 2 || b2 == 4 || b2 == 18 || b2 == 34) && byte_at(b, 3) == 0) {
            std::vector<std::byte> copy(b.begin(), b.end());
            copy[2] = std::byte{0};
            FieldType inner = decode(copy);
            if (inner.kind != Kind::Opaque) {
                FieldType t;
                t.kind = Kind::Wrapped;
                t.flags = b2;
                t.inner = std::make_shared<const FieldType>(std::move(inner));
                return t;
            }
        }
    }
    const std::uint8_t kind = byte_at(b, 0);
    // Byte 1 is the low half: 0E 50 00 gives 0x50, but 08 00 60 gives 0x6000. Missing bytes count
    // as 0.
    const std::uint16_t mod = b.size() >= 3 ? static_cast<std::uint16_t>(byte_at(b, 1) | (byte_at(b, 2) << 8))
                                            : (b.size() == 2 ? byte_at(b, 1) : 0);
    const std::span<const std::byte> payload = b.size() > 4 ? b.subspan(4) : std::span<const std::byte>{};
    FieldType t;
    std::uint8_t size = 0;
    if (mod == 0 && primitive_size(kind, size)) {
        t.kind = Kind::Primitive;
        t.base = kind;
        t.size = size;
        return t;
    }
    if (array_kind(kind)) {
        if (mod == 0x10) {
            t.kind = Kind::Array;
            t.base = kind;
            t.raw.assign(payload.begin(), payload.end());
            return t;
        }
        if (mod == 0x50) {
            t.kind = Kind::Container;
            t.base = kind;
            return t;
        }
    }
    if (kind == 8 && (mod == 0x60 || mod == 0x6000)) {
        t.kind = Kind::Text;
        return t;
    }
    if (kind == 9 && mod == 0) {
        t.kind = Kind::Guid;
        return t;
    }
    if (kind == 14) {
        if (mod == 0x50 || mod == 0x51) return extract_container(payload);
        if (mod == 0x53 || mod == 0x54) {
            t.kind = Kind::ModifiedRef;
            t.modifier = static_cast<std::uint8_t>(mod);
            return t;
        }
        if (mod == 0x10 || mod == 0x11) {
            t.kind = Kind::Array;
            t.base = 14;
            t.raw.assign(payload.begin(), payload.end());
            return t;
        }
        if (mod == 0 && b.size() >= 6) {
            // The top bit is dropped, so 14 80 gives 20 and an ElementIdRef, while 0D 80 gives 13
            // and a ClassRef.
            const std::uint16_t tag = static_cast<std::uint16_t>(byte_at(b, 4) | ((byte_at(b, 5) & 0x7F) << 8));
            if (tag == 20) {
                t.kind = Kind::ElementIdRef;
            } else {
                t.kind = Kind::ClassRef;
                t.tag = tag;
            }
            return t;
        }
        if (mod == 0x13 && b.size() >= 8) {
            t.kind = Kind::CountedRef;
            t.value = read_le_at<std::uint32_t>(b, 4).value_or(0);
            t.modifier = 0x13;
            return t;
        }
        if (mod >= 1 && mod <= 3 && b.size() >= 4) {
            t.kind = Kind::Pointer;
            t.modifier = static_cast<std::uint8_t>(mod);
            return t;
        }
    }
    return opaque(b);
}

// Tries each offset for a 2-byte length with that many printable characters behind it. The first
// hit wins; without one type_name stays unset. Demanding a '<' or ':' filters out many chance
// matches. decode passes at most 28 bytes, so a name found that way has at most 26 characters.
FieldType extract_container(std::span<const std::byte> payload) {
    FieldType t;
    t.kind = FieldType::Kind::Container;
    t.base = 14;
    t.raw.assign(payload.begin(), payload.end());
    for (std::size_t i = 0; i + 2 < payload.size(); ++i) {
        const std::uint16_t L = read_le_at<std::uint16_t>(payload, i).value_or(0);
        if (L < 3 || L > 120 || i + 2 + L > payload.size()) continue;
        bool printable = true, marked = false;
        for (std::size_t k = 0; k < L; ++k) {
            const auto c = byte_at(payload, i + 2 + k);
            printable = printable && c >= 0x20 && c <= 0x7E;
            marked = marked || c == '<' || c == ':';
        }
        if (printable && marked) {
            t.type_name = std::string(reinterpret_cast<const char*>(payload.data()) + i + 2, L);
            break;
        }
    }
    return t;
}

// ---- Heuristic scan -------------------------------------------------------------

namespace {

bool ident_rest(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// An identifier of length L at p: first byte upper-case, the rest [A-Za-z0-9_].
bool is_header_ident(std::span<const std::byte> b, std::size_t p, std::size_t L) {
    const auto f = byte_at(b, p);
    if (f < 'A' || f > 'Z') return false;
    for (std::size_t i = 1; i < L; ++i)
        if (!ident_rest(byte_at(b, p + i))) return false;
    return true;
}

bool type_char_ok(std::uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view(" &()*,:<>[]_").find(static_cast<char>(c)) != std::string_view::npos;
}

// The text must end by W. The second result is the number of bytes used, counted before trimming,
// so the caller's offset stays exact: a 4-byte length and 6 characters give 10 even if a space is
// trimmed.
std::optional<std::pair<std::string, std::size_t>> type_text(std::span<const std::byte> b, std::size_t f, std::size_t W,
                                                             std::size_t width) {
    std::uint64_t len = 0;
    if (width == 4) {
        auto v = read_le_at<std::uint32_t>(b, f);
        if (!v) return std::nullopt;
        len = *v;
    } else {
        auto v = read_le_at<std::uint16_t>(b, f);
        if (!v) return std::nullopt;
        len = *v;
    }
    const std::size_t start = f + width;
    if (start >= W || len < 3 || len > 120 || start + len > W) return std::nullopt;
    const std::string_view s(reinterpret_cast<const char*>(b.data()) + start, static_cast<std::size_t>(len));
    if (!support::text::is_valid_utf8(s)) return std::nullopt;
    bool upper = false;
    for (char c : s) {
        const auto u = static_cast<std::uint8_t>(c);
        if (!type_char_ok(u)) return std::nullopt;
        upper = upper || (u >= 'A' && u <= 'Z');
    }
    if (!upper && s.find("std::") == std::string_view::npos && s.find("int") == std::string_view::npos &&
        s.find("double") == std::string_view::npos && s.find("long") == std::string_view::npos)
        return std::nullopt;
    return std::pair{std::string(support::text::trim(s)), width + static_cast<std::size_t>(len)};
}

}  // namespace

// Each round tries a class name at s, then collects its fields and goes on where that search
// ended. Bytes beyond scan_limit are not looked at, and truncated records that there were some.
SchemaTable parse_schema_with_scan_limit(std::span<const std::byte> all, std::uint64_t scan_limit) {
    SchemaTable t;
    t.total_bytes = all.size();
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(all.size(), scan_limit));
    t.scanned_bytes = n;
    t.truncated = scan_limit < all.size();
    if (n <= 2) return t;
    const std::span<const std::byte> b = all.first(n);
    std::set<std::string> type_names;
    std::size_t s = 0;
    while (s + 2 < n) {
        if (s + 3 >= n) break;
        const std::size_t L = read_le_at<std::uint16_t>(b, s).value_or(0);
        if (L < 3 || L > 60 || s + 2 + L > n || !is_header_ident(b, s + 2, L)) {
            ++s;
            continue;
        }
        ClassEntry c;
        c.name.assign(reinterpret_cast<const char*>(b.data()) + s + 2, L);
        c.offset = s;
        const std::size_t e = s + 2 + L;
        std::size_t field_start = e;
        // A set top bit in the second byte after the name marks a tag: 0D 80 gives 13. Otherwise
        // the field search starts right behind the name.
        if (e + 2 <= n && (byte_at(b, e + 1) & 0x80)) {
            c.tag = static_cast<std::uint16_t>(read_le_at<std::uint16_t>(b, e).value_or(0) & 0x7FFF);
            field_start = e + 2;
            if (e + 6 <= n && byte_at(b, e + 2) == 0 && byte_at(b, e + 3) == 0) {
                const std::size_t P = read_le_at<std::uint16_t>(b, e + 4).value_or(0);
                if (P >= 3 && P <= 40 && e + 6 + P <= n && is_header_ident(b, e + 6, P)) {
                    const std::size_t q = e + 6 + P;
                    // The parent is accepted only if the two 4-byte numbers after it agree and are
                    // at most 200. With e = 50 and a 6-letter parent, q is 62 and the fields start
                    // at 72. If the test fails, the tag stays and the search starts at e + 2.
                    if (q + 10 <= n && !(byte_at(b, q + 1) & 0x80)) {
                        const std::uint32_t c1 = read_le_at<std::uint32_t>(b, q + 2).value_or(0);
                        const std::uint32_t c2 = read_le_at<std::uint32_t>(b, q + 6).value_or(1);
                        if (c1 == c2 && c1 <= 200) {
                            c.parent = std::string(reinterpret_cast<const char*>(b.data()) + e + 6, P);
                            const std::uint16_t pt = read_le_at<std::uint16_t>(b, q).value_or(0);
                            if (pt != 0) c.parent_tag = pt;
                            c.declared_field_count = c1;
                            field_start = q + 10;
                        }
                    }
                }
            }
        }
        // Fields.
        const std::size_t W = std::min(n, field_start + 4096);
        // The search ends by W, at most 4096 bytes on, so one false class name cannot claim the
        // rest of a large buffer.
        std::size_t p = field_start;
        if (field_start + 4 < n) {
            while (true) {
                if (c.declared_field_count && c.fields.size() >= *c.declared_field_count) break;
                if (p + 2 <= W) {
                    const std::size_t HL = read_le_at<std::uint16_t>(b, p).value_or(0);
                    // A class name ends the list, and p stays on it for the outer loop. A field
                    // length such as 05 00 00 00 also reads as 5 here, but the byte after it is 0
                    // and not a capital letter, so it passes on to the field test.
                    if (HL >= 4 && HL <= 60 && p + 2 + HL <= W && is_header_ident(b, p + 2, HL)) break;
                }
                const std::uint64_t F = read_le_at<std::uint32_t>(b, p).value_or(0);
                bool is_field = F >= 2 && F <= 60 && p + 4 + F <= W;
                for (std::size_t i = 0; is_field && i < F; ++i) is_field = ident_rest(byte_at(b, p + 4 + i));
                if (!is_field) {
                    const std::size_t old = p;
                    ++p;
                    if (old + 5 >= W) break;
                    continue;
                }
                FieldEntry fe;
                fe.name.assign(reinterpret_cast<const char*>(b.data()) + p + 4, static_cast<std::size_t>(F));
                const std::size_t f = p + 4 + static_cast<std::size_t>(F);
                std::size_t consumed = 0;
                // A 2-byte length read as 4 bytes takes in two characters of the text: 06 00 44 6F
                // gives 0x6F440006, far above 120. The first try then fails and the second fits.
                for (std::size_t width : {4u, 2u}) {
                    if (auto tt = type_text(b, f, W, width)) {
                        type_names.insert(tt->first);
                        fe.type_name = std::move(tt->first);
                        consumed = tt->second;
                        break;
                    }
                }
                if (f < n) {
                    fe.field_type = FieldType::decode(b.subspan(f, std::min<std::size_t>(32, n - f)));
                    if (fe.field_type->kind == FieldType::Kind::Container && fe.field_type->type_name) {
                        type_names.insert(*fe.field_type->type_name);
                        if (!fe.type_name) fe.type_name = fe.field_type->type_name;
                    }
                }
                c.fields.push_back(std::move(fe));
                // Without a type text consumed is 0, and the search steps through the type bytes
                // one at a time.
                p = f + consumed;
                if (!(p + 4 < W)) break;
            }
        }
        t.classes.push_back(std::move(c));
        s = std::max(s + 1, p);
    }
    // Names are gathered first because a parent may come after its child. Missing parents go
    // through a set, which adds each one once, and are appended after the loop, since growing the
    // vector would invalidate its iterators.
    std::set<std::string> names, parents;
    for (const auto& c : t.classes) names.insert(c.name);
    for (const auto& c : t.classes)
        if (c.parent && !names.count(*c.parent)) parents.insert(*c.parent);
    for (const auto& p : parents) {
        ClassEntry ph;
        ph.name = p;
        ph.placeholder = true;
        t.classes.push_back(std::move(ph));
    }
    t.type_names.assign(type_names.begin(), type_names.end());
    return t;
}

}  // namespace rvt::formats
