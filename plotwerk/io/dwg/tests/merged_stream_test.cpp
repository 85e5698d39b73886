// Merged record streams: the joined layout of the writer and the reader's
// checked counts over it.

#include <gtest/gtest.h>

#include <memory>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/merged_writer.hpp"
#include "support/byte_cursor.hpp"

namespace plotwerk::io::dwg {
namespace {

using Bytes = std::vector<std::byte>;

std::int32_t size_field_value(const Bytes& record) { return support::read_le_at<std::int32_t>(record, 0).value(); }

TEST(DwgMergedWriter, Ac1021Layout) {
    // 100 main bits (the size field is the first 32), no texts.
    auto w = DwgMergedWriter::with_encoding(DwgVersion::AC21, DxfVersion::AC1021, std::nullopt);
    w.reserve_size_field();
    for (int i = 0; i < 68; ++i) w.write_bit(i % 3 == 0);
    auto record = w.merge();
    EXPECT_EQ(size_field_value(record), 101);
    EXPECT_EQ(w.handle_stream_start(), 101);

    // 100 main bits and 40 text bits; a handle after them.
    auto m = DwgMergedWriter::with_encoding(DwgVersion::AC21, DxfVersion::AC1021, std::nullopt);
    m.reserve_size_field();
    for (int i = 0; i < 68; ++i) m.write_bit(true);
    m.text().write_bit_short(2);  // 10 bits
    m.text().write_raw_short(0x41);
    m.text().write_raw_short(0x42);  // 42 bits: count and two units
    m.handles().write_handle(5, 0x2A);
    record = m.merge();
    EXPECT_EQ(size_field_value(record), 42 + 100 + 17);
    EXPECT_EQ(m.handle_stream_start(), 159);

    // Read back: locate the text stream from the bit below the handles.
    auto bytes = std::make_shared<const Bytes>(record);
    DwgMergedReader r(DwgBitReader(bytes, DxfVersion::AC1021, DwgVersion::AC21));
    r.owned = bytes;
    r.setup_text_and_handle(159);
    EXPECT_EQ(r.main_end, 100);
    EXPECT_EQ(r.text->read_variable_text(), "AB");
    EXPECT_EQ(r.read_handle(), 0x2Au);
    EXPECT_TRUE(r.check_error());
}

TEST(DwgMergedWriter, Ac1015Layout) {
    auto w = DwgMergedWriter::with_encoding(DwgVersion::AC15, DxfVersion::AC1015, std::nullopt);
    for (int i = 0; i < 100; ++i) w.write_bit(false);
    w.handles().write_handle(3, 0x1234);
    const auto record = w.merge();
    EXPECT_EQ(w.handle_stream_start(), 104);
    auto bytes = std::make_shared<const Bytes>(record);
    DwgMergedReader r(DwgBitReader(bytes, DxfVersion::AC1015, DwgVersion::AC15));
    r.reposition_handle_reader(104);
    const auto h = r.read_handle_reference(0);
    EXPECT_EQ(h.handle, 0x1234u);
    EXPECT_EQ(h.code, 3);

    // With a size field the handles follow the main bits directly.
    auto s = DwgMergedWriter::with_encoding(DwgVersion::AC15, DxfVersion::AC1015, std::nullopt);
    s.reserve_size_field();
    for (int i = 0; i < 5; ++i) s.write_bit(true);
    s.handles().write_handle(5, 7);
    const auto rec2 = s.merge();
    EXPECT_EQ(size_field_value(rec2), 37);
    EXPECT_EQ(s.handle_stream_start(), 37);
}

TEST(DwgMergedReader, CheckedCounts) {
    // Without a handle reader the bits from the main position count for the
    // handle stream as well: 32 + 32.
    auto bytes = std::make_shared<const Bytes>(Bytes(4));
    DwgMergedReader r(DwgBitReader(bytes, DxfVersion::AC1018, DwgVersion::AC18));
    EXPECT_EQ(r.checked_count(64), 64);
    EXPECT_EQ(r.checked_count(-1), 0);
    EXPECT_EQ(r.check_error().error().text(), "Invalid DWG array count -1: 64 record bits remain");
    EXPECT_EQ(r.checked_count(5), 0);
    EXPECT_EQ(r.check_error().error().text(), "Invalid DWG array count -1: 64 record bits remain");

    DwgMergedReader over(DwgBitReader(bytes, DxfVersion::AC1018, DwgVersion::AC18));
    EXPECT_EQ(over.checked_count(65), 0);
    DwgMergedReader zero(DwgBitReader(bytes, DxfVersion::AC1018, DwgVersion::AC18));
    EXPECT_EQ(zero.checked_main_count(1, 0), 0);
    EXPECT_EQ(zero.check_error().error().text(), "Invalid DWG array count 1: needs 0 main bits per item, 32 remain");
}

}  // namespace
}  // namespace plotwerk::io::dwg
