// Base quantities of columns measured from their record box: free columns,
// round columns, and columns notched at the top by one level slab.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "rvt/ifc/column_quantities.hpp"
#include "rvt/ifc/step_writer/type_objects.hpp"

namespace {

namespace cq = rvt::ifc::column_quantities;
using rvt::ifc::entities::Element;
using rvt::ifc::entities::ElementPropertySet;
using rvt::ifc::entities::Extrusion;
using rvt::ifc::entities::IfcEntity;
using rvt::ifc::entities::Point2;
using rvt::ifc::entities::Point3;
using rvt::ifc::entities::ProfileDef;
using rvt::ifc::entities::PropertySet;
using rvt::ifc::entities::PropertyValue;
using State = rvt::ifc::wall_tops::SlabTop::State;

// A null source leaves the property set present but empty. The column passes one and so carries
// BodySource, while slabs and walls do not.
Element element(const char* cls, Point3 at, Extrusion body, std::string tag, const char* source = nullptr) {
    Element e;
    e.class_name = cls;
    e.location = at;
    e.rotation = 0.0;
    e.profile = std::move(body);
    e.tag = std::move(tag);
    e.property_set = PropertySet{"RvtElementRecordGeometry", {}};
    if (source) e.property_set->properties.push_back({"BodySource", PropertyValue::Text(source)});
    return e;
}

// A slab drawn from its plan polygon, from bottom to top.
Element slab(std::string tag, std::vector<Point2> polygon, double bottom, double top) {
    // The slab is placed at x = y = 0 without rotation, so its polygon points can be compared
    // directly with a column at the origin. Bottom 9.5 and top 10.5 give z = 9.5 and an extrusion
    // depth of 1.
    return element("IfcSlab", {0, 0, bottom}, Extrusion{ProfileDef{ProfileDef::Polygon{std::move(polygon)}}, 0, 0, top - bottom},
                   std::move(tag));
}

// The column is entity 0, which run() relies on to find its results, and partners follow from
// index 1. A case sets up entities, tops and item first and calls run() last.
struct Model {
    std::vector<IfcEntity> entities;
    rvt::ifc::wall_tops::SlabTops tops;
    cq::Pending item;

    // A 2 x 2 column centred at the origin, from 0 to 10, named 1.
    explicit Model(double box_width = 2.0) {
        // box_width changes only the drawn box. The fields item.b and item.h stay at 2, so another
        // width makes the box and the fields disagree.
        entities.push_back(IfcEntity{element("IFCCOLUMN", {0, 0, 0}, Extrusion::rectangle(box_width, 2, 10), "1",
                                             "partition_element_record_bbox")});
        item.b = item.h = 2.0;
        item.release = 2024;
    }
    void add(Element e, bool level = true) {
        // The tag has to be a number, because the parsed id is dereferenced and becomes the key in
        // tops. It is read before e is moved away below. Walls and beams pass level = false and
        // get no entry.
        if (level) tops[*rvt::ifc::step_writer::element_id_of(e.tag)] = {State::Level};
        entities.push_back(IfcEntity{std::move(e)});
    }
    // The quantities written on the column, as (name, value) pairs.
    std::vector<std::pair<std::string, double>> run() {
        // The call appends its property sets to the same entities vector, so the results are read
        // back from there by element index 0. An empty result means the column was not measured.
        cq::add_joined_column_quantities(entities, {item}, tops);
        std::vector<std::pair<std::string, double>> out;
        for (const auto& entity : entities)
            if (const auto* ps = entity.as<ElementPropertySet>(); ps && ps->element == 0)
                for (const auto& p : ps->set.properties) out.emplace_back(p.name, p.value.real);
        return out;
    }
};

void expect_quantities(const std::vector<std::pair<std::string, double>>& got,
                       const std::vector<std::pair<std::string, double>>& want, const char* what) {
    // A size mismatch leaves this helper at once, so the loop cannot index past the shorter list.
    // The calling test still goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Names are compared by position, so the order in which quantities are written is part of
        // what is expected.
        EXPECT_EQ(got[i].first, want[i].first) << what;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << what << " " << got[i].first;
    }
}

