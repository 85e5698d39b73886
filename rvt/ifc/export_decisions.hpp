#pragma once
// The choices an export took about single elements and records: one
// decision each, and the log that orders them, caps how many it keeps per
// key, fills in where each element's record lies and groups them by key.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/ifc/element_provenance.hpp"

namespace rvt::ifc {

struct IfcModel;

// One decision the export took about an element.
struct ExportDecision {
    std::optional<std::uint32_t> element_id;
    std::optional<std::uint64_t> record_offset;
    std::optional<std::string> class_name;
    std::optional<std::string> stream;
    std::string key;
    std::optional<std::string> detail;
    std::uint8_t kind = 0;
    bool operator==(const ExportDecision&) const = default;
};

struct DecisionGroup {
    std::uint64_t total = 0;
    std::uint64_t retained = 0;
    std::uint64_t dropped = 0;
    std::uint8_t kind = 0;  // of the key's first decision in the log's order
    bool operator==(const DecisionGroup&) const = default;
};

struct ExportDecisionLog {
    static constexpr std::uint64_t kPerKeyLimit = 5000;
    // Frame-stopped records are capped per class name instead.
    static constexpr std::uint64_t kPerClassLimit = 1000;
    std::vector<ExportDecision> decisions;
    std::uint64_t per_key_limit = kPerKeyLimit;
    std::uint64_t dropped = 0;
    std::map<std::string, DecisionGroup> groups;

    static ExportDecisionLog build(std::vector<ExportDecision> decisions, const element_provenance::Table* provenance);
};

// Whether an element whose set says this of its body was drawn as its record
// box: whole, turned, or cut back where it meets walls, columns or joins. A resolved profile
// means the box was only where the body came from, not what it is.
bool is_record_box_body(std::string_view body_source, bool profile_resolved);

// The decisions the finished model shows: refusals its elements carry, and
// bodies and space outlines that are still their record boxes.
std::vector<ExportDecision> model_decisions(const IfcModel& model);

}  // namespace rvt::ifc
