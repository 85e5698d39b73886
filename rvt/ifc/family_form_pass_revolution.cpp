// The family revolution pass: a Revit 2020 family file whose only model form
// is one visible revolution gets one proxy element with that revolved body,
// when its profile survives being written at the file's precision.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "rvt/ifc/family_form_pass.hpp"
#include "rvt/research/native_form_geometry_math.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/native_json.hpp"

namespace rvt::ifc::family_form_pass {

using entities::Element;
using entities::Property;
using entities::PropertyValue;
using entities::SolidShape;
using rvt::error::Error;
namespace np = rvt::research::native_parameters;

namespace {

// Both walks in attach raise their count before comparing, so 2000 records pass and the 2001st
// refuses the file. Each walk keeps its own count.
constexpr std::size_t kRecordBudget = 2000;
constexpr np::GraphBudgets kGraphBudgets{200'000, 100'000, 128};
// Two pi in radians, the sweep an arc profile must cover before analytic_shape accepts it.
constexpr double kFullTurn = 6.283185307179586;

Error refusal(std::string_view text) { return Error::invalid_input(std::string(text)); }

// A coordinate as the file writes it: metres with six decimals, read back.
double written(double feet) {
    // Six decimals of a metre merge close values: 1 ft and 1.000001 ft both become 0.304800. The
    // checks in analytic_shape use these merged values, because that is what a reader of the file
    // gets.
    const std::string text = fmt::format("{:.6f}", feet * 0.3048);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The parse must use up the whole text or the result is NaN. An infinite or NaN input prints
    // as text that strtod accepts in full, so the caller still has to test for finite values.
    return end == text.c_str() + text.size() ? v : std::nan("");
}

// What the second walk collects. attach judges it only after the walk has ended, since a record
// that rules the file out may come after the revolution.
struct Gathered {
    fg::FormDocument document;
    bool other_forms = false;
    std::vector<std::pair<std::uint64_t, bool>> revolutions;  // id, visible
};

}  // namespace

// Pushes one item for each visibility entry across all the parameter sets, whatever its value. The
// caller can then tell a single clear setting from a missing or repeated one.
std::vector<std::optional<std::int64_t>> visible(std::span<const np::GraphObject> objects) {
    std::vector<std::optional<std::int64_t>> out;
    for (const auto& o : objects) {
        if (o.class_name != "ParamValueSetInt") continue;
        const auto* set = rvt::research::native_graph_reads::member(o, "m_paramSet");
        const auto* entries = set ? set->as_list() : nullptr;
        if (!entries) continue;
        for (const auto& e : *entries) {
            const auto* pid = e.as_obj() ? e.get("m_paramId") : nullptr;
            if (!pid || rvt::research::native_json::identifier_i64(*pid) != rvt::research::native_family_forms::kVisibilityParameter)
                continue;
            out.push_back(rvt::research::native_graph_reads::integer(e.get("m_value")));
        }
    }
    return out;
}

std::expected<SolidShape, std::string> analytic_shape(const fg::revolution::Revolution& r) {
    using R = std::expected<SolidShape, std::string>;
    // Names the expected type in full so that each early return converts to the same result type.
    const auto fail = [](const char* text) { return R(std::unexpected(std::string(text))); };
    const auto& loops = r.sketch_profile.loops;
    // A profile with a hole has more than one loop and is refused here, as is one with no loop, so
    // front() below has an element.
    if (loops.size() != 1) return fail("requires one analytic profile loop");
    const auto& curves = loops.front().curves;
    const auto lines = static_cast<std::size_t>(std::count_if(
        curves.begin(), curves.end(), [](const fg::Curve& c) { return std::holds_alternative<fg::Curve::Line>(c.kind); }));
    // Straight-line profiles may sweep any angle, but one arc in the profile demands a full turn
    // within 1e-10 radians. A half turn with an arc is refused, and the negated comparison refuses
    // a NaN angle too.
    if (lines != curves.size() && !(std::abs(r.end_angle - r.start_angle - kFullTurn) < 1e-10))
        return fail("partial revolution with an arc profile lacks native export confirmation");
    auto c = indexed_curve(curves, true, 1.0);
    if (!c) return fail("unwritable revolution profile");
    const auto line_segments = static_cast<std::size_t>(std::count_if(c->segments.begin(), c->segments.end(), [](const auto& s) {
        return s.kind == entities::CurveSegment::Kind::Line;
    }));
    // The curve must come back with as many line segments as the sketch had. Three lines and one
    // arc that return as four lines mean the arc was flattened, and the body would no longer match
    // the sketch.
    if (line_segments != lines) return fail("arc collapses at IFC precision");
    std::vector<std::pair<double, double>> points;
    for (const auto& p : c->points) {
        const double x = written(p.x), y = written(p.y);
        if (!std::isfinite(x) || !std::isfinite(y)) return fail("nonfinite written profile point");
        points.emplace_back(x + 0.0, y + 0.0);  // -0.0 becomes 0.0
    }
    // Sorts a copy because the segments index into points by position. Once sorted, equal points
    // are neighbours, so this finds any repeated point and not just consecutive ones.
    auto sorted = points;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return fail("profile points coincide at IFC precision");
    for (const auto& s : c->segments) {
        if (s.kind != entities::CurveSegment::Kind::Arc) continue;
        const auto& a = points[s.positions[0]];
        const auto& m = points[s.positions[1]];
        const auto& e = points[s.positions[2]];
        // Twice the signed area of the triangle through the arc's three rounded points. (0,0),
        // (1,0), (2,0) give 0 and define no circle, while (0,0), (1,1), (2,0) give -2 and pass.
        const double cross = (m.first - a.first) * (e.second - a.second) - (m.second - a.second) * (e.first - a.first);
        if (!std::isfinite(cross) || !(std::abs(cross) > 1e-16)) return fail("collinear arc at IFC precision");
    }
    // Turns the radial direction about the axis by the start angle, because the body stores only a
    // sweep and must begin at its reference direction. A start angle of 0 leaves radial as it is.
    // The formula has no term along the axis, so it relies on radial being perpendicular to a unit
    // axis.
    const auto turned = fg::add(fg::scale(r.radial, std::cos(r.start_angle)), fg::scale(fg::cross(r.axis, r.radial), std::sin(r.start_angle)));
    SolidShape::OrientedRevolvedArea body;
    body.origin = {r.origin[0], r.origin[1], r.origin[2]};
    body.axis = {r.axis[0], r.axis[1], r.axis[2]};
    body.reference_direction = {turned[0], turned[1], turned[2]};
    body.angle = r.end_angle - r.start_angle;
    // The curve keeps its own coordinates; the rounded points served only the checks. The move has
    // to stay after the last read of the segments.
    body.profile.shape = entities::ProfileDef::IndexedPolyCurve{std::move(*c)};
    return SolidShape{std::move(body)};
}

}  // namespace rvt::ifc::family_form_pass

