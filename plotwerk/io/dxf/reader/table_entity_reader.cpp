// ACAD_TABLE and TABLE in the inline form: the header groups before the
// first cell, the cells (table_cell_reader), and the assembly of rows,
// columns and merged ranges at the end.

#include "plotwerk/io/dxf/reader/table_entity_reader.hpp"

#include <algorithm>
#include <bit>

#include "plotwerk/io/dxf/reader/annotation_groups.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/table_cell_reader.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// Rows that no height names are added up to the declared row count, but
// never more than the data could hold: this many beyond the heights and
// cells read.
constexpr std::size_t kMaxPaddingRows = 256;

// Collects one table's groups while they are read. Row heights, cells and declared counts arrive
// separately, so nothing here becomes a row or column of the entity until assemble runs after the
// last group.
struct TableState {
    std::string marker;  // the last 100 group, as read
    PointBuilder insertion{10}, direction{11}, normal{210};
    std::uint64_t declared_rows = 0, declared_columns = 0;
    std::vector<double> row_heights, column_widths;
    TableCellReader cells;
};

// A negative count becomes 0, which assemble treats like a count that was never given.
std::uint64_t count_of(std::int32_t v) noexcept { return v < 0 ? 0 : static_cast<std::uint64_t>(v); }

// Zero yields no override at all; anything else yields one with an empty value list. Later border
// groups are stored only if that override exists, so the 94, 95 or 96 group has to precede its
// values.
std::optional<LegacyBorderOverrides> border_overrides(std::int32_t v) {
    if (v == 0) return std::nullopt;
    return LegacyBorderOverrides{static_cast<std::uint32_t>(v), {}};
}

// A colour group before the first cell: the legacy text or fill colours
// while they hold fewer than their flags count, else the border colours.
void take_header_color(TableEntity& t, const DxfCodePair& p) {
    const auto v = p.as_i16();
    if (!v) return;
    const Color color = Color::from_index(*v);
    if (auto& legacy = t.legacy_override) {
        // The flag bits under each mask say how many colours are expected. With flags 0xA0, two
        // bits of 0xE0 are set, so the first two 64 groups are text colours and a third falls
        // through to the border colours.
        if (p.code == 64 && legacy->text_colors.size() <
                                static_cast<std::size_t>(std::popcount(legacy->flags & 0xE0u))) {
            legacy->text_colors.push_back(color);
            return;
        }
        if (p.code == 63 && legacy->fill_colors.size() <
                                static_cast<std::size_t>(std::popcount(legacy->flags & 0x3800u))) {
            legacy->fill_colors.push_back(color);
            return;
        }
    }
    // Codes 65, 66, 68 and 69 always end up here, and without a border colour override the value
    // is dropped.
    if (t.border_color_overrides) t.border_color_overrides->values.push_back(color.approximate_index());
}

// The legacy style override groups; true when the code is one of them.
bool take_legacy(TableEntity& t, const DxfCodePair& p) {
    // Except for 280, these codes count as taken even when no legacy override is open or the value
    // has the wrong type, so they don't reach the common codes.
    auto& legacy = t.legacy_override;
    switch (p.code) {
        case 40: case 41: case 140:
            if (auto v = p.as_double(); v && legacy) {
                if (p.code == 140) legacy->text_heights.push_back(*v);
                else (p.code == 40 ? legacy->horizontal_margin : legacy->vertical_margin) = *v;
            }
            return true;
        case 70: case 170: case 281: case 283:
            if (auto v = p.as_i16(); v && legacy) {
                if (p.code == 70) legacy->flow_direction = *v;
                else if (p.code == 170) legacy->alignments.push_back(*v);
                else if (p.code == 281) legacy->header_suppressed = *v != 0;
                else legacy->fill_on.push_back(*v != 0);
            }
            return true;
        case 280:
            // The meaning depends on order: 280 is the version until a non-zero 93 has opened the
            // legacy override, and the title switch after it.
            if (auto v = p.as_i16()) {
                if (legacy) legacy->title_suppressed = *v != 0;
                else t.version = *v;
            }
            return true;
        case 7:
            if (legacy) legacy->text_style_names.push_back(p.value);
            return true;
        default: return false;
    }
}

