// The check of an exchange file's JSON text and the trees read from it.

#include "skelvane_dwg/exchange_json.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "support/text.hpp"

namespace skelvane_dwg::exchange {

namespace {

constexpr std::size_t kMaxDepth = 128;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Space, tab, line feed and carriage return, in one test.
bool is_space(char c) noexcept {
    const auto b = static_cast<unsigned char>(c);
    return b <= ' ' && ((std::uint64_t{1} << b) & ((1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\r'))) != 0;
}
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

int hex_digit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hex digits at s (which has at least four characters), or -1.
int hex4(const char* s) noexcept {
    int v = 0;
    for (int k = 0; k < 4; ++k) {
        const int d = hex_digit(s[k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

bool is_high_surrogate(int u) noexcept { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(int u) noexcept { return u >= 0xDC00 && u <= 0xDFFF; }

// Eight bytes at a time: a mask with the high bit of each byte that is
// `b` (or below `n`). Bytes above a flagged one may be flagged wrongly, so
// only the lowest flag counts.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
std::uint64_t load8(const char* p) noexcept {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}
std::uint64_t bytes_below(std::uint64_t x, unsigned n) noexcept { return (x - kOnes * n) & ~x & kHighs; }
std::uint64_t bytes_equal(std::uint64_t x, unsigned b) noexcept { return bytes_below(x ^ (kOnes * b), 1); }

// The first quote or backslash at or after p, or end.
const char* quote_or_backslash(const char* p, const char* end) noexcept {
    if constexpr (kLittleEndian) {
        for (; end - p >= 8; p += 8) {
            const std::uint64_t x = load8(p);
            if (const std::uint64_t m = bytes_equal(x, '"') | bytes_equal(x, '\\')) return p + std::countr_zero(m) / 8;
        }
    }
    while (p < end && *p != '"' && *p != '\\') ++p;
    return p;
}

// Where a container that opens at `p` closes, by its quotes, escapes and
// brackets alone (brackets of either kind count alike): the position after
// its closing bracket, or end.
struct Skimmer {
    const char* end;
    std::size_t nesting = 0;
    bool in_string = false;

    const char* container(const char* p) noexcept {
#if defined(__SSE2__)
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const auto mask = [&](char c) { return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)))); };
            if (mask('\\') != 0) {
                // Escapes are rare: these bytes one at a time.
                const char* const stop = p + 16;
                while (p < stop)
                    if (const char* closed = step(p)) return closed;
                continue;
            }
            const unsigned quotes = mask('"');
            // Bit i: the byte is inside a string (its opening quote included).
            unsigned inside = quotes;
            inside ^= inside << 1;
            inside ^= inside << 2;
            inside ^= inside << 4;
            inside ^= inside << 8;
            if (in_string) inside = ~inside;
            const unsigned opens = (mask('[') | mask('{')) & ~inside & 0xFFFF;
            const unsigned closes = (mask(']') | mask('}')) & ~inside & 0xFFFF;
            for (unsigned brackets = opens | closes; brackets != 0; brackets &= brackets - 1) {
                const unsigned bit = brackets & -brackets;
                if (opens & bit) ++nesting;
                else if (--nesting == 0) return p + std::countr_zero(bit) + 1;
            }
            in_string ^= (std::popcount(quotes) & 1) != 0;
            p += 16;
        }
#endif
        while (p < end)
            if (const char* closed = step(p)) return closed;
        return end;
    }

    // One byte, or an escape; the position after the closing bracket once
    // the container closes.
    const char* step(const char*& p) noexcept {
        const char c = *p++;
        if (in_string) {
            if (c == '\\' && p < end) ++p;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            ++nesting;
        } else if ((c == ']' || c == '}') && --nesting == 0) {
            return p;
        }
        return nullptr;
    }
};

// The first quote, ',', ']' or '}' at or after p, or end.
const char* quote_or_end(const char* p, const char* end) noexcept {
    while (p < end && *p != '"' && *p != ',' && *p != ']' && *p != '}') ++p;
    return p;
}

// The end of the string whose opening quote is at `open` in checked text:
// the position of its closing quote.
std::size_t closing_quote(std::string_view text, std::size_t open) {
    const char* const end = text.data() + text.size();
    const char* p = quote_or_backslash(text.data() + open + 1, end);
    while (p < end && *p == '\\') p = quote_or_backslash(p + 2, end);
    return static_cast<std::size_t>(std::min(p, end) - text.data());
}

// Line and column (in characters) of a byte offset, both from 1.
std::string position(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    const std::string_view before = text.substr(0, at);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t newline = before.rfind('\n');
    std::size_t column = 1;
    for (std::size_t i = newline == std::string_view::npos ? 0 : newline + 1; i < at; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    return fmt::format("line {}, column {}", line, column);
}

}  // namespace

// Where the entity lists are: the root's "entities", its "blocks" and
// "layouts" (holders), their elements, and those elements' "entities".
enum class ListPlace : std::uint8_t { Plain, Root, Holders, Holder };

namespace {

// The context of a member's value and whether it is a kept list.
struct MemberPlace {
    ListPlace context = ListPlace::Plain;
    bool list = false;
};
template <typename Equals>
MemberPlace member_context(ListPlace object, Equals&& key_is) {
    if (object == ListPlace::Root || object == ListPlace::Holder) {
        if (key_is("entities")) return {ListPlace::Plain, true};
        if (object == ListPlace::Root && (key_is("blocks") || key_is("layouts"))) return {ListPlace::Holders, false};
    }
    return {};
}
ListPlace element_context(ListPlace array) { return array == ListPlace::Holders ? ListPlace::Holder : ListPlace::Plain; }

constexpr std::size_t kGiveBackStep = std::size_t{1} << 20;

// A number literal as its digits (while they fit 64 bits) times a power of
// ten.
constexpr long long kMaxScale = 100000;
struct NumberParts {
    std::uint64_t mantissa = 0;
    int digits = 0;
    int scale = 0;
    bool fraction = false;  // a point or an exponent
    bool negative = false;
};

constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// What the check of one element hands its tree, node by node, in the shape
// Tree::read would give (see Tree::read_element).
struct TreeNodes {
    struct Marks {
        std::size_t pending;
        std::size_t nodes;
    };
    Tree& tree;
    std::size_t muted = 0;  // inside an array too long to keep: nothing is kept

    Marks open() const noexcept { return {tree.pending_.size(), tree.nodes_.size()}; }
    void string(const char* raw, std::size_t size, bool escaped) {
        if (muted) return;
        Value& v = tree.pending_.emplace_back();
        v.tree_ = &tree;
        v.kind_ = Value::Kind::String;
        v.ptr_ = raw;
        v.count_ = size;
        v.escaped_ = escaped;
    }
    void number(const char* first, const char* last, const NumberParts& parts) {
        if (muted) return;
        Value& v = tree.pending_.emplace_back();
        v.tree_ = &tree;
        make_number(v, parts, first, last);
    }
    static void make_number(Value& v, const NumberParts& parts, const char* first, const char* last);
    void literal(Value::Kind kind) {
        if (muted) return;
        Value& v = tree.pending_.emplace_back();
        v.tree_ = &tree;
        v.kind_ = kind;
    }
    // An object comes with the key bits of its keys (see Checker::object).
    void close(Marks m, bool object, std::uint32_t keys = ~std::uint32_t{0}) {
        if (muted) return;
        Value v;
        v.tree_ = &tree;
        v.kind_ = object ? Value::Kind::Object : Value::Kind::Array;
        v.u_ = tree.nodes_.size();
        v.count_ = (tree.pending_.size() - m.pending) / (object ? 2 : 1);
        if (object) v.keys_ = keys;
        tree.nodes_.insert(tree.nodes_.end(), tree.pending_.begin() + static_cast<std::ptrdiff_t>(m.pending), tree.pending_.end());
        tree.pending_.resize(m.pending);
        tree.pending_.push_back(v);
    }
    // An array reaches kMaxElements elements and one more comes: what was
    // kept of it is let go, and it keeps only its size.
    void drop(Marks m) {
        tree.pending_.resize(m.pending);
        tree.nodes_.resize(m.nodes);
        ++muted;
    }
    void close_dropped(std::uint64_t count) {
        if (--muted) return;
        Value& v = tree.pending_.emplace_back();
        v.tree_ = &tree;
        v.kind_ = Value::Kind::Array;
        v.u_ = tree.nodes_.size();
        v.count_ = count;
        v.escaped_ = true;
    }
};

namespace {

// Nothing kept: the check alone.
struct NoNodes {
    using Marks = int;
    Marks open() const noexcept { return 0; }
    void string(const char*, std::size_t, bool) noexcept {}
    void number(const char*, const char*, const NumberParts&) noexcept {}
    void literal(Value::Kind) noexcept {}
    void close(Marks, bool, std::uint32_t = 0) noexcept {}
    void drop(Marks) noexcept {}
    void close_dropped(std::uint64_t) noexcept {}
};

const std::function<void(std::string_view)> kNoGiveBack;

// The check of JSON text, handing what it checks to `Nodes`. The whole
// text is checked at once, except the elements of the kept lists: those are
// only skimmed for their bounds, each checked when it is read.
template <typename Nodes>
class Checker {
public:
    Checker(std::string_view text, KeptLists* lists, const std::function<void(std::string_view)>& give_back,
            Nodes nodes = {})
        : t_(text), p_(text.data()), end_(text.data() + text.size()), lists_(lists), give_back_(give_back), given_(p_),
          nodes_(nodes) {}

    std::expected<void, std::string> run() {
        if (t_.starts_with(kByteOrderMark)) p_ += kByteOrderMark.size();
        if (value(0, lists_ != nullptr ? ListPlace::Root : ListPlace::Plain)) {
            space();
            if (p_ == end_) return {};
            fail("only white space may follow the value", p_);
        }
        return failure();
    }

    // Element `index` of a kept list whose text ends the checker's text:
    // its value, then white space up to the ',' or ']' after it.
    std::expected<void, std::string> run_element(const KeptList& list, std::size_t index) {
        const bool last = index + 1 == list.starts.size();
        p_ = list.text.data() + list.starts[index];
        const char* const next = last ? end_ : list.text.data() + list.starts[index + 1];
        if (value(list.depth, ListPlace::Plain)) {
            space();
            if (p_ < next && *p_ == (last ? ']' : ',') && (!last || p_ + 1 == end_)) return {};
            fail(p_ >= end_ ? "the text ends inside an array" : "',' or ']' should be here", p_);
        }
        return failure();
    }

private:
    std::unexpected<std::string> failure() const {
        return std::unexpected(fmt::format("the JSON is not valid: {} at {}", what_, position(t_, at_)));
    }
    bool fail(std::string what, const char* at) {
        what_ = std::move(what);
        at_ = static_cast<std::size_t>(at - t_.data());
        return false;
    }
    char peek() const noexcept { return p_ < end_ ? *p_ : '\0'; }
    // Between the members and elements of containers: the text behind goes
    // back once a stretch of it is checked.
    void checked() {
        if (give_back_ && static_cast<std::size_t>(p_ - given_) >= kGiveBackStep) {
            give_back_(std::string_view(given_, static_cast<std::size_t>(p_ - given_)));
            given_ = p_;
        }
    }
    void space() noexcept {
        while (p_ < end_ && is_space(*p_)) ++p_;
    }

    bool value(std::size_t depth, ListPlace context, KeptList* kept = nullptr) {
        space();
        if (p_ >= end_) return fail("the text ends where a value should be", p_);
        switch (*p_) {
            case '"': {
                const char* const open_at = p_;
                bool escaped = false;
                if (!string(&escaped)) return false;
                nodes_.string(open_at + 1, static_cast<std::size_t>(p_ - open_at - 2), escaped);
                return true;
            }
            case '{': return object(depth, context);
            case '[': return array(depth, context, kept);
            case 't': return literal("true", Value::Kind::True);
            case 'f': return literal("false", Value::Kind::False);
            case 'n': return literal("null", Value::Kind::Null);
            default:
                if (*p_ == '-' || is_digit(*p_)) return number();
                return fail("a value should be here", p_);
        }
    }

    bool open(std::size_t depth) {
        if (depth >= kMaxDepth) return fail(fmt::format("nesting is deeper than {} levels", kMaxDepth), p_);
        ++p_;
        space();
        return true;
    }

    bool object(std::size_t depth, ListPlace context) {
        if (!open(depth)) return false;
        const auto marks = nodes_.open();
        if (peek() == '}') {
            ++p_;
            nodes_.close(marks, true, 0);
            return true;
        }
        // The key bits of the object's keys, for finding its members; an
        // escaped key is found by its decoded text: no bits are noted then.
        std::uint32_t key_bits = 0;
        while (true) {
            if (peek() != '"') return fail(p_ >= end_ ? "the text ends inside an object" : "a key should be here", p_);
            const char* const key_at = p_;
            bool escaped = false;
            if (!string(&escaped)) return false;
            const std::string_view raw(key_at + 1, static_cast<std::size_t>(p_ - key_at - 2));
            nodes_.string(raw.data(), raw.size(), escaped);
            key_bits |= escaped ? ~std::uint32_t{0} : Value::key_bit(raw);
            // A key may come twice in one object: the last one is read
            // (Value::find).
            space();
            if (peek() != ':') return fail("':' should follow the key", p_);
            ++p_;
            space();
            if (context == ListPlace::Plain) {
                if (!value(depth + 1, ListPlace::Plain)) return false;
            } else {
                std::string decoded;
                if (escaped) append_unescaped(decoded, raw);
                if (!member_value(depth, context, escaped ? std::string_view(decoded) : raw)) return false;
            }
            space();
            checked();
            if (peek() == ',') {
                ++p_;
                space();
                continue;
            }
            if (peek() == '}') {
                ++p_;
                nodes_.close(marks, true, key_bits);
                return true;
            }
            return fail(p_ >= end_ ? "the text ends inside an object" : "',' or '}' should be here", p_);
        }
    }

    // A member of an object that may hold kept lists.
    bool member_value(std::size_t depth, ListPlace context, std::string_view key) {
        const MemberPlace inner = member_context(context, [&](std::string_view s) { return key == s; });
        KeptList* kept = inner.list && peek() == '[' && lists_ != nullptr ? &lists_->emplace_back() : nullptr;
        const char* const start = p_;
        if (!value(depth + 1, inner.context, kept)) return false;
        if (kept == nullptr) return true;
        const auto size = static_cast<std::uint64_t>(p_ - start);
        if (size <= UINT32_MAX) {
            kept->text = std::string_view(start, static_cast<std::size_t>(size));
            kept->document = t_.data();
            kept->depth = static_cast<std::uint32_t>(depth + 2);
            return true;
        }
        // Too long to keep: read as values, so checked whole now.
        lists_->pop_back();
        p_ = start;
        return value(depth + 1, ListPlace::Plain);
    }

    bool array(std::size_t depth, ListPlace context, KeptList* kept) {
        const char* const start = p_;
        if (!open(depth)) return false;
        const auto marks = nodes_.open();
        if (peek() == ']') {
            ++p_;
            nodes_.close(marks, false);
            return true;
        }
        const ListPlace inner = element_context(context);
        std::uint64_t count = 0;
        while (true) {
            space();
            if (kept != nullptr && static_cast<std::uint64_t>(p_ - start) <= UINT32_MAX)
                kept->starts.push_back(static_cast<std::uint32_t>(p_ - start));
            if (count++ == Value::kMaxElements) nodes_.drop(marks);
            if (!(kept != nullptr ? skim() : value(depth + 1, inner))) return false;
            space();
            checked();
            if (peek() == ',') {
                ++p_;
                continue;
            }
            if (peek() == ']') {
                ++p_;
                if (count > Value::kMaxElements) nodes_.close_dropped(count);
                else nodes_.close(marks, false);
                return true;
            }
            return fail(p_ >= end_ ? "the text ends inside an array" : "',' or ']' should be here", p_);
        }
    }

    // Moves p_ past the element of a kept list that starts at p_, by its
    // strings and brackets alone: a container to its closing bracket, any
    // other value to the ',', ']' or '}' after it.
    bool skim() {
        if (*p_ == '{' || *p_ == '[') {
            p_ = Skimmer{end_}.container(p_);
            return true;
        }
        const char* p = p_;
        while ((p = quote_or_end(p, end_)) < end_ && *p == '"') {
            p = quote_or_backslash(p + 1, end_);
            while (end_ - p >= 2 && *p == '\\') p = quote_or_backslash(p + 2, end_);
            if (p >= end_ || *p != '"') return fail("a string is not closed", p_);
            ++p;
        }
        p_ = std::min(p, end_);
        return true;
    }

    bool literal(std::string_view word, Value::Kind kind) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            return fail("a value should be here", p_);
        p_ += word.size();
        nodes_.literal(kind);
        return true;
    }

    // Moves p_ to the first byte at or after it that ends a plain run of a
    // string: a quote, a backslash, a control character or a non-ASCII byte.
    void plain_run() noexcept {
        const char* p = p_;
        if constexpr (kLittleEndian) {
            for (; end_ - p >= 8; p += 8) {
                const std::uint64_t x = load8(p);
                const std::uint64_t m = bytes_equal(x, '"') | bytes_equal(x, '\\') | bytes_below(x, 0x20) | (x & kHighs);
                if (m != 0) {
                    p_ = p + std::countr_zero(m) / 8;
                    return;
                }
            }
        }
        for (; p < end_; ++p) {
            const auto b = static_cast<unsigned char>(*p);
            if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80) break;
        }
        p_ = p;
    }

    bool string(bool* escaped) {
        const char* const open_at = p_++;
        while (true) {
            plain_run();
            if (p_ >= end_) return fail("a string is not closed", open_at);
            const auto b = static_cast<unsigned char>(*p_);
            if (b == '"') {
                ++p_;
                return true;
            }
            if (b == '\\') {
                if (escaped != nullptr) *escaped = true;
                if (!escape()) return false;
            } else if (b < 0x20) {
                return fail("a control character must be written as an escape in a string", p_);
            } else {
                const auto cp = support::text::decode_at(t_, static_cast<std::size_t>(p_ - t_.data()));
                if (!cp.valid) return fail("a string is not valid UTF-8", p_);
                p_ += cp.length;
            }
        }
    }

    // The escape whose backslash is at p_.
    bool escape() {
        const char* const at = p_;
        const std::size_t left = static_cast<std::size_t>(end_ - p_);
        if (left < 2) return fail("a string is not closed", at);
        const char c = p_[1];
        if (c != 'u') {
            if (std::string_view("\"\\/bfnrt").find(c) == std::string_view::npos) return fail("an escape is not valid", at);
            p_ += 2;
            return true;
        }
        const int u = left >= 6 ? hex4(p_ + 2) : -1;
        if (u < 0) return fail("\\u must be followed by four hex digits", at);
        p_ += 6;
        if (is_low_surrogate(u)) return fail("a low surrogate escape has no high surrogate before it", at);
        if (!is_high_surrogate(u)) return true;
        const int low = end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u' ? hex4(p_ + 2) : -1;
        if (!is_low_surrogate(low)) return fail("a high surrogate escape must be followed by a low surrogate escape", at);
        p_ += 6;
        return true;
    }

    bool number() {
        const char* const start = p_;
        const char* p = p_;
        NumberParts parts;
        parts.negative = *p == '-';
        if (parts.negative) ++p;
        if (p >= end_ || !is_digit(*p)) return fail("a number must have a digit here", p);
        const auto digit = [&parts](char c) {
            parts.mantissa = parts.mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            ++parts.digits;
        };
        // The decimal exponent of the first significant digit, so that only
        // numbers near the limit of a double need converting.
        long long leading = -1;  // digits before the point, without leading zeros, less one
        long long zeros = 0;     // zeros after the point before the first significant digit
        bool significant = false;
        if (*p == '0') {
            digit(*p++);
        } else {
            for (; p < end_ && is_digit(*p); ++p) ++leading, digit(*p);
            significant = true;
        }
        if (p < end_ && *p == '.') {
            parts.fraction = true;
            ++p;
            if (p >= end_ || !is_digit(*p)) return fail("a number must have a digit here", p);
            for (; p < end_ && is_digit(*p); ++p) {
                if (!significant && *p == '0') ++zeros;
                else significant = true;
                digit(*p);
                --parts.scale;
            }
        }
        long long exponent = 0;
        if (p < end_ && (*p == 'e' || *p == 'E')) {
            parts.fraction = true;
            ++p;
            bool negative = false;
            if (p < end_ && (*p == '+' || *p == '-')) negative = *p++ == '-';
            if (p >= end_ || !is_digit(*p)) return fail("a number must have a digit here", p);
            for (; p < end_ && is_digit(*p); ++p) exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1'000'000);
            if (negative) exponent = -exponent;
            parts.scale += static_cast<int>(std::clamp<long long>(exponent, -kMaxScale, kMaxScale));
        }
        p_ = p;
        if (significant) {
            const long long magnitude = (leading >= 0 ? leading : -zeros - 1) + exponent;
            if (magnitude >= 308) {
                const std::string_view literal(start, static_cast<std::size_t>(p - start));
                double d = 0;
                const auto [last, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), d);
                if (ec != std::errc() || !std::isfinite(d))
                    return fail(fmt::format("the number {} is too large", literal.substr(0, 40)), start);
            }
        }
        nodes_.number(start, p, parts);
        return true;
    }

    std::string_view t_;
    const char* p_;
    const char* end_;
    KeptLists* lists_;
    const std::function<void(std::string_view)>& give_back_;
    const char* given_;
    std::string what_;
    std::size_t at_ = 0;
    Nodes nodes_;
};

}  // namespace

std::expected<void, std::string> check_json(std::string_view text, KeptLists* lists,
                                            const std::function<void(std::string_view)>& give_back) {
    if (lists == nullptr) return Checker<NoNodes>(text, nullptr, give_back).run();
    lists->clear();
    auto checked = Checker<NoNodes>(text, lists, give_back).run();
    if (checked) return checked;
    // The fault may come after one in a skimmed element: the message is
    // that of the whole check.
    lists->clear();
    if (auto whole = Checker<NoNodes>(text, nullptr, give_back).run(); !whole) return whole;
    return checked;
}

void append_unescaped(std::string& out, std::string_view raw) {
    std::size_t i = 0;
    while (i < raw.size()) {
        const std::size_t b = raw.find('\\', i);
        if (b == std::string_view::npos) {
            out.append(raw.substr(i));
            return;
        }
        out.append(raw.substr(i, b - i));
        const char c = b + 1 < raw.size() ? raw[b + 1] : '\\';
        i = b + 2;
        switch (c) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                int u = b + 6 <= raw.size() ? hex4(raw.data() + b + 2) : -1;
                i = b + 6;
                if (u < 0) {
                    u = 0xFFFD;
                    i = raw.size();
                } else if (is_high_surrogate(u) && i + 6 <= raw.size() && raw[i] == '\\' && raw[i + 1] == 'u' &&
                           is_low_surrogate(hex4(raw.data() + i + 2))) {
                    u = 0x10000 + ((u - 0xD800) << 10) + (hex4(raw.data() + i + 2) - 0xDC00);
                    i += 6;
                }
                support::text::append_utf8(out, static_cast<char32_t>(u));
                break;
            }
            default: out += c;  // " \ /
        }
    }
}

