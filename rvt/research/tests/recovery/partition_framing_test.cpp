// Columns from their partition records and the axes of beams.

#include <gtest/gtest.h>

#include <cmath>

#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_schema_mvp/framing.hpp"
#include "rvt/research/partition_schema_mvp/openings.hpp"
#include "rvt/tests/schema_fixture.hpp"
#include "rvt/research/tests/boxed_element_fixture.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"

namespace {

namespace framing = rvt::research::partition_schema_mvp::framing;
namespace pba = rvt::research::partition_beam_axes;
using rvt::DecodedElement;
using rvt::InstanceField;
using Record = framing::PartitionElementRecord;
using scanner_fixtures::Stream;

// The box gives the lower corner first and then the upper one. Walls, columns and type symbols
// built here share one category, so in these tests the list a record is passed in and its
// placement kind tell them apart.
Record record(std::uint32_t id, framing::Box box, std::vector<std::uint64_t> references = {}, std::uint32_t kind = 0xFFFFEF7F) {
    Record r;
    r.stream = "Partitions/1";
    r.element_id = id;
    r.category = -2000100;
    r.placement_kind = kind;
    r.references = std::move(references);
    r.lower_corner = {box[0], box[1], box[2]};
    r.upper_corner = {box[3], box[4], box[5]};
    return r;
}

// Entries of the name that hold another kind are skipped. An empty optional never equals a number,
// so comparing the result with a value also fails when the field is absent, while EXPECT_TRUE on
// it tests presence and passes for a stored 0 too.
std::optional<double> first_float(const DecodedElement& e, std::string_view name) {
    for (const auto& [n, v] : e.fields)
        if (n == name && v.kind == InstanceField::Kind::Float) return v.number;
    return std::nullopt;
}

std::vector<std::uint32_t> references(const DecodedElement& e, std::string_view name) {
    std::vector<std::uint32_t> out;
    for (const auto& [n, v] : e.fields)
        if (n == name && v.kind == InstanceField::Kind::Reference) out.push_back(v.reference_id());
    return out;
}

TEST(FramingColumns, TypeProfilesJoinedWallsAndCutBodies) {
    // Column 1 spans x 0 to 1, so wall 50 leaves the part from 0 to 0.6 as one box, and wall 51
    // shares no volume with it because both meet at x = 1. Column 2 spans 10 to 11 and is split by
    // wall 52 into 10 to 10.4 and 10.6 to 11. Wall 53 fills the very box of column 3, so the
    // missing reference is the one reason it is not joined.
    const std::vector<Record> walls{record(50, {0.6, -1, 0, 2, 2, 3}),   // takes the side x > 0.6 of column 1
                                    record(51, {1, 0, 0, 2, 1, 3}),      // touches column 1 on a face only
                                    record(52, {10.4, -1, 0, 10.6, 2, 3}),  // through the middle of column 2
                                    record(53, {20, 0, 0, 21, 1, 3})};
    // A column's type symbol is looked for among the references ahead of its own id. In column 1
    // that is 900, whose profile is 1 x 1 like the column. Column 2 has 901 nearer to its id, with
    // a depth of 0.5 + 0.5000015 = 1.0000015, and the search does not fall back to the matching
    // 900.
    std::vector<Record> columns{
        record(900, {-0.5, -0.5, 0, 0.5, 0.5, 1}, {}, 0xFFFF8000),   // a type symbol of 1 x 1
        record(901, {-0.5, -0.5, 0, 0.5, 0.5000015, 1}, {}, 0xFFFF8000),
        record(1, {0, 0, 0, 1, 1, 3}, {900, 1, 50, 51, 50}),
        record(2, {10, 0, 0, 11, 1, 3}, {900, 901, 2, 52}),  // the nearer symbol disagrees by 1.5e-6
        record(3, {20, 0, 0, 21, 1, 3}, {3, 900}),         // its own id first: no type symbol
    };
    const auto out = framing::column_instances_from_records(columns, {}, walls);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].class_name, "Column");
    EXPECT_EQ(references(out[0], "m_column_joined_wall"), std::vector<std::uint32_t>{50});
    EXPECT_EQ(references(out[0], "m_type_symbol_id"), std::vector<std::uint32_t>{900});
    EXPECT_EQ(first_float(out[0], "m_type_profile_width"), 1);
    EXPECT_EQ(first_float(out[0], "m_locationX"), 0.3);
    EXPECT_EQ(first_float(out[0], "m_bboxWidth"), 0.6);
    EXPECT_EQ(first_float(out[0], "m_bboxDepth"), 1);
    // The count follows the reference list, where 50 stands twice, whereas the joined wall above
    // is expected once. Code reading this number must not take it for the number of different
    // walls.
    const auto* cut = out[0].field("m_column_cut_walls");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->value, 2u);  // wall 50 listed twice
    // Material left on both sides of wall 52 is not a box.
    EXPECT_EQ(references(out[1], "m_column_joined_wall"), std::vector<std::uint32_t>{52});
    EXPECT_FALSE(out[1].field("m_column_body_source"));
    EXPECT_EQ(first_float(out[1], "m_bboxWidth"), 1);
    EXPECT_TRUE(references(out[1], "m_type_symbol_id").empty());
    EXPECT_TRUE(references(out[2], "m_type_symbol_id").empty());
    // Column 3 lists wall 53 nowhere: it is not cut.
    EXPECT_TRUE(references(out[2], "m_column_joined_wall").empty());

    // The boxes are equal and each leaves x 0 to 0.5, so the geometry is the same for 17 and for
    // 16 and the count alone decides: more than 16 cutters are refused.
    std::vector<framing::Box> many(17, framing::Box{0.5, -1, 0, 2, 2, 3});
    EXPECT_FALSE(framing::difference_box({0, 0, 0, 1, 1, 3}, many));
    many.resize(16);
    EXPECT_TRUE(framing::difference_box({0, 0, 0, 1, 1, 3}, many));
}

