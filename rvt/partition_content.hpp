#pragma once
// What the partitions decode to, recorded as they are inflated: the ground
// of a digest that bytes decoding to nothing (page checksum blocks, the
// gaps between gzip members, sectors no stream holds) cannot change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/hash.hpp"

namespace rvt {

class RevitFile;

// The output length and CRC-32 of each member a partition keeps, in order,
// as the member's trailer confirmed them.
using DecodedMembers = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// The key under which the file keeps a partition's decoded members.
std::string decoded_members_key(std::string_view partition);

// SHA-256 over the decoded members of every partition stream in order,
// inflating those not inflated yet (the record stays when the cache of
// inflated partitions is emptied). None when no partition keeps a member.
std::optional<support::hash::Sha256Digest> partition_content_digest(RevitFile& file);

}  // namespace rvt
