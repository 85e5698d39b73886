#pragma once
// Decoder of the LEADER entity body: its vertices, plane and offsets, text
// box size, flags and the handles of its annotation and dimension style.

#include <cstdint>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

struct LeaderData {
    std::vector<DwgPoint3> vertices;
    DwgPoint3 origin;
    DwgPoint3 extrusion;
    DwgPoint3 x_direction;
    DwgPoint3 block_offset;           // offset to the block insertion point
    DwgPoint3 end_point_projection;   // AC1014 and later
    double dimension_gap = 0;         // R13/R14 only
    double box_height = 0;            // up to AC1021
    double box_width = 0;
    double arrowhead_size = 0;        // R13/R14 only
    Handle annotation;
    Handle dimension_style;
    std::int16_t annotation_type = 0;
    std::int16_t path_type = 0;
    std::int16_t arrowhead_type = 0;  // R13/R14 only
    std::int16_t leader_value = 0;
    std::int16_t by_block_color = 0;  // R13/R14 only
    bool leading_flag = false;
    bool hook_line_on_x_direction = false;
    bool arrowhead_on = false;
    bool r14_flag1 = false;
    bool r14_flag2 = false;
    bool trailing_flag1 = false;
    bool trailing_flag2 = false;
};

LeaderData read_leader(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf);

}  // namespace plotwerk::io::dwg::object_reader::entities
