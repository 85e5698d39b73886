#pragma once
// The ISO 10303-21 writer of the IFC4 file: numbered entity lines buffered in
// blocks of 1 MiB towards a byte sink, escaped texts, fixed-notation numbers,
// the check for numbers a STEP file cannot hold, the HEADER section and the
// end of the file. Nothing here throws; a failed write is remembered and
// reported once by finish_to_sink.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "rvt/ifc/model.hpp"
#include "support/number.hpp"

namespace support::file {
class BufferedWriter;
}

namespace rvt::ifc::step_writer {

// A failed write, or a number that is not finite.
struct WriteError {
    enum class Kind : std::uint8_t { Io, InvalidData };
    Kind kind = Kind::Io;
    int os_error = 0;
    std::string message;
};

// Where full buffers go: one operation that writes all bytes or fails.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual std::expected<void, WriteError> write_all(std::span<const std::byte> bytes) = 0;
};

// A sink over a buffered file writer that it does not own.
class BufferedWriterSink final : public ByteSink {
public:
    explicit BufferedWriterSink(support::file::BufferedWriter& writer) : writer_(writer) {}
    std::expected<void, WriteError> write_all(std::span<const std::byte> bytes) override;

private:
    support::file::BufferedWriter& writer_;
};

// Number forms: fixed notation with 6, 9 or 15 decimals; NaN, inf and -inf
// for the values that have no decimal form.
template <int Decimals>
struct Fixed {
    double value;
};
using R6 = Fixed<6>;
using R9 = Fixed<9>;
using R15 = Fixed<15>;

// Appends the escaped form of a text for a STEP string (quotes not included).
void append_escaped(std::string& out, std::string_view text);
void append_escaped(fmt::detail::buffer<char>& out, std::string_view text);
std::string escape(std::string_view text);

// A text formatted as its escaped form straight into the line being
// written, without a temporary string.
struct Escaped {
    std::string_view text;
};

// Writes the escaped form of a text at out, which holds kEscapedBytesPer
// bytes per byte of text; returns the end.
// (An ill-formed byte takes twelve: it is written as U+FFFD in its
// four-digit escape.)
inline constexpr std::size_t kEscapedBytesPer = 12;
char* escape_to(char* out, std::string_view text);

// True when the entity text holds, outside quoted runs, a token that is
// exactly NaN, inf, +inf or -inf.
bool holds_non_finite(std::string_view text);

// "#a,#b,#c" of entity numbers.
std::string refs(std::span<const std::uint64_t> numbers);

// The time stamp of the header: days since 1970-01-01 to the proleptic
// Gregorian date, "YYYY-MM-DDTHH:MM:SS".
std::string format_time_stamp(std::int64_t time_seconds);

// The fixed texts of the header and the owner history.
inline constexpr std::string_view kDefaultDescription =
    "Written by vossrel, the Revit reader and IFC writer of skelvane; source: skelvane/rvt, git tree.";
inline constexpr std::string_view kOrganisationPath = "skelvane/rvt";
inline constexpr std::string_view kOrganisationDescription =
    "vossrel, the Revit reading library of skelvane";

