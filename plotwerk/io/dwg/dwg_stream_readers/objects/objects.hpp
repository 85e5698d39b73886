#pragma once
// Decoders of the standard non-graphical objects: dictionaries, dictionary
// variables, xrecords, plot settings and layouts, groups, scales, draw-order
// tables, image and underlay definitions, raster and wipeout variables,
// spatial filters, book colours and multiline styles. Each reads one
// record body after the common object data; none fails (problems become
// the reader's sticky error, which the caller checks).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/objects/dictionary.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::objects {

struct DictionaryData {
    std::vector<DictionaryEntry> entries;
    std::int16_t cloning_flag = 0;
    std::uint8_t hard_owner = 0;  // the byte as stored: non-zero for a hard owner
};

struct DictionaryWithDefaultData {
    std::vector<DictionaryEntry> entries;
    Handle default_entry;
    std::int16_t cloning_flag = 0;
    std::uint8_t hard_owner = 0;
};

struct DictionaryVariableData {
    std::string value;
    std::uint8_t schema = 0;
};

struct XRecordData {
    // A move keeps `shifted`'s buffer and so the view into it; a copy would
    // view the original's.
    XRecordData() = default;
    XRecordData(const XRecordData&) = delete;
    XRecordData& operator=(const XRecordData&) = delete;
    XRecordData(XRecordData&&) = default;
    XRecordData& operator=(XRecordData&&) = default;

    // The packed block: a view into the record, or into `shifted` when it
    // does not start on a byte of the record.
    std::span<const std::uint8_t> data;
    std::vector<std::byte> shifted;
    std::vector<XRecordEntry> entries;
    std::vector<XRecordReference> references;
    std::int64_t data_bit = 0;  // where data starts in the main stream
    std::int32_t data_size = 0;
    std::int16_t cloning_flag = 0;
    bool complete = false;
};

struct PlotSettingsData {
    std::string page_setup_name, printer_name, paper_size, plot_view_name, style_sheet;
    double margin_left = 0, margin_bottom = 0, margin_right = 0, margin_top = 0;
    double paper_width = 0, paper_height = 0;
    std::array<double, 2> plot_origin{}, window_lower{}, window_upper{}, paper_image_origin{};
    double real_world_units = 0, drawing_units = 0, scale_factor = 0;
    Handle plot_view, visual_style;
    std::int16_t plot_layout_flags = 0, paper_units = 0, plot_rotation = 0, plot_type = 0, scale_type = 0;
    std::int16_t shade_plot_mode = 0, shade_plot_resolution_level = 0, shade_plot_custom_dpi = 0;
};

struct LayoutData {
    PlotSettingsData plot_settings;
    std::string name;
    DwgPoint3 ucs_origin{}, insertion_base{}, ucs_x_axis{}, ucs_y_axis{}, extents_lower{}, extents_upper{};
    std::array<double, 2> limits_lower{}, limits_upper{};
    double elevation = 0;
    Handle block_record, last_active_viewport, base_ucs, named_ucs;
    std::vector<Handle> viewports;
    std::int32_t viewport_count = 0;
    std::int16_t tab_order = 0, layout_flags = 0, ortho_view_type = 0;
};

struct GroupData {
    std::string description;
    std::vector<Handle> entities;
    std::int16_t unnamed = 0;
    bool selectable = false;
};

struct ScaleData {
    std::string name;
    double paper_units = 0, drawing_units = 0;
    std::int16_t flags = 0;
    bool unit_scale = false;
};

struct SortEntitiesEntryData {
    Handle sort_handle, entity;
};

struct SortEntitiesTableData {
    std::vector<SortEntitiesEntryData> entries;
    Handle block_owner;
};

struct ImageDefinitionData {
    std::string file_path;
    std::array<double, 2> size_in_pixels{}, pixel_size{};
    std::int32_t class_version = 0;
    std::uint8_t resolution_units = 0;
    bool loaded = false;
};

struct RasterVariablesData {
    std::int32_t class_version = 0;
    std::int16_t image_outline_display = 0, display_quality = 0, units = 0;
};

struct UnderlayDefinitionData {
    std::string file_name, item_name;
};

struct SpatialFilterData {
    std::vector<std::array<double, 2>> boundary;
    DwgPoint3 extrusion{}, clip_origin{};
    std::optional<double> front_clip, back_clip;
    std::array<double, 12> inverse_block_transform{}, clip_transform{};
    bool display_boundary = false;
};

struct BookColorData {
    Color color = Color::by_layer();
    std::string color_name, book_name;
};

struct MLineStyleElementData {
    double offset = 0;
    std::int64_t line_type = 0;  // an index before AC1032, a handle from then on
    Color color = Color::by_layer();
};

struct MLineStyleData {
    std::string name, description;
    Color fill_color = Color::by_layer();
    double start_angle = 0, end_angle = 0;
    std::vector<MLineStyleElementData> elements;
    std::int16_t flags = 0;
};

// The name before its first control character.
std::string clean_dict_key(std::string key);

DictionaryData read_dictionary(DwgMergedReader& r, DwgVersion dwg);
DictionaryWithDefaultData read_dictionary_with_default(DwgMergedReader& r);
DictionaryVariableData read_dictionary_variable(DwgMergedReader& r);
XRecordData read_xrecord(DwgMergedReader& r);
PlotSettingsData read_plot_settings_data(DwgMergedReader& r, DwgVersion dwg);
LayoutData read_layout(DwgMergedReader& r, DwgVersion dwg);
GroupData read_group(DwgMergedReader& r);
ScaleData read_scale(DwgMergedReader& r);
SortEntitiesTableData read_sort_entities_table(DwgMergedReader& r);
ImageDefinitionData read_image_definition(DwgMergedReader& r);
RasterVariablesData read_raster_variables(DwgMergedReader& r);
std::int16_t read_wipeout_variables(DwgMergedReader& r);
UnderlayDefinitionData read_underlay_definition(DwgMergedReader& r);
SpatialFilterData read_spatial_filter(DwgMergedReader& r);
BookColorData read_book_color(DwgMergedReader& r);
MLineStyleData read_mlinestyle(DwgMergedReader& r, DxfVersion dxf);

}  // namespace plotwerk::io::dwg::object_reader::objects
