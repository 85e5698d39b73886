#include "rvt/ifc/step_writer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "support/civil_date.hpp"
#include "support/file.hpp"
#include "support/text.hpp"

namespace rvt::ifc::step_writer {

std::expected<void, WriteError> BufferedWriterSink::write_all(std::span<const std::byte> bytes) {
    auto r = writer_.write(bytes);
    if (!r) return std::unexpected(WriteError{WriteError::Kind::Io, r.error().os_error, r.error().message});
    return {};
}

namespace {

// The bytes written as they are: printable ASCII but the quote and the
// backslash.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c <= 0x7E; ++c) plain[static_cast<std::size_t>(c)] = c != '\'' && c != '\\';
    return plain;
}();

// Plain runs go out in one append each; quotes, backslashes, control
// characters and everything beyond ASCII in their escaped forms.
template <typename Out>
void escape_into(Out& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto put = [&](std::string_view s) { out.append(s.data(), s.data() + s.size()); };
    auto hex = [&](std::uint32_t v, int digits) {
        char h[8];
        for (int i = 0; i < digits; ++i) h[i] = kHex[(v >> (4 * (digits - 1 - i))) & 0xF];
        put(std::string_view(h, static_cast<std::size_t>(digits)));
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t run = pos;
        while (run < text.size() && kPlain[static_cast<unsigned char>(text[run])]) ++run;
        if (run > pos) put(text.substr(pos, run - pos));
        pos = run;
        if (pos == text.size()) break;
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            ++pos;
            if (c == '\'') {
                put("''");
            } else if (c == '\\') {
                put("\\\\");
            } else {
                put("\\X\\");
                hex(c, 2);
            }
            continue;
        }
        // Ill-formed bytes decode to U+FFFD and are written as that.
        const support::text::CodePoint cp = support::text::decode_at(text, pos);
        pos += cp.length == 0 ? 1 : cp.length;
        const auto v = static_cast<std::uint32_t>(cp.value);
        if (v <= 0xFFFF) {
            put("\\X2\\");
            hex(v, 4);
        } else {
            put("\\X4\\");
            hex(v, 8);
        }
        put("\\X0\\");
    }
}

// Escaping straight into memory the caller has made room in.
struct RawOut {
    char* p;
    void append(const char* begin, const char* end) noexcept {
        std::memcpy(p, begin, static_cast<std::size_t>(end - begin));
        p += end - begin;
    }
};

// Kept out of line, so that the short plain texts do not pay for its
// setting up.
[[gnu::noinline]] char* escape_rest_to(char* out, std::string_view text) {
    RawOut raw{out};
    escape_into(raw, text);
    return raw.p;
}

}  // namespace

char* escape_to(char* out, std::string_view text) {
    // Quotes and backslashes are doubled; the first byte that takes an
    // escape sequence hands the rest to the general form.
    const char* s = text.data();
    const char* const end = s + text.size();
#if defined(__SSE2__)
    // Sixteen bytes at a time while that many are left, then eight, then
    // four: a run without bytes to escape is copied whole, one with some up
    // to the first of them, which is doubled (or hands the rest on). The
    // last few go byte by byte.
    // (Signed, the bytes from 0x80 on are below 0x20 too.)
    auto step = [&](__m128i v, std::uint32_t width_mask, std::size_t width) -> bool {
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F))),
                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\'')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
        const std::uint32_t found = static_cast<std::uint32_t>(_mm_movemask_epi8(special)) & width_mask;
        // out holds kEscapedBytesPer bytes per byte of text: the whole
        // vector fits.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        if (found == 0) {
            out += width;
            s += width;
            return true;
        }
        const int plain = std::countr_zero(found);
        out += plain;
        s += plain;
        const char c = *s;
        if (c != '\'' && c != '\\') return false;
        *out++ = c;
        *out++ = c;
        ++s;
        return true;
    };
    while (end - s >= 16) {
        if (!step(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), 0xFFFF, 16)) {
            return escape_rest_to(out, std::string_view(s, static_cast<std::size_t>(end - s)));
        }
    }
    if (end - s >= 8 && !step(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)), 0xFF, 8)) {
        return escape_rest_to(out, std::string_view(s, static_cast<std::size_t>(end - s)));
    }
    if (end - s >= 4) {
        std::int32_t four = 0;
        std::memcpy(&four, s, 4);
        if (!step(_mm_cvtsi32_si128(four), 0xF, 4)) {
            return escape_rest_to(out, std::string_view(s, static_cast<std::size_t>(end - s)));
        }
    }
