/*
 * Keeps the two descriptions of merged cells, the table's range list and the cells' own flags and
 * spans, in step, and converts cell styles between the older per-cell override word and the later
 * property bits. Ranges are first gathered and clamped, then marked into the cells or into a
 * row-major index, both under one work limit so that many large overlapping ranges stay
 * affordable. The style conversions work on copies and leave the source cell unchanged; they move
 * text height, style and colour between the style and the contents. Rows may differ in length, so
 * cell positions go through running row totals.
 */
#include "plotwerk/entities/table_entity.hpp"

#include <algorithm>
#include <bit>
#include <limits>

#include <absl/container/flat_hash_set.h>

namespace plotwerk {

namespace {

constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

// Both helpers stop at kMax instead of wrapping. Each compares before it computes, so the test
// itself cannot overflow, and the check for b being 0 keeps the division valid.
std::size_t sat_add(std::size_t a, std::size_t b) noexcept { return a > kMax - b ? kMax : a + b; }
std::size_t sat_mul(std::size_t a, std::size_t b) noexcept { return b != 0 && a > kMax / b ? kMax : a * b; }

bool single_cell(const CellRange& r) noexcept { return r.last_row == r.row && r.last_column == r.column; }

// The bounded marking work of set_merged_ranges and the merged-cell index.
class MarkingBudget {
public:
    // Keeps references only, so the rows and starts must outlive the budget, and starts must be
    // the row_starts of these same rows.
    MarkingBudget(const std::vector<TableRow>& rows, const std::vector<std::size_t>& starts)
        : rows_(rows), starts_(starts), left_(sat_add(sat_mul(4, starts.back()), 65536)) {}

    // Takes the range's cost from the budget; false when it does not fit.
    bool afford(const CellRange& r) {
        // The cost is the rows touched plus the cells that can be visited at most. Rows 0 to 1 and
        // columns 0 to 2 over two rows of five cells cost 2 + min(6, 10) = 8. A range that starts
        // below the grid costs 1, so even a long list of such ranges uses up the budget.
        std::size_t cost = 1;
        if (r.row < rows_.size()) {
            const std::size_t last = std::min(r.last_row, rows_.size() - 1);
            const std::size_t m = last >= r.row ? last - r.row + 1 : 1;
            const std::size_t n = r.last_column >= r.column ? sat_add(r.last_column - r.column, 1) : 1;
            const std::size_t cells_in_rows = starts_[std::min(r.row + m, rows_.size())] - starts_[r.row];
            cost = sat_add(m, std::min(sat_mul(m, n), cells_in_rows));
        }
        if (cost > left_) return false;
        left_ -= cost;
        return true;
    }

