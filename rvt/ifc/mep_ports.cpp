/*
 * Builds the ports, connections, systems and quantity sets of pipes, ducts and family instances as
 * further entries of the entity list. MepFacts::add handles one element, appends its property sets
 * and keeps its joins, ends, taps, flows and systems; finish turns these into connections, segment
 * ports and systems. attach_family_instance_ports comes last, since it reads the ports and
 * connections in the list, adds those of family instances and passes flows and systems across the
 * connections. Entities are appended and not removed, so an EntityIndex stays good where a pointer
 * into the list may not.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/mep_ports.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "rvt/ifc/mapping/element_helpers.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/native_connectors.hpp"
#include "rvt/research/partition_instance_transforms.hpp"

namespace rvt::ifc::mep_ports {

namespace {

namespace mep = research::partition_schema_mvp::mep;
using entities::Element;
using entities::ElementPropertySet;
using entities::Port;
using entities::PortConnection;
using entities::PortKey;
using entities::Property;
using entities::PropertySet;
using entities::PropertyValue;
using K = PropertyValue::Kind;

Point3 minus(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double norm2(const Point3& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }
// The vector must not be zero; callers test norm2 first.
Point3 unit(const Point3& v) {
    const double n = std::sqrt(norm2(v));
    return {v[0] / n, v[1] / n, v[2] / n};
}
entities::Point3 point_of(const Point3& p) { return {p[0], p[1], p[2]}; }
entities::Vector3 vector_of(const Point3& p) { return {p[0], p[1], p[2]}; }

// An unknown code gives none, which leaves the port without a flow direction.
std::optional<std::string> flow_text(std::int64_t code) {
    switch (code) {
        case 0: return "SOURCEANDSINK";
        case 1: return "SINK";
        case 2: return "SOURCE";
        default: return std::nullopt;
    }
}

// "EXHAUST" has a further effect: a port with it takes no flow from its neighbours.
std::optional<std::string> system_text(std::int64_t code) {
    switch (code) {
        case 1:
        case 2: return "VENTILATION";
        case 3: return "EXHAUST";
        case 7: return "HEATING";
        default: return std::nullopt;
    }
}

std::string port_type_text(std::int64_t domain) {
    switch (domain) {
        case 1: return "DUCT";
        case 2: return "CABLE";
        case 3: return "PIPE";
        default: return "NOTDEFINED";
    }
}

const Element* element_at(const std::vector<IfcEntity>& entities, EntityIndex k) {
    return k < entities.size() ? entities[k].as<Element>() : nullptr;
}

// Proxies may take part in connections, although finish makes segment ports for distribution
// elements only.
bool joins_ports(const Element* e) {
    return e && (mapping::is_distribution_element(e->class_name) || e->class_name == "IFCBUILDINGELEMENTPROXY");
}


}  // namespace

// Places a connector at the segment end whose key list names it, with a unit direction pointing
// out of the segment. A connector found at both ends or at neither is refused, as is a segment
// without length. For ends (0,0,0) and (10,0,0), one listed at the start gets (0,0,0) and
// direction (-1,0,0).
std::optional<std::pair<Point3, Point3>> pipe_port_point(const ConnectorKey& key, const SegmentEnds& ends,
                                                         const std::map<ConnectorKey, std::vector<ConnectorKey>>& aliases) {
    const std::vector<ConnectorKey>* known = nullptr;
    if (!aliases.empty())
        if (const auto it = aliases.find(key); it != aliases.end()) known = &it->second;
    auto listed = [&](const std::vector<mep::EndKey>& keys) {
        for (const auto& [element, index] : keys) {
            // An entry of the segment's own element must match the connector index; an entry of
            // another element counts when a join has made it an alias of this connector.
            if (element == key.first) {
                if (index == key.second) return true;
                continue;
            }
            // The range test comes before the cast, which would wrap a wider id onto a different
            // element.
            if (known && element <= 0xFFFFFFFFu &&
                std::find(known->begin(), known->end(), ConnectorKey{static_cast<std::uint32_t>(element), index}) != known->end())
                return true;
        }
        return false;
    };
    const bool at_start = listed(ends.start_keys), at_end = listed(ends.end_keys);
    const Point3 d = minus(ends.end, ends.start);
    if (at_start == at_end || !(norm2(d) > 0)) return std::nullopt;
    if (at_start) return std::pair{ends.start, unit(minus(ends.start, ends.end))};
    return std::pair{ends.end, unit(d)};
}

// A level pipe has its invert half the inner diameter below the centreline: z = 10 and diameter
// 0.5 give 9.75. A vertical pipe takes its lower end, and a sloping one gets none, since its
// invert has no single height.
std::optional<double> pipe_invert_height(std::span<const std::pair<std::string, InstanceField>> fields) {
    const auto body = mep::pipe_body_from_fields(fields);
    if (!body) return std::nullopt;
    const auto& s = body->start;
    const auto& e = body->end;
    if (std::abs(s[2] - e[2]) <= 1e-6) {
        for (const auto& [n, v] : fields)
            if (n == field_names::pipe_inner_diameter && v.kind == InstanceField::Kind::Float)
                return s[2] - v.number / 2;
        return std::nullopt;
    }
    if (std::abs(s[0] - e[0]) <= 1e-6 && std::abs(s[1] - e[1]) <= 1e-6) return std::min(s[2], e[2]);
    return std::nullopt;
}

namespace {

bool holds_invert(const PropertySet& set) {
    return set.name == "Pset_PipeSegmentOccurrence" &&
           std::ranges::any_of(set.properties, [](const Property& p) { return p.name == "InvertElevation"; });
}

// Whether the element's sets, those already after its product in the list
// and those still to come, hold an invert elevation.
bool invert_held(const std::vector<IfcEntity>& entities, EntityIndex index, std::span<const PropertySet> own_sets) {
    for (EntityIndex i = index + 1; i < entities.size(); ++i)
        if (const auto* ps = entities[i].as<ElementPropertySet>(); ps && ps->element == index && holds_invert(ps->set))
            return true;
    return std::ranges::any_of(own_sets, holds_invert);
}

}  // namespace

// Call once for each element, with its product already in the list at index; a second call would
// double its sets, joins and system memberships. Sets are written at once, while ports wait for
// finish, since a join can name an element that comes later.
void MepFacts::add(std::vector<IfcEntity>& entities, EntityIndex index, const DecodedElement& e, std::string_view ifc_class,
                   std::span<const PropertySet> own_sets) {
    const auto& fields = e.fields;
    const std::string& cls = e.class_name;
    const auto body = cls == "Pipe" ? mep::pipe_body_from_fields(fields) : std::nullopt;

    std::optional<double> length;
    // A pipe's length comes from its body ends, a duct's from its length field; without one no
    // quantities are written.
    if (body) length = std::sqrt(norm2(minus(body->end, body->start)));
    else if (cls == "Duct")
        for (const auto& [n, v] : fields)
            if (n == field_names::duct_length && v.kind == InstanceField::Kind::Float) {
                length = v.number;
                break;
            }
    std::optional<std::string> shape;
    for (const auto& [n, v] : fields)
        if (n == field_names::duct_shape && v.kind == InstanceField::Kind::Text) {
            shape = v.text;
            break;
        }
    // An invert elevation already held by the element's sets wins, so it is not given twice.
    const auto invert = cls == "Pipe" && !invert_held(entities, index, own_sets) ? pipe_invert_height(fields) : std::nullopt;
    auto set = [&](std::string name, std::vector<Property> properties) {
        entities.push_back(IfcEntity{ElementPropertySet{PropertySet{std::move(name), std::move(properties)}, index}});
    };
    if (ifc_class == "IFCPIPESEGMENT") {
        if (length) {
            std::vector<Property> q{{"Length", PropertyValue::of_real(K::PositiveLengthFeet, *length)}};
            // Without a usable radius the length stands alone. Radius 0.5 and length 10 give a
            // cross-section of about 0.785 and an outer surface of about 31.4, end faces not
            // counted.
            if (body && std::isfinite(body->radius) && body->radius > 0) {
                const double r = body->radius;
                q.push_back({"GrossCrossSectionArea", PropertyValue::of_real(K::AreaSquareFeet, std::numbers::pi * r * r)});
                q.push_back({"OuterSurfaceArea", PropertyValue::of_real(K::AreaSquareFeet, 2 * std::numbers::pi * r * *length)});
            }
            set("Qto_PipeSegmentBaseQuantities", std::move(q));
        }
        if (invert) {
            // Taken before the set is appended, so the size is the index the set is about to get.
            occurrence_sets_.push_back(entities.size());
            set("Pset_PipeSegmentOccurrence", {{"InvertElevation", PropertyValue::of_real(K::LengthFeet, *invert)}});
        }
    } else if (ifc_class == "IFCDUCTSEGMENT") {
        if (length) set("Qto_DuctSegmentBaseQuantities", {{"Length", PropertyValue::of_real(K::PositiveLengthFeet, *length)}});
        if (shape) set("Pset_DuctSegmentTypeCommon", {{"Shape", PropertyValue::LabelList({*shape})}});
    }

    for (const auto& [number, name] : mep::mep_systems_from_fields(fields)) {
        // The first name met for a system number is kept; later elements only join as members.
        auto& system = systems_.try_emplace(number, name, std::vector<EntityIndex>{}).first->second;
        system.second.push_back(index);
    }
    // Sets and system membership need no id, but joins and ports are keyed by it.
    if (!e.id) return;
    const std::uint32_t id = *e.id;
    if (auto joins = mep::connector_joins_from_fields(fields); !joins.empty()) joins_.emplace_back(index, id, std::move(joins));
    if (cls == "Duct") {
        segments_.emplace_back(index, id, "DUCT");
        const auto s = mep::point_from_fields(fields, field_names::duct_start_x, field_names::duct_start_y,
                                              field_names::duct_start_z);
        const auto t = mep::point_from_fields(fields, field_names::duct_end_x, field_names::duct_end_y,
                                              field_names::duct_end_z);
        if (s && t) {
            const Point3 d = minus(*t, *s);
            if (norm2(d) > 0) {
                Taps taps;
                const Point3 u = unit(d);
                // p is a fraction of the run: on a duct from (0,0,0) to (20,0,0), p = 0.25 puts
                // the tap at (5,0,0). The direction kept with it is that of the duct.
                for (const auto& [connector, p] : mep::duct_taps_from_fields(fields))
                    taps.items.emplace_back(Point3{(*s)[0] + p * d[0], (*s)[1] + p * d[1], (*s)[2] + p * d[2]}, connector, u);
                if (!taps.items.empty()) taps_[index] = std::move(taps);
            }
            auto [start_keys, end_keys] =
                mep::end_keys_from_fields(fields, field_names::duct_start_keys, field_names::duct_end_keys);
            // Kept even for a duct of no length; pipe_port_point refuses it later, and its end
            // ports go without a position.
            ends_[index] = SegmentEnds{*s, *t, std::move(start_keys), std::move(end_keys)};
        }
    } else if (cls == "Pipe") {
        segments_.emplace_back(index, id, "PIPE");
        if (auto flows = mep::pipe_flow_directions_from_fields(fields); !flows.empty()) flows_[index] = std::move(flows);
        if (body) {
            auto [start_keys, end_keys] =
                mep::end_keys_from_fields(fields, field_names::pipe_start_keys, field_names::pipe_end_keys);
            ends_[index] = SegmentEnds{body->start, body->end, std::move(start_keys), std::move(end_keys)};
        }
    }
}

// Appends the connections, then the segment ports, then the systems. The stored facts stay
// unchanged, so a second call would append everything again. Two connectors are connected only
// when each is the other's clear partner; other pairs are merely counted.
void MepFacts::finish(std::vector<IfcEntity>& entities, const std::map<std::uint32_t, EntityIndex>& by_element_id,
                      std::map<std::string, std::uint64_t>& counters) const {
    std::map<ConnectorKey, std::vector<ConnectorKey>> aliases;
    // Each join counts in both directions, so a pair that each side names once reaches 2, where a
    // one-sided claim stays at 1.
    std::map<ConnectorKey, std::map<ConnectorKey, std::uint64_t>> counts;
    for (const auto& [index, id, joins] : joins_)
        for (const auto& [own, other, other_index] : joins) {
            const ConnectorKey a{id, own}, b{other, other_index};
            aliases[a].push_back(b);
            aliases[b].push_back(a);
            ++counts[a][b];
            ++counts[b][a];
        }
    // A sole partner wins outright; among several it is the one named at least twice, and two such
    // leave none. If A and B name each other and C also names A, then A has B twice and C once:
    // A's partner is B, and the pair of A and C is conflicting.
    auto partner = [&](const ConnectorKey& k) -> std::optional<ConnectorKey> {
        const auto it = counts.find(k);
        if (it == counts.end()) return std::nullopt;
        if (it->second.size() == 1) return it->second.begin()->first;
        std::optional<ConnectorKey> twice;
        for (const auto& [other, n] : it->second) {
            if (n < 2) continue;
            if (twice) return std::nullopt;
            twice = other;
        }
        return twice;
    };
    using End = std::tuple<EntityIndex, std::uint32_t, std::uint32_t>;
    std::set<std::pair<End, End>> confirmed, conflicting;
    for (const auto& [index, id, joins] : joins_)
        for (const auto& [own, other, other_index] : joins) {
            const auto found = by_element_id.find(other);
            if (found == by_element_id.end()) continue;
            if (!joins_ports(element_at(entities, index)) || !joins_ports(element_at(entities, found->second))) continue;
            End a{index, id, own}, b{found->second, other, other_index};
            // Putting the ends in order makes a join seen from both sides a single entry.
            if (b < a) std::swap(a, b);
            const bool agreed = partner({id, own}) == ConnectorKey{other, other_index} && partner({other, other_index}) == ConnectorKey{id, own};
            (agreed ? confirmed : conflicting).insert({a, b});
        }
    // Counts distinct pairs, and adds no counter when there are none.
    if (!conflicting.empty()) counters["connector_named_with_conflicting_partners"] = conflicting.size();
    for (const auto& [a, b] : confirmed) {
        PortConnection c;
        c.first_host = std::get<0>(a);
        c.first = {std::get<1>(a), std::get<2>(a)};
        c.second_host = std::get<0>(b);
        c.second = {std::get<1>(b), std::get<2>(b)};
        entities.push_back(IfcEntity{c});
    }
    for (const auto& [index, id, type] : segments_) {
        const auto* e = element_at(entities, index);
        if (!e || !mapping::is_distribution_element(e->class_name)) continue;
        const auto ends = ends_.find(index);
        const auto flows = flows_.find(index);
        // Both end ports are written even when no place is found for them; they still carry their
        // key, host and type.
        for (const std::uint32_t connector : {0u, 1u}) {
            Port p;
            p.predefined_type = type;
            p.host = index;
            p.key = {id, connector};
            if (ends != ends_.end())
                if (const auto placed = pipe_port_point({id, connector}, ends->second, aliases)) {
                    p.position = point_of(placed->first);
                    p.direction = vector_of(placed->second);
                }
            if (flows != flows_.end())
                if (const auto f = flows->second.find(connector); f != flows->second.end()) p.flow_direction = flow_text(f->second);
            entities.push_back(IfcEntity{std::move(p)});
        }
        if (const auto taps = taps_.find(index); taps != taps_.end())
            for (const auto& [point, connector, direction] : taps->second.items) {
                Port p;
                p.predefined_type = type;
                p.host = index;
                p.key = {id, connector};
                p.position = point_of(point);
                p.direction = vector_of(direction);
                entities.push_back(IfcEntity{std::move(p)});
            }
    }
    for (const auto& [number, system] : systems_) {
        entities::System s;
        s.number = number;
        s.name = system.first;
        s.members = system.second;
        entities.push_back(IfcEntity{std::move(s)});
    }
}

// Needs the segment ports and connections of MepFacts::finish in the list already. It refreshes
// the flows and systems of existing ports from the file's connector data, adds the ports of
// instances with a known symbol, then spreads flows and systems. If that data cannot be read, the
// list stays as it was.
void attach_family_instance_ports(RevitFile& file, std::vector<IfcEntity>& entities,
                                  const std::map<std::uint32_t, std::uint32_t>& symbol_ids,
                                  const research::native_graph_reads::RecordWalk& walk) {
    struct Candidate {
        EntityIndex index;
        std::uint32_t id, symbol;
    };
    // Holds indices and not pointers, since the ports appended below may move the list's storage.
    std::vector<Candidate> candidates;
    std::set<std::uint64_t> port_hosts;
    for (EntityIndex k = 0; k < entities.size(); ++k) {
        if (const auto* p = entities[k].as<Port>()) port_hosts.insert(p->key.element);
        const auto* e = entities[k].as<Element>();
        if (!e || !e->tag || !joins_ports(e)) continue;
        const auto id = mep::number_after(*e->tag, "");
        if (!id) continue;
        if (const auto s = symbol_ids.find(*id); s != symbol_ids.end()) candidates.push_back({k, *id, s->second});
    }
    // Existing ports alone are reason enough to go on: their hosts are passed along as further
    // ids.
    if (candidates.empty() && port_hosts.empty()) return;
    std::map<std::uint64_t, std::int64_t> instances;
    research::native_graph_reads::Ids further = port_hosts;
    for (const auto& c : candidates) instances.insert_or_assign(c.id, c.symbol);
    auto read = research::native_connectors::connector_ports(file, instances, further, walk);
    if (!read) return;

    // The pointers lead into read, which outlives this map. Ids past 32 bits fit no ConnectorKey
    // and are left out before the cast.
    std::map<ConnectorKey, const research::native_connectors::Calculation*> calculations;
    for (const auto& [key, c] : read->element_calculations)
        if (key.first <= 0xFFFFFFFFu) calculations[{static_cast<std::uint32_t>(key.first), key.second}] = &c;
    for (auto& entity : entities) {
        auto* p = std::get_if<Port>(&entity.value);
        if (!p) continue;
        const auto it = calculations.find({p->key.element, p->key.connector});
        if (it == calculations.end()) continue;
        const auto& c = *it->second;
        // System type 3 overrides any stated direction. Otherwise an unknown direction code clears
        // the flow, while a missing direction leaves it as it was.
        if (c.system_type == 3) p->flow_direction = "SOURCEANDSINK";
        else if (c.direction) p->flow_direction = flow_text(*c.direction);
        // Unlike the flow, the system type is replaced whenever a calculation is found, and
        // cleared if its code is missing or unknown.
        p->system_type = c.system_type ? system_text(*c.system_type) : std::nullopt;
    }

    std::set<ConnectorKey> positioned, partners;
    for (const auto& entity : entities) {
        const auto* p = entity.as<Port>();
        if (!p || !p->position) continue;
        const auto* host = element_at(entities, p->host);
        // Duct connectors from 2 upwards do not count as positioned, so an instance joined to a
        // tap may still get its own position.
        if (p->key.connector >= 2 && host && host->class_name == "IFCDUCTSEGMENT") continue;
        positioned.insert({p->key.element, p->key.connector});
    }
    for (const auto& entity : entities)
        if (const auto* c = entity.as<PortConnection>()) {
            // A connector joined to a positioned one lands in partners, and its instance port is
            // then added without a position.
            const ConnectorKey a{c->first.element, c->first.connector}, b{c->second.element, c->second.connector};
            if (positioned.contains(a)) partners.insert(b);
            if (positioned.contains(b)) partners.insert(a);
        }
    std::map<std::uint32_t, research::partition_instance_transforms::InstanceTransform> transforms;
    // Transforms are looked for in releases 2024 to 2027 only. Elsewhere, or when the scan fails,
    // instance ports are still added, without a position.
    if (const auto release = file.layout_release().value_or(0); release >= 2024 && release <= 2027) {
        std::set<std::uint32_t> ids;
        for (const auto& c : candidates) ids.insert(c.id);
        if (auto found = research::partition_instance_transforms::scan_transforms_in_layout(file, release, ids))
            transforms = std::move(*found);
    }
    for (const auto& c : candidates) {
        const auto ports = read->instance_ports.find(c.id);
        if (ports == read->instance_ports.end()) continue;
        const auto t = transforms.find(c.id);
        for (const auto& ip : ports->second) {
            Port p;
            if (t != transforms.end() && ip.frame && !partners.contains({c.id, ip.index})) {
                const auto& r = t->second.rotation;
                const auto& o = ip.frame->origin;
                const auto& d = ip.frame->axis;
                Point3 at{}, along{};
                for (std::size_t k = 0; k < 3; ++k) {
                    // The rows of r are the images of the local axes. With rows (0,1,0), (-1,0,0),
                    // (0,0,1) and origin (10,0,0), the local point (2,0,0) lands at (10,2,0) and
                    // the axis (1,0,0) becomes (0,1,0); a direction takes no origin.
                    at[k] = o[0] * r[k] + o[1] * r[3 + k] + o[2] * r[6 + k] + t->second.origin[k];
                    along[k] = d[0] * r[k] + d[1] * r[3 + k] + d[2] * r[6 + k];
                }
                p.position = point_of(at);
                p.direction = vector_of(along);
            }
            p.predefined_type = port_type_text(ip.domain);
            p.flow_direction = ip.flow_direction;
            if (ip.system_type) p.system_type = system_text(*ip.system_type);
            p.host = c.index;
            p.key = {c.id, ip.index};
            entities.push_back(IfcEntity{std::move(p)});
        }
    }

    // Flows and systems, one step across the connections.
    auto duct_or_pipe = [](const Port& p) { return p.predefined_type == "DUCT" || p.predefined_type == "PIPE"; };
    // These maps are complete before any port changes below, so a value crosses one connection and
    // does not run down a chain. opposite holds what a port offers its neighbours: one with SOURCE
    // offers SINK.
    std::map<ConnectorKey, std::string> opposite, systems, assigned;
    std::map<ConnectorKey, std::vector<ConnectorKey>> neighbours;
    for (const auto& entity : entities) {
        const auto* p = entity.as<Port>();
        if (!p) continue;
        const ConnectorKey k{p->key.element, p->key.connector};
        if (duct_or_pipe(*p) && (p->flow_direction == "SOURCE" || p->flow_direction == "SINK"))
            opposite[k] = p->flow_direction == "SOURCE" ? "SINK" : "SOURCE";
        if (p->system_type) systems[k] = *p->system_type;
    }
    for (const auto& entity : entities)
        if (const auto* c = entity.as<PortConnection>()) {
            const ConnectorKey a{c->first.element, c->first.connector}, b{c->second.element, c->second.connector};
            neighbours[a].push_back(b);
            neighbours[b].push_back(a);
            // With several neighbours the first connection in list order wins; a port that has a
            // system of its own is not assigned another.
            if (systems.contains(b) && !systems.contains(a)) assigned.try_emplace(a, systems[b]);
            if (systems.contains(a) && !systems.contains(b)) assigned.try_emplace(b, systems[a]);
        }
    for (auto& entity : entities) {
        auto* p = std::get_if<Port>(&entity.value);
        if (!p || !duct_or_pipe(*p)) continue;
        const ConnectorKey k{p->key.element, p->key.connector};
        // SOURCEANDSINK counts as undecided and is narrowed by the first neighbour with a definite
        // flow. The system type tested here is the port's own, since a neighbour's system is
        // filled in only afterwards.
        if ((!p->flow_direction || p->flow_direction == "SOURCEANDSINK") && p->system_type != "EXHAUST")
            if (const auto n = neighbours.find(k); n != neighbours.end())
                for (const auto& other : n->second)
                    if (const auto o = opposite.find(other); o != opposite.end()) {
                        p->flow_direction = o->second;
                        break;
                    }
        if (!p->system_type)
            if (const auto a = assigned.find(k); a != assigned.end()) p->system_type = a->second;
    }
}

}  // namespace rvt::ifc::mep_ports