namespace rvt::ifc::family_revolutions {

using namespace family_form_pass;

// Returns 0 when the pass does not apply, 1 when it added an element, and an error when a
// revolution is present but cannot be exported. The model is changed only by the last step, so an
// error or a cancellation leaves it as it was.
std::expected<std::uint64_t, Error> attach(RevitFile& file, IfcModel& model, const WalkerControl& control) {
    const auto names = file.stream_names();
    const auto has = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    // Only a file with a PartAtom stream and no ProjectInformation stream goes on; another kind of
    // file is not an error.
    if (!has("PartAtom") || has("ProjectInformation")) return 0;
    auto release = file.layout_release();
    if (!release) return std::unexpected(release.error());
    if (*release != 2020) return 0;
    if (control.cancelled()) return std::unexpected(Error::cancelled());
    auto envelope = rvt::research::native_document::read_single_envelope(file, "Formats/Latest");
    if (!envelope) return std::unexpected(envelope.error());
    auto registry = rvt::research::schema_registry::parse(envelope->first);
    if (!registry) return std::unexpected(registry.error());
    fg::Document document{std::move(*registry), {}, *release};
    for (const auto& n : names)
        if (n.starts_with("Partitions/")) document.streams.push_back(n);
    // Sorting makes the stream order independent of the order in which stream_names lists them.
    std::sort(document.streams.begin(), document.streams.end());

    std::size_t revolutions = 0;
    // This walk looks only at class names, so a family without a revolution leaves before any
    // record is decoded.
    auto first = fg::walk(file, document,
                          [&](std::uint64_t, std::span<const std::byte>, std::optional<std::string_view> cls)
                              -> std::expected<void, Error> {
                              if (control.cancelled()) return std::unexpected(Error::cancelled());
                              if (cls != "RevolutionElem") return {};
                              if (++revolutions > kRecordBudget) return std::unexpected(refusal("family revolution record budget exceeded"));
                              return {};
                          });
    if (!first) return std::unexpected(first.error());
    if (revolutions == 0) return 0;

    Gathered g;
    std::size_t decoded = 0;
    auto second = fg::walk(
        file, document,
        [&](std::uint64_t id, std::span<const std::byte> body, std::optional<std::string_view> cls) -> std::expected<void, Error> {
            if (control.cancelled()) return std::unexpected(Error::cancelled());
            if (!cls) return {};
            // These classes only raise a flag here. They are refused after the walk, and only when
            // a revolution was found.
            static constexpr std::string_view kOthers[] = {"SweepElem",      "BlendElem",      "Text3dElem",     "ExtrusionElem",
                                                           "SweptBlendElem", "FamilyInstance", "ImportInstance", "FreeFormElement"};
            if (std::find(std::begin(kOthers), std::end(kOthers), *cls) != std::end(kOthers)) g.other_forms = true;
            if (cls != "CurveElem" && cls != "VarSketch" && cls != "SketchPlane" && cls != "RevolutionElem") return {};
            if (++decoded > kRecordBudget) return std::unexpected(refusal("family revolution record budget exceeded"));
            auto graph = np::decode_graph_with_limits(body, document.registry, kGraphBudgets);
            if (!graph) return std::unexpected(graph.error());
            // The decoder must account for every byte of the record; a shorter graph is refused
            // rather than used in part.
            if (graph->record_length != body.size()) return std::unexpected(refusal("incomplete family form record"));
            if (cls == "RevolutionElem") {
                const auto entries = visible(graph->objects);
                // Visible means exactly one entry with the value 1. No entry, two entries or a
                // value of 0 all count as not visible, and the file is refused below.
                g.revolutions.emplace_back(id, entries.size() == 1 && entries.front() == 1);
            }
            g.document.insert(id, std::move(*graph));
            return {};
        });
    if (!second) return std::unexpected(second.error());
    if (g.revolutions.empty()) return 0;
    // The single-revolution checks below depend on having seen every record, so groups left
    // unsplit are refused first.
    if (second->unsplit_groups != 0) return std::unexpected(refusal("unframed family groups"));
    if (g.other_forms) return std::unexpected(refusal("family contains other model forms or nested instances"));
    if (g.revolutions.size() > 1) return std::unexpected(refusal("requires one standalone revolution"));
    if (!g.revolutions.front().second) return std::unexpected(refusal("revolution visibility is not explicitly on"));
    // The proxy must be the model's only element, so one added earlier stops this pass.
    if (std::any_of(model.entities.begin(), model.entities.end(),
                    [](const entities::IfcEntity& e) { return std::holds_alternative<Element>(e.value); }))
        return std::unexpected(refusal("family already has exported elements"));
    if (control.cancelled()) return std::unexpected(Error::cancelled());
    const std::uint64_t id = g.revolutions.front().first;
    auto revolution = g.document.revolution(id);
    if (!revolution) return std::unexpected(refusal(revolution.error()));
    auto shape = analytic_shape(*revolution);
    if (!shape) return std::unexpected(refusal(shape.error()));
    if (control.cancelled()) return std::unexpected(Error::cancelled());
    Element e;
    e.class_name = "IFCBUILDINGELEMENTPROXY";
    e.name = fmt::format("Revolution {}", id);
    e.tag = std::to_string(id);
    // The body already holds its origin and axes, so the placement adds no shift of its own.
    e.location = entities::Point3{0, 0, 0};
    e.property_set = entities::PropertySet{
        "RvtFamilyFormGeometry",
        {Property{"BodySource", PropertyValue::Text("family_revolution")}, Property{"RevitClass", PropertyValue::Text("RevolutionElem")}}};
    e.solid = std::move(*shape);
    model.entities.push_back(entities::IfcEntity{std::move(e)});
    return 1;
}

}  // namespace rvt::ifc::family_revolutions
