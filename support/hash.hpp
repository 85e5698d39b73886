#pragma once
// Digests and checksums: MD5 and SHA-256 (OpenSSL), CRC-32 (zlib) and
// SipHash-1-3 (keyed, for hash seeds).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace support::hash {

using Md5Digest = std::array<std::uint8_t, 16>;
using Sha256Digest = std::array<std::uint8_t, 32>;

Md5Digest md5(std::string_view data);
Sha256Digest sha256(std::span<const std::byte> data);

// Incremental SHA-256 for data that arrives in pieces.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(std::span<const std::byte> data);
    void update(std::string_view data);
    Sha256Digest finish();

private:
    void* ctx_;
};

// CRC-32 (IEEE, as zip and gzip use it). Pass the previous value to continue.
std::uint32_t crc32(std::span<const std::byte> data, std::uint32_t previous = 0);

// SipHash-1-3 with a 128-bit key given as two 64-bit halves.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::byte> data);

// Lower-case hexadecimal text of bytes.
std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace support::hash
