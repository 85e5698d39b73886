#pragma once
// Decoders of the entities that refer to outside content or carry class
// settings: raster images and wipeouts, the PDF, DWF and DGN underlays, OLE
// frames of both generations, section planes, geographic position markers,
// coordination models and layout print configurations.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/compound/compound_file.hpp"
#include "plotwerk/entities/other_records.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/text.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

// IMAGE and WIPEOUT.
struct RasterImageData {
    std::vector<std::array<double, 2>> clip_vertices;
    DwgPoint3 insertion_point;
    DwgPoint3 u_vector;
    DwgPoint3 v_vector;
    std::array<double, 2> size{};
    Handle definition;
    Handle reactor;
    std::int32_t class_version = 0;
    std::int16_t display_flags = 0;
    std::int16_t clip_boundary_type = 0;
    bool clipping = false;
    bool clip_mode = false;  // R2010+
    std::uint8_t brightness = 0;
    std::uint8_t contrast = 0;
    std::uint8_t fade = 0;
};

// PDFUNDERLAY, DWFUNDERLAY and DGNUNDERLAY.
struct UnderlayData {
    std::vector<std::array<double, 2>> clip_vertices;
    DwgPoint3 extrusion;
    DwgPoint3 insertion_point;
    double scale_x = 0, scale_y = 0, scale_z = 0;
    double rotation = 0;
    Handle definition;
    std::uint8_t flags = 0;
    std::uint8_t contrast = 0;
    std::uint8_t fade = 0;
};

struct Ole2FrameData {
    Ole2Frame::Decoded payload;
    std::vector<std::uint8_t> data;  // the payload as stored
    std::int16_t version = 0;
    std::int16_t mode = 0;       // R2000+
    std::uint8_t trailing = 0;   // R2000+
};

// The OLE frame of the R13/R14 generation.
struct OleFrameData {
    compound::StructuredStoragePayload payload;
    std::int16_t flags = 0;
    std::int16_t mode = 0;  // R2000+
};

struct SectionObjectData {
    std::string name;
    std::vector<DwgPoint3> vertices;
    std::vector<DwgPoint3> back_line_vertices;
    DwgPoint3 vertical_direction;
    double top_height = 0;
    double bottom_height = 0;
    Color indicator_color = Color::by_block();
    Handle settings;
    std::int32_t state = 0;
    std::int32_t flags = 0;
    std::int16_t indicator_transparency = 0;
};

struct GeoPositionMarkerData {
    std::string notes;
    std::optional<MTextData> mtext;
    DwgPoint3 position;
    double radius = 0;
    double landing_gap = 0;
    std::int32_t marker_type = 0;
    std::uint8_t text_alignment = 0;
    bool text_visible = false;
    bool has_text = false;
};

struct CoordinationModelData {
    std::array<double, 16> transform{};  // in read order
    double unit_scale_factor = 0;
    Handle definition;
    std::int16_t version = 0;
};

struct LayoutPrintConfigData {
    std::int16_t class_version = 0;
    std::int16_t flags = 0;
};

RasterImageData read_raster_image(DwgMergedReader& r, DwgVersion dwg);
UnderlayData read_underlay(DwgMergedReader& r);
Ole2FrameData read_ole2frame(DwgMergedReader& r, DwgVersion dwg);
OleFrameData read_ole_frame(DwgMergedReader& r, DwgVersion dwg);
SectionObjectData read_section_object(DwgMergedReader& r);
GeoPositionMarkerData read_geo_position_marker(DwgMergedReader& r, DxfVersion dxf);
CoordinationModelData read_coordination_model(DwgMergedReader& r);
LayoutPrintConfigData read_layout_print_config(DwgMergedReader& r);

}  // namespace plotwerk::io::dwg::object_reader::entities
