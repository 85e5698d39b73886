// DGN line-style definitions and components written as DWG records: each
// reads back through our decoder with its values, at every written
// version and across a write, a read and a write at another version.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/dgn_line_styles.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace ls = objects::dgn_linestyle;

// Makes a pattern in which only the option bits vary between callers. The five flags of the second
// stroke are the opposite of those of the first, so each flag is tried both set and clear, and the
// -1 checks that a sign survives.
ls::DgnLsStrokePattern pattern(std::uint8_t option_bits) {
    ls::DgnLsStrokePattern p;
    p.first_flag = true, p.first_number = 3, p.first_real = 1.5, p.second_real = 0.25, p.option_bits = option_bits;
    p.strokes = {{true, false, true, false, true, 0.5, 1, 2, 7, 8}, {false, true, false, true, false, 3, 0, 1, -1, 2}};
    return p;
}

// `kind` and `data` are passed separately and have to match: the callers pair 0 with a symbol, 1
// with a compound, 2 with a stroke pattern, 3 with a point and 4 with an internal component.
ls::DgnLsComponent component(const char* name, std::uint8_t kind, ls::DgnLsComponentData data) {
    ls::DgnLsComponent c;
    c.name = name, c.kind = kind, c.data = std::move(data), c.first_number = 11, c.first_real = 0.75;
    c.flag_byte = 1;
    // Gives the bytes 0xA0 to 0xAF, all different, so a byte out of place makes the comparison
    // fail.
    for (std::uint8_t i = 0; i < 16; ++i) c.guid[i] = static_cast<std::uint8_t>(0xA0 + i);
    return c;
}

// Pairs each value with its class name. `a` and `b` should be different handles, or references
// read in the wrong order would go unnoticed. The order matters too: the last test expects
// LSDEFINITION first and LSINTERNALCOMPONENT last.
std::vector<std::pair<const char*, ls::DgnLineStyleData>> cases(Handle a, Handle b) {
    ls::DgnLsDefinition definition;
    definition.name = "Rail", definition.first_number = 1, definition.second_number = 2;
    for (std::uint8_t i = 0; i < 16; ++i) definition.guid[i] = i;
    definition.first_flag = true, definition.first_real = 2.5, definition.second_real = 0.5;
    definition.third_number = 9, definition.third_flag = true, definition.fifth_flag = true;
    definition.reference = a;
    ls::DgnLsSymbolReference symbol{true, false, true, false, true, false, 1, 2, 3, 0.5, 1.5, 2.5, 4, b};
    return {
        {"LSDEFINITION", definition},
        {"LSSYMBOLCOMPONENT", component("Sym", 0, ls::DgnLsSymbol{1.25, 2, true, false, a})},
        {"LSCOMPOUNDCOMPONENT", component("Comp", 1, ls::DgnLsCompound{{{0.5, a}, {-1, b}}})},
        // No entries: nothing after the count.
        {"LSCOMPOUNDCOMPONENT", component("Empty", 1, ls::DgnLsCompound{})},
        {"LSSTROKEPATTERNCOMPONENT", component("Dash", 2, pattern(3))},
        {"LSPOINTCOMPONENT", component("Pt", 3, ls::DgnLsPoint{a, {symbol, symbol}})},
        // No point symbols: the stroke reference is still there.
        {"LSPOINTCOMPONENT", component("Bare", 3, ls::DgnLsPoint{b, {}})},
        {"LSINTERNALCOMPONENT", component("Int", 4, ls::DgnLsInternal{pattern(1), 5, 6, true, 7})},
    };
}

void add_classes(CadDocument& doc) {
    for (const char* n : {"LSDEFINITION", "LSSYMBOLCOMPONENT", "LSCOMPOUNDCOMPONENT", "LSSTROKEPATTERNCOMPONENT",
                          "LSPOINTCOMPONENT", "LSINTERNALCOMPONENT"})
        doc.classes.add_or_update(DxfClass::make(n, "AcDbLSTest"));
}

