/*
 * Value records whose member initialisers supply the defaults, so the make functions set only what
 * differs, and whose equality goes member by member. SortEntitiesTable works differently: it keeps
 * its entries private and pairs them with a lookup index from entity to position. The entries
 * alone hold the table's content, while the index may be dropped at any time and is rebuilt by
 * add_entry before its next lookup.
 */
#pragma once
// Style and small objects: multiline styles, multileader styles, table
// styles, annotation scales, dictionary variables and draw-order tables.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "plotwerk/types.hpp"

namespace plotwerk {

// Independent switches; the number beside each is the bit to_bits gives it. Bits 4, 8 and 128 have
// no switch, so they are never set in the result.
struct MLineStyleFlags {
    bool fill_on = false;            // 1
    bool display_miters = false;     // 2
    bool start_square_cap = false;   // 16
    bool start_inner_arcs = false;   // 32
    bool start_round_cap = false;    // 64
    bool end_square_cap = false;     // 256
    bool end_inner_arcs = false;     // 512
    bool end_round_cap = false;      // 1024
    // Fill with a round start cap gives 1 + 64 = 65. With every switch on the sum is 1907, so the
    // cast from int back to 16 bits loses nothing.
    std::uint16_t to_bits() const noexcept {
        return static_cast<std::uint16_t>((fill_on ? 1 : 0) | (display_miters ? 2 : 0) |
                                          (start_square_cap ? 16 : 0) | (start_inner_arcs ? 32 : 0) |
                                          (start_round_cap ? 64 : 0) | (end_square_cap ? 256 : 0) |
                                          (end_inner_arcs ? 512 : 0) | (end_round_cap ? 1024 : 0));
    }
    friend bool operator==(const MLineStyleFlags&, const MLineStyleFlags&) = default;
};

struct MLineStyleElement {
    std::string line_type;
    // Signed: the standard style's 0.5 and -0.5 put its two lines one unit apart, on either side
    // of zero.
    double offset = 0;
    Color color = Color::by_layer();
    friend bool operator==(const MLineStyleElement&, const MLineStyleElement&) = default;
};

struct MLineStyle {
    std::string name;
    std::string description;
    // Empty after make, which sets only the name; standard adds its two elements itself.
    std::vector<MLineStyleElement> elements;
    MLineStyleFlags flags{};
    Handle handle{};
    Handle owner_handle{};
    // Radians: half of pi, a right angle, for both ends.
    double start_angle = 1.5707963267948966;
    double end_angle = 1.5707963267948966;
    Color fill_color = Color::by_layer();