TEST(FramingColumns, PartnersReadFromTheirListFields) {
    auto refs = [](std::vector<std::uint32_t> ids) {
        std::vector<InstanceField> items;
        for (const auto id : ids) items.push_back(InstanceField::reference(std::uint64_t{id} << 32));
        return InstanceField::list_of(std::move(items));
    };
    std::vector<std::pair<std::string, InstanceField>> fields{
        {"m_column_cut_partners", InstanceField::floating(1, 8)},
        {"m_column_cut_partners", InstanceField::list_of({InstanceField::floating(1, 8)})},
        {"m_column_cut_partners", refs({4, 5})},
    };
    EXPECT_FALSE(framing::column_partners_from_fields(fields));
    // Both lists must be present before a result is given, and an empty one counts as present: it
    // means the list was read and held no partners.
    fields.push_back({"m_column_clean_partners", refs({})});
    EXPECT_EQ(framing::column_partners_from_fields(fields),
              (std::pair{std::vector<std::uint32_t>{4, 5}, std::vector<std::uint32_t>{}}));
}

DecodedElement beam(std::uint32_t id, framing::Box box, std::optional<double> rotation = std::nullopt) {
    auto e = boxed_element_fixture::boxed_element("StructuralFraming", id, box);
    if (rotation) e.fields.emplace_back("m_beam_cross_section_rotation", InstanceField::floating(*rotation, 8));
    return e;
}

