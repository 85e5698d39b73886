#pragma once
// The interface of the ACIS SAT/SAB codec that the entity model calls. The
// parsed model is SatDocument; the readers and writers themselves belong
// to the solid codec, which is not built yet: until it is, parse, read and
// write answer with a NotImplemented error.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/error.hpp"
#include "plotwerk/types/vector.hpp"

namespace plotwerk::acis {

// One token of a record: a number, a position (three coordinates), or text.
struct SatToken {
    std::variant<double, Vector3, std::string> value;
    // The token's value when it is numeric (a number, or a text that reads
    // as one).
    std::optional<double> as_float() const;
    friend bool operator==(const SatToken&, const SatToken&) = default;
};

struct SatRecord {
    std::string type_name;  // "point", "transform", ...
    std::vector<SatToken> tokens;
    friend bool operator==(const SatRecord&, const SatRecord&) = default;
};

struct SatHeader {
    std::string product_id = "plotwerk";
    std::string acis_version = "ACIS 7.0";
    std::string date = "Thu Jan 01 00:00:00 2023";
    std::int32_t version = 7;
    double scale = 10.0;
    double resabs = 1e-06;
    double resnor = 1e-10;
    static SatHeader make() { return {}; }
    friend bool operator==(const SatHeader&, const SatHeader&) = default;
};

// Three axis vectors, a translation and a scale; a point p is placed as
// translation + scale * (p.x*a + p.y*b + p.z*c).
struct SatPlacement {
    Vector3 a{1, 0, 0}, b{0, 1, 0}, c{0, 0, 1};
    Vector3 translation{};
    double scale = 1.0;
    Vector3 place(Vector3 p) const noexcept {
        return translation + (a * p.x + b * p.y + c * p.z) * scale;
    }
    friend bool operator==(const SatPlacement&, const SatPlacement&) = default;
};

struct SatDocument {
    SatHeader header{};
    std::vector<SatRecord> records;
    // The first 13 numbers of the first "transform" record (axes column by
    // column, translation, scale); the identity when there is no such
    // record or it holds fewer numbers.
    SatPlacement placement() const;
    friend bool operator==(const SatDocument&, const SatDocument&) = default;
};

struct SatParser {
    static DxfResult<SatDocument> parse(std::string_view sat);
};

struct SabRead {
    SatDocument document;
    std::size_t consumed = 0;
};

struct SabReader {
    static DxfResult<SabRead> read_with_consumed(const std::vector<std::uint8_t>& sab);
};

struct SabWriter {
    static DxfResult<std::vector<std::uint8_t>> write(const SatDocument& document);
};

}  // namespace plotwerk::acis
