// The table-wide override record of ACAD_TABLE (93 with the values it
// flags, and the border override words 94, 95, 96 with theirs) carried
// DXF -> DWG -> DXF, once and twice (each DWG read strictly), at the older
// table layout and at every version of the later one, where the record
// lives in the table's and the row types' cell styles.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dwg/tests/object_links_trips.hpp"

namespace plotwerk::io::dwg {
namespace {

// The whole record as a DXF read gives it (a DXF read names text styles,
// so the handles a DWG read adds are left out): the override record, then
// the border colours, line weights and visibility.
struct WideRecord {
    std::optional<LegacyTableStyleOverride> table;
    std::array<std::optional<LegacyBorderOverrides>, 3> borders;
};

WideRecord record_of(const CadDocument& doc) {
    for (const SharedEntity& e : doc.entities)
        if (const TableEntity* t = e->get_if<TableEntity>()) {
            WideRecord r{t->legacy_override,
                         {t->border_color_overrides, t->border_line_weight_overrides,
                          t->border_visibility_overrides}};
            if (r.table) r.table->handles.clear();
            return r;
        }
    ADD_FAILURE() << "no table";
    return {};
}

// Field by field, so that a failure names the part that differs.
void expect_record(const WideRecord& got, const WideRecord& want) {
    const auto flags = [](const auto& o) { return o ? o->flags : 0u; };
    EXPECT_EQ(flags(got.table), flags(want.table));
    EXPECT_TRUE(got.table == want.table);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(93 + 1 + static_cast<int>(i));
        EXPECT_EQ(flags(got.borders[i]), flags(want.borders[i]));
        EXPECT_EQ(got.borders[i] ? got.borders[i]->values : std::vector<std::int32_t>{},
                  want.borders[i] ? want.borders[i]->values : std::vector<std::int32_t>{});
    }
}

// Bits k of each group of three (one per row type: 0 title, 1 header,
// 2 data) for the row types in `types`, from the margins on.
std::uint32_t row_type_bits(std::initializer_list<int> types) {
    std::uint32_t f = 0;
    for (int k : types)
        for (int first : {5, 8, 11, 14, 17, 20}) f |= 1u << (first + k);
    return f;
}

// The 18 border bits (six border kinds per row type) of the row types.
std::uint32_t border_bits(std::initializer_list<int> types) {
    std::uint32_t f = 0;
    for (int k : types) f |= 0x3Fu << (6 * k);
    return f;
}

struct Case {
    const char* name;
    LegacyTableStyleOverride table;
    LegacyBorderOverrides colors, weights, visibility;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    {
        // Every bit but the suppressions, each row type with values of
        // its own; a data row that fills with its colour, a header row
        // that does not but keeps one.
        Case c{"every_row_type", {}, {}, {}, {}};
        LegacyTableStyleOverride& o = c.table;
        o.flags = 0x4 | 0x8 | 0x10 | row_type_bits({0, 1, 2});
        o.flow_direction = 1;
        o.horizontal_margin = 0.1;
        o.vertical_margin = 0.2;
        o.text_colors = {Color::index(1), Color::index(2), Color::index(3)};
        o.fill_on = {true, false, true};
        o.fill_colors = {Color::index(4), Color::index(5), Color::index(6)};
        o.alignments = {1, 5, 9};
        o.text_style_names = {"Standard", "Notes", "Heads"};
        o.text_heights = {0.5, 0.4, 0.3};
        c.colors = {border_bits({0, 1, 2}), {}};
        c.weights = {border_bits({0, 1, 2}), {}};
        c.visibility = {border_bits({0, 1, 2}), {}};
        constexpr std::int32_t kWeights[] = {0,  5,  9,  13, 15, 18, 20, 25, 30,
                                             35, 40, 50, 53, 60, 70, 80, 90, 100};
        for (std::int32_t j = 0; j < 18; ++j) {
            c.colors.values.push_back(j + 1);
            c.weights.values.push_back(kWeights[j]);
            c.visibility.values.push_back(j % 3 == 1 ? 0 : 1);
        }
        out.push_back(std::move(c));
    }
    {
        // Title and header suppressed: every row is a data row. The flow
        // runs down; the data rows' fill is off, with no colour.
        Case c{"title_and_header_suppressed", {}, {}, {}, {}};
        LegacyTableStyleOverride& o = c.table;
        o.flags = 0x1 | 0x2 | 0x4 | 0x400 | (0x20u << 2) | (0x100000u << 2);
        o.title_suppressed = true;
        o.header_suppressed = true;
        o.flow_direction = 0;
        o.fill_on = {false};
        o.text_colors = {Color::index(7)};
        o.text_heights = {0.25};
        c.colors = {border_bits({2}) & 0x15000u, {11, 12, 13}};
        c.weights = {border_bits({2}), {5, 9, 13, 15, 18, 20}};
        c.visibility = {0x20000u, {0}};
        out.push_back(std::move(c));
    }
    {
        // Title suppressed: the first row is the header. The header fills
        // with no colour of its own, the data rows take a colour alone.
        Case c{"title_suppressed", {}, {}, {}, {}};
        LegacyTableStyleOverride& o = c.table;
        o.flags = 0x1 | (0x100u << 1) | (0x800u << 2) | (0x4000u << 1) | (0x4000u << 2);
        o.title_suppressed = true;
        o.fill_on = {true};
        o.fill_colors = {Color::index(30)};
        o.alignments = {2, 8};
        c.colors = {border_bits({1, 2}), {}};
        for (std::int32_t j = 0; j < 12; ++j) c.colors.values.push_back(40 + j);
        c.visibility = {border_bits({1}), {0, 1, 0, 1, 0, 1}};
        out.push_back(std::move(c));
    }
    return out;
}

std::optional<LegacyBorderOverrides> present(const LegacyBorderOverrides& g) {
    return g.flags != 0 ? std::optional<LegacyBorderOverrides>(g) : std::nullopt;
}

class TableWideOverrides : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(TableWideOverrides, ComeBackWholeThroughDwg) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        CadDocument doc;
        doc.version = GetParam();
        for (const char* name : {"Notes", "Heads"}) {
            TextStyle style = TextStyle::make(name);
            style.handle = doc.allocate_handle().value();
            (void)doc.text_styles.add(style);
        }
        TableEntity t = TableEntity::make({0, 0, 0}, 4, 2);
        t.legacy_override = c.table;
        t.border_color_overrides = present(c.colors);
        t.border_line_weight_overrides = present(c.weights);
        t.border_visibility_overrides = present(c.visibility);
        doc.add_entity(std::move(t));

        const WideRecord want{c.table, {present(c.colors), present(c.weights), present(c.visibility)}};
        const CadDocument dxf = testing::via_dxf(doc);
        expect_record(record_of(dxf), want);
        const CadDocument once = testing::via_dxf(object_links::via_dwg(dxf));
        expect_record(record_of(once), want);
        expect_record(record_of(testing::via_dxf(object_links::via_dwg(once))), want);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, TableWideOverrides,
                         ::testing::Values(DxfVersion::AC1018, DxfVersion::AC1024, DxfVersion::AC1027,
                                           DxfVersion::AC1032),
                         [](const ::testing::TestParamInfo<DxfVersion>& i) {
                             return std::string(dxf_version_name(i.param));
                         });

}  // namespace
}  // namespace plotwerk::io::dwg