TEST(FramingBeams, LinesAndAxesInsideTheirBoxes) {
    // Writes one line record: the element header, the curve tag at byte 40 and eight doubles from
    // byte 44, namely the two end parameters, the origin and the direction. It ends at 44 + 64 =
    // 108, so records 200 bytes apart do not overlap. The direction is the x unit vector, which
    // puts the end at origin x + length.
    auto line_after_header = [](Stream& s, std::size_t at, std::uint64_t id, double length, pba::Point3 origin) {
        s.header(at, 2016, id);
        s.put<std::uint32_t>(at + 40, pba::CURVE_TAG);
        s.f64s(at + 44, {0, length, origin[0], origin[1], origin[2], 1, 0, 0});
    };
    Stream s;
    line_after_header(s, 0, 1, 10, {0, 0, 1});           // fits its box
    line_after_header(s, 200, 2, 10 + 2e-6, {0, 0, 1});  // runs 2e-6 beyond its box
    line_after_header(s, 400, 3, 10, {0, 0, 1});         // box longer than the line, rotation 0
    line_after_header(s, 600, 4, 10, {0, 0, 1});         // the same box, rotation 0.5
    line_after_header(s, 800, 5, 10, {0, 0, 1});
    s.resize(1000);
    auto file = scanner_fixtures::file_of({{"Partitions/1", s.bytes()}});
    const framing::Box box{0, -0.25, 0, 10, 0.25, 2};
    // Beam 1 has a box that ends where its line does and needs no rotation. Beams 3 and 4 have a
    // box reaching 1 past both ends of the line, so there the rotation decides: 0 gives an axis
    // and 0.5 does not.
    std::vector<DecodedElement> elements{beam(1, box), beam(2, box), beam(3, {-1, -0.25, 0, 11, 0.25, 2}, 0.0),
                                         beam(4, {-1, -0.25, 0, 11, 0.25, 2}, 0.5), beam(5, box)};
    elements[4].fields.emplace_back("m_beam_body_source", InstanceField::text_value("settled"));
    // The copy keeps id 1 and the fitting box, so a line is there for it and the class name is the
    // one reason it stays untouched.
    elements.push_back(elements[0]);
    elements.back().class_name = "StructuralColumn";
    // The year that writes nothing comes first, on the same list: after the 2016 call the fields
    // would exist and this check could not pass.
    framing::attach_beam_axes(file, 2014, elements);
    EXPECT_FALSE(framing::beam_axis_from_fields(elements[0].fields));
    framing::attach_beam_axes(file, 2016, elements);

    const auto axis = framing::beam_axis_from_fields(elements[0].fields);
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->second, (framing::Point3{10, 0, 1}));
    EXPECT_TRUE(first_float(elements[0], "m_beam_line_end_x"));
    EXPECT_FALSE(first_float(elements[1], "m_beam_line_end_x"));
    EXPECT_TRUE(framing::beam_axis_from_fields(elements[2].fields));
    EXPECT_FALSE(framing::beam_axis_from_fields(elements[3].fields));
    EXPECT_FALSE(first_float(elements[4], "m_beam_line_end_x"));
    EXPECT_FALSE(framing::beam_axis_from_fields(elements[5].fields));
}

TEST(FramingBeams, ACurrentCopyBecomesTheAxisOnlyWhenItIsOne) {
    // A 45-degree brace whose copies disagreed and whose current
    // partition's copy runs corner to corner through its record box.
    const double r = std::sqrt(0.5);
    const pba::BoundedLine brace{0, 10, {0, 0, 0}, {r, 0, r}};
    pba::NotedCurves<pba::BoundedLine> lines;
    const pba::BoundedLine level{0, 10, {0, 0, 1}, {1, 0, 0}};
    lines.curves = {{1, brace}, {2, brace}, {3, level}, {4, level}};
    // These are the ids whose line was taken from the copy in the current partition. Elements 3
    // and 4 share line, box and rotation, so this mark is the one difference between them.
    lines.from_current = {1, 2, 3};
    // A half section of 0.25 set square to a 45-degree axis reaches 0.25 * r, about 0.177, in x
    // and in z. The box of beam 1 therefore runs from -0.177 to 7.071 + 0.177, and the brace fits
    // inside that margin.
    const double w = 0.25 * r;
    std::vector<DecodedElement> elements{
        beam(1, {-w, -0.25, -w, 10 * r + w, 0.25, 10 * r + w}),
        beam(2, {-w, -0.25, -w, 10 * r + w, 0.25, 10 * r + w + 1}),  // a box that is not the brace's
        beam(3, {-1, -0.25, 0, 11, 0.25, 2}, 0.0),                   // only a box fitted along the line takes it
        beam(4, {-1, -0.25, 0, 11, 0.25, 2}, 0.0),                   // the same with copies that agree
    };
    framing::attach_beam_lines(elements, lines);
    const auto axis = framing::beam_axis_from_fields(elements[0].fields);
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->first, (framing::Point3{0, 0, 0}));
    EXPECT_NEAR(axis->second[0], 10 * r, 1e-12);
    EXPECT_NEAR(axis->second[2], 10 * r, 1e-12);
    EXPECT_FALSE(framing::beam_axis_from_fields(elements[1].fields));
    EXPECT_TRUE(first_float(elements[1], "m_beam_line_end_x"));  // its line is still told
    // A loose box with rotation 0 is good enough for a line whose copies agree (element 4) but not
    // for one picked from the current partition (element 3).
    EXPECT_FALSE(framing::beam_axis_from_fields(elements[2].fields));
    EXPECT_TRUE(framing::beam_axis_from_fields(elements[3].fields));
}

