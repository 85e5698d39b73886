#include "rvt/ifc/model_assembly.hpp"

#include <limits>

#include <fmt/format.h>

#include "rvt/basic_file_info.hpp"
#include "rvt/ifc/material_layer_sets.hpp"
#include "rvt/ifc/opening_cuts.hpp"
#include "rvt/ifc/project_units.hpp"
#include "rvt/ifc/space_containment.hpp"
#include "rvt/ifc/storey_properties.hpp"
#include "rvt/ifc/wall_cut_openings.hpp"
#include "rvt/ifc/wall_profile.hpp"
#include "rvt/ifc/mep_ports.hpp"
#include "support/text.hpp"

namespace rvt::ifc {

using entities::Element;
using entities::IfcEntity;
using entities::Property;
using entities::PropertyValue;

namespace {

template <typename T>
std::optional<T> parsed_stream(RevitFile& file, std::string_view name) {
    auto bytes = file.read_stream(name);
    if (!bytes) return std::nullopt;
    auto parsed = T::from_bytes(*bytes);
    // A stream that is there but does not parse lost what it held (the
    // model's name, its classification): the file is damaged.
    if (!parsed) {
        file.note_damaged(name, parsed.error());
        return std::nullopt;
    }
    return std::move(*parsed);
}

std::int64_t capped(std::uint64_t v) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(v > kMax ? kMax : v);
}

// The assembly's working state; it moves into the model at the end.
struct Assembly {
    std::vector<IfcEntity> entities;
    std::vector<entities::Classification> classifications;
    std::vector<Storey> storeys;
    std::vector<MaterialInfo> materials;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::uint32_t> layout_release;
    TypedSideTables side_tables;
    HandoffProperties handoffs;  // dropped with the assembly
    std::map<std::uint32_t, std::map<std::string, std::vector<entities::PropertySet>>> type_records;
    std::map<entities::EntityIndex, std::vector<entities::EntityIndex>> ceiling_pieces;
    ElementLayerTable element_layers;
    std::map<std::uint32_t, std::vector<mapping::LayerBand>> layer_bands;  // dropped with the assembly
    std::map<std::uint32_t, std::vector<std::string>> type_material_names;
    LayerSets layer_sets;
    MaterialAssociations material_sets;
    std::map<entities::EntityIndex, entities::OpeningCut> opening_cuts;
    std::map<entities::EntityIndex, entities::FillerSize> filler_sizes;
    std::map<std::string, std::uint64_t> end_mark_tally;
    std::map<std::string, std::uint64_t> stub_check_tally;
    std::map<std::string, std::uint64_t> wall_cut_refusals;
    std::map<std::string, std::uint64_t> mapping_counters;
    std::map<std::size_t, entities::StoreyProperties> storey_properties;
    std::vector<entities::UnitAssignment> unit_assignments;
    RevitGlobalIds global_ids;

    IfcModel into_model() && {
        IfcModel m;
        m.entities = std::move(entities);
        m.classifications = std::move(classifications);
        m.storeys = std::move(storeys);
        m.materials = std::move(materials);
        m.material_layer_sets = std::move(layer_sets.sets);
        m.material_layer_usages = std::move(layer_sets.usages);
        m.material_constituent_sets = std::move(material_sets.constituent_sets);
        m.material_profile_sets = std::move(material_sets.profile_sets);
        m.type_material_names = std::move(type_material_names);
        m.name = std::move(name);
        m.description = std::move(description);
        m.storey_properties = std::move(storey_properties);
        m.unit_assignments = std::move(unit_assignments);
        m.release_year = global_ids.release_year;
        m.global_ids = std::move(global_ids);
        m.element_type_ids = std::move(side_tables.type_ids);
        m.type_common_sets = std::move(type_records);
        m.body_pieces = std::move(ceiling_pieces);
        m.opening_cuts = std::move(opening_cuts);
        m.filler_sizes = std::move(filler_sizes);
        m.end_mark_tally = std::move(end_mark_tally);
        m.stub_check_tally = std::move(stub_check_tally);
        m.wall_cut_refusals = std::move(wall_cut_refusals);
        m.mapping_counters = std::move(mapping_counters);
        return m;
    }
};

}  // namespace