// ---- Values -------------------------------------------------------------------

double Value::as_double() const noexcept {
    switch (kind_) {
        case Kind::Unsigned: return static_cast<double>(u_);
        case Kind::Signed: return static_cast<double>(i_);
        case Kind::Float: return d_;
        default: return 0;
    }
}

std::string_view Value::text() const {
    if (kind_ != Kind::String) return {};
    if (!escaped_) return {ptr_, static_cast<std::size_t>(count_)};
    return tree_->decoded(*this);
}

namespace {

// One character of a string's raw text at i: the length of its raw form
// and of its UTF-8 form.
struct Step {
    std::size_t raw;
    std::size_t bytes;
};
Step step(std::string_view raw, std::size_t i) noexcept {
    const auto b = static_cast<unsigned char>(raw[i]);
    if (b != '\\') {
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        return {std::min(n, raw.size() - i), n};
    }
    if (i + 1 >= raw.size() || raw[i + 1] != 'u') return {2, 1};
    const int u = i + 6 <= raw.size() ? hex4(raw.data() + i + 2) : -1;
    if (u < 0) return {raw.size() - i, 3};
    if (is_high_surrogate(u) && i + 12 <= raw.size() && raw[i + 6] == '\\' && raw[i + 7] == 'u' &&
        is_low_surrogate(hex4(raw.data() + i + 8)))
        return {12, 4};
    return {6, u < 0x80 ? 1u : u < 0x800 ? 2u : 3u};
}

}  // namespace

