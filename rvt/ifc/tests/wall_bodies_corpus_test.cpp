// The walls of the real files as exported, against what the files say of
// them: the height each wall stores, the thickness of its type's layers and
// the layer set it carries, and the location line or arc the wall is drawn
// along, with the length that line gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <numbers>
#include <set>
#include <string>

#include "rvt/ifc/body_geometry.hpp"
#include "rvt/ifc/export_pipeline.hpp"
#include "rvt/ifc/step_writer/type_objects.hpp"
#include "rvt/research/native_element_parameters.hpp"
#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/layers.hpp"

namespace {

using namespace rvt::ifc;
using entities::Element;
namespace psm = rvt::research::partition_schema_mvp;
namespace pba = rvt::research::partition_beam_axes;
namespace nep = rvt::research::native_element_parameters;

constexpr double kMillimetre = 0.001 / 0.3048;
// The height a wall stores for itself, in feet.
constexpr std::int64_t kStoredHeight = -1001101;

// The box of a ring in plan.
struct PlanBox {
    double lo_x = INFINITY, hi_x = -INFINITY, lo_y = INFINITY, hi_y = -INFINITY;
};
PlanBox box_of(const body_geometry::Ring& ring) {
    PlanBox b;
    for (const auto& p : ring) {
        b.lo_x = std::min(b.lo_x, p.x);
        b.hi_x = std::max(b.hi_x, p.x);
        b.lo_y = std::min(b.lo_y, p.y);
        b.hi_y = std::max(b.hi_y, p.y);
    }
    return b;
}

// The plan extent of a body across and along its own axes.
std::optional<std::pair<double, double>> plan_sides(const entities::Extrusion& body) {
    if (!body.profile) return std::pair{std::min(body.length, body.width), std::max(body.length, body.width)};
    const auto rings = body_geometry::extrusion_rings(body);
    if (!rings || rings->outer.empty()) return std::nullopt;
    const auto b = box_of(rings->outer);
    return std::pair{std::min(b.hi_x - b.lo_x, b.hi_y - b.lo_y), std::max(b.hi_x - b.lo_x, b.hi_y - b.lo_y)};
}

// The distance of a point from the infinite line through a and b.
double off_line(double x, double y, const pba::Point3& a, const pba::Point3& b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    return std::abs((x - a[0]) * dy - (y - a[1]) * dx) / std::hypot(dx, dy);
}

}  // namespace

