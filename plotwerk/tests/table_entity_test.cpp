/*
 * Checks table entities through their public results: the default grid and its box, merged ranges,
 * decoding of unit and value numbers, and the form a cell takes for the binary layout. Merges live
 * in two places, the table's list of ranges and the spans of its cells, and the tests go from one
 * to the other: canonical_merged_ranges gathers both, set_merged_ranges writes a list back into
 * the cells, and MergedCellIndex answers which range covers a cell. The last test also follows
 * handles through a cell style by a visitor that may rewrite them.
 */
#include <gtest/gtest.h>

#include "plotwerk/entities/entity.hpp"

namespace plotwerk {
namespace {

using Ranges = std::vector<CellRange>;

TEST(TableEntity, NewTableAndBox) {
    const TableEntity t = TableEntity::make({0, 0, 0}, 2, 3);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[1].height, 0.25);
    EXPECT_EQ(t.rows[1].cells.size(), 3u);
    EXPECT_EQ(t.rows[1].cells[0].block_scale, 1.0);
    EXPECT_EQ(t.columns[2].width, 2.5);
    EXPECT_EQ(t.direction, (Vector3{1, 0, 0}));
    EXPECT_EQ(EntityType(t).entity_type(), "ACAD_TABLE");
    // The table hangs down from its insertion point: 3 columns of 2.5 reach x = 7.5, and 2 rows of
    // 0.25 reach y = -0.5.
    const BoundingBox3D b = EntityType(t).bounding_box();
    EXPECT_EQ(b.min, (Vector3{0, -0.5, 0}));
    EXPECT_EQ(b.max, (Vector3{7.5, 0, 0}));

    EntityType scaled = t;
    scaled.apply_scaling(2);
    EXPECT_EQ(scaled.get_if<TableEntity>()->rows[0].height, 0.5);
    EXPECT_EQ(scaled.get_if<TableEntity>()->columns[0].width, 5.0);
}

TEST(TableEntity, CanonicalMergedRanges) {
    EXPECT_TRUE(TableEntity::make({}, 0, 3).canonical_merged_ranges().empty());
    TableEntity t = TableEntity::make({}, 3, 3);
    // A range reads first row, first column, last row, last column. One cell merges nothing, and a
    // last row 1 before first row 2 is no range. The one ending at 5 passes the 3 x 3 grid and
    // adds no second entry beside {0, 0, 2, 2}.
    t.merged_ranges = {{0, 0, 5, 5}, {1, 1, 1, 1}, {2, 0, 1, 0}, {0, 0, 2, 2}};
    EXPECT_EQ(t.canonical_merged_ranges(), (Ranges{{0, 0, 2, 2}}));

    TableEntity u = TableEntity::make({}, 3, 2);
    u.merged_ranges = {{0, 0, 0, 1}};
    // A span of 2 starting in row 1 covers rows 1 and 2, so it comes out as {1, 0, 2, 0}, after
    // the stored range.
    u.rows[1].cells[0].row_span = 2;
    u.rows[0].cells[0].column_span = 2;  // repeats the stored range
    EXPECT_EQ(u.canonical_merged_ranges(), (Ranges{{0, 0, 0, 1}, {1, 0, 2, 0}}));
}

TEST(TableEntity, SetMergedRangesAndIndex) {
    TableEntity t = TableEntity::make({}, 3, 3);
    t.rows[2].cells[2].column_span = 3;  // reset by the call
    t.set_merged_ranges({{0, 0, 1, 1}});
    const auto& r = t.rows;
    // The top left cell carries the spans and is not marked merged; the cells it covers are marked
    // and keep a span of 1.
    EXPECT_EQ(r[0].cells[0].merged, 0);
    EXPECT_EQ(r[0].cells[0].row_span, 2);
    EXPECT_EQ(r[0].cells[0].column_span, 2);
    for (auto [i, j] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}}) {
        EXPECT_EQ(r[i].cells[j].merged, 1);
        EXPECT_EQ(r[i].cells[j].column_span, 1);
    }
    EXPECT_EQ(r[2].cells[2].column_span, 1);
    EXPECT_EQ(r[2].cells[2].merged, 0);

    // Running totals of cells per row, with the overall count as an extra last entry.
    EXPECT_EQ(row_starts(t.rows), (std::vector<std::size_t>{0, 3, 6, 9}));
    const MergedCellIndex index = MergedCellIndex::make(t, {{0, 0, 1, 1}, {1, 1, 2, 2}});
    // Both ranges contain (1, 1), and the earlier one wins.
    EXPECT_EQ(index.range_of(1, 1), 0u);
    EXPECT_EQ(index.range_of(2, 2), 1u);
    EXPECT_EQ(index.range_of(0, 2), std::nullopt);
    EXPECT_EQ(index.range_of(7, 0), std::nullopt);

    // Numerous ranges read from a damaged file: marking stops when the
    // work budget (4 x cells + 65536) is spent.
    TableEntity small = TableEntity::make({}, 2, 2);
    // For 4 cells the budget is 4 x 4 + 65536 = 65552, so 40000 one-cell ranges exhaust it because
    // each costs more than one unit. The range at position 40000 is then never marked.
    Ranges many(40000, CellRange{0, 0, 0, 0});
    many.push_back({1, 1, 1, 1});
    const MergedCellIndex capped = MergedCellIndex::make(small, many);
    EXPECT_EQ(capped.range_of(0, 0), 0u);
    EXPECT_EQ(capped.range_of(1, 1), std::nullopt);
}