std::size_t Value::chars_up_to(std::size_t limit) const noexcept {
    if (kind_ != Kind::String) return 0;
    const std::string_view raw(ptr_, static_cast<std::size_t>(count_));
    // Checked text is valid UTF-8: a character is a byte that does not
    // continue one, counted eight bytes at a time where no escape is among
    // them; an escape is one character.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < raw.size() && chars <= limit;) {
        if (raw.size() - i >= 8) {
            const std::uint64_t x = load8(raw.data() + i);
            if (!escaped_ || bytes_equal(x, '\\') == 0) {
                chars += 8 - static_cast<std::size_t>(std::popcount(x & ~(x << 1) & kHighs));
                i += 8;
                continue;
            }
        }
        if (escaped_ && raw[i] == '\\') {
            i += step(raw, i).raw;
            ++chars;
            continue;
        }
        if ((static_cast<unsigned char>(raw[i]) & 0xC0) != 0x80) ++chars;
        ++i;
    }
    return std::min(chars, limit + 1);
}

std::size_t Value::bytes_up_to(std::size_t limit) const noexcept {
    if (kind_ != Kind::String) return 0;
    if (!escaped_) return std::min<std::size_t>(static_cast<std::size_t>(count_), limit + 1);
    const std::string_view raw(ptr_, static_cast<std::size_t>(count_));
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < raw.size() && bytes <= limit;) {
        const Step s = step(raw, i);
        i += s.raw;
        bytes += s.bytes;
    }
    return std::min(bytes, limit + 1);
}

