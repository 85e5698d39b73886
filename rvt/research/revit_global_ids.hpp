#pragma once
// IFC GlobalIds that agree with the identities a Revit file carries: the
// 22-character compression of a 128-bit GUID and the MD5-based GlobalId of a
// text. Both are pure functions of their input and never fail.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/error.hpp"
#include "support/ifc_guid.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::revit_global_ids {

// The GlobalId text forms (compression, expansion, hashed GlobalIds).
using support::ifc_guid::compress_ifc_guid;
using support::ifc_guid::expand_ifc_guid;
using support::ifc_guid::hashed_global_id;
using support::ifc_guid::kIfcGuidAlphabet;

// The GlobalId Revit gives element id within the document whose creation
// GUID (in the file's byte order) is guid: the GUID's last four bytes xor
// the id (most significant byte first), the first three fields
// byte-reversed, compressed.
std::string revit_ifc_global_id(const std::array<std::uint8_t, 16>& guid, std::uint32_t element_id);

// The inflated bytes of "Global/History": the first gzip member that
// inflates at 0, 4, 8 or 16, else the automatic inflater over the stream;
// at most 256 MiB.
std::expected<std::vector<std::byte>, rvt::error::Error> inflate_history(RevitFile& file);

// GlobalIds stored in IFC GlobalId parameters of the file, each present only
// when the file holds exactly one distinct value for it.
struct StoredGlobalIds {
    std::optional<std::string> project;   // parameter -1019002
    std::optional<std::string> site;      // parameter -1019004
    std::optional<std::string> building;  // parameter -1019003
    std::map<std::uint32_t, std::string> by_element;  // wanted element id -> parameter -1019000
};
StoredGlobalIds stored_global_ids(RevitFile& file, const std::set<std::uint32_t>& wanted);
StoredGlobalIds stored_global_ids_in(std::span<const std::span<const std::byte>> partitions,
                                     const std::set<std::uint32_t>& wanted);

// The GlobalId of every element of the element table, through the episode
// of the history in which it was made.
std::expected<std::map<std::uint32_t, std::string>, rvt::error::Error> revit_global_ids(RevitFile& file);
// The same over element-table records (raw bytes of 40 or 28) and the
// inflated history.
std::map<std::uint32_t, std::string> element_global_ids_from(std::span<const std::vector<std::byte>> records,
                                                             std::span<const std::byte> history);

}  // namespace rvt::research::revit_global_ids
