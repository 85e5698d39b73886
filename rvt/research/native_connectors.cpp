/*
 * Builds the ports of family instances by joining facts spread over three kinds of record, and
 * lists connector-to-connector joins. During the walk, families give domains and flow values,
 * symbols give connector numbers and frames, and instances give calculations and their symbol id;
 * these are kept in one set of maps. Only when the walk has ended are they joined, from instance
 * to type to family, so records may arrive in any order. Fields that cannot be read leave a value,
 * port or join out, while an error of the walk itself ends the call.
 */
#include "rvt/research/native_connectors.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string_view>
#include <tuple>

namespace rvt::research::native_connectors {

namespace {

using graph_value::Fv;
using native_graph_reads::integer;
using native_graph_reads::member;
using native_graph_reads::unsigned_integer;

// Exclusive bound, tested on the 64-bit value before it is narrowed to 32 bits.
constexpr std::uint64_t kIndexLimit = std::uint64_t{1} << 32;

// Passes null through, so lookups can be chained without a test at each level.
const Fv* get(const Fv* value, std::string_view name) { return value ? value->get(name) : nullptr; }

std::optional<std::int64_t> id_of(const Fv* value) {
    return value ? native_graph_reads::identifier(value) : std::nullopt;
}

// The three numbers of a list, all finite.
std::optional<std::array<double, 3>> finite3(const Fv* value) {
    const auto n = native_graph_reads::numbers<3>(value);
    if (!n || !std::all_of(n->begin(), n->end(), [](double d) { return std::isfinite(d); })) return std::nullopt;
    return n;
}

// The frame of one connector item: its position and the third column of its
// rotation, of unit length within 1e-6.
std::optional<ConnectorFrame> frame_of(const Fv& item) {
    const Fv* trf = item.get("m_trf");
    const auto origin = finite3(get(trf, "m_or"));
    const auto* rows = get(trf, "m_3x3") ? get(trf, "m_3x3")->as_list() : nullptr;
    if (!origin || !rows || rows->size() != 3) return std::nullopt;
    std::array<double, 3> axis{};
    for (std::size_t r = 0; r < 3; ++r) {
        const auto row = finite3(&(*rows)[r]);
        if (!row) return std::nullopt;
        // Takes the third number of each row, which together form the third column: the identity
        // rotation gives (0, 0, 1).
        axis[r] = (*row)[2];
    }
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // The axis is checked but not rescaled. The negated test also refuses a length that is not a
    // number.
    if (!(std::abs(length - 1.0) <= 1e-6)) return std::nullopt;
    return ConnectorFrame{*origin, axis};
}

bool is_calculation_class(std::string_view cls) {
    return cls == "SegmentConnectorCalculation" || cls.starts_with("MEPFamilyConnectorCalculation");
}

// Domain 2 and system type 3 decide before the family is consulted. Otherwise the family's value
// for connector k counts: 1 and 2 are final, and 0 defers to the direction in the instance's own
// calculation. With a family value of 0 and a direction of 2 the result is SOURCE; without a
// calculation it is nullopt.
std::optional<std::string> flow_text(std::int64_t domain, const Calculation* c, const std::map<std::int64_t, std::int64_t>* flows,
                                     std::int64_t k) {
    if (domain == 2) return "SOURCEANDSINK";
    if (c && c->system_type == 3) return "SOURCEANDSINK";
    if (!flows) return std::nullopt;
    const auto it = flows->find(k);
    if (it == flows->end()) return std::nullopt;
    switch (it->second) {
        case 1: return "SINK";
        case 2: return "SOURCE";
        case 0:
            if (!c || !c->direction) return std::nullopt;
            if (*c->direction == 0) return "SOURCEANDSINK";
            if (*c->direction == 1) return "SINK";
            if (*c->direction == 2) return "SOURCE";
            return std::nullopt;
        default: return std::nullopt;
    }
}

// What the walk collects, each map keyed by the id of the record it came from. The joining happens
// afterwards in connector_ports().
struct PortReads {
    std::map<std::uint64_t, std::map<std::int64_t, ConnectorFrame>> type_frames;
    // Type id to its family id and its connector numbers in list order, which becomes the order of
    // the ports.
    std::map<std::uint64_t, std::pair<std::uint64_t, std::vector<std::int64_t>>> type_connectors;
    std::map<std::uint64_t, std::map<std::int64_t, std::int64_t>> family_domains;
    std::map<std::uint64_t, std::map<std::int64_t, std::int64_t>> family_flows;
    std::map<std::uint64_t, std::map<std::uint32_t, Calculation>> instance_calculations;
    // The symbol the instance record itself names; it selects the frames, while the caller's type
    // id selects the connectors.
    std::map<std::uint64_t, std::uint64_t> instance_types;
};

void read_family(PortReads& reads, const native_graph_reads::Record& r) {
    // Created even for a family without connector cells. When a number repeats, the last cell
    // wins.
    auto& domains = reads.family_domains[r.element_id];
    for (const auto& o : r.graph->objects) {
        if (o.class_name != "ConnectorDataCell" || !o.value.as_obj()) continue;
        const auto index = integer(member(o, "m_index"));
        const auto domain = integer(member(o, "m_domain"));
        if (index && domain) domains[*index] = *domain;
    }
    reads.family_flows[r.element_id] = family_flow_directions(r.graph->objects);
}

void read_symbol(PortReads& reads, const native_graph_reads::Record& r) {
    if (r.graph->objects.empty()) return;
    const auto& root = r.graph->objects.front();
    const auto* items = member(root, "m_arrConnectorData") ? member(root, "m_arrConnectorData")->as_list() : nullptr;
    if (!items || items->empty()) return;
    std::vector<std::int64_t> connectors;
    std::map<std::int64_t, ConnectorFrame> frames;
    for (const auto& item : *items) {
        if (!item.as_obj()) continue;
        const auto index = integer(item.get("m_index"));
        if (!index) continue;
        // The number is listed before the frame is tried, so a connector with an unreadable frame
        // still becomes a port, only without a frame.
        connectors.push_back(*index);
        if (auto frame = frame_of(item)) frames.insert_or_assign(*index, *frame);
    }
    if (!frames.empty()) reads.type_frames[r.element_id] = std::move(frames);
    const auto family = id_of(member(root, "m_familyId"));
    // A negative family id is refused here because the cast would turn it into a huge unsigned id.
    if (!connectors.empty() && family && *family >= 0)
        reads.type_connectors[r.element_id] = {static_cast<std::uint64_t>(*family), std::move(connectors)};
}

}  // namespace

std::optional<std::uint32_t> connector_number(const Fv* value) {
    const auto u = unsigned_integer(value);
    if (!u || *u >= kIndexLimit) return std::nullopt;
    return static_cast<std::uint32_t>(*u);
}

std::map<std::uint32_t, Calculation> calculations(std::span<const GraphObject> objects) {
    // Filled in a pass of its own, since a calculation may stand before the connector it points
    // to.
    std::map<std::uint32_t, std::uint32_t> numbers;  // pointer token -> connector number
    for (const auto& o : objects) {
        if (o.class_name != "Connector" || !o.value.as_obj()) continue;
        if (const auto n = connector_number(member(o, "m_nIndex"))) numbers.insert_or_assign(o.token, *n);
    }
    std::map<std::uint32_t, Calculation> out;
    for (const auto& o : objects) {
        if (!is_calculation_class(o.class_name) || !o.value.as_obj()) continue;
        const Fv* connector = member(o, "m_pConnector");
        if (!connector || !connector->as_obj()) continue;
        const auto token = unsigned_integer(connector->get("pointer_token"));
        // Without this limit the cast could wrap a large token onto that of an unrelated
        // connector.
        if (!token || *token > std::numeric_limits<std::uint32_t>::max()) continue;
        const auto it = numbers.find(static_cast<std::uint32_t>(*token));
        if (it == numbers.end()) continue;
        // Stored even if neither field is readable, and a later calculation for the same connector
        // replaces an earlier one.
        out.insert_or_assign(it->second, Calculation{integer(member(o, "m_eDirection")), integer(member(o, "m_eSystemType"))});
    }
    return out;
}

// Cells and parameter blocks are paired by position: cells sorted by their parameter offset,
// blocks by where they start. Connector 1 at offset 500 and connector 2 at offset 300, with blocks
// starting at 320 and 540, pair as connector 2 with block 320 and connector 1 with block 540.
std::map<std::int64_t, std::int64_t> family_flow_directions(std::span<const GraphObject> objects) {
    std::vector<std::tuple<std::uint64_t, std::int64_t, std::int64_t>> cells;  // offset, number, domain
    for (const auto& o : objects) {
        if (o.class_name != "ConnectorDataCell" || !o.value.as_obj()) continue;
        const Fv* params = member(o, "m_oRelevantParams");
        const auto offset = params && params->as_obj() ? unsigned_integer(params->get("offset")) : std::nullopt;
        const auto index = integer(member(o, "m_index"));
        const auto domain = integer(member(o, "m_domain"));
        if (offset && index && domain) cells.emplace_back(*offset, *index, *domain);
    }
    if (cells.empty()) return {};
    std::sort(cells.begin(), cells.end());
    // Blocks that start at or before the lowest cell offset take no part in the pairing.
    const std::uint64_t first = std::get<0>(cells.front());
    std::vector<const GraphObject*> blocks;
    for (const auto& o : objects)
        if (o.class_name == "FamilyParams" && o.start > first) blocks.push_back(&o);
    std::stable_sort(blocks.begin(), blocks.end(), [](const GraphObject* a, const GraphObject* b) { return a->start < b->start; });
    // A single extra or absent block would shift the pairs after it, so unequal counts give no
    // result at all.
    if (blocks.size() != cells.size()) return {};
    std::map<std::int64_t, std::int64_t> out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto [offset, number, domain] = cells[i];
        // The domain decides which parameter holds the flow value. A cell of another domain is
        // passed over but still uses up its block, which keeps the later pairs aligned.
        std::int64_t wanted = 0;
        if (domain == 3) wanted = -1140248;
        else if (domain == 1) wanted = -1140219;
        else continue;
        const Fv* params = member(*blocks[i], "m_params");
        const auto* items = params ? params->as_list() : nullptr;
        if (!items) continue;
        for (const auto& item : *items) {
            // An unreadable parameter id is an empty optional and so never equals the wanted one.
            if (!item.as_obj() || id_of(item.get("m_paramId")) != wanted) continue;
            if (const auto v = integer(item.get("m_int"))) out.insert_or_assign(number, *v);
            // The first item with the wanted id settles the cell, even if its value is not an
            // integer.
            break;
        }
    }
    return out;
}

