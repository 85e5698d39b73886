#pragma once
// Decoders of the symbol-table records and their control objects: each
// reads one record body (after the common object data) from the record's
// merged reader into a plain data record. None fails: a read past the data
// or a rejected count becomes the reader's sticky error, later reads give
// zeros, and the caller drops the record after checking the streams.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader {

// The reader of a record's texts: its text stream when it has one, else its
// main data.
inline DwgBitReader& text_reader(DwgMergedReader& r) { return r.text ? *r.text : r.main(); }
inline std::string read_record_text(DwgMergedReader& r) { return text_reader(r).read_variable_text(); }

}  // namespace plotwerk::io::dwg::object_reader

namespace plotwerk::io::dwg::object_reader::tables {

// Each record's head packs three flags after its name. The first, kept as
// record_flag, is a bit that the authoring application sets on every
// record it writes before AC1021 and keeps out of DXF: it is not the DXF
// bit 64 ("referenced"), and the drawing does not keep it. Then the
// external reference resolved (xref_resolved) and dependent on one
// (xref_dependent).
inline constexpr bool kRecordFlagBit = true;

struct LayerData {
    std::string name;
    Color color = Color::by_block();
    std::optional<std::string> color_name;
    std::optional<std::string> book_name;
    Handle xref_block;
    std::optional<Handle> plot_style;  // from AC1015
    std::optional<Handle> material;    // from AC1021
    Handle line_type;
    std::optional<Handle> extra;  // from AC1027
    std::int16_t line_weight = 0;
    bool record_flag = false, xref_resolved = false, xref_dependent = false;
    bool frozen = false, on = true, frozen_in_new_viewports = false, locked = false;
    bool plot = true;
    friend bool operator==(const LayerData&, const LayerData&) = default;
};

struct TextStyleData {
    std::string name, font_name, big_font_name;
    double fixed_height = 0, width_factor = 0, oblique_angle = 0, last_height = 0;
    Handle xref_block;
    std::uint8_t generation_flags = 0;
    bool record_flag = false, xref_resolved = false, xref_dependent = false;
    bool vertical = false, shape_file = false;
    friend bool operator==(const TextStyleData&, const TextStyleData&) = default;
};

struct LinetypeSegment {
    std::string text;
    double length = 0, x_offset = 0, y_offset = 0, scale = 0, rotation = 0;
    std::int16_t shape_number = 0;
    std::int16_t flags = 0;  // 2 text dash, 4 shape dash
    friend bool operator==(const LinetypeSegment&, const LinetypeSegment&) = default;
};

struct LinetypeData {
    std::string name, description;
    double pattern_length = 0;
    std::vector<LinetypeSegment> segments;
    std::vector<Handle> shape_styles;  // one per dash
    Handle xref_block;
    std::uint8_t alignment = 0;
    bool record_flag = false, xref_resolved = false, xref_dependent = false;
    friend bool operator==(const LinetypeData&, const LinetypeData&) = default;
};

// A table control object: the records of its table, in the table's order.
struct TableControlData {
    std::vector<Handle> entries;
    std::int32_t count = 0;
};

// The block control lists the space blocks apart from the others.
struct BlockControlData : TableControlData {
    Handle model_space, paper_space;
};

struct VxControlData {
    std::vector<Handle> entries;
    std::int16_t count = 0;
};

struct AppIdData {
    std::string name;
    Handle xref_block;
    std::uint8_t raw_byte = 0;
    bool record_flag = false, xref_resolved = false, xref_dependent = false;
    friend bool operator==(const AppIdData&, const AppIdData&) = default;
};

struct VxTableRecordData {
    std::string name;
    Handle xref_block, viewport_entity, previous_record;
    bool record_flag = false, xref_resolved = false, xref_dependent = false, on = false;
    friend bool operator==(const VxTableRecordData&, const VxTableRecordData&) = default;
};

struct VPortData {
    std::string name;
    std::array<double, 2> view_center{}, lower_left{}, upper_right{}, grid_spacing{}, snap_base{}, snap_spacing{};
    DwgPoint3 view_target{}, view_direction{};
    DwgPoint3 ucs_origin{0, 0, 0}, ucs_x_axis{1, 0, 0}, ucs_y_axis{0, 1, 0};
    double view_height = 0, aspect_ratio = 0, view_twist = 0, lens_length = 0, front_clip = 0, back_clip = 0;
    double brightness = 0, contrast = 0, snap_rotation = 0, ucs_elevation = 0;
    Color ambient_color = Color::index(250);
    Handle xref_block, background, visual_style, sun, named_ucs, base_ucs;
    std::optional<std::uint8_t> render_mode;  // from AC1015
    std::int16_t circle_zoom = 0, snap_isopair = 0, ucs_ortho_type = 0;
    std::int16_t grid_flags = 2, grid_major = 5;
    std::uint8_t default_lighting_type = 1;
    std::array<bool, 4> view_mode{};
    std::array<bool, 2> ucs_icon{};
    bool record_flag = false, xref_resolved = false, xref_dependent = false;
    bool use_default_lights = true;
    bool ucs_follow = false, fast_zoom = false, grid_on = false, snap_on = false, snap_style = false;
    bool extra_ucs_flag = false, ucs_per_viewport = true;
    friend bool operator==(const VPortData&, const VPortData&) = default;
};

// The fourth view-mode bit of a VIEW or VPORT record says that the front
// clipping plane passes through the eye: the opposite of DXF view-mode
// bit 16 ("front clip not at the eye"). The other three are DXF bits 1, 2
// and 4 as they are.
constexpr bool front_clip_not_at_eye(bool record_bit) noexcept { return !record_bit; }
constexpr bool front_clip_at_eye_bit(bool not_at_eye) noexcept { return !not_at_eye; }

struct ViewData {
    std::string name;
    std::array<double, 2> view_center{};
    DwgPoint3 target{}, view_direction{};
    DwgPoint3 ucs_origin{0, 0, 0}, ucs_x_axis{1, 0, 0}, ucs_y_axis{0, 1, 0};
    double view_height = 0, view_width = 0, twist = 0, lens_length = 0, front_clip = 0, back_clip = 0;
    double brightness = 0, contrast = 0, ucs_elevation = 0;
    Color ambient_color = Color::index(250);
    Handle xref_block, background, visual_style, sun, live_section, base_ucs, named_ucs;
    std::optional<std::uint8_t> render_mode;
    std::int16_t ucs_ortho_view_type = 0;
    std::uint8_t default_lighting_type = 1;
    std::array<bool, 4> view_mode{};
    bool record_flag = false, xref_resolved = false, xref_dependent = false;
    bool use_default_lights = true, paper_space = false, has_ucs = false, camera_plottable = false;
    friend bool operator==(const ViewData&, const ViewData&) = default;
};

struct UcsData {
    std::string name;
    DwgPoint3 origin{}, x_axis{}, y_axis{};
    std::optional<double> elevation;
    std::optional<std::int16_t> ortho_view_type, ortho_type;
    Handle xref_block, base_ucs, named_ucs;
    bool record_flag = false, xref_resolved = false, xref_dependent = false;
    friend bool operator==(const UcsData&, const UcsData&) = default;
};

struct BlockHeaderData {
    std::string name;
    std::string xref_path;
    DwgPoint3 base_point{};
    std::vector<std::uint8_t> insert_count_bytes;
    std::optional<std::string> description;
    std::optional<std::int32_t> preview_size;
    std::vector<std::uint8_t> preview;
    std::optional<bool> loaded;
    std::optional<std::int32_t> owned_object_count;
    std::optional<std::int16_t> insert_units;
    std::optional<bool> explodable;
    std::optional<std::uint8_t> block_scaling;
    Handle xref_block, block_entity, end_block_entity;
    std::optional<Handle> first_entity, last_entity;
    std::vector<Handle> owned_entities;
    std::vector<Handle> inserts;
    std::optional<Handle> layout;
    bool anonymous = false, has_attributes = false, is_xref = false, is_xref_overlay = false;
    // The packed xref flags of the record's head.
    bool record_flag = false, xref_resolved = false, xref_dependent = false;
    friend bool operator==(const BlockHeaderData&, const BlockHeaderData&) = default;
};

// The dimension variables, each at its default until the record gives it.
struct DimStyleData {
    std::string name;
    std::string dimpost, dimapost, dimaltmzs, dimmzs;
    std::string dimblk_name, dimblk1_name, dimblk2_name;  // AC1012 and AC1014
    double dimscale = 1.0, dimasz = 0.18, dimexo = 0.0625, dimdli = 0.38, dimexe = 0.18, dimrnd = 0, dimdle = 0;
    double dimtp = 0, dimtm = 0, dimtxt = 0.18, dimcen = 0.09, dimtsz = 0, dimaltf = 25.4, dimlfac = 1.0;
    double dimtvp = 0, dimtfac = 1.0, dimgap = 0.09, dimaltrnd = 0, dimfxl = 0, dimjogang = 0, dimaltmzf = 0;
    double dimmzf = 0;
    std::int16_t dimtad = 0, dimzin = 0, dimazin = 0, dimaltd = 2, dimadec = 0, dimdec = 4, dimtdec = 4;
    std::int16_t dimaltu = 2, dimalttd = 2, dimaunit = 0, dimfrac = 0, dimlunit = 2, dimdsep = 46, dimtmove = 0;
    std::int16_t dimjust = 0, dimtolj = 1, dimtzin = 0, dimaltz = 0, dimalttz = 0, dimfit = 0, dimatfit = 3;
    std::int16_t dimunit = 2, dimlwd = 0, dimlwe = 0, dimtfill = 0, dimarcsym = 0;
    Color dimclrd = Color::by_block(), dimclre = Color::by_block(), dimclrt = Color::by_block();
    Color dimtfillclr = Color::by_block();
    Handle xref_block, dimtxsty;
    std::optional<Handle> dimldrblk, dimblk, dimblk1, dimblk2;  // from AC1015
    Handle dimltype, dimltex1, dimltex2;                       // from AC1021
    bool record_flag = false, xref_resolved = false, xref_dependent = false;
    bool dimtol = false, dimlim = false, dimtih = true, dimtoh = true, dimse1 = false, dimse2 = false;
    bool dimalt = false, dimtofl = false, dimsah = false, dimtix = false, dimsoxd = false, dimsd1 = false;
    bool dimsd2 = false, dimupt = false, dimfxlon = false, dimtxtdirection = false;
    friend bool operator==(const DimStyleData&, const DimStyleData&) = default;
};

// The lineweight of a 5-bit DWG index: a width in 1/100 mm, or -1 by
// layer, -2 by block, -3 default.
std::int16_t line_weight_from_index(unsigned index) noexcept;

// A record whose name and packed xref flags lead its walked body: LAYER
// (the only one that needs `dxf`), STYLE, VIEW, UCS, VPORT, BLOCK_RECORD
// and DIMSTYLE.
template <typename D>
D read_record(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf = DxfVersion::Unknown);

// The records whose layout differs from that: LTYPE decodes its dash texts
// from the strings area, the control objects
// hold handle lists (what follows the list of the LTYPE and DIMSTYLE
// controls is not read) and VX records no flags.
LinetypeData read_linetype(DwgMergedReader& r, DwgVersion dwg);
AppIdData read_appid(DwgMergedReader& r, DwgVersion dwg);
TableControlData read_table_control(DwgMergedReader& r);
BlockControlData read_block_control(DwgMergedReader& r);
VxControlData read_vx_control(DwgMergedReader& r);
VxTableRecordData read_vx_table_record(DwgMergedReader& r);

}  // namespace plotwerk::io::dwg::object_reader::tables
