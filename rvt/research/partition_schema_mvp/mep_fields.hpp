#pragma once
// The instance fields of ducts, pipes and MEP family instances: how the MEP
// steps write connector joins and end keys, and the readers through which
// the IFC mapping takes them back (joins, end keys, taps, flow directions,
// system memberships).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"

namespace rvt::research::partition_schema_mvp::mep {

using Point3 = std::array<double, 3>;
// (element id, connector index).
using EndKey = std::pair<std::uint64_t, std::uint32_t>;
// (own connector index, joined element id, joined connector index).
using Join = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
// The readers take any field list (the IFC mapping holds spans).
using FieldSpan = std::span<const std::pair<std::string, InstanceField>>;

// The point of three float fields, each the first float of its name.
std::optional<Point3> point_from_fields(FieldSpan fields, std::string_view x, std::string_view y, std::string_view z);

// prefix + "start_x", ..., prefix + "end_z": six floats.
void push_point_pair(Fields& fields, std::string_view prefix, const Point3& start, const Point3& end);

// A list of [id (signed, width 8, at most 2^63 - 1), index (unsigned, width 4)].
InstanceField end_keys_field(const std::vector<EndKey>& keys);
// The start and end keys of the two named list fields.
std::pair<std::vector<EndKey>, std::vector<EndKey>> end_keys_from_fields(FieldSpan fields, std::string_view start,
                                                                          std::string_view end);

// "m_connector_{i}_element" (reference) and "m_connector_{i}_index" for
// each join whose element field the element does not have yet.
void push_joins(DecodedElement& element, const std::vector<Join>& joins);
// The joins back, in the order of the element fields.
std::vector<Join> connector_joins_from_fields(FieldSpan fields);

// (connector index, curve parameter) of each tap.
std::vector<std::pair<std::uint32_t, double>> duct_taps_from_fields(FieldSpan fields);
// Connector index -> flow direction code.
std::map<std::uint32_t, std::int64_t> pipe_flow_directions_from_fields(FieldSpan fields);
// (system id, name) of each "m_mep_system_{id}" text field; an empty name
// reads as none.
std::vector<std::pair<std::uint32_t, std::optional<std::string>>> mep_systems_from_fields(FieldSpan fields);

struct PipeBody {
    Point3 start{}, end{};
    double radius = 0;
};
std::optional<PipeBody> pipe_body_from_fields(FieldSpan fields);

// The unsigned decimal after a prefix (one leading plus allowed), below 2^32.
std::optional<std::uint32_t> number_after(std::string_view name, std::string_view prefix, std::string_view suffix = {});

}  // namespace rvt::research::partition_schema_mvp::mep