std::expected<ConnectorPorts, Error> connector_ports(RevitFile& file, const std::map<std::uint64_t, std::int64_t>& instances,
                                                     const Ids& further, const RecordWalk& walk) {
    // Types are requested together with their instances because the connector list and the frames
    // are read from the type's record.
    Ids wanted = further;
    for (const auto& [instance, type] : instances) {
        wanted.insert(instance);
        wanted.insert(static_cast<std::uint64_t>(type));
    }
    auto options = native_graph_reads::walk_options(std::move(wanted), {2015, 2027});
    // Family ids become known only from the symbols' m_familyId during the walk, so families are
    // requested by class.
    options.classes = {"Family", "FamilySymbol"};
    PortReads reads;
    ConnectorPorts out;
    auto walked = walk(file, options, [&](native_graph_reads::Record r) {
        if (!r.graph) return;
        const std::string_view cls = r.class_name ? std::string_view(*r.class_name) : std::string_view{};
        if (cls == "Family") return read_family(reads, r);
        if (cls == "FamilySymbol") return read_symbol(reads, r);
        // An instance's calculations go to its ports; even if the id is also among the further
        // elements, they do not enter element_calculations.
        if (cls == "FamilyInstance" && instances.contains(r.element_id)) {
            reads.instance_calculations[r.element_id] = calculations(r.graph->objects);
            if (const auto info = native_graph_reads::first_of_class(*r.graph, "InstanceInfo")) {
                const auto& o = r.graph->objects[*info];
                const auto symbol = o.value.as_obj() ? id_of(member(o, "m_symbolId")) : std::nullopt;
                if (symbol && *symbol >= 0) reads.instance_types[r.element_id] = static_cast<std::uint64_t>(*symbol);
            }
            return;
        }
        if (further.contains(r.element_id))
            for (const auto& [number, c] : calculations(r.graph->objects))
                out.element_calculations.insert_or_assign({r.element_id, number}, c);
    });
    if (!walked) return std::unexpected(std::move(walked.error()));

    // An instance whose type gave no connectors, or whose family was not read, is left out of the
    // result.
    for (const auto& [instance, type] : instances) {
        const auto connectors = reads.type_connectors.find(static_cast<std::uint64_t>(type));
        if (connectors == reads.type_connectors.end()) continue;
        const auto domains = reads.family_domains.find(connectors->second.first);
        if (domains == reads.family_domains.end()) continue;
        const auto flows = reads.family_flows.find(connectors->second.first);
        const auto calcs = reads.instance_calculations.find(instance);
        // Stays null when the instance names no symbol or that symbol has no readable frame; the
        // ports are then made without frames.
        const std::map<std::int64_t, ConnectorFrame>* frames = nullptr;
        if (const auto own = reads.instance_types.find(instance); own != reads.instance_types.end())
            if (const auto f = reads.type_frames.find(own->second); f != reads.type_frames.end()) frames = &f->second;
        std::vector<InstancePort> ports;
        for (const std::int64_t k : connectors->second.second) {
            // Tested before the casts to 32 bits below, which would otherwise map an out-of-range
            // number onto another connector.
            if (k < 0 || static_cast<std::uint64_t>(k) >= kIndexLimit) continue;
            const auto domain = domains->second.find(k);
            // A connector needs a known domain from 1 to 3 to become a port.
            if (domain == domains->second.end() || domain->second < 1 || domain->second > 3) continue;
            const Calculation* c = nullptr;
            if (calcs != reads.instance_calculations.end())
                if (const auto it = calcs->second.find(static_cast<std::uint32_t>(k)); it != calcs->second.end()) c = &it->second;
            InstancePort port;
            port.index = static_cast<std::uint32_t>(k);
            port.domain = domain->second;
            port.flow_direction = flow_text(domain->second, c, flows == reads.family_flows.end() ? nullptr : &flows->second, k);
            if (c) port.system_type = c->system_type;
            if (frames)
                if (const auto f = frames->find(k); f != frames->end()) port.frame = f->second;
            ports.push_back(std::move(port));
        }
        // An instance without usable ports gets no entry, so a vector found in the result is never
        // empty.
        if (!ports.empty()) out.instance_ports[instance] = std::move(ports);
    }
    return out;
}

