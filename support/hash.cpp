/*
 * Computes digests and checksums over byte ranges: MD5 and SHA-256 go through OpenSSL and CRC-32
 * through zlib, while SipHash is worked out here. The one-shot digests and the incremental class
 * take their OpenSSL method from the same accessors, which hold it in function-local statics for
 * the life of the process. An incremental object owns one context, which runs from the constructor
 * through any number of updates to finish, and is then ready for another message.
 */
#include "support/hash.hpp"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>

namespace support::hash {

namespace {

// N must be the digest size of md, since EVP_Digest writes that many bytes into out: 16 for MD5,
// 32 for SHA-256.
template <std::size_t N>
std::array<std::uint8_t, N> digest(const EVP_MD* md, const void* data, std::size_t size) {
    std::array<std::uint8_t, N> out{};
    unsigned int len = 0;
    EVP_Digest(data, size, out.data(), &len, md, nullptr);
    return out;
}

// The digest methods, fetched from the provider once for the process: an
// implicit fetch on every initialisation takes the library's global locks,
// which showed high in the profile of writing the GlobalIds of an IFC file.
const EVP_MD* fetched(const char* name, const EVP_MD* fallback) {
    const EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    return md != nullptr ? md : fallback;
}

const EVP_MD* md5_method() {
    // Initialised on the first call, once even when several threads arrive together; later calls
    // only read the pointer.
    static const EVP_MD* const md = fetched("MD5", EVP_md5());
    return md;
}

const EVP_MD* sha256_method() {
    static const EVP_MD* const md = fetched("SHA256", EVP_sha256());
    return md;
}

}  // namespace

Md5Digest md5(std::string_view data) { return digest<16>(md5_method(), data.data(), data.size()); }
Sha256Digest sha256(std::span<const std::byte> data) { return digest<32>(sha256_method(), data.data(), data.size()); }

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), sha256_method(), nullptr); }
Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }
void Sha256::update(std::span<const std::byte> data) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data.data(), data.size());
}
void Sha256::update(std::string_view data) { EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data.data(), data.size()); }
Sha256Digest Sha256::finish() {
    Sha256Digest out{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), out.data(), &len);
    // A finalised context takes no more updates, so it is started again here and the next update
    // begins a new, independent message.
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), sha256_method(), nullptr);
    return out;
}

std::uint32_t crc32(std::span<const std::byte> data, std::uint32_t previous) {
    uLong crc = previous;
    const auto* p = reinterpret_cast<const Bytef*>(data.data());
    std::size_t n = data.size();
    while (n > 0) {
        // zlib takes the length as a uInt, narrower than size_t on 64-bit systems, so a large span
        // goes in pieces of at most 1 GiB: 2.5 GiB makes three calls. An empty span makes none and
        // returns previous unchanged.
        uInt chunk = n > (1u << 30) ? (1u << 30) : static_cast<uInt>(n);
        crc = ::crc32(crc, p, chunk);
        p += chunk;
        n -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

namespace {
inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
inline void sipround(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
}
}  // namespace

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::byte> data) {
    std::uint64_t v0 = k0 ^ 0x736f6d6570736575ULL;
    std::uint64_t v1 = k1 ^ 0x646f72616e646f6dULL;
    std::uint64_t v2 = k0 ^ 0x6c7967656e657261ULL;
    std::uint64_t v3 = k1 ^ 0x7465646279746573ULL;
    const std::size_t n = data.size();
    const std::size_t whole = n & ~std::size_t{7};
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t m = 0;
        // Assembles the word little-endian by shifts, so the result is the same on any host and
        // data needs no alignment.
        for (int j = 0; j < 8; ++j) m |= static_cast<std::uint64_t>(data[i + j]) << (8 * j);
        v3 ^= m;
        sipround(v0, v1, v2, v3);
        v0 ^= m;
    }
    // The last word holds the low 8 bits of the length in its top byte and the 0 to 7 leftover
    // bytes below it. With n = 13, whole is 8 and bytes 8 to 12 fill bits 0 to 39. It is mixed in
    // even when nothing is left over.
    std::uint64_t b = static_cast<std::uint64_t>(n) << 56;
    for (std::size_t j = 0; j < (n & 7); ++j) b |= static_cast<std::uint64_t>(data[whole + j]) << (8 * j);
    v3 ^= b;
    sipround(v0, v1, v2, v3);
    v0 ^= b;
    v2 ^= 0xff;
    sipround(v0, v1, v2, v3);
    sipround(v0, v1, v2, v3);
    sipround(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    // High nibble first and always two digits, so 0x0a gives "0a" and leading zeros survive.
    for (auto b : bytes) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

}  // namespace support::hash
