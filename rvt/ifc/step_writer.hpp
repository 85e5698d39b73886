#pragma once
// The ISO 10303-21 writer of the IFC4 file: numbered entity lines buffered in
// blocks of 4 MiB towards a byte sink, escaped texts, fixed-notation numbers,
// the check for numbers a STEP file cannot hold, the HEADER section and the
// end of the file. Nothing here throws; a failed write is remembered and
// reported once by finish_to_sink.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <memory>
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

// The template between "=" and ";" and a line feed, so that the line's
// first literal run takes the "=" along and its last one the end of the
// line.
template <std::size_t Size>
consteval std::array<char, Size + 3> line_text(std::string_view s) {
    std::array<char, Size + 3> text{};
    text[0] = '=';
    for (std::size_t i = 0; i < Size; ++i) text[i + 1] = s[i];
    text[Size + 1] = ';';
    text[Size + 2] = '\n';
    return text;
}

// "NaN", "inf" or "-inf" at p; kept out of the lines that call it.
char* put_non_finite(char* p, double value) noexcept;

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
        if (std::isfinite(r.value)) [[likely]] return support::number::format_fixed<Decimals>(p, r.value);
        may_be_non_finite = true;
        return put_non_finite(p, r.value);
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
    // Blocks of 4 MiB: a file system takes fewer, larger writes at less
    // cost per byte, and a block still stays in the processor's cache while
    // its lines are written (16 MiB no longer does).
    static constexpr std::size_t kFlushBytes = 4'194'304;
    // Room kept free behind the text after every line, so that a line whose
    // longest form fits is written without a check of its own.
    static constexpr std::size_t kLineRoom = 8192;

    explicit StepWriter(ByteSink* sink, std::uint64_t next_id = 1, std::int64_t time_seconds = 0,
                        bool materials_on_spaces = false);

    StepWriter(const StepWriter&) = delete;
    StepWriter& operator=(const StepWriter&) = delete;

    // Reserves the next entity number.
    std::uint64_t reserve() noexcept { return next_id_++; }

    // "#{number}={text};" and a line feed.
    void emit_entity(std::uint64_t number, std::string_view text);

    // The same line formatted in place: the template and its values.
    template <typename... Args>
    void emit_entity_fmt(std::uint64_t number, fmt::format_string<Args...> format, Args&&... args) {
        scratch_.clear();
        fmt::format_to(fmt::appender(scratch_), format, std::forward<Args>(args)...);
        emit_entity(number, std::string_view(scratch_.data(), scratch_.size()));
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
            scratch_.clear();
            fmt::format_to(fmt::appender(scratch_), format, std::forward<Args>(args)...);
            emit_entity(number, std::string_view(scratch_.data(), scratch_.size()));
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
    std::string_view buffer() const noexcept { return {data_.get(), size()}; }
    std::optional<std::uint64_t> first_non_finite_id() const noexcept { return first_non_finite_id_; }

private:
    template <const std::string_view& Template, const auto& Split, std::size_t... I, typename... Args>
    void write_split_line(std::uint64_t number, std::index_sequence<I...>, const Args&... args) {
        static constexpr auto kText = detail::line_text<Template.size()>(Template);
        static constexpr std::size_t kFields = sizeof...(I);
        // "#", the number, "=", the text, ";" and a line feed. A line of
        // numbers only has a bound known here, which the room kept free
        // holds.
        const std::size_t bound = 24 + Template.size() + (detail::LineValue<Args>::bound(args) + ... + 0);
        if (bound > kLineRoom) make_room(bound);
        char* p = end_;
        *p++ = '#';
        p = put_entity_number(p, number);
        char* const text = p + 1;
        // Numbers written here are digits unless one is not finite; only a
        // text value, a non-finite number or the template itself can make up
        // a NaN or inf token, so only then is the line searched for one. A
        // quoted field is known to be inside a quoted run only while no raw
        // text (which may hold lone quotes) stands before it; a raw text
        // sets the search anyway.
        bool may_be_non_finite = Split.may_name_non_finite;
        p = detail::put_literal<Split.size[0] + 1 + (kFields == 0 ? 2 : 0)>(p, kText.data());
        ((p = put_value(p, args, may_be_non_finite, Split.quoted[I]),
          p = detail::put_literal<Split.size[I + 1] + (I + 1 == kFields ? 2 : 0)>(p, kText.data() + 1 + Split.begin[I + 1])),
         ...);
        if (may_be_non_finite && !first_non_finite_id_ &&
            holds_non_finite(std::string_view(text, static_cast<std::size_t>(p - 2 - text))))
            first_non_finite_id_ = number;
        end_ = p;
        after_append();
    }

    template <typename T>
    char* put_value(char* p, const T& v, bool& may_be_non_finite, bool quoted) noexcept {
        if constexpr (std::is_same_v<T, std::uint64_t>) {
            // Mostly a reference, and mostly to one of the last few
            // entities: one of the current decade is written from its text.
            if constexpr (std::endian::native == std::endian::little) {
                const std::uint64_t step = v - decade_;
                if (step < 10) return put_in_decade(p, step);
            }
            return support::number::write_decimal(p, v);
        } else {
            return detail::LineValue<T>::put(p, v, may_be_non_finite, quoted);
        }
    }

    // The number decade_ + step from the decade's text: one store.
    char* put_in_decade(char* p, std::uint64_t step) const noexcept {
        const std::uint64_t text = decade_text_ + step * last_digit_one_;
        std::memcpy(p, &text, 8);
        return p + number_size_;
    }

    // The entity number's digits at p, which has room for
    // kDecimalMaxBytes. Lines are mostly numbered one after another, so the
    // text of the last decade a number fell in (a multiple of ten of at
    // most eight digits) is kept in one word: the numbers of that decade are
    // its word with the last digit added, written with one store.
    char* put_entity_number(char* p, std::uint64_t number) noexcept {
        if constexpr (std::endian::native == std::endian::little) {
            const std::uint64_t step = number - decade_;
            if (step < 10) return put_in_decade(p, step);
        }
        return put_entity_number_in_new_decade(p, number);
    }
    // A number of another decade. The decade after the last one is made
    // from its text: the nines before its last digit become zeros and the
    // digit before them goes up by one. Any other decade, or one with a
    // digit more, is written afresh; a number of more than eight digits
    // leaves the decade as it was.
    char* put_entity_number_in_new_decade(char* p, std::uint64_t number) noexcept {
        if (std::endian::native != std::endian::little || number >= 100'000'000) {
            return support::number::write_decimal(p, number);
        }
        const std::uint64_t decade = number - number % 10;
        bool carried = false;
        if (decade == decade_ + 10 && number_size_ >= 2) {
            constexpr std::uint64_t kNines = 0x3939393939393939ull;
            // The digits before the last moved up to the top of the word:
            // the nines at their end are the zero bytes at the top.
            const std::uint64_t others = (decade_text_ ^ kNines) << (8 * (9 - number_size_));
            const auto nines = static_cast<std::size_t>(std::countl_zero(others) >> 3);
            if (nines < number_size_ - 1) {
                const std::size_t first_nine = 8 * (number_size_ - 1 - nines);
                const std::uint64_t nine_bytes =
                    nines == 0 ? 0 : (0x0909090909090909ull >> (8 * (8 - nines))) << first_nine;
                decade_text_ += (std::uint64_t{1} << (first_nine - 8)) - nine_bytes;
                carried = true;
            }
        }
        if (!carried) {
            char digits[support::number::kDecimalMaxBytes] = {};
            number_size_ = static_cast<std::size_t>(support::number::write_decimal(digits, decade) - digits);
            std::memcpy(&decade_text_, digits, 8);
            last_digit_one_ = std::uint64_t{1} << (8 * (number_size_ - 1));
        }
        decade_ = decade;
        return put_in_decade(p, number - decade);
    }

    void begin_entity(std::uint64_t number);
    void end_entity(std::uint64_t number, std::size_t text_start);
    // After every line: a full buffer goes to the sink, and kLineRoom is
    // kept free (a buffer without a sink grows on).
    void after_append() {
        if (end_ > room_mark_) after_room_mark();
    }
    void after_room_mark();
    void flush_full_buffer();
    // Room for size more bytes.
    void make_room(std::size_t size) {
        if (static_cast<std::size_t>(limit_ - end_) < size) grow(size);
    }
    void grow(std::size_t size);
    void append(std::string_view text) {
        make_room(text.size());
        if (!text.empty()) std::memcpy(end_, text.data(), text.size());
        end_ += text.size();
    }

    std::optional<std::uint64_t> first_non_finite_id_;
    // The decade of the last entity number (see put_entity_number), its
    // text in a word, the number of its digits and one in the byte of its
    // last digit. The first is 0: "0".
    std::uint64_t decade_ = 0;
    std::uint64_t decade_text_ = '0';
    std::size_t number_size_ = 1;
    std::uint64_t last_digit_one_ = 1;
    std::size_t size() const noexcept { return static_cast<std::size_t>(end_ - data_.get()); }

    // The text not yet handed to the sink, from data_ to end_, in storage
    // up to limit_; after_append acts once end_ passes room_mark_.
    std::unique_ptr<char[]> data_;
    char* end_ = nullptr;
    char* limit_ = nullptr;
    char* room_mark_ = nullptr;
    // The lines formatted through fmt, before they are copied in.
    fmt::memory_buffer scratch_;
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