// The outline reaches far past the column on three sides, so inside a 2 x 2 column at the origin
// only the edge x = 0 cuts through.
const std::vector<Point2> kRightHalf{{0, -5}, {5, -5}, {5, 5}, {0, 5}};

}  // namespace

TEST(ColumnQuantities, FreeAndRoundColumns) {
    // The section is 2 x 2 = 4, the sides are perimeter 8 times height 10 = 80, and the volume is
    // 4 x 10 = 40. Nothing is cut away, so gross and net agree.
    const std::vector<std::pair<std::string, double>> free{
        {"CrossSectionArea", 4}, {"OuterSurfaceArea", 80}, {"GrossVolume", 40}, {"NetVolume", 40}};
    expect_quantities(Model().run(), free, "no partners");

    Model walled;
    // The wall runs from x = 3 to 7 and does not reach the column, which ends at x = 1. Being a
    // clean partner is enough to put Length in front of the same four values.
    walled.item.clean_partners = {7};
    walled.add(element("IfcWall", {5, 0, 0}, Extrusion::rectangle(4, 1, 10), "7"), false);
    auto with_length = free;
    with_length.insert(with_length.begin(), {"Length", 10});
    expect_quantities(walled.run(), with_length, "one clean wall partner");

    struct Case {
        const char* what;
        double box_width;
        const char* partner_class;  // a clean partner of this class, when set
        bool body_range;
        bool measured;
    };
    // The two box cases bracket the tolerance between box and fields: a difference of 0.00005 is
    // accepted and one of 0.0002 is refused.
    const Case cases[] = {
        {"an IFCWALLSTANDARDCASE partner", 2.0, "IFCWALLSTANDARDCASE", false, false},
        {"a partner of a class the column cannot read", 2.0, "IFCBEAM", false, false},
        {"box 2 x 2.0002 against fields 2 x 2", 2.0002, nullptr, false, false},
        {"box 2 x 2.00005 against fields 2 x 2", 2.00005, nullptr, false, true},
        {"body range written: free columns are still measured", 2.0, nullptr, true, true},
    };
    for (const auto& c : cases) {
        Model m(c.box_width);
        m.item.body_range = c.body_range;
        if (c.partner_class) {
            m.item.clean_partners = {7};
            m.add(element(c.partner_class, {5, 0, 0}, Extrusion::rectangle(4, 1, 10), "7"), false);
        }
        EXPECT_EQ(!m.run().empty(), c.measured) << c.what;
    }

    // A round column of diameter 1 and depth 10.
    auto round = [](std::uint32_t release, bool partner, bool body_range) {
        Model m(1.0);
        auto& body = *std::get<Element>(m.entities[0].value).profile;
        body.width = 1.0;
        m.item.b = m.item.h = 1.0;
        m.item.circular = true;
        m.item.release = release;
        m.item.body_range = body_range;
        if (partner) {
            m.item.clean_partners = {7};
            m.add(element("IFCWALL", {5, 0, 0}, Extrusion::rectangle(4, 1, 10), "7"), false);
        }
        return m.run();
    };
    // The side of the cylinder is pi x 1 x 10. It is the only quantity a round column gets here,
    // with no section area or volume.
    expect_quantities(round(2024, false, false), {{"OuterSurfaceArea", 10 * std::numbers::pi}}, "round 2024");
    // An earlier release, a clean wall partner and a written body range each stop a round column.
    // The last two did not stop the rectangular column above.
    EXPECT_TRUE(round(2023, false, false).empty());
    EXPECT_TRUE(round(2024, true, false).empty());
    EXPECT_TRUE(round(2024, false, true).empty());

    // Fields naming both partner lists and a size make an item; the round
    // diameter marks it circular while the rectangle stays its size.
    using rvt::InstanceField;
    // The partner's element id sits in the upper 32 bits of the reference, so 5 << 32 has to come
    // back as 5. The clean list is empty but still named.
    std::vector<std::pair<std::string, InstanceField>> fields{
        {"m_column_cut_partners", InstanceField::list_of({InstanceField::reference(std::uint64_t{5} << 32)})},
        {"m_column_clean_partners", InstanceField::list_of({})},
        {"m_column_release", InstanceField::integer(2024, 4, false)},
        {"m_column_rect_b", InstanceField::floating(1.5, 8)},
        {"m_column_rect_h", InstanceField::floating(2.5, 8)},
        {"m_column_round_diameter", InstanceField::floating(3, 8)}};
    const auto item = cq::pending_from_fields(fields, 3);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->cut_partners, std::vector<std::uint32_t>{5});
    EXPECT_EQ(item->release, 2024u);
    EXPECT_EQ(item->b, 1.5);
    EXPECT_EQ(item->h, 2.5);
    EXPECT_TRUE(item->circular);
    EXPECT_FALSE(item->body_range);
    // This keeps the two partner lists and the release and drops every size field, so no item can
    // be made.
    fields.erase(fields.begin() + 3, fields.end());
    EXPECT_FALSE(cq::pending_from_fields(fields, 3));
}

