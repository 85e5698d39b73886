// The saved-mesh pass: record boxes of the exported elements replaced by
// the meshes Revit saved for display, element by element as the batch
// extractor delivers them, and a refusal note on every box that stays.

#include "rvt/ifc/saved_mesh_pass.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "support/text.hpp"

namespace rvt::ifc::saved_meshes {

namespace {

using entities::Aggregate;
using entities::Element;
using entities::EntityIndex;
using entities::IfcEntity;
using entities::Property;
using entities::PropertyValue;
using Kind = entities::PropertyValue::Kind;

constexpr std::int64_t kDuctFittings = -2008010;
constexpr std::array<std::string_view, 2> kHarmless = {"nested detail-family filter requires view semantics",
                                                       "surface-bearing component requires qualified owner/view visibility"};

Element* element_at(std::vector<IfcEntity>& entities, EntityIndex i) {
    return i < entities.size() ? std::get_if<Element>(&entities[i].value) : nullptr;
}

bool harmless(std::string_view note) {
    return std::any_of(kHarmless.begin(), kHarmless.end(), [&](std::string_view h) { return note.ends_with(h); });
}

void refuse_all(SavedMeshPassState& state, const std::vector<EntityIndex>& indices, const std::string& text) {
    for (const auto i : indices) state.refusals.emplace_back(i, text);
}

// Whether a partial mesh may stand for the element's record box: no body
// yet, a box extrusion and mesh extents within a quarter of the box's.
bool partial_mesh_fits_box(const Element& e, std::span<const Primitive> primitives) {
    static constexpr std::array<std::string_view, 9> kNever = {"IFCBEAM",   "IFCROOF",     "IFCSLAB",
                                                               "IFCWALL",   "IFCPLATE",    "IFCMEMBER",
                                                               "IFCCOLUMN", "IFCCOVERING", "IFCCURTAINWALL"};
    if (!e.location || !e.profile || e.solid || e.profile->profile) return false;
    if (std::any_of(kNever.begin(), kNever.end(), [&](std::string_view c) { return support::text::equals_ignore_ascii_case(c, e.class_name); }))
        return false;
    const auto mesh = local_mesh(primitives, *e.location, e.rotation);
    if (mesh.triangles.empty()) return false;
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const auto& p : mesh.points) {
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    const double sx = e.profile->length, sy = e.profile->width, sh = e.profile->depth;
    if (!(sx > 0 && sy > 0 && sh > 0) || !std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz)) return false;
    const auto within = [](double d, double s) { return 0.8 * s <= d && d <= 1.25 * s; };
    if (!within(dz, sh)) return false;
    return (within(dx, sx) && within(dy, sy)) || (within(dy, sx) && within(dx, sy));
}

void set_text(std::vector<Property>& props, std::string_view name, std::string_view text) {
    for (auto& p : props)
        if (p.name == name) p.value = PropertyValue::Text(std::string(text));
}

// Step of the per-element work that replaces a candidate's body.
void replace_body(SavedMeshPassState& state, EntityIndex index, const SavedElement& saved,
                  const std::optional<std::string>& partial) {
    const auto& primitives = saved.meshes.primitives;
    if (primitives.empty()) {
        state.refusals.emplace_back(index, partial ? *partial : std::string("no_saved_mesh"));
        return;
    }
    Element* e = element_at(state.entities, index);
    if (partial) {
        if (!e || !partial_mesh_fits_box(*e, primitives)) {
            ++state.outcome.refused;
            state.refusals.emplace_back(index, *partial);
            return;
        }
    }
    if (!e || !e->location || !e->property_set) return;
    auto mesh = local_mesh(primitives, *e->location, e->rotation);
    if (mesh.triangles.empty()) {
        state.refusals.emplace_back(index, "no_triangles");
        return;
    }
    ++state.outcome.meshed;
    state.outcome.triangles += mesh.triangles.size();
    e->solid = entities::SolidShape{entities::SolidShape::TriangulatedMesh{std::move(mesh.points), std::move(mesh.triangles)}};
    auto& props = e->property_set->properties;
    if (partial) {
        std::erase_if(props, [](const Property& p) { return p.name == "SavedMeshPartial"; });
        props.push_back(Property{"SavedMeshPartial", PropertyValue::Text(*partial)});
    }
    set_text(props, "SpaceOutlineSource", "saved_mesh");
    for (auto& p : props)
        if (p.name == "ProfileResolved") p.value = PropertyValue::Boolean(false);
    set_text(props, "BodySource", "saved_graphics_mesh");
    std::erase_if(props, [](const Property& p) {
        return p.name == "ProfileVertexCount" || p.name == "ProfileVoidCount" || p.name == "SlabShapeRefusal" ||
               p.name == "ProfileSource";
    });
}

// The entity indices that an aggregation names as its whole (ramps are
// drawn by themselves).
std::set<EntityIndex> wholes_of(const std::vector<IfcEntity>& entities) {
    std::set<EntityIndex> out;
    for (const auto& entity : entities) {
        const auto* a = entity.as<Aggregate>();
        if (!a) continue;
        const auto* whole = a->whole < entities.size() ? entities[a->whole].as<Element>() : nullptr;
        if (whole && whole->class_name == "IFCRAMP") continue;
        out.insert(a->whole);
    }
    return out;
}

}  // namespace

