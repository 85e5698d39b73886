#pragma once
// Compound files (OLE structured storage) embedded in drawings: the bytes in
// front of the image and behind it, and the image read into a storage tree
// whose streams are decoded where we understand them (property sets, the VBA
// project) and kept as raw bytes otherwise. Decoding never fails: a payload
// without a readable compound file is kept whole as raw bytes. Encoding
// writes an unchanged image back as it was read; a changed one is laid out
// afresh as a version 3 file.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/compound/binary_record.hpp"
#include "plotwerk/compound/property_set.hpp"
#include "plotwerk/compound/vba.hpp"

namespace plotwerk::compound {

inline constexpr std::array<std::uint8_t, 8> kCompoundFileSignature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

struct CompoundStreamContent {
    std::variant<CompoundPropertySetStream, VbaDirectoryStream, VbaModuleStream, std::vector<BinaryRecord>> value;
    friend bool operator==(const CompoundStreamContent&, const CompoundStreamContent&) = default;

    // A "dir" stream that decodes is a VBA directory; a stream whose name
    // begins with the character 5 or whose data begins FE FF is tried as a
    // property set; anything else, or what fails to decode, stays raw.
    static CompoundStreamContent decode(std::string_view name, std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> encode() const;
};

struct CompoundStream {
    std::string name;
    CompoundStreamContent content;
    std::array<std::uint8_t, 16> clsid{};
    std::array<std::uint8_t, 16> times{};
    std::uint32_t state_bits = 0;
    friend bool operator==(const CompoundStream&, const CompoundStream&) = default;
};

struct CompoundEntry;

struct CompoundStorage {
    std::string name;
    std::vector<CompoundEntry> entries;
    std::array<std::uint8_t, 16> clsid{};
    std::array<std::uint8_t, 16> times{};
    std::uint32_t state_bits = 0;
    friend bool operator==(const CompoundStorage&, const CompoundStorage&);
};

struct CompoundEntry {
    std::variant<CompoundStorage, CompoundStream> value;
    friend bool operator==(const CompoundEntry&, const CompoundEntry&) = default;
};

inline bool operator==(const CompoundStorage& a, const CompoundStorage& b) {
    return a.name == b.name && a.clsid == b.clsid && a.times == b.times && a.state_bits == b.state_bits && a.entries == b.entries;
}

struct CompoundFile {
    CompoundStorage root{"Root Entry", {}, {}, {}, 0};
    std::uint32_t transaction_signature = 0;
    std::uint16_t minor_version = 0x3E;
    std::uint16_t major_version = 3;

    // What was read: the tree and header fields as decoded, and the image's
    // bytes, which encode writes again while nothing differs from them.
    struct AsRead {
        CompoundStorage root;
        std::uint32_t transaction_signature = 0;
        std::uint16_t minor_version = 0;
        std::uint16_t major_version = 0;
        std::vector<BinaryRecord> image;
        friend bool operator==(const AsRead&, const AsRead&) = default;
    };
    std::optional<AsRead> as_read;
    friend bool operator==(const CompoundFile&, const CompoundFile&) = default;

    bool unchanged() const;
    std::vector<std::uint8_t> encode() const;
};

struct StructuredStoragePayload {
    std::vector<BinaryRecord> leading;  // the bytes before the image (all of them when there is none)
    std::optional<CompoundFile> storage;
    std::vector<BinaryRecord> trailing;  // the bytes after the image's extent
    friend bool operator==(const StructuredStoragePayload&, const StructuredStoragePayload&) = default;

    static StructuredStoragePayload decode(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> encode() const;
};

}  // namespace plotwerk::compound