#endif
    // Byte by byte, copied as they are checked: a run found first and then
    // copied costs a library call each.
    for (; s != end; ++s) {
        const char c = *s;
        if (kPlain[static_cast<unsigned char>(c)]) {
            *out++ = c;
        } else if (c == '\'' || c == '\\') {
            *out++ = c;
            *out++ = c;
        } else {
            return escape_rest_to(out, std::string_view(s, static_cast<std::size_t>(end - s)));
        }
    }
    return out;
}

namespace detail {

char* put_non_finite(char* p, double value) noexcept {
    const std::string_view t = std::isnan(value) ? "NaN" : value < 0 ? "-inf" : "inf";
    std::memcpy(p, t.data(), t.size());
    return p + t.size();
}

}  // namespace detail

void append_escaped(std::string& out, std::string_view text) { escape_into(out, text); }

void append_escaped(fmt::detail::buffer<char>& out, std::string_view text) { escape_into(out, text); }

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text);
    return out;
}

bool holds_non_finite(std::string_view text) {
    // Every token to find holds "Na" + "N" or "i" + "n" + "f". Sixteen bytes
    // at a time, each compared with its neighbours: most lines hold neither
    // and are done after these few vector steps. (A library substring search
    // costs more in setting up than these short lines take to walk.)
    {
        using Bytes16 = unsigned char __attribute__((vector_size(16)));
        constexpr std::size_t kChunk = 224;
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t n = text.size();
        Bytes16 hit{};
        // Each chunk is copied with the byte before and after it and zero
        // padding, so that every load is a whole vector.
        alignas(16) unsigned char buf[kChunk + 48];
        for (std::size_t c = 0; c < n; c += kChunk) {
            const std::size_t len = std::min(kChunk, n - c);
            std::memset(buf + len, 0, 48);
            buf[0] = c > 0 ? p[c - 1] : 0;
            std::memcpy(buf + 1, p + c, len);
            buf[len + 1] = c + len < n ? p[c + len] : 0;
            for (std::size_t k = 0; k < len; k += 16) {
                Bytes16 before;
                Bytes16 here;
                Bytes16 after;
                std::memcpy(&before, buf + k, 16);
                std::memcpy(&here, buf + k + 1, 16);
                std::memcpy(&after, buf + k + 2, 16);
                hit |= reinterpret_cast<Bytes16>(((before == 'N') & (here == 'a') & (after == 'N')) |
                                                 ((before == 'i') & (here == 'n') & (after == 'f')));
            }
        }
        std::uint64_t halves[2];
        std::memcpy(halves, &hit, 16);
        if ((halves[0] | halves[1]) == 0) return false;
    }
    auto non_finite = [](std::string_view t) { return t == "NaN" || t == "inf" || t == "+inf" || t == "-inf"; };
    std::size_t i = 0;
    std::size_t token_start = std::string_view::npos;
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '\'') {
            if (token_start != std::string_view::npos && non_finite(text.substr(token_start, i - token_start))) {
                return true;
            }
            token_start = std::string_view::npos;
            const std::size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos) return false;
            i = close + 1;
            continue;
        }
        if (c == ' ' || c == '(' || c == ')' || c == ',') {
            if (token_start != std::string_view::npos && non_finite(text.substr(token_start, i - token_start))) {
                return true;
            }
            token_start = std::string_view::npos;
        } else if (token_start == std::string_view::npos) {
            token_start = i;
        }
        ++i;
    }
    return token_start != std::string_view::npos && non_finite(text.substr(token_start));
}

std::string refs(std::span<const std::uint64_t> numbers) {
    std::string out;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        if (k) out.push_back(',');
        fmt::format_to(std::back_inserter(out), "#{}", numbers[k]);
    }
    return out;
}

std::string format_time_stamp(std::int64_t time_seconds) {
    constexpr std::int64_t kDay = 86400;
    std::int64_t d = time_seconds / kDay;
    std::int64_t s = time_seconds % kDay;
    if (s < 0) {
        s += kDay;
        d -= 1;
    }
    const support::CivilDate date = support::civil_date(d);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", date.year, date.month, date.day, s / 3600, (s % 3600) / 60,
                       s % 60);
}

