#pragma once
// The ACAD_TABLE entity: a grid of rows and columns of cells placed at an
// insertion point, with cell styles, contents and merged cell ranges. The
// same row, column, cell and style types make up the table-content object.
// The codecs fill the fields this module does not use itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/entities/common.hpp"

namespace plotwerk {

struct CellBorder {
    std::optional<Handle> handle;
    Color color = Color::by_block();
    LineWeight line_weight = LineWeight::by_block();
    bool visible = true;
    std::uint32_t border_flags = 0;
    std::uint16_t border_type = 1;  // 1 single, 2 double
    double double_line_spacing = 0;
    friend bool operator==(const CellBorder&, const CellBorder&) = default;
};

struct CellStyle {
    std::optional<Handle> text_style;
    std::array<CellBorder, 4> borders{};
    std::vector<std::pair<std::int32_t, CellBorder>> extra_borders;
    std::string text_style_name;  // 7
    double text_height = 0;       // 140
    std::int16_t alignment = 0;   // 170
    Color content_color = Color::by_block();     // 64
    Color background_color = Color::by_block();  // 63
    bool background_fill = false;                // 283
    // The properties the style overrides, in the later form's bits
    // (alignment 0x10, text colour 0x20, text style 0x40, text height 0x80,
    // background 0x200, ...). A style in the older per-cell form holds the
    // ones its override word names (legacy_override_properties), whichever
    // reader made it.
    std::uint32_t property_override_flags = 0;
    // The override word of the older per-cell form (alignment 0x1 to text
    // height 0x20, then the border bits); 0 in the later form.
    std::uint32_t legacy_override_flags = 0;
    std::uint32_t border_mask = 0;
    bool legacy = false;  // still carries overrides in the older per-cell form
    // The binary (DWG) form's further fields.
    std::uint8_t style_type = 1;
    std::uint32_t property_flags = 0;
    std::uint32_t content_layout_flags = 1;
    std::uint16_t margin_override_flags = 0;  // bit 0: the margins and spacings were stored
    double margin_top = 0.06, margin_left = 0.06, margin_bottom = 0.06, margin_right = 0.06;
    double spacing_horizontal = 0, spacing_vertical = 0;
    // The style's content format.
    std::uint32_t content_override_flags = 0, content_property_flags = 0;
    std::uint32_t value_data_type = 0, value_unit_type = 0;
    std::string value_format;
    double rotation = 0, block_scale = 1.0;
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// Kinds stored as single-bit values.
enum class ValueUnitType : std::uint8_t { None = 0, Distance = 1, Angle = 2, Area = 4, Volume = 8, Currency = 16, Percentage = 32 };
enum class CellValueType : std::uint16_t {
    Unknown = 0, Long = 1, Double = 2, String = 4, Date = 8, Point2D = 16, Point3D = 32, Handle = 64,
    Buffer = 128, ResultBuffer = 256, General = 512,
};
// The kind with that value when exactly one bit within the kind's range is
// set, else the kind 0.
ValueUnitType value_unit_type_from(std::uint32_t v) noexcept;
CellValueType cell_value_type_from(std::uint32_t v) noexcept;

struct CellValue {
    std::optional<double> number;
    std::string text;
    std::string format;
    std::optional<Vector3> point;
    std::optional<std::int32_t> integer;
    std::uint8_t unit_type = 0;   // a ValueUnitType value
    std::int32_t format_flags = 0;
    // The value as the inline cells of a DXF table carry it.
    std::optional<Handle> object_handle;         // 330
    std::string formatted_text;                  // 302
    std::vector<std::uint8_t> bytes;             // 310
    std::int32_t raw_data_type = 0, raw_unit_type = 0;  // 90 and 94 as read
    std::int32_t size = 0;                       // 92
    CellValueType value_type = CellValueType::Unknown;  // the kind the value was read as
    friend bool operator==(const CellValue&, const CellValue&) = default;
};

struct TableCustomData {
    std::string name;
    CellValue value;
    friend bool operator==(const TableCustomData&, const TableCustomData&) = default;
};

struct TableAttribute {
    Handle definition{};  // 331
    std::string text;     // 300
    std::int32_t value = 0;  // DWG only
    friend bool operator==(const TableAttribute&, const TableAttribute&) = default;
};

struct CellContentGeometry {
    Vector3 distance_to_top_left{}, distance_to_center{};  // 10, 11
    double content_width = 0, content_height = 0, width = 0, height = 0;  // 43 to 46
    std::int32_t flags = 0;  // 95
    friend bool operator==(const CellContentGeometry&, const CellContentGeometry&) = default;
};

struct CellContent {
    CellValue value;
    std::int32_t value_type = 0;  // 0 not set, else a CellValueType value
    std::uint8_t content_type = 0;  // 0 none, 1 value, 2 field, 4 block
    std::int32_t content_flags = 0;
    std::optional<Handle> block_handle;  // 340
    std::optional<Handle> field_handle;  // 344
    std::optional<Handle> text_style;
    std::string text_style_name;
    double text_height = 0;
    Color content_color = Color::by_block();
    std::vector<TableAttribute> attributes;  // count written as 179
    double rotation = 0, scale = 1.0;
    // The rest of the binary (DWG) content format, and the content's own
    // geometry entry.
    std::uint32_t content_property_flags = 0, value_data_type = 0, value_unit_type = 0, alignment = 0;
    std::string value_format;
    std::optional<CellContentGeometry> geometry;
    friend bool operator==(const CellContent&, const CellContent&) = default;
};

struct TableCell {
    std::optional<CellStyle> style;
    std::vector<CellContent> contents;
    std::uint8_t cell_type = 1;        // 171
    std::uint8_t cell_flags = 0;       // 172
    std::int32_t merged = 0;           // 173
    std::uint8_t autofit = 0;          // 174
    std::int32_t column_span = 1;      // 175
    std::int32_t row_span = 1;         // 176
    std::int32_t override_flags = 0;   // 177 or 91
    std::int32_t extended_flags = 0;   // 92 (90 in the table-content form)
    std::int16_t virtual_edge = 0;     // 178
    double rotation = 0;               // 145
    double block_scale = 1.0;          // 144
    std::string text;                  // 300 of the table-content form
    std::vector<TableCustomData> custom_data;
    std::optional<Handle> first_handle, data_link_handle, third_handle;
    std::uint8_t link_flags = 0;  // bit 1: the data link and its three values are written
    std::array<std::int32_t, 3> link_values{};
    std::optional<CellContentGeometry> geometry;
    std::vector<CellContentGeometry> geometries;
    double value_40 = 0, value_41 = 0;
    std::array<std::int32_t, 4> further_values{};
    double content_scale = 1.0;
    // The binary (DWG) form's cell style id and geometry block words.
    std::uint32_t style_id = 0, geometry_flags = 0, geometry_count = 0;
    friend bool operator==(const TableCell&, const TableCell&) = default;

