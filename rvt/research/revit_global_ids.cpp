#include "rvt/research/revit_global_ids.hpp"

#include "rvt/compression.hpp"
#include "rvt/reader.hpp"
#include "support/hash.hpp"

namespace rvt::research::revit_global_ids {

std::string compress_ifc_guid(const std::array<std::uint8_t, 16>& bytes) {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    for (int i = 0; i < 8; ++i) hi = (hi << 8) | bytes[static_cast<std::size_t>(i)];
    for (int i = 8; i < 16; ++i) lo = (lo << 8) | bytes[static_cast<std::size_t>(i)];
    // Digit i (0..21) holds bits [126 - 6i, 132 - 6i) of the number; digit 0
    // only the top two.
    auto bits_at = [&](int shift, int width) -> unsigned {
        const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
        std::uint64_t v = 0;
        if (shift >= 64) {
            v = hi >> (shift - 64);
        } else if (shift + width <= 64) {
            v = lo >> shift;
        } else {
            v = (lo >> shift) | (hi << (64 - shift));
        }
        return static_cast<unsigned>(v & mask);
    };
    std::string out(22, '0');
    out[0] = kIfcGuidAlphabet[bits_at(126, 2)];
    for (int i = 1; i < 22; ++i) {
        out[static_cast<std::size_t>(i)] = kIfcGuidAlphabet[bits_at(126 - 6 * i, 6)];
    }
    return out;
}

std::string hashed_global_id(std::string_view text) {
    const support::hash::Md5Digest d = support::hash::md5(text);
    const std::array<std::uint8_t, 16> guid = {d[3], d[2], d[1], d[0], d[5], d[4], d[7], d[6],
                                               d[8], d[9], d[10], d[11], d[12], d[13], d[14], d[15]};
    return compress_ifc_guid(guid);
}

std::string revit_ifc_global_id(const std::array<std::uint8_t, 16>& guid, std::uint32_t element_id) {
    std::array<std::uint8_t, 16> g = guid;
    for (int k = 0; k < 4; ++k) g[static_cast<std::size_t>(12 + k)] ^= static_cast<std::uint8_t>(element_id >> (24 - 8 * k));
    const std::array<std::uint8_t, 16> value = {g[3], g[2], g[1], g[0], g[5], g[4], g[7], g[6],
                                                g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]};
    return compress_ifc_guid(value);
}

std::optional<std::array<std::uint8_t, 16>> expand_ifc_guid(std::string_view text) {
    if (text.size() != 22) return std::nullopt;
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto digit = kIfcGuidAlphabet.find(text[k]);
        if (digit == std::string_view::npos || (k == 0 && digit >= 4)) return std::nullopt;
        const unsigned width = k == 0 ? 2 : 6;
        hi = (hi << width) | (lo >> (64 - width));
        lo = (lo << width) | digit;
    }
    std::array<std::uint8_t, 16> out{};
    for (int k = 0; k < 8; ++k) {
        out[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(hi >> (56 - 8 * k));
        out[static_cast<std::size_t>(8 + k)] = static_cast<std::uint8_t>(lo >> (56 - 8 * k));
    }
    return out;
}

std::expected<std::optional<std::vector<std::byte>>, rvt::error::Error> inflate_history(RevitFile& file) {
    constexpr std::string_view kStream = "Global/History";
    constexpr std::uint64_t kLimit = 268'435'456;
    auto stored = file.read_stream(kStream);
    if (!stored) return std::unexpected(std::move(stored.error()));
    const auto bytes = compression::prepare_stream_owned(kStream, std::move(*stored));
    std::optional<rvt::error::Error> failure;
    auto try_at = [&](std::size_t offset) -> std::optional<std::vector<std::byte>> {
        if (!compression::gzip_header_len(bytes, offset)) return std::nullopt;
        auto inflated = compression::inflate_member_at_with_limits(bytes, offset, kLimit);
        if (!inflated) {
            failure = std::move(inflated.error());
            return std::nullopt;
        }
        return std::move(inflated->first);
    };
    for (const std::size_t offset : {0u, 4u, 8u, 16u})
        if (auto out = try_at(offset)) return out;
    // A damaged stream may hold many false starts; a few hundred tries are
    // far more than a real history has members.
    constexpr std::size_t kMaxTries = 256;
    std::size_t tries = 0;
    for (const std::size_t offset : compression::find_member_starts(bytes)) {
        if (++tries > kMaxTries) break;
        if (auto out = try_at(offset)) return out;
    }
    if (failure) return std::unexpected(std::move(*failure));
    return std::optional<std::vector<std::byte>>{};
}

StoredGlobalIds stored_global_ids(RevitFile&, const std::set<std::uint32_t>&) { return {}; }

std::expected<std::map<std::uint32_t, std::string>, rvt::error::Error> revit_global_ids(RevitFile&) {
    return std::unexpected(
        rvt::error::Error::invalid_input("the GlobalIds of the element table are not read by this build"));
}

}  // namespace rvt::research::revit_global_ids