namespace detail {

// A template of only "{}" fields, split at compile time into the literal
// runs around its fields. Format specs and braces written as "{{" or "}}"
// leave it unsplit (plain false).
template <std::size_t Fields>
struct SplitTemplate {
    bool plain = false;
    // The literal runs, joined, hold "NaN" or "inf", or an unpaired quote.
    bool may_name_non_finite = false;
    std::array<std::size_t, Fields + 1> begin{};
    std::array<std::size_t, Fields + 1> size{};
    // An odd number of quotes stands before the field in the template.
    std::array<bool, Fields + 1> quoted{};
};

template <std::size_t Fields>
consteval SplitTemplate<Fields> split_template(std::string_view s) {
    // The literal text, fields left out, in a fixed buffer: not every
    // compiler builds a std::string in a constant expression. A longer
    // template is simply not split.
    constexpr std::size_t kMax = 1024;
    if (s.size() > kMax) return {};
    std::array<char, kMax> literal{};
    std::size_t length = 0;
    std::size_t quotes = 0;
    auto append = [&](std::string_view part) {
        for (char c : part) {
            literal[length++] = c;
            if (c == '\'') ++quotes;
        }
    };
    SplitTemplate<Fields> t;
    std::size_t field = 0;
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '}') return {};
        if (s[i] != '{') continue;
        if (i + 1 >= s.size() || s[i + 1] != '}' || field == Fields) return {};
        t.begin[field] = run;
        t.size[field] = i - run;
        append(s.substr(run, i - run));
        t.quoted[field] = quotes % 2 == 1;
        ++field;
        run = i + 2;
        ++i;
    }
    if (field != Fields) return {};
    t.begin[Fields] = run;
    t.size[Fields] = s.size() - run;
    append(s.substr(run));
    t.plain = true;
    const std::string_view text(literal.data(), length);
    t.may_name_non_finite = text.find("NaN") != std::string_view::npos ||
                            text.find("inf") != std::string_view::npos || quotes % 2 == 1;
    return t;
}

// A literal run of constant size: copied in a few moves.
template <std::size_t Size>
char* put_literal(char* p, const char* text) noexcept {
    if constexpr (Size > 0) std::memcpy(p, text, Size);
    return p + Size;
}

// How a value of a split template is written in place: at most bound(v)
// bytes; put sets may_be_non_finite when its bytes could make up a NaN or
// inf token (quoted: the field stands inside a quoted run of the template).
// Types without a form here take the fmt path.
template <typename T>
struct LineValue {
    static constexpr bool direct = false;
};

template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
             !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
             !std::is_same_v<T, char32_t>)
struct LineValue<T> {
    static constexpr bool direct = true;
    static constexpr std::size_t bound(T) noexcept { return support::number::kDecimalMaxBytes; }
    static char* put(char* p, T v, bool&, bool) noexcept { return support::number::write_decimal(p, v); }
};

template <int Decimals>
struct LineValue<Fixed<Decimals>> {
    static constexpr bool direct = true;
    static constexpr std::size_t bound(Fixed<Decimals>) noexcept { return support::number::kFixedMaxBytes; }
    static char* put(char* p, Fixed<Decimals> r, bool& may_be_non_finite, bool) noexcept {
        if (std::isfinite(r.value)) return support::number::format_fixed<Decimals>(p, r.value);
        may_be_non_finite = true;
        const std::string_view t = std::isnan(r.value) ? "NaN" : r.value < 0 ? "-inf" : "inf";
        std::memcpy(p, t.data(), t.size());
        return p + t.size();
    }
};

template <>
struct LineValue<Escaped> {
    static constexpr bool direct = true;
    static std::size_t bound(const Escaped& e) noexcept { return e.text.size() * kEscapedBytesPer; }
    // Escaped quotes come in pairs, so a text between the template's quotes
    // stays inside its quoted run, where no token is looked for.
    static char* put(char* p, const Escaped& e, bool& may_be_non_finite, bool quoted) {
        if (!quoted) may_be_non_finite = true;
        return escape_to(p, e.text);
    }
};

template <typename T>
    requires(std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> || std::is_same_v<T, const char*> ||
             std::is_same_v<T, char*> || (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>))
struct LineValue<T> {
    static constexpr bool direct = true;
    static std::size_t bound(const T& v) noexcept { return std::string_view(v).size(); }
    static char* put(char* p, const T& v, bool& may_be_non_finite, bool) noexcept {
        const std::string_view t(v);
        may_be_non_finite = true;
        if (!t.empty()) std::memcpy(p, t.data(), t.size());
        return p + t.size();
    }
};

}  // namespace detail

class StepWriter {
public:
    static constexpr std::size_t kFlushBytes = 1'048'576;

    explicit StepWriter(ByteSink* sink, std::uint64_t next_id = 1, std::int64_t time_seconds = 0,
                        bool materials_on_spaces = false)
        : sink_(sink), next_id_(next_id), time_seconds_(time_seconds), materials_on_spaces_(materials_on_spaces) {}

    StepWriter(const StepWriter&) = delete;
    StepWriter& operator=(const StepWriter&) = delete;

