#pragma once
// The ten symbol tables' record types. Every record has a name and a
// handle; Table<T> (table.hpp) holds them under case-blind keys.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/table.hpp"
#include "plotwerk/types.hpp"
#include "plotwerk/xdata.hpp"

namespace plotwerk {

struct Layer {
    std::string name = "0";
    Handle handle{};
    std::string line_type = "Continuous";  // 6
    std::string material_name;             // further name carried by readers
    std::string plot_style_name;           // further name carried by readers
    std::optional<std::string> color_book_name;  // 430, the part before "$"
    std::optional<std::string> color_name;       // 430, the part after "$"
    std::optional<std::string> description;
    std::optional<Handle> plot_style_handle;  // 390
    std::optional<Handle> material_handle;
    LineWeight line_weight = LineWeight::default_weight();  // 370
    Color color = Color::index(7);                         // 62 / 420
    Transparency transparency = Transparency::value(0);
    bool frozen = false;                  // 70 bit 1
    bool locked = false;                  // 70 bit 4
    bool frozen_in_new_viewports = false; // 70 bit 2
    bool off = false;                     // sign of 62
    bool xref_dependent = false, xref_resolved = false, referenced = false;  // 70 bits 16, 32, 64
    bool plotting = true;                 // 290

    static Layer make(std::string name) {
        Layer l;
        l.name = std::move(name);
        return l;
    }
    friend bool operator==(const Layer&, const Layer&) = default;
};

struct LineTypeElement {
    enum class Embedded : std::uint8_t { None, Shape, Text };
    double length = 0;  // 49
    Embedded embedded = Embedded::None;
    std::int16_t shape_number = 0;
    std::string text;
    bool rotation_absolute = false;
    std::uint8_t further_type_bits = 0;  // high four bits of the type byte
    bool upright = false;
    std::optional<Handle> style_handle;
    double scale = 1.0;
    double rotation = 0;  // radians
    double offset_x = 0;
    double offset_y = 0;
    friend bool operator==(const LineTypeElement&, const LineTypeElement&) = default;
};

struct LineType {
    std::string name;
    Handle handle{};
    bool xref_dependent = false, xref_resolved = false, referenced = false;  // 70 bits 16, 32, 64
    std::string description;
    char alignment = 'A';  // 72 = 65
    double pattern_length = 0;
    std::vector<LineTypeElement> elements;

    // The pattern's length written with only its first `kept` dashes (a
    // record that holds fewer): theirs, the sum of their lengths'
    // magnitudes, so that the pattern written repeats as the dashes it
    // holds; the stored length while every dash is kept.
    double pattern_length_of_first(std::size_t kept) const noexcept {
        if (kept >= elements.size()) return pattern_length;
        double length = 0;
        for (std::size_t i = 0; i < kept; ++i) length += std::fabs(elements[i].length);
        return length;
    }

    static LineType make(std::string name, std::string description = {}) {
        LineType t;
        t.name = std::move(name);
        t.description = std::move(description);
        return t;
    }
    friend bool operator==(const LineType&, const LineType&) = default;
};

struct TextStyle {
    std::string name;
    Handle handle{};
    bool is_shape_file = false;
    bool is_vertical = false;
    bool xref_dependent = false, xref_resolved = false, referenced = false;  // 70 bits 16, 32, 64
    double fixed_height = 0;
    double width_factor = 1.0;
    double oblique_angle = 0;  // radians
    bool backwards = false;
    bool upside_down = false;
    double last_height = 2.5;
    std::string font_file;
    std::string big_font_file;
    std::string font_family;
    std::int32_t font_flags = 0;
    bool annotative = false;  // "AcadAnnotative" extended data

    static TextStyle make(std::string name) {
        TextStyle s;
        s.name = std::move(name);
        return s;
    }
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct BlockRecord {
    std::string name;
    Handle handle{};
    Handle layout_handle{};                // 340
    std::vector<Handle> block_references;  // 102 {BLKREFS, 331 ...
    std::vector<std::uint8_t> preview;     // 310 chunks
    std::int16_t insertion_units = 0;      // 70
    bool explodable = true;                // 280
    bool scale_uniformly = false;          // 281
    Handle block_entity_handle{};          // its Block entity
    Handle block_end_handle{};             // its BlockEnd entity
    std::vector<Handle> entity_handles;
    // The header values of the block's BLOCK record.
    std::string xref_path;
    std::string description;
    Vector3 base_point{};
    bool anonymous = false;                  // flag 1
    bool has_attribute_definitions = false;  // flag 2
    bool is_xref = false;                    // flag 4
    bool is_overlay = false;                 // flag 8
    bool xref_dependent = false;             // flag 16
    bool xref_resolved = false;              // flag 32
    bool referenced = false;                 // flag 64, of an external reference
    // Whether the reference's drawing is loaded, as the DWG record keeps it;
    // DXF has no group for it.
    bool is_loaded = false;

    static BlockRecord make(std::string name) {
        BlockRecord b;
        b.name = std::move(name);
        return b;
    }
    // Exactly "*Model_Space" ignoring ASCII case.
    bool is_model_space() const noexcept;
    // Begins with "*Paper_Space" ignoring ASCII case.
    bool is_paper_space() const noexcept;
    // The extended data under which insertion units are written for
    // "DesignCenter Data".
    static std::vector<XDataValue> design_center_units_values(std::int16_t units);
    friend bool operator==(const BlockRecord&, const BlockRecord&) = default;
};

// Dimension style; the variables carry their DXF group code in comments.
struct DimStyle {
    std::string name;
    Handle handle{};
    std::string text_style_name = "Standard";
    std::string dimblk_name, dimblk1_name, dimblk2_name, dimldrblk_name;
    std::string dimltype_name, dimltex1_name, dimltex2_name;
    bool xref_dependent = false, xref_resolved = false, referenced = false;  // 70 bits 16, 32, 64
    bool annotative = false;

