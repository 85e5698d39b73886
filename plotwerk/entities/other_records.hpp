#pragma once
// The table entity and the OLE frame records. Their cell grids and
// payloads are filled by the readers and writers; the model keeps them.

#include <cstdint>
#include <string>
#include <vector>

#include "plotwerk/entities/common.hpp"

namespace plotwerk {

// The ACAD_TABLE entity (named TableEntity here: Table is the symbol-table
// container).
struct TableEntity {
    EntityCommon common;
    std::string block_name;
    Vector3 insertion_point{};
    Vector3 horizontal_direction{1, 0, 0};
    Vector3 normal{0, 0, 1};
    std::optional<Handle> style_handle;
    std::optional<Handle> block_record_handle;
    std::vector<double> row_heights;
    std::vector<double> column_widths;
    std::vector<CodeTextPair> pairs;  // the cell data as read
    static TableEntity make() { return {}; }
    friend bool operator==(const TableEntity&, const TableEntity&) = default;
};

struct Ole2Frame {
    EntityCommon common;
    std::int16_t version = 2;
    std::string user_type;
    Vector3 upper_left{};
    Vector3 lower_right{};
    std::int16_t ole_object_type = 2;
    bool tile_mode_descriptor = false;
    std::vector<std::uint8_t> data;
    static Ole2Frame make() { return {}; }
    friend bool operator==(const Ole2Frame&, const Ole2Frame&) = default;
};

}  // namespace plotwerk