const Value& Value::operator[](std::size_t i) const noexcept {
    static const Value kNull{};
    if (kind_ != Kind::Array || escaped_ || i >= count_) return kNull;
    return tree_->nodes_[static_cast<std::size_t>(u_) + i];
}

const Value* Value::begin() const noexcept {
    if (kind_ != Kind::Array || escaped_) return nullptr;
    return tree_->nodes_.data() + u_;
}

const Value* Value::end() const noexcept {
    if (kind_ != Kind::Array || escaped_) return nullptr;
    return tree_->nodes_.data() + u_ + count_;
}

bool Value::equals_escaped(std::string_view s) const {
    std::string decoded;
    append_unescaped(decoded, std::string_view(ptr_, static_cast<std::size_t>(count_)));
    return decoded == s;
}

// ---- Trees --------------------------------------------------------------------

std::string_view Tree::decoded(const Value& v) const {
    std::string& s = decoded_.emplace_back();
    append_unescaped(s, std::string_view(v.ptr_, static_cast<std::size_t>(v.count_)));
    return s;
}

void Tree::start(std::string_view text, std::size_t pos) {
    begin_ = text.data();
    end_ = text.data() + text.size();
    p_ = begin_ + (pos == 0 && text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : pos);
    nodes_.clear();
    pending_.clear();
    decoded_.clear();
    skip_space();
    Value root;
    root.tree_ = this;
    if (p_ < end_ && (*p_ == '{' || *p_ == '[')) {
        root = read_container(lists_ != nullptr ? ListPlace::Root : ListPlace::Plain);
    } else if (p_ < end_) {
        read_scalar(root);
    }
    nodes_.push_back(root);
}

