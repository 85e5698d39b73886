#pragma once
// The record walk as the partition scanners run it: channel 102, the default
// budgets, and a rule called with every delivered record.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "rvt/research/native_document.hpp"

namespace rvt::research::native_walks {

struct WalkRequest {
    std::set<std::uint64_t> ids;
    std::set<std::string> classes;
    std::pair<std::uint32_t, std::uint32_t> releases{2023, 2027};
    std::optional<std::string> tag;  // value-source label of the delivered records
    bool no_graphs = false;          // deliver element bases only
    bool build_index = false;        // leave the record index on the file
};

// The walk's error when it failed; what the rule kept before the failure stays.
std::expected<void, rvt::error::Error> walk(RevitFile& file, const WalkRequest& request, const std::function<void(const native_document::Record&)>& rule);

// The decoded fields of a record's first graph object, or null.
const graph_value::Obj* top_fields(const native_document::Record& record);

}  // namespace rvt::research::native_walks
