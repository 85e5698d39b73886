// The definitions that PDF, DWF and DGN underlay references point to: the
// file, the sheet or model in it, and whether the file is to stay unloaded.

#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && support::text::to_ascii_upper(a) == support::text::to_ascii_upper(b);
}

}  // namespace

DxfResult<UnderlayDefinition> read_underlay_definition(DxfStreamReader& stream, std::uint8_t kind) {
    UnderlayDefinition d;
    d.kind = kind;
    bool in_reactors = false;
    std::string application;
    auto read = tables::read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        switch (p.code) {
        case 1: d.file_path = std::move(p.value); break;
        case 2: d.item_name = std::move(p.value); break;
        case 5: tables::set_if(d.handle, tables::record_handle(p)); break;
        case 102: in_reactors = p.value == "{ACAD_REACTORS"; break;
        case 330:
            // The owner is not kept: the definitions' dictionary lists them.
            if (auto h = tables::record_handle(p); h && in_reactors) d.reactors.push_back(*h);
            break;
        case 1001: application = std::move(p.value); break;
        case 1000:
            if (equals_ignoring_ascii_case(application, "acad") && equals_ignoring_ascii_case(p.value, "noload"))
                d.not_loaded = true;
            break;
        default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return d;
}

}  // namespace plotwerk::io::dxf::reader
