#pragma once
// AcisData: the ACIS payload of 3D solids, regions, bodies and surfaces,
// as SAT text or SAB bytes, with the helpers the readers and writers call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/types/vector.hpp"

namespace plotwerk {

namespace acis {
struct SatDocument;
}

struct AcisData {
    std::string sat;
    std::vector<std::uint8_t> sab;
    std::uint8_t modeler_version = 1;  // 1: DXF stores SAT in the encoded form
    bool is_binary = false;

    bool empty() const noexcept { return sat.empty() && sab.empty(); }
    // The SAB bytes to write: this library's own SAB is re-written through
    // the codec; anything else (and short data) is returned unchanged.
    std::vector<std::uint8_t> sab_for_save() const;
    // The centre of the box of the model's placed points; nothing when the
    // model does not parse or has no points.
    std::optional<Vector3> geometry_centre() const;
    // The translation of the model's placement when it has a transform.
    std::optional<Vector3> placement_origin() const;

    static std::optional<Vector3> geometry_centre_of(const acis::SatDocument& doc);
    static std::optional<Vector3> placement_origin_of(const acis::SatDocument& doc);
    // Lines up to (not including) the first "End-of-ACIS-data" or
    // "End-of-ASM-data" line, each ended by a line feed.
    static std::string strip_sat_terminator(std::string_view sat);
    // The character form of SAT text in DXF: printable ASCII characters
    // other than the blank are mirrored (c -> 159 - c); encode undoes decode.
    static std::string decode_sat_impl(std::string_view text);
    static std::string encode_sat_impl(std::string_view text);

    friend bool operator==(const AcisData&, const AcisData&) = default;

private:
    std::optional<acis::SatDocument> parse() const;
};

}  // namespace plotwerk
