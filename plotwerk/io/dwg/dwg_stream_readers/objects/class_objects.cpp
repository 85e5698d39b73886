#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"

#include <string>

#include <fmt/format.h>

#include "plotwerk/entities/box.hpp"
#include "plotwerk/io/dwg/class_object_walk.hpp"
#include "plotwerk/io/dxf/class_object_names.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::class_object {
namespace {

namespace c = class_object;

// Before R2000 a VBA project has no object of its own. A count that
// passes the check can still exceed the bytes left: the read then records
// its cut and gives none.
std::optional<ClassObjectData> read_vba_project(DwgMergedReader& r, DwgVersion dwg) {
    if (dwg < DwgVersion::AC15) return std::nullopt;
    const std::int64_t n = r.read_count();
    const std::vector<std::byte> bytes = r.main().read_bytes(static_cast<std::uint64_t>(n));
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return c::VbaProject{compound::StructuredStoragePayload::decode({first, bytes.size()})};
}

// The names whose records are decoded: the DXF-only ones are not.
const class_object_names::Named* decoded(std::string_view class_name) {
    const class_object_names::Named* n = class_object_names::find(class_name);
    return n && n->dwg ? n : nullptr;
}

}  // namespace

bool is_decoded_class_object_name(std::string_view class_name) { return decoded(class_name) != nullptr; }

bool class_object_may_read_partly(std::string_view class_name) {
    const class_object_names::Named* n = decoded(class_name);
    return n && n->index == detail::record_index<c::DataTable, ClassObjectData>();
}

std::string_view class_object_dxf_name(const ClassObjectData& d) noexcept { return class_object_names::name_of(d); }

std::optional<ClassObjectData> read_class_object_data(DwgMergedReader& r, std::string_view class_name,
                                                      DwgVersion dwg, DxfVersion dxf) {
    const class_object_names::Named* named = decoded(class_name);
    if (!named) return std::nullopt;
    ClassObjectData value = class_object_names::blank(*named);
    if (std::holds_alternative<c::VbaProject>(value)) return read_vba_project(r, dwg);
    if (std::holds_alternative<c::CsacDocumentOptions>(value)) {
        // Its one known value; the record itself is kept by the drawing
        // and written back as read (the writer takes the class version
        // from it at another version).
        (void)r.main().read_bit_short();
        return value;
    }
    // A data table whose cells cannot fit or with a column of an unknown
    // kind gives none; the reader then stays where the reading stopped.
    class_object_walk::Reading io{r, dwg, dxf};
    if (!class_object_walk::walk_body(io, value)) return std::nullopt;
    return value;
}

DxfResult<void> validate_data_table(const DataTable& table) {
    if (table.row_count < 0) return std::unexpected(DxfError::invalid_format("negative DATATABLE row count"));
    for (const DataTableColumn& column : table.columns) {
        if (column.kind < 1 || column.kind > 5)
            return std::unexpected(DxfError::not_implemented(fmt::format("DATATABLE cell type {}", column.kind)));
        if (column.values.size() != static_cast<std::size_t>(table.row_count))
            return std::unexpected(DxfError::invalid_format(fmt::format("DATATABLE column {} has {} rows, expected {}",
                                                                        support::text::quoted(column.name),
                                                                        column.values.size(), table.row_count)));
    }
    return {};
}

}  // namespace plotwerk::io::dwg::object_reader::class_object