std::optional<std::uint64_t> tag_element_id(std::string_view tag) {
    if (tag.starts_with('+')) tag.remove_prefix(1);
    if (tag.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : tag) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

std::optional<std::string> partial_refusal(std::span<const std::string> notes) {
    std::vector<std::string> kept;
    for (const auto& note : notes) {
        if (harmless(note)) continue;
        const auto colon = note.find(": ");
        std::string reduced = colon == std::string::npos ? note : note.substr(colon + 2);
        for (auto& c : reduced)
            if (c >= '0' && c <= '9') c = '#';
        kept.push_back(std::move(reduced));
    }
    if (kept.empty()) return std::nullopt;
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    std::string out = "partial: ";
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (k) out += "; ";
        out += kept[k];
    }
    return out;
}

body_geometry::Mesh local_mesh(std::span<const Primitive> primitives, entities::Point3 origin, std::optional<double> angle) {
    const double c = angle ? std::cos(*angle) : 1.0, s = angle ? std::sin(*angle) : 0.0;
    body_geometry::Mesh mesh;
    for (const auto& p : primitives) {
        const auto base = static_cast<std::uint32_t>(mesh.points.size());
        for (const auto& q : p.points) {
            const double dx = q[0] - origin.x, dy = q[1] - origin.y;
            mesh.points.push_back({dx * c + dy * s, dy * c - dx * s, q[2] - origin.z});
        }
        const auto n = p.points.size();
        for (const auto& t : p.triangles)
            if (t[0] < n && t[1] < n && t[2] < n) mesh.triangles.push_back({base + t[0], base + t[1], base + t[2]});
    }
    return mesh;
}

void note_refusal(std::vector<IfcEntity>& entities, EntityIndex index, std::string text) {
    Element* e = element_at(entities, index);
    if (!e || !e->property_set) return;
    auto& props = e->property_set->properties;
    std::erase_if(props, [](const Property& p) { return p.name == "SavedMeshRefusal"; });
    props.push_back(Property{"SavedMeshRefusal", PropertyValue::Text(std::move(text))});
}

std::uint64_t note_not_offered(IfcModel& model, std::string_view reason) {
    const std::string text = std::string("not_offered: ") + std::string(reason);
    std::uint64_t marked = 0;
    for (EntityIndex i = 0; i < model.entities.size(); ++i) {
        const auto* e = model.entities[i].as<Element>();
        if (!e || !e->property_set || !is_replaceable_box(e->class_name, e->property_set->properties)) continue;
        note_refusal(model.entities, i, text);
        ++marked;
    }
    return marked;
}

