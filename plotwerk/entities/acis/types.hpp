#pragma once
// The in-memory model of ACIS solid data shared by the SAT and SAB codecs:
// a header and a list of records, each record a type name with an ordered
// list of typed tokens. The model does not interpret topology or geometry;
// the document operations and the passes do that on demand.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/types/vector.hpp"

namespace plotwerk::acis {

enum class Sense : std::uint8_t { Forward, Reversed };
Sense sense_from_str(std::string_view text) noexcept;

// A record index; -1 is the null pointer.
struct SatPointer {
    std::int32_t index = -1;
    friend bool operator==(const SatPointer&, const SatPointer&) = default;
};

struct SatToken {
    enum class Kind : std::uint8_t { Ident, Pointer, Integer, Float, Str, Position, True, False, Terminator, Keyword, Sab };
    Kind kind = Kind::Ident;
    std::string text;                 // Ident, Str, Keyword
    std::int64_t integer = 0;         // Integer, Pointer
    double number = 0;                // Float
    Vector3 position{};               // Position
    std::uint8_t tag = 0;             // Sab
    std::vector<std::uint8_t> bytes;  // Sab: the payload after the tag, as read

    static SatToken of(Kind k) {
        SatToken t;
        t.kind = k;
        return t;
    }
    static SatToken with_text(Kind k, std::string s) {
        SatToken t = of(k);
        t.text = std::move(s);
        return t;
    }
    static SatToken with_integer(Kind k, std::int64_t v) {
        SatToken t = of(k);
        t.integer = v;
        return t;
    }
    static SatToken ident(std::string t) { return with_text(Kind::Ident, std::move(t)); }
    static SatToken keyword(std::string t) { return with_text(Kind::Keyword, std::move(t)); }
    static SatToken str(std::string t) { return with_text(Kind::Str, std::move(t)); }
    static SatToken pointer(std::int32_t i) { return with_integer(Kind::Pointer, i); }
    static SatToken int_value(std::int64_t v) { return with_integer(Kind::Integer, v); }
    static SatToken float_value(double v) {
        SatToken t = of(Kind::Float);
        t.number = v;
        return t;
    }
    static SatToken pos(Vector3 p) {
        SatToken t = of(Kind::Position);
        t.position = p;
        return t;
    }
    static SatToken truth() { return of(Kind::True); }
    static SatToken falsity() { return of(Kind::False); }
    static SatToken terminator() { return of(Kind::Terminator); }
    static SatToken sab(std::uint8_t tag, std::vector<std::uint8_t> payload) {
        SatToken t = of(Kind::Sab);
        t.tag = tag;
        t.bytes = std::move(payload);
        return t;
    }

    bool is(Kind k) const noexcept { return kind == k; }
    std::int32_t pointer_index() const noexcept { return static_cast<std::int32_t>(integer); }

    std::optional<std::int64_t> as_integer() const;
    std::optional<double> as_float() const;
    // Ident and Keyword text, the braces of Sab tags 15 and 16 and the text
    // of Sab string tokens (valid UTF-8 only); never a Str.
    std::optional<std::string> as_ident() const;
    struct Components {
        double x = 0, y = 0, z = 0;
        int count = 0;
    };
    std::optional<Components> coordinate_components() const;
    // The text of a Sab string token when it is valid UTF-8.
    std::optional<std::string_view> sab_text() const;
    // The display form, as shown and as the SAT writer writes several kinds.
    std::string display() const;

    friend bool operator==(const SatToken&, const SatToken&) = default;
};

// The bytes after the length field of a Sab string payload (tags 7, 8, 9,
// 13, 14, 18); nothing for other tags or a payload shorter than its field.
std::optional<std::span<const std::uint8_t>> sab_string_bytes(std::uint8_t tag, std::span<const std::uint8_t> payload);
// Text of a token for the brace and keyword scans: Ident and Keyword text,
// "{"/"}" for Sab 15/16, Sab string text; never a Str.
std::optional<std::string_view> token_word(const SatToken& t);
bool is_open_brace(const SatToken& t);
bool is_close_brace(const SatToken& t);

struct SatRecord {
    std::string name;  // "body", "plane-surface", ...
    std::int32_t index = 0;
    std::int32_t attribute = -1;
    std::int32_t id = -1;
    std::vector<SatToken> tokens;
    std::optional<std::string> source_text;  // set by the SAT reader
    std::optional<std::string> name_prefix;  // set by the SAB reader

