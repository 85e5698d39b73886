#include "rvt/ifc/export_diagnostics.hpp"

#include <algorithm>
#include <iterator>
#include <set>

#include <fmt/format.h>

#include "rvt/basic_file_info.hpp"
#include "rvt/compression.hpp"
#include "rvt/elements.hpp"
#include "rvt/formats.hpp"
#include "rvt/kept_inflation.hpp"
#include "rvt/walker.hpp"
#include "rvt/part_atom.hpp"
#include "rvt/ifc/step_writer/placements.hpp"
#include "rvt/ifc/step_writer/property_sets.hpp"
#include "rvt/ifc/step_writer/type_objects.hpp"

namespace rvt::ifc {

using entities::Element;
using entities::PropertyValue;
using Kind = entities::PropertyValue::Kind;

namespace {

constexpr std::size_t kMaterialNames = 12;

const std::string* text_of(const PropertyValue& v) { return v.kind == Kind::Text ? &v.text : nullptr; }

bool has_body(const Element& e) { return e.profile || e.solid || e.representation_map; }

bool is_pset(const std::string& name) { return name.starts_with("Pset_"); }

void remove_prefixed(std::vector<std::string>& notes, std::string_view prefix) {
    std::erase_if(notes, [&](const std::string& n) { return n.starts_with(prefix); });
}

void remove_rows(std::vector<SkippedExportItem>& rows, std::string_view reason) {
    std::erase_if(rows, [&](const SkippedExportItem& r) { return r.reason == reason; });
}

}  // namespace

bool ExportDiagnostics::is_partial() const {
    return std::any_of(skipped.begin(), skipped.end(),
                       [](const SkippedExportItem& r) {
                           return r.reason == kUnreadReason || r.reason == kDamagedReason || r.reason == kUnknownLayoutReason;
                       });
}

bool ExportDiagnostics::cut_by_a_limit() const {
    return std::any_of(skipped.begin(), skipped.end(), [](const SkippedExportItem& r) { return r.reason == kUnreadReason; });
}

namespace {

using Relation = step_writer::PlacementRelation;

// The text-valued marker properties that each add their value to a tally.
constexpr std::pair<std::string_view, Tally ExportedModelDiagnostics::*> kMarkerTallies[] = {
    {"AreaBodyRefusal", &ExportedModelDiagnostics::area_body_refusals},
    {"SlabShapeRefusal", &ExportedModelDiagnostics::slab_shape_refusals},
    {"SavedMeshRefusal", &ExportedModelDiagnostics::saved_mesh_refusals},
    {"BaseCoverRefusal", &ExportedModelDiagnostics::base_cover_refusals},
    {"BodyEndRefusal", &ExportedModelDiagnostics::body_end_refusals},
    {"BodyEndSource", &ExportedModelDiagnostics::body_end_sources},
    {"TopCoverStub", &ExportedModelDiagnostics::top_cover_stubs},
    {"ProfileTopSource", &ExportedModelDiagnostics::profile_top_sources},
    {"ProfileCutSource", &ExportedModelDiagnostics::profile_cut_sources},
    {"BodyBaseSource", &ExportedModelDiagnostics::body_base_sources},
    {"ProfileStubSource", &ExportedModelDiagnostics::profile_stub_sources},
    {"ProfileStubRefusal", &ExportedModelDiagnostics::profile_stub_refusals},
};

// The outline sources of spaces, each with its counter.
constexpr std::pair<std::string_view, std::uint64_t ExportedModelDiagnostics::*> kOutlineCounters[] = {
    {"record_box", &ExportedModelDiagnostics::record_box_space_outlines},
    {"stored_solid_faces", &ExportedModelDiagnostics::stored_solid_faces_space_outlines},
    {"stored_solid_edges", &ExportedModelDiagnostics::stored_solid_edges_space_outlines},
    {"stored_solid_approximate", &ExportedModelDiagnostics::stored_solid_approximate_space_outlines},
};

// At most this many links of relative placements lead to a storey.
constexpr int kPlacementLinks = 15;

bool relative(const Relation& r) {
    return r.kind == Relation::Kind::InHost || r.kind == Relation::Kind::InSpace || r.kind == Relation::Kind::PartOf;
}

// Whether the chain of placements from this relation ends on a storey.
bool ends_on_storey(const std::vector<std::optional<Relation>>& relations, const std::optional<Relation>& first) {
    const std::optional<Relation>* rel = &first;
    for (int links = 0; *rel && relative(**rel); ++links) {
        if (links == kPlacementLinks || (*rel)->index >= relations.size()) return false;
        rel = &relations[(*rel)->index];
    }
    return *rel && (*rel)->kind == Relation::Kind::OnStorey;
}

// What one element's own set says of itself; later texts replace earlier ones.
struct OwnMarkers {
    std::optional<std::string> space_kind, body_source, outline_source;
    bool profile_resolved = false;
};

OwnMarkers read_markers(const Element& e, ExportedModelDiagnostics& out) {
    OwnMarkers m;
    if (!e.property_set) return m;
    for (const auto& p : e.property_set->properties) {
        if (p.name == "ProfileResolved" && p.value.kind == Kind::Boolean && p.value.flag) m.profile_resolved = true;
        if (p.name == "EndOrderDependent" && p.value.kind == Kind::Integer && p.value.integer >= 0)
            out.end_order_dependent_total += static_cast<std::uint64_t>(p.value.integer);
        const std::string* t = text_of(p.value);
        if (!t) continue;
        for (const auto& [name, tally] : kMarkerTallies)
            if (p.name == name) ++(out.*tally)[*t];
        if (p.name == "SpaceKind") m.space_kind = *t;
        else if (p.name == "BodySource") m.body_source = *t;
        else if (p.name == "SpaceOutlineSource") m.outline_source = *t;
    }
    return m;
}

}  // namespace

ExportedModelDiagnostics exported_model_diagnostics(const IfcModel& model) {
    ExportedModelDiagnostics out;
    const auto wholes = wholes_carried_by_parts(model.entities);
    const auto relations = step_writer::placements(model);
    for (std::size_t i = 0; i < model.entities.size(); ++i) {
        const Element* e = model.entities[i].as<Element>();
        if (!e) continue;
        const auto& rel = i < relations.size() ? relations[i] : std::nullopt;
        if (rel && rel->kind == Relation::Kind::Folded) {
            ++out.folded_elements_by_class[e->class_name];
            continue;
        }
        ++out.elements_by_class[e->class_name];
        if (e->class_name == "IFCOPENINGELEMENT") continue;
        const OwnMarkers m = read_markers(*e, out);
        const bool space = e->class_name == "IFCSPACE";
        if (space) {
            if (m.space_kind) ++out.space_kinds[*m.space_kind];
            else ++out.spaces_without_kind;
        }
        if (m.body_source) {
            ++out.body_sources[*m.body_source];
            if (is_record_box_body(*m.body_source, m.profile_resolved)) ++out.record_box_bodies;
        }
        if (space && m.outline_source)
            for (const auto& [text, counter] : kOutlineCounters)
                if (*m.outline_source == text) ++(out.*counter);
        ++out.placed_elements;
        if (ends_on_storey(relations, rel)) ++out.elements_in_storeys;
        if (e->location && has_body(*e)) ++out.elements_with_geometry;
        else if (wholes.contains(i)) ++out.wholes_without_geometry;
    }
    for (const auto& s : model.storeys) {
        out.storey_names.push_back(s.name);
        out.storey_elevations.push_back(s.elevation);
    }
    for (std::size_t k = 0; k < model.materials.size() && k < kMaterialNames; ++k) out.material_names.push_back(model.materials[k].name);
    out.entity_count = model.entities.size();
    out.classification_count = model.classifications.size();
    out.unit_count = model.unit_assignments.size();
    out.material_count = model.materials.size();
    out.storey_count = model.storeys.size();
    out.layered_element_count = model.material_layer_usages.size();
    out.model_tallies = {model.end_mark_tally, model.stub_check_tally, model.wall_cut_refusals, model.mapping_counters};
    return out;
}

std::uint64_t pset_property_value_count(const IfcModel& model) {
    const auto relations = step_writer::placements(model);
    // An element the writer writes: one that is not folded into another body.
    auto written = [&](std::size_t i) {
        return i < model.entities.size() && model.entities[i].as<Element>() &&
               !(i < relations.size() && relations[i] && relations[i]->kind == Relation::Kind::Folded);
    };
    auto pset_values = [](const entities::PropertySet& set) -> std::uint64_t {
        return is_pset(set.name) ? set.properties.size() : 0;
    };
    const auto references = step_writer::host_references(model.entities);
    auto referenced = [&](std::size_t host) { return written(host) && references.contains(host); };
    // Each opening the writer places gets its Reference in both of its
    // "Pset_" sets.
    constexpr std::uint64_t kReferenceSets = 2;
    // The opening sets a cutter hands to each opening it cuts.
    std::map<std::size_t, std::uint64_t> cutter_values;
    for (const auto& entity : model.entities)
        if (const auto* o = entity.as<entities::OpeningPropertySet>())
            if (o->set_name == "Pset_OpeningElementCommon" || o->set_name == "Pset_EnvironmentalImpactIndicators")
                cutter_values[o->source_element] += o->properties.size();

    std::uint64_t count = 0;
    for (std::size_t i = 0; i < model.entities.size(); ++i) {
        const auto& entity = model.entities[i];
        if (const Element* e = entity.as<Element>()) {
            if (e->property_set && written(i)) count += pset_values(*e->property_set);
        } else if (const auto* ps = entity.as<entities::ElementPropertySet>()) {
            if (written(ps->element)) count += pset_values(ps->set);
        } else if (const auto* v = entity.as<entities::VoidOpening>()) {
            if (referenced(v->host)) count += kReferenceSets;
        } else if (const auto* n = entity.as<entities::NumberedOpening>()) {
            if (referenced(n->host)) count += kReferenceSets;
        } else if (const auto* w = entity.as<entities::WallProfileOpening>()) {
            if (w->outline.size() >= 3 && referenced(w->host)) count += kReferenceSets;
        } else if (const auto* l = entity.as<entities::LayeredWallOpening>()) {
            if (l->outline.size() >= 3 && referenced(l->host)) count += kReferenceSets;
        } else if (const auto* c = entity.as<entities::WallCutOpening>()) {
            if (!written(c->host)) continue;
            if (references.contains(c->source_element)) count += kReferenceSets;
            if (const auto it = cutter_values.find(c->source_element); it != cutter_values.end()) count += it->second;
        }
    }
    for (std::size_t s = 0; s < model.storeys.size(); ++s) {
        const auto it = model.storey_properties.find(s);
        for (const auto& set : step_writer::storey_sets_for(it == model.storey_properties.end() ? nullptr : &it->second))
            count += pset_values(set);
    }
    if (!model.storeys.empty()) {
        const auto building = step_writer::building_set(static_cast<std::int64_t>(model.storeys.size()));
        std::uint64_t n = building.properties.size();
        if (n > 0 && !step_writer::every_storey_holds_an_element(model)) --n;
        count += n;
    }
    for (const auto& type : step_writer::type_objects(model).first)
        for (const auto& set : type.property_sets) count += pset_values(set);
    return count;
}

std::uint64_t diagnostic_proxy_count(const IfcModel& model) {
    std::uint64_t n = 0;
    for (const auto& entity : model.entities) {
        const Element* e = entity.as<Element>();
        if (e && e->property_set && e->property_set->name == "VossrelDiagnosticCandidate") ++n;
    }
    return n;
}

ExportConfidenceSummary export_confidence_summary(ExportMode mode, const ExportedModelDiagnostics& exported,
                                                  bool source_identified, std::uint64_t diagnostic_proxies,
                                                  std::uint64_t note_count, std::uint64_t records_without_element_id) {
    ExportConfidenceSummary s;
    s.has_typed_elements = std::any_of(exported.elements_by_class.begin(), exported.elements_by_class.end(), [](const auto& kv) {
        return kv.first != "IFCBUILDINGELEMENTPROXY" && kv.second > 0;
    });
    if (exported.placed_elements == 0 || mode == ExportMode::Placeholder) s.label = "scaffold";
    else if (exported.elements_with_geometry != 0) s.label = "geometry";
    else if (diagnostic_proxies != 0) s.label = "diagnostic_partial";
    else if (s.has_typed_elements) s.label = "typed_no_geometry";
    else s.label = "proxy_only";

    float base = source_identified ? 0.25f : 0.1f;
    if (exported.unit_count != 0) base += 0.1f;
    float term = 0.0f;
    if (exported.placed_elements != 0) term += 0.2f;
    if (s.has_typed_elements) term += 0.2f;
    if (exported.elements_with_geometry != 0) term += 0.25f;
    if (records_without_element_id != 0) {
        const float placed = static_cast<float>(exported.placed_elements);
        term *= placed / (static_cast<float>(records_without_element_id) + placed);
    }
    float score = base + term;
    if (diagnostic_proxies != 0) score -= 0.05f;
    s.score = std::clamp(score, 0.0f, 1.0f);
    s.has_geometry = exported.elements_with_geometry != 0;
    s.diagnostic_partial = diagnostic_proxies != 0;
    s.note_count = note_count;
    s.records_without_element_id = records_without_element_id;
    s.source_identified = source_identified;
    return s;
}

std::vector<ExportDecision> left_out_decisions(std::string_view reason, const std::optional<std::string>& detail,
                                               std::vector<LeftOutElement> records) {
    std::vector<ExportDecision> out;
    for (auto& r : records) {
        ExportDecision d;
        d.key = std::string(reason);
        d.record_offset = r.offset;
        d.class_name = std::move(r.label);
        d.stream = std::move(r.stream);
        d.element_id = r.element_id;
        d.detail = r.detail ? std::move(r.detail) : detail;
        out.push_back(std::move(d));
    }
    return out;
}

std::optional<SkippedExportItem> counted_item(std::string_view reason, std::optional<std::string> detail,
                                              std::span<const ExportDecision> decisions, Breakdown mode) {
    if (decisions.empty()) return std::nullopt;
    SkippedExportItem row;
    row.reason = std::string(reason);
    row.detail = std::move(detail);
    row.count = decisions.size();
    for (const auto& d : decisions) {
        const auto& key = mode == Breakdown::ByClass ? d.class_name : mode == Breakdown::ByDetail ? d.detail : std::nullopt;
        if (key) ++row.breakdown[*key];
    }
    return row;
}

void record_left_out(std::vector<SkippedExportItem>& skipped, std::vector<ExportDecision>& decisions, std::string_view reason,
                     std::optional<std::string> detail, std::vector<LeftOutElement> records, Breakdown mode) {
    auto made = left_out_decisions(reason, detail, std::move(records));
    if (auto row = counted_item(reason, std::move(detail), made, mode)) skipped.push_back(std::move(*row));
    std::move(made.begin(), made.end(), std::back_inserter(decisions));
}

void GeometryGapBucket::add(std::string_view class_name, std::string_view name, std::optional<std::uint32_t> element_id) {
    ++count;
    ++classes[std::string(class_name)];
    if (examples.size() < kExamples) examples.emplace_back(name);
    ExportDecision d;
    d.key = reason;
    d.class_name = std::string(class_name);
    d.element_id = element_id;
    d.kind = code;
    decisions.push_back(std::move(d));
}

void record_unread_streams(ExportDiagnostics& d, std::span<const UnreadStream> unread) {
    remove_rows(d.skipped, kUnreadReason);
    remove_rows(d.skipped, kDamagedReason);
    remove_prefixed(d.notes, kUnreadNotePrefix);
    // One row for the streams cut by a limit, one for the damaged ones.
    for (const bool damaged : {false, true}) {
        SkippedExportItem row;
        row.reason = std::string(damaged ? kDamagedReason : kUnreadReason);
        for (const auto& u : unread)
            if (u.damaged() == damaged) ++row.breakdown[u.stream];
        if (row.breakdown.empty()) continue;
        row.count = row.breakdown.size();
        d.skipped.push_back(std::move(row));
    }
    for (const auto& u : unread) {
        if (u.damaged())
            d.notes.push_back(fmt::format("{}{}; the export is incomplete.", kUnreadNotePrefix, u.text()));
        else
            d.notes.push_back(fmt::format("{}{}; the export is incomplete. Raise the limit to read it: {}", kUnreadNotePrefix,
                                          u.text(),
                                          "open the file with a larger per-stream read limit and a larger inflate limit."));
    }
    d.confidence.note_count = d.notes.size();
}

void record_work_budget_stops(ExportDiagnostics& d, const budget::Stops& stops) {
    remove_rows(d.skipped, kBudgetReason);
    remove_prefixed(d.notes, kBudgetNotePrefix);
    if (!stops.empty()) {
        SkippedExportItem row;
        row.reason = std::string(kBudgetReason);
        for (const auto& [name, count] : stops) {
            row.count += count;
            row.breakdown[std::string(name)] = count;
        }
        d.skipped.push_back(std::move(row));
        for (const auto& [name, count] : stops)
            d.notes.push_back(fmt::format(
                "{}{} stopped {} time(s) at its work budget, and what it would have read is missing from the export. No real "
                "model is known to reach one; a file built to make the reader do unbounded work does.",
                kBudgetNotePrefix, name, count));
    }
    d.confidence.note_count = d.notes.size();
}

DiagnosticProxyCandidates collect_diagnostic_walker_proxy_candidates(RevitFile& file, const WalkScanLimits& limits) {
    constexpr std::uint64_t kInflateLimit = 268'435'456;
    DiagnosticProxyCandidates out;
    auto note = [&](std::string_view what, const rvt::error::Error& e) {
        out.messages.push_back(fmt::format("Unable to {}: {}", what, e.text()));
        return out;
    };
    auto formats_stored = file.read_stream("Formats/Latest");
    if (!formats_stored) return note("read Formats/Latest", formats_stored.error());
    const auto formats_bytes = compression::prepare_stream_owned("Formats/Latest", std::move(*formats_stored));
    auto formats_inflated = kept_member_inflation(file, "Formats/Latest", formats_bytes, 0, kInflateLimit);
    if (!formats_inflated) return note("inflate Formats/Latest", formats_inflated.error());
    const auto shared_table = walker::schema_table(file, formats_inflated->first);
    const formats::SchemaTable& table = *shared_table;
    auto global_stored = file.read_stream("Global/Latest");
    if (!global_stored) return note("read Global/Latest", global_stored.error());
    const auto global_bytes = compression::prepare_stream_owned("Global/Latest", std::move(*global_stored));
    auto global = compression::inflate_at_auto_with_limits(global_bytes, kInflateLimit);
    if (!global) return note("inflate Global/Latest", global.error());
    const auto& inflated = global->second;

    std::map<std::string_view, const formats::ClassEntry*> by_name;
    for (const auto& c : table.classes) by_name.emplace(c.name, &c);
    const auto scan = walker::scan_candidates_with_limits(table, inflated, 0, limits);
    if (auto stopped = walker::stop_note(scan.stop)) out.messages.push_back(std::move(*stopped));

    std::set<std::uint32_t> ids;
    std::set<std::uint64_t> offsets;
    for (const auto& cand : scan.candidates) {
        if (cand.score > 79 || by_name.empty()) continue;
        const auto it = by_name.find(cand.class_name);
        if (it == by_name.end()) continue;
        const DecodedElement e = decode_instance_with_limits(inflated, static_cast<std::size_t>(cand.offset), *it->second, limits);
        std::optional<std::uint32_t> id;
        if (const auto self = find_self_id_field(*it->second)) {
            const std::string& field = it->second->fields[*self].name;
            for (const auto& [n, v] : e.fields) {
                if (n != field) continue;
                if (v.kind == InstanceField::Kind::Reference && v.reference_id() != 0) id = v.reference_id();
                break;
            }
        }
        if (id ? !ids.insert(*id).second : !offsets.insert(cand.offset).second) continue;
        out.candidates.push_back({cand.class_name, id, e.offset, e.end, cand.score});
    }
    return out;
}

}  // namespace rvt::ifc
