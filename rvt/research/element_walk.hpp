#pragma once
// The walk of a Revit file's elements: the schema instances of Global/Latest
// (the instance walker), then the arc walls and the partition recovery's
// elements, skipping ids already held. The result is memoised on the
// RevitFile.

#include <cstdint>
#include <expected>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"
#include "rvt/progress.hpp"
#include "rvt/reader.hpp"

namespace rvt::research::element_walk {

using Error = rvt::error::Error;

std::expected<SharedElements, Error> walk_shared(RevitFile& file, std::int64_t min_score, const WalkScanLimits& limits,
                                                 const WalkerControl& control);
// The elements of the last walk made on the file, or null before any.
SharedElements last_walk(const RevitFile& file);
std::expected<ElementList, Error> iter_elements_with_control(RevitFile& file, std::int64_t min_score,
                                                             const WalkScanLimits& limits, const WalkerControl& control);

}  // namespace rvt::research::element_walk