    // The text after the last '-' (the whole name without one).
    std::string_view last_segment() const noexcept;
    // Kind test: the name or its last segment equals kind.
    bool is_kind(std::string_view kind) const noexcept { return name == kind || last_segment() == kind; }
    std::optional<double> token_float(std::size_t slot) const;
    std::optional<std::string> token_string(std::size_t i) const;
    Sense token_sense(std::size_t i) const;

    friend bool operator==(const SatRecord&, const SatRecord&) = default;
};

struct SatHeader {
    std::uint32_t version_major = 7;
    std::uint32_t version_minor = 0;
    std::uint32_t version_point = 0;
    std::uint64_t record_count = 0;
    std::uint64_t body_count = 0;
    bool history_flag = false;
    std::string product_id = "plotwerk";
    std::string acis_version = "ACIS 7.0";
    std::string date = "Thu Jan 01 00:00:00 2023";
    double scale = 10.0;
    double resabs = 1e-06;
    std::optional<double> resnor = 1e-10;

    // The header of newly made data (the defaults above).
    static SatHeader make() { return {}; }
    std::uint32_t version() const noexcept { return 100 * version_major + 10 * version_minor + version_point; }
    void set_version(std::uint32_t v) noexcept {
        version_major = v / 100;
        version_minor = (v % 100) / 10;
        version_point = v % 10;
    }
    friend bool operator==(const SatHeader&, const SatHeader&) = default;
};

// The thirteen numbers of a transform record: three axes, an origin and a
// scale. A position p maps to s*(R*p) + t where R has the axes as columns;
// a scale that is zero, infinite or not a number counts as 1.
struct SatPlacement {
    Vector3 x_axis{1, 0, 0}, y_axis{0, 1, 0}, z_axis{0, 0, 1};
    Vector3 origin{};
    double scale = 1.0;
    double effective_scale() const noexcept;
    Vector3 place(Vector3 p) const noexcept { return apply_direction(p) + origin; }
    Vector3 apply_direction(Vector3 d) const noexcept {
        return (x_axis * d.x + y_axis * d.y + z_axis * d.z) * effective_scale();
    }
    friend bool operator==(const SatPlacement&, const SatPlacement&) = default;
};

struct SatDocument {
    SatHeader header{};
    std::vector<SatRecord> records;

    SatPlacement placement() const;
    void set_placement(Vector3 x_axis, Vector3 y_axis, Vector3 z_axis, Vector3 origin, double scale);
    // Keeps only the records that SAB output carries, renumbered.
    void strip_for_sab();
    // A copy with the record tails that version 7 data must carry and the
    // bodies first; nothing when the document needs no change.
    std::optional<SatDocument> completed_for_restore() const;
    static std::optional<std::vector<SatToken>> missing_tail(const SatRecord& record);
    std::vector<const SatRecord*> bodies() const;
    std::optional<std::span<const SatToken>> subtype_tokens(std::size_t n) const;
    // A copy whose record indices equal their positions and whose pointers
    // name positions, when some index differs from its position; nothing
    // when the document is already consistent.
    std::optional<SatDocument> with_positions_as_indices() const;

    friend bool operator==(const SatDocument&, const SatDocument&) = default;
};

std::optional<std::uint64_t> subtype_reference(std::span<const SatToken> tokens);
std::optional<std::span<const SatToken>> subtype_definition(const SatDocument& doc, std::span<const SatToken> tokens,
                                                            std::size_t open);
std::optional<std::size_t> block_close(std::span<const SatToken> tokens, std::size_t start);

// Shortest round-trip decimal in plain notation (no exponent).
std::string shortest_plain(double v);
// Decimal float text with optional sign, fraction and exponent, and the
// words inf, infinity and nan in any letter case.
std::optional<double> parse_float_word(std::string_view word);

}  // namespace plotwerk::acis
