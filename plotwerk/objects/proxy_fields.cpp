/*
 * Collects the fields of a proxy record from its groups, one at a time, then derives the format
 * word and the division of the payload from them. Groups may come in any order, because nothing is
 * combined until format or split is called.
 */
#include "plotwerk/objects/proxy_fields.hpp"

#include <algorithm>

namespace plotwerk::objects {

namespace {

// A bit count: the low 32 bits of a non-negative integer, else 0.
std::uint32_t bit_count(DxfGroupView g) noexcept {
    const auto v = g.as_i64();
    return v && *v >= 0 ? static_cast<std::uint32_t>(*v) : 0;
}

std::uint32_t word(DxfGroupView g) noexcept { return static_cast<std::uint32_t>(g.as_i32().value_or(0)); }

}  // namespace

bool ProxyRecordFields::take(DxfGroupView g) noexcept {
    switch (g.code) {
    // A value that cannot be read clears an earlier id, and the group still counts as taken.
    case 91: class_id = g.as_i32(); return true;
    case 70: data_is_dxf = g.as_i16().value_or(0) != 0; return true;
    case 71: format_low = word(g); return true;
    case 97: format_high = word(g); return true;
    case 95: format_word = word(g); return true;
    case 93:
    // A negative or unreadable count becomes 0, which split treats as no object data, unlike a
    // missing count.
    case 161: data_bits = bit_count(g); return true;
    case 96:
    case 162: string_bits = bit_count(g); return true;
    default: return false;
    }
}

std::uint32_t ProxyRecordFields::format() const noexcept {
    return format_low != 0 || format_high != 0 ? format_high << 16 | (format_low & 0xFFFF) : format_word;
}

ProxyPayloadSplit ProxyRecordFields::split(std::size_t payload_bytes) const noexcept {
    // Rounded up to whole bytes: with 10 payload bytes and 20 string bits, the string takes 3
    // bytes from byte 7, and object data without a count gets 56 bits.
    const std::size_t string_bytes = std::min(payload_bytes, (std::size_t{string_bits} + 7) / 8);
    ProxyPayloadSplit s;
    s.string_from = payload_bytes - string_bytes;
    // At most 32 bits of room: a count is never larger.
    const auto room = [](std::size_t bytes) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{bytes} * 8, UINT32_MAX));
    };
    s.string_bits = std::min(string_bits, room(string_bytes));
    s.data_bits = std::min(data_bits.value_or(UINT32_MAX), room(s.string_from));
    return s;
}

ProxyRecordFields proxy_record_fields(std::span<const std::pair<std::int32_t, std::string>> groups) noexcept {
    ProxyRecordFields f;
    for (const auto& [code, text] : groups) f.take({code, text});
    return f;
}

}  // namespace plotwerk::objects
