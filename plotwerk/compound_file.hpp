#pragma once
// Embedded compound-file payloads: the bytes around a compound-file image
// kept as numbered records, and the image itself. The image is kept as its
// bytes; decoding it into a storage tree belongs to the compound-file codec,
// which re-encodes it unchanged until then.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plotwerk {

inline constexpr std::array<std::uint8_t, 8> kCompoundFileSignature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

struct BinaryRecord {
    std::uint32_t number = 0;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const BinaryRecord&, const BinaryRecord&) = default;

    // Consecutive records of at most chunk bytes (a chunk below 2 counts as
    // 1), numbered from 0.
    static std::vector<BinaryRecord> split(std::span<const std::uint8_t> bytes, std::size_t chunk);
    // The records' bytes in ascending number (equal numbers keep their order).
    static std::vector<std::uint8_t> join(const std::vector<BinaryRecord>& records);
};

struct StructuredStoragePayload {
    std::vector<BinaryRecord> leading;
    std::optional<std::vector<std::uint8_t>> storage;  // the compound-file image
    std::vector<BinaryRecord> trailing;
    friend bool operator==(const StructuredStoragePayload&, const StructuredStoragePayload&) = default;

    // Finds the compound-file signature; the bytes in front of it become the
    // leading records and the image the rest. Without an image (no
    // signature, or less than a header after it) all bytes are leading.
    static StructuredStoragePayload decode(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> encode() const;
};

}  // namespace plotwerk
