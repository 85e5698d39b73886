// The same associative objects written as a DWG body and as DXF pairs
// read to equal model values.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/associative.hpp"
#include "plotwerk/io/dwg/tests/associative_fixture.hpp"
#include "plotwerk/io/dxf/reader/associative_reader.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"

namespace plotwerk::io::dwg::object_reader::associative {
namespace {

using Body = testing::StreamBody;
using plotwerk::io::dxf::reader::fixtures::Pairs;

// Decodes a finished body and hands back its value alone. A read error fails the test through the
// EXPECT, but the function still returns, with a default value where nothing was decoded. The body
// must be complete before the call, since the reader is made from it here.
model::AssociativeData from_dwg(Body& b, std::string_view name) {
    auto r = b.reader();
    auto data = read_associative_data(r, name, b.family, b.version);
    EXPECT_EQ(testing::error_of(r), "") << name;
    return data.value_or(model::AssociativeData{});
}

// DXF side of the comparison. If neither reader gave a value, both helpers would return equal
// defaults, so this EXPECT and the error check in from_dwg are what stop such a comparison from
// passing.
model::AssociativeData from_dxf(const Pairs& pairs, std::string_view name, DxfVersion version) {
    auto stream = plotwerk::io::dxf::reader::fixtures::pair_stream(pairs);
    auto o = plotwerk::io::dxf::reader::associative::read_associative_object_dxf(*stream, name, version);
    EXPECT_TRUE(o.has_value()) << name;
    return o ? o->data : model::AssociativeData{};
}

TEST(AssociativeDxfAgreement, NetworkWithValueParameter) {
    Body b(DxfVersion::AC1018);
    DwgBitWriter& w = b.w;
    // Handle code 4 pairs with group 330 and code 3 with group 360, and the DXF text is the handle
    // in hex: write_handle(3, 0x22) answers to {360, "22"}.
    w.write_bit_short(2), w.write_bit_long(11), w.write_handle(4, 0x21), w.write_handle(3, 0x22);
    w.write_bit_long(12), w.write_bit_long(13);
    // The bit before the handle has no pair of its own. In DXF the group code carries it: true
    // with 0x23 is {360, "23"}, and false with 0x31 further down is {330, "31"}.
    w.write_bit_long(1), w.write_bit(true), w.write_handle(3, 0x23);
    w.write_bit_short(0), w.write_bit_long(1), w.write_handle(3, 0x24);
    w.write_bit_short(0), w.write_bit_long(1);
    w.write_bit_long(3), w.write_variable_text("P"), w.write_bit_long(4), w.write_bit_long(1);
    // The body names the kind of value by a short, 40, ahead of the double. In DXF that number is
    // the group code of the value itself, {40, "2.5"}.
    w.write_bit_short(40), w.write_bit_double(2.5), w.write_handle(4, 0x26);
    w.write_handle(4, 0x25);
    w.write_bit_short(1), w.write_bit_long(7), w.write_bit_long(1), w.write_bit(false), w.write_handle(4, 0x31);
    w.write_bit_long(1), w.write_handle(4, 0x32);

    const Pairs pairs = {{100, "AcDbAssocAction"}, {90, "2"}, {90, "11"}, {330, "21"}, {360, "22"}, {90, "12"},
                         {90, "13"}, {90, "1"}, {360, "23"}, {90, "0"}, {90, "1"}, {360, "24"}, {90, "0"},
                         {90, "1"}, {90, "3"}, {1, "P"}, {90, "4"}, {90, "1"}, {40, "2.5"}, {330, "26"},
                         {330, "25"}, {100, "AcDbAssocNetwork"}, {90, "1"}, {90, "7"}, {90, "1"}, {330, "31"},
                         {90, "1"}, {330, "32"}};
    const model::AssociativeData dwg = from_dwg(b, "ACDBASSOCNETWORK");
    EXPECT_EQ(from_dxf(pairs, "ACDBASSOCNETWORK", DxfVersion::AC1018), dwg);
    // Equality alone would also hold if both readers dropped the parameter, so the count is
    // checked on one side.
    EXPECT_EQ(std::get<model::AssocNetwork>(dwg).action.value_params.size(), 1u);
}

TEST(AssociativeDxfAgreement, DependencyArrayParametersAndDimensionAssociation) {
    {
        Body b(DxfVersion::AC1018);
        DwgBitWriter& w = b.w;
        w.write_bit_short(2), w.write_bit_long(1);
        for (bool f : {true, false, true, false}) w.write_bit(f);
        w.write_bit_long(3), w.write_handle(4, 0x11), w.write_bit(true), w.write_variable_text("dep");
        w.write_handle(4, 0x12), w.write_handle(4, 0x13), w.write_handle(3, 0x14), w.write_bit_long(9);
        const Pairs pairs = {{100, "AcDbAssocDependency"}, {90, "2"}, {90, "1"}, {290, "1"}, {290, "0"}, {290, "1"},
                             {290, "0"}, {90, "3"}, {330, "11"}, {290, "1"}, {1, "dep"}, {330, "12"}, {330, "13"},
                             {360, "14"}, {90, "9"}};
        EXPECT_EQ(from_dxf(pairs, "ASSOCDEPENDENCY", DxfVersion::AC1018), from_dwg(b, "ASSOCDEPENDENCY"));
    }
    {
        Body b(DxfVersion::AC1018);
        DwgBitWriter& w = b.w;
        w.write_bit_long(1), w.write_bit_long(1), w.write_variable_text("t");
        // The last long, 16, equals the number of doubles that the next loop writes.
        for (std::int32_t v : {1, 2, 3, 4, 16}) w.write_bit_long(v);
        Pairs pairs = {{100, "AcDbAssocArrayCommonParameters"}, {90, "1"}, {90, "1"}, {1, "t"}, {90, "1"},
                       {90, "2"}, {90, "3"}, {90, "4"}, {90, "16"}};
        // One loop feeds both forms, so they cannot drift apart. std::to_string gives six
        // decimals, such as "7.500000" for i = 15, and multiples of one half survive that exactly.
        for (int i = 0; i < 16; ++i) {
            w.write_bit_double(i * 0.5);
            pairs.push_back({40, std::to_string(i * 0.5)});
        }
        w.write_handle(4, 0x41);
        for (std::int32_t v : {5, 6, 7}) w.write_bit_long(v);
        pairs.insert(pairs.end(), {{330, "41"}, {90, "5"}, {90, "6"}, {90, "7"}});
        EXPECT_EQ(from_dxf(pairs, "ASSOCARRAYPOLARPARAMETERS", DxfVersion::AC1018),
                  from_dwg(b, "ASSOCARRAYPOLARPARAMETERS"));
    }
    {
        Body b(DxfVersion::AC1018);
        DwgBitWriter& w = b.w;
        // The order differs between the forms: handle 0x50 comes fourth in the body but opens the
        // DXF pairs. The longs of 1 before handle 0x61 and before "x" have no pair; a single 331
        // and a single 301 stand for those lists of one.
        w.write_bit_long(1), w.write_bit(true), w.write_byte(2), w.write_handle(5, 0x50);
        w.write_variable_text("AcDbOsnapPointRef"), w.write_byte(1), w.write_bit_long(1), w.write_handle(5, 0x61);
        w.write_bit_long(2), w.write_bit_long(3), w.write_bit_long(1), w.write_variable_text("x");
        w.write_bit_double(0.5), w.write_3bit_double({1, 2, 3}), w.write_bit(false);
        const Pairs pairs = {{100, "AcDbDimAssoc"}, {330, "50"}, {90, "1"}, {70, "1"}, {71, "2"},
                             {1, "AcDbOsnapPointRef"}, {72, "1"}, {331, "61"}, {73, "2"}, {91, "3"}, {301, "x"},
                             {40, "0.5"}, {10, "1"}, {20, "2"}, {30, "3"}, {75, "0"}};
        EXPECT_EQ(from_dxf(pairs, "DIMASSOC", DxfVersion::AC1018), from_dwg(b, "DIMASSOC"));
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::associative
