#pragma once
// A gzip member of a stream's prepared bytes, inflated once for the file:
// several readers inflate Formats/Latest alike. The kept inflation answers
// only the same bytes, offset and limit; any other ask inflates afresh and
// is kept in its place.

#include <algorithm>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "rvt/compression.hpp"
#include "rvt/reader.hpp"

namespace rvt {

// The last inflation asked of each stream, with what it was asked for.
struct KeptMemberInflation {
    Bytes prepared;
    std::uint64_t offset = 0;
    std::uint64_t limit = 0;
    std::expected<std::pair<Bytes, std::uint64_t>, Error> result;
};
inline constexpr MemoKey<KeptMemberInflation, std::string> kKeptMemberInflation;

inline std::expected<std::pair<Bytes, std::uint64_t>, Error> kept_member_inflation(RevitFile& file, std::string_view stream,
                                                                                  std::span<const std::byte> prepared,
                                                                                  std::uint64_t offset, std::uint64_t limit) {
    if (const auto kept = file.memos().get(kKeptMemberInflation, stream);
        kept && kept->offset == offset && kept->limit == limit && std::ranges::equal(kept->prepared, prepared))
        return kept->result;
    auto result = compression::inflate_member_at_with_limits(prepared, offset, limit);
    file.memos().keep(kKeptMemberInflation, std::string(stream),
                      std::make_shared<const KeptMemberInflation>(
                          KeptMemberInflation{Bytes(prepared.begin(), prepared.end()), offset, limit, result}));
    return result;
}

}  // namespace rvt
