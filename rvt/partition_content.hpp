#pragma once
// What the partitions decode to, recorded as they are inflated: the ground
// of a digest that bytes decoding to nothing (page checksum blocks, the
// gaps between gzip members, sectors no stream holds) cannot change.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rvt/memo_store.hpp"
#include "support/hash.hpp"

namespace rvt {

class RevitFile;

// The output length and CRC-32 of each member a partition keeps, in order,
// as the member's trailer confirmed them.
using DecodedMembers = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// Each partition's decoded members, by stream name, kept as it is inflated.
inline constexpr MemoKey<DecodedMembers, std::string> kDecodedMembers;

// SHA-256 over the decoded members of every partition stream in order,
// inflating those not inflated yet (the record stays when the cache of
// inflated partitions is emptied). None when no partition keeps a member.
std::optional<support::hash::Sha256Digest> partition_content_digest(RevitFile& file);

}  // namespace rvt
