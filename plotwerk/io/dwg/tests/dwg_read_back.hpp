#pragma once
// What the object encoder tests share beside the read-back fixture: test
// objects under a dictionary of the named-object tree, the record of one
// handle in a written objects section, and a drawing written and read back
// at each version of a suite.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back_fixture.hpp"

namespace plotwerk::io::dwg::testing {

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

// A drawing made at the suite's version by `make`, written and read back:
// `d` as made, `back` as read.
template <typename Drawing, Drawing (*make)(DxfVersion)>
class BuiltBack : public ::testing::TestWithParam<DxfVersion> {
protected:
    void SetUp() override {
        d = make(GetParam());
        back = read_drawing(dwg_writer::write_to_vec(d.f.doc).value());
    }
    // The record of a handle in a second write of the drawing read back is
    // the record of the first write.
    void expect_same_record_again(Handle h) {
        const std::vector<std::byte> first = record_of(objects_section(d.f.doc), h);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(record_of(objects_section(back), h), first);
    }
    Drawing d;
    CadDocument back;
};

// A class whose records are entities.
inline DxfClass entity_class(std::string dxf_name, std::string class_name) {
    DxfClass c = DxfClass::make(std::move(dxf_name), std::move(class_name));
    c.is_an_entity = true;
    c.item_class_id = 0x1F2;
    return c;
}

// One record of that section as the object reader frames it, with the
// reader that knows the section's version.
struct WrittenRecord {
    DwgObjectReader reader;
    FramedRecord record;
};

inline WrittenRecord written_record(const CadDocument& doc, Handle handle) {
    const ObjectsSectionOutput out = objects_section(doc);
    DwgObjectReader::HandleOffsets offsets;
    for (const auto& [h, at] : out.handle_offsets) offsets.emplace(Handle(h), at);
    DwgObjectReader reader = DwgObjectReader::create(out.objects_data, doc.version, offsets).value();
    FramedRecord record = reader.read_record_at(reader.offset_of(handle).value()).value();
    return {std::move(reader), std::move(record)};
}

// The record of `h` among records written, as the object reader splits
// it, after its common data.
template <typename Decode>
auto decode_records(const std::vector<std::byte>& data, const std::vector<HandleOffsetPair>& pairs, DxfVersion v,
                    Handle h, Decode&& body) {
    DwgObjectReader::HandleOffsets offsets;
    for (const auto& [handle, at] : pairs) offsets.emplace(Handle(handle), at);
    const std::uint64_t at = offsets.at(h);
    const DwgObjectReader reader = DwgObjectReader::create(data, v, std::move(offsets)).value();
    auto rec = reader.read_record_at(at);
    EXPECT_TRUE(rec);
    const NonEntityCommonData common = read_common_non_entity_data(reader, rec->reader, rec->type_code);
    EXPECT_EQ(common.common.handle, h);
    auto value = body(rec->reader, reader.dwg_version());
    EXPECT_TRUE(rec->reader.check_error());
    EXPECT_EQ(rec->reader.main_remaining_bits(), 0) << "the whole body is read";
    return value;
}

}  // namespace plotwerk::io::dwg::testing
