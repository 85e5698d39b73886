// A class name declared under two numbers, as drawings of some authoring
// applications do: the read keeps each class under its number, the records
// of either number are of that class, a DXF written from the drawing lists
// both classes and a DWG written again lists both numbers.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/classes_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/classes_writer.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace classes_reader = dwg_stream_readers::classes_reader;

std::vector<std::int16_t> numbers_of(const DxfClassCollection& classes, std::string_view name) {
    std::vector<std::int16_t> out;
    for (const DxfClass& c : classes)
        if (c.dxf_name == name) out.push_back(c.class_number);
    std::sort(out.begin(), out.end());
    return out;
}

// The classes section of an R2000 file (held whole, uncompressed) with the
// numbers of the two classes of the name swapped: a section of the same
// size, whose first class of the name is the one the records do not use.
void swap_class_numbers(std::vector<std::byte>& file, std::string_view name) {
    const auto& sentinel = classes_reader::kClassesStartSentinel;
    const auto* start = reinterpret_cast<const std::byte*>(sentinel.data());
    const auto at = std::search(file.begin(), file.end(), start, start + sentinel.size());
    ASSERT_NE(at, file.end());
    const std::size_t offset = static_cast<std::size_t>(at - file.begin());
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= std::to_integer<std::uint32_t>(file[offset + 16 + i]) << (8 * i);
    const std::span<const std::byte> section(file.data() + offset, 20 + size + 18);
    auto read = classes_reader::read_classes_with_encoding(section, DxfVersion::AC1015, 0, std::nullopt);
    ASSERT_TRUE(read) << read.error().to_string();
    std::vector<DxfClass> classes = read->classes;
    std::vector<DxfClass*> named;
    for (DxfClass& c : classes)
        if (c.dxf_name == name) named.push_back(&c);
    ASSERT_EQ(named.size(), 2u);
    std::swap(named[0]->class_number, named[1]->class_number);
    const std::vector<std::byte> swapped =
        dwg_stream_writers::classes_writer::write_classes_with_encoding(DxfVersion::AC1015, classes, 0, std::nullopt);
    ASSERT_EQ(swapped.size(), section.size());
    std::copy(swapped.begin(), swapped.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
}

TEST(DwgClassNumbers, ANameUnderTwoNumbersKeepsBoth) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1015);
    CadDocument& doc = f.doc;
    // As read from a file of its version, so that its classes are written
    // as they stand.
    doc.source_version = static_cast<std::uint8_t>(DxfVersion::AC1015);
    const Handle scale = testing::add_test_object(doc, "SEVEN", ObjectType(Scale::make("1:7", 1, 7)));
    if (!doc.classes.contains("SCALE")) doc.classes.add_or_update(DxfClass::make("SCALE", "AcDbScale"));
    std::int16_t largest = 0;
    for (const DxfClass& c : doc.classes) largest = std::max(largest, c.class_number);
    DxfClass second = *doc.classes.get_by_name("SCALE");
    const std::int16_t first_number = second.class_number;
    second.class_number = static_cast<std::int16_t>(largest + 1);
    doc.classes.add_as_read(second);
    ASSERT_EQ(numbers_of(doc.classes, "SCALE"), (std::vector<std::int16_t>{first_number, second.class_number}));

    // The records use the first; the file then lists that one second.
    std::vector<std::byte> file = dwg_writer::write_to_vec(doc).value();
    swap_class_numbers(file, "SCALE");
    if (HasFatalFailure()) return;

    const CadDocument read = dwg_reader::DwgReader::from_bytes(file, {}).read().value();
    EXPECT_EQ(numbers_of(read.classes, "SCALE"), (std::vector<std::int16_t>{first_number, second.class_number}));
    const ObjectType* o = read.objects.find(scale);
    ASSERT_NE(o, nullptr);
    EXPECT_NE(o->get_if<Scale>(), nullptr) << o->dxf_name();

    // DWG -> DXF: the CLASSES section lists each.
    const std::vector<std::uint8_t> dxf =
        dxf::writer::DxfWriter{read, dxf::writer::DxfWriter::kDrawingVersion, false}.write_to_vec().value();
    const std::string text(reinterpret_cast<const char*>(dxf.data()), dxf.size());
    const std::string classes = text.substr(0, text.find("ENTITIES"));
    std::size_t listed = 0;
    for (std::size_t at = classes.find("\nSCALE\r\n"); at != std::string::npos; at = classes.find("\nSCALE\r\n", at + 1))
        ++listed;
    for (std::size_t at = classes.find("\nSCALE\n"); at != std::string::npos; at = classes.find("\nSCALE\n", at + 1))
        ++listed;
    EXPECT_EQ(listed, 2u);

    // DWG -> DWG: both numbers are listed again, the record still a scale.
    const std::vector<std::byte> again = dwg_writer::write_to_vec(read).value();
    const CadDocument back = dwg_reader::DwgReader::from_bytes(again, {}).read().value();
    EXPECT_EQ(numbers_of(back.classes, "SCALE"), (std::vector<std::int16_t>{first_number, second.class_number}));
    ASSERT_NE(back.objects.find(scale), nullptr);
    EXPECT_NE(back.objects.find(scale)->get_if<Scale>(), nullptr);
}

}  // namespace
}  // namespace plotwerk::io::dwg