std::optional<std::string> original_file_stem(std::string_view path) {
    const auto sep = path.find_last_of("/\\");
    std::string_view part = sep == std::string_view::npos ? path : path.substr(sep + 1);
    if (part.empty()) return std::nullopt;
    if (part.size() >= 4) {
        std::string ext(part.substr(part.size() - 4));
        for (char& c : ext)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (ext == ".rvt" || ext == ".rfa" || ext == ".rte" || ext == ".rft") {
            if (part.size() == 4) return std::nullopt;
            part.remove_suffix(4);
        }
    }
    return std::string(part);
}

std::optional<entities::Classification> classification_from_part_atom(const PartAtom& atom) {
    entities::Classification c;
    for (const auto& category : atom.categories) {
        const std::string& term = category.term;
        if (term.empty() || term.find('.') == std::string::npos) continue;
        const char32_t first = support::text::decode_at(term, 0).value;
        const bool numeric = (first >= U'0' && first <= U'9') || support::text::is_numeric(first);
        if (!numeric) continue;
        c.references.push_back({term, std::nullopt});
    }
    if (c.references.empty()) return std::nullopt;
    return c;
}

IfcEntity diagnostic_proxy(const DiagnosticProxyCandidate& c) {
    Element e;
    e.class_name = "IFCBUILDINGELEMENTPROXY";
    e.name = c.element_id ? fmt::format("{}-{}", c.class_name, *c.element_id)
                          : fmt::format("{}-offset-{}", c.class_name, c.byte_start);
    if (c.element_id) e.tag = fmt::format("{}", *c.element_id);
    entities::PropertySet set;
    set.name = "VossrelDiagnosticCandidate";
    auto& p = set.properties;
    p.push_back({"DiagnosticReason", PropertyValue::Text("low-confidence schema scan candidate; omitted from default export")});
    p.push_back({"DecodedClass", PropertyValue::Text(c.class_name)});
    p.push_back({"SourceStream", PropertyValue::Text("Global/Latest")});
    p.push_back({"ByteStart", PropertyValue::Integer(capped(c.byte_start))});
    p.push_back({"ByteEnd", PropertyValue::Integer(capped(c.byte_end))});
    p.push_back({"CandidateScore", PropertyValue::Integer(c.score)});
    if (c.element_id) p.push_back({"ElementId", PropertyValue::Integer(*c.element_id)});
    e.property_set = std::move(set);
    return IfcEntity{std::move(e)};
}

bool passes_intake(float confidence) {
    return confidence + std::numeric_limits<float>::epsilon() >= 0.55f;
}

namespace {

// Geometry off: products keep their identity but no placement, host or
// body, and ports no point or direction.
void without_placements_and_bodies(std::vector<entities::IfcEntity>& list) {
    for (auto& entity : list) {
        if (auto* e = std::get_if<entities::Element>(&entity.value)) {
            e->location.reset();
            e->rotation.reset();
            e->host.reset();
            e->representation_map.reset();
            e->profile.reset();
            e->solid.reset();
        } else if (auto* p = std::get_if<entities::Port>(&entity.value)) {
            p->position.reset();
            p->direction.reset();
        }
    }
}

}  // namespace

