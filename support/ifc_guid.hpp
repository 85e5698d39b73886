#pragma once
// IFC GlobalIds as text: the 22-character compression of a 128-bit GUID in
// the IFC base-64 alphabet, its expansion, and the MD5-based GlobalId of a
// text. Pure functions of their input; the Revit readers and the STEP
// writer both use them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace support::ifc_guid {

// The IFC base-64 alphabet; a digit's value is its position here.
inline constexpr std::string_view kIfcGuidAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";

// Reads the 16 bytes as one big-endian 128-bit number and writes it as 22
// digits of the IFC alphabet: 2 bits in the first digit, 6 in each other.
std::string compress_ifc_guid(const std::array<std::uint8_t, 16>& bytes);

// The 128-bit number of a 22-character GlobalId, or nothing when a
// character is outside the alphabet, the length is wrong or the first digit
// carries more than two bits.
std::optional<std::array<std::uint8_t, 16>> expand_ifc_guid(std::string_view text);

// The MD5 digest of the bytes, read as a GUID in Windows memory order
// (digest bytes 3 2 1 0, 5 4, 7 6, then 8 to 15), compressed.
std::string hashed_global_id(std::string_view text);

}  // namespace support::ifc_guid
