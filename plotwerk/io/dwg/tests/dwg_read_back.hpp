#pragma once
// A written DWG file read back into a drawing: header, classes and every
// object record through the DWG document builder.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/dwg_document_builder.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/classes_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/header_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg::testing {

// The drawing of a written file: header, classes and every object record.
inline CadDocument read_drawing(const std::vector<std::byte>& bytes) {
    DwgContainerReader reader(std::make_shared<const std::vector<std::byte>>(bytes), false);
    const DwgFileHeaderInfo info = reader.read_file_header().value();
    const DxfVersion v = parse_dxf_version(info.version_text).value();
    CadDocument doc;
    doc.version = v;
    doc.source_version = static_cast<std::uint8_t>(v);
    doc.header = dwg_stream_readers::header_reader::read_header_with_encoding(
                     reader.get_section_buffer("AcDb:Header", info).value(), v, info.maintenance_version, std::nullopt)
                     .value();
    doc.classes = {};
    const auto classes = dwg_stream_readers::classes_reader::read_classes_with_encoding(
                             reader.get_section_buffer("AcDb:Classes", info).value(), v, info.maintenance_version,
                             std::nullopt)
                             .value();
    for (const DxfClass& c : classes.classes)
        doc.classes.add_or_update(c);
    DwgObjectReader::HandleOffsets offsets;
    for (const auto& [h, at] :
         dwg_stream_readers::handle_reader::read_handles(reader.get_section_buffer("AcDb:Handles", info).value()))
        offsets.emplace(h, static_cast<std::uint64_t>(at));
    std::vector<std::byte> objects =
        v >= DxfVersion::AC1018 ? reader.get_section_buffer("AcDb:AcDbObjects", info).value() : bytes;
    DwgDocumentBuilder builder(DwgObjectReader::create(std::move(objects), v, std::move(offsets)).value(), false);
    const DwgBuildOutcome outcome = std::move(builder).build(doc);
    EXPECT_EQ(outcome.failed, 0u);
    return doc;
}

// Adds an object under the "TEST" dictionary of the named-object tree
// (made on first use) and returns its new handle.
inline Handle add_test_object(CadDocument& doc, std::string name, ObjectType o) {
    const Handle root = doc.header.named_objects_dictionary;
    Dictionary* root_dictionary = doc.objects.find_mut(root)->get_if_mut<Dictionary>();
    std::optional<Handle> folder = root_dictionary->get("TEST");
    if (!folder) {
        folder = doc.allocate_handle().value();
        doc.objects.find_mut(root)->get_if_mut<Dictionary>()->add_entry("TEST", *folder);
        doc.objects.insert_or_assign(*folder, Dictionary::make(*folder, root));
    }
    const Handle h = doc.allocate_handle().value();
    o.set_handle(h);
    o.set_owner_handle(*folder);
    doc.objects.insert_or_assign(h, std::move(o));
    doc.objects.find_mut(*folder)->get_if_mut<Dictionary>()->add_entry(std::move(name), h);
    return h;
}

// The framed record of one handle in a written objects section.
inline std::vector<std::byte> record_of(const ObjectsSectionOutput& out, Handle handle) {
    std::vector<std::uint32_t> starts;
    std::optional<std::uint32_t> at;
    for (const auto& [h, offset] : out.handle_offsets) {
        starts.push_back(offset);
        if (h == handle.value) at = offset;
    }
    if (!at) return {};
    std::sort(starts.begin(), starts.end());
    const auto next = std::upper_bound(starts.begin(), starts.end(), *at);
    const std::size_t end = next == starts.end() ? out.objects_data.size() : *next;
    return {out.objects_data.begin() + *at, out.objects_data.begin() + static_cast<std::ptrdiff_t>(end)};
}

// The objects section a drawing writes as.
inline ObjectsSectionOutput objects_section(const CadDocument& doc) {
    return DwgObjectWriter::write_with_class_metadata(DwgObjectWriter::create(doc).value()).value();
}

}  // namespace plotwerk::io::dwg::testing
