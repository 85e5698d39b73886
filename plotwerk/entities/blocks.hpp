#pragma once
// Block, block end, sequence end, insert, leader and multiline entities.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/entities/common.hpp"
#include "plotwerk/entities/text.hpp"
#include "plotwerk/entities/vertex_records.hpp"

namespace plotwerk {

struct Block {
    EntityCommon common;
    std::string name;
    Vector3 base_point{};
    static Block make(std::string name) {
        Block b;
        b.name = std::move(name);
        return b;
    }
    friend bool operator==(const Block&, const Block&) = default;
};

struct BlockEnd {
    EntityCommon common;
    static BlockEnd make() { return {}; }
    friend bool operator==(const BlockEnd&, const BlockEnd&) = default;
};

struct Seqend {
    EntityCommon common;
    static Seqend make() { return {}; }
    friend bool operator==(const Seqend&, const Seqend&) = default;
};

struct Insert {
    EntityCommon common;
    std::string block_name;
    Vector3 insertion_point{};
    double x_scale = 1.0, y_scale = 1.0, z_scale = 1.0;
    double rotation = 0;
    Vector3 normal{0, 0, 1};
    std::uint16_t column_count = 1, row_count = 1;
    double column_spacing = 0, row_spacing = 0;
    bool is_multiple = false;
    std::vector<AttributeEntity> attributes;
    std::optional<Handle> block_record_handle;
    SeqendRecord seqend;
    std::optional<Handle> view_rep_handle;  // the view representation of a view-rep block reference

    static Insert make(std::string block_name, Vector3 insertion_point) {
        Insert i;
        i.block_name = std::move(block_name);
        i.insertion_point = insertion_point;
        return i;
    }
    bool is_minsert() const noexcept { return is_multiple || column_count > 1 || row_count > 1; }
    friend bool operator==(const Insert&, const Insert&) = default;
};

struct Leader {
    EntityCommon common;
    std::string dimension_style = "Standard";
    std::vector<Vector3> vertices;
    double text_height = 2.5;
    double text_width = 0;
    Vector3 normal{0, 0, 1};
    Vector3 horizontal_direction{1, 0, 0};
    Vector3 block_offset{};
    Vector3 annotation_offset{};
    Handle annotation_handle{};
    std::uint8_t arrowhead_enabled = 1;
    std::uint8_t path_type = 0;      // 0 straight, 1 spline
    std::uint8_t creation_type = 0;  // 0 with text annotation
    std::uint8_t hookline_direction = 0;
    std::uint8_t hookline = 0;
    Color dimension_line_color = Color::by_layer();
    Vector3 end_point_projection{};
    double dwg_real1 = 0, dwg_real2 = 0;
    std::int16_t dwg_short1 = 0, dwg_short2 = 0, dwg_short3 = 0;
    bool dwg_flag1 = false, dwg_flag2 = false, dwg_flag3 = false, dwg_flag4 = false, dwg_flag5 = false;
    // The origin of the leader's plane as a DWG record holds it; (0, 0, 0)
    // when it has none (DXF keeps none), and the first vertex stands in.
    Vector3 plane_origin{};

    static Leader make() { return {}; }
    // Whether a leader that does not state its hook line should get one:
    // a straight text leader whose last segment is more than 15 degrees
    // off its horizontal direction.
    bool derived_hookline_enabled() const noexcept;
    friend bool operator==(const Leader&, const Leader&) = default;
};

struct MLineVertex {
    Vector3 position{};
    Vector3 direction{};
    Vector3 miter{};
    // Per element: the segment parameters (74, 41) and area-fill
    // parameters (75, 42).
    std::vector<std::vector<double>> segment_parameters;
    std::vector<std::vector<double>> fill_parameters;
    friend bool operator==(const MLineVertex&, const MLineVertex&) = default;
};

struct MLine {
    EntityCommon common;
    std::string style_name = "Standard";
    std::optional<Handle> style_handle;
    double scale_factor = 1.0;
    std::uint16_t justification = 1;
    std::uint16_t flags = 1;
    std::uint16_t element_count = 2;
    Vector3 start_point{};
    Vector3 normal{0, 0, 1};
    std::vector<MLineVertex> vertices;
    static MLine make() { return {}; }
    friend bool operator==(const MLine&, const MLine&) = default;
};

}  // namespace plotwerk