    std::string dimpost = "<>";  // 3
    std::string dimapost;        // 4
    std::string dimblk;          // 5
    std::string dimblk1;         // 6
    std::string dimblk2;         // 7
    double dimscale = 1.0;       // 40
    double dimasz = 0.18;        // 41
    double dimexo = 0.625;       // 42
    double dimdli = 3.75;        // 43
    double dimexe = 1.25;        // 44
    double dimrnd = 0;           // 45
    double dimdle = 0;           // 46
    double dimtp = 0;            // 47
    double dimtm = 0;            // 48
    double dimfxl = 1.0;         // 49
    double dimjogang = 0.7853981633974483;  // 50
    double dimtxt = 0.18;        // 140
    double dimcen = 0.09;        // 141
    double dimtsz = 0;           // 142
    double dimaltf = 25.4;       // 143
    double dimlfac = 1.0;        // 144
    double dimtvp = 0;           // 145
    double dimtfac = 1.0;        // 146
    double dimgap = 0.625;       // 147
    double dimaltrnd = 0;        // 148
    std::int16_t dimtfill = 0;   // 69
    Color dimtfillclr = Color::by_block();  // 70
    bool dimtol = false;         // 71
    bool dimlim = false;         // 72
    bool dimtih = false;         // 73
    bool dimtoh = false;         // 74
    bool dimse1 = false;         // 75
    bool dimse2 = false;         // 76
    std::int16_t dimtad = 1;     // 77
    std::int16_t dimzin = 8;     // 78
    std::int16_t dimazin = 0;    // 79
    std::int16_t dimarcsym = 0;  // 90
    bool dimalt = false;         // 170
    std::int16_t dimaltd = 3;    // 171
    bool dimtofl = false;        // 172
    bool dimsah = true;          // 173
    bool dimtix = false;         // 174
    bool dimsoxd = false;        // 175
    Color dimclrd = Color::by_block();  // 176
    Color dimclre = Color::by_block();  // 177
    Color dimclrt = Color::by_block();  // 178
    std::int16_t dimadec = 0;    // 179
    std::int16_t dimunit = 2;    // 270
    std::int16_t dimdec = 2;     // 271
    std::int16_t dimtdec = 2;    // 272
    std::int16_t dimaltu = 2;    // 273
    std::int16_t dimalttd = 3;   // 274
    std::int16_t dimaunit = 0;   // 275
    std::int16_t dimfrac = 0;    // 276
    std::int16_t dimlunit = 2;   // 277
    std::int16_t dimdsep = 46;   // 278 ('.')
    std::int16_t dimtmove = 0;   // 279
    std::int16_t dimjust = 0;    // 280
    bool dimsd1 = false;         // 281
    bool dimsd2 = false;         // 282
    std::int16_t dimtolj = 0;    // 283
    std::int16_t dimtzin = 8;    // 284
    std::int16_t dimaltz = 0;    // 285
    std::int16_t dimalttz = 0;   // 286
    std::int16_t dimfit = 0;     // 287
    bool dimupt = false;         // 288
    std::int16_t dimatfit = 3;   // 289
    std::int16_t dimlwd = -2;    // 371
    std::int16_t dimlwe = -2;    // 372
    bool dimfxlon = false;         // 290
    bool dimtxtdirection = false;  // 294 / 295
    // The sub-unit factors and suffixes of the primary and alternate units
    // (DIMMZF, DIMMZS, DIMALTMZF, DIMALTMZS): DWG records from AC1024 on
    // carry them; DXF has no group for them. A new style has the factor
    // the authoring application's drawings hold.
    double dimmzf = 100.0, dimaltmzf = 100.0;
    std::string dimmzs, dimaltmzs;
    // 340 to 347: DIMTXSTY, DIMLDRBLK, DIMBLK, DIMBLK1, DIMBLK2, DIMLTYPE,
    // DIMLTEX1, DIMLTEX2.
    std::optional<Handle> dimtxsty_handle, dimldrblk_handle, dimblk_handle, dimblk1_handle, dimblk2_handle,
        dimltype_handle, dimltex1_handle, dimltex2_handle;

