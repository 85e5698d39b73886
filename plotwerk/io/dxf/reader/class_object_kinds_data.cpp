// Data tables and links, spatial and partial-viewing indexes, layer
// filters, VBA projects, context-data and subentity managers and the
// bookkeeping objects without values, from their collected groups.

#include <cmath>

#include <fmt/format.h>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/io/dxf/reader/class_object_kinds.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::reader {

namespace c = objects::class_object;
using class_kinds::Under;

namespace {

DxfResult<ClassObjectData> data_table(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbDataTable"};
    c::DataTable t;
    t.class_version = u.i16(70);
    const std::int64_t columns = u.count(90);
    t.row_count = u.i32(91);
    t.name = u.text(1);
    const std::int64_t rows = std::clamp<std::int64_t>(t.row_count, 0, 100000);
    std::optional<DxfError> failure;
    // The table is stored column by column.
    u.entries(columns, 92, [&] {
        if (failure) return;
        c::DataTableColumn col;
        col.kind = u.i32(92);
        if (col.kind < 1 || col.kind > 5) {
            failure = DxfError::not_implemented(fmt::format("DATATABLE cell type {}", col.kind));
            return;
        }
        static constexpr std::int32_t kFirstCode[] = {93, 40, 3, 10, 331};
        col.name = u.text(2);
        u.entries(rows, kFirstCode[col.kind - 1], [&] {
            c::DataTableValue v;
            switch (col.kind) {
            case 1: v.integer = u.i32(93); break;
            case 2: v.real = u.real(40); break;
            case 3: v.text = u.text(3); break;
            case 4: v.point = u.point(10); break;
            default: v.handle = u.handle(331); break;
            }
            col.values.push_back(std::move(v));
        });
        t.columns.push_back(std::move(col));
    });
    if (failure) return std::unexpected(std::move(*failure));
    return t;
}

DxfResult<ClassObjectData> data_link(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbDataLink"};
    c::DataLink l;
    l.data_adapter = u.text(1);
    l.description = u.text(300);
    l.tooltip = u.text(301);
    l.connection_string = u.text(302);
    l.option = u.i32(90);
    l.update_option = u.i32(91);
    l.value = u.i32(92);
    for (int i = 0; i < 8; ++i) l.update_time[static_cast<std::size_t>(i)] = u.i16(170 + i);
    l.path_option = u.i32(93);
    l.update_status = u.text(304);
    u.entries(u.count(94), 330, [&] {
        c::DataLinkCustomData d;
        d.handle = u.handle(330);
        d.key = u.text(304);
        l.custom_data.push_back(std::move(d));
    });
    l.owned_object = u.handle(360);
    return l;
}

DxfResult<ClassObjectData> spatial_index(ClassDxfFields& f, DxfVersion) {
    c::SpatialIndex x;
    // The time stamp is a Julian date: its day and the milliseconds of the
    // day, rounded half away from zero.
    const double stamp = Under{f, "AcDbIndex"}.real(40);
    const double day = std::floor(stamp);
    x.julian_day = support::saturating_cast<std::int32_t>(day);
    x.milliseconds = support::saturating_cast<std::int32_t>(std::round((stamp - day) * 86400000.0));
    const Under u{f, "AcDbSpatialIndex"};
    for (double& v : x.extents) v = u.real(40);
    const std::int64_t n = u.count(90);
    x.entity_count = static_cast<std::int32_t>(n);
    u.entries(n, 330, [&] { x.entities.push_back(u.handle(330)); });
    // The binary index is not kept.
    (void)u.i32(90);
    (void)f.strings(u.marker);
    return x;
}

DxfResult<ClassObjectData> partial_viewing_index(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "OdDbPartialViewingIndex"};
    c::PartialViewingIndex p;
    const std::int64_t n = u.count(90);
    p.flag = u.flag(290);
    u.entries(n, 10, [&] {
        c::PartialViewingIndexEntry e;
        e.first_corner = u.point(10);
        e.second_corner = u.point(11);
        e.object = u.handle(330);
        p.entries.push_back(e);
    });
    return p;
}

DxfResult<ClassObjectData> layer_filter(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbLayerFilter"};
    c::LayerFilter l;
    u.entries(u.count(90), 8, [&] { l.layer_names.push_back(u.text(8)); });
    return l;
}

DxfResult<ClassObjectData> vba_project(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbVbaProject"};
    (void)u.i32(90);  // the data size, which the chunks give anyway
    std::vector<std::uint8_t> bytes;
    for (const std::string& chunk : f.strings(u.marker)) append_hex_bytes(bytes, trim_white_space(chunk));
    return c::VbaProject{io::StructuredStoragePayload::decode(bytes)};
}

DxfResult<ClassObjectData> context_data_manager(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbContextDataManager"};
    c::ContextDataManager m;
    m.handle = u.handle(340);
    u.entries(u.count(90), 340, [&] {
        c::ContextDataSubManager s;
        s.handle = u.handle(340);
        u.entries(u.count(91), 350, [&] {
            c::ContextDataEntry e;
            e.object = u.handle(350);
            e.name = u.text(3);
            s.entries.push_back(std::move(e));
        });
        m.sub_managers.push_back(std::move(s));
    });
    return m;
}

DxfResult<ClassObjectData> persistent_subentity_manager(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbPersSubentManager"};
    c::PersistentSubentityManager p;
    for (std::int32_t& v : p.header_values) v = u.i32(90);
    for (std::vector<std::int32_t>* list : {&p.ids_a, &p.ids_b})
        u.entries(u.count(90), 90, [&] { list->push_back(u.i32(90)); });
    return p;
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
    {"DATALINK", data_link},
    {"SPATIAL_INDEX", spatial_index},
    {"PARTIAL_VIEWING_INDEX", partial_viewing_index},
    {"LAYERFILTER", layer_filter},
    {"VBA_PROJECT", vba_project},
    {"CONTEXTDATAMANAGER", context_data_manager},
    {"ACDBPERSSUBENTMANAGER", persistent_subentity_manager},
    {"PERSUBENTMGR", persistent_subentity_manager},
    {"ACMECOMMANDHISTORY", class_version_only<0>},
    {"ACMESCOPE", class_version_only<1>},
    {"ACMESTATEMGR", class_version_only<2>},
    {"CSACDOCUMENTOPTIONS", csac_document_options},
};

}  // namespace

std::span<const class_kinds::NamedKind> class_kinds::data_kinds() noexcept { return kKinds; }

}  // namespace plotwerk::io::dxf::reader
