#pragma once
// Identifiers of native element records: the default IFC GlobalId that an
// element's UniqueId gives.

#include <expected>
#include <string>
#include <string_view>

#include "rvt/error.hpp"

namespace rvt::research::native_metadata {

// The GlobalId of a UniqueId ("<episode GUID>-<hex element id>"): the GUID
// with its low 64 bits xor the id, compressed.
std::expected<std::string, rvt::error::Error> derive_default_ifc_guid(std::string_view unique_id);

}  // namespace rvt::research::native_metadata
