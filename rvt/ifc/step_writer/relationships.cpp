// The relationships written after the products: element aggregation,
// distribution ports with their connections and nests, systems, element
// property sets, material associations, type objects and space types, and
// the spatial containment that ends the DATA section.

#include <map>
#include <set>

#include <absl/container/flat_hash_map.h>
#include <fmt/compile.h>
#include <fmt/format.h>

#include "rvt/ifc/step_writer/data_context.hpp"
#include "rvt/ifc/step_writer/property_sets.hpp"
#include "rvt/ifc/step_writer/type_objects.hpp"
#include "support/ifc_guid.hpp"
#include "support/text.hpp"

namespace rvt::ifc::step_writer {

using entities::Element;
using entities::EntityIndex;
using entities::PortKey;
using support::text::equals_ignore_ascii_case;

namespace {

// Decimal text for numbers that become parts of a stable_guid key.
std::string dec(std::uint64_t v) { return fmt::format("{}", v); }

// Gives null both for an index past the end and for an entity of another type, so callers need one
// test.
const Element* element_at(const IfcModel& m, EntityIndex i) {
    return i < m.entities.size() ? m.entities[i].as<Element>() : nullptr;
}

// The STEP line number of the product written for an entity. Empty means the index is out of range
// or the entity was not written, and relations must then leave it out, as they would refer to no
// line.
std::optional<std::uint64_t> product_of(const DataContext& c, EntityIndex i) {
    return i < c.product_ids.size() ? c.product_ids[i] : std::nullopt;
}

// The GlobalId of a written product, or the seed when it has none.
std::string product_gid_or_seed(const DataContext& c, std::optional<std::uint64_t> product) {
    // The missing case covers both no product at all and a product without a recorded GlobalId.
    const std::string* g = product ? c.product_gid(*product) : nullptr;
    return g ? *g : c.model.seed();
}

// Writes one relation per aggregate whose whole is a written element. Parts that were not written
// are left out, and an aggregate with no part left is skipped, because the relation needs a
// non-empty list.
void emit_aggregates(DataContext& c) {
    const IfcModel& m = c.model;
    for (const auto& entity : m.entities) {
        const auto* a = entity.as<entities::Aggregate>();
        if (!a || !element_at(m, a->whole)) continue;
        const auto whole = product_of(c, a->whole);
        if (!whole) continue;
        std::vector<std::uint64_t> parts;
        for (const EntityIndex p : a->parts) {
            // Having a product is not enough: the part must also be registered in aggregate_parts.
            if (!c.aggregate_parts.contains(p)) continue;
            if (const auto product = product_of(c, p)) parts.push_back(*product);
        }
        if (parts.empty()) continue;
        // Dereferenced without a test, so each number in product_ids must have its GlobalId
        // recorded in the context beforehand.
        const std::string& g = *c.product_gid(*whole);
        // Two aggregates of one whole would share this GlobalId; the
        // registry makes the second unique.
        c.w.emit(FMT_COMPILE("IFCRELAGGREGATES('{}',#{},$,$,#{},({}))"), c.gid(stable_guid(g, {"aggregates", g})),
                 c.owner_history_id, *whole, refs(parts));
    }
}

// ---- ports -----------------------------------------------------------------

bool is_sink(const std::optional<std::string>& flow) {
    // Ignores case but accepts the whole word only, so "Sink" counts while "SourceAndSink" does
    // not.
    return flow && flow->size() == 4 && equals_ignore_ascii_case(*flow, "sink");
}

// Returns the normalised token if it is in the allowed list. Missing text, text that gives no
// token and a token outside the list all return nothing, and the caller picks the fallback. The
// allowed words must be spelled as step_enum_token returns them.
std::optional<std::string> token_in(const std::optional<std::string>& text, std::initializer_list<std::string_view> allowed) {
    if (!text) return std::nullopt;
    auto token = step_enum_token(*text);
    if (!token) return std::nullopt;
    for (const auto a : allowed) {
        if (*token == a) return token;
    }
    return std::nullopt;
}

// Where a port sits and the element whose placement it is expressed against. The direction is
// stored already reversed for sinks, a convention that propagate relies on.
struct PortLocation {
    EntityIndex host = 0;
    entities::Point3 position;
    std::optional<entities::Vector3> direction;
};

entities::Vector3 negated(const entities::Vector3& v) { return {-v.x, -v.y, -v.z}; }

// Collects what is known about each port, fills gaps across connections, then writes ports,
// connections and nests. Call run once on a fresh object; the maps are filled by prepare and read
// by write. PortKey identifies a port throughout, so a port met through several connections
// remains one port.
struct PortWriter {
    explicit PortWriter(DataContext& context) : c(context) {}
    DataContext& c;
    // Ready-made text of the last three port attributes: flow direction, predefined type and
    // system type.
    std::map<PortKey, std::string> kinds;
    // Name prefix taken from the flow direction: In, Out or empty.
    std::map<PortKey, std::string> roles;
    std::map<PortKey, PortLocation> locations;
    std::set<PortKey> sinks;
    // Ports that must not pass their location to a connected port; see propagate.
    std::set<PortKey> duct_taps;
    // Location and rotation by entity index. Elements flagged as having no placement record are
    // absent, and write then passes empty values.
    std::map<EntityIndex, std::pair<std::optional<entities::Point3>, std::optional<double>>> host_placements;
    std::map<PortKey, std::uint64_t> written;
    // For each element number, the host product and the ports written for it, gathered by write
    // and turned into relations at the end of run.
    std::map<std::uint32_t, std::pair<std::uint64_t, std::vector<std::uint64_t>>> nests;