TEST(WallBodiesCorpus, WallsKeepTheirStoredHeightsTypeThicknessesAndLines) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    std::size_t checked_heights = 0, checked_thicknesses = 0, checked_lines = 0, checked_arcs = 0, checked_layers = 0;
    for (const char* name : {"wall-level1-to-level2-2014.rvt", "wall-profile-square-opening-2014.rvt", "little-house-2019.rvt",
                             "walls-2020.rvt", "openings-2022.rvt"}) {
        SCOPED_TRACE(name);
        const auto path = std::filesystem::path(dir) / "rvt" / name;
        auto file = rvt::RevitFile::open_with_limits(path, rvt::OpenLimits{});
        ASSERT_TRUE(file) << file.error().text();
        const auto release = file->layout_release();
        ASSERT_TRUE(release);
        auto recovered = rvt::research::recover_partition_schema_mvp(*file, *release, {});
        ASSERT_TRUE(recovered);
        std::map<std::uint32_t, const rvt::DecodedElement*> walls;
        std::set<std::uint64_t> ids;
        std::set<std::uint32_t> ids32;
        for (const auto& w : (*recovered)[rvt::research::PartitionSchemaMvp::Walls])
            if (w.id) {
                walls[*w.id] = &w;
                ids.insert(*w.id);
                ids32.insert(*w.id);
            }
        ASSERT_FALSE(walls.empty());
        auto stored = nep::read_selected(*file, ids, [](std::string_view) { return true; }, nep::TypeScope::selected_only, false);
        ASSERT_TRUE(stored) << stored.error().text();
        auto lines = pba::scan_records_noting_current<pba::BoundedLine>(*file, *release, ids32, pba::first_bounded_line,
                                                                        pba::Copies::Current, "bounded_line");
        ASSERT_TRUE(lines);
        auto arcs = pba::scan_first_records<pba::BoundedArc>(*file, *release, ids32, pba::first_bounded_arc,
                                                             pba::Copies::Current, "bounded_arc");
        ASSERT_TRUE(arcs);

        auto run = run_export_with_limits(*file, ExportOptions{}, ExportLimits{});
        ASSERT_TRUE(run) << run.error().text();
        for (const auto& entity : run->model.entities) {
            const auto* e = entity.as<Element>();
            if (!e || e->class_name != "IFCWALL" || !e->profile || !e->location) continue;
            const auto id = step_writer::element_id_of(e->tag);
            ASSERT_TRUE(id);
            SCOPED_TRACE(*id);
            const auto it = walls.find(*id);
            ASSERT_NE(it, walls.end());
            const auto& fields = it->second->fields;

            // Height: what the wall stores, unless its top is joined to
            // something above (a roof), when the body reaches the highest
            // point of that join.
            const auto* joined = psm::first_of(fields, "m_wall_top_joined", rvt::InstanceField::Kind::Bool);
            const bool top_joined = joined && joined->flag;
            if (const auto p = stored->by_element.find(*id); p != stored->by_element.end() && !top_joined)
                for (const auto& parameter : p->second)
                    if (parameter.definition_id == kStoredHeight && parameter.value.as_f64()) {
                        EXPECT_NEAR(e->profile->depth, *parameter.value.as_f64(), kMillimetre);
                        ++checked_heights;
                    }

            // Thickness: the sum of the type's layers.
            const auto* layers = psm::first_of(fields, "m_wall_layers", rvt::InstanceField::Kind::List);
            const auto sides = plan_sides(*e->profile);
            ASSERT_TRUE(sides);
            const auto arc = arcs->find(*id);
            double thickness = 0;
            if (layers) {
                const auto bands = psm::layers::layer_bands_from_field(*layers);
                ASSERT_TRUE(bands);
                for (const auto& b : *bands) thickness += b.width;
                if (arc == arcs->end()) {
                    EXPECT_NEAR(sides->first, thickness, kMillimetre);
                    ++checked_thicknesses;
                }
                // The exported layer set: the type's layers, in order and
                // with their widths.
                if (e->layer_set) {
                    ASSERT_LT(*e->layer_set, run->model.material_layer_sets.size());
                    const auto& set = run->model.material_layer_sets[*e->layer_set];
                    ASSERT_EQ(set.layers.size(), bands->size());
                    for (std::size_t k = 0; k < bands->size(); ++k)
                        EXPECT_NEAR(set.layers[k].thickness, (*bands)[k].width, 1e-9) << k;
                    ++checked_layers;
                }
            }

            // A curved wall: its plan lies between the faces of its arc and
            // sweeps the arc's angles, so it is as thick as its type and runs
            // as long as its location arc.
            if (arc != arcs->end()) {
                ASSERT_TRUE(layers);
                const auto outline = body_geometry::plan_outline(*e->profile, body_geometry::placement_of(*e));
                ASSERT_TRUE(outline && !outline->outer.empty());
                const auto& a = arc->second;
                double near = INFINITY, far = 0, lo = INFINITY, hi = -INFINITY;
                for (const auto& p : outline->outer) {
                    const double dx = p.x - a.centre[0], dy = p.y - a.centre[1];
                    near = std::min(near, std::hypot(dx, dy));
                    far = std::max(far, std::hypot(dx, dy));
                    // The angle in the arc's own axes, counted from its start.
                    double t = std::atan2(dx * a.y_axis[0] + dy * a.y_axis[1], dx * a.x_axis[0] + dy * a.x_axis[1]);
                    while (t < a.start_angle - 1e-6) t += 2 * std::numbers::pi;
                    lo = std::min(lo, t);
                    hi = std::max(hi, t);
                }
                EXPECT_NEAR(near, a.radius - thickness / 2, kMillimetre);
                EXPECT_NEAR(far, a.radius + thickness / 2, kMillimetre);
                EXPECT_NEAR(lo * a.radius, a.start_angle * a.radius, kMillimetre);
                EXPECT_NEAR(hi * a.radius, a.end_angle * a.radius, kMillimetre);
                std::cout << name << " arc wall " << *id << ": radius " << a.radius << " ft, sweep "
                          << (a.end_angle - a.start_angle) << " rad, thickness " << (far - near) << " ft\n";
                ++checked_arcs;
            }

            // Position and length: the body's centre lies on the wall's
            // location line (every wall of these files is drawn on its centre
            // line), and the body is as long as the line less its cut-backs.
            if (const auto line = lines->curves.find(*id); line != lines->curves.end()) {
                const auto a = line->second.start(), b = line->second.end();
                // Cut-backs: the join trims, and the reaches of ends that
                // stop at the face of a wall they meet.
                double trims = psm::first_float(fields, "m_wall_trim_start").value_or(0) +
                               psm::first_float(fields, "m_wall_trim_end").value_or(0);
                for (const char* reach : {"m_wall_join_start_reach", "m_wall_join_end_reach"})
                    trims -= std::min(0.0, psm::first_float(fields, reach).value_or(0));
                EXPECT_LE(off_line(e->location->x, e->location->y, a, b), kMillimetre);
                const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
                // Each end then reaches on by nothing or by half the wall's
                // thickness (where the wall covers a corner).
                const double extra = sides->second - (length - trims), half = sides->first / 2;
                const double ends = std::round(extra / half);
                EXPECT_GE(ends, 0);
                EXPECT_LE(ends, 2);
                EXPECT_NEAR(extra, ends * half, kMillimetre);
                ++checked_lines;
            }
        }
    }
    std::cout << checked_heights << " stored heights, " << checked_thicknesses << " type thicknesses, " << checked_lines
              << " location lines, " << checked_arcs << " location arcs and " << checked_layers << " layer sets matched\n";
    EXPECT_GT(checked_heights, 0u);
    EXPECT_GT(checked_arcs, 0u);
    EXPECT_GT(checked_layers, 0u);
}

