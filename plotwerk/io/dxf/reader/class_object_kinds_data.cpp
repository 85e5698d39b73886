// The value of a class-backed object from its collected groups: by the
// field description of its kind, with the data table's failure and the VBA
// project's payload read here.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/io/dxf/reader/class_object_kinds.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::reader {

namespace c = objects::class_object;
using class_kinds::Under;

namespace {

// The first column of a kind outside 1 to 5 ends the read.
DxfResult<ClassObjectData> data_table(ClassDxfFields& f, DxfVersion version) {
    c::DataTable t;
    class_kinds::Reading io{f, version};
    if (class_object_fields::walk(io, t)) return t;
    const auto bad = std::find_if(t.columns.begin(), t.columns.end(),
                                  [](const c::DataTableColumn& col) { return col.kind < 1 || col.kind > 5; });
    return std::unexpected(DxfError::not_implemented(
        fmt::format("DATATABLE cell type {}", bad != t.columns.end() ? bad->kind : 0)));
}

DxfResult<ClassObjectData> vba_project(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbVbaProject"};
    (void)u.i32(90);  // the data size, which the chunks give anyway
    std::vector<std::uint8_t> bytes;
    for (const std::string& chunk : f.strings(u.marker)) append_hex_bytes(bytes, trim_white_space(chunk));
    return c::VbaProject{compound::StructuredStoragePayload::decode(bytes)};
}

}  // namespace

DxfResult<ClassObjectData> class_kinds::read_kind(ClassDxfFields& f, ClassObjectData value, DxfVersion version) {
    if (std::holds_alternative<c::DataTable>(value)) return data_table(f, version);
    if (std::holds_alternative<c::VbaProject>(value)) return vba_project(f, version);
    class_kinds::Reading io{f, version};
    std::visit(
        [&](auto& v) {
            if constexpr (requires { class_object_fields::walk(io, v); }) (void)class_object_fields::walk(io, v);
        },
        value);
    return value;
}

}  // namespace plotwerk::io::dxf::reader