    // The passes must stay in this order: propagate reads sinks, duct_taps and locations, so every
    // port has to be recorded before the first connection is followed.
    void prepare() {
        const IfcModel& m = c.model;
        for (const auto& entity : m.entities) {
            const auto* p = entity.as<entities::Port>();
            if (!p) continue;
            // An unusable flow becomes NOTDEFINED, while an unusable type or system becomes $.
            // Flow SINK, type DUCT and no system give ".SINK.,.DUCT.,$".
            const std::string flow =
                token_in(p->flow_direction, {"SOURCE", "SINK", "SOURCEANDSINK", "NOTDEFINED"}).value_or("NOTDEFINED");
            const auto type = token_in(p->predefined_type, {"CABLE", "CABLECARRIER", "DUCT", "PIPE", "NOTDEFINED"});
            const auto system = token_in(p->system_type, {"EXHAUST", "HEATING", "VENTILATION"});
            kinds[p->key] = fmt::format(".{}.,{},{}", flow, type ? fmt::format(".{}.", *type) : "$",
                                        system ? fmt::format(".{}.", *system) : "$");
            if (p->flow_direction) {
                const std::string upper = support::text::to_ascii_upper(*p->flow_direction);
                // Flows other than source and sink still get an entry, with an empty prefix, so
                // the name starts with "Port_".
                roles[p->key] = upper == "SINK" ? "In" : upper == "SOURCE" ? "Out" : "";
            }
            if (p->position) {
                std::optional<entities::Vector3> d = p->direction;
                // Sinks store the opposite vector: a direction of (0,0,1) is kept as (0,0,-1).
                if (d && is_sink(p->flow_direction)) d = negated(*d);
                locations[p->key] = PortLocation{p->host, *p->position, d};
            }
            if (is_sink(p->flow_direction)) sinks.insert(p->key);
            // Connector numbers from 2 up on a duct segment are treated as taps. The host is
            // checked by its class, so an index to something other than an element adds none.
            if (p->key.connector >= 2) {
                if (const auto* host = element_at(m, p->host); host && host->class_name == "IFCDUCTSEGMENT") {
                    duct_taps.insert(p->key);
                }
            }
        }
        for (const auto& entity : m.entities) {
            const auto* pc = entity.as<entities::PortConnection>();
            if (!pc) continue;
            // Both ways are tried, as either end may be the one with a known location. If the
            // first call fills the second port, the reverse call finds the first already located
            // and does nothing. Connections are followed once, in model order, so a passed-on
            // location can travel further only through later connections.
            propagate(pc->first, pc->second, pc->second_host);
            propagate(pc->second, pc->first, pc->first_host);
        }
        for (std::size_t i = 0; i < m.entities.size(); ++i) {
            if (const auto* e = m.entities[i].as<Element>(); e && !e->no_placement_record) {
                host_placements[i] = {e->location, e->rotation};
            }
        }
    }