    // Reserves the next entity number.
    std::uint64_t reserve() noexcept { return next_id_++; }

    // "#{number}={text};" and a line feed.
    void emit_entity(std::uint64_t number, std::string_view text);

    // The same line formatted in place: the template and its values.
    template <typename... Args>
    void emit_entity_fmt(std::uint64_t number, fmt::format_string<Args...> format, Args&&... args) {
        begin_entity(number);
        const std::size_t start = buffer_.size();
        fmt::format_to(fmt::appender(buffer_), format, std::forward<Args>(args)...);
        end_entity(number, start);
    }

    // The same with a template compiled ahead (FMT_COMPILE): the hot lines of
    // the DATA section are formatted without parsing their template per line.
    // A template of plain "{}" fields over numbers and texts is split at
    // compile time and its line written straight into the buffer, room for
    // the whole line made once; any other goes through fmt.
    template <typename Compiled, typename... Args>
        requires fmt::detail::is_compiled_string<Compiled>::value
    void emit_entity_fmt(std::uint64_t number, const Compiled& format, Args&&... args) {
        static constexpr std::string_view kTemplate = std::string_view(fmt::basic_string_view<char>(Compiled()));
        static constexpr auto kSplit = detail::split_template<sizeof...(Args)>(kTemplate);
        if constexpr (kSplit.plain && (detail::LineValue<std::remove_cvref_t<Args>>::direct && ...)) {
            write_split_line<kTemplate, kSplit>(number, std::index_sequence_for<Args...>{}, args...);
        } else {
            begin_entity(number);
            const std::size_t start = buffer_.size();
            fmt::format_to(fmt::appender(buffer_), format, std::forward<Args>(args)...);
            end_entity(number, start);
        }
    }

    // Takes the next number, writes the formatted line and returns the number.
    template <typename... Args>
    std::uint64_t emit(fmt::format_string<Args...> format, Args&&... args) {
        const std::uint64_t number = reserve();
        emit_entity_fmt(number, format, std::forward<Args>(args)...);
        return number;
    }

    template <typename Compiled, typename... Args>
        requires fmt::detail::is_compiled_string<Compiled>::value
    std::uint64_t emit(const Compiled& format, Args&&... args) {
        const std::uint64_t number = reserve();
        emit_entity_fmt(number, format, std::forward<Args>(args)...);
        return number;
    }

    // The text and a line feed, without a non-finite check.
    void emit_line(std::string_view text);

    void emit_header(const IfcModel& model);

    // The whole DATA section of the model.
    void emit_data(const IfcModel& model);

    // "END-ISO-10303-21;", the rest of the buffer to the sink; the bytes
    // handed to the sink, or the first failure.
    std::expected<std::uint64_t, WriteError> finish_to_sink() &&;

    std::uint64_t next_id() const noexcept { return next_id_; }
    std::int64_t time_seconds() const noexcept { return time_seconds_; }
    bool materials_on_spaces() const noexcept { return materials_on_spaces_; }
    // Text not yet handed to the sink (all of it without a sink).
    std::string_view buffer() const noexcept { return {buffer_.data(), buffer_.size()}; }
    std::optional<std::uint64_t> first_non_finite_id() const noexcept { return first_non_finite_id_; }

private:
    template <const std::string_view& Template, const auto& Split, std::size_t... I, typename... Args>
    void write_split_line(std::uint64_t number, std::index_sequence<I...>, const Args&... args) {
        // "#", the number, "=", the text, ";" and a line feed.
        const std::size_t bound = 24 + Template.size() + (detail::LineValue<Args>::bound(args) + ... + 0);
        const std::size_t at = buffer_.size();
        buffer_.reserve(at + bound);
        char* p = buffer_.data() + at;
        *p++ = '#';
        p = put_entity_number(p, number);
        *p++ = '=';
        char* const text = p;
        // Numbers written here are digits unless one is not finite; only a
        // text value, a non-finite number or the template itself can make up
        // a NaN or inf token, so only then is the line searched for one. A
        // quoted field is known to be inside a quoted run only while no raw
        // text (which may hold lone quotes) stands before it; a raw text
        // sets the search anyway.
        bool may_be_non_finite = Split.may_name_non_finite;
        ((p = detail::put_literal<Split.size[I]>(p, Template.data() + Split.begin[I]),
          p = detail::LineValue<Args>::put(p, args, may_be_non_finite, Split.quoted[I])),
         ...);
        p = detail::put_literal<Split.size[sizeof...(I)]>(p, Template.data() + Split.begin[sizeof...(I)]);
        if (may_be_non_finite && !first_non_finite_id_ && holds_non_finite(std::string_view(text, static_cast<std::size_t>(p - text))))
            first_non_finite_id_ = number;
        *p++ = ';';
        *p++ = '\n';
        buffer_.resize(static_cast<std::size_t>(p - buffer_.data()));
        after_append();
    }

