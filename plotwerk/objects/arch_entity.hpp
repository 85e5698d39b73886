#pragma once
// The data of an architectural entity: its class, the outlines and preview
// decoded from its graphics, a few dimensions decoded from its DWG record,
// and that record itself, kept whole so that writers can store it again
// and edits can rewrite values in place.
//
// The model declares what the drawing needs of the record; reading and
// rewriting it belongs to the DWG layer, which defines the members that
// look inside the record (decode_fields, straight_wall_geometry,
// translate).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/objects/arch_classes.hpp"
#include "plotwerk/types/vector.hpp"

namespace plotwerk::classes::arch {

enum class ArchFieldRole : std::uint8_t {
    OriginX = 0,
    OriginY = 1,
    Width = 3,
    Height = 4,
    Length = 5,
    Section = 6,  // a cross-section size of a member
};

// A value decoded from the record, with the bit position of its encoding.
struct ArchField {
    std::uint64_t position = 0;
    double value = 0;
    ArchFieldRole role = ArchFieldRole::OriginX;
    friend bool operator==(const ArchField&, const ArchField&) = default;
};

// One record of the entity's graphics as the preview shows it.
struct PreviewRecord {
    enum class Kind : std::uint8_t { Polyline = 0, Text = 1, Empty = 2, Raw = 3 };
    Kind kind = Kind::Empty;
    std::vector<Vector3> points;      // Polyline
    std::string text;                 // Text
    std::uint32_t type_code = 0;      // Raw
    std::vector<std::uint8_t> bytes;  // Raw
    friend bool operator==(const PreviewRecord&, const PreviewRecord&) = default;
};

// A straight wall as its record places it in the plan.
struct StraightWall {
    Vector3 start;
    Vector3 end;
    double width = 0;
    double height = 0;
    friend bool operator==(const StraightWall&, const StraightWall&) = default;
};

// The outcome of an edit of the record.
enum class ArchEdit : std::uint8_t {
    NotApplicable = 0,  // nothing to edit: no plan frame, no record, not a wall
    Rejected = 1,       // the request itself is invalid
    Unsupported = 2,    // the record cannot take the edit consistently
    Applied = 255,
};

struct ArchEntityData {
    std::string dxf_name;    // as read
    std::string class_name;  // as read, else the table's (empty when not in it)
    std::vector<std::vector<Vector3>> profiles;
    std::vector<ArchField> fields;
    std::vector<PreviewRecord> preview;
    // The DWG record data (main, text and handle streams as one bit stream).
    std::optional<std::vector<std::uint8_t>> native_record;
    std::optional<std::vector<std::pair<std::int32_t, std::string>>> dxf_pairs;
    std::uint64_t handle_stream_bits = 0;  // at the end of native_record
    std::uint16_t object_type = 0;
    std::uint8_t native_version = 255;  // DxfVersion index of the record (9 = AC1032); 255 = not set
    ArchKind kind = ArchKind::Other;

    // Kind and class name from the table, profiles and preview from the
    // graphics; no record yet.
    static ArchEntityData from_parts(std::string dxf_name, std::string class_name,
                                     std::optional<std::span<const std::uint8_t>> graphics);
    // Replaces `fields` by the dimensions the record holds for the kind.
    void decode_fields();
    std::optional<StraightWall> straight_wall_geometry() const;
    // Moves the entity within its plan; `graphics` is the entity's own copy
    // of its graphics, kept equal to the record's after an applied edit.
    ArchEdit translate(std::optional<std::vector<std::uint8_t>>& graphics, Vector3 t);

    friend bool operator==(const ArchEntityData&, const ArchEntityData&) = default;
};

}  // namespace plotwerk::classes::arch