    // Calls f(row, column) for every existing cell the range covers.
    template <typename F>
    void for_each_cell(const CellRange& r, F&& f) const {
        if (r.row >= rows_.size()) return;
        const std::size_t last_row = std::min(r.last_row, rows_.size() - 1);
        for (std::size_t i = r.row; i <= last_row; ++i) {
            const std::size_t cells = rows_[i].cells.size();
            // Skipping short rows here also keeps cells - 1 from wrapping for an empty row.
            if (r.column >= cells) continue;
            const std::size_t last_column = std::min(r.last_column, cells - 1);
            for (std::size_t j = r.column; j <= last_column; ++j) f(i, j);
        }
    }

private:
    const std::vector<TableRow>& rows_;
    const std::vector<std::size_t>& starts_;
    std::size_t left_;
};

}  // namespace

ValueUnitType value_unit_type_from(std::uint32_t v) noexcept {
    // Zero has no single bit and gives None, as do combinations such as 6; 16 gives Currency.
    return std::has_single_bit(v) && v <= 32 ? static_cast<ValueUnitType>(v) : ValueUnitType::None;
}

CellValueType cell_value_type_from(std::uint32_t v) noexcept {
    return std::has_single_bit(v) && v <= 512 ? static_cast<CellValueType>(v) : CellValueType::Unknown;
}

TableEntity TableEntity::make(Vector3 insertion_point, std::size_t row_count, std::size_t column_count) {
    TableEntity t;
    t.insertion_point = insertion_point;
    TableRow row;
    row.height = 0.25;
    row.cells.resize(column_count);
    t.rows.assign(row_count, row);
    TableColumn column;
    column.width = 2.5;
    t.columns.assign(column_count, column);
    return t;
}

// Rows of 3, 0 and 2 cells give 0, 3, 3, 5. The cell (i, j) then sits at starts[i] + j, and the
// last element is the total, present even without rows.
std::vector<std::size_t> row_starts(const std::vector<TableRow>& rows) {
    std::vector<std::size_t> starts;
    starts.reserve(rows.size() + 1);
    starts.push_back(0);
    for (const TableRow& r : rows) starts.push_back(sat_add(starts.back(), r.cells.size()));
    return starts;
}

std::vector<CellRange> TableEntity::canonical_merged_ranges() const {
    const std::size_t rows_n = rows.size(), columns_n = columns.size();
    std::vector<CellRange> out;
    if (rows_n == 0 || columns_n == 0) return out;
    absl::flat_hash_set<std::array<std::size_t, 4>> seen;
    // Clamping comes before the comparison, so two ranges that differ only beyond the grid count
    // as one. It needs a start inside the grid and a last corner not before it, which both callers
    // ensure.
    auto take = [&](CellRange r) {
        r.last_row = std::min(r.last_row, rows_n - 1);
        r.last_column = std::min(r.last_column, columns_n - 1);
        if (single_cell(r) || !seen.insert({r.row, r.column, r.last_row, r.last_column}).second) return;
        out.push_back(r);
    };
    for (const CellRange& r : merged_ranges) {
        if (r.row >= rows_n || r.column >= columns_n || r.last_row < r.row || r.last_column < r.column) continue;
        take(r);
    }
    for (std::size_t i = 0; i < rows_n; ++i) {
        const std::vector<TableCell>& cells = rows[i].cells;
        for (std::size_t j = 0; j < std::min(cells.size(), columns_n); ++j) {
            const TableCell& c = cells[j];
            if (c.row_span < 2 && c.column_span < 2) continue;
            // One span may be 2 or more while the other is 0 or negative; that one counts as 1. In
            // a table of three rows, a cell in row 1 with row_span 3 ends at row 3, which take
            // clamps to 2.
            const auto s = static_cast<std::size_t>(std::max(c.row_span, 1));
            const auto t = static_cast<std::size_t>(std::max(c.column_span, 1));
            take({i, j, sat_add(i, s - 1), sat_add(j, t - 1)});
        }
    }
    return out;
}

void TableEntity::set_merged_ranges(std::vector<CellRange> ranges) {
    for (TableRow& r : rows)
        for (TableCell& c : r.cells) {
            // Old flags and spans go first; otherwise canonical_merged_ranges would bring dropped
            // ranges back from the spans left in the cells.
            c.column_span = 1;
            c.row_span = 1;
            c.merged = 0;
        }
    merged_ranges = std::move(ranges);
    const std::vector<std::size_t> starts = row_starts(rows);
    MarkingBudget budget(rows, starts);
    for (const CellRange& r : merged_ranges) {
        if (budget.afford(r)) budget.for_each_cell(r, [this](std::size_t i, std::size_t j) { rows[i].cells[j].merged = 1; });
        // The anchor is set even when the budget refuses the range, so its spans still describe
        // the merge. It is cleared after the marking, which covers the anchor too.
        if (r.row < rows.size() && r.column < rows[r.row].cells.size()) {
            TableCell& anchor = rows[r.row].cells[r.column];
            anchor.merged = 0;
            anchor.column_span = static_cast<std::int32_t>(r.last_column - r.column + 1);
            anchor.row_span = static_cast<std::int32_t>(r.last_row - r.row + 1);
        }
    }
}

MergedCellIndex MergedCellIndex::make(const TableEntity& table, const std::vector<CellRange>& ranges) {
    MergedCellIndex index;
    index.row_starts = plotwerk::row_starts(table.rows);
    index.entries.assign(index.row_starts.back(), kNone);
    MarkingBudget budget(table.rows, index.row_starts);
    // Stops short of kNone, so that no range position can be mistaken for the mark of an uncovered
    // cell.
    const std::size_t numbered = std::min<std::size_t>(ranges.size(), kNone);
    for (std::size_t k = 0; k < numbered; ++k) {
        // Goes on after a refusal, since a smaller range further on may still fit.
        if (!budget.afford(ranges[k])) continue;
        budget.for_each_cell(ranges[k], [&](std::size_t i, std::size_t j) {
            std::uint32_t& e = index.entries[index.row_starts[i] + j];
            // The first range to reach a cell keeps it, so the order of ranges decides overlaps.
            if (e == kNone) e = static_cast<std::uint32_t>(k);
        });
    }
    return index;
}

std::optional<std::uint32_t> MergedCellIndex::range_of(std::size_t row, std::size_t column) const noexcept {
    if (row + 1 >= row_starts.size()) return std::nullopt;
    const std::size_t pos = row_starts[row] + column;
    // Without the row's end check, a column past a short row would read the entry of a cell in the
    // next row.
    if (pos >= row_starts[row + 1] || entries[pos] == kNone) return std::nullopt;
    return entries[pos];
}

double TableCell::shown_rotation() const noexcept {
    if (rotation != 0.0) return rotation;
    // The first content decides even when its rotation is 0; the style is asked only for a cell
    // without contents.
    if (!contents.empty()) return contents.front().rotation;
    return style && (style->content_override_flags & kRotationProperty) ? style->rotation : rotation;
}

double TableCell::shown_block_scale() const noexcept {
    if (block_scale != 1.0) return block_scale;
    if (!contents.empty()) return contents.front().scale;
    return style && (style->content_override_flags & kBlockScaleProperty) ? style->block_scale : block_scale;
}

std::uint32_t legacy_override_properties(std::uint32_t legacy_word) noexcept {
    std::uint32_t out = 0;
    for (const LegacyOverrideBit& b : kLegacyOverrideBits)
        if (legacy_word & b.legacy) out |= b.property;
    return out;
}

// Background sets both fill bits, so a word with only 0x2 becomes property 0x200 and comes back as
// 0x6.
std::uint32_t legacy_override_word(std::uint32_t properties) noexcept {
    std::uint32_t out = 0;
    for (const LegacyOverrideBit& b : kLegacyOverrideBits)
        if (properties & b.property) out |= b.legacy;
    return out;
}

// The result may refer to converted, so the caller must keep that alive, and the cell too, while
// using it.
const TableCell& TableCell::binary_layout(std::optional<TableCell>& converted) const {
    if (!style || !style->legacy) return *this;
    TableCell& c = converted.emplace(*this);
    CellStyle& s = *c.style;
    const std::uint32_t f = s.property_override_flags, b = s.legacy_override_flags;
    for (CellContent& content : c.contents) {
        // Only contents without a value type get one: 4 (String) when there is text or a field,
        // else 512 (General).
        if (content.value_type == 0) {
            if (!content.value.text.empty() || content.field_handle) {
                content.value_type = 4;
                content.content_flags |= 1 | 2;
            } else {
                content.value_type = 512;
            }
        }
        content.content_flags |= f & kContentFormatProperties;
        if (f & kTextHeightProperty) content.text_height = s.text_height;
        if (f & kTextStyleProperty) {
            content.text_style = s.text_style;
            content.text_style_name = s.text_style_name;
        }
        if (f & kContentColorProperty) content.content_color = s.content_color;
    }
    // Without a content the text height, style and colour stay with the
    // style's own content format, which holds their values already.
    if (c.contents.empty()) s.content_override_flags |= f & kContentFormatProperties;
    if ((f & kBackgroundProperty) && !s.background_fill) s.background_color = Color::by_block();
    for (unsigned k = 0; k < 4; ++k) {
        const bool color = b & legacy_border_color_bit(k), weight = b & legacy_border_weight_bit(k);
        if (color) s.borders[k].border_flags |= 8;
        if (weight) s.borders[k].border_flags |= 0x12;
        // Bit k of the mask is the edge value border_at uses: k = 1 gives 2, the right border.
        if (color || weight) s.border_mask |= 1u << k;
    }
    // The bits handed to the contents leave the style's word: 0x290 becomes 0x210, with text
    // height 0x80 now held by the content format.
    s.property_override_flags = f & 0x7FFFF & ~kContentFormatProperties;
    s.legacy_override_flags = 0;
    s.legacy = false;
    return c;
}

std::optional<CellStyle> TableCell::per_cell_style() const {
    if (!style || style->legacy) return std::nullopt;
    CellStyle s = *style;
    // The text height, style and colour come from the first content's
    // format; an empty cell has them in the style's own content format,
    // where the style's values sit.
    const std::uint32_t content =
        contents.empty() ? s.content_override_flags : contents.front().content_flags;
    // Alignment and background come from the style's word, the text properties from the content
    // format. Properties 0x210 give the word 0x7, to which the loop below adds border bits.
    std::uint32_t f =
        legacy_override_word((s.property_override_flags & (kAlignmentProperty | kBackgroundProperty)) |
                             (content & kContentFormatProperties));
    if (!contents.empty()) {
        const CellContent& c = contents.front();
        if (content & kTextHeightProperty) s.text_height = c.text_height;
        if (content & kTextStyleProperty) {
            s.text_style = c.text_style;
            s.text_style_name = c.text_style_name;
        }
        if (content & kContentColorProperty) s.content_color = c.content_color;
    }
    for (unsigned k = 0; k < 4; ++k) {
        // Flags of a border outside the mask are ignored, so they do not turn into overrides.
        if (!(s.border_mask & (1u << k))) continue;
        if (s.borders[k].border_flags & 8) f |= legacy_border_color_bit(k);
        if (s.borders[k].border_flags & 0x12) f |= legacy_border_weight_bit(k);
    }
    s.legacy_override_flags = f;
    s.property_override_flags = legacy_override_properties(f);
    s.legacy = true;
    return s;
}

const CellBorder* border_at(const CellStyle& style, std::uint32_t edge) {
    if (edge == 1 || edge == 2 || edge == 4 || edge == 8)
        return (style.border_mask & edge) ? &style.borders[static_cast<std::size_t>(std::countr_zero(edge))]
                                          : nullptr;
    for (const auto& [e, b] : style.extra_borders)
        if (static_cast<std::uint32_t>(e) == edge) return &b;
    return nullptr;
}

CellBorder& border_at(CellStyle& style, std::uint32_t edge) {
    const bool first_four = edge == 1 || edge == 2 || edge == 4 || edge == 8;
    const bool kept = (style.border_mask & edge) != 0;
    style.border_mask |= edge;
    if (first_four) {
        CellBorder& b = style.borders[static_cast<std::size_t>(std::countr_zero(edge))];
        // A slot whose mask bit was clear may hold old values, so it starts again from the
        // defaults.
        if (!kept) b = CellBorder{};
        return b;
    }
    for (auto& [e, b] : style.extra_borders)
        if (static_cast<std::uint32_t>(e) == edge) return b;
    // The reference lasts only until extra_borders next grows.
    return style.extra_borders.emplace_back(static_cast<std::int32_t>(edge), CellBorder{}).second;
}

// The visitor gets the stored handles themselves and may change them. The four borders are visited
// whatever border_mask says.
void visit_table_style_handles(CellStyle& style, const std::function<void(Handle&)>& visit) {
    if (style.text_style) visit(*style.text_style);
    for (CellBorder& b : style.borders)
        if (b.handle) visit(*b.handle);
    for (auto& [key, b] : style.extra_borders)
        if (b.handle) visit(*b.handle);
}

}  // namespace plotwerk
