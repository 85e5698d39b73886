/*
 * Derives export decisions from the properties of a model's elements, and gathers decisions into a
 * sorted, capped log. The log is sorted before the caps apply, so the sort order settles which
 * decisions are kept, and its group totals still count the dropped ones. Element ids link the two
 * halves: they are read from tags, take part in the order and find the provenance entry that
 * locates a decision without a stream.
 */
#include "rvt/ifc/export_decisions.hpp"

#include <algorithm>
#include <compare>

#include "rvt/ifc/element_tags.hpp"
#include "rvt/ifc/model.hpp"
#include "rvt/ifc/step_writer/placements.hpp"

namespace rvt::ifc {

namespace {

using entities::Element;
using Kind = entities::PropertyValue::Kind;

constexpr std::string_view kFrameStopped = "element_record_frame_stopped";

// Absent first, then by value.
template <typename T>
std::strong_ordering optional_order(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) return a.has_value() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (!a) return std::strong_ordering::equal;
    return *a <=> *b;
}

// The number after a stream's last "/", 0 when there is none.
std::uint32_t partition_of(const std::optional<std::string>& stream) {
    if (!stream) return 0;
    const auto cut = stream->rfind('/');
    const std::string_view rest = cut == std::string::npos ? std::string_view(*stream) : std::string_view(*stream).substr(cut + 1);
    return tag_element_id(rest).value_or(0);
}

bool before(const ExportDecision& a, const ExportDecision& b) {
    if (auto c = a.key <=> b.key; c != 0) return c < 0;
    // Class comes ahead of element id for this key alone, the one key that build caps per class.
    if (a.key == kFrameStopped)
        if (auto c = optional_order(a.class_name, b.class_name); c != 0) return c < 0;
    if (auto c = optional_order(a.element_id, b.element_id); c != 0) return c < 0;
    // Comparing the number before the text puts a stream ending in "/9" ahead of one ending in
    // "/10", which plain text order would reverse.
    if (auto c = partition_of(a.stream) <=> partition_of(b.stream); c != 0) return c < 0;
    if (auto c = optional_order(a.stream, b.stream); c != 0) return c < 0;
    if (auto c = optional_order(a.record_offset, b.record_offset); c != 0) return c < 0;
    return optional_order(a.detail, b.detail) < 0;
}

}  // namespace

ExportDecisionLog ExportDecisionLog::build(std::vector<ExportDecision> decisions, const element_provenance::Table* provenance) {
    ExportDecisionLog log;
    // The order ignores kind, so decisions that differ only there tie and must keep their given
    // order: the first of a key sets its group's kind below.
    std::ranges::stable_sort(decisions, before);
    std::map<std::string, std::uint64_t> per_class;
    for (auto& d : decisions) {
        auto [it, fresh] = log.groups.try_emplace(d.key);
        DecisionGroup& g = it->second;
        if (fresh) g.kind = d.kind;
        ++g.total;
        bool retained = false;
        // Decisions of this key without a class name sort first, so g.retained has counted only
        // such decisions when they are tested against the per-key limit.
        if (d.key == kFrameStopped && d.class_name) {
            auto& n = per_class[*d.class_name];
            retained = n < kPerClassLimit;
            if (retained) ++n;
        } else {
            retained = g.retained < kPerKeyLimit;
        }
        if (!retained) {
            // Each decision raises either dropped or retained, so a group's total stays the sum of
            // the two.
            ++g.dropped;
            ++log.dropped;
            continue;
        }
        ++g.retained;
        // Runs after the sort, so a location filled in here does not move the decision. One that
        // brings its own stream keeps it, along with its offset.
        if (!d.stream && provenance && d.element_id) {
            const auto e = provenance->entries.find(*d.element_id);
            if (e != provenance->entries.end() && e->second.located()) {
                d.stream = e->second.stream;
                d.record_offset = e->second.offset;
            }
        }
        log.decisions.push_back(std::move(d));
    }
    return log;
}

