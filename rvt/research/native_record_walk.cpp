#include "rvt/research/native_record_walk.hpp"

namespace rvt::research {

std::expected<NativeWalkSummary, rvt::error::Error> extract_records(RevitFile&, const NativeWalkOptions&, const NativeVisitor&) {
    // No native record reader yet: nothing is visited.
    return NativeWalkSummary{};
}

}  // namespace rvt::research