std::size_t Tree::read(std::string_view text, std::size_t pos) {
    lists_ = nullptr;
    start(text, pos);
    return static_cast<std::size_t>(p_ - begin_);
}

Tree::Tree() = default;
Tree::~Tree() = default;

std::expected<void, std::string> Tree::read_element(const KeptList& list, std::size_t index) {
    nodes_.clear();
    pending_.clear();
    decoded_.clear();
    const char* const end = list.text.data() + list.text.size();
    const std::string_view text(list.document, static_cast<std::size_t>(end - list.document));
    auto checked = Checker<TreeNodes>(text, nullptr, kNoGiveBack, TreeNodes{*this}).run_element(list, index);
    if (!checked) return checked;
    nodes_.push_back(pending_.back());
    pending_.clear();
    list.read.fetch_add(1, std::memory_order_relaxed);
    return {};
}

void Tree::read_frame(std::string_view text, const KeptLists& lists) {
    lists_ = &lists;
    next_list_ = 0;
    start(text, 0);
}

void Tree::read_scalar(Value& v) {
    v.tree_ = this;
    const char c = *p_;
    if (c == '"') {
        read_string(v);
    } else if (c == '-' || is_digit(c)) {
        read_number(v);
    } else {
        v.kind_ = c == 't' ? Value::Kind::True : c == 'f' ? Value::Kind::False : Value::Kind::Null;
        p_ += c == 'f' ? 5 : 4;
    }
}

