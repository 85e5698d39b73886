#include "rvt/research/partition_schema_mvp/sketches_32.hpp"

#include <cmath>
#include <set>

#include "rvt/elem_table.hpp"
#include "rvt/field_names.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_compound_structure.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/layers.hpp"
#include "rvt/research/partition_schema_mvp/roof_steps.hpp"
#include "rvt/research/partition_schema_mvp/roofs.hpp"

namespace rvt::research::partition_schema_mvp::sketches_32 {

namespace {

using element_record_plan_profiles::Line2;
using K = InstanceField::Kind;

bool sketched(const DecodedElement& e) {
    return e.id && (e.class_name == "Floor" || e.class_name == "Roof" || e.class_name == "Ceiling");
}

bool small(std::uint64_t id) { return id <= 0xFFFFFFFFull; }

}  // namespace

std::map<std::uint32_t, std::uint32_t> sketch_line_owners(const ReferenceMap& lines, const ReferenceMap& elements) {
    // Referenced id -> the elements that reference it.
    std::map<std::uint64_t, std::set<std::uint32_t>> referencing;
    for (const auto& [element, refs] : elements)
        for (const auto r : refs) referencing[r].insert(element);
    std::map<std::uint32_t, std::uint32_t> out;
    for (const auto& [line, refs] : lines) {
        std::optional<std::uint32_t> owner;
        bool agreed = true;
        for (const auto r : refs) {
            if (!small(r) || lines.contains(static_cast<std::uint32_t>(r)) || elements.contains(static_cast<std::uint32_t>(r)))
                continue;
            const auto it = referencing.find(r);
            if (it == referencing.end() || it->second.size() != 1) continue;
            const auto element = *it->second.begin();
            if (owner && *owner != element) agreed = false;
            owner = element;
        }
        if (owner && agreed) out.emplace(line, *owner);
    }
    return out;
}

std::optional<PlanProfile> sketch_outline(const std::vector<std::pair<std::uint32_t, BoundedLine>>& lines) {
    if (lines.empty()) return std::nullopt;
    const double z = lines.front().second.start()[2];
    std::vector<Line2> plan;
    std::vector<std::uint32_t> ids;
    for (const auto& [id, line] : lines) {
        const auto s = line.start(), e = line.end();
        if (!(std::abs(line.direction[2]) <= 1e-9) || !(std::abs(s[2] - z) <= 1e-6) || !(std::abs(e[2] - z) <= 1e-6))
            return std::nullopt;
        plan.push_back({{s[0], s[1]}, {e[0], e[1]}});
        ids.push_back(id);
    }
    auto profile = element_record_plan_profiles::plan_profile_from_lines(plan);
    if (!profile) return std::nullopt;
    profile->segments = std::move(ids);
    return profile;
}

std::optional<std::vector<SlopeLine>> roof_slope_lines(const std::vector<std::pair<std::uint32_t, BoundedLine>>& lines,
                                                       const std::map<std::uint32_t, EdgeSlope>& slopes) {
    std::vector<SlopeLine> out;
    for (const auto& [id, line] : lines) {
        const auto it = slopes.find(id);
        if (it == slopes.end()) return std::nullopt;
        if (it->second.defines) out.push_back({id, line, it->second.angle});
    }
    if (out.empty()) return std::nullopt;
    return out;
}

void attach_footprint_sketches_32(RevitFile& file, std::uint32_t release, const ReferenceMap& sketch_lines,
                                  const ReferenceMap& references, std::span<std::vector<DecodedElement>* const> lists) {
    if (release < 2008 || release > 2023 || sketch_lines.empty()) return;
    ReferenceMap owners_refs;
    for (const auto* list : lists)
        for (const auto& e : *list)
            if (sketched(e))
                if (const auto it = references.find(*e.id); it != references.end()) owners_refs.insert(*it);
    if (owners_refs.empty()) return;
    const auto owners = sketch_line_owners(sketch_lines, owners_refs);
    std::set<std::uint32_t> wanted;
    for (const auto& [line, owner] : owners) wanted.insert(line);
    if (wanted.empty()) return;
    const auto curves = partition_beam_axes::scan_first_records<BoundedLine>(
        file, release, wanted, partition_beam_axes::first_bounded_line, partition_beam_axes::Copies::Current, "sketch_line");
    if (!curves) return;

    // Element id -> its lines in id order; an element one of whose lines has
    // no exact line gets no outline.
    std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, BoundedLine>>> sketches;
    std::set<std::uint32_t> incomplete;
    for (const auto& [line, owner] : owners) {
        const auto it = curves->find(line);
        if (it == curves->end()) incomplete.insert(owner);
        else sketches[owner].emplace_back(line, it->second);
    }
    std::map<std::uint32_t, PlanProfile> profiles;
    for (const auto& [owner, lines] : sketches)
        if (!incomplete.contains(owner))
            if (auto profile = sketch_outline(lines)) profiles.emplace(owner, std::move(*profile));
    if (profiles.empty()) return;

    // Slopes of the roofs that have an outline, and their types' layers.
    std::set<std::uint32_t> roof_lines, roof_types;
    for (const auto* list : lists)
        for (const auto& e : *list)
            if (e.class_name == "Roof" && e.id && profiles.contains(*e.id))
                if (const auto type = first_ref_id(e.fields, field_names::type_id)) {
                    roof_types.insert(*type);
                    for (const auto& [line, curve] : sketches.at(*e.id)) roof_lines.insert(line);
                }
    const auto slopes = partition_roof_slopes::scan_edge_slopes_32(file, release, roof_lines);
    std::map<std::uint32_t, double> thickness;
    if (!slopes.empty()) {
        if (const auto table = elem_table::parse_records(file)) {
            const auto declared = elem_table::declared_ids(*table);
            if (const auto materials = layers::materials_and_names(file, release, declared))
                if (const auto layers =
                        partition_compound_structure::scan_type_layers(file, release, roof_types, materials->ids, declared))
                    for (const auto& [type, list] : *layers) {
                        double total = -0.0;
                        for (const auto& l : list) total += l.width;
                        if (std::isfinite(total) && total > 0) thickness.emplace(type, total);
                    }
        }
    }

    for (auto* list : lists)
        for (auto& e : *list) {
            if (!sketched(e)) continue;
            const auto profile = profiles.find(*e.id);
            if (profile == profiles.end()) continue;
            for (auto& f : profile->second.fields()) e.fields.push_back(std::move(f));
            if (e.class_name != "Roof") continue;
            const auto type = first_ref_id(e.fields, field_names::type_id);
            const auto t = type ? thickness.find(*type) : thickness.end();
            if (t == thickness.end()) continue;
            const auto edges = roof_slope_lines(sketches.at(*e.id), slopes);
            if (!edges) continue;
            if (file.value_sources()) {
                std::set<std::uint32_t> line_set;
                for (const auto& edge : *edges) line_set.insert(edge.id);
                roofs::note_line_source(file, *e.id, "roof_slope_edges", line_set, {"edge_slope"});
                roofs::note_line_source(file, *e.id, "roof_line_data", line_set, {"sketch_line"});
                file.attribute_value_source(*type, "type_layers", *e.id, "roof_type_layers");
            }
            for (std::size_t i = 0; i < edges->size(); ++i) {
                const auto& edge = (*edges)[i];
                const auto s = edge.line.start(), end = edge.line.end();
                const auto names = roofs::roof_slope_edge_fields(static_cast<std::uint32_t>(i));
                const double values[] = {s[0], s[1], end[0], end[1], edge.angle};
                for (std::size_t k = 0; k < 5; ++k) push(e.fields, names[k], float8(values[k]));
            }
            push(e.fields, field_names::roof_type_thickness, float8(t->second));
        }
}

void attach_roof_top_joins_32(const ReferenceMap& references, std::vector<DecodedElement>& walls,
                              std::span<std::vector<DecodedElement>* const> roof_lists) {
    std::map<std::uint32_t, DecodedElement*> sloped;
    for (auto* list : roof_lists)
        for (auto& e : *list)
            if (e.class_name == "Roof" && e.id && !roofs::roof_slopes_from_fields(e.fields).empty()) sloped.emplace(*e.id, &e);
    if (sloped.empty()) return;
    std::set<std::uint32_t> cutting;
    for (auto& wall : walls) {
        const auto* joined = first_of(wall.fields, field_names::wall_top_joined, K::Bool);
        if (!wall.id || !joined || !joined->flag || has_field(wall.fields, field_names::wall_top_cutters)) continue;
        const auto refs = references.find(*wall.id);
        if (refs == references.end()) continue;
        std::vector<InstanceField> cutters;
        std::set<std::uint32_t> seen;
        for (const auto r : refs->second)
            if (small(r) && sloped.contains(static_cast<std::uint32_t>(r)) && seen.insert(static_cast<std::uint32_t>(r)).second)
                cutters.push_back(element_ref(static_cast<std::uint32_t>(r)));
        if (cutters.empty()) continue;
        cutting.insert(seen.begin(), seen.end());
        push(wall.fields, field_names::wall_top_cutters, InstanceField::list_of(std::move(cutters)));
    }
    for (const auto id : cutting)
        if (!has_field(sloped.at(id)->fields, field_names::roof_cuts_wall_tops))
            push(sloped.at(id)->fields, field_names::roof_cuts_wall_tops, InstanceField::boolean(true));
}

}  // namespace rvt::research::partition_schema_mvp::sketches_32