void accept(SavedMeshPassState& state, SavedElement element) {
    const auto id = element.element_id;
    const auto candidate = state.candidates.find(id);
    if (candidate != state.candidates.end()) state.graphics_seen.insert(id);
    const auto partial = partial_refusal(element.meshes.issues);

    if (element.meshes.collapsed_ruled_profile) {
        bool duct_fitting = false;
        if (id <= std::numeric_limits<std::uint32_t>::max()) {
            const auto it = state.categories.find(static_cast<std::uint32_t>(id));
            duct_fitting = it != state.categories.end() && it->second == kDuctFittings;
        }
        if (!duct_fitting) {
            const std::string reason = partial ? *partial : "collapsed ruled profile outside the measured duct fittings";
            if (candidate != state.candidates.end()) {
                state.outcome.refused += candidate->second.size();
                refuse_all(state, candidate->second, reason);
            }
            return;
        }
    }

    if (candidate == state.candidates.end()) return;
    if (candidate->second.size() != 1) {
        refuse_all(state, candidate->second, "element_id_shared");
        return;
    }
    replace_body(state, candidate->second.front(), element, partial);
}

std::expected<SavedMeshOutcome, rvt::error::Error> attach_with_walk(RevitFile& file, IfcModel& model,
                                                                    bool doors_and_windows_only,
                                                                    const WalkerControl& control,
                                                                    const research::native_graph_reads::RecordWalk& walk) {
    SavedMeshPassState state{{}, {}, {}, {}, {}, model.entities};
    auto& entities = model.entities;
    const auto wholes = wholes_of(entities);
    for (EntityIndex i = 0; i < entities.size(); ++i) {
        const auto* e = entities[i].as<Element>();
        if (!e || !e->property_set || !is_replaceable_box(e->class_name, e->property_set->properties)) continue;
        const auto id = e->tag ? tag_element_id(*e->tag) : std::nullopt;
        std::optional<std::string_view> reason;
        if (wholes.contains(i))
            reason = "whole_drawn_by_its_parts";
        else if (!e->location)
            reason = "no_location";
        else if (!id)
            reason = "no_element_id";
        else if (doors_and_windows_only && e->class_name != "IFCWINDOW" && e->class_name != "IFCDOOR")
            reason = "class_not_in_scope";
        if (reason) {
            state.refusals.emplace_back(i, "not_a_candidate: " + std::string(*reason));
            continue;
        }
        ++state.outcome.candidates;
        state.candidates[*id].push_back(i);
    }

    if (!state.candidates.empty()) {
        research::native_document::Options options;
        for (const auto& [id, list] : state.candidates) options.ids.insert(id);
        options.channels = {102};
        options.group_bytes = 268'435'456;
        options.value_budget = 1'000'000;
        options.object_budget = 1'000'000;
        options.source_label = "saved_graphics";
        options.releases = {2023, 2027};
        options.remember_index = true;
        auto run = research::native_saved_scene::extract_in_batches_with_control(
            file, options, control, [&](SavedElement e) { accept(state, std::move(e)); }, walk);
        if (!run) return std::unexpected(std::move(run.error()));
    }

    for (const auto& [id, list] : state.candidates)
        if (!state.graphics_seen.contains(id)) refuse_all(state, list, "no_saved_graphics");
    for (auto& [i, text] : state.refusals) note_refusal(entities, i, std::move(text));
    return std::move(state.outcome);
}

std::expected<SavedMeshOutcome, rvt::error::Error> attach_scoped_with_control(RevitFile& file, IfcModel& model,
                                                                            bool doors_and_windows_only,
                                                                            const WalkerControl& control) {
    return attach_with_walk(file, model, doors_and_windows_only, control, research::native_graph_reads::extract_graphs());
}

}  // namespace rvt::ifc::saved_meshes