Value Tree::read_container(ListPlace context) {
    const bool object = *p_ == '{';
    const std::size_t mark = pending_.size();
    const std::size_t nodes_mark = nodes_.size();
    std::uint64_t dropped = 0;  // elements beyond kMaxElements, counted only
    ++p_;
    skip_space();
    if (p_ < end_ && *p_ != '}' && *p_ != ']') {
        const ListPlace element = element_context(context);
        while (true) {
            MemberPlace inner{element, false};
            if (object) {
                Value& key = pending_.emplace_back();
                key.tree_ = this;
                read_string(key);
                if (context != ListPlace::Plain) inner = member_context(context, [&](std::string_view s) { return key.equals(s); });
                skip_space();
                ++p_;  // :
                skip_space();
            }
            if (p_ >= end_) break;
            const char c = *p_;
            if (dropped > 0) {
                p_ = begin_ + skip_value({begin_, static_cast<std::size_t>(end_ - begin_)}, static_cast<std::size_t>(p_ - begin_));
                ++dropped;
            } else if (!object && pending_.size() - mark == Value::kMaxElements) {
                // Too long to be kept: what was read of it is let go.
                pending_.resize(mark);
                nodes_.resize(nodes_mark);
                p_ = begin_ + skip_value({begin_, static_cast<std::size_t>(end_ - begin_)}, static_cast<std::size_t>(p_ - begin_));
                dropped = Value::kMaxElements + 1;
            } else if (c == '{' || c == '[') {
                const Value v = inner.list && c == '[' ? keep_list() : read_container(inner.context);
                pending_.push_back(v);
            } else {
                read_scalar(pending_.emplace_back());
            }
            skip_space();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                skip_space();
                continue;
            }
            break;
        }
    }
    ++p_;  // the closing bracket
    Value v;
    v.tree_ = this;
    v.kind_ = object ? Value::Kind::Object : Value::Kind::Array;
    v.u_ = nodes_.size();
    v.count_ = dropped > 0 ? dropped : (pending_.size() - mark) / (object ? 2 : 1);
    v.escaped_ = dropped > 0;
    nodes_.insert(nodes_.end(), pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
    pending_.resize(mark);
    return v;
}