TEST(FramingBeams, RotationsAndUsageFromNativeRecords) {
    using namespace native_graph_fixture;
    auto framing_record = [](std::uint64_t id, std::optional<Fv> rotation, Fv usage) {
        std::vector<GraphObject> objects{object("FamilyInstance", {{"m_structUsage", std::move(usage)}})};
        if (rotation) objects.push_back(object("FamInstCurveDriver", {{"m_rotation", std::move(*rotation)}}));
        return native_graph_fixture::record(id, "FamilyInstance", std::move(objects));
    };
    FakeWalk fake;
    // Element 1 has two equal copies. Element 2's copies differ in rotation, 0 against 0.1, but
    // agree on usage 1, so just the rotation is lost. Element 3 stores its usage as a signed
    // number, which is refused, and element 4 its rotation as an integer, which is accepted.
    fake.records = {framing_record(1, num(0), u(8)),  framing_record(1, num(0), u(8)),  framing_record(2, num(0), u(1)),
                    framing_record(2, num(0.1), u(1)), framing_record(3, std::nullopt, i(8)), framing_record(4, i(1), u(2)),
                    framing_record(5, num(0.5), u(3))};
    std::vector<DecodedElement> elements{beam(1, {0, 0, 0, 1, 1, 1}), beam(2, {0, 0, 0, 1, 1, 1}), beam(3, {0, 0, 0, 1, 1, 1}),
                                         beam(4, {0, 0, 0, 1, 1, 1}), beam(5, {0, 0, 0, 1, 1, 1})};
    elements[4].fields.emplace_back("m_beam_body_source", InstanceField::text_value("settled"));
    auto file = small_file(2027);
    framing::attach_beam_rotations(file, 2027, elements, fake.walk());
    EXPECT_EQ(first_float(elements[0], "m_beam_cross_section_rotation"), 0);
    ASSERT_TRUE(elements[0].field("m_brace_type"));
    EXPECT_EQ(elements[0].field("m_struct_usage")->value, 8u);
    EXPECT_FALSE(first_float(elements[1], "m_beam_cross_section_rotation"));  // copies disagree
    EXPECT_EQ(elements[1].field("m_struct_usage")->value, 1u);
    EXPECT_FALSE(elements[2].field("m_struct_usage"));  // a signed usage
    EXPECT_EQ(first_float(elements[3], "m_beam_cross_section_rotation"), 1);
    EXPECT_TRUE(elements[4].field("m_struct_usage"));
    EXPECT_FALSE(first_float(elements[4], "m_beam_cross_section_rotation"));

    // Width, depth and flange alone give no section; the web has to be there too. The struct takes
    // the web (0.05) ahead of the flange (0.1), the reverse of the order in which the fields are
    // pushed here.
    std::vector<std::pair<std::string, InstanceField>> fields{{"m_i_section_width", InstanceField::floating(1, 8)},
                                                              {"m_i_section_depth", InstanceField::floating(2, 8)},
                                                              {"m_i_section_flange", InstanceField::floating(0.1, 8)}};
    EXPECT_FALSE(framing::beam_i_section_from_fields(fields));
    fields.emplace_back("m_i_section_web", InstanceField::floating(0.05, 8));
    EXPECT_EQ(framing::beam_i_section_from_fields(fields), (framing::ISection{1, 2, 0.05, 0.1}));
}

