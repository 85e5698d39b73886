#pragma once
// Decoders of the two point-cloud bodies, POINTCLOUD and POINTCLOUDEX:
// placement, extents, file and scan names, display settings and clipping.
// The points themselves live in outside files.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

struct PointCloudClip {
    std::vector<std::array<double, 2>> vertices;
    double low_limit = 0;   // clip type 1 only
    double high_limit = 0;
    std::int16_t clip_type = 0;
    bool inverted = false;
};

struct PointCloudData {
    std::string saved_file_name;
    std::vector<std::string> source_files;
    std::string ucs_name;
    std::vector<PointCloudClip> clips;
    DwgPoint3 origin;
    DwgPoint3 extents_min, extents_max;
    DwgPoint3 ucs_origin, ucs_x_axis, ucs_y_axis, ucs_z_axis;
    std::uint64_t point_count = 0;
    // Before AC1027 only.
    Handle definition;
    Handle reactor;
    double intensity_min = 0, intensity_max = 0, intensity_low = 0, intensity_high = 0;
    std::int16_t class_version = 0;
    std::int16_t intensity_scheme = 0;
    bool show_intensity = false;
    bool show_clipping = false;
};

struct PointCloudExCrop {
    std::vector<DwgPoint3> vertices;
    DwgPoint3 plane;
    DwgPoint3 x_direction;
    DwgPoint3 y_direction;
    std::uint8_t crop_type = 0;
    bool inside = false;
    bool inverted = false;
};

// The colour and display settings that close the record, in read order.
struct PointCloudExDisplay {
    std::int16_t s1 = 0;
    std::array<std::string, 3> texts;
    std::array<double, 2> doubles{};
    std::array<std::int32_t, 2> longs{};
    std::array<std::int16_t, 2> shorts{};
    std::array<bool, 3> flags{};
};

struct PointCloudExData {
    std::string name;
    std::vector<PointCloudExCrop> crops;
    std::vector<std::string> scan_names;
    std::vector<std::int32_t> values;
    PointCloudExDisplay display;
    DwgPoint3 extents_min, extents_max;
    DwgPoint3 ucs_origin, ucs_x_axis, ucs_y_axis, ucs_z_axis;
    Handle definition;
    Handle reactor;
    std::int16_t class_version = 0;
    bool locked = false;
    bool show_intensity = false;
    bool show_cropping = false;
};

PointCloudData read_point_cloud(DwgMergedReader& r, DxfVersion dxf);
PointCloudExData read_point_cloud_ex(DwgMergedReader& r);

}  // namespace plotwerk::io::dwg::object_reader::entities
