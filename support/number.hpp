#pragma once
// Locale-independent number text: shortest round-trip formatting of doubles
// and exact parsing of whole strings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace support::number {

// The shortest text that reads back as the same double ("0.1", "1e+20",
// "-0", "inf", "nan").
std::string format_shortest(double value);
// Appends the same text to out without a temporary string.
void append_shortest(std::string& out, double value);

// Parses the whole string as a decimal or scientific double. No leading or
// trailing space, no leading "+", no hexadecimal; inf/nan are not accepted
// here (callers that allow them say so themselves).
std::optional<double> parse_double(std::string_view text);

// Parses the whole string as a decimal integer with an optional leading "-".
std::optional<std::int64_t> parse_i64(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);

}  // namespace support::number