// The groups read before the first cell; false hands the pair to the
// common codes.
DxfResult<bool> take_header(SectionReader& section, TableState& s, TableEntity& t, const DxfCodePair& p) {
    if (take_legacy(t, p)) return true;
    const auto i32 = p.as_i32();
    switch (p.code) {
        case 2: t.block_name = p.value; return true;
        case 62:
            if (auto v = p.as_i16()) t.common.color = Color::from_index(*v);
            return true;
        case 370:
            if (auto v = p.as_i16()) t.common.line_weight = LineWeight::from_dxf(*v);
            return true;
        case 63: case 64: case 65: case 66: case 68: case 69: take_header_color(t, p); return true;
        case 90:
            if (i32) t.value_flags = *i32;
            return true;
        case 91:
            if (i32) s.declared_rows = count_of(*i32);
            return true;
        case 92:
            if (i32) s.declared_columns = count_of(*i32);
            return true;
        case 93:
            if (!i32) return true;
            // A non-zero 93 starts from a fresh override, so legacy values gathered under an
            // earlier 93 are discarded; zero removes the override.
            if (*i32 == 0) t.legacy_override.reset();
            else {
                t.legacy_override.emplace();
                t.legacy_override->flags = static_cast<std::uint32_t>(*i32);
            }
            return true;
        case 94: case 95: case 96: {
            // The colours, line weights and visibilities of the borders.
            static constexpr std::optional<LegacyBorderOverrides> TableEntity::*kOverrides[] = {
                &TableEntity::border_color_overrides, &TableEntity::border_line_weight_overrides,
                &TableEntity::border_visibility_overrides};
            // The code picks the member: 94 gives index 0, 96 gives index 2. A repeated group
            // replaces the override along with the values already collected in it.
            if (i32) t.*kOverrides[p.code - 94] = border_overrides(*i32);
            return true;
        }
        case 343:
            if (auto h = p.as_handle()) t.block_record_handle = *h;
            return true;
        case 102:
            // This reads further pairs from the stream itself, so a failure here has to end the
            // table rather than be skipped like a value of the wrong type.
            if (auto r = read_annotation_group(section.stream, p, t.common); !r)
                return std::unexpected(std::move(r.error()));
            return true;
        default: break;
    }
    if (p.code >= 274 && p.code <= 279) {
        if (auto v = p.as_i16(); v && t.border_line_weight_overrides)
            t.border_line_weight_overrides->values.push_back(LineWeight::from_dxf(*v).to_dxf());
        return true;
    }
    if (p.code >= 284 && p.code <= 289) {
        if (auto v = p.as_i16(); v && t.border_visibility_overrides)
            t.border_visibility_overrides->values.push_back(*v != 0 ? 1 : 0);
        return true;
    }
    return false;
}

// The groups read whatever the cell state; true when taken.
bool take_any_state(TableState& s, TableEntity& t, const DxfCodePair& p) {
    if (s.insertion.take(p) || s.normal.take(p)) return true;
    // In value mode an 11 group is left for the open cell; taking it here would overwrite the
    // table's direction with cell data.
    if (!s.cells.value_mode() && s.direction.take(p)) return true;
    switch (p.code) {
        case 8: t.common.layer = InternedName(p.value); return true;
        case 100: s.marker = p.value; return true;
        case 141:
            if (auto v = p.as_double()) s.row_heights.push_back(*v);
            return true;
        case 142:
            if (auto v = p.as_double()) s.column_widths.push_back(*v);
            return true;
        case 342:
            if (auto h = p.as_handle()) t.style_handle = *h;
            return true;
        default: return false;
    }
}

void assemble(TableState& s, TableEntity& t) {
    // The cells must be finished first, because their number enters the padding cap below.
    std::vector<TableCell> cells = s.cells.finish();
    for (double width : s.column_widths) {
        TableColumn column;
        column.width = width;
        t.columns.push_back(std::move(column));
    }
    // Bounds the memory a huge declared count can claim. With 3 heights, 12 cells and 1000000
    // declared rows the cap is 271, so 268 rows of height 0 are added. With 5 declared rows only 2
    // are added, and a count below the number of heights removes none.
    const std::size_t padding_cap = s.row_heights.size() + cells.size() + kMaxPaddingRows;
    const auto declared_rows = static_cast<std::size_t>(std::min<std::uint64_t>(s.declared_rows, padding_cap));
    if (s.row_heights.size() < declared_rows) s.row_heights.resize(declared_rows, 0.0);
    for (double height : s.row_heights) {
        TableRow row;
        row.height = height;
        t.rows.push_back(std::move(row));
    }
    // Without a declared column count the number of widths is used. The count only divides the
    // cells into rows; the columns themselves come from the widths.
    const std::uint64_t columns = s.declared_columns != 0 ? s.declared_columns : t.columns.size();
    if (!t.rows.empty()) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Cells are stored row by row: with 4 columns, cell 9 goes to row 2. With no column
            // count at all, every cell goes to row 0. Cells beyond the last row are left out.
            const std::uint64_t row = columns == 0 ? 0 : i / columns;
            if (row < t.rows.size()) t.rows[static_cast<std::size_t>(row)].cells.push_back(std::move(cells[i]));
        }
    }
    s.insertion.apply(t.insertion_point);
    s.direction.apply(t.direction);
    s.normal.apply(t.normal);
    // Derived from the table itself, so the rows and their cells must already be in place.
    t.merged_ranges = t.canonical_merged_ranges();
}

}  // namespace

// Reads the groups into the state and the entity, then builds rows and columns once the record has
// ended. The cell reader keeps a pointer to cell_text, which therefore has to outlive the
// assembly.
DxfResult<TableEntity> read_table_entity(SectionReader& section) {
    TableState state;
    JoinedText cell_text(section.stream);
    state.cells.join_texts_with(&cell_text);
    auto table = read_record(section, TableEntity::make(), [&](TableEntity& t, const DxfCodePair& p) -> DxfResult<bool> {
        if (take_any_state(state, t, p)) return true;
        // Has to come before the cell check, since an open cell would swallow extended data too.
        if (p.code == 1001) return false;
        // Tested before the open-cell check so that a 171 inside one cell begins the next.
        if (p.code == 171) {
            state.cells.start_cell(p);
            return true;
        }
        // From the first cell on, header handling is out of reach, so codes such as 7, 140 or 170
        // go to the cell instead of the legacy override.
        if (state.cells.cell_open()) {
            state.cells.take(p, state.marker);
            return true;
        }
        return take_header(section, state, t, p);
    });
    if (!table) return table;
    assemble(state, *table);
    return table;
}

}  // namespace plotwerk::io::dxf::reader
