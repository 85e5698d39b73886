#pragma once
// SAB, the binary form of ACIS data: the reader gives the same document
// model as the SAT reader (with the SAT words of booleans and enumerations
// restored), the writer re-types tokens as the record kinds require.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "plotwerk/entities/acis/types.hpp"

namespace plotwerk::acis {

struct SabError {
    enum class Kind : std::uint8_t { UnexpectedEnd, NotSab, UnexpectedTag, InvalidUtf8, TooLarge };
    Kind kind = Kind::UnexpectedEnd;
    std::uint8_t tag = 0;     // UnexpectedTag
    std::size_t offset = 0;   // UnexpectedTag
    friend bool operator==(const SabError&, const SabError&) = default;
};

struct SabRead {
    SatDocument document;
    std::size_t consumed = 0;  // the offset after the end marker, or where reading stopped
};

struct SabReader {
    static std::expected<SabRead, SabError> read_with_consumed(std::span<const std::uint8_t> sab);
};

// The naming passes that put the SAT words back into tokens read from SAB.
void convert_sab_booleans(std::string_view name, std::vector<SatToken>& tokens);
void name_curve_enums(std::vector<SatToken>& tokens);
void name_spline_keywords(std::string_view name, std::vector<SatToken>& tokens);

struct SabWriteError {
    std::string message;
    friend bool operator==(const SabWriteError&, const SabWriteError&) = default;
};

struct SabWriter {
    // Fails only when a record name has a part of 256 bytes or more, which
    // SAB cannot hold; callers then keep the SAT form.
    static std::expected<std::vector<std::uint8_t>, SabWriteError> write(const SatDocument& document);
    static std::optional<bool> string_to_boolean(std::string_view text);
    static bool is_logical(const SatToken& token);
    // Positions of the values of `lists` counted lists from start, or
    // nothing when one is malformed.
    static std::optional<std::vector<std::size_t>> discontinuity_doubles(std::span<const SatToken> tokens,
                                                                         std::size_t start, std::size_t lists);
};

// Upper bound on the tokens of one document, so that damaged or hostile
// data cannot make the model grow far beyond its input.
inline constexpr std::size_t max_document_tokens = 8u << 20;

}  // namespace plotwerk::acis
