// The family extrusion pass: a family instance's saved mesh gives way to the
// extrusions rebuilt from its family's forms, placed in the instance's
// coordinates, when they reproduce the mesh.

#include <cmath>
#include <limits>

#include "rvt/basic_file_info.hpp"
#include "rvt/ifc/element_tags.hpp"
#include "rvt/ifc/family_form_pass.hpp"
#include "rvt/research/native_form_geometry_math.hpp"
#include "rvt/research/native_json.hpp"
#include "rvt/research/native_walk_notes.hpp"

namespace rvt::ifc::family_form_pass {

using entities::Element;
using entities::Property;
using entities::PropertyValue;
using entities::SolidShape;
using rvt::error::Error;
namespace ff = rvt::research::native_family_forms;
namespace gr = rvt::research::native_graph_reads;
using Kind = PropertyValue::Kind;
using Outcome = family_extrusions::FamilyExtrusionOutcome;

namespace {

// Volume, vertex and sample thresholds of the comparison, in feet.
constexpr double kVolumeShare = 0.0001;
// The limits for the two directions of the comparison: mesh to form is held to 0.0001, form to
// mesh to the looser 0.0011.
constexpr double kVertexDistance = 0.0001;
constexpr double kSampleDistance = 0.0011;

bool text_property(const std::vector<Property>& props, std::string_view name, std::string_view text) {
    return std::any_of(props.begin(), props.end(), [&](const Property& p) {
        return p.name == name && p.value.kind == Kind::Text && p.value.text == text;
    });
}

// The pointer leads into the element's solid and is good only until that solid is replaced.
const SolidShape::TriangulatedMesh* saved_mesh(const Element& e) {
    return e.solid ? std::get_if<SolidShape::TriangulatedMesh>(&e.solid->shape) : nullptr;
}

// Multiplies the row vector by the matrix, so rotation[0] to rotation[2] are the image of the x
// axis. No translation is added, which lets the same function serve origins and directions.
fg::Point3 image(const InstanceTransform& t, const fg::Point3& v) {
    return {v[0] * t.rotation[0] + v[1] * t.rotation[3] + v[2] * t.rotation[6],
            v[0] * t.rotation[1] + v[1] * t.rotation[4] + v[2] * t.rotation[7],
            v[0] * t.rotation[2] + v[1] * t.rotation[5] + v[2] * t.rotation[8]};
}

// Turns about z by minus a, which takes the element's rotation back out: (1,0,0) with a quarter
// turn becomes (0,-1,0).
fg::Point3 turned(const fg::Point3& v, double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {v[0] * c + v[1] * s, -v[0] * s + v[1] * c, v[2]};
}

// A family solid in the element's own coordinates; none when the placed
// frame is not orthonormal.
std::optional<fg::ExtrusionSolid> placed(const fg::ExtrusionSolid& s, const InstanceTransform& t, const entities::Point3& at,
                                         double angle) {
    // The copy keeps the profile and the start and end offsets, which are measured in the solid's
    // own frame; only the frame moves.
    fg::ExtrusionSolid out = s;
    const auto o = image(t, s.origin);
    // The location is subtracted before the turn, because the element's coordinates rotate about
    // its location. A family origin at zero, an instance at (10,5,0) and a location of (10,0,0)
    // leave (0,5,0), which a quarter turn takes to (5,0,0).
    out.origin = turned({o[0] + t.origin[0] - at.x, o[1] + t.origin[1] - at.y, o[2] + t.origin[2] - at.z}, angle);
    out.x_axis = turned(image(t, s.x_axis), angle);
    out.y_axis = turned(image(t, s.y_axis), angle);
    out.normal = turned(image(t, s.normal), angle);
    // A scaled or sheared rotation fails here, and attach_extrusions then counts the instance as
    // not placed and keeps its mesh.
    if (!fg::orthonormal(out.x_axis, out.y_axis, out.normal, 1e-6)) return std::nullopt;
    return out;
}

// Looks at the segments as written, so an arc that indexed_curve flattened to a line does not
// count.
bool has_arc(const SolidShape& s) {
    const auto* x = std::get_if<SolidShape::PlacedExtrusion>(&s.shape);
    if (!x) return false;
    const auto arcs = [](const entities::IndexedCurve& c) {
        return std::any_of(c.segments.begin(), c.segments.end(),
                           [](const entities::CurveSegment& g) { return g.kind == entities::CurveSegment::Kind::Arc; });
    };
    if (const auto* c = std::get_if<entities::ProfileDef::IndexedPolyCurve>(&x->profile.shape)) return arcs(c->curve);
    if (const auto* c = std::get_if<entities::ProfileDef::IndexedPolyCurveWithVoids>(&x->profile.shape))
        return arcs(c->outer) || std::any_of(c->voids.begin(), c->voids.end(), arcs);
    return false;
}

// Notes where the forms of an element's new body were read.
void note_forms(RevitFile& file, std::uint64_t element, std::uint64_t family,
                const std::map<std::uint64_t, std::set<std::uint64_t>>& form_ids,
                const std::map<std::pair<std::uint64_t, std::uint64_t>, std::pair<std::string, std::uint64_t>>& places) {
    // All or nothing: if one form has no known place, or an id does not fit 32 bits, nothing is
    // noted, so a note never lists only some of the forms.
    const auto ids = form_ids.find(family);
    if (ids == form_ids.end() || element > std::numeric_limits<std::uint32_t>::max()) return;
    std::vector<SourcePart> parts;
    for (const auto id : ids->second) {
        const auto place = places.find({family, id});
        if (id > std::numeric_limits<std::uint32_t>::max() || place == places.end()) return;
        parts.push_back(SourcePart{place->second.first, place->second.second, static_cast<std::uint32_t>(id)});
    }
    if (parts.empty()) return;
    file.note_value_source(static_cast<std::uint32_t>(element), ValueSource::from_parts("family_forms", 4, std::move(parts)));
}

// Collects the distinct values, so that a symbol shared by many instances, or a family shared by
// many symbols, is asked for once.
template <typename V>
std::set<std::uint64_t> values_of(const std::map<std::uint64_t, V>& m) {
    std::set<std::uint64_t> out;
    for (const auto& [k, v] : m) out.insert(v);
    return out;
}

}  // namespace

std::expected<std::map<std::uint64_t, std::uint64_t>, Error> root_ids(RevitFile& file, const std::set<std::uint64_t>& ids,
                                                                      std::string_view class_name, std::string_view member,
                                                                      const gr::RecordWalk& walk) {
    std::map<std::uint64_t, std::uint64_t> out;
    // With no ids to look for, the file is not walked at all.
    if (ids.empty()) return out;
    auto options = gr::walk_options(ids, {2023, 2027});
    options.remember_index = true;
    const auto start = rvt::research::native_document::walk_start();
    auto walked = walk(file, options, [&](rvt::research::native_document::Record r) {
        if (!r.graph || r.graph->objects.empty()) return;
        // Only the first object of a record is its root; a root of another class is skipped, so
        // the id is simply absent from the result.
        const auto& root = r.graph->objects.front();
        if (root.class_name != class_name || !root.value.as_obj()) return;
        const auto* value = root.value.as_obj()->get(member);
        const auto id = value ? rvt::research::native_json::identifier_i64(*value) : std::nullopt;
        // Negative ids are dropped, since the cast would turn them into huge unsigned ones. If an
        // element has several matching records, the last one visited wins.
        if (id && *id >= 0) out.insert_or_assign(r.element_id, static_cast<std::uint64_t>(*id));
    });
    if (!walked) return std::unexpected(walked.error());
    rvt::research::native_document::note_walk("extract_graphs", std::source_location::current(), options, *walked, start);
    return out;
}

namespace {

const ExtrusionSources& file_sources() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const ExtrusionSources sources{
        [](RevitFile& file, const rvt::research::native_document::Options& options,
           const rvt::research::native_document::Visitor& visit) {
            return rvt::research::native_document::extract_records(file, options, visit);
        },
        [](RevitFile& file, const std::set<std::uint64_t>& families, bool with_sources) {
            return ff::family_records_at(file, families, {"CurveElem", "ExtrusionElem", "SketchPlane"}, {2023, 2027},
                                         with_sources);
        },
        [](RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& ids) {
            return rvt::research::partition_instance_transforms::scan_transforms_in_layout(file, release, ids);
        }};
    return sources;
}

// The products whose body is a saved mesh, by element id; an id that tags
// more than one product is left out.
std::map<std::uint64_t, std::size_t> offered_instances(const IfcModel& model, Outcome& out) {
    std::map<std::uint64_t, std::size_t> offered;
    std::set<std::uint64_t> shared;
    for (std::size_t i = 0; i < model.entities.size(); ++i) {
        const auto* e = std::get_if<Element>(&model.entities[i].value);
        // A product needs a tag, a property set and a triangulated body to be offered, and the
        // next test also wants its BodySource to say that the mesh was saved. The later steps rely
        // on the property set being there.
        if (!e || !e->tag || !e->property_set || !saved_mesh(*e)) continue;
        if (!text_property(e->property_set->properties, "BodySource", "saved_graphics_mesh")) continue;
        const auto id = tag_number(*e->tag);
        if (!id) continue;
        // The first product with an id stays in the map until the loop ends, so that a second and
        // a third one are both recognised as duplicates.
        if (!offered.emplace(*id, i).second) {
            offered[*id] = i;
            shared.insert(*id);
        }
    }
    // Shared ids go only now, before the counts are taken. With three products tagged 7 and one
    // tagged 9, shared_ids is 1 and offered is 1.
    for (const auto id : shared) offered.erase(id);
    out.shared_ids = shared.size();
    out.offered = offered.size();
    return offered;
}

// The extrusion solids of one family's forms, and the forms they were built
// from when value sources are noted; a family with a form that cannot be
// built, or with no solid, has none.
void build_family_solids(std::uint64_t family, std::vector<std::pair<std::uint64_t, ff::ObjectGraph>>& list, bool notes,
                         std::map<std::uint64_t, std::vector<fg::ExtrusionSolid>>& family_solids,
                         std::map<std::uint64_t, std::set<std::uint64_t>>& family_form_ids) {
    fg::FormDocument doc;
    // All graphs are in the document before the first extrusion is built, since extrusion() gets
    // only an id and has to find what it refers to there. The graphs are moved out, so the
    // caller's list is spent afterwards.
    for (auto& [id, graph] : list) doc.insert(id, std::move(graph));
    std::vector<fg::ExtrusionSolid> solids;
    std::set<std::uint64_t> used;
    for (const auto& [id, graph] : doc.objects) {
        if (graph.objects.empty() || graph.objects.front().class_name != "ExtrusionElem") continue;
        auto made = doc.extrusion(id);
        if (auto* built = std::get_if<fg::BuiltExtrusion>(&made)) {
            solids.push_back(std::move(built->solid));
            // Only a BuiltExtrusion adds a solid. A form that is switched off is passed over
            // without harm to the family, while any other result returns before anything is
            // stored, because a body with a form missing must not stand in for the mesh.
            if (notes) used.insert(built->used_ids.begin(), built->used_ids.end());
        } else if (!std::holds_alternative<fg::SwitchedOff>(made)) {
            return;
        }
    }
    if (solids.empty()) return;
    family_solids.insert_or_assign(family, std::move(solids));
    if (notes) family_form_ids.insert_or_assign(family, std::move(used));
}

}  // namespace