TEST(ColumnQuantities, ColumnsNotchedByOneLevelSlab) {
    // The slab covers x >= 0 from 9.5 to 10.5: half the column's top is
    // notched 0.5 deep.
    auto capped = [](std::vector<Point2> outline, double bottom, double top) {
        Model m;
        // Slab 9 stands in both lists because being a cut partner alone is not enough, as the
        // refused case with cleared clean partners shows.
        m.item.cut_partners = {9};
        m.item.clean_partners = {9};
        m.add(slab("9", std::move(outline), bottom, top));
        return m;
    };
    // The net volume is 40 less the notch of 2 x 0.5, which gives 39. Neither OuterSurfaceArea nor
    // GrossVolume is written for a notched column.
    expect_quantities(capped(kRightHalf, 9.5, 10.5).run(), {{"CrossSectionArea", 43.5}, {"NetVolume", 39}}, "square notch");
    // Cut along a diagonal through the column: the notched area is 2 as
    // well, but its edge is not square to the column.
    expect_quantities(capped({{-5, 5}, {5, -5}, {5, 5}}, 9.5, 10.5).run(), {{"NetVolume", 39}}, "diagonal notch");

    const auto section = cq::Section::of(true, 0, 0, 0, 2, 2);
    const auto measures = cq::notch(section, {kRightHalf, {}});
    ASSERT_TRUE(measures);
    // The covered half is 1 x 2 = 2. The slab covers the whole right face and half of two others,
    // 2 + 1 + 1 = 4 of the outline, and its own edge x = 0 runs 2 through the section.
    EXPECT_NEAR(measures->area, 2, 1e-12);
    EXPECT_NEAR(measures->face_inside, 4, 1e-12);
    EXPECT_NEAR(measures->edges_inside, 2, 1e-12);
    EXPECT_TRUE(measures->square);
    // A hole in the slab over the column is taken away from the area.
    const std::vector<Point2> hole{{0.25, -0.5}, {0.25, 0.5}, {0.75, 0.5}, {0.75, -0.5}};
    // The hole is 0.5 x 1 = 0.5 and lies wholly in the covered half, so 2 - 0.5 = 1.5 remains.
    EXPECT_NEAR(cq::overlap_area(section, {kRightHalf, {hole}}), 1.5, 1e-12);
    // Turned a quarter, the rectangle's ranges follow its own axes.
    const auto turned = cq::Section::of(true, 3, 0, std::numbers::pi / 2, 2, 4);
    EXPECT_NEAR(turned.u_low, -1, 1e-12);
    EXPECT_NEAR(turned.v_low, -5, 1e-12);
    EXPECT_NEAR(turned.corners[0].x, 5, 1e-12);
    EXPECT_NEAR(turned.corners[0].y, -1, 1e-12);

    struct Case {
        const char* what;
        std::function<void(Model&)> change;
    };
    // Each entry changes one condition of the square notch that was measured above, so an empty
    // result can be put down to that change.
    const Case refused[] = {
        {"slab bottom at the column bottom + 0.005", [](Model& m) {
             // Entity 1 is the slab. The depth grows along with the lowered bottom, so its top,
             // 10.505, still lies above the column's top and only the bottom is at issue.
             std::get<Element>(m.entities[1].value).location->z = 0.005;
             std::get<Element>(m.entities[1].value).profile->depth = 10.5;
         }},
        {"slab top below the column top - 0.005", [](Model& m) { std::get<Element>(m.entities[1].value).profile->depth = 0.49; }},
        {"two capping slabs", [](Model& m) {
             m.add(slab("10", kRightHalf, 9.5, 10.5));
             m.item.cut_partners.push_back(10);
         }},
        {"capping slab not a clean partner", [](Model& m) { m.item.clean_partners.clear(); }},
        {"notched area 0.0005", [](Model& m) {
             // The slab covers a strip 0.00025 wide and 2 long, an area of 0.0005.
             std::get<Element>(m.entities[1].value).profile->profile = ProfileDef{
                 ProfileDef::Polygon{{{1 - 0.00025, -5}, {5, -5}, {5, 5}, {1 - 0.00025, 5}}}};
         }},
        {"notch within 0.001 of the whole section", [](Model& m) {
             // Only a strip of 0.0002 x 2 = 0.0004 stays uncovered, so the notch takes nearly the
             // full section of 4.
             std::get<Element>(m.entities[1].value).profile->profile = ProfileDef{
                 ProfileDef::Polygon{{{-1 + 0.0002, -5}, {5, -5}, {5, 5}, {-1 + 0.0002, 5}}}};
         }},
        {"capping slab not level", [](Model& m) { m.tops[9].state = State::Sloped; }},
        {"release 2023", [](Model& m) { m.item.release = 2023; }},
        {"body range written", [](Model& m) { m.item.body_range = true; }},
        {"second level slab overlapping by 0.001 or more", [](Model& m) {
             // The strip covers 0.001 x 2 = 0.002 of the section. Slab 11 is only a clean partner,
             // yet its overlap still counts.
             m.add(slab("11", {{-1, -1}, {-0.999, -1}, {-0.999, 1}, {-1, 1}}, 9.6, 11));
             m.item.clean_partners.push_back(11);
         }},
        {"capping slab exported twice under one tag", [](Model& m) { m.add(slab("9", kRightHalf, 9.5, 10.5)); }},
    };
    for (const auto& c : refused) {
        Model m = capped(kRightHalf, 9.5, 10.5);
        c.change(m);
        EXPECT_TRUE(m.run().empty()) << c.what;
    }
    const Case accepted[] = {
        {"the same capping slab named twice", [](Model& m) { m.item.cut_partners.push_back(9); }},
        {"second level slab overlapping by less than 0.001", [](Model& m) {
             // This strip covers 0.00025 x 2 = 0.0005, which is small enough to be ignored.
             m.add(slab("11", {{-1, -1}, {-0.99975, -1}, {-0.99975, 1}, {-1, 1}}, 9.6, 11));
             m.item.clean_partners.push_back(11);
         }},
    };
    for (const auto& c : accepted) {
        Model m = capped(kRightHalf, 9.5, 10.5);
        c.change(m);
        // Two quantities are what the plain square notch gives, so neither change may add or
        // remove one.
        EXPECT_EQ(m.run().size(), 2u) << c.what;
    }
}