    // Gives the other port this port's position, on its own host. A port that already has a
    // location keeps it, and a duct tap passes nothing on.
    void propagate(const PortKey& self, const PortKey& other, EntityIndex other_host) {
        if (locations.contains(other) || duct_taps.contains(self)) return;
        const auto it = locations.find(self);
        if (it == locations.end()) return;
        std::optional<entities::Vector3> d;
        if (it->second.direction) {
            // Connected ports face each other, but sinks are stored reversed. Two sinks or two
            // non-sinks therefore need a negation: (1,0,0) gives (-1,0,0). For a source and a sink
            // the two reversals cancel and (1,0,0) is copied. A port with no record of its own
            // counts as a non-sink.
            d = sinks.contains(self) == sinks.contains(other) ? negated(*it->second.direction) : *it->second.direction;
        }
        locations[other] = PortLocation{other_host, it->second.position, d};
    }

    // Writes one port line and records its number in written and nests. It does not check for an
    // earlier write, so callers must do that, or the port would appear twice.
    std::uint64_t write(const PortKey& key, std::uint64_t host_product) {
        auto& w = c.w;
        std::string placement = "$";
        if (const auto loc = locations.find(key); loc != locations.end()) {
            const EntityIndex h = loc->second.host;
            // The port is placed relative to its host, so a host without a written placement
            // leaves the port's placement as $.
            if (h < c.model.entities.size() && c.placement_ids[h]) {
                std::optional<entities::Point3> origin;
                std::optional<double> rotation;
                if (const auto hp = host_placements.find(h); hp != host_placements.end()) {
                    origin = hp->second.first;
                    rotation = hp->second.second;
                }
                placement = fmt::format("#{}", port_placement(w, *c.placement_ids[h], origin, rotation,
                                                              loc->second.position, loc->second.direction));
            }
        }
        const auto number = w.reserve();
        const std::string first = product_gid_or_seed(c, host_product);
        // Keyed by host GlobalId, element and connector, so the ports of one host get different
        // ids.
        const std::string g = c.gid(stable_guid(first, {"port", dec(key.element), dec(key.connector)}));
        const auto role = roles.find(key);
        // Element 1234, connector 1 and flow SINK give "InPort_1234_1".
        const std::string name = fmt::format("{}Port_{}_{}", role == roles.end() ? "" : role->second, key.element,
                                             key.connector);
        const auto kind = kinds.find(key);
        // The fallback is for ports that occur in a connection but have no port entity, hence no
        // entry in kinds.
        w.emit_entity_fmt(number, FMT_COMPILE("IFCDISTRIBUTIONPORT('{}',#{},'{}','Flow',$,{},$,{})"), g, c.owner_history_id, name,
                          placement, kind == kinds.end() ? std::string(".NOTDEFINED.,$,$") : kind->second);
        // The first port written for an element fixes the host product of its nest; later ports
        // with the same element number join that nest whatever host they were given.
        auto& nest = nests.try_emplace(key.element, host_product, std::vector<std::uint64_t>{}).first->second;
        nest.second.push_back(number);
        written[key] = number;
        return number;
    }

    // Lets several connections share a port: the first call writes it, later ones reuse its
    // number.
    std::uint64_t written_or_write(const PortKey& key, std::uint64_t host_product) {
        const auto it = written.find(key);
        return it != written.end() ? it->second : write(key, host_product);
    }