// Follows each offered instance to its symbol, then to its family, builds the family's solids
// once, and places them per instance. A mesh is replaced only when every test in the last loop
// passes. In a completed run each offered instance ends in exactly one count, from
// without_family_solids to replaced; replaced_with_arcs is a part of replaced.
std::expected<Outcome, Error> attach_extrusions(RevitFile& file, IfcModel& model, const WalkerControl& control,
                                                const ExtrusionSources& sources) {
    const auto cancelled = [&] { return control.cancelled(); };
    Outcome out;
    const auto offered = offered_instances(model, out);
    // Returning here spares a model without saved meshes all reading of the file.
    if (offered.empty()) return out;

    const auto cancel = [] { return std::unexpected(Error::cancelled()); };
    if (cancelled()) return cancel();
    std::set<std::uint64_t> offered_ids;
    for (const auto& [id, index] : offered) offered_ids.insert(id);
    // Maps instance ids to symbol ids. The next walk needs these values to know which symbols to
    // read, and the family read needs the values of that one, so the three reads cannot change
    // places.
    auto symbol_of = root_ids(file, offered_ids, "FamilyInstance", "m_masterSymbolId", sources.walk);
    if (!symbol_of) return std::unexpected(symbol_of.error());
    if (cancelled()) return cancel();
    auto family_of = root_ids(file, values_of(*symbol_of), "FamilySymbol", "m_familyId", sources.walk);
    if (!family_of) return std::unexpected(family_of.error());
    if (cancelled()) return cancel();
    // Source places are collected only when the file keeps value sources; otherwise the form ids
    // are not gathered either.
    const bool notes = file.value_sources().has_value();
    auto records = sources.family_records(file, values_of(*family_of), notes);
    if (!records) return std::unexpected(records.error());
    out.families_read = records->records.size();

    std::map<std::uint64_t, std::vector<fg::ExtrusionSolid>> family_solids;
    std::map<std::uint64_t, std::set<std::uint64_t>> family_form_ids;
    for (auto& [family, list] : records->records) {
        if (cancelled()) return cancel();
        build_family_solids(family, list, notes, family_solids, family_form_ids);
    }
    out.families_built = family_solids.size();

    // Null when a link of the chain from instance to symbol to family to solids is absent. The
    // pointer leads into family_solids, which must not change while the loops below use it.
    const auto solids_of = [&](std::uint64_t id) -> const std::vector<fg::ExtrusionSolid>* {
        const auto s = symbol_of->find(id);
        if (s == symbol_of->end()) return nullptr;
        const auto f = family_of->find(s->second);
        if (f == family_of->end()) return nullptr;
        const auto solids = family_solids.find(f->second);
        return solids == family_solids.end() ? nullptr : &solids->second;
    };
    auto info = file.basic_file_info();
    if (!info) return std::unexpected(info.error());
    if (cancelled()) return cancel();
    // Only instances that have solids are worth a placement scan, and the scan takes 32-bit ids,
    // so wider ones are left out.
    std::set<std::uint32_t> to_place;
    for (const auto& [id, index] : offered)
        if (solids_of(id) && id <= std::numeric_limits<std::uint32_t>::max()) to_place.insert(static_cast<std::uint32_t>(id));
    std::map<std::uint32_t, InstanceTransform> placements;
    // For a release outside 2024 to 2027 no scan is made and placements stays empty. An instance
    // with solids is then counted as not placed and keeps its mesh.
    if (info->release_year >= 2024 && info->release_year <= 2027 && !to_place.empty()) {
        auto scanned = sources.placements(file, info->release_year, to_place);
        if (!scanned) return std::unexpected(scanned.error());
        placements = std::move(*scanned);
    }

    for (const auto& [id, index] : offered) {
        // The model is changed in place, so bodies replaced before a cancellation stay replaced
        // although an error is returned.
        if (cancelled()) return cancel();
        const auto* solids = solids_of(id);
        if (!solids) {
            ++out.without_family_solids;
            continue;
        }
        auto& e = std::get<Element>(model.entities[index].value);
        const auto* mesh = saved_mesh(e);
        // The range test comes before the cast: an id of 4294967303 would be cut to 7 and pick up
        // the placement of another element.
        const auto placement = id <= std::numeric_limits<std::uint32_t>::max() ? placements.find(static_cast<std::uint32_t>(id))
                                                                               : placements.end();
        if (!e.location || !mesh || placement == placements.end()) {
            ++out.not_placed;
            continue;
        }
        // The placed solids are gathered apart, and a failure ends the loop early. The size
        // comparison after it notices this, so an instance is never written with only some of its
        // forms.
        std::vector<fg::ExtrusionSolid> moved;
        for (const auto& s : *solids) {
            auto p = placed(s, placement->second, *e.location, e.rotation.value_or(0.0));
            if (!p) break;
            moved.push_back(std::move(*p));
        }
        if (moved.size() != solids->size()) {
            ++out.not_placed;
            continue;
        }
        std::vector<fg::Point3> points;
        points.reserve(mesh->vertices.size());
        for (const auto& v : mesh->vertices) points.push_back({v.x, v.y, v.z});
        // Both sides are in the element's own coordinates here: the mesh is stored that way, and
        // placed() has brought the solids there.
        const auto agreement = fg::mesh_agreement(moved, points, mesh->triangles);
        if (!agreement) {
            ++out.mesh_not_compared;
            continue;
        }
        // The difference may have either sign, hence the absolute value. The limit is the
        // comparison's own allowance plus a ten-thousandth of the enclosed volume: an allowance of
        // 0.002 and a volume of 50 allow 0.007.
        if (std::abs(agreement->volume_difference) > agreement->volume_allowance + kVolumeShare * agreement->enclosed_volume) {
            ++out.volume_mismatch;
            continue;
        }
        // Equal volumes do not prove equal shapes, so the distances are tested as well, from the
        // mesh to the forms here and from the forms to the mesh next. The first test that fails
        // decides the count.
        if (agreement->mesh_to_form > kVertexDistance) {
            ++out.vertex_mismatch;
            continue;
        }
        if (agreement->form_to_mesh > kSampleDistance) {
            ++out.sample_mismatch;
            continue;
        }
        // The new body is completed before the element is touched, so a profile that cannot be
        // written leaves the saved mesh as it was.
        std::vector<SolidShape> body;
        bool written = true;
        for (const auto& s : moved) {
            auto shapes = placed_extrusions(s);
            if (!shapes) {
                written = false;
                break;
            }
            body.insert(body.end(), std::make_move_iterator(shapes->begin()), std::make_move_iterator(shapes->end()));
        }
        if (!written) {
            ++out.profile_not_written;
            continue;
        }
        // Has to be read before the body is moved into the compound on the next line.
        const bool arcs = std::any_of(body.begin(), body.end(), has_arc);
        // This destroys the mesh that the pointer above refers to; it must not be used from here
        // on.
        e.solid = SolidShape{SolidShape::Compound{std::move(body)}};
        // Besides telling where the body came from, the new BodySource value keeps the element
        // from being offered again, since offered_instances looks for saved_graphics_mesh.
        for (auto& p : e.property_set->properties) {
            if (p.name == "BodySource") p.value = PropertyValue::Text("family_extrusions");
            else if (p.name == "SpaceOutlineSource") p.value = PropertyValue::Text("family_body");
        }
        // Both lookups succeed, because solids_of already found this instance's symbol and family.
        if (notes) note_forms(file, id, family_of->at(symbol_of->at(id)), family_form_ids, records->sources);
        ++out.replaced;
        if (arcs) ++out.replaced_with_arcs;
    }
    return out;
}

}  // namespace rvt::ifc::family_form_pass

namespace rvt::ifc::family_extrusions {

// Runs the pass with the file's own readers; attach_extrusions takes them as an argument, so it
// can also run on others.
std::expected<FamilyExtrusionOutcome, rvt::error::Error> attach_with_control(RevitFile& file, IfcModel& model,
                                                                          const WalkerControl& control) {
    return family_form_pass::attach_extrusions(file, model, control, family_form_pass::file_sources());
}

}  // namespace rvt::ifc::family_extrusions
