#pragma once
// AcisData: the ACIS payload of 3D solids, regions, bodies and surfaces,
// as SAT text or SAB bytes, with the helpers the readers and writers call.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/entities/box.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/vector.hpp"

namespace plotwerk {

namespace acis {
struct SatDocument;
}

// One entry of the handle list a DWG block carries after binary data.
struct AcisHandleEntry {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::optional<Handle> handle;
    friend bool operator==(const AcisHandleEntry&, const AcisHandleEntry&) = default;
};

// The revision record that closes a DWG block from AC1027 on.
struct AcisRevision {
    bool flag = false;
    std::uint32_t value = 0;
    std::uint16_t first = 0, second = 0;
    std::array<std::uint8_t, 8> bytes{};
    std::uint32_t end = 0;
    friend bool operator==(const AcisRevision&, const AcisRevision&) = default;
};

struct AcisData {
    std::string sat;
    std::vector<std::uint8_t> sab;
    std::uint8_t modeler_version = 1;  // 1: DXF stores SAT in the encoded form
    bool is_binary = false;
    // What a DWG block holds beside the model, so that a DWG write gives it
    // back: the wireframe section and its point and wire-list flags, the
    // isoline count, the handle entries, the revision record and a nested
    // block (the block's trailing flag is clear when there is one).
    bool wireframe = false;
    bool point_flag = false;
    bool isolines_flag = false;
    std::uint32_t isoline_count = 0;
    std::vector<AcisHandleEntry> handle_entries;
    AcisRevision revision{};
    std::optional<Box<AcisData>> nested;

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