    static MLineStyle make(std::string name) {
        MLineStyle s;
        s.name = std::move(name);
        return s;
    }
    // "Standard" with elements at +0.5 and -0.5 on line type "BYLAYER".
    static MLineStyle standard() {
        MLineStyle s = make("Standard");
        s.elements = {{"BYLAYER", 0.5, Color::by_layer()}, {"BYLAYER", -0.5, Color::by_layer()}};
        return s;
    }
    friend bool operator==(const MLineStyle&, const MLineStyle&) = default;
};

struct MultiLeaderStyle {
    Handle handle{};
    Handle owner_handle{};
    std::optional<Handle> xdictionary_handle;
    std::vector<Handle> reactors;
    std::string name;
    std::string description;
    // An optional handle without a value is not equal to one holding a null handle, so swapping
    // one for the other makes two styles differ.
    std::optional<Handle> text_style_handle;
    std::int16_t content_type = 2;  // 1 block, 2 multiline text
    std::int16_t leader_line_type = 1;  // 1 straight
    bool draw_multileader_order = true;  // 171: content first
    bool draw_leader_order = false;      // 172: leader head first
    std::int32_t max_leader_points = 2;
    double first_segment_angle = 0;
    double second_segment_angle = 0;
    Color leader_line_color = Color::by_block();
    LineWeight leader_line_weight = LineWeight::by_block();
    std::optional<Handle> leader_line_type_handle;
    bool landing_enabled = true;
    bool dogleg_enabled = true;
    double landing_gap = 0.09;
    double dogleg_length = 0.36;
    std::optional<Handle> arrow_head_block;
    double arrow_head_size = 0.18;
    std::string default_text;
    std::string second_text;  // 304
    std::int16_t text_angle_type = 1;
    std::int16_t text_alignment = 0;
    std::int16_t text_left_attachment = 1;
    std::int16_t text_right_attachment = 1;
    std::int16_t text_bottom_attachment = 0;
    std::int16_t text_top_attachment = 4;
    std::int16_t text_attachment_direction = 0;
    bool text_extended_to_leader_end = false;
    Color text_color = Color::by_block();
    double text_height = 0.18;
    bool text_frame = false;
    bool text_always_left = false;
    double align_space = 0;
    std::optional<Handle> block_content;
    Color block_content_color = Color::by_block();
    Vector3 block_content_scale{1, 1, 1};
    // Kept apart from the scale itself: switching it off leaves the three factors in place, and
    // they still count in equality. The rotation and its flag work the same way.
    bool block_content_scale_enabled = false;
    double block_content_rotation = 0;
    bool block_content_rotation_enabled = false;
    std::int16_t block_content_connection = 0;
    double scale_factor = 1.0;
    bool property_changed = false;
    bool annotative = false;
    double break_size = 0.125;
    friend bool operator==(const MultiLeaderStyle&, const MultiLeaderStyle&) = default;
};

struct TableCellBorder {
    std::uint64_t value8 = 0;
    LineWeight line_weight = LineWeight::by_block();
    Color color = Color::by_block();
    std::int32_t value32 = 0;
    bool flag = true;
    // A border keeps its weight and colour while hidden, so showing it again needs no other
    // change.
    bool hidden = false;
    friend bool operator==(const TableCellBorder&, const TableCellBorder&) = default;
};

struct RowCellStyle {
    // The handle and the name below are stored separately. Code that changes one has to change the
    // other too, as TableStyle::set_all_text_styles does.
    std::optional<Handle> text_style_handle;
    std::string text_style_name = "Standard";
    std::string format_string;
    TableCellBorder left, right, top, bottom, inside_horizontal, inside_vertical;
    double text_height = 0.18;
    Color text_color = Color::by_block();
    Color fill_color = Color::index(7);
    std::int32_t data_type = 512;
    std::int32_t unit_type = 0;
    std::int16_t alignment = 5;
    bool background_fill = false;
    friend bool operator==(const RowCellStyle&, const RowCellStyle&) = default;
};

// A cell style's own data, as the table-style readers and writers keep it.
struct TableCellStyleData {
    std::int32_t id = 0;
    std::int32_t class_id = 0;
    std::string name;
    // A vector and not a map: repeated numbers are kept, and the order counts when two styles are
    // compared.
    std::vector<std::pair<std::int32_t, std::string>> pairs;
    friend bool operator==(const TableCellStyleData&, const TableCellStyleData&) = default;
};

struct NamedTableCellStyle {
    // Separate from data.name; nothing here keeps the two in step.
    std::string name;
    RowCellStyle style{};
    TableCellStyleData data{};
    // The number a table style's DWG record lists the style under; a DXF
    // file has no group for it (none: its place in the list, from 1).
    std::optional<std::int32_t> list_id;
    friend bool operator==(const NamedTableCellStyle&, const NamedTableCellStyle&) = default;
};

struct TableStyle {
    RowCellStyle data_row{};
    RowCellStyle header_row{};
    RowCellStyle title_row{};
    std::string name;
    std::string description;
    std::vector<NamedTableCellStyle> named_cell_styles;
    std::optional<TableCellStyleData> own_cell_style;
    // No value and an empty list are different states and compare unequal.
    std::optional<std::vector<std::pair<std::int32_t, std::string>>> preserved_pairs;
    Handle template_table{};
    Handle handle{};
    Handle owner_handle{};
    double horizontal_margin = 0.06;
    double vertical_margin = 0.06;
    std::int16_t flow_direction = 0;
    std::int16_t flags = 0;
    bool title_suppressed = false;
    bool header_suppressed = false;
    bool annotative = false;
    std::uint8_t style_version = 0;
    std::int32_t value1 = 8;
    std::int32_t value2 = 101;

