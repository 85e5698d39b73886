#pragma once
// The connectors of MEP elements from their object graphs: the ports of
// family instances (number, domain, flow direction, system type and frame in
// the type's coordinates), the connector calculations of other elements, and
// which connector of an element is joined to which connector of another.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"

namespace rvt::research::native_connectors {

using native_graph_reads::GraphObject;
using native_graph_reads::Ids;
using native_graph_reads::RecordWalk;
using Error = rvt::error::Error;

struct ConnectorFrame {
    std::array<double, 3> origin{}, axis{};
    bool operator==(const ConnectorFrame&) const = default;
};

struct Calculation {
    std::optional<std::int64_t> direction, system_type;
    bool operator==(const Calculation&) const = default;
};

struct InstancePort {
    std::uint32_t index = 0;
    std::int64_t domain = 0;
    std::optional<std::string> flow_direction;
    std::optional<std::int64_t> system_type;
    std::optional<ConnectorFrame> frame;
    bool operator==(const InstancePort&) const = default;
};

struct ConnectorPorts {
    std::map<std::uint64_t, std::vector<InstancePort>> instance_ports;
    std::map<std::pair<std::uint64_t, std::uint32_t>, Calculation> element_calculations;
};

// Instances (instance id -> type id) get their ports; the further elements
// their calculations. The walk's error passes through.
std::expected<ConnectorPorts, Error> connector_ports(RevitFile& file, const std::map<std::uint64_t, std::int64_t>& instances,
                                                     const Ids& further,
                                                     const RecordWalk& walk = native_graph_reads::extract_graphs());

// A connector number: an unsigned integer below 2^32.
std::optional<std::uint32_t> connector_number(const graph_value::Fv* value);

// Connector number -> calculation, over one record's objects.
std::map<std::uint32_t, Calculation> calculations(std::span<const GraphObject> objects);
// Connector number -> flow-direction parameter, over one family record's
// objects; empty unless the connector cells and parameter blocks pair up.
std::map<std::int64_t, std::int64_t> family_flow_directions(std::span<const GraphObject> objects);

// One join seen from one side.
struct ConnectorPair {
    std::uint64_t element = 0;
    std::uint32_t index = 0;
    std::uint64_t partner = 0;
    std::uint32_t partner_index = 0;
    auto operator<=>(const ConnectorPair&) const = default;
};

// The joins the elements' "Connector" objects record, ascending, without
// repeats. The walk's error passes through.
std::expected<std::vector<ConnectorPair>, Error> family_instance_joins(
    RevitFile& file, const Ids& elements, const RecordWalk& walk = native_graph_reads::extract_graphs());

}  // namespace rvt::research::native_connectors