    static DimStyle make(std::string name) {
        DimStyle d;
        d.name = std::move(name);
        return d;
    }
    friend bool operator==(const DimStyle&, const DimStyle&) = default;
};

struct AppId {
    std::string name;
    Handle handle{};
    bool xref_dependent = false, xref_resolved = false, referenced = false;  // 70 bits 16, 32, 64
    static AppId make(std::string name) {
        AppId a;
        a.name = std::move(name);
        return a;
    }
    friend bool operator==(const AppId&, const AppId&) = default;
};

struct View {
    std::string name;
    Handle handle{};
    bool in_paper_space = false, xref_dependent = false, xref_resolved = false, referenced = false;
    double height = 0;
    Vector2 center{};
    double width = 0;
    Vector3 direction{0, 0, 1};
    Vector3 target{};
    double lens_length = 50;
    double front_clip = 0, back_clip = 0;
    double twist_angle = 0;
    bool view_mode[4] = {false, false, false, false};
    bool ucs_associated = false;
    std::uint8_t render_mode = 0;
    Vector3 ucs_origin{}, ucs_x_axis{1, 0, 0}, ucs_y_axis{0, 1, 0};
    double elevation = 0;
    std::int16_t ucs_ortho_type = 0;
    Handle named_ucs_handle{}, base_ucs_handle{};
    bool camera_plottable = false;
    Handle background_handle{}, live_section_handle{}, visual_style_handle{}, sun_handle{};
    bool default_lighting_on = true;
    std::int16_t default_lighting_type = 1;
    double brightness = 0, contrast = 0;
    Color ambient_color = Color::by_block();

    static View make(std::string name) {
        View v;
        v.name = std::move(name);
        return v;
    }
    friend bool operator==(const View&, const View&) = default;
};

struct VPort {
    std::string name;
    Handle handle{};
    bool xref_dependent = false, xref_resolved = false, referenced = false;
    Vector2 lower_left{0, 0}, upper_right{1, 1}, view_center{0, 0}, snap_base_point{0, 0};
    Vector2 snap_spacing{0.5, 0.5}, grid_spacing{10, 10};
    Vector3 view_direction{0, 0, 1}, view_target{0, 0, 0};
    double view_height = 10, aspect_ratio = 1, lens_length = 50;
    double front_clip = 0, back_clip = 0;
    double snap_angle = 0, twist_angle = 0;
    bool view_mode[5] = {false, false, false, false, false};
    std::int16_t circle_zoom_percent = 100;
    bool fast_zoom = false, snap_on = false, grid_on = false, snap_style = false;
    bool ucs_icon[2] = {false, false};
    std::int16_t snap_isopair = 0;
    std::uint8_t render_mode = 0;
    bool ucs_per_viewport = false;
    Vector3 ucs_origin{}, ucs_x_axis{1, 0, 0}, ucs_y_axis{0, 1, 0};
    std::int16_t ucs_ortho_type = 0;
    double elevation = 0;
    Handle named_ucs_handle{}, base_ucs_handle{};
    bool grid_flags[4] = {false, false, false, false};
    std::int16_t grid_major = 0;
    Handle background_handle{}, visual_style_handle{}, sun_handle{};
    bool default_lighting_on = true;
    std::int16_t default_lighting_type = 1;
    double brightness = 0, contrast = 0;
    Color ambient_color = Color::by_block();

    static VPort make(std::string name) {
        VPort v;
        v.name = std::move(name);
        return v;
    }
    friend bool operator==(const VPort&, const VPort&) = default;
};

struct Ucs {
    std::string name;
    Handle handle{};
    bool xref_dependent = false, xref_resolved = false, referenced = false;
    Vector3 origin{}, x_axis{1, 0, 0}, y_axis{0, 1, 0};
    std::int16_t ortho_type = 0;
    std::int16_t value79 = 0;
    double elevation = 0;
    Handle base_ucs_handle{};
    Handle named_ucs_handle{};  // 345

    static Ucs make(std::string name) {
        Ucs u;
        u.name = std::move(name);
        return u;
    }
    friend bool operator==(const Ucs&, const Ucs&) = default;
};

// One entry per viewport entity in DWG files; the further fields are
// carried unchanged by the DWG table reader and writer.
struct VxTableRecord {
    std::string name;
    Handle handle{};
    std::int16_t flags = 0;
    bool on = false;
    Handle viewport_entity_handle{};
    Handle prev_entry_handle{};
    // As an AC1009 file stores them: the viewport's address (group 90) and
    // the two words after it (groups 91 and 92).
    std::uint16_t viewport_address = 0;
    std::int16_t value_91 = 0;
    std::int16_t value_92 = 0;

    static VxTableRecord make(std::string name) {
        VxTableRecord v;
        v.name = std::move(name);
        return v;
    }
    friend bool operator==(const VxTableRecord&, const VxTableRecord&) = default;
};

}  // namespace plotwerk