    // The entity number's digits at p, which has room for
    // kDecimalMaxBytes. Lines are mostly numbered one after another, so the
    // text of the last number is kept and the next one made from it by a
    // carry.
    char* put_entity_number(char* p, std::uint64_t number) noexcept {
        char* const digits = last_number_text_.data();
        bool counted = false;
        if (number == last_number_ + 1 && last_number_size_ > 0) {
            std::size_t i = last_number_size_;
            while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
            if (i > 0) {
                ++digits[i - 1];
                counted = true;
            }
        }
        if (!counted) {
            last_number_size_ = static_cast<std::uint8_t>(support::number::write_decimal(digits, number) - digits);
        }
        last_number_ = number;
        std::memcpy(p, digits, support::number::kDecimalMaxBytes);
        return p + last_number_size_;
    }

    void begin_entity(std::uint64_t number);
    void end_entity(std::uint64_t number, std::size_t text_start);
    // A full buffer goes to the sink (a buffer without one grows on).
    void after_append() {
        if (buffer_.size() >= kFlushBytes && sink_ != nullptr) flush_full_buffer();
    }
    void flush_full_buffer();
    void append(std::string_view text) { buffer_.append(text.data(), text.data() + text.size()); }

    std::optional<std::uint64_t> first_non_finite_id_;
    std::array<char, support::number::kDecimalMaxBytes> last_number_text_{};
    std::uint8_t last_number_size_ = 0;
    std::uint64_t last_number_ = 0;
    fmt::memory_buffer buffer_;
    ByteSink* sink_ = nullptr;
    std::uint64_t bytes_written_ = 0;
    std::optional<WriteError> first_error_;
    std::uint64_t next_id_ = 1;
    std::int64_t time_seconds_ = 0;
    bool materials_on_spaces_ = false;
};

}  // namespace rvt::ifc::step_writer

template <int Decimals>
struct fmt::formatter<rvt::ifc::step_writer::Fixed<Decimals>> {
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    template <typename Context>
    auto format(rvt::ifc::step_writer::Fixed<Decimals> r, Context& ctx) const {
        if (std::isnan(r.value)) return fmt::format_to(ctx.out(), "NaN");
        if (std::isinf(r.value)) return fmt::format_to(ctx.out(), "{}", r.value < 0 ? "-inf" : "inf");
        // Fixed notation, correctly rounded.
        char text[support::number::kFixedMaxBytes];
        const char* end = support::number::format_fixed<Decimals>(text, r.value);
        return fmt::format_to(ctx.out(), FMT_COMPILE("{}"), std::string_view(text, static_cast<std::size_t>(end - text)));
    }
};

template <>
struct fmt::formatter<rvt::ifc::step_writer::Escaped> {
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    template <typename Context>
    auto format(rvt::ifc::step_writer::Escaped e, Context& ctx) const {
        if constexpr (std::is_same_v<decltype(ctx.out()), fmt::appender>) {
            auto out = ctx.out();
            rvt::ifc::step_writer::append_escaped(fmt::detail::get_container(out), e.text);
            return out;
        } else {
            std::string text;
            rvt::ifc::step_writer::append_escaped(text, e.text);
            return fmt::format_to(ctx.out(), FMT_COMPILE("{}"), std::string_view(text));
        }
    }
};