    // Gives the header and title rows a text height of 0.25 and alignment 2. A plain TableStyle{}
    // leaves all three rows at the RowCellStyle defaults of 0.18 and 5.
    static TableStyle make(std::string name);
    // Writes name and handle together to the data, header and title rows; the named cell styles
    // keep their own. Passing no handle clears the old ones, so no row is left with a new name
    // beside the former handle.
    void set_all_text_styles(std::string_view text_style_name, std::optional<Handle> handle);
    friend bool operator==(const TableStyle&, const TableStyle&) = default;
};

struct Scale {
    std::string name;
    Handle handle{};
    Handle owner_handle{};
    // The ratio is kept as its two terms: 1 to 50 is stored as 1 and 50, not as 0.02.
    double paper_units = 1;
    double drawing_units = 1;
    // Worked out by make alone; assigning the units afterwards does not update it.
    bool is_unit_scale = false;
    bool second_flag = false;
    static Scale make(std::string name, double paper_units, double drawing_units) {
        Scale s;
        s.name = std::move(name);
        s.paper_units = paper_units;
        s.drawing_units = drawing_units;
        // The terms are compared with each other and not with 1, so 2 to 2 is a unit scale as
        // well, while 1 to 50 is not. The small tolerance absorbs rounding in computed units.
        s.is_unit_scale = std::fabs(paper_units - drawing_units) < 1e-10;
        return s;
    }
    friend bool operator==(const Scale&, const Scale&) = default;
};

struct DictionaryVariable {
    std::string value;
    std::string name;
    Handle handle{};
    Handle owner_handle{};
    std::uint8_t schema = 0;
    // Takes the name first although value is the first member, so brace initialisation with the
    // same two strings in this order would swap them.
    static DictionaryVariable make(std::string name, std::string value) {
        DictionaryVariable v;
        v.name = std::move(name);
        v.value = std::move(value);
        return v;
    }
    friend bool operator==(const DictionaryVariable&, const DictionaryVariable&) = default;
};

struct SortEntitiesEntry {
    Handle entity{};
    Handle sort_handle{};
    friend bool operator==(const SortEntitiesEntry&, const SortEntitiesEntry&) = default;
};

// A draw-order table of one block; entries in insertion order.
class SortEntitiesTable {
public:
    std::optional<std::vector<std::pair<std::int32_t, std::string>>> preserved_pairs;
    Handle handle{};
    Handle owner_handle{};
    Handle block_handle{};
    std::uint8_t marker = 255;

    static SortEntitiesTable make() { return {}; }
    // Replaces the sort handle of a known entity in place (returning the
    // old one), or appends a new entry.
    std::optional<Handle> add_entry(Handle entity, Handle sort_handle);
    // Makes room for entries only; the index gets its own room when add_entry rebuilds it.
    void reserve(std::size_t n) { entries_.reserve(n); }
    // Lets go of the lookup index, which the next add_entry rebuilds: a
    // table read whole is rarely changed, and the index takes more room
    // than the entries.
    void release_index() noexcept { index_ = {}; }
    // An add_entry that appends may move the entries, so iterators and element references taken
    // from here do not outlive it.
    const std::vector<SortEntitiesEntry>& entries() const noexcept { return entries_; }
    // Calls f with the entity of every entry for change; the index is let go
    // (the next add_entry rebuilds it).
    template <typename F>
    void for_each_entity(F&& f) {
        // The index is keyed by the handles f may change; if kept, it would still find entries
        // under their old entities. f must not call add_entry on this table, since an append could
        // move the entries during the loop.
        index_ = {};
        for (SortEntitiesEntry& e : entries_) f(e.entity);
    }
    // Leaves the index out, so a table that has let it go still equals one that has not. The order
    // of the entries counts.
    friend bool operator==(const SortEntitiesTable& a, const SortEntitiesTable& b) {
        return a.entries_ == b.entries_ && a.preserved_pairs == b.preserved_pairs && a.handle == b.handle &&
               a.owner_handle == b.owner_handle && a.block_handle == b.block_handle && a.marker == b.marker;
    }

private:
    std::vector<SortEntitiesEntry> entries_;
    // Either empty or covering the entity of every entry. Positions stay right because entries are
    // only appended, never removed or reordered; a new method that does either has to reset the
    // index, as for_each_entity does. Positions are stored and not pointers, which growth of the
    // vector would leave dangling.
    absl::flat_hash_map<Handle, std::size_t> index_;
};

}  // namespace plotwerk
