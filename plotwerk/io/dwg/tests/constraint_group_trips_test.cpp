// A 2D constraint group laid out as an AC1024 file of the authoring
// application holds it (a node count, then each node behind its class name
// and the group's own handle), carried both ways: DXF -> DWG -> DXF and
// DWG -> DXF -> DWG -> DXF. At AC1024 each road gives the record back group
// for group; AC1032 lays the nodes out behind a root node and a table of
// their classes, with the same nodes, and a second trip gives that record
// back group for group.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back_fixture.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

using Pair = dxf::writer::testing::Pair;
using Pairs = std::vector<Pair>;
using K = objects::AssociativeKind;

std::string hex(Handle h) { return fmt::format("{:X}", h.value); }

struct Fixture {
    std::string text;  // the whole DXF file
    Handle group;
    Pairs record;  // the group's groups behind its handle
};

// The group's groups as the file holds them, from its action on: 13
// constrained geometries (lines, their implicit points, a circle, an arc,
// a point, a bounded line and a spline) and 12 constraints, each node
// behind its class name and the group's handle.
Pairs group_groups(Handle self, const std::vector<Handle>& geometry, Handle network, Handle plane) {
    const std::string me = hex(self);
    auto g = [&](std::size_t i) { return hex(geometry[i]); };
    Pairs p = {{100, "AcDbAssocAction"}, {90, "2"}, {90, "0"}, {330, hex(network)}, {360, "0"}, {90, "1"}, {90, "14"},
               {90, "2"}, {330, g(0)}, {330, g(1)}, {90, "0"}, {90, "0"}, {90, "0"}, {90, "0"},
               {100, "AcDbAssoc2dConstraintGroup"}, {90, "1"}, {70, "0"},
               {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {10, "1.0"}, {20, "0.0"}, {30, "0.0"},
               {10, "0.0"}, {20, "1.0"}, {30, "0.0"}, {360, hex(plane)}, {90, "2"}, {360, g(2)}, {360, g(3)},
               {90, "26"}, {90, "25"}};
    auto node = [&](std::string_view name, int id, int flag, std::vector<int> connected, Pairs data) {
        p.insert(p.end(), {{1, std::string(name)}, {330, me}, {90, std::to_string(id)}, {70, std::to_string(flag)},
                           {90, std::to_string(connected.size())}});
        for (int c : connected) p.emplace_back(90, std::to_string(c));
        p.insert(p.end(), data.begin(), data.end());
    };
    auto point = [](int code, double x, double y, double z) {
        return Pairs{{code, fmt::format("{}", x)}, {code + 10, fmt::format("{}", y)},
                     {code + 20, fmt::format("{}", z)}};
    };
    auto join = [](std::initializer_list<Pairs> parts) {
        Pairs out;
        for (const Pairs& part : parts) out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    auto head = [&](std::size_t i, int id) { return Pairs{{330, g(i)}, {90, std::to_string(id)}}; };
    auto geom = [](int id, bool a, bool b) {
        return Pairs{{90, std::to_string(id)}, {290, a ? "1" : "0"}, {290, b ? "1" : "0"}};
    };
    auto expl = [&](int id, std::size_t a, std::size_t b) {
        return join({geom(id, false, true), {{340, g(a)}, {340, g(b)}}});
    };

    for (int i = 0; i < 4; ++i)
        node("AcConstrainedLine", 1 + i, 0, {5 + i, 14 + i},
             join({head(static_cast<std::size_t>(i), 1 + i), point(10, i, 0, 0), point(10, 0.5 * i, 1, 0)}));
    for (int i = 0; i < 4; ++i)
        node("AcConstrainedImplicitPoint", 5 + i, 0, {1 + i, 17},
             join({head(static_cast<std::size_t>(i), 5 + i), point(10, i, 2.5, 0),
                   {{280, std::to_string(i % 3)}, {90, std::to_string(i)}, {90, "-1"}}}));
    node("AcConstrainedCircle", 9, 0, {19, 22},
         join({head(4, 9), point(10, 3, 3, 0), point(10, 0, 0, 1), point(10, 1, 0, 0),
               {{40, "1.25"}, {40, "0.0"}, {40, "6.283185307179586"}}}));
    node("AcConstrainedArc", 10, 0, {19},
         join({head(5, 10), point(10, -2, 1, 0), point(10, 0, 0, 1), point(10, 1, 0, 0),
               {{40, "0.75"}, {40, "0.5"}, {40, "2.5"}}, point(10, -1.25, 1, 0), point(11, -2, 1.75, 0)}));
    node("AcConstrainedPoint", 11, 0, {18}, join({head(6, 11), point(10, 7, 8, 0)}));
    node("AcConstrainedBoundedLine", 12, 0, {16},
         join({head(7, 12), point(10, 0, 5, 0), point(10, 1, 0, 0), {{290, "1"}}, point(10, 0, 5, 0),
               point(11, 4, 5, 0)}));
    node("AcConstrainedSpline", 13, 0, {25},
         join({head(8, 13), {{70, "1"}, {70, "0"}, {90, "3"}, {40, "1e-10"}},
               {{90, "4"}, {90, "4"}, {90, "0"}, {40, "0.0"}, {40, "0.0"}, {40, "1.0"}, {40, "1.0"}},
               {{90, "0"}, {90, "0"}, {90, "0"}},
               {{90, "2"}, {90, "2"}, {90, "0"}}, point(10, 0, 0, 0), point(10, 2, 1, 0), {{90, "1"}, {90, "12"}}}));
    node("AcHorizontalConstraint", 14, 1, {1}, join({geom(1, true, false), {{90, "0"}}}));
    node("AcParallelConstraint", 15, 1, {2, 3}, geom(2, false, false));
    node("AcPerpendicularConstraint", 16, 1, {3, 12}, geom(3, false, false));
    node("AcPointCoincidenceConstraint", 17, 1, {5, 6}, geom(4, false, false));
    node("AcPointCoincidenceConstraint", 18, 1, {7, 11}, geom(5, true, true));
    node("AcTangentConstraint", 19, 1, {9, 10}, geom(6, false, false));
    node("AcDistanceConstraint", 20, 1, {5, 7}, join({expl(7, 9, 10), {{280, "1"}}, point(10, 0, 1, 0)}));
    node("AcDistanceConstraint", 21, 1, {6, 8}, join({expl(8, 11, 12), {{280, "0"}}}));
    node("AcRadiusDiameterConstraint", 22, 1, {9}, join({expl(9, 9, 10), {{280, "1"}}}));
    node("AcAngleConstraint", 23, 1, {1, 2}, join({expl(10, 11, 12), {{280, "2"}}}));
    node("AcHelpParameter", 24, 0, {10}, {{40, "0.5"}, {290, "0"}});
    node("AcEqualLengthConstraint", 25, 1, {1, 13}, geom(11, false, false));
    return p;
}

// A drawing with the entities the group constrains, written by our writer
// at AC1024, and the group's record put into its objects.
Fixture fixture() {
    CadDocument doc;
    doc.version = DxfVersion::AC1024;
    doc.classes.update_defaults();
    std::vector<Handle> geometry;
    for (int i = 0; i < 13; ++i) {
        Line line = Line::make();
        line.start = {1.0 * i, 0, 0};
        line.end = {1.0 * i, 1, 0};
        geometry.push_back(doc.add_entity(line).value());
    }
    const Handle network = doc.header.named_objects_dictionary;
    Fixture f;
    f.group = doc.allocate_handle().value();
    const auto text = dxf::writer::DxfWriter{doc}.write_to_vec();
    EXPECT_TRUE(text) << text.error().to_string();
    if (!text) return f;
    f.text.assign(reinterpret_cast<const char*>(text->data()), text->size());
    f.record = group_groups(f.group, geometry, network, geometry[12]);

    const std::string_view eol = f.text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::string record;
    for (const auto& [code, value] : Pairs{{0, "ACDBASSOC2DCONSTRAINTGROUP"}, {5, hex(f.group)}, {330, hex(network)}})
        record += fmt::format("{:>3}{}{}{}", code, eol, value, eol);
    for (const auto& [code, value] : f.record) record += fmt::format("{:>3}{}{}{}", code, eol, value, eol);
    // Behind the last object, ahead of the section's end.
    const std::size_t ends = f.text.find(fmt::format("{}ENDSEC", eol), f.text.find("OBJECTS"));
    EXPECT_NE(ends, std::string::npos);
    if (ends != std::string::npos) f.text.insert(f.text.rfind('\n', ends - 1) + 1, record);
    return f;
}

// A number's text as a number, so that 0 and 0.0 are one value.
bool same_value(std::string_view a, std::string_view b) {
    if (a == b) return true;
    double x = 0, y = 0;
    const auto ra = std::from_chars(a.data(), a.data() + a.size(), x);
    const auto rb = std::from_chars(b.data(), b.data() + b.size(), y);
    return ra.ec == std::errc() && ra.ptr == a.data() + a.size() && rb.ec == std::errc() &&
           rb.ptr == b.data() + b.size() && x == y;
}

// The groups of the record of the handle from its action on, trimmed.
Pairs record_of(const std::vector<std::uint8_t>& dxf, Handle h) {
    const Pairs pairs = dxf::writer::testing::read_pairs(dxf);
    const std::string handle = hex(h);
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
        if (pairs[i].first != 0 || pairs[i + 1].first != 5 || support::text::trim(pairs[i + 1].second) != handle)
            continue;
        Pairs out;
        bool action = false;
        for (std::size_t j = i + 2; j < pairs.size() && pairs[j].first != 0; ++j) {
            const std::string value(support::text::trim(pairs[j].second));
            action = action || (pairs[j].first == 100 && value == "AcDbAssocAction");
            if (action) out.emplace_back(pairs[j].first, value);
        }
        return out;
    }
    return {};
}

void expect_same_groups(const Pairs& got, const Pairs& expected) {
    EXPECT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first) << "group " << i;
        EXPECT_TRUE(same_value(got[i].second, expected[i].second))
            << "group " << i << " (" << expected[i].first << "): " << got[i].second << " for " << expected[i].second;
    }
}

