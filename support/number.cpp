#include "support/number.hpp"

#include <charconv>
#include <cmath>

namespace support::number {

void append_shortest(std::string& out, double value) {
    if (std::isnan(value)) {
        // to_chars writes "-nan" for a NaN with the sign bit set; a NaN has
        // no sign worth showing.
        out += "nan";
        return;
    }
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

std::string format_shortest(double value) {
    std::string s;
    append_shortest(s, value);
    return s;
}

std::optional<double> parse_double(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // from_chars accepts "inf"/"nan"; this parser is for finite numerals.
    char c = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
    if (!(c == '.' || (c >= '0' && c <= '9'))) return std::nullopt;
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow to infinity and underflow to zero keep the sign, as the
        // C library's strtod does.
        bool neg = text.front() == '-';
        bool tiny = false;
        auto e = text.find_first_of("eE");
        if (e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-') tiny = true;
        if (r.ptr != text.data() + text.size()) return std::nullopt;
        return tiny ? (neg ? -0.0 : 0.0) : (neg ? -HUGE_VAL : HUGE_VAL);
    }
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<std::int64_t> parse_i64(std::string_view text) {
    std::int64_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
    std::uint64_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

}  // namespace support::number