StepWriter::StepWriter(ByteSink* sink, std::uint64_t next_id, std::int64_t time_seconds, bool materials_on_spaces)
    : sink_(sink), next_id_(next_id), time_seconds_(time_seconds), materials_on_spaces_(materials_on_spaces) {
    // With a sink the buffer never holds more than a full block and a line.
    grow(sink_ != nullptr ? kFlushBytes : kLineRoom);
}

void StepWriter::grow(std::size_t size) {
    const std::size_t used = this->size();
    const auto capacity_now = static_cast<std::size_t>(limit_ - data_.get());
    const std::size_t capacity = std::max(2 * capacity_now, used + size + kLineRoom);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (used > 0) std::memcpy(data.get(), data_.get(), used);
    data_ = std::move(data);
    end_ = data_.get() + used;
    limit_ = data_.get() + capacity;
    room_mark_ = limit_ - kLineRoom;
    if (sink_ != nullptr) room_mark_ = std::min(room_mark_, data_.get() + (kFlushBytes - 1));
}

void StepWriter::after_room_mark() {
    if (sink_ != nullptr && size() >= kFlushBytes) flush_full_buffer();
    if (static_cast<std::size_t>(limit_ - end_) < kLineRoom) grow(kLineRoom);
}

void StepWriter::begin_entity(std::uint64_t number) {
    // "#", at most 20 digits and "=" written in place.
    make_room(22);
    char* p = end_;
    *p++ = '#';
    p = put_entity_number(p, number);
    *p++ = '=';
    end_ = p;
}

void StepWriter::end_entity(std::uint64_t number, std::size_t text_start) {
    if (!first_non_finite_id_ && holds_non_finite(std::string_view(data_.get() + text_start, size() - text_start))) {
        first_non_finite_id_ = number;
    }
    append(";\n");
    after_append();
}

void StepWriter::emit_entity(std::uint64_t number, std::string_view text) {
    begin_entity(number);
    const std::size_t start = size();
    append(text);
    end_entity(number, start);
}

void StepWriter::emit_line(std::string_view text) {
    append(text);
    append("\n");
    after_append();
}

void StepWriter::flush_full_buffer() {
    if (!first_error_) {
        auto r = sink_->write_all(std::as_bytes(std::span(data_.get(), size())));
        if (r) {
            bytes_written_ += size();
        } else {
            first_error_ = std::move(r.error());
        }
    }
    end_ = data_.get();
}

void StepWriter::emit_header(const IfcModel& model) {
    const std::string name = escape(model.name ? *model.name : std::string_view("Untitled"));
    std::string comment = escape(model.description ? *model.description : kDefaultDescription);
    for (std::size_t at = comment.find("*/"); at != std::string::npos; at = comment.find("*/", at + 3)) {
        comment.replace(at, 2, "* /");
    }
    emit_line("ISO-10303-21;");
    emit_line("HEADER;");
    emit_line("FILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');");
    emit_line(fmt::format("FILE_NAME('{}.ifc','{}',('vossrel'),('{}'),'vossrel 0.25.0','vossrel STEP writer','');",
                          name, format_time_stamp(time_seconds_), kOrganisationPath));
    emit_line("FILE_SCHEMA(('IFC4'));");
    emit_line("ENDSEC;");
    emit_line(fmt::format("/* {} */", comment));
}

std::expected<std::uint64_t, WriteError> StepWriter::finish_to_sink() && {
    append("END-ISO-10303-21;\n");
    if (sink_ != nullptr) {
        if (first_error_) return std::unexpected(std::move(*first_error_));
        auto r = sink_->write_all(std::as_bytes(std::span(data_.get(), size())));
        if (!r) return std::unexpected(std::move(r.error()));
        bytes_written_ += size();
        end_ = data_.get();
    }
    if (first_non_finite_id_) {
        return std::unexpected(WriteError{
            WriteError::Kind::InvalidData, 0,
            fmt::format("entity #{} holds a number that is not finite (NaN or infinity), which an IFC file cannot hold",
                        *first_non_finite_id_)});
    }
    return bytes_written_;
}

}  // namespace rvt::ifc::step_writer
