#pragma once
// The OLE frame record (and the table entity, from its own module).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plotwerk/compound/compound_file.hpp"
#include "plotwerk/entities/common.hpp"
#include "plotwerk/entities/table_entity.hpp"

namespace plotwerk {

// The frame header in front of the compound-file image.
struct OleFrameEnvelope {
    enum class Kind : std::uint8_t { None, Raw, Structured };
    Kind kind = Kind::None;
    std::uint16_t value = 0;              // Structured: the leading 16-bit value
    std::vector<compound::BinaryRecord> records;  // Raw: the header; Structured: the bytes after the corners
    friend bool operator==(const OleFrameEnvelope&, const OleFrameEnvelope&) = default;
};

struct Ole2Frame {
    EntityCommon common;
    std::string user_type;  // 3
    compound::StructuredStoragePayload payload{};
    OleFrameEnvelope envelope{};
    Vector3 upper_left{1, 1, 0};   // 10
    Vector3 lower_right{0, 0, 0};  // 11
    std::uint16_t object_type = 2;  // 71: 1 and 3 kept, anything else 2
    std::uint16_t version = 2;      // 70
    std::uint16_t tile_mode = 0;    // 72
    bool tile_mode_flag = false;
    std::uint8_t value_73 = 0;      // 73
    static Ole2Frame make() { return {}; }

    struct Decoded {
        compound::StructuredStoragePayload payload;
        OleFrameEnvelope envelope;
        Vector3 upper_left{1, 1, 0}, lower_right{0, 0, 0};
    };
    // Splits the frame's binary data into the header and the payload. A
    // header whose four corners form an axis-aligned rectangle becomes
    // Structured; any other header is kept Raw. Never fails.
    static Decoded decode_payload(std::span<const std::uint8_t> data);
    // The header bytes (corners from upper_left and lower_right), then the
    // encoded payload.
    std::vector<std::uint8_t> encoded_payload() const;
    // The object type the frame's own data give (1 a link, 2 embedded, 3 a
    // static picture): the 32-bit value the header keeps 12 bytes past the
    // corners when it is one of these; otherwise 3 when the compound file's
    // root is a static metafile or bitmap, else 2. The DWG record stores no
    // type, only the frame's version.
    std::uint16_t object_type_from_data() const;

    friend bool operator==(const Ole2Frame&, const Ole2Frame&) = default;
};

// The user type name of the embedded object, read from the compound file's
// CompObj stream; nothing when any part is missing or malformed.
std::optional<std::string> ole_user_type(std::span<const std::uint8_t> data);

}  // namespace plotwerk
