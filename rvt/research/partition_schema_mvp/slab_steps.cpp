/*
 * Adds shape and opening data to slabs that are already decoded, by editing their field lists in
 * place. attach_slab_uncut walks the native records of the slabs, merges the shape edits of all
 * copies into one state per element and writes that state as fields. attach_shaft_voids rebuilds
 * shaft outlines from sketch lines and circles and passes the accepted ones to add_voids_to_fields
 * as holes. The functions that add holes only rewrite an existing plan profile, so the profile
 * fields must be in place before they run.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/slab_steps.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/native_walks.hpp"
#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/slabs.hpp"
#include "rvt/research/partition_sketch_lists.hpp"

namespace rvt::research::partition_schema_mvp::slabs {

namespace {

namespace pp = element_record_plan_profiles;
namespace ba = partition_beam_axes;

constexpr std::int64_t kShaftOpenings = -2000996;
constexpr std::int64_t kSketchLines = -2000045;

bool is_slab(const DecodedElement& e) { return e.class_name == "Floor" || e.class_name == "Roof" || e.class_name == "Ceiling"; }

// The state of a slab's shape edit: no edit (a flat step), its plane, or why
// it was not read.
using State = SlabStep;

// The alternatives are compared first, so the std::get calls below cannot throw. Plane
// coefficients are compared exactly, without a tolerance.
bool same_state(const State& a, const State& b) {
    if (a.index() != b.index()) return false;
    if (const auto* s = std::get_if<SlabShape>(&a)) {
        const auto& t = std::get<SlabShape>(b);
        return s->a == t.a && s->b == t.b && s->c == t.c && s->corners == t.corners;
    }
    if (const auto* r = std::get_if<std::string_view>(&a)) return *r == std::get<std::string_view>(b);
    return true;  // both without an edit
}

bool no_edit(const State& s) { return std::holds_alternative<FlatStep>(s); }

// The steps of one record as one state.
State combined(const std::vector<State>& steps) {
    // Without an edit, or without any step, the record is flat. Two equal planes give that plane,
    // while a flat step beside a plane gives the disagreement text. Several steps that begin with
    // a reason also disagree, even when the reasons are equal.
    std::vector<const State*> edits;
    for (const auto& s : steps)
        if (!no_edit(s)) edits.push_back(&s);
    if (edits.empty()) return FlatStep{};
    if (steps.size() == 1) return steps.front();
    if (std::holds_alternative<std::string_view>(steps.front())) return std::string_view("shape_edit_steps_disagree");
    for (const auto& s : steps)
        if (!same_state(s, steps.front())) return std::string_view("shape_edit_steps_disagree");
    return steps.front();
}

}  // namespace

// Conflicts between the copies of an element end as a reason text, not as a choice of one copy.
// The fields are written only after the walk, when all copies have been seen.
void attach_slab_uncut(RevitFile& file, const SlabLists& lists) {
    native_walks::WalkRequest request;
    for (const auto* list : lists)
        for (const auto& e : *list)
            if (is_slab(e) && e.id) request.ids.insert(*e.id);
    if (request.ids.empty()) return;
    request.tag = "native_slab_shape";
    request.build_index = true;
    std::set<std::uint64_t> not_decoded;
    std::map<std::uint64_t, bool> cut;
    std::map<std::uint64_t, State> states;
    const auto walked = native_walks::walk(file, request, [&](const native_document::Record& r) {
        const auto e = r.element_id;
        if (!r.graph) {
            // The id is only noted here, because a readable copy of the same element may come
            // before or after this one. The loop after the walk applies it.
            not_decoded.insert(e);
            return;
        }
        const auto& objects = r.graph->objects;
        const bool has_cut = std::any_of(objects.begin(), objects.end(), [](const auto& o) {
            return o.class_name == "WallCutoutGStep" || o.class_name == "CutPairGStep";
        });
        // One copy with a cut step marks the element as cut. An entry of false means that a copy
        // was read and showed none, which differs from having no entry.
        cut[e] = cut[e] || has_cut;
        const State state = combined(slab_shape(objects));
        const auto [it, fresh] = states.try_emplace(e, state);
        // Once set, the disagreement stays: a later copy with a plane or a flat state differs from
        // the text and sets it again.
        if (!fresh && !same_state(it->second, state)) it->second = std::string_view("record_copies_disagree");
    });
    if (!walked) return;
    // Elements without a single decoded copy have no state and so gain no fields at all.
    for (const auto e : not_decoded)
        if (const auto it = states.find(e); it != states.end()) it->second = std::string_view("record_copy_not_read");

    for (auto* list : lists)
        for (auto& e : *list) {
            if (!is_slab(e) || !e.id) continue;
            const auto state = states.find(*e.id);
            // This flag is set for every state, also when a reason is recorded, so it must be read
            // together with the slab_shape_unread field. A flat slab gets the flag and neither a
            // plane nor a reason.
            if (state != states.end())
                push(e.fields, field_names::slab_shape_read, InstanceField::boolean(true));
            // The field is written only when no decoded copy had a cut. Its absence can mean a cut
            // or that nothing was read.
            if (const auto c = cut.find(*e.id); c != cut.end() && !c->second)
                push(e.fields, field_names::slab_uncut, InstanceField::boolean(true));
            if (state == states.end()) continue;
            if (const auto* reason = std::get_if<std::string_view>(&state->second)) {
                push(e.fields, field_names::slab_shape_unread,
                     InstanceField::text_value(std::string(*reason)));
            } else if (const auto* shape = std::get_if<SlabShape>(&state->second)) {
                push(e.fields, field_names::slab_top_plane, floats({shape->a, shape->b, shape->c}));
                std::vector<double> corners;
                // Corners are flattened to x, y pairs: (0, 0) and (4, 0) become 0, 0, 4, 0.
                for (const auto& p : shape->corners) corners.insert(corners.end(), {p.x, p.y});
                push(e.fields, field_names::slab_shape_corners, floats(corners));
            }
        }
}

void add_voids_to_fields(DecodedElement& slab, const std::vector<pp::Ring>& voids) {
    const auto profile = pp::plan_profile_from_fields(slab.fields);
    if (!profile || voids.empty()) return;
    auto rings = profile->inner;
    // Holes run clockwise. The ring (0, 0), (4, 0), (4, 3), (0, 3) has the signed area +12 and is
    // reversed, while one with a negative area is kept as it is.
    for (const auto& v : voids) rings.push_back(pp::signed_area(v) > 0 ? pp::Ring(v.rbegin(), v.rend()) : v);
    // The largest hole comes first. The sort is stable, so among equal areas the existing holes
    // stay ahead of the added ones.
    std::stable_sort(rings.begin(), rings.end(),
                     [](const pp::Ring& a, const pp::Ring& b) { return std::abs(pp::signed_area(a)) > std::abs(pp::signed_area(b)); });
    std::vector<InstanceField> value;
    for (const auto& r : rings) value.push_back(pp::loop_field(r));
    auto inner = std::find_if(slab.fields.begin(), slab.fields.end(),
                              [](const auto& f) { return f.first == field_names::plan_profile_inner; });
    // A slab without an inner field is left unchanged, since nothing is inserted here.
    if (inner == slab.fields.end()) return;
    inner->second = InstanceField::list_of(std::move(value));
}

void add_void_openings_to_fields(DecodedElement& slab, const std::vector<pp::Ring>& voids,
                                 const std::vector<std::uint32_t>& shafts) {
    // The profile is read before the holes are added, and its void openings are the list extended
    // below.
    const auto profile = pp::plan_profile_from_fields(slab.fields);
    if (!profile || voids.empty()) return;
    add_voids_to_fields(slab, voids);
    const auto inner = std::find_if(slab.fields.begin(), slab.fields.end(),
                                    [](const auto& f) { return f.first == field_names::plan_profile_inner; });
    if (inner == slab.fields.end()) return;

    // The void openings describe holes of the outline: an added hole is one
    // more opening of the main outline, tagged with its opening's id.
    auto openings = profile->void_openings;
    // An opening ring runs counter-clockwise, the reverse of the same ring among the inner holes.
    // A void beyond the end of shafts gets the id 0.
    for (std::size_t k = 0; k < voids.size(); ++k) {
        const auto& v = voids[k];
        const pp::Ring clockwise = pp::signed_area(v) > 0 ? pp::Ring(v.rbegin(), v.rend()) : v;
        openings.push_back({0, k < shafts.size() ? shafts[k] : 0, pp::Ring(clockwise.rbegin(), clockwise.rend())});
    }
    // An otherwise empty profile serves only to have fields() write the openings in their usual
    // form. The list is not empty here, because voids is not.
    pp::PlanProfile rewritten;
    rewritten.void_openings = std::move(openings);
    auto written = rewritten.fields();
    const auto field = std::find_if(written.begin(), written.end(), [](const auto& f) {
        return f.first == field_names::plan_profile_void_openings;
    });
    auto existing = std::find_if(slab.fields.begin(), slab.fields.end(), [](const auto& f) {
        return f.first == field_names::plan_profile_void_openings;
    });
    // An existing field is replaced, so the slab does not hold two. A new one goes directly behind
    // the inner holes.
    if (existing != slab.fields.end()) existing->second = std::move(field->second);
    else slab.fields.insert(std::next(inner), std::move(*field));
}

void attach_shaft_voids(RevitFile& file, std::uint32_t release, const SlabLists& lists) {
    if (release != 2024) return;
    const auto table = elem_table::parse_records(file);
    if (!table) return;
    const auto& declared = elem_table::declared_ids(*table);
    const std::int64_t wanted[] = {kShaftOpenings, kSketchLines};
    const auto scanned = partition_element_records::scan_category_records_multi(file, release, wanted, declared);
    if (!scanned) return;

    std::map<std::uint32_t, std::array<double, 4>> plan_boxes;
    std::map<std::uint32_t, std::array<double, 2>> heights;
    std::vector<const PartitionElementRecord*> sketch_lines;
    for (const auto& r : *scanned) {
        if (r.category == kShaftOpenings) {
            // The first record of a shaft sets both its plan box and its heights, and later copies
            // are ignored.
            plan_boxes.try_emplace(r.element_id, std::array{r.lower_corner[0], r.lower_corner[1], r.upper_corner[0], r.upper_corner[1]});
            heights.try_emplace(r.element_id, std::array{r.lower_corner[2], r.upper_corner[2]});
        } else if (r.category == kSketchLines) {
            // The pointers refer to records in scanned, which must stay unchanged while they are
            // used.
            sketch_lines.push_back(&r);
        }
    }
    if (plan_boxes.empty()) return;
    std::set<std::uint32_t> line_ids;
    for (const auto* r : sketch_lines) line_ids.insert(r->element_id);
    const auto lists_of = partition_sketch_lists::scan_sketch_curve_lists(file, release, line_ids);

    std::map<std::uint32_t, std::set<std::uint32_t>> curves_of;
    std::set<std::uint32_t> all_curves;
    for (const auto& [shaft, box] : plan_boxes) {
        auto& curves = curves_of[shaft];
        // A recorded curve list takes precedence. The owner references of the sketch lines are
        // used only for a shaft that has no list.
        if (const auto it = lists_of.find(shaft); it != lists_of.end()) curves.insert(it->second.begin(), it->second.end());
        else
            for (const auto* r : sketch_lines)
                if (r->owner_reference == shaft) curves.insert(r->element_id);
        all_curves.insert(curves.begin(), curves.end());
    }
    const auto lines = ba::scan_records_noting_current<ba::BoundedLine>(file, release, all_curves, ba::first_bounded_line,
                                                                        ba::Copies::Current, "bounded_line");
    const auto circles = ba::scan_first_records<ba::BoundedArc>(file, release, all_curves, ba::first_circle, ba::Copies::Current,
                                                                "sketch_circle");
    // Both scans must succeed, since with one kind of curve lost an outline could not be told from
    // an incomplete one.
    if (!lines || !circles) return;

    std::vector<ShaftOutline> outlines;
    for (const auto& [shaft, curves] : curves_of) {
        // A shaft whose curves give no ring is left out, and the others go on.
        auto ring = shaft_ring(curves, lines->curves, *circles, plan_boxes.at(shaft));
        if (!ring) continue;
        const auto h = heights.find(shaft);
        if (h == heights.end()) continue;
        outlines.push_back({std::move(*ring), h->second[0], h->second[1]});
    }
    if (outlines.empty()) return;

    for (auto* list : lists)
        for (auto& e : *list) {
            const auto slab = shaft_slab(e);
            if (!slab) continue;
            // Every slab is tested against all shaft outlines, so one shaft can open several
            // slabs.
            const auto accepted = accepted_shaft_voids(outlines, slab->z, slab->h, slab->profile.outer, slab->profile.inner);
            if (accepted.empty()) continue;
            // Only the inner holes are rewritten here, and the void openings field stays as it
            // was.
            add_voids_to_fields(e, accepted);
        }
}

}  // namespace rvt::research::partition_schema_mvp::slabs