TEST(TableEntity, KindsFromBits) {
    struct Case {
        std::uint32_t v;
        ValueUnitType unit;
        CellValueType value;
    };
    // The two decoders read the same number independently, so 8 is a volume to one and a date to
    // the other. A number unknown to a decoder, such as the mixed 3, gives None or Unknown.
    for (const Case& c : {Case{8, ValueUnitType::Volume, CellValueType::Date}, Case{3, ValueUnitType::None, CellValueType::Unknown},
                          Case{0, ValueUnitType::None, CellValueType::Unknown}, Case{64, ValueUnitType::None, CellValueType::Handle},
                          Case{512, ValueUnitType::None, CellValueType::General},
                          Case{1024, ValueUnitType::None, CellValueType::Unknown}}) {
        EXPECT_EQ(value_unit_type_from(c.v), c.unit) << c.v;
        EXPECT_EQ(cell_value_type_from(c.v), c.value) << c.v;
    }
}

TEST(TableEntity, BinaryLayoutAndStyleHandles) {
    TableCell plain;
    plain.style = CellStyle{};
    std::optional<TableCell> converted;
    // A cell that needs no conversion comes back as itself and leaves the caller's optional empty.
    // Callers should therefore use the returned reference, not the optional.
    EXPECT_EQ(&plain.binary_layout(converted), &plain);
    EXPECT_FALSE(converted.has_value());

    TableCell cell;
    CellStyle style;
    style.legacy = true;
    style.property_override_flags = 0x80 | 0x40 | 0x200 | 0x100000;
    style.legacy_override_flags = 0x40 | 0x2000;
    style.text_height = 0.3;
    style.text_style = Handle(0x11);
    style.text_style_name = "Notes";
    style.background_color = Color::index(3);
    cell.style = style;
    CellContent with_text;
    with_text.value.text = "A";
    cell.contents = {with_text, CellContent{}};
    const TableCell& out = cell.binary_layout(converted);
    ASSERT_NE(&out, &cell);
    EXPECT_EQ(out.contents[0].value_type, 4);
    EXPECT_EQ(out.contents[0].content_flags, 1 | 2 | 0x80 | 0x40);
    EXPECT_EQ(out.contents[1].value_type, 512);
    // The empty content takes its text height and style name from the cell's style.
    EXPECT_EQ(out.contents[1].text_height, 0.3);
    EXPECT_EQ(out.contents[1].text_style_name, "Notes");
    EXPECT_EQ(out.style->background_color, Color::by_block());
    EXPECT_EQ(out.style->borders[0].border_flags, 8u);
    EXPECT_EQ(out.style->borders[3].border_flags, 0x12u);
    // Bits 0 and 3 match the positions of the two borders that received flags.
    EXPECT_EQ(out.style->border_mask, 0b1001u);
    EXPECT_EQ(out.style->property_override_flags, 0x200u);
    EXPECT_FALSE(out.style->legacy);
    EXPECT_EQ(out.style->legacy_override_flags, 0u);
    EXPECT_TRUE(cell.style->legacy);  // the cell itself is unchanged

    CellStyle handles;
    handles.text_style = Handle(1);
    handles.borders[2].handle = Handle(2);
    handles.extra_borders = {{7, CellBorder{}}, {8, CellBorder{Handle(3)}}};
    std::vector<std::uint64_t> seen;
    // The visitor gets a reference, so what it assigns lands in the style: border 2 goes from 2 to
    // 12. Null handles, like that of extra border 7, are not visited.
    visit_table_style_handles(handles, [&](Handle& h) {
        seen.push_back(h.value);
        h = Handle(h.value + 10);
    });
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(handles.borders[2].handle, Handle(12));
}

}  // namespace
}  // namespace plotwerk
