#pragma once
// The numbered sections 2 to 86 of the recovery of files outside the 2008
// to 2023 layouts: the element lists of sections 2 to 6 and the steps that
// write their fields.

#include <cstdint>
#include <expected>

#include "rvt/error.hpp"
#include "rvt/progress.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/steps.hpp"

namespace rvt::research::partition_schema_mvp {

// Reports each section before its steps and fills the lists of mvp; ends
// with the error of a scan that every later section needs, or with the
// cancel error when the control is cancelled before a section.
std::expected<void, rvt::error::Error> recover_numbered_sections(RevitFile& file, std::uint32_t release,
                                                                 const WalkerControl& control, const RecoverySteps& steps,
                                                                 PartitionSchemaMvp& mvp);

}  // namespace rvt::research::partition_schema_mvp
