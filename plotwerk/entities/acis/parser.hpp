#pragma once
// The lenient SAT text reader: old and new header forms, records spread
// over lines, numbered or unnumbered; records it cannot read are skipped.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/entities/acis/types.hpp"

namespace plotwerk::acis {

struct SatParseError {
    enum class Kind : std::uint8_t { Empty, Header, MissingToleranceLine, Record };
    Kind kind = Kind::Empty;
    std::string message;
    friend bool operator==(const SatParseError&, const SatParseError&) = default;
};

struct SatLines {
    std::string_view text;
    std::size_t pos = 0;
    std::optional<std::string_view> next_line();
};

struct SatTokenizer {
    std::string_view text;
    std::size_t pos = 0;
    bool counted_strings = false;  // version 7 and later
    std::optional<SatToken> next_token();
    // The next run of non-blank characters without consuming it.
    std::string_view peek_word() const;
};

struct SatTolerances {
    double scale = 0.000001;
    double resabs = 0.000001;
    std::optional<double> resnor;
};

struct SatParser {
    static std::expected<SatDocument, SatParseError> parse(std::string_view sat);
    static std::expected<SatRecord, SatParseError> parse_single_record(std::string_view text, std::uint32_t version_major,
                                                                     std::int64_t& counter);
    static SatTolerances parse_tolerance_line(std::string_view line);
};

std::optional<std::string> read_counted_string(std::string_view line, std::size_t& cursor);
std::optional<std::string> read_legacy_string(std::string_view line, std::size_t& cursor);

// Makes the records of versions before 7 look like those of version 7:
// the pointers and edge parameters those versions leave out are inserted.
void normalize_v400_tokens(std::string_view name, std::vector<SatToken>& tokens);

}  // namespace plotwerk::acis
