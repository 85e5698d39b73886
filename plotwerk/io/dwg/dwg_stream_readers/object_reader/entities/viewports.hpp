#pragma once
// Decoders of three entity bodies that carry more state than geometry: the
// paper-space VIEWPORT, the MLINE and the LIGHT.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

struct ViewportData {
    std::string style_sheet;
    DwgPoint3 center;
    double width = 0;
    double height = 0;
    DwgPoint3 view_target;
    DwgPoint3 view_direction;
    double twist_angle = 0;
    double view_height = 0;
    double lens_length = 0;
    double front_clip = 0;
    double back_clip = 0;
    double snap_angle = 0;
    std::array<double, 2> view_center{};
    std::array<double, 2> snap_base{};
    std::array<double, 2> snap_spacing{};
    std::array<double, 2> grid_spacing{};
    DwgPoint3 ucs_origin;
    DwgPoint3 ucs_x_axis;
    DwgPoint3 ucs_y_axis;
    double ucs_elevation = 0;
    double brightness = 0;
    double contrast = 0;
    Color ambient_color = Color::by_layer();  // R2007+; by block in R2000 and R2004
    std::int32_t frozen_layer_count = 0;
    std::int32_t status_flags = 0;
    std::int16_t circle_zoom = 0;
    std::int16_t grid_major = 0;
    std::int16_t ucs_ortho_view_type = 0;
    std::int16_t shade_plot_mode = 0;
    bool ucs_at_origin = false;
    bool ucs_per_viewport = false;
    bool use_default_lights = false;
    std::uint8_t render_mode = 0;
    std::uint8_t default_lighting_type = 0;
};

// The parameters of one line of the style at one vertex.
struct MLineSegment {
    std::vector<double> parameters;
    std::vector<double> area_fill_parameters;
};

struct MLineVertexData {
    std::vector<MLineSegment> segments;
    DwgPoint3 point;
    DwgPoint3 direction;
    DwgPoint3 miter_direction;
};

struct MLineData {
    std::vector<MLineVertexData> vertices;
    double scale = 0;
    DwgPoint3 base_point;
    DwgPoint3 extrusion;
    Handle style;
    std::int16_t open_closed = 0;
    std::int16_t vertex_count = 0;
    std::uint8_t justification = 0;
    std::uint8_t lines_per_vertex = 0;
};

// The numbers after the web file name, in read order.
struct LightPhotometricValues {
    std::int16_t s1 = 0;
    double d1 = 0, d2 = 0;
    std::int16_t s2 = 0;
    double d3 = 0;
    std::int16_t s3 = 0;
    DwgPoint3 web_rotation;
    std::int16_t s4 = 0;
    double d4 = 0, d5 = 0, d6 = 0;
    std::int16_t s5 = 0, s6 = 0, s7 = 0;
    std::array<double, 6> d7{};
    std::int16_t s8 = 0;
};

struct LightData {
    std::string name;
    std::optional<std::string> web_file;  // present only when read
    LightPhotometricValues photometric_values;
    bool photometric_data_present = false;
    bool has_web_file = false;
    double intensity = 0;
    DwgPoint3 position;
    DwgPoint3 target;
    double attenuation_start = 0;
    double attenuation_end = 0;
    double hotspot_angle = 0;
    double falloff_angle = 0;
    Color color = Color::by_block();
    std::int32_t class_version = 0;
    std::int32_t light_type = 0;
    std::int32_t attenuation_type = 0;
    std::int32_t shadow_type = 0;
    std::int16_t shadow_map_size = 0;
    bool status = false;
    bool plot_glyph = false;
    bool use_attenuation_limits = false;
    bool cast_shadows = false;
    bool photometric = false;  // the switch the record was read with
    std::uint8_t shadow_map_softness = 0;
};

ViewportData read_viewport(DwgMergedReader& r, DwgVersion dwg);
MLineData read_mline(DwgMergedReader& r);
// photometric: the drawing measures lighting in photometric units, so the
// record carries its photometric part.
LightData read_light(DwgMergedReader& r, bool photometric);

}  // namespace plotwerk::io::dwg::object_reader::entities