std::vector<std::uint8_t> dxf_of(const CadDocument& doc, DxfVersion v) {
    auto bytes = dxf::writer::DxfWriter{doc, static_cast<std::uint8_t>(v), false}.write_to_vec();
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

CadDocument read_dxf(const std::vector<std::uint8_t>& dxf) {
    return testing::read_dxf_text(std::string_view(reinterpret_cast<const char*>(dxf.data()), dxf.size()));
}

CadDocument via_dwg(CadDocument doc, DxfVersion v) {
    doc.version = v;
    return testing::via_dwg(doc);
}

const objects::Assoc2dConstraintGroup* group_of(const CadDocument& doc, Handle h) {
    const ObjectType* o = doc.get_object(h);
    const AssociativeObject* a = o ? o->get_if<AssociativeObject>() : nullptr;
    if (!a || a->data.index() != static_cast<std::size_t>(K::ConstraintGroup)) return nullptr;
    return &std::get<static_cast<std::size_t>(K::ConstraintGroup)>(a->data);
}

std::size_t count_of(const Pairs& groups, int code) {
    return static_cast<std::size_t>(
        std::count_if(groups.begin(), groups.end(), [&](const Pair& p) { return p.first == code; }));
}

TEST(ConstraintGroupTrips, Ac1024RecordComesBackGroupForGroup) {
    const Fixture f = fixture();
    const CadDocument read = testing::read_dxf_text(f.text);
    const objects::Assoc2dConstraintGroup* g = group_of(read, f.group);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->nodes.size(), 26u) << "the root and the 25 nodes";
    // The action's network and two geometries, each node's group and the
    // 13 geometries.
    EXPECT_EQ(count_of(f.record, 330), 3u + 25u + 13u);
    {
        SCOPED_TRACE("DXF");
        expect_same_groups(record_of(dxf_of(read, DxfVersion::AC1024), f.group), f.record);
    }
    // DXF -> DWG -> DXF, and on through DWG -> DXF again.
    const CadDocument once = via_dwg(read, DxfVersion::AC1024);
    const std::vector<std::uint8_t> first = dxf_of(once, DxfVersion::AC1024);
    {
        SCOPED_TRACE("DXF, DWG, DXF");
        expect_same_groups(record_of(first, f.group), f.record);
    }
    {
        SCOPED_TRACE("DWG, DXF, DWG, DXF");
        expect_same_groups(record_of(dxf_of(via_dwg(read_dxf(first), DxfVersion::AC1024), DxfVersion::AC1024), f.group),
                           f.record);
    }
}

