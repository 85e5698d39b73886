// The DATA section: its fixed order of groups and the project context that
// comes before any product (owner history, units, world placement and
// context, project, site, building, storeys, classifications, materials,
// material sets and representation maps).

#include <absl/container/flat_hash_map.h>
#include <fmt/compile.h>
#include <fmt/format.h>

#include "rvt/ifc/step_writer/data_context.hpp"
#include "rvt/ifc/step_writer/geometry.hpp"
#include "rvt/ifc/step_writer/property_sets.hpp"

namespace rvt::ifc::step_writer {

using entities::PropertySet;
using entities::PropertyValue;
using Kind = entities::PropertyValue::Kind;

namespace {

// The escaped text in quotes, or $ when absent.
std::string optional_text(const std::optional<std::string>& text) {
    // The result is complete, already quoted and escaped, so callers place it in a bare {} field
    // with no quotes of their own. A text that is present but empty gives '' and not $.
    return text ? fmt::format("'{}'", escape(*text)) : std::string("$");
}

// Tests the value itself first, then the items of a list depth first, so a list within a list is
// searched too. The test also sees the list value itself, whose kind is List.
template <typename Test>
bool any_value(const PropertyValue& v, const Test& test) {
    if (test(v)) return true;
    if (v.kind == Kind::List) {
        for (const auto& item : v.items) {
            if (any_value(item, test)) return true;
        }
    }
    return false;
}

// Stops at the first property that matches; a set without properties gives false.
template <typename Test>
bool set_uses(const PropertySet& set, const Test& test) {
    for (const auto& p : set.properties) {
        if (any_value(p.value, test)) return true;
    }
    return false;
}

// Decides whether an optional unit is written. It looks at the set carried by an element, at
// separate element property sets and at the sets of types, and returns at the first hit. A kind
// that occurs nowhere costs a walk over all of these, and emit_unit_assignment asks once for each
// optional kind.
bool model_uses(const IfcModel& model, Kind kind) {
    auto test = [kind](const PropertyValue& v) { return v.kind == kind; };
    for (const auto& entity : model.entities) {
        if (const auto* e = entity.as<entities::Element>()) {
            if (e->property_set && set_uses(*e->property_set, test)) return true;
        } else if (const auto* ps = entity.as<entities::ElementPropertySet>()) {
            if (set_uses(ps->set, test)) return true;
        }
    }
    for (const auto& [type_id, sets] : model.type_property_sets) {
        for (const auto& s : sets) {
            if (set_uses(s, test)) return true;
        }
    }
    return false;
}

// Must run before emit_project_context, because the project, the site and the relationships all
// refer to owner_history_id. Each line needs the number of an earlier one: with a writer whose
// next number is 1, the person is #1, the organisation #2, the pair of both #3, the application #4
// and the owner history #5.
void emit_owner_history(DataContext& c) {
    auto& w = c.w;
    const auto person = w.emit(FMT_COMPILE("IFCPERSON($,$,'vossrel',$,$,$,$,$)"));
    const auto organisation = w.emit(FMT_COMPILE("IFCORGANIZATION($,'vossrel','{}',$,$)"), Escaped{kOrganisationDescription});
    const auto both = w.emit(FMT_COMPILE("IFCPERSONANDORGANIZATION(#{},#{},$)"), person, organisation);
    const auto application = w.emit(FMT_COMPILE("IFCAPPLICATION(#{},'0.25.0','vossrel','vossrel')"), organisation);
    c.owner_history_id =
        w.emit(FMT_COMPILE("IFCOWNERHISTORY(#{},#{},$,.NOCHANGE.,$,$,$,{})"), both, application, w.time_seconds());
}

}  // namespace

// Gathers in units the numbers that the closing IFCUNITASSIGNMENT lists. The base units are always
// written; the others only when model_uses finds a value of their kind. The IFCDERIVEDUNITELEMENT
// lines are not gathered, as they are reached through their derived unit.
void emit_unit_assignment(DataContext& c) {
    auto& w = c.w;
    // The order of the rows matters: the derived units below pick metre, kilogram and second as
    // units[0], units[4] and units[5]. The prefix column brings its own dots because $ must stand
    // without them, so the fifth row becomes IFCSIUNIT(*,.MASSUNIT.,.KILO.,.GRAM.).
    static constexpr std::array<std::array<std::string_view, 3>, 6> kBase = {{
        {"LENGTHUNIT", "$", "METRE"},
        {"AREAUNIT", "$", "SQUARE_METRE"},
        {"VOLUMEUNIT", "$", "CUBIC_METRE"},
        {"PLANEANGLEUNIT", "$", "RADIAN"},
        {"MASSUNIT", ".KILO.", "GRAM"},
        {"TIMEUNIT", "$", "SECOND"},
    }};
    std::vector<std::uint64_t> units;
    for (const auto& row : kBase) units.push_back(w.emit(FMT_COMPILE("IFCSIUNIT(*,.{}.,{},.{}.)"), row[0], row[1], row[2]));
    // W/(m²·K) in base units is kg·s⁻³·K⁻¹: a watt is kg·m²·s⁻³, and its m² cancels against the
    // area. Hence the exponents 1, -1 and -3 and no length element.
    if (model_uses(c.model, Kind::ThermalTransmittance)) {
        const auto kelvin = w.emit(FMT_COMPILE("IFCSIUNIT(*,.THERMODYNAMICTEMPERATUREUNIT.,$,.KELVIN.)"));
        const auto mass = w.emit(FMT_COMPILE("IFCDERIVEDUNITELEMENT(#{},{})"), units[4], 1);
        const auto temperature = w.emit(FMT_COMPILE("IFCDERIVEDUNITELEMENT(#{},{})"), kelvin, -1);
        const auto time = w.emit(FMT_COMPILE("IFCDERIVEDUNITELEMENT(#{},{})"), units[5], -3);
        const auto unit =
            w.emit(FMT_COMPILE("IFCDERIVEDUNIT((#{},#{},#{}),.THERMALTRANSMITTANCEUNIT.,$)"), mass, temperature, time);
        // Kelvin joins the assignment as a unit of its own, since the base table has no
        // temperature unit.
        units.push_back(kelvin);
        units.push_back(unit);
    }
    // These are SI units without a prefix, so one template with a fixed $ serves them all.
    static constexpr std::array<std::tuple<Kind, std::string_view, std::string_view>, 4> kSimple = {{
        {Kind::Pressure, "PRESSUREUNIT", "PASCAL"},
        {Kind::Power, "POWERUNIT", "WATT"},
        {Kind::ElectricVoltage, "ELECTRICVOLTAGEUNIT", "VOLT"},
        {Kind::ElectricCurrent, "ELECTRICCURRENTUNIT", "AMPERE"},
    }};
    for (const auto& [kind, type, name] : kSimple) {
        if (model_uses(c.model, kind)) units.push_back(w.emit(FMT_COMPILE("IFCSIUNIT(*,.{}.,$,.{}.)"), type, name));
    }
    // Cubic metres per second: the metre of units[0] to the power 3 and the second of units[5] to
    // the power -1.
    if (model_uses(c.model, Kind::VolumetricFlowRate)) {
        const auto length = w.emit(FMT_COMPILE("IFCDERIVEDUNITELEMENT(#{},{})"), units[0], 3);
        const auto time = w.emit(FMT_COMPILE("IFCDERIVEDUNITELEMENT(#{},{})"), units[5], -1);
        units.push_back(w.emit(FMT_COMPILE("IFCDERIVEDUNIT((#{},#{}),.VOLUMETRICFLOWRATEUNIT.,$)"), length, time));
    }
    // The inner parentheses make the list, the outer ones hold the attributes of the entity. If
    // the six base units have the numbers 6 to 11 and no optional kind is used, the line reads
    // IFCUNITASSIGNMENT((#6,#7,#8,#9,#10,#11)).
    c.unit_assignment_id = w.emit(FMT_COMPILE("IFCUNITASSIGNMENT(({}))"), refs(units));
}

namespace {

// Needs owner_history_id and unit_assignment_id to be set already. Besides the spatial tree it
// leaves the shared directions, the world axes and the context number, which the materials and
// representation maps use later.
void emit_project_context(DataContext& c) {
    auto& w = c.w;
    const IfcModel& m = c.model;
    const std::string& seed = m.seed();
    c.origin_id = w.emit(FMT_COMPILE("IFCCARTESIANPOINT((0.,0.,0.))"));
    c.z_direction_id = w.emit(FMT_COMPILE("IFCDIRECTION((0.,0.,1.))"));
    c.x_direction_id = w.emit(FMT_COMPILE("IFCDIRECTION((1.,0.,0.))"));
    c.world_axes_id = w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT3D(#{},#{},#{})"), c.origin_id, c.z_direction_id, c.x_direction_id);
    c.context_id = w.emit(FMT_COMPILE("IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-5,#{},$)"), c.world_axes_id);

    // A missing name or description gets a default text. One that is present but empty is kept:
    // the name is then written as '', while the description becomes $.
    const std::string name = escape(m.name ? *m.name : std::string_view("Untitled"));
    const std::string description = escape(m.description ? *m.description : std::string_view("Exported by vossrel"));
    const std::string description_attr = description.empty() ? std::string("$") : fmt::format("'{}'", description);
    // A usable stored GlobalId is preferred over one derived from the seed. What gid returns is
    // kept, not the candidate, because the relationship ids below are derived from the id that is
    // really written.
    c.project_global_id = c.gid(usable_stored(m.global_ids.project).value_or(stable_guid(seed, {"project"})));
    c.project_id = w.emit(FMT_COMPILE("IFCPROJECT('{}',#{},'{}',{},$,$,$,(#{}),#{})"), c.project_global_id, c.owner_history_id,
                          name, description_attr, c.context_id, c.unit_assignment_id);

    // Placements are chained: the site has no parent, the building is relative to the site and
    // each storey to the building. All of them use the world axes, so no step of the chain adds an
    // offset.
    c.site_placement_id = w.emit(FMT_COMPILE("IFCLOCALPLACEMENT($,#{})"), c.world_axes_id);
    c.site_global_id = c.gid(usable_stored(m.global_ids.site).value_or(stable_guid(seed, {"site"})));
    c.site_id = w.emit(FMT_COMPILE("IFCSITE('{}',#{},'Default Site',$,$,#{},$,'Default Site',.ELEMENT.,$,$,$,$,$)"),
                       c.site_global_id, c.owner_history_id, c.site_placement_id);

    c.building_placement_id = w.emit(FMT_COMPILE("IFCLOCALPLACEMENT(#{},#{})"), c.site_placement_id, c.world_axes_id);
    c.building_global_id = c.gid(usable_stored(m.global_ids.building).value_or(stable_guid(seed, {"building"})));
    c.building_id = w.emit(FMT_COMPILE("IFCBUILDING('{}',#{},'Default Building',$,$,#{},$,'Default Building',.ELEMENT.,$,$,$)"),
                           c.building_global_id, c.owner_history_id, c.building_placement_id);

    // Counts the storeys of each name, so that equal names still give different keys: two storeys
    // called "Level 1" are derived from ("storey", "Level 1", "0") and ("storey", "Level 1", "1").
    absl::flat_hash_map<std::string, std::uint64_t> name_counts;
    for (std::size_t k = 0; k < m.storeys.size(); ++k) {
        const Storey& s = m.storeys[k];
        // The reference into the hash map stays valid because nothing is inserted before the count
        // is raised.
        std::uint64_t& count = name_counts[s.name];
        std::optional<std::string> stored;
        if (const auto it = m.global_ids.storeys.find(k); it != m.global_ids.storeys.end()) {
            stored = usable_stored(it->second);
        }
        std::string g = c.gid(stored ? *stored : stable_guid(seed, {"storey", s.name, fmt::format("{}", count)}));
        // The count goes up even when a stored id was used, so the key of a later storey depends
        // only on how many storeys of its name come before it.
        ++count;
        const auto placement = w.emit(FMT_COMPILE("IFCLOCALPLACEMENT(#{},#{})"), c.building_placement_id, c.world_axes_id);
        const std::string escaped = escape(s.name);
        // The elevation is written only here, as an attribute in metres. The storey's placement
        // does not contain it, so whatever is placed relative to the storey starts from the
        // building's origin.
        const auto storey = w.emit(FMT_COMPILE("IFCBUILDINGSTOREY('{}',#{},'{}',$,$,#{},$,'{}',.ELEMENT.,{})"), g,
                                   c.owner_history_id, escaped, placement, escaped, R6{s.elevation * kFeetToMetres});
        // The three vectors grow together, one entry per storey, so that position k means the same
        // storey as in the model. The id is moved only now, after the line above has used it.
        c.storey_global_ids.push_back(std::move(g));
        c.storey_ids.push_back(storey);
        c.storey_placement_ids.push_back(placement);
    }

    // This template is a run-time string, so these lines are formatted through scratch_ and
    // emit_entity, and their fields are not checked against the arguments at compile time.
    const char* kAggregates = "IFCRELAGGREGATES('{}',#{},$,$,#{},(#{}))";
    w.emit(fmt::runtime(kAggregates), c.gid(stable_guid(c.project_global_id, {"aggregates", "project"})),
           c.owner_history_id, c.project_id, c.site_id);
    w.emit(fmt::runtime(kAggregates), c.gid(stable_guid(c.site_global_id, {"aggregates", "site"})),
           c.owner_history_id, c.site_id, c.building_id);
    // Without storeys there is nothing to list as parts of the building. The return also passes
    // over the property sets below, so such a model gets no building set here.
    if (m.storeys.empty()) return;
    w.emit(FMT_COMPILE("IFCRELAGGREGATES('{}',#{},$,$,#{},({}))"),
           c.gid(stable_guid(c.building_global_id, {"aggregates", "building"})), c.owner_history_id, c.building_id,
           refs(c.storey_ids));

    // The separator keeps head and set name apart, so "ab" with "c" and "a" with "bc" give
    // different keys. The property set and its relationship share the key and differ by the
    // leading word, which keeps their derived ids distinct.
    auto emit_set = [&](const PropertySet& set, std::string_view anchor, std::string_view key_head,
                        std::uint64_t related) {
        const std::string key = fmt::format("{}\x1f{}", key_head, set.name);
        const std::string set_gid = c.gid(stable_guid(anchor, {"property-set", key}));
        const std::string rel_gid = c.gid(stable_guid(anchor, {"defines-by-properties", key}));
        emit_property_set(w, c.owner_history_id, related, set, set_gid, rel_gid);
    };
    // A storey without stored properties is still passed on, as a null pointer, so storey_sets_for
    // decides which sets it gets.
    for (std::size_t k = 0; k < m.storeys.size(); ++k) {
        const auto it = m.storey_properties.find(k);
        for (const auto& set : storey_sets_for(it == m.storey_properties.end() ? nullptr : &it->second)) {
            emit_set(set, c.storey_global_ids[k], c.storey_global_ids[k], c.storey_ids[k]);
        }
    }
    PropertySet building = building_set(static_cast<std::int64_t>(m.storeys.size()));
    // The number of storeys is dropped as soon as one storey holds no element; the rest of the
    // building set is still written.
    if (!every_storey_holds_an_element(m)) {
        std::erase_if(building.properties, [](const auto& p) { return p.name == "NumberOfStoreys"; });
    }
    emit_set(building, c.building_global_id, "building", c.building_id);
}

// For each classification, writes its own line, then all its references, then the relationships
// that tie the references to the project.
void emit_classifications(DataContext& c) {
    auto& w = c.w;
    using System = entities::Classification::System;
    // Lives across all classifications, so a system and identification that occur again, even
    // under another classification, get the next count and with it another derived id.
    absl::flat_hash_map<std::pair<std::string, std::string>, std::uint64_t> counts;
    for (const auto& cl : c.model.classifications) {
        const std::string system = cl.system == System::OmniClass   ? std::string("OmniClass")
                                   : cl.system == System::Uniformat ? std::string("Uniformat")
                                                                    : cl.system_name;
        const auto number = w.emit(FMT_COMPILE("IFCCLASSIFICATION($,{},$,'{}',$,$,$)"), optional_text(cl.edition), escape(system));
        std::vector<std::pair<std::uint64_t, std::string>> references;
        for (const auto& ref : cl.references) {
            const auto r = w.emit(FMT_COMPILE("IFCCLASSIFICATIONREFERENCE($,'{}',{},#{},$,$)"), Escaped{ref.identification},
                                  optional_text(ref.name), number);
            std::uint64_t& count = counts[{system, ref.identification}];
            references.emplace_back(r, stable_guid(c.model.seed(), {"classification", system, ref.identification,
                                                                    fmt::format("{}", count)}));
            ++count;
        }
        // The ids were only candidates so far; gid claims each one as its relationship is written.
        // The loop takes the pairs by non-const reference so that the text can be moved out.
        for (auto& [r, g] : references) {
            w.emit(FMT_COMPILE("IFCRELASSOCIATESCLASSIFICATION('{}',#{},$,$,(#{}),#{})"), c.gid(std::move(g)), c.owner_history_id,
                   c.project_id, r);
        }
    }
}

// Each material has its number in material_ids at its position in the model, which is how the
// material sets and later groups find it.
void emit_materials(DataContext& c) {
    auto& w = c.w;
    for (const auto& m : c.model.materials) {
        const std::string name = escape(m.name);
        const auto material = w.emit(FMT_COMPILE("IFCMATERIAL('{}',$,$)"), name);
        c.material_ids.push_back(material);
        // The number must be stored before this point: skipping it for a material without a colour
        // would shift the positions of all later ones. A transparency without a colour is not
        // written.
        if (!m.colour) continue;
        // Channels of 0 to 255 become 0 to 1 with six decimals: 128 gives 0.501961 and 255 gives
        // 1.000000.
        const auto colour = w.emit(FMT_COMPILE("IFCCOLOURRGB($,{},{},{})"), R6{m.colour->red / 255.0}, R6{m.colour->green / 255.0},
                                   R6{m.colour->blue / 255.0});
        // Made as text because the field holds either a number or $. A value that is not finite is
        // still noticed, since a raw text value makes the writer search the line for such tokens.
        const std::string transparency = m.transparency ? fmt::format("{}", R6{*m.transparency}) : std::string("$");
        const auto rendering = w.emit(FMT_COMPILE("IFCSURFACESTYLERENDERING(#{},{},$,$,$,$,$,$,.FLAT.)"), colour, transparency);
        const auto style = w.emit(FMT_COMPILE("IFCSURFACESTYLE('{}',.BOTH.,(#{}))"), name, rendering);
        // From here each line wraps the one before: style assignment, styled item without geometry
        // of its own, styled representation in the shared context, and last the link from that
        // representation to the material.
        const auto assignment = w.emit(FMT_COMPILE("IFCPRESENTATIONSTYLEASSIGNMENT((#{}))"), style);
        const auto styled = w.emit(FMT_COMPILE("IFCSTYLEDITEM($,(#{}),'{}')"), assignment, name);
        const auto representation =
            w.emit(FMT_COMPILE("IFCSTYLEDREPRESENTATION(#{},'Style','Material',(#{}))"), c.context_id, styled);
        w.emit(FMT_COMPILE("IFCMATERIALDEFINITIONREPRESENTATION($,$,(#{}),#{})"), representation, material);
    }
}

void emit_material_sets(DataContext& c) {
    auto& w = c.w;
    const IfcModel& m = c.model;
    // A position beyond the materials falls back to the first one: with three materials, position
    // 7 gives material_ids[0]. Only a file without any material gives nothing.
    auto lookup = [&](std::size_t position) -> std::optional<std::uint64_t> {
        if (c.material_ids.empty()) return std::nullopt;
        return position < c.material_ids.size() ? c.material_ids[position] : c.material_ids.front();
    };
    for (const auto& set : m.material_layer_sets) {
        std::vector<std::uint64_t> layers;
        for (const auto& layer : set.layers) {
            std::string material = "$";
            if (layer.material) {
                const auto found = lookup(*layer.material);
                // A layer that names no material is written with $, but one that names a material
                // is dropped when the file has none.
                if (!found) continue;
                material = fmt::format("#{}", *found);
            }
            layers.push_back(w.emit(FMT_COMPILE("IFCMATERIALLAYER({},{},$,{},$,$,$)"), material,
                                    R6{layer.thickness * kFeetToMetres}, optional_text(layer.name)));
        }
        // IFC4 wants at least one layer; an empty set is left out (number 0).
        c.layer_set_ids.push_back(layers.empty() ? 0
                                                 : w.emit(FMT_COMPILE("IFCMATERIALLAYERSET(({}),'{}',{})"), refs(layers),
                                                          escape(set.name), optional_text(set.description)));
    }
    for (const auto& set : m.material_profile_sets) {
        std::vector<std::uint64_t> profiles;
        for (const auto& p : set.profiles) {
            const auto material = lookup(p.material);
            // Checked before anything is written for this profile, so that a skipped one leaves no
            // unused lines behind.
            if (!material || (p.profile && !profile_writable(*p.profile))) continue;
            std::uint64_t profile = 0;
            if (!p.profile) {
                // A profile without a shape gets a rectangle of 1 by 1, so that the material
                // profile always has a profile number to refer to.
                profile = w.emit(FMT_COMPILE("IFCRECTANGLEPROFILEDEF(.AREA.,'{}',$,1.,1.)"), Escaped{p.name});
            } else {
                // The 2D placement is an argument, so its line is written, and its number taken,
                // before the profile that refers to it.
                profile = emit_profile_def(w, entities::Extrusion{*p.profile, 0.0, 0.0, 0.0}, emit_origin_placement_2d(w));
            }
            profiles.push_back(w.emit(FMT_COMPILE("IFCMATERIALPROFILE('{}',{},#{},#{},$,$)"), Escaped{p.name},
                                      optional_text(p.description), *material, profile));
        }
        c.profile_set_ids.push_back(profiles.empty() ? 0
                                                     : w.emit(FMT_COMPILE("IFCMATERIALPROFILESET('{}',{},({}),$)"),
                                                              escape(set.name), optional_text(set.description),
                                                              refs(profiles)));
    }
    for (std::size_t i = 0; i < m.material_constituent_sets.size(); ++i) {
        const auto& set = m.material_constituent_sets[i];
        std::vector<std::uint64_t> constituents;
        for (std::size_t k = 0; k < set.materials.size(); ++k) {
            const std::size_t position = set.materials[k];
            // Unlike lookup above, a position out of range is skipped here and not replaced by the
            // first material.
            if (position >= m.materials.size() || position >= c.material_ids.size()) continue;
            // The list of names may be shorter than the list of materials: with two materials and
            // one name, the second constituent takes its material's own name.
            const std::string& name = k < set.names.size() ? set.names[k] : m.materials[position].name;
            constituents.push_back(w.emit(FMT_COMPILE("IFCMATERIALCONSTITUENT('{}',$,#{},$,'Materials')"), Escaped{name},
                                          c.material_ids[position]));
        }
        if (constituents.empty()) {
            // An empty set keeps its position with no value, where the layer and profile sets use
            // 0.
            c.constituent_set_ids.emplace_back();
        } else {
            c.constituent_set_ids.emplace_back(w.emit(FMT_COMPILE("IFCMATERIALCONSTITUENTSET($,$,({}))"), refs(constituents)));
        }
        // Recorded for an empty set too, so a reader must check that constituent_set_ids holds a
        // value at this position. An element listed in several sets ends up with the last one.
        for (const auto e : set.elements) c.constituent_set_of_element[e] = i;
    }
}

// Fills representation_map_ids with one entry per map, in the order of the model, using the
// context and directions that emit_project_context left.
void emit_representation_maps(DataContext& c) {
    auto& w = c.w;
    for (const auto& map : c.model.representation_maps) {
        // A map whose shape cannot be written keeps its position with the
        // number 0, and the elements that use it get no body.
        if (!solid_writable(map.solid)) {
            c.representation_map_ids.push_back(0);
            continue;
        }
        const auto origin = w.emit(FMT_COMPILE("IFCCARTESIANPOINT(({},{},{}))"), R6{map.origin.x * kFeetToMetres},
                                   R6{map.origin.y * kFeetToMetres}, R6{map.origin.z * kFeetToMetres});
        const auto placement =
            w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT3D(#{},#{},#{})"), origin, c.z_direction_id, c.x_direction_id);
        // The same placement positions the solid and serves as the origin of the map below. The
        // returned kind becomes the representation type of the shape.
        const auto [items, kind] = emit_solid_items(w, map.solid, placement, c.z_direction_id);
        const auto shape =
            w.emit(FMT_COMPILE("IFCSHAPEREPRESENTATION(#{},'Body','{}',({}))"), c.context_id, kind, refs(items));
        c.representation_map_ids.push_back(w.emit(FMT_COMPILE("IFCREPRESENTATIONMAP(#{},#{})"), placement, shape));
    }
}

// Writes no lines. It sizes the tables that are indexed by storey or by entity position before the
// element products fill them; an entity without a product keeps an empty value.
void prepare_element_groups(DataContext& c) {
    const IfcModel& m = c.model;
    c.storey_elements.assign(m.storeys.size(), {});
    c.storey_spaces.assign(m.storeys.size(), {});
    c.product_ids.assign(m.entities.size(), std::nullopt);
    c.placement_ids.assign(m.entities.size(), std::nullopt);
    for (const auto& entity : m.entities) {
        const auto* ps = entity.as<entities::ElementPropertySet>();
        if (!ps || ps->set.name != "Qto_WallBaseQuantities" || ps->set.properties.empty()) continue;
        for (const auto& p : ps->set.properties) {
            // The width stays in feet, unlike the lengths written to the file. A "Width" of
            // another kind is passed over and the search goes on; if several sets belong to one
            // element, the last one with a width counts.
            if (p.name == "Width" && p.value.kind == Kind::PositiveLengthFeet) {
                c.wall_widths[ps->element] = p.value.real;
                break;
            }
        }
    }
}

}  // namespace

// The context lives for this one call and carries numbers from group to group, so a group may only
// move if everything it reads is set before it. The project, for example, needs the owner history
// and the units, and the material sets need material_ids. Failed writes do not show here;
// finish_to_sink reports them.
void StepWriter::emit_data(const IfcModel& model) {
    DataContext c(*this, model);
    emit_line("DATA;");
    emit_owner_history(c);
    emit_unit_assignment(c);
    emit_project_context(c);
    emit_classifications(c);
    emit_materials(c);
    emit_material_sets(c);
    emit_representation_maps(c);
    prepare_element_groups(c);
    emit_element_products(c);
    emit_relationships(c);
    emit_line("ENDSEC;");
}

}  // namespace rvt::ifc::step_writer
