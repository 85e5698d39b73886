#pragma once
// The distribution side of the model: the quantities of duct and pipe
// segments, their ports at the ends and taps, the connections between the
// connectors that the recovery joined, the systems and their members, and
// the ports of the family instances at the far side of those connections.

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
#include "rvt/ifc/entities.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/partition_schema_mvp/mep_fields.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::ifc::mep_ports {

using entities::EntityIndex;
using entities::IfcEntity;
using ConnectorKey = std::pair<std::uint32_t, std::uint32_t>;  // element id, connector index
using Point3 = research::partition_schema_mvp::mep::Point3;

struct SegmentEnds {
    Point3 start{}, end{};
    std::vector<research::partition_schema_mvp::mep::EndKey> start_keys, end_keys;
};

// The placement of the port of a segment end: the end it is listed at, the
// direction pointing out of the segment; none when listed at both or neither.
std::optional<std::pair<Point3, Point3>> pipe_port_point(const ConnectorKey& key, const SegmentEnds& ends,
                                                         const std::map<ConnectorKey, std::vector<ConnectorKey>>& aliases);
// The invert height of a horizontal pipe (from its inner diameter) or the
// bottom of a vertical one.
std::optional<double> pipe_invert_height(std::span<const std::pair<std::string, InstanceField>> fields);

// Gathers the MEP facts of the elements while the typed mapping walks them,
// and turns them into ports, connections and systems afterwards.
class MepFacts {
public:
    // After the element's product is stored at `index`: its segment sets,
    // and what its fields say of joins, ends, taps, flows and systems.
    // `own_sets` are the element's sets not yet in the entity list.
    void add(std::vector<IfcEntity>& entities, EntityIndex index, const DecodedElement& e, std::string_view ifc_class,
             std::span<const entities::PropertySet> own_sets = {});
    // The occurrence sets added for the invert elevations of pipes.
    const std::vector<EntityIndex>& occurrence_sets() const { return occurrence_sets_; }
    // Connections, ports and systems, once every element has its entity.
    void finish(std::vector<IfcEntity>& entities, const std::map<std::uint32_t, EntityIndex>& by_element_id,
                std::map<std::string, std::uint64_t>& counters) const;

private:
    using Join = research::partition_schema_mvp::mep::Join;
    struct Taps {
        std::vector<std::tuple<Point3, std::uint32_t, Point3>> items;  // point, connector, direction
    };
    std::vector<std::tuple<EntityIndex, std::uint32_t, std::vector<Join>>> joins_;
    std::vector<std::tuple<EntityIndex, std::uint32_t, std::string>> segments_;
    std::map<EntityIndex, SegmentEnds> ends_;
    std::map<EntityIndex, Taps> taps_;
    std::map<EntityIndex, std::map<std::uint32_t, std::int64_t>> flows_;
    std::map<std::uint32_t, std::pair<std::optional<std::string>, std::vector<EntityIndex>>> systems_;
    std::vector<EntityIndex> occurrence_sets_;
};

// The ports of the exported family instances (element id -> symbol id),
// placed through their instance transforms, the calculations of existing
// ports, and flow directions and system types carried one step across the
// connections.
void attach_family_instance_ports(RevitFile& file, std::vector<IfcEntity>& entities,
                                  const std::map<std::uint32_t, std::uint32_t>& symbol_ids,
                                  const research::native_graph_reads::RecordWalk& walk =
                                      research::native_graph_reads::extract_graphs());

}  // namespace rvt::ifc::mep_ports
