#include "plotwerk/io/dxf/reader/table_geometry_groups.hpp"

#include "plotwerk/io/dxf/table_geometry_fields.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// The reading side of the tables: the field of the pair's code, if the
// level has one, takes its value (0 for a value of the wrong kind).
struct Take {
    const DxfCodePair& pair;
    bool taken = false;

    void operator()(std::int32_t code, std::int32_t& v) {
        if (pair.code == code) v = pair.as_i32().value_or(0), taken = true;
    }
    void operator()(std::int32_t code, double& v) {
        if (pair.code == code) v = pair.as_double().value_or(0.0), taken = true;
    }
    void operator()(std::int32_t code, Handle& v) {
        if (pair.code == code) v = parse_dxf_handle(pair.value), taken = true;
    }
    void operator()(std::int32_t code, Vector3& v) {
        double* axis = pair.code == code ? &v.x : pair.code == code + 10 ? &v.y : pair.code == code + 20 ? &v.z : nullptr;
        if (axis) *axis = pair.as_double().value_or(0.0), taken = true;
    }
};

}  // namespace

void take_table_geometry_group(TableGeometry& geometry, const DxfCodePair& pair) {
    namespace fields = table_geometry_fields;
    Take io{pair};
    fields::walk(io, geometry, fields::kGrid);
    if (io.taken) return;
    if (pair.code == 93) geometry.cells.emplace_back();
    if (geometry.cells.empty()) return;
    TableGeometryCell& cell = geometry.cells.back();
    fields::walk(io, cell, fields::kCell);
    if (io.taken) return;
    if (pair.code == 10) cell.contents.emplace_back();
    if (cell.contents.empty()) return;
    fields::walk(io, cell.contents.back(), fields::kContent);
}

}  // namespace plotwerk::io::dxf::reader