std::expected<std::vector<ConnectorPair>, Error> family_instance_joins(RevitFile& file, const Ids& elements,
                                                                       const RecordWalk& walk) {
    // The set removes repeats and gives the ascending order. A join recorded on both elements
    // remains as two mirrored pairs, such as {10, 0, 20, 1} and {20, 1, 10, 0}.
    std::set<ConnectorPair> pairs;
    auto walked = walk(file, native_graph_reads::walk_options(elements, {2015, 2027}), [&](native_graph_reads::Record r) {
        if (!r.graph) return;
        for (const auto& o : r.graph->objects) {
            if (o.class_name != "Connector" || !o.value.as_obj()) continue;
            const auto index = connector_number(member(o, "m_nIndex"));
            const Fv* refs = member(o, "m_arrRefs");
            const auto* items = refs ? refs->as_list() : nullptr;
            if (!index || !items) continue;
            for (const auto& item : *items) {
                // Only references of connection type 1 count as joins; an absent type compares
                // unequal and is skipped too.
                if (!item.as_obj() || unsigned_integer(item.get("m_connType")) != 1u) continue;
                const auto partner = id_of(item.get("m_id"));
                const auto partner_index = connector_number(item.get("m_nIndex"));
                if (!partner || *partner < 0 || !partner_index) continue;
                pairs.insert({r.element_id, *index, static_cast<std::uint64_t>(*partner), *partner_index});
            }
        }
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return std::vector<ConnectorPair>(pairs.begin(), pairs.end());
}

}  // namespace rvt::research::native_connectors