// The 2018 sample's two semicircular walls and the six walls of its hexagon.
// The arcs sit after a curve marker of other data and the hexagon's record
// boxes hold the reaches of their joins; the walls are drawn along their
// arcs and lines all the same, as thick as their type and as long as their
// location curves, within the boxes their records store.
TEST(WallBodiesCorpus, CurvedAndTurnedWallsOfThe2018SampleFollowTheirCurves) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    const auto path = std::filesystem::path(dir) / "rvt" / "elevation-sample-2018.rvt";
    if (dir.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "no corpus";
    auto file = rvt::RevitFile::open_with_limits(path, rvt::OpenLimits{});
    ASSERT_TRUE(file) << file.error().text();
    const auto release = file->layout_release();
    ASSERT_TRUE(release);
    const std::set<std::uint32_t> curved{332055, 332056};
    std::set<std::uint32_t> ids{332055, 332056, 332158, 332159, 332160, 332161, 332162, 332163};
    auto recovered = rvt::research::recover_partition_schema_mvp(*file, *release, {});
    ASSERT_TRUE(recovered);
    std::map<std::uint32_t, rvt::research::RecordBox> boxes;
    for (const auto& w : (*recovered)[rvt::research::PartitionSchemaMvp::Walls])
        if (w.id && ids.contains(*w.id))
            if (const auto box = rvt::research::element_record_bbox(w.fields)) boxes[*w.id] = *box;
    const auto lines = pba::scan_records_noting_current<pba::BoundedLine>(*file, *release, ids, pba::first_bounded_line,
                                                                          pba::Copies::Current, "bounded_line");
    const auto arcs = pba::scan_first_records<pba::BoundedArc>(*file, *release, ids, pba::first_bounded_arc,
                                                               pba::Copies::Current, "bounded_arc");
    ASSERT_TRUE(lines && arcs);
    auto run = run_export_with_limits(*file, ExportOptions{}, ExportLimits{});
    ASSERT_TRUE(run) << run.error().text();

    constexpr double kThickness = 8.0 / 12;  // the type's one layer of 8 inches
    constexpr double kCubicMetre = 1 / (0.3048 * 0.3048 * 0.3048);
    std::set<std::uint32_t> seen;
    for (const auto& entity : run->model.entities) {
        const auto* e = entity.as<Element>();
        if (!e || e->class_name != "IFCWALL" || !e->profile || !e->location) continue;
        const auto id = step_writer::element_id_of(e->tag);
        if (!id || !ids.contains(*id)) continue;
        SCOPED_TRACE(*id);
        seen.insert(*id);
        const auto outline = body_geometry::plan_outline(*e->profile, body_geometry::placement_of(*e));
        ASSERT_TRUE(outline && outline->holes.empty());
        const double height = e->profile->depth;
        const double volume = std::abs(body_geometry::signed_area(outline->outer)) * height;
        const auto [lo_x, hi_x, lo_y, hi_y] = box_of(outline->outer);
        const auto box = boxes.find(*id);
        ASSERT_NE(box, boxes.end());
        const auto& [min, max] = box->second;
        EXPECT_GE(lo_x, min[0] - kMillimetre);
        EXPECT_LE(hi_x, max[0] + kMillimetre);
        EXPECT_GE(lo_y, min[1] - kMillimetre);
        EXPECT_LE(hi_y, max[1] + kMillimetre);
        if (curved.contains(*id)) {
            // Half a ring 8 inches thick about a radius of 13 feet, which
            // fills the record box: 26.67 by 13.33 feet, 15.4 m3.
            EXPECT_FALSE(lines->curves.contains(*id));
            const auto arc = arcs->find(*id);
            ASSERT_NE(arc, arcs->end());
            const auto& a = arc->second;
            EXPECT_EQ(a.radius, 13);
            EXPECT_NEAR(a.end_angle - a.start_angle, std::numbers::pi, 1e-12);
            EXPECT_NEAR(hi_x - lo_x, max[0] - min[0], kMillimetre);
            EXPECT_NEAR(hi_y - lo_y, max[1] - min[1], kMillimetre);
            EXPECT_NEAR(hi_x - lo_x, 2 * (a.radius + kThickness / 2), kMillimetre);
            EXPECT_NEAR(volume, std::numbers::pi * a.radius * kThickness * height, 1e-3 * volume);
            EXPECT_NEAR(volume / kCubicMetre, 15.42, 0.01);
        } else {
            // As long as its line, 8 inches thick and centred on the line:
            // 5.47 m3 where the record box holds 25 to 66.
            const auto line = lines->curves.find(*id);
            ASSERT_NE(line, lines->curves.end());
            const auto a = line->second.start(), b = line->second.end();
            const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
            EXPECT_NEAR(length, 14.5, 1e-9);
            EXPECT_NEAR(volume, length * kThickness * height, 1e-3 * volume);
            EXPECT_NEAR(volume / kCubicMetre, 5.47, 0.01);
            EXPECT_LE(off_line(e->location->x, e->location->y, a, b), kMillimetre);
            // Its body is the layered outline drawn through its joins.
            ASSERT_TRUE(e->property_set);
            const auto source = std::find_if(e->property_set->properties.begin(), e->property_set->properties.end(),
                                             [](const auto& p) { return p.name == "BodySource"; });
            ASSERT_NE(source, e->property_set->properties.end());
            EXPECT_EQ(source->value.text, "partition_wall_centreline_layer_joins");
        }
    }
    EXPECT_EQ(seen, ids);
}