TEST(FramingColumns, NodeBottomsAndCutBodies) {
    // A column node: two boxes before the marker (u64 3, u64 all ones) with the id.
    auto node = [](Stream& s, std::size_t h, std::uint64_t id, framing::Box a) {
        // Counted back from the marker at h, the first box starts at h - 104, the second at h - 56
        // and the id at h - 8, so a node covers h - 104 to h + 16. The node at h = 104 begins at
        // byte 0 of the stream. Both boxes get the same values.
        for (std::size_t k = 0; k < 6; ++k) s.put<double>(h - 104 + 8 * k, a[k]).put<double>(h - 56 + 8 * k, a[k]);
        s.put<std::uint64_t>(h - 8, id).put<std::uint64_t>(h, 3).put<std::uint64_t>(h + 8, UINT64_MAX);
    };
    Stream s;
    node(s, 104, 5, {0, 0, -1, 1, 1, 10});
    node(s, 300, 6, {0, 0, -1, 1, 1, 10});
    node(s, 500, 7, {0, 0, 2, 1, 1, 8});
    s.resize(700);
    auto file = scanner_fixtures::file_of({{"Partitions/1", s.bytes()}});
    auto column = [](std::string cls, std::uint32_t id, framing::Box box) {
        auto e = boxed_element_fixture::boxed_element(std::move(cls), id, box);
        e.fields.emplace_back("m_bboxHeight", InstanceField::floating(box[5] - box[2], 8));
        return e;
    };
    std::vector<DecodedElement> columns{column("Column", 5, {0, 0, 0, 1, 1, 10}), column("Column", 6, {0, 0, 0.5, 1, 1, 10})};
    std::vector<DecodedElement> instances{column("StructuralColumn", 7, {0, 0, 0, 1, 1, 10}),
                                          column("StructuralFraming", 5, {0, 0, 0, 1, 1, 10})};
    framing::apply_column_node_bottoms(file, columns, instances);
    EXPECT_EQ(first_float(columns[0], "m_locationZ"), -1);
    // The new height is 10 - (-1) = 11, the top staying where it was. The loop checks every height
    // entry, so an old value of 10 left beside the new one would fail; first_float would look at
    // the first entry alone.
    for (const auto& [n, v] : columns[0].fields) {
        if (n == "m_bboxHeight") {
            EXPECT_EQ(v.number, 11);
        }
    }
    EXPECT_TRUE(columns[0].field("m_column_z_source"));
    EXPECT_EQ(first_float(columns[1], "m_locationZ"), 0.5);  // not standing at 0
    EXPECT_FALSE(instances[1].field("m_column_z_source"));
    framing::apply_column_cut_bodies(file, columns, instances);
    EXPECT_EQ(first_float(instances[0], "m_column_body_bottom"), 2);
    EXPECT_EQ(first_float(instances[0], "m_column_body_top"), 8);
    EXPECT_FALSE(instances[1].field("m_column_body_bottom"));
}

