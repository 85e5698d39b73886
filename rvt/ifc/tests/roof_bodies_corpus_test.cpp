// The footprint roofs of the real files as exported: each is drawn from its
// slope edges, and its body fills the height and the plan of its record box
// (a roof joined to another one reaches it); a wall joined at its top to a
// sloped roof follows the roof's underside.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "rvt/ifc/export_pipeline.hpp"
#include "rvt/ifc/step_writer/type_objects.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"

namespace {

using namespace rvt::ifc;
using entities::Element;
namespace psm = rvt::research::partition_schema_mvp;

}  // namespace

TEST(RoofBodiesCorpus, FootprintRoofsFillTheirRecordBoxes) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    std::size_t roofs = 0;
    std::set<std::string> cut_walls;
    for (const char* name : {"little-house-2019.rvt", "openings-2022.rvt"}) {
        SCOPED_TRACE(name);
        auto file = rvt::RevitFile::open_with_limits(std::filesystem::path(dir) / "rvt" / name, rvt::OpenLimits{});
        ASSERT_TRUE(file);
        const auto release = file->layout_release();
        ASSERT_TRUE(release);
        auto recovered = rvt::research::recover_partition_schema_mvp(*file, *release, {});
        ASSERT_TRUE(recovered);
        std::map<std::uint32_t, const rvt::DecodedElement*> by_id;
        for (const auto& list : recovered->lists)
            for (const auto& e : list)
                if (e.id && e.class_name == "Roof") by_id[*e.id] = &e;

        auto run = run_export_with_limits(*file, ExportOptions{}, ExportLimits{});
        ASSERT_TRUE(run) << run.error().text();
        for (const auto& entity : run->model.entities) {
            const auto* e = entity.as<Element>();
            // The walls under the dormer roof 3826, joined at their tops,
            // follow the roof's underside: the gable wall up to the ridge.
            if (e && e->class_name == "IFCWALL" && (e->tag == "4046" || e->tag == "4093" || e->tag == "4144") &&
                e->solid.has_value())
                cut_walls.insert(*e->tag);
            if (!e || e->class_name != "IFCROOF") continue;
            const auto id = step_writer::element_id_of(e->tag);
            ASSERT_TRUE(id);
            SCOPED_TRACE(*id);
            ++roofs;
            ASSERT_TRUE(by_id.contains(*id));
            const auto& fields = by_id.at(*id)->fields;
            ASSERT_TRUE(e->location && e->solid);
            const auto* mesh = std::get_if<entities::SolidShape::FacetedBrep>(&e->solid->shape);
            ASSERT_NE(mesh, nullptr) << "a footprint roof is drawn from its planes";
            double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
            for (const auto& v : mesh->vertices) {
                const double p[3] = {v.x + e->location->x, v.y + e->location->y, v.z + e->location->z};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], p[k]);
                    hi[k] = std::max(hi[k], p[k]);
                }
            }
            const double x = *psm::first_float(fields, "m_locationX"), y = *psm::first_float(fields, "m_locationY"),
                         z = *psm::first_float(fields, "m_locationZ"), w = *psm::first_float(fields, "m_bboxWidth"),
                         d = *psm::first_float(fields, "m_bboxDepth"), h = *psm::first_float(fields, "m_bboxHeight");
            EXPECT_NEAR(lo[2], z, 1e-4);
            EXPECT_NEAR(hi[2], z + h, 1e-4);
            EXPECT_NEAR(lo[0], x - w / 2, 1e-4);
            EXPECT_NEAR(hi[0], x + w / 2, 1e-4);
            EXPECT_NEAR(lo[1], y - d / 2, 1e-4);
            EXPECT_NEAR(hi[1], y + d / 2, 1e-4);
        }
    }
    EXPECT_EQ(roofs, 4u);
    EXPECT_EQ(cut_walls, (std::set<std::string>{"4046", "4093", "4144"}));
}

// The floor of openings-2022 sloped by one line of its sketch is drawn from
// its top plane and fills its record box.
TEST(RoofBodiesCorpus, SlopedFloorFillsItsRecordBox) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    auto file = rvt::RevitFile::open_with_limits(std::filesystem::path(dir) / "rvt" / "openings-2022.rvt", rvt::OpenLimits{});
    ASSERT_TRUE(file);
    auto run = run_export_with_limits(*file, ExportOptions{}, ExportLimits{});
    ASSERT_TRUE(run) << run.error().text();
    std::size_t found = 0;
    for (const auto& entity : run->model.entities) {
        const auto* e = entity.as<Element>();
        if (!e || e->class_name != "IFCSLAB" || e->tag != "5642") continue;
        ++found;
        ASSERT_TRUE(e->location && e->solid);
        const auto* mesh = std::get_if<entities::SolidShape::FacetedBrep>(&e->solid->shape);
        ASSERT_NE(mesh, nullptr);
        double lo = 1e300, hi = -1e300;
        for (const auto& v : mesh->vertices) {
            lo = std::min(lo, v.z + e->location->z);
            hi = std::max(hi, v.z + e->location->z);
        }
        EXPECT_NEAR(lo, -18.4851, 1e-3);
        EXPECT_NEAR(hi, 0.0, 1e-4);
    }
    EXPECT_EQ(found, 1u);
}

// The shafts of openings-2022 cut the floors 3031, 3039 and 5642 (and
// ceilings and a roof, whose holes are in their bodies only): each hole of a
// floor is an opening element of that floor, named after the floor's type
// and tagged with the shaft's id, through the floor's whole depth.
TEST(RoofBodiesCorpus, ShaftHolesOfFloorsAreOpeningElements) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    auto file = rvt::RevitFile::open_with_limits(std::filesystem::path(dir) / "rvt" / "openings-2022.rvt", rvt::OpenLimits{});
    ASSERT_TRUE(file);
    auto run = run_export_with_limits(*file, ExportOptions{}, ExportLimits{});
    ASSERT_TRUE(run) << run.error().text();
    std::set<std::pair<std::string, std::string>> cut;
    for (const auto& entity : run->model.entities) {
        const auto* o = entity.as<entities::VoidOpening>();
        if (!o) continue;
        const auto* host = run->model.entities.at(o->host).as<Element>();
        ASSERT_TRUE(host && host->tag);
        EXPECT_EQ(host->class_name, "IFCSLAB");
        EXPECT_EQ(o->name, "Floor:Floor 1:1860");
        EXPECT_NEAR(o->depth, *host->tag == "5642" ? 18.4851 : 1.0, 1e-3);
        EXPECT_GE(o->outline.size(), 4u);
        cut.emplace(o->tag, *host->tag);
    }
    const std::set<std::pair<std::string, std::string>> expected{
        {"4789", "3031"}, {"4834", "3031"}, {"4834", "3039"}, {"11216", "5642"}};
    EXPECT_EQ(cut, expected);
}
