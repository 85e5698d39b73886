/*
 * Hashes, for each partition with decoded members, its name, a zero byte, the member count, then
 * every length and CRC, so the digest follows the decoded output and not the stored bytes.
 */
#include "rvt/partition_content.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "rvt/reader.hpp"

namespace rvt {

std::optional<support::hash::Sha256Digest> partition_content_digest(RevitFile& file) {
    support::hash::Sha256 h;
    const auto put = [&h](std::uint64_t v, std::size_t bytes) {
        std::array<std::byte, 8> le{};
        for (std::size_t k = 0; k < bytes; ++k) le[k] = static_cast<std::byte>((v >> (8 * k)) & 0xFF);
        h.update(std::span<const std::byte>(le.data(), bytes));
    };
    bool any = false;
    for (const auto& name : file.partition_stream_names()) {
        // Inflation is called only for the record it leaves in the memos; a partition still
        // without one is skipped below.
        if (!file.memos().get(kDecodedMembers, name)) (void)file.inflated_partition(name);
        const auto members = file.memos().get(kDecodedMembers, name);
        if (!members || members->empty()) continue;
        any = true;
        h.update(name);
        put(0, 1);
        put(members->size(), 8);
        for (const auto& [length, crc] : *members) {
            put(length, 8);
            put(crc, 4);
        }
    }
    if (!any) return std::nullopt;
    return h.finish();
}

}  // namespace rvt