TEST(ConstraintGroupTrips, Ac1032KeepsEveryNode) {
    const Fixture f = fixture();
    const CadDocument read = testing::read_dxf_text(f.text);
    const objects::Assoc2dConstraintGroup* source = group_of(read, f.group);
    ASSERT_NE(source, nullptr);
    // As to-dwg writes it, then read and written as DXF.
    const CadDocument dwg = via_dwg(read, DxfVersion::AC1032);
    const objects::Assoc2dConstraintGroup* kept = group_of(dwg, f.group);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->nodes == source->nodes);
    EXPECT_EQ(kept->next_node_id, source->next_node_id);
    EXPECT_TRUE(*kept == *source);

    const std::vector<std::uint8_t> first = dxf_of(dwg, DxfVersion::AC1032);
    const Pairs groups = record_of(first, f.group);
    // The action and the group's own groups, up to its next node id, as
    // in the AC1024 file; the nodes follow a root node.
    constexpr std::size_t kHead = 31;
    ASSERT_GT(groups.size(), kHead);
    expect_same_groups(Pairs(groups.begin(), groups.begin() + kHead),
                       Pairs(f.record.begin(), f.record.begin() + kHead));
    EXPECT_EQ(Pairs(groups.begin() + kHead, groups.begin() + kHead + 4),
              (Pairs{{90, "0"}, {90, "0"}, {290, "0"}, {90, "25"}}));
    // The nodes lose only the group's handle in front of each: the 13
    // geometries keep theirs.
    EXPECT_EQ(count_of(groups, 330), 3u + 13u);
    const CadDocument back = read_dxf(first);
    const objects::Assoc2dConstraintGroup* again = group_of(back, f.group);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->nodes == source->nodes);
    // DWG -> DXF -> DWG -> DXF at AC1032.
    SCOPED_TRACE("AC1032 DWG, DXF, DWG, DXF");
    expect_same_groups(record_of(dxf_of(via_dwg(back, DxfVersion::AC1032), DxfVersion::AC1032), f.group), groups);
}

}  // namespace
}  // namespace plotwerk::io::dwg