TEST(OriginalSymbols, FromTheValueAheadOfGraphicsObjects) {
    constexpr std::uint16_t kGraphics = 400, kSymbol = 401;
    // The objects' first words hold the class tag in their low half; the
    // upper half varies and is not part of the tag.
    auto word = [](std::uint16_t tag, std::uint32_t id) {
        constexpr std::uint32_t kUpper[] = {0xFFFF, 0x0001, 0, 0x8000};
        // For tag 400 (0x190) and id 1201 the remainder is 1, giving 0x00010190. A reader that
        // compared the whole word with the tag would miss the objects whose upper half is not 0.
        return std::uint32_t{tag} | kUpper[id % 4] << 16;
    };
    // A graphics object of the element with the value just ahead of it.
    auto graphics = [&](std::uint32_t element, std::uint32_t symbol) {
        Stream p(std::byte{0});
        p.put<std::uint32_t>(0, word(kGraphics, element + symbol)).resize(8);
        Stream s(std::byte{0});
        s.put<std::uint32_t>(0, symbol).put_bytes(4, scanner_fixtures::data_object(element, p.bytes()));
        return s.bytes();
    };
    auto symbol = [&](std::uint32_t id) {
        Stream p(std::byte{0});
        p.put<std::uint32_t>(0, word(kSymbol, id)).resize(8);
        return scanner_fixtures::data_object(id, p.bytes());
    };
    const auto grammar = rvt_test::grammar_with_tags({{kGraphics, "GElement"}, {kSymbol, "FamilySymbol"}});
    // Symbols 1200 and 1300 are stored in Partitions/3 but serve the references in the other
    // partitions too. Door 1 reads 1200 in partition 3 and 1300 in partition 7. Door 2 has one
    // value in partition 3 and two different ones in partition 7, and the single value of the
    // lower partition is not used instead.
    auto file = scanner_fixtures::file_of(
        {{"Partitions/3", scanner_fixtures::cat({symbol(1200), symbol(1300), graphics(1, 1200), graphics(2, 1300), graphics(3, 77)})},
         {"Partitions/7", scanner_fixtures::cat({graphics(1, 1300), graphics(2, 1200), graphics(2, 1300), graphics(4, 0xFFFFFFFF)})},
         {"Partitions/x1", scanner_fixtures::cat({graphics(5, 1300), graphics(6, 1300)})},
         {"Formats/Latest", grammar}});
    auto instance = [](std::string cls, std::uint32_t id, bool family_instance) {
        DecodedElement e;
        e.class_name = std::move(cls);
        e.id = id;
        if (family_instance) e.fields.emplace_back("m_revit_class", InstanceField::text_value("FamilyInstance"));
        return e;
    };
    std::vector<DecodedElement> doors{instance("Door", 1, true), instance("Door", 2, true), instance("Door", 3, true),
                                      instance("Door", 4, true)};
    std::vector<DecodedElement> others{instance("CurtainWallPanel", 5, false), instance("Wall", 6, false)};
    std::array<framing::ElementList*, 2> lists{&doors, &others};
    rvt::research::partition_schema_mvp::openings::attach_original_symbols(file, 2023, lists);
    EXPECT_TRUE(references(doors[0], "m_original_symbol").empty());
    rvt::research::partition_schema_mvp::openings::attach_original_symbols(file, 2024, lists);
    EXPECT_EQ(references(doors[0], "m_original_symbol"), std::vector<std::uint32_t>{1300});  // the highest partition
    EXPECT_TRUE(references(doors[1], "m_original_symbol").empty());                         // two values there
    EXPECT_TRUE(references(doors[2], "m_original_symbol").empty());                         // 77 names no symbol
    EXPECT_EQ(references(doors[3], "m_original_symbol"), std::vector<std::uint32_t>{0xFFFFFFFF});
    EXPECT_EQ(references(others[0], "m_original_symbol"), std::vector<std::uint32_t>{1300});  // partition 0
    EXPECT_TRUE(references(others[1], "m_original_symbol").empty());
}