bool is_record_box_body(std::string_view body_source, bool profile_resolved) {
    // A turned box is the record's box set along the instance's axes; no
    // profile replaces it.
    if (body_source == "partition_family_instance_turned_box") return true;
    static constexpr std::string_view kBoxes[] = {
        "partition_element_record_bbox",       "partition_beam_box_along_axis",
        "partition_element_record_join_trimmed", "partition_element_record_join_cut",
        "partition_element_record_column_cut"};
    // These sources count only while no profile is resolved: "partition_element_record_bbox" gives
    // true without one and false with one.
    return !profile_resolved && std::find(std::begin(kBoxes), std::end(kBoxes), body_source) != std::end(kBoxes);
}

// Results follow entity order, and within an element the refusal table's order, then the body box,
// then the space outline; nothing is sorted here.
std::vector<ExportDecision> model_decisions(const IfcModel& model) {
    // Each row maps a property name to a decision key and kind: an AreaBodyRefusal text becomes an
    // "area_body_refused" decision of kind 4 with that text as its detail.
    static constexpr std::pair<std::string_view, std::pair<std::string_view, std::uint8_t>> kRefusals[] = {
        {"AreaBodyRefusal", {"area_body_refused", 4}},
        {"SlabShapeRefusal", {"slab_shape_refused", 2}},
        {"BaseCoverRefusal", {"wall_base_cut_refused", 2}},
        {"BodyEndRefusal", {"wall_end_extension_refused", 2}},
        {"ProfileStubRefusal", {"wall_profile_extension_refused", 2}},
        {"SavedMeshRefusal", {"saved_mesh_not_used", 2}},
    };
    std::vector<ExportDecision> out;
    const auto relations = step_writer::placements(model);
    for (std::size_t i = 0; i < model.entities.size(); ++i) {
        const Element* e = model.entities[i].as<Element>();
        if (!e || e->class_name == "IFCOPENINGELEMENT") continue;
        // Relations are looked up by entity index; an entity beyond the end of the list or without
        // a relation is still examined.
        if (i < relations.size() && relations[i] && relations[i]->kind == step_writer::PlacementRelation::Kind::Folded) continue;
        // Without a usable tag the id stays absent; build then sorts the decision ahead of those
        // with ids under the same key and class, and cannot look up its provenance.
        const auto id = e->tag ? tag_element_id(*e->tag) : std::nullopt;
        auto decide = [&](std::uint8_t kind, std::string_view key, std::optional<std::string> detail) {
            ExportDecision d;
            d.key = std::string(key);
            d.class_name = e->class_name;
            d.detail = std::move(detail);
            d.element_id = id;
            d.kind = kind;
            out.push_back(std::move(d));
        };
        if (!e->property_set) continue;
        const auto& props = e->property_set->properties;
        std::optional<std::string> body_source, outline_source;
        bool profile_resolved = false;
        // When a source property repeats, the last text wins, whereas one true ProfileResolved is
        // enough whatever follows it.
        for (const auto& p : props) {
            if (p.name == "ProfileResolved" && p.value.kind == Kind::Boolean && p.value.flag) profile_resolved = true;
            if (p.value.kind != Kind::Text) continue;
            if (p.name == "BodySource") body_source = p.value.text;
            if (p.name == "SpaceOutlineSource") outline_source = p.value.text;
        }
        for (const auto& [property, made] : kRefusals)
            for (const auto& p : props)
                if (p.name == property && p.value.kind == Kind::Text) decide(made.second, made.first, p.value.text);
        if (body_source && is_record_box_body(*body_source, profile_resolved))
            decide(2, "body_is_record_box", body_source);
        if (e->class_name == "IFCSPACE" && outline_source == "record_box") decide(4, "space_outline_is_record_box", std::nullopt);
    }
    return out;
}

}  // namespace rvt::ifc
