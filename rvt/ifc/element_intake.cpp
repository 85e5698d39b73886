#include <vector>

#include "rvt/elements.hpp"
#include "rvt/ifc/model_assembly.hpp"
#include "rvt/walker.hpp"

namespace rvt::ifc {

namespace {
constexpr std::int64_t kMinCandidateScore = 80;
}

TypedMappingResult append_typed_production_elements(std::span<const DecodedElement* const>, TypedMappingLists, bool) {
    // The typed mapping of decoded elements onto IFC products comes with the
    // element mapping; until then no element becomes a product.
    return {};
}

std::expected<IntakeResult, rvt::error::Error> append_production_walker_elements(RevitFile& file,
                                                                                 const WalkScanLimits& limits,
                                                                                 const WalkerControl& control,
                                                                                 IntakeLists lists, bool with_bodies) {
    auto walked = walker::walk_shared(file, kMinCandidateScore, limits, control);
    if (!walked) {
        if (walked.error().kind() == rvt::error::Kind::Cancelled) return std::unexpected(std::move(walked.error()));
        return {};
    }
    std::vector<const DecodedElement*> passed;
    if (*walked) {
        for (const auto& e : **walked)
            if (passes_intake(e.provenance.confidence)) passed.push_back(&e);
    }
    // The storey list travels into the mapping, which appends to it; the
    // materials come back in its result, after any already held.
    auto result = append_typed_production_elements(passed, {lists.entities, lists.storeys}, with_bodies);
    for (auto& m : result.materials) lists.materials.push_back(std::move(m));
    return IntakeResult{std::move(result.side_tables), std::move(result.handoffs)};
}

}  // namespace rvt::ifc