void Tree::read_string(Value& v) {
    v.kind_ = Value::Kind::String;
    const char* const start = p_ + 1;
    const char* p = quote_or_backslash(start, end_);
    while (p < end_ && *p == '\\') {
        v.escaped_ = true;
        p = quote_or_backslash(p + 2, end_);
    }
    p = std::min(p, end_);
    v.ptr_ = start;
    v.count_ = static_cast<std::uint64_t>(p - start);
    p_ = p + 1;
}

void Tree::read_number(Value& v) { p_ = parse_number(v, p_, end_); }

// The number that starts at `first` in checked text; the position after it.
const char* Tree::parse_number(Value& v, const char* first, const char* end) {
    const char* p = first;
    NumberParts parts;
    parts.negative = *p == '-';
    if (parts.negative) ++p;
    for (; p < end && is_digit(*p); ++p, ++parts.digits) parts.mantissa = parts.mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    if (p < end && *p == '.') {
        parts.fraction = true;
        for (++p; p < end && is_digit(*p); ++p, ++parts.digits, --parts.scale)
            parts.mantissa = parts.mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        parts.fraction = true;
        ++p;
        bool minus = false;
        if (p < end && (*p == '+' || *p == '-')) minus = *p++ == '-';
        int e = 0;
        for (; p < end && is_digit(*p); ++p) e = std::min(e * 10 + (*p - '0'), static_cast<int>(kMaxScale));
        parts.scale += minus ? -e : e;
    }
    TreeNodes::make_number(v, parts, first, p);
    return p;
}