    void run() {
        const IfcModel& m = c.model;
        bool any = false;
        for (const auto& entity : m.entities) {
            any = any || entity.as<entities::Port>() || entity.as<entities::PortConnection>();
        }
        // A model with neither ports nor connections skips the preparation passes and writes
        // nothing.
        if (!any) return;
        prepare();
        for (const auto& entity : m.entities) {
            const auto* pc = entity.as<entities::PortConnection>();
            if (!pc) continue;
            const auto first_host = product_of(c, pc->first_host);
            const auto second_host = product_of(c, pc->second_host);
            // A connection needs both hosts written. If one is missing the relation is dropped,
            // but a port with its own entity can still be written by the loop below.
            if (pc->first_host >= m.entities.size() || pc->second_host >= m.entities.size() || !first_host ||
                !second_host) {
                continue;
            }
            // Ports come before the relation, which needs both of their numbers.
            const auto a = written_or_write(pc->first, *first_host);
            const auto b = written_or_write(pc->second, *second_host);
            const std::string first = product_gid_or_seed(c, first_host);
            c.w.emit(FMT_COMPILE("IFCRELCONNECTSPORTS('{}',#{},$,$,#{},#{},$)"),
                     c.gid(stable_guid(first, {"ports", dec(pc->first.element), dec(pc->first.connector),
                                               dec(pc->second.element), dec(pc->second.connector)})),
                     c.owner_history_id, a, b);
        }
        // Picks up ports that no written connection reached. The written test keeps connected ones
        // from being repeated.
        for (const auto& entity : m.entities) {
            const auto* p = entity.as<entities::Port>();
            if (!p || written.contains(p->key) || p->host >= m.entities.size()) continue;
            if (const auto host = product_of(c, p->host)) write(p->key, *host);
        }
        // Nests come last because a port list is complete only after both loops above. The ordered
        // map makes the output follow element numbers.
        for (const auto& [element, nest] : nests) {
            const std::string first = product_gid_or_seed(c, nest.first);
            c.w.emit(FMT_COMPILE("IFCRELNESTS('{}',#{},'NestedPorts','Flow',#{},({}))"),
                     c.gid(stable_guid(first, {"nested_ports", dec(element)})), c.owner_history_id, nest.first,
                     refs(nest.second));
        }
    }
};

// ---- systems, property sets, materials -----------------------------------------

void emit_systems(DataContext& c) {
    // Each system with at least one written member gives three lines: the system, its members and
    // its link to the building. The system goes first since both relations refer to its number.
    const IfcModel& m = c.model;
    for (const auto& entity : m.entities) {
        const auto* s = entity.as<entities::System>();
        if (!s) continue;
        std::vector<std::uint64_t> members;
        for (const EntityIndex k : s->members) {
            if (!element_at(m, k)) continue;
            if (const auto product = product_of(c, k)) members.push_back(*product);
        }
        // Skipped before anything is emitted, so a system with no written members leaves no line
        // behind.
        if (members.empty()) continue;
        const std::string number = dec(s->number);
        // The quotes are part of the text, because a missing name must appear as a bare $ and not
        // as '$'.
        const std::string name = s->name ? fmt::format("'{}'", escape(*s->name)) : std::string("$");
        const auto system = c.w.emit(FMT_COMPILE("IFCSYSTEM('{}',#{},{},$,$)"), c.gid(stable_guid(m.seed(), {"system", number})),
                                     c.owner_history_id, name);
        c.w.emit(FMT_COMPILE("IFCRELASSIGNSTOGROUP('{}',#{},$,$,({}),$,#{})"),
                 c.gid(stable_guid(m.seed(), {"system_members", number})), c.owner_history_id, refs(members), system);
        c.w.emit(FMT_COMPILE("IFCRELSERVICESBUILDINGS('{}',#{},$,$,#{},(#{}))"),
                 c.gid(stable_guid(m.seed(), {"system_building", number})), c.owner_history_id, system, c.building_id);
    }
}

// Adds the model's own sets to those already waiting in c.attachments, then writes the whole list.
// Entries from earlier steps are thus written first.
void emit_element_property_sets(DataContext& c) {
    const IfcModel& m = c.model;
    for (const auto& entity : m.entities) {
        const auto* ps = entity.as<entities::ElementPropertySet>();
        if (!ps || !element_at(m, ps->element) || ps->set.properties.empty()) continue;
        // Stores a pointer into the model, so the model's entities must not move or change until
        // the loop below has finished.
        if (const auto product = product_of(c, ps->element)) c.attachments.emplace_back(*product, &ps->set);
    }
    std::map<std::pair<std::uint64_t, std::string>, std::uint64_t> counts;
    for (const auto& [product, set] : c.attachments) {
        // Counts sets of the same name on one product. The first gets 0 and the second 1, which
        // keeps their keys, and so their GlobalIds, apart.
        const std::uint64_t n = counts[{product, set->name}]++;
        const std::string& g = *c.product_gid(product);
        // The control character separates the fields, so a name ending in a digit cannot run into
        // the counter: "A1" with 0 differs from "A" with 10.
        const std::string key = fmt::format("{}\x1f{}\x1f{}", g, set->name, n);
        emit_property_set(c.w, c.owner_history_id, product, *set, c.gid(stable_guid(g, {"property-set", key})),
                          c.gid(stable_guid(g, {"defines-by-properties", key})));
    }
}

// Groups products by constituent set and by single material, so each used set or material gets one
// relation listing its products instead of one per product.
void emit_material_associations(DataContext& c) {
    const IfcModel& m = c.model;
    std::map<std::size_t, std::vector<std::uint64_t>> by_set;
    for (const auto& [product, set] : c.constituents) by_set[set].push_back(product);
    for (const auto& [index, products] : by_set) {
        // An index without a written set line is skipped, as there is nothing to refer to. Ids and
        // the model's constituent sets share the same index.
        if (index >= c.constituent_set_ids.size() || !c.constituent_set_ids[index]) continue;
        std::vector<std::string> parts{"material-constituents"};
        // The material names in order form the key. Indexes past the end of the material list add
        // no part.
        for (const std::size_t k : m.material_constituent_sets[index].materials) {
            if (k < m.materials.size()) parts.push_back(m.materials[k].name);
        }
        c.w.emit(FMT_COMPILE("IFCRELASSOCIATESMATERIAL('{}',#{},$,$,({}),#{})"), c.gid(stable_guid(m.seed(), parts)),
                 c.owner_history_id, refs(products), *c.constituent_set_ids[index]);
    }
    std::map<std::size_t, std::vector<std::uint64_t>> by_material;
    for (const auto& [product, material] : c.single_materials) by_material[material].push_back(product);
    absl::flat_hash_map<std::string, std::uint64_t> name_counts;
    for (std::size_t k = 0; k < m.materials.size() && k < c.material_ids.size(); ++k) {
        // Counted before the unused materials are skipped, so the number depends on the position
        // among equal names and not on use. With two materials named Steel and only the second in
        // use, it still gets 1.
        const std::uint64_t n = name_counts[m.materials[k].name]++;
        const auto group = by_material.find(k);
        if (group == by_material.end()) continue;
        c.w.emit(FMT_COMPILE("IFCRELASSOCIATESMATERIAL('{}',#{},$,$,({}),#{})"),
                 c.gid(stable_guid(m.seed(), {"material", m.materials[k].name, dec(n)})), c.owner_history_id,
                 refs(group->second), c.material_ids[k]);
    }
}

// ---- type objects ------------------------------------------------------------

constexpr std::string_view kMixedCaseTypes[] = {
    "IfcDoorType", "IfcWallType", "IfcSlabType", "IfcBeamType", "IfcRampType", "IfcRoofType", "IfcPlateType",
    "IfcStairType", "IfcAlarmType", "IfcSpaceType", "IfcWindowType", "IfcColumnType", "IfcMemberType",
    "IfcRailingType", "IfcFootingType", "IfcCoveringType", "IfcFurnitureType", "IfcCurtainWallType",
    "IfcStairFlightType", "IfcAirTerminalType", "IfcDuctFittingType", "IfcDuctSegmentType", "IfcPipeFittingType",
    "IfcPipeSegmentType", "IfcSolarDeviceType", "IfcLightFixtureType", "IfcShadingDeviceType",
    "IfcWasteTerminalType", "IfcSanitaryTerminalType", "IfcTransportElementType", "IfcElectricApplianceType",
    "IfcGeographicElementType", "IfcBuildingElementProxyType", "IfcFireSuppressionTerminalType",
};

// Finds the mixed-case spelling for an upper-case class name: IFCDOORTYPE gives IfcDoorType. The
// input must already be upper case, since only the table entry is converted. A class outside the
// table gives nothing.
std::optional<std::string_view> mixed_case_type(std::string_view class_text) {
    for (const auto t : kMixedCaseTypes) {
        if (support::text::to_ascii_upper(t) == class_text) return t;
    }
    return std::nullopt;
}

// The 128-bit value of a valid GlobalId with bit 43 inverted, compressed
// again; nothing when the text is no valid GlobalId.
std::optional<std::string> flip_bit_43(const std::string& g) {
    // For bit 43 the byte index is 15 - 5 = 10 and the mask is 1 << 3 = 0x08. Applying the flip
    // twice restores the original id, so different inputs give different results.
    if (!is_valid_global_id(g)) return std::nullopt;
    auto bytes = support::ifc_guid::expand_ifc_guid(g);
    if (!bytes) return std::nullopt;
    // Bit 43 counted from the low end of the big-endian 128-bit value.
    (*bytes)[15 - 43 / 8] ^= static_cast<std::uint8_t>(1u << (43 % 8));
    return support::ifc_guid::compress_ifc_guid(*bytes);
}

// Writes type objects first, then space types, each with the relation to its occurrences. Much of
// the work is choosing a GlobalId: an own or stored id is preferred, a derived one is the
// fallback.
void emit_type_objects(DataContext& c) {
    const IfcModel& m = c.model;
    auto& w = c.w;
    const auto [types, spaces] = type_objects(m);
    // Becomes part of the hashed text below, so the release year changes the resulting GlobalIds.
    // A missing year counts as before 2025.
    const std::string suffix = m.release_year && *m.release_year >= 2025 ? " InAssembly: False" : "";
    // Several type objects can share a type id, but only one may take its stored GlobalId. The one
    // with the lowest occurrence tag wins: with tags 500 and 300 the second is chosen. On equal
    // tags the earlier one stays.
    std::map<std::uint32_t, std::pair<std::uint32_t, std::size_t>> chosen;
    for (std::size_t i = 0; i < types.size(); ++i) {
        // A type with its own GlobalId does not need the stored one, so it does not compete for
        // it.
        if (types[i].own_global_id) continue;
        auto [it, fresh] = chosen.try_emplace(types[i].type_id, types[i].lowest_occurrence_tag, i);
        if (!fresh && types[i].lowest_occurrence_tag < it->second.first) it->second = {types[i].lowest_occurrence_tag, i};
    }
    // Tracks ids taken by types, apart from the registry behind c.gid, so that a clash can lead to
    // another derivation before c.gid is asked.
    GlobalIdRegistry used_types;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const TypeObject& t = types[i];
        std::optional<std::string> candidate = t.own_global_id;
        if (!candidate) {
            if (const auto s = m.global_ids.stored_types.find(t.type_id); s != m.global_ids.stored_types.end()) {
                const auto ch = chosen.find(t.type_id);
                if (ch != chosen.end() && ch->second.second == i) {
                    // The chosen type takes the stored text itself; its siblings hash that text
                    // with their class and predefined type. A sibling whose class has no
                    // mixed-case spelling gets no candidate and uses the fallback.
                    candidate = s->second;
                } else if (const auto mixed = mixed_case_type(t.class_text)) {
                    candidate = support::ifc_guid::hashed_global_id(fmt::format(
                        "{}Sub-element: Entity: {}:{}{}", s->second, *mixed, t.predefined_type_token, suffix));
                }
            }
        }
        // Stored texts come from the file: one that is no GlobalId is passed over.
        if (candidate && !is_valid_global_id(*candidate)) candidate.reset();
        std::string g;
        if (candidate && !used_types.contains(*candidate)) {
            g = *candidate;
            used_types.insert(g);
        } else {
            // Class and tag form the first fallback key. If that id is also taken, the list index
            // is added, which separates types equal in both.
            g = stable_guid(m.seed(), {"type", t.class_text, t.tag_text});
            if (!used_types.contains(g)) {
                used_types.insert(g);
            } else {
                g = stable_guid(m.seed(), {"type", t.class_text, t.tag_text, dec(i)});
            }
        }
        // Done before the property sets and the relation, because their ids are derived from the
        // final g.
        g = c.gid(std::move(g));
        std::vector<std::uint64_t> sets;
        for (const auto& set : t.property_sets) {
            // Sets are written before the type line that lists their numbers. A set without
            // members returns nothing and is left out of the list.
            if (const auto n = emit_bare_property_set(w, c.owner_history_id, set,
                                                      c.gid(stable_guid(g, {"type-pset", set.name}))))
                sets.push_back(*n);
        }
        // HasPropertySets is an optional set of at least one member.
        const std::string set_list = sets.empty() ? std::string("$") : fmt::format("({})", refs(sets));
        const std::string escaped_name = escape(t.name_text);
        // The name doubles as the element type only for USERDEFINED; other predefined types leave
        // that attribute as $.
        const std::string element_type = t.predefined_type_token == "USERDEFINED" ? fmt::format("'{}'", escaped_name) : "$";
        // Plate types are written without a tag; the other classes carry theirs.
        const std::string tag = t.class_text == "IFCPLATETYPE" ? std::string("$") : fmt::format("'{}'", t.tag_text);
        const std::string name = escaped_name.empty() ? std::string("$") : fmt::format("'{}'", escaped_name);
        const auto number = w.emit(FMT_COMPILE("{}('{}',#{},{},$,$,{},$,{},{},{})"), t.class_text, g, c.owner_history_id, name,
                                   set_list, tag, element_type, t.trailing_attributes);
        std::vector<std::uint64_t> related;
        for (const EntityIndex o : t.occurrences) {
            // Occurrences that were not written are dropped. The type line is already out by now
            // and stays even when the relation is skipped.
            if (const auto p = product_of(c, o)) related.push_back(*p);
        }
        // A type whose occurrences were all left out relates nothing: IFC4 wants at least one.
        if (related.empty()) continue;
        w.emit(FMT_COMPILE("IFCRELDEFINESBYTYPE('{}',#{},$,$,({}),#{})"), c.gid(stable_guid(g, {"defines-by-type", g})),
               c.owner_history_id, refs(related), number);
    }
    // Each space type relates to its first occurrence only, and is skipped entirely if that space
    // has no written product with a GlobalId.
    for (const TypeObject& t : spaces) {
        if (t.occurrences.empty()) continue;
        const auto p = product_of(c, t.occurrences.front());
        const std::string* space_gid = p ? c.product_gid(*p) : nullptr;
        if (!space_gid) continue;
        std::string g;
        const auto flipped = flip_bit_43(*space_gid);
        // The space type's id is the space's own id with one bit changed, which ties the two
        // together yet keeps them different. used_types still holds the ids of the types above, so
        // a clash falls back to a key made from the tag.
        if (flipped && !used_types.contains(*flipped)) {
            g = *flipped;
            used_types.insert(g);
        } else {
            g = stable_guid(m.seed(), {"space-type", t.tag_text});
        }
        g = c.gid(std::move(g));
        const auto number = w.emit(FMT_COMPILE("IFCSPACETYPE('{}',#{},'{}',$,$,$,$,'{}',$,.NOTDEFINED.,$)"), g, c.owner_history_id,
                                   Escaped{t.name_text}, Escaped{t.tag_text});
        w.emit(FMT_COMPILE("IFCRELDEFINESBYTYPE('{}',#{},$,$,(#{}),#{})"), c.gid(stable_guid(g, {"defines-by-type", g})),
               c.owner_history_id, *p, number);
    }
}

// ---- spatial containment -------------------------------------------------------

void emit_containment(DataContext& c) {
    // The two patterns take their arguments in different orders: containment puts the list before
    // the structure, aggregation puts the whole before the list. As runtime formats they are not
    // checked at compile time, so each call must keep to its pattern's order.
    auto& w = c.w;
    const char* kContained = "IFCRELCONTAINEDINSPATIALSTRUCTURE('{}',#{},$,$,({}),#{})";
    const char* kAggregates = "IFCRELAGGREGATES('{}',#{},$,$,#{},({}))";
    // Storey elements, GlobalIds and line numbers are parallel lists, so index s must mean the
    // same storey in each.
    for (std::size_t s = 0; s < c.storey_elements.size(); ++s) {
        if (c.storey_elements[s].empty()) continue;
        const std::string& gs = c.storey_global_ids[s];
        w.emit(fmt::runtime(kContained), c.gid(stable_guid(gs, {"contains", gs})), c.owner_history_id,
               refs(c.storey_elements[s]), c.storey_ids[s]);
    }
    // Elements held directly by the building get one relation of their own.
    if (!c.building_elements.empty()) {
        w.emit(fmt::runtime(kContained), c.gid(stable_guid(c.building_global_id, {"contains", "building"})),
               c.owner_history_id, refs(c.building_elements), c.building_id);
    }
    // Spaces are tied to their storey by aggregation, not containment, since they are spatial
    // parts of it rather than things inside it.
    for (std::size_t s = 0; s < c.storey_spaces.size(); ++s) {
        if (c.storey_spaces[s].empty()) continue;
        const std::string& gs = c.storey_global_ids[s];
        w.emit(fmt::runtime(kAggregates), c.gid(stable_guid(gs, {"aggregates", gs})), c.owner_history_id,
               c.storey_ids[s], refs(c.storey_spaces[s]));
    }
    if (!c.building_spaces.empty()) {
        // The extra key parts set this relation apart from others derived from the building's
        // GlobalId.
        w.emit(fmt::runtime(kAggregates), c.gid(stable_guid(c.building_global_id, {"aggregates", "building", "spaces"})),
               c.owner_history_id, c.building_id, refs(c.building_spaces));
    }
    for (const auto& [space, products] : c.space_contents) {
        const auto p = product_of(c, space);
        // If the space itself was not written there is no structure to refer to, so no relation is
        // written for its contents.
        if (space >= c.model.entities.size() || !p) continue;
        const std::string& g = *c.product_gid(*p);
        w.emit(fmt::runtime(kContained), c.gid(stable_guid(g, {"contains", g})), c.owner_history_id, refs(products), *p);
    }
}

}  // namespace

// The order fixes the line numbers, and also which of two equal GlobalIds is kept as it is, since
// c.gid changes the later one. Moving a call can therefore change ids in the output. Containment
// stays last, as it closes the DATA section.
void emit_relationships(DataContext& c) {
    emit_aggregates(c);
    PortWriter(c).run();
    emit_systems(c);
    emit_element_property_sets(c);
    emit_material_associations(c);
    emit_type_objects(c);
    emit_containment(c);
}

}  // namespace rvt::ifc::step_writer
