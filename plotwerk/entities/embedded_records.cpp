/*
 * Forwards encoding and decoding to a table of function pointers that install fills at run time.
 * Calls without a target version use the library's own record layout. An empty slot in the table
 * yields nothing instead of a call.
 */
#include "plotwerk/entities/embedded_records.hpp"

namespace plotwerk::embedded_records {

namespace {

// The layout of the library's own records, whatever the drawing's version.
constexpr DxfVersion kRecords = DxfVersion::AC1032;

// A function-local static is built on first use, so install works even from another file's static
// initializer.
Codec& installed() noexcept {
    static Codec codec;
    return codec;
}

}  // namespace

// Replaces the whole table: a null member in the new codec switches that operation off.
void install(const Codec& codec) noexcept { installed() = codec; }

std::optional<Encoded> encode(const EmbeddedEntity& entity, DxfVersion target) {
    const auto f = installed().encode_entity;
    return f ? f(entity, target) : std::nullopt;
}

std::optional<Encoded> encode(const SolidHistoryEntity& entity, DxfVersion target) {
    const auto f = installed().encode_history;
    return f ? f(entity, target) : std::nullopt;
}

std::optional<Encoded> encode(const EmbeddedEntity& entity) { return encode(entity, kRecords); }

std::optional<Encoded> encode(const SolidHistoryEntity& entity) { return encode(entity, kRecords); }

std::optional<SolidHistoryEntity> decode(std::uint32_t type_code, std::uint64_t bit_count,
                                         std::vector<std::uint8_t> bytes, DxfVersion target) {
    const auto f = installed().decode;
    // The buffer is moved on to the codec, not copied.
    return f ? f(type_code, bit_count, std::move(bytes), target) : std::nullopt;
}

std::optional<SolidHistoryEntity> decode(std::uint32_t type_code, std::uint64_t bit_count,
                                         std::vector<std::uint8_t> bytes) {
    return decode(type_code, bit_count, std::move(bytes), kRecords);
}

}  // namespace plotwerk::embedded_records