    // The cell as the binary table-content writer needs it: the cell itself
    // unless its style still carries legacy overrides, else a converted copy.
    // Points at the cell or at converted (filled on demand). The text
    // height, style and colour overrides go into every content's format, or
    // stay in the style's own content format when the cell has none.
    const TableCell& binary_layout(std::optional<TableCell>& converted) const;
    // The other way: a style in the later form (a DWG read of AC1024 or
    // later) in the older per-cell form, which the DXF groups and the older
    // DWG layout carry. Its property word (alignment 0x10, background 0x200)
    // and border mask name the overridden properties, and the text height,
    // style and colour sit in the first content's format (in the style's
    // own for a cell without contents). Nothing when the cell has no style
    // or its style is in that form already; a style that overrides nothing
    // gives the override word 0.
    std::optional<CellStyle> per_cell_style() const;

    // The rotation and the block scale the cell shows: its own, or, when
    // that is the default, its first content's or, without contents, its
    // style's content format's when that marks them (where a table-content
    // form keeps them).
    double shown_rotation() const noexcept;
    double shown_block_scale() const noexcept;
};

// The properties of the later cell style form, one bit each in its
// override and property words and in a content format's: the rotation and
// block scale of a content, the alignment, the content (text) colour, text
// style and text height, the background (fill), and a table's flow from
// bottom to top.
inline constexpr std::uint32_t kRotationProperty = 0x4, kBlockScaleProperty = 0x8, kAlignmentProperty = 0x10,
                               kContentColorProperty = 0x20, kTextStyleProperty = 0x40,
                               kTextHeightProperty = 0x80, kBackgroundProperty = 0x200,
                               kFlowUpwardProperty = 0x10000;
// The properties a cell's contents carry in their own format.
inline constexpr std::uint32_t kContentFormatProperties =
    kContentColorProperty | kTextStyleProperty | kTextHeightProperty;

// The bits of the older per-cell override word: alignment, fill, fill
// colour, text colour, text style and text height, then for border k
// (top, right, bottom, left) a colour bit and a line weight bit.
inline constexpr std::uint32_t kLegacyAlignment = 0x1, kLegacyFill = 0x2, kLegacyFillColor = 0x4,
                               kLegacyTextColor = 0x8, kLegacyTextStyle = 0x10, kLegacyTextHeight = 0x20;
constexpr std::uint32_t legacy_border_color_bit(unsigned k) noexcept { return 0x40u << k; }
constexpr std::uint32_t legacy_border_weight_bit(unsigned k) noexcept { return 0x400u << k; }

// The property of the later form that each bit of the older word stands
// for (the fill and its colour are both the background).
struct LegacyOverrideBit {
    std::uint32_t legacy, property;
};
inline constexpr LegacyOverrideBit kLegacyOverrideBits[] = {
    {kLegacyAlignment, kAlignmentProperty},  {kLegacyFill, kBackgroundProperty},
    {kLegacyFillColor, kBackgroundProperty}, {kLegacyTextColor, kContentColorProperty},
    {kLegacyTextStyle, kTextStyleProperty},  {kLegacyTextHeight, kTextHeightProperty},
};

// The properties the bits of an older per-cell override word stand for,
// and the bits of that word that stand for the given properties.
std::uint32_t legacy_override_properties(std::uint32_t legacy_word) noexcept;
std::uint32_t legacy_override_word(std::uint32_t properties) noexcept;

struct TableRow {
    std::optional<CellStyle> style;
    std::vector<TableCell> cells;
    std::vector<TableCustomData> custom_data;
    double height = 0;
    std::int32_t value1 = 0, value2 = 0;
    friend bool operator==(const TableRow&, const TableRow&) = default;
};

struct TableColumn {
    std::optional<CellStyle> style;
    std::string name;
    std::vector<TableCustomData> custom_data;
    double width = 0;
    std::int32_t value1 = 0, value2 = 0;
    friend bool operator==(const TableColumn&, const TableColumn&) = default;
};

// Inclusive, zero-based.
struct CellRange {
    std::size_t row = 0, column = 0, last_row = 0, last_column = 0;
    friend bool operator==(const CellRange&, const CellRange&) = default;
};

struct TableBreakData {
    Vector3 point{};
    double value = 0;
    std::int32_t flags = 0;
    friend bool operator==(const TableBreakData&, const TableBreakData&) = default;
};

struct TableBreakRange {
    Vector3 point{};
    std::int32_t start = 0, end = 0;
    friend bool operator==(const TableBreakRange&, const TableBreakRange&) = default;
};

struct LegacyTableStyleOverride {
    std::uint32_t flags = 0;
    std::vector<Handle> handles;
    std::optional<double> horizontal_margin, vertical_margin;  // 40, 41
    std::vector<Color> text_colors, fill_colors;               // 64, 63
    std::vector<bool> fill_on;                                 // 283
    std::vector<std::int16_t> alignments;                      // 170
    std::vector<std::string> text_style_names;                 // 7
    std::vector<double> text_heights;                          // 140
    std::optional<std::int16_t> flow_direction;                // 70
    std::optional<bool> title_suppressed, header_suppressed;   // 280, 281
    friend bool operator==(const LegacyTableStyleOverride&, const LegacyTableStyleOverride&) = default;
};

// Per-border overrides of one property (colours, line weights or
// visibility), one value per border.
struct LegacyBorderOverrides {
    std::uint32_t flags = 0;
    std::vector<std::int32_t> values;
    friend bool operator==(const LegacyBorderOverrides&, const LegacyBorderOverrides&) = default;
};

// The words of a DWG table record of AC1024 or later that no DXF group
// holds, kept as read for a DWG write.
struct TableRecordWords {
    // Around the table content: the byte and the word in front (the handle
    // between them is the table's further_handle), the flag (one bit in an
    // AC1024 record, a word in a later one) and the short behind.
    std::uint8_t head_byte = 0;
    std::uint32_t head_word = 0;
    std::uint32_t head_flag = 0;
    std::int16_t tail_short = 0;
    // The word in front of the break options, which follow when it is 1;
    // none for a table not read from such a record (its options and break
    // heights decide). Then the two words after the break spacing.
    std::optional<std::uint32_t> break_data_word;
    std::array<std::uint32_t, 2> break_values{};
    friend bool operator==(const TableRecordWords&, const TableRecordWords&) = default;
};

// The ACAD_TABLE entity (named TableEntity here: Table is the symbol-table
// container).
struct TableEntity {
    EntityCommon common;
    std::string block_name;
    Vector3 insertion_point{};
    Vector3 direction{1, 0, 0};  // the direction in which columns run
    Vector3 normal{0, 0, 1};
    std::vector<TableRow> rows;
    std::vector<TableColumn> columns;
    std::vector<CellRange> merged_ranges;
    std::vector<TableBreakData> break_data;
    std::vector<TableBreakRange> break_ranges;
    // The break options of a DWG record of AC1024 or later; DXF has no
    // groups for them.
    std::uint32_t break_option_flags = 0;
    std::uint8_t break_flow_direction = 1;  // 1, 2 or 4
    double break_spacing = 0;
    TableRecordWords words;
    std::optional<Handle> style_handle;         // 342
    std::optional<Handle> block_record_handle;  // 343
    std::int16_t version = 0;                   // 280
    std::int32_t value_flags = 0;               // 90
    std::optional<Handle> further_handle;
    std::optional<LegacyTableStyleOverride> legacy_override;
    std::optional<LegacyBorderOverrides> border_color_overrides, border_line_weight_overrides,
        border_visibility_overrides;
    std::optional<CellStyle> table_style;
    std::vector<Handle> further_handles;
    std::vector<CodeTextPair> pairs;  // the cell data as read

