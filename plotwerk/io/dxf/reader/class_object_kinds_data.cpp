// Data tables and links, spatial and partial-viewing indexes, layer
// filters, VBA projects, context-data and subentity managers and the
// bookkeeping objects without values, from their collected groups.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/io/dxf/reader/class_object_kinds.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::reader {

namespace c = objects::class_object;
using class_kinds::Under;
using class_kinds::walked;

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
    return c::VbaProject{io::StructuredStoragePayload::decode(bytes)};
}

template <std::uint8_t Kind>
DxfResult<ClassObjectData> class_version_only(ClassDxfFields&, DxfVersion) {
    return c::ClassVersionOnly{Kind, 0};
}

DxfResult<ClassObjectData> csac_document_options(ClassDxfFields&, DxfVersion) {
    return c::CsacDocumentOptions{};
}

constexpr class_kinds::NamedKind kKinds[] = {
    {"DATATABLE", data_table},
    {"ACDBDATATABLE", data_table},
    {"DATALINK", walked<c::DataLink>},
    {"SPATIAL_INDEX", walked<c::SpatialIndex>},
    {"PARTIAL_VIEWING_INDEX", walked<c::PartialViewingIndex>},
    {"LAYERFILTER", walked<c::LayerFilter>},
    {"VBA_PROJECT", vba_project},
    {"CONTEXTDATAMANAGER", walked<c::ContextDataManager>},
    {"ACDBPERSSUBENTMANAGER", walked<c::PersistentSubentityManager>},
    {"PERSUBENTMGR", walked<c::PersistentSubentityManager>},
    {"ACMECOMMANDHISTORY", class_version_only<0>},
    {"ACMESCOPE", class_version_only<1>},
    {"ACMESTATEMGR", class_version_only<2>},
    {"CSACDOCUMENTOPTIONS", csac_document_options},
};

}  // namespace

std::span<const class_kinds::NamedKind> class_kinds::data_kinds() noexcept { return kKinds; }

}  // namespace plotwerk::io::dxf::reader