TEST(WallBodiesCorpus, TheDiagonalBraceOfTheStructuralModelRunsAlongItsLine) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    const auto path = std::filesystem::path(dir) / "rvt" / "structural-model-2016.rvt";
    if (dir.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "no corpus";
    auto file = rvt::RevitFile::open_with_limits(path, rvt::OpenLimits{});
    ASSERT_TRUE(file) << file.error().text();
    const auto release = file->layout_release();
    ASSERT_TRUE(release);
    // Brace 316637: its copies in two partitions disagree; the current
    // partition's copy is a 45-degree line corner to corner of its box.
    const auto lines = pba::scan_records_noting_current<pba::BoundedLine>(*file, *release, {316637}, pba::first_bounded_line,
                                                                          pba::Copies::Current, "bounded_line");
    ASSERT_TRUE(lines);
    ASSERT_TRUE(lines->from_current.contains(316637));
    const auto a = lines->curves.at(316637).start(), b = lines->curves.at(316637).end();
    EXPECT_NEAR(std::abs(b[2] - a[2]), std::hypot(b[0] - a[0], b[1] - a[1]), 1e-6);
    auto run = run_export_with_limits(*file, ExportOptions{}, ExportLimits{});
    ASSERT_TRUE(run) << run.error().text();
    const Element* brace = nullptr;
    for (const auto& entity : run->model.entities)
        if (const auto* e = entity.as<Element>(); e && e->tag == "316637") brace = e;
    ASSERT_NE(brace, nullptr);
    // A body swept along the line, not an upright box: its path rises as
    // far as it runs, over the line's length.
    ASSERT_TRUE(brace->solid);
    const auto* swept = std::get_if<entities::SolidShape::SweptPath>(&brace->solid->shape);
    ASSERT_NE(swept, nullptr);
    ASSERT_EQ(swept->directrix.size(), 2u);
    const auto& p = swept->directrix[0];
    const auto& q = swept->directrix[1];
    EXPECT_NEAR(std::abs(q.z - p.z), std::hypot(q.x - p.x, q.y - p.y), 1e-6);
    EXPECT_NEAR(std::hypot(q.x - p.x, q.y - p.y, q.z - p.z), std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]), 1e-6);
    ASSERT_TRUE(brace->property_set);
    const auto source = std::find_if(brace->property_set->properties.begin(), brace->property_set->properties.end(),
                                     [](const auto& p) { return p.name == "BodySource"; });
    ASSERT_NE(source, brace->property_set->properties.end());
    EXPECT_EQ(source->value.text, "partition_beam_axis");
}