TEST(FramingColumns, SectionsFromNamedTypeLengths) {
    using Lengths = std::map<std::string, double>;
    using Out = std::vector<std::pair<std::string, double>>;
    struct Case {
        Lengths lengths;
        bool framing;
        Out expected;
    };
    const Out tube{{"m_hollow_section_width", 0.5}, {"m_hollow_section_height", 0.4}, {"m_hollow_section_wall", 0.02},
                   {"m_hollow_section_radius", 0.04}};
    // A lone b means a square, so h repeats it. Offset Top blocks a rectangle even at 0, but a
    // round section at 0.5 and not at 0. With b, Ht, t and kr a hollow section is built and the h
    // of 3 is ignored. For framing, equal tf and tw (0.02) give the hollow section, while 0.02
    // against 0.03 gives nothing, and a lone b is not enough.
    const Case cases[] = {
        {{{"b", 1.5}}, false, {{"m_column_rect_b", 1.5}, {"m_column_rect_h", 1.5}}},
        {{{"b", 1}, {"h", 2}}, false, {{"m_column_rect_b", 1}, {"m_column_rect_h", 2}}},
        {{{"b", 1}, {"h", 2}, {"Offset Top", 0}}, false, {}},
        {{{"Diameter", 1}, {"Offset Top", 0}}, false, {{"m_column_round_diameter", 1}}},
        {{{"Diameter", 1}, {"Offset Top", 0.5}}, false, {}},
        {{{"b", 0.5}, {"Ht", 0.4}, {"t", 0.02}, {"kr", 0.04}, {"h", 3}}, false, tube},
        {{{"bf", 0.5}, {"d", 0.4}, {"tf", 0.02}, {"tw", 0.02}, {"ri", 0.04}, {"ra", 0.02}}, true, tube},
        {{{"bf", 0.5}, {"d", 0.4}, {"tf", 0.02}, {"tw", 0.03}, {"ri", 0.04}, {"ra", 0.02}}, true, {}},
        {{{"b", 1.5}}, true, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(framing::section_fields(c.lengths, c.framing), c.expected) << c.lengths.size();
}

TEST(FillerOpenings, FromUprightPlacements) {
    namespace op = rvt::research::partition_schema_mvp::openings;
    using T = rvt::research::partition_instance_transforms::InstanceTransform;
    struct Case {
        std::array<double, 9> rotation;
        std::optional<op::FillerOpening> expected;
    };
    const Case cases[] = {
        {{0, 1, 0, -1, 0, 0, 0, 0, 1}, op::FillerOpening{10, 22, 0, 1, 3.5, 3, 7}},
        {{1, 0, 0, 0, -1, 0, 0, 0, -1}, std::nullopt},  // upside down
        {{1, 0, 0, 0, 1, 0, 0, 2e-9, 1}, std::nullopt},  // tilted
        {{0.4, 0, 0.9, 0, 1, 0, 0, 0, 1}, std::nullopt},  // first axis not level, second axis taken
    };
    for (const auto& c : cases) {
        DecodedElement e;
        // The rotation holds its axes one after another, three numbers each. In the first case the
        // first axis is (0, 1, 0), so the offset 2 moves the origin from (10, 20) to (10, 22), and
        // the height becomes 0.5 + 3 = 3.5. The last two arguments, 3 and 7, come out as passed.
        op::push_filler_opening(e, T{c.rotation, {10, 20, 0.5}}, 2, 3, 3, 7);
        // For this case the table's nullopt is not what is expected: the second axis, (0, 1, 0),
        // takes over for the first one, and just its y part is checked. The exact comparison with
        // 0.4 works because both sides come from the same literal.
        if (c.rotation[0] == 0.4) {
            ASSERT_TRUE(op::filler_opening_from_fields(e.fields));
            EXPECT_EQ(op::filler_opening_from_fields(e.fields)->axis_y, 1);
            continue;
        }
        EXPECT_EQ(op::filler_opening_from_fields(e.fields), c.expected);
    }
    // A second write leaves two sets; the reader takes the first. One field
    // missing: nothing.
    DecodedElement e;
    op::push_filler_opening(e, T{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}}, 0, 0, 1, 2);
    op::push_filler_opening(e, T{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {5, 5, 0}}, 0, 0, 1, 2);
    EXPECT_EQ(op::filler_opening_from_fields(e.fields)->x, 0);
    // Six fields remain, which removes the second set entirely and breaks the first, so the second
    // set cannot fill the gap.
    e.fields.resize(6);
    EXPECT_FALSE(op::filler_opening_from_fields(e.fields));
}

TEST(FillerOpenings, SillParametersNamedInTheStreams) {
    namespace op = rvt::research::partition_schema_mvp::openings;
    auto sill = [](Stream& s, std::size_t p, std::uint32_t one, std::uint64_t id, std::string_view text) {
        // Counted back from the name at p, the word that must be 1 sits at p - 90 and the id at p
        // - 86. The second text follows the first directly: a four-byte count and 19 characters of
        // two bytes make 42.
        s.put<std::uint32_t>(p - 90, one).put<std::uint64_t>(p - 86, id);
        s.counted_text(p, "Default Sill Height").counted_text(p + 42, text);
    };
    Stream s(std::byte{0});
    sill(s, 100, 1, 70, "revit.local.family:Default Sill Height");
    sill(s, 400, 2, 71, "revit.local.family:Default Sill Height");  // not 1 before it
    sill(s, 700, 1, 72, "other:Default Sill Height");
    sill(s, 1000, 1, 73, "revit.local.family:x");  // not declared
    s.resize(1200);
    auto file = scanner_fixtures::file_of({{"Partitions/1", s.bytes()}});
    EXPECT_EQ(op::sill_parameter_ids(file, {70, 71, 72}), (std::set<std::int64_t>{70}));
    // No sizes are read before 2024.
    std::vector<DecodedElement> doors{boxed_element_fixture::boxed_element("Door", 1, {0, 0, 0, 1, 1, 7})};
    doors[0].fields.emplace_back("m_type_id", InstanceField::reference(std::uint64_t{40} << 32));
    op::attach_door_sizes(file, 2023, doors);
    op::attach_door_openings(file, 2023, doors);
    EXPECT_EQ(doors[0].fields.size(), 7u);
}

}  // namespace
