// The same dynamic-block and solid-history objects written as DWG bits and
// as DXF groups decode to the same values.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/embedded_entity.hpp"
#include "plotwerk/io/dwg/history_bodies.hpp"
#include "plotwerk/io/dwg/tests/objects_section_fixture.hpp"
#include "plotwerk/io/dxf/reader/dynamic_block_reader.hpp"
#include "plotwerk/io/dxf/reader/text_reader.hpp"

namespace plotwerk::io::dwg::object_reader::dynamic_block {
namespace {

using Pairs = std::vector<std::pair<int, std::string>>;

// Checks two decoders against each other: a function writes each object by hand as a bit stream, a
// list of group pairs states the same fields, and the decoded values are compared. The first test
// runs a table of such cases through from_dxf and from_dwg, where the object name selects the
// reader. The second puts an encoded ray into the groups of a revolve and runs
// decode_history_bodies over a document that holds it. The bit writers and the group lists share
// no constants, so a changed value has to be changed in both.
DynamicBlockObject object_from_dxf(std::string_view name, const Pairs& pairs) {
    std::string text;
    // Each pair becomes two lines of text, the code and then the value: {98, "33"} turns into
    // "98\n33\n".
    for (const auto& [code, value] : pairs) text += std::to_string(code) + "\n" + value + "\n";
    std::vector<std::byte> bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    dxf::reader::DxfTextReader stream(std::make_unique<dxf::reader::MemorySource>(std::move(bytes)));
    auto got = dxf::reader::read_dynamic_block_object_dxf(stream, name, DxfVersion::AC1018);
    EXPECT_TRUE(got.has_value());
    return std::get<DynamicBlockObject>(*got);
}

DynamicBlockData from_dxf(std::string_view name, const Pairs& pairs) {
    return object_from_dxf(name, pairs).value.get();
}

DynamicBlockData from_dwg(std::string_view name, testing::StreamBody& b) {
    auto r = b.reader();
    // Solid-history bodies are read with the family and version of the stream body; the other
    // objects need just the name.
    auto got = name.starts_with("ACSH_") ? read_solid_history_data(r, name, b.family, b.version)
                                         : read_dynamic_block_data(r, name);
    EXPECT_TRUE(r.check_error());
    EXPECT_TRUE(got.has_value());
    // A failed read yields a default value, so the caller's comparison still runs after the
    // failure is recorded.
    return got.value_or(DynamicBlockData{});
}

// An expression with a 32-bit value, as each format writes it.
void eval_bits(DwgBitWriter& w) {
    // The leading -1 has no group in kEvalGroups; 33 and 29 are its groups 98 and 99.
    w.write_bit_long(-1), w.write_bit_long(33), w.write_bit_long(29);
    w.write_bit_short(90), w.write_bit_long(12);
    // This 3 comes last in the bits but is the first group 90 in DXF.
    w.write_bit_long(3);
}
// Group 90 occurs twice and is told apart by position: 3 directly after the marker, 12 after group
// 70. The empty group 1 has no bits in eval_bits.
const Pairs kEvalGroups = {
    {100, "AcDbEvalExpr"}, {90, "3"}, {98, "33"}, {99, "29"}, {1, ""}, {70, "90"}, {90, "12"}};

void element_bits(DwgBitWriter& w) {
    eval_bits(w);
    w.write_variable_text("Distance1");
    w.write_bit_long(1), w.write_bit_long(0), w.write_bit_long(7);
}
// Takes the groups that follow the element and puts the expression and element groups before them,
// as element_bits does for the bits.
Pairs with_element(Pairs more) {
    Pairs out = kEvalGroups;
    out.insert(out.end(), {{100, "AcDbBlockElement"}, {300, "Distance1"}, {98, "1"}, {99, "0"}, {1071, "7"}});
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

// Each kind written as DWG bits and as DXF groups; both decode to the
// same value.
struct FormsCase {
    // Passed to both readers, so it must be a name that each of them knows.
    const char* name;
    void (*bits)(DwgBitWriter&);
    Pairs groups;
};

void linear_parameter_bits(DwgBitWriter& w) {
    element_bits(w);
    w.write_bit(true), w.write_bit(false);
    w.write_3bit_double({1, 2, 0}), w.write_3bit_double({5, 2, 0});
    // The order differs here: DXF gives the four ids (170, then four 91) before 171, 92 and 301,
    // while the bits hold them after the three zeros.
    w.write_bit_long(1), w.write_bit_long(4), w.write_variable_text("UpdatedBase");
    for (int i = 0; i < 3; ++i) w.write_bit_long(0);
    for (std::int32_t id : {4, 5, 0, 0}) w.write_bit_long(id);
    w.write_bit_short(2);
    // DXF has an empty group 307 after the 4, with no counterpart in these bits.
    w.write_variable_text("Distance"), w.write_variable_text("Desc"), w.write_bit_double(4);
    w.write_bit_long(1), w.write_bit_double(0.5), w.write_bit_double(8), w.write_bit_double(0.5);
    w.write_bit_short(2), w.write_bit_double(1), w.write_bit_double(2);
}

void stretch_action_bits(DwgBitWriter& w) {
    element_bits(w);
    w.write_3bit_double({1, 1, 0});
    // Handle code 4 is a soft pointer, matching group 330; 0x3B is "3B" there, since DXF handles
    // are hexadecimal text.
    w.write_bit_long(1), w.write_handle(4, 0x3B);
    w.write_bit_long(2), w.write_bit_long(5), w.write_bit_long(6);
    w.write_bit_long(2), w.write_variable_text("Xd");
    w.write_bit_long(3), w.write_variable_text("Yd");
    w.write_bit_long(2), w.write_2raw_double(0, 0), w.write_2raw_double(4, 3);
    // Each list entry carries its own count: handle 3C has two indices, 8 and 9. The next list has
    // one entry, 17, with the single index 10. Both lists put their indices in group 94, so in DXF
    // the counts in 74 and 76 show where each run belongs.
    w.write_bit_long(1), w.write_handle(4, 0x3C), w.write_bit_short(2), w.write_bit_long(8),
        w.write_bit_long(9);
    w.write_bit_long(1), w.write_bit_long(17), w.write_bit_short(1), w.write_bit_long(10);
    w.write_bit_double(0.25), w.write_bit_double(0.75), w.write_byte(1);
}

// The groups of a history box: its expression, node, primitive and box.
Pairs history_box_groups() {
    Pairs groups = kEvalGroups;
    groups.push_back({100, "AcDbShHistoryNode"});
    groups.insert(groups.end(), {{90, "1"}, {91, "2"}});
    // k % 5 == 0 holds for 0, 5, 10 and 15, the diagonal of a 4x4 matrix, so this is the identity.
    for (int k = 0; k < 16; ++k) groups.push_back({40, k % 5 == 0 ? "1" : "0"});
    // Codes 90, 91 and 40 return here with other meanings; the 100 markers separate them from the
    // node's groups.
    groups.insert(groups.end(), {{62, "3"},
                                 {92, "4"},
                                 {347, "5E"},
                                 {100, "AcDbShPrimitive"},
                                 {100, "AcDbShBox"},
                                 {90, "7"},
                                 {91, "8"},
                                 {40, "10"},
                                 {41, "20"},
                                 {42, "30"}});
    return groups;
}

void history_box_bits(DwgBitWriter& w) {
    eval_bits(w);
    w.write_bit_long(1), w.write_bit_long(2);
    for (int k = 0; k < 16; ++k) w.write_bit_double(k % 5 == 0 ? 1.0 : 0.0);
    w.write_cm_true_color(Color::index(3));
    // Handle code 5 is a hard pointer, as is group 347.
    w.write_bit_long(4), w.write_handle(5, 0x5E);
    w.write_bit_long(7), w.write_bit_long(8);
    w.write_bit_double(10), w.write_bit_double(20), w.write_bit_double(30);
}

TEST(DynamicBlockFormats, DwgAndDxfFormsMatch) {
    const FormsCase cases[] = {
        {"BLOCKLINEARPARAMETER",
         linear_parameter_bits,
         with_element({{100, "AcDbBlockParameter"}, {280, "1"}, {281, "0"}, {100, "AcDbBlock2PtParameter"},
                       {1010, "1"}, {1020, "2"}, {1030, "0"}, {1011, "5"}, {1021, "2"}, {1031, "0"}, {170, "4"},
                       {91, "4"}, {91, "5"}, {91, "0"}, {91, "0"}, {171, "1"}, {92, "4"}, {301, "UpdatedBase"},
                       {172, "0"}, {173, "0"}, {174, "0"}, {177, "2"}, {100, "AcDbBlockLinearParameter"},
                       {305, "Distance"}, {306, "Desc"}, {140, "4"}, {307, ""}, {96, "1"}, {141, "0.5"}, {142, "8"},
                       {143, "0.5"}, {175, "2"}, {144, "1"}, {144, "2"}})},
        {"BLOCKSTRETCHACTION",
         stretch_action_bits,
         with_element({{100, "AcDbBlockAction"}, {1010, "1"}, {1020, "1"}, {1030, "0"}, {71, "1"}, {330, "3B"},
                       {70, "2"}, {91, "5"}, {91, "6"}, {100, "AcDbBlockStretchAction"}, {92, "2"}, {301, "Xd"},
                       {93, "3"}, {302, "Yd"}, {72, "2"}, {1011, "0"}, {1021, "0"}, {1011, "4"}, {1021, "3"},
                       {73, "1"}, {331, "3C"}, {74, "2"}, {94, "8"}, {94, "9"}, {75, "1"}, {95, "17"}, {76, "1"},
                       {94, "10"}, {140, "0.25"}, {141, "0.75"}, {280, "1"}})},
        {"ACSH_BOX_CLASS", history_box_bits, history_box_groups()},
    };
    for (const FormsCase& c : cases) {
        // Names the case in failures, including those raised inside the from_dxf and from_dwg
        // helpers.
        SCOPED_TRACE(c.name);
        testing::StreamBody b(DxfVersion::AC1018);
        // The bits must be written before from_dwg takes a reader on the body.
        c.bits(b.w);
        EXPECT_EQ(from_dxf(c.name, c.groups), from_dwg(c.name, b));
    }
}

TEST(DynamicBlockFormats, HistoryBodiesFromDxfDecodeAsFromDwg) {
    const auto ray = std::make_shared<const EntityType>(Ray::make({1, 2, 3}, {0, 3, 4}));
    const EncodedEmbeddedEntity e = encode_embedded_entity(ray, DwgVersion::AC24, DxfVersion::AC1027);
    std::string hex;
    // Two digits per byte keep leading zeros, so a byte of 10 becomes "0A" and the pairs stay
    // aligned.
    for (std::uint8_t byte : e.bytes) hex += fmt::format("{:02X}", byte);

    CadDocument doc;
    // The same version the ray was encoded for above.
    doc.version = DxfVersion::AC1027;
    // The bit length travels in its own group because the hex text can only express whole bytes.
    // As in the expression groups, the two 90s differ by position: 1 first, then the length.
    DynamicBlockObject revolve = object_from_dxf("ACSH_REVOLVE_CLASS", {{5, "2A"},
                                                                        {100, "AcDbShRevolve"},
                                                                        {90, "1"},
                                                                        {90, std::to_string(e.bit_length)},
                                                                        {92, std::to_string(e.type_code)},
                                                                        {310, hex}});
    // The key repeats the handle given in group 5.
    doc.objects.insert_or_assign(Handle(0x2A), ObjectType(std::move(revolve)));
    decode_history_bodies(doc);
    // Looks the object up anew on each call and returns a copy, so the result of the first pass
    // stays unchanged for comparison with the second.
    auto entity_of = [&doc] {
        const auto& op = std::get<SolidHistoryOperation>(
            doc.get_object(Handle(0x2A))->get_if<DynamicBlockObject>()->value.get().payload);
        return std::get<SolidHistoryRevolve>(op.payload).entity;
    };
    const std::optional<SolidHistoryEntity> decoded = entity_of();
    // Stops the test here if nothing was decoded, before the optional is dereferenced below.
    ASSERT_TRUE(decoded.has_value());
    SolidHistoryEntity expected;
    expected.type_code = e.type_code;
    expected.entity = ray;
    EXPECT_EQ(*decoded, expected);
    // Runs on a revolve whose entity is already decoded, which must be left as it is.
    decode_history_bodies(doc);
    EXPECT_EQ(entity_of(), decoded) << "a second pass changes nothing";
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::dynamic_block
