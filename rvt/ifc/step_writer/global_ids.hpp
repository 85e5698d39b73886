#pragma once
// GlobalIds: derived ones that stay the same from one export of the same
// file to the next, stored ones taken from the file when they have the form
// of a GlobalId, and the guard that keeps every GlobalId of a file unique.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "rvt/ifc/model.hpp"

namespace rvt::ifc::step_writer {

inline constexpr std::string_view kGlobalIdNamespace = "vossrel ifc GlobalId v1";

// SHA-256 of the namespace, 0x00, the seed and each part after 0x1F; the
// first 16 bytes as a version-8 UUID, compressed to 22 characters.
std::string stable_guid(std::string_view seed, std::initializer_list<std::string_view> parts);
std::string stable_guid(std::string_view seed, const std::vector<std::string>& parts);

// 22 characters of the IFC alphabet whose first is 0 to 3.
bool is_valid_global_id(std::string_view text);

// The text when it is a valid GlobalId; stored GlobalIds come from the file.
std::optional<std::string> usable_stored(const std::optional<std::string>& stored);

// One GlobalId per entity index, present for the Element entities.
std::vector<std::optional<std::string>> element_global_ids(const IfcModel& model);

// The GlobalIds already written to a file. claim() gives the candidate when
// it is new; a repeat is made unique deterministically from the candidate
// and the number of repeats, so two entities never share a GlobalId.
class GlobalIdRegistry {
public:
    std::string claim(std::string candidate);
    bool contains(const std::string& id) const { return used_.contains(id); }
    void insert(const std::string& id) { used_.insert(id); }

private:
    absl::flat_hash_set<std::string> used_;
};

}  // namespace rvt::ifc::step_writer