    // No rows and no columns.
    static TableEntity make() { return {}; }
    // Rows of height 0.25 with as many default cells as columns; columns of
    // width 2.5 without names.
    static TableEntity make(Vector3 insertion_point, std::size_t row_count, std::size_t column_count);

    // Stored ranges first (clamped to the grid; inverted, single-cell and
    // repeated ones dropped), then the ranges the cells' spans give.
    std::vector<CellRange> canonical_merged_ranges() const;
    // Stores the ranges and rewrites the cells' merged flags and spans; the
    // marking work is bounded by 4 × cells + 65536.
    void set_merged_ranges(std::vector<CellRange> ranges);
    void sync_cells_from_merged_ranges() { set_merged_ranges(canonical_merged_ranges()); }

    friend bool operator==(const TableEntity&, const TableEntity&) = default;
};

// 0, then the running totals of the rows' cell counts (saturating).
std::vector<std::size_t> row_starts(const std::vector<TableRow>& rows);

// Per cell, in row-major order, the position of the first range that covers
// it, or kNone.
struct MergedCellIndex {
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    std::vector<std::size_t> row_starts;
    std::vector<std::uint32_t> entries;
    static MergedCellIndex make(const TableEntity& table, const std::vector<CellRange>& ranges);
    // The range covering (row, column), or nothing.
    std::optional<std::uint32_t> range_of(std::size_t row, std::size_t column) const noexcept;
};

// The style's border at an edge of the binary (DWG) form (1 top, 2 right,
// 4 bottom, 8 left, 16 inside vertical, 32 inside horizontal): the first
// four are kept in borders (in that order, marked in border_mask), the
// inside ones in extra_borders. Null when the style has none there.
const CellBorder* border_at(const CellStyle& style, std::uint32_t edge);
// The same, added with default values when missing.
CellBorder& border_at(CellStyle& style, std::uint32_t edge);

// The edges of the six border kinds that the table-wide border overrides
// name per row type: top, inside horizontal, bottom, left, inside
// vertical, right.
inline constexpr std::array<std::uint32_t, 6> kTableBorderKindEdges{1, 32, 4, 8, 16, 2};

// Calls the visitor on each present handle of the style: its text style,
// the four borders' handles, then every extra border's handle.
void visit_table_style_handles(CellStyle& style, const std::function<void(Handle&)>& visit);

}  // namespace plotwerk
