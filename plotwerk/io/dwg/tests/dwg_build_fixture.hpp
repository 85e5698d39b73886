#pragma once
// A DWG file's document built from its sections: the container reader
// gives the header, classes, handles and objects sections, the section
// readers decode the first three, and the builder does the rest. The
// least entry point the builder's corpus tests and benchmark need until
// the reader front end drives the builder itself; the object reader alone
// lets a test read the file's records as they stand.

#include <cstddef>
#include <memory>
#include <vector>

#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/dwg_document_builder.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/classes_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/header_reader.hpp"

namespace plotwerk::io::dwg::testing {

struct BuiltFile {
    CadDocument document;
    DwgBuildOutcome outcome;
    std::size_t objects_size = 0;
    std::size_t handles = 0;
};

// The file's sections read up to its object reader: the header and the
// classes go into `doc`.
struct OpenedFile {
    DwgObjectReader reader;
    std::size_t objects_size = 0;
    std::size_t handles = 0;
};

inline DxfResult<OpenedFile> open_dwg_file(std::shared_ptr<const std::vector<std::byte>> file, CadDocument& doc) {
    DwgContainerReader container(file, false);
    auto info = container.read_file_header();
    if (!info) return std::unexpected(info.error());
    const auto version = parse_dxf_version(info->version_text);
    if (!version) return std::unexpected(DxfError::unsupported_version(info->version_text));
    const auto encoding = encoding_from_dwg_code_page(info->code_page);
    auto section = [&](std::string_view name) { return container.get_section_buffer(name, *info); };

    auto header_bytes = section("AcDb:Header");
    if (!header_bytes) return std::unexpected(header_bytes.error());
    auto header = dwg_stream_readers::header_reader::read_header_with_encoding(*header_bytes, *version,
                                                                               info->maintenance_version, encoding);
    if (!header) return std::unexpected(header.error());
    auto class_bytes = section("AcDb:Classes");
    if (!class_bytes) return std::unexpected(class_bytes.error());
    auto classes = dwg_stream_readers::classes_reader::read_classes_with_encoding(*class_bytes, *version,
                                                                                  info->maintenance_version, encoding);
    if (!classes) return std::unexpected(classes.error());
    auto handle_bytes = section("AcDb:Handles");
    if (!handle_bytes) return std::unexpected(handle_bytes.error());
    auto objects = section("AcDb:AcDbObjects");
    if (!objects) return std::unexpected(objects.error());

    // The R13 to R2000 object map counts from the start of the file.
    const std::int64_t base = info->r2007 || info->ac18_layout ? 0 : info->objects_start;
    DwgObjectReader::HandleOffsets offsets;
    for (const auto& [h, location] : dwg_stream_readers::handle_reader::read_handles(*handle_bytes))
        offsets[h] = static_cast<std::uint64_t>(location - base);

    const std::size_t objects_size = objects->size(), handles = offsets.size();
    doc.header = std::move(*header);
    doc.version = *version;
    doc.classes = DxfClassCollection();
    for (DxfClass& c : classes->classes) doc.classes.add_or_update(std::move(c));
    auto reader = DwgObjectReader::with_encoding(std::move(*objects), *version, std::move(offsets), encoding);
    if (!reader) return std::unexpected(reader.error());
    return OpenedFile{std::move(*reader), objects_size, handles};
}

inline DxfResult<BuiltFile> build_dwg_file(std::shared_ptr<const std::vector<std::byte>> file) {
    BuiltFile out;
    auto opened = open_dwg_file(std::move(file), out.document);
    if (!opened) return std::unexpected(opened.error());
    out.objects_size = opened->objects_size;
    out.handles = opened->handles;
    out.outcome = DwgDocumentBuilder(std::move(opened->reader), false).build(out.document);
    return out;
}

}  // namespace plotwerk::io::dwg::testing