std::expected<IfcModel, rvt::error::Error> export_rvt_doc_reporting(RevitFile& file, bool diagnostic, std::uint8_t mode,
                                                                    const WalkScanLimits& limits,
                                                                    const WalkerControl& control) {
    Assembly a;

    // Phase A: identity.
    const auto atom = parsed_stream<PartAtom>(file, "PartAtom");
    const auto info = parsed_stream<BasicFileInfo>(file, "BasicFileInfo");
    // The layout release only steers the storey steps; without it they
    // leave out their release-bound parts.
    if (auto release = file.layout_release()) a.layout_release = *release;
    if (atom && atom->title) a.name = *atom->title;
    else if (info && info->recorded_path) a.name = original_file_stem(*info->recorded_path);

    std::vector<std::string> parts;
    if (info) parts.push_back(fmt::format("Revit {} export", info->release_year));
    if (atom && atom->id) parts.push_back(fmt::format("id={}", *atom->id));
    if (!parts.empty()) a.description = fmt::format("{}", fmt::join(parts, "; "));

    if (atom) {
        if (auto c = classification_from_part_atom(*atom)) a.classifications.push_back(std::move(*c));
    }
    a.entities.push_back(IfcEntity{entities::ProjectInformation{a.name, a.description, atom ? atom->title : std::nullopt}});

    // Phase A: the walker's elements into the typed mapping.
    auto intake = append_production_walker_elements(file, limits, control, {a.entities, a.storeys, a.materials}, mode != 1);
    if (!intake) return std::unexpected(std::move(intake.error()));
    a.side_tables = std::move(intake->side_tables);
    a.handoffs = std::move(intake->handoffs);
    a.type_records = std::move(intake->type_records);
    a.ceiling_pieces = std::move(intake->ceiling_pieces);
    a.element_layers = std::move(intake->element_layers);
    a.layer_bands = std::move(intake->layer_bands);
    a.type_material_names = std::move(intake->type_material_names);
    a.mapping_counters = std::move(intake->counters);

    if (diagnostic) {
        for (const auto& candidate : collect_diagnostic_walker_proxy_candidates(file, limits).candidates)
            a.entities.push_back(diagnostic_proxy(candidate));
    }

    // The storeys and the products bound to them; arc walls the mapping
    // left out become walls.
    settle_storeys(read_storey_sources(file, a.layout_release, limits), {a.entities, a.storeys, a.storey_properties}, mode);

    // Furnishings and terminals into the rooms of their storey, then the
    // ports of the family instances; each only appends entities or edits
    // them in place.
    contain_in_spaces(a.entities);
    mep_ports::attach_family_instance_ports(file, a.entities, a.side_tables.symbol_ids);
    // Phase B: the openings that face-hosted instances cut, then those of
    // hosted doors and windows through their hosts.
    attach_hosted_cut_openings(file, a.entities);
    if (mode != 1) {
        a.opening_cuts = opening_cuts_through_hosts(a.entities, a.handoffs);
        attach_wall_cut_openings(a.wall_cut_refusals, file_wall_cut_readers(file), a.entities, a.opening_cuts, a.handoffs);
    } else {
        without_placements_and_bodies(a.entities);
    }

    // Phase C: the project units, then the GlobalIds, which read the file's
    // BasicFileInfo and level records again.
    a.unit_assignments = recover_project_units(file).assignments;
    a.global_ids = model_global_ids(file, a.entities, a.storeys, a.side_tables);

    // Phase D: the material layer sets of the layered products first.
    a.layer_sets = material_layer_sets_from_layers(a.entities, a.element_layers, a.materials);
    // Then the constituent and profile sets of the products still without
    // materials.
    a.material_sets =
        material_constituent_and_profile_sets(a.entities, {a.element_layers, a.layer_bands, a.type_material_names}, a.materials);

    // The opening cuts (worked out only now with geometry off), the filler
    // sizes, the tallies, the doors that move onto their stored origin and
    // the wall profile cuts.
    if (mode == 1) a.opening_cuts = opening_cuts_through_hosts(a.entities, a.handoffs);
    a.filler_sizes = filler_sizes_from_handoffs(a.handoffs);
    a.end_mark_tally = handoff_text_tally(a.handoffs, "EndNotMarked");
    if (mode != 1 && !a.handoffs.empty() && !a.entities.empty())
        move_doors_to_stored_origins(a.entities, a.handoffs, a.opening_cuts);
    if (mode != 1) wall_profile::cut_wall_profiles(a.entities);
    a.stub_check_tally = handoff_text_tally(a.handoffs, "ProfileStubHeightCheck");

    return std::move(a).into_model();
}

}  // namespace rvt::ifc
