#include "rvt/research/partition_schema_mvp/steps.hpp"

namespace rvt::research::partition_schema_mvp {

void RecoverySteps::run(std::string_view name, StepContext& context, std::initializer_list<ElementList*> lists) const {
    const auto it = attach.find(name);
    if (it == attach.end() || !it->second) return;
    const std::vector<ElementList*> group(lists);
    it->second(context, group);
}

const RecoverySteps& standard_steps() {
    static const RecoverySteps steps;
    return steps;
}

}  // namespace rvt::research::partition_schema_mvp