// Adds the cases in order and returns each handle with the value it should read back as.
std::vector<std::pair<Handle, ls::DgnLineStyleData>> add_cases(testing::WriterFixture& f) {
    std::vector<std::pair<Handle, ls::DgnLineStyleData>> out;
    for (auto& [name, value] : cases(f.walls, f.model_line)) {
        DgnLineStyleObject o;
        o.data.class_name = name;
        o.value = value;
        // The running count keeps the entry names apart where a class occurs twice: the two
        // compounds become LSCOMPOUNDCOMPONENT2 and LSCOMPOUNDCOMPONENT3.
        out.emplace_back(testing::add_test_object(f.doc, name + std::to_string(out.size()), ObjectType(o)), value);
    }
    return out;
}

class DgnLineStyleRecords : public ::testing::TestWithParam<DxfVersion> {};

// Decodes each record directly instead of building a whole drawing from the file, so a failure
// points at the encoding of that one record.
TEST_P(DgnLineStyleRecords, EveryKindReadsBackWithItsValues) {
    testing::WriterFixture f = testing::writer_fixture(GetParam());
    add_classes(f.doc);
    for (const auto& [h, value] : add_cases(f)) {
        const std::string name(f.doc.objects.find(h)->dxf_name());
        SCOPED_TRACE(name);
        testing::WrittenRecord w = testing::written_record(f.doc, h);
        DwgMergedReader& r = w.record.reader;
        // The common data stands before the body and moves the same reader forward, so it has to
        // be read first even for a test interested in the body alone.
        const NonEntityCommonData common = read_common_non_entity_data(w.reader, r, w.record.type_code);
        EXPECT_EQ(common.owner, f.doc.objects.find(h)->owner_handle());
        const auto back = object_reader::dgn_linestyle::read_dgn_line_style_data(r, name);
        // Checked apart from the value, since a decoder may return values although the reader ran
        // into an error on the way.
        EXPECT_TRUE(r.check_error());
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == value);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, DgnLineStyleRecords, testing::kWrittenVersions, testing::version_name);

// Read from a DWG file they are line-style objects with their values and
// groups; written at another version they read back the same. Without
// its class, one is not written.
TEST(DgnLineStyleRecordsDrawing, KeepTheirValuesAcrossVersions) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1018);
    add_classes(f.doc);
    const auto written = add_cases(f);
    const CadDocument first = testing::read_drawing(dwg_writer::write_to_vec(f.doc).value());
    // A copy is moved to the other version so that `first` stays as read; the loop below checks
    // both drawings against the values originally put in, not against each other.
    CadDocument copy = first;
    copy.version = DxfVersion::AC1027;
    const CadDocument back = testing::read_drawing(dwg_writer::write_to_vec(copy).value());
    for (const auto& [h, value] : written)
        for (const CadDocument* doc : {&first, &back}) {
            const ObjectType* o = doc->objects.find(h);
            const DgnLineStyleObject* read = o ? o->get_if<DgnLineStyleObject>() : nullptr;
            ASSERT_TRUE(read && read->value) << h.to_string();
            EXPECT_FALSE(read->data.pairs.empty());
            EXPECT_TRUE(*read->value == value) << h.to_string();
        }

    // Only the class of the last case is put back, so the first object has no class and the last
    // one does. A new writer is created for each question, after the classes have changed.
    f.doc.classes = {};
    f.doc.classes.add_or_update(DxfClass::make("LSINTERNALCOMPONENT", "AcDbLSTest"));
    EXPECT_FALSE(DwgObjectWriter::create(f.doc).value().is_writable_object(written.front().first));
    EXPECT_TRUE(DwgObjectWriter::create(f.doc).value().is_writable_object(written.back().first));
}

}  // namespace
}  // namespace plotwerk::io::dwg