// A number whose digits fit 64 bits and whose value is exact as digits
// times a power of ten that a double holds is made here: the quotient or
// product is rounded once, so it is the correctly rounded value. Any other
// goes to from_chars.
void TreeNodes::make_number(Value& v, const NumberParts& parts, const char* first, const char* last) {
    const std::uint64_t mantissa = parts.mantissa;
    const int scale = parts.scale;
    if (parts.digits <= 19) {
        if (!parts.fraction && !parts.negative) {
            v.kind_ = Value::Kind::Unsigned;
            v.u_ = mantissa;
            return;
        }
        if (!parts.fraction && mantissa <= (std::uint64_t{1} << 63)) {
            v.kind_ = Value::Kind::Signed;
            v.u_ = std::uint64_t{0} - mantissa;  // the two's complement of the magnitude
            return;
        }
        if (parts.fraction && mantissa <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
            const auto m = static_cast<double>(mantissa);
            const double value = scale < 0 ? m / kExactPowers[-scale] : m * kExactPowers[scale];
            v.kind_ = Value::Kind::Float;
            v.d_ = parts.negative ? -value : value;
            return;
        }
    }
    if (!parts.fraction) {
        if (!parts.negative) {
            if (std::from_chars(first, last, v.u_).ec == std::errc()) {
                v.kind_ = Value::Kind::Unsigned;
                return;
            }
        } else if (std::from_chars(first, last, v.i_).ec == std::errc()) {
            v.kind_ = Value::Kind::Signed;
            return;
        }
    }
    // A float, or an integer beyond 64 bits, which is read as one.
    v.kind_ = Value::Kind::Float;
    if (std::from_chars(first, last, v.d_).ec != std::errc()) {
        // Beyond the range of from_chars only towards zero (the check
        // refused larger numbers): strtod gives the subnormal or zero.
        const std::string literal(first, last);
        v.d_ = std::strtod(literal.c_str(), nullptr);
    }
}

Value Tree::keep_list() {
    if (lists_ == nullptr || next_list_ >= lists_->size() || (*lists_)[next_list_].text.data() != p_)
        return read_container(ListPlace::Plain);  // not the list the check noted: read as values
    const KeptList& list = (*lists_)[next_list_++];
    p_ += list.text.size();
    Value v;
    v.tree_ = this;
    v.kind_ = Value::Kind::List;
    v.list_ = &list;
    return v;
}

// ---- Stepping over values -------------------------------------------------------

std::size_t skip_value(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    if (pos >= text.size()) return pos;
    const char c = text[pos];
    if (c == '"') return closing_quote(text, pos) + 1;
    if (c != '{' && c != '[') {
        while (pos < text.size() && !is_space(text[pos]) && text[pos] != ',' && text[pos] != ']' && text[pos] != '}') ++pos;
        return pos;
    }
    std::size_t depth = 0;
    while (pos < text.size()) {
        switch (text[pos]) {
            case '"': pos = closing_quote(text, pos); break;
            case '{':
            case '[': ++depth; break;
            case '}':
            case ']':
                if (--depth == 0) return pos + 1;
                break;
            default: break;
        }
        ++pos;
    }
    return pos;
}

std::optional<std::string_view> ElementCursor::next() noexcept {
    const std::vector<std::uint32_t>& starts = list_->starts;
    if (next_ >= starts.size()) return std::nullopt;
    const auto start = static_cast<std::size_t>(starts[next_]);
    const std::size_t end = next_ + 1 < starts.size() ? static_cast<std::size_t>(starts[next_ + 1]) : list_->text.size();
    ++next_;
    element_ = list_->text.substr(start, end - start);
    return element_;
}

std::expected<void, std::string> ElementCursor::read(Tree& tree) const { return tree.read_element(*list_, next_ - 1); }

std::expected<bool, std::string> ElementCursor::read_next(Tree& tree) {
    if (!next()) return false;
    if (auto r = read(tree); !r) return std::unexpected(std::move(r.error()));
    return true;
}

}  // namespace skelvane_dwg::exchange
