#pragma once
// Values inside an architectural record, read and rewritten at their bit
// positions (bit 0 of a byte is its most significant bit), and the
// outlines and preview decoded from an entity's graphics.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "plotwerk/objects/arch_entity.hpp"

namespace plotwerk::classes::arch {

namespace geometry {

// The DWG bit double at a position: a 2-bit code (0 = 64 value bits
// follow, 1 = 1.0, 2 = 0.0, 3 = invalid). Gives the value and the position
// after it; nothing for an invalid code, bits past the end or a
// non-finite value.
std::optional<std::pair<double, std::uint64_t>> read_encoded_double(std::span<const std::uint8_t> bytes,
                                                                    std::uint64_t position);
// The value of a full (66-bit) encoding only.
std::optional<double> read_bit_double_at(std::span<const std::uint8_t> bytes, std::uint64_t position);
// Writes the data bytes from the bit position on; false (nothing written)
// when they do not fit.
bool write_bytes_at_bit(std::vector<std::uint8_t>& bytes, std::uint64_t position, std::span<const std::uint8_t> data);

struct DoubleUpdate {
    std::uint64_t position = 0;
    double value = 0;
};
inline constexpr std::size_t kMostDoubleUpdates = 9;
// Rewrites encoded doubles in ascending position order. A full encoding
// is overwritten in place; a 2-bit one takes the new value's 2-bit code or
// grows into a full encoding (the record becomes 8 bytes longer and every
// later position moves by 64). False at the first update that cannot be
// applied; earlier ones stay applied.
bool write_bit_doubles_at(std::vector<std::uint8_t>& record, std::span<const DoubleUpdate> updates);

// The points of a graphics record of type 6 (a count, then x, y, z per
// point); nothing for a count outside 2..100000, short data or a
// non-finite coordinate.
std::optional<std::vector<Vector3>> polyline_from_type6(std::span<const std::uint8_t> data);
// The point lists of the type-6 records that parse, in record order.
std::vector<std::vector<Vector3>> decode_profiles(std::optional<std::span<const std::uint8_t>> graphics);

}  // namespace geometry

namespace fields {
// Every record of the graphics as the preview shows it.
std::vector<PreviewRecord> decode_preview(std::optional<std::span<const std::uint8_t>> graphics);
}  // namespace fields

namespace entity {
// The closed outline of a wall of the width centred on its axis: start and
// end moved to the right, then to the left, and the start again.
std::optional<std::vector<Vector3>> centered_wall_profile(Vector3 start, Vector3 end, double width);

// The edits of the record, made by the editor the DWG layer installs
// (install_record_edits), whose bit reader they need. `graphics` is the
// entity's own copy of its graphics, kept equal to the record's after an
// applied edit.
// A straight wall given new end points (in the plan, z 0), width and
// height.
ArchEdit set_wall(ArchEntityData& data, std::optional<std::vector<std::uint8_t>>& graphics, Vector3 start,
                  Vector3 end, double width, double height);
// The plan origin moved by the vector's x and y, the outlines by all of it.
ArchEdit translate_plan_frame(ArchEntityData& data, std::optional<std::vector<std::uint8_t>>& graphics, Vector3 t);

// The editor behind the two edits above; until one is installed every edit
// is Unsupported.
struct RecordEdits {
    ArchEdit (*set_wall)(ArchEntityData&, std::optional<std::vector<std::uint8_t>>&, Vector3, Vector3, double,
                         double) = nullptr;
    ArchEdit (*translate_plan_frame)(ArchEntityData&, std::optional<std::vector<std::uint8_t>>&, Vector3) = nullptr;
};
void install_record_edits(const RecordEdits& edits) noexcept;
}  // namespace entity

}  // namespace plotwerk::classes::arch
