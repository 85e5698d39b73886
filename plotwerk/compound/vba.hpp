#pragma once
// VBA projects inside compound files: the "dir" stream (the project's
// directory of records) and the module streams (a cache, then the compressed
// source), with the container compression they use. Every decoded item keeps
// the bytes it was read from, and encoding writes those bytes while the item
// is unchanged, so an untouched project is written back byte for byte.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/compound/binary_record.hpp"

namespace plotwerk::compound {

// Decompressed output is capped: a container that would give more stays raw.
inline constexpr std::size_t kMaxDecompressed = std::size_t{64} << 20;

// Decompressed bytes one payload may still produce, shared by the decoders
// of all its streams, so that many small containers cannot add up past the
// cap either.
struct DecompressBudget {
    std::size_t left = kMaxDecompressed;
};

// Nothing when the container is malformed or would decompress to more than
// `cap` bytes.
std::optional<std::vector<std::uint8_t>> decompress_container(std::span<const std::uint8_t> data, std::size_t cap = kMaxDecompressed);
// Uncompressed chunks of 4096 bytes.
std::vector<std::uint8_t> compress_container(std::span<const std::uint8_t> data);

struct VbaEmpty {
    friend bool operator==(const VbaEmpty&, const VbaEmpty&) = default;
};
struct VbaVersion {
    std::uint32_t major = 0;
    std::uint16_t minor = 0;
    friend bool operator==(const VbaVersion&, const VbaVersion&) = default;
};
struct VbaText8 {
    std::string text;
    std::string text_as_decoded;
    std::vector<BinaryRecord> bytes;
    std::uint16_t code_page = 1252;  // the one it was decoded with
    friend bool operator==(const VbaText8&, const VbaText8&) = default;
};
struct VbaText16 {
    std::string text;
    std::string text_as_decoded;
    std::vector<BinaryRecord> bytes;
    friend bool operator==(const VbaText16&, const VbaText16&) = default;
};
struct VbaRaw {
    std::vector<BinaryRecord> bytes;
    friend bool operator==(const VbaRaw&, const VbaRaw&) = default;
};

struct VbaDirectoryRecord {
    std::uint16_t identifier = 0;
    std::variant<VbaEmpty, std::uint16_t, std::uint32_t, VbaVersion, VbaText8, VbaText16, VbaRaw> value;
    friend bool operator==(const VbaDirectoryRecord&, const VbaDirectoryRecord&) = default;
};

struct VbaModuleDescriptor {
    std::string module_name;
    std::string stream_name;
    std::uint32_t source_offset = 0;
    std::uint16_t code_page = 1252;
    friend bool operator==(const VbaModuleDescriptor&, const VbaModuleDescriptor&) = default;
};

struct VbaDirectoryStream {
    std::vector<VbaDirectoryRecord> records;
    std::vector<VbaDirectoryRecord> records_as_decoded;
    std::vector<BinaryRecord> stream_bytes;  // compressed, as read
    std::uint16_t code_page = 1252;
    std::uint16_t code_page_as_decoded = 1252;
    friend bool operator==(const VbaDirectoryStream&, const VbaDirectoryStream&) = default;

    static std::optional<VbaDirectoryStream> decode(std::span<const std::uint8_t> bytes, DecompressBudget* budget = nullptr);
    std::vector<VbaModuleDescriptor> module_descriptors() const;
    std::vector<std::uint8_t> encode() const;
};

struct VbaModuleStream {
    std::vector<BinaryRecord> cache_bytes;
    std::string source;
    std::string source_as_decoded;
    std::vector<BinaryRecord> compressed_bytes;  // from the source offset on, as read
    std::uint64_t source_length = 0;
    std::uint32_t source_offset = 0;
    std::uint32_t source_offset_as_decoded = 0;
    std::uint16_t code_page = 1252;
    std::uint16_t code_page_as_decoded = 1252;
    friend bool operator==(const VbaModuleStream&, const VbaModuleStream&) = default;

    static std::optional<VbaModuleStream> decode(std::span<const std::uint8_t> bytes, std::uint32_t source_offset,
                                                 std::uint16_t code_page, DecompressBudget* budget = nullptr);
    std::vector<std::uint8_t> encode() const;
};

}  // namespace plotwerk::compound
