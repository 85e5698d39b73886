// Object context data, data objects, fields and field lists, underlay
// definitions, geographic data and proxy objects: what their readers take,
// and that each writes back and reads again unchanged.

#include <algorithm>

#include <gtest/gtest.h>

#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "plotwerk/io/dxf/reader/tests/record_fixture.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"
#include "plotwerk/io/dxf/writer/tests/sample_drawings.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::testing;
namespace sp = plotwerk::objects::semantic_property;

using fixtures::read_record;

// Looks an object up by its handle. A missing one is reported and replaced by a default object, so
// a caller's get_if and null check can go on without a crash. The reference leads into the
// document, which has to outlive it.
const ObjectType& object_at(const CadDocument& doc, std::uint64_t h) {
    const ObjectType* o = doc.get_object(Handle(h));
    EXPECT_NE(o, nullptr) << std::hex << h;
    // Static, because a reference to it is returned.
    static const ObjectType none;
    return o ? *o : none;
}

// Reads the pairs as one OBJECTS section. On failure the test is marked as failed and an empty
// document comes back, so the lookups that follow fail as well instead of touching a missing
// result.
CadDocument read_objects_ok(const Pairs& objects) {
    auto o = read_pairs(section("OBJECTS", objects));
    // The error text is evaluated just when the check fails, so error() is not called on a result
    // that holds a document.
    EXPECT_TRUE(o.has_value()) << o.error().to_string();
    return o ? std::move(o->document) : CadDocument{};
}

TEST(ContextDataReader, CommonValuesAndScaleLinks) {
    const CadDocument doc = read_objects_ok({
        // The default flag, the scale, a reactor that is not the owner and
        // a second 5 that is not the handle.
        {0, "ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS"}, {5, "2A"}, {102, "{ACAD_REACTORS"}, {330, "B"},
        {102, "}"}, {330, "C"}, {5, "99"}, {100, "AcDbObjectContextData"}, {70, "4"}, {290, "1"},
        {100, "AcDbAnnotScaleObjectContextData"}, {340, "A"},
        // No scale: no link.
        {0, "ACDB_TEXTOBJECTCONTEXTDATA_CLASS"}, {5, "2B"}, {330, "C"}, {100, "AcDbObjectContextData"},
        {70, "4"}, {290, "0"},
        // A hatch at one scale.
        {0, "ACDB_HATCHSCALECONTEXTDATA_CLASS"}, {5, "2C"}, {330, "C"}, {100, "AcDbObjectContextData"},
        {70, "4"}, {290, "0"}, {100, "AcDbAnnotScaleObjectContextData"}, {340, "D"},
        {100, "AcDbHatchObjectContextData"}, {78, "0"}, {40, "2.5"}, {10, "1"}, {20, "2"}, {30, "3"},
        {90, "1"}, {90, "1"}, {290, "1"},
    });
    // Found under 2A although a second 5 with 99 follows: the first 5 is the handle.
    const ObjectContextData* scale = object_at(doc, 0x2A).get_if<ObjectContextData>();
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->class_name, "ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS");
    EXPECT_TRUE(scale->is_default);
    EXPECT_EQ(scale->scale_handle, Handle(0xA));
    // The 330 inside the reactor group is a reactor; the one after the group's closing brace is
    // the owner. Taking the first 330 without looking at the group would give B.
    EXPECT_EQ(scale->owner_handle, Handle(0xC));
    EXPECT_EQ(scale->reactors, std::vector<Handle>{Handle(0xB)});
    // The link runs from the context object to its scale and is kept in the document beside the
    // objects, so both places have to agree.
    EXPECT_EQ(doc.context_data_links.at(Handle(0x2A)), Handle(0xA));

    const ObjectContextData* text = object_at(doc, 0x2B).get_if<ObjectContextData>();
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->is_default);
    EXPECT_TRUE(text->scale_handle.is_null());
    // The scale handle is null here, and a link to nothing must not be entered.
    EXPECT_FALSE(doc.context_data_links.contains(Handle(0x2B)));

    const ObjectContextData* hatch = object_at(doc, 0x2C).get_if<ObjectContextData>();
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->class_name, "ACDB_HATCHSCALECONTEXTDATA_CLASS");
    // The link depends on the 340 and not on the default flag, which is 0 for this hatch.
    EXPECT_EQ(doc.context_data_links.at(Handle(0x2C)), Handle(0xD));
    // Its pattern and loops come from the hatch subclass; other contexts have none.
    ASSERT_TRUE(hatch->hatch.has_value());
    // The 78 gives a count of zero pattern lines, so the 40 after it is the hatch's own value and
    // not part of a line.
    EXPECT_TRUE(hatch->hatch->pattern_lines.empty());
    EXPECT_DOUBLE_EQ(hatch->hatch->first_real, 2.5);
    EXPECT_EQ(hatch->hatch->first_point, (Vector3{1, 2, 3}));
    // The first 90 is the number of loops and the second the flags of that one loop. The 290 of 1
    // then says that no path data follows.
    ASSERT_EQ(hatch->hatch->loops.size(), 1u);
    EXPECT_EQ(hatch->hatch->loops[0].flags, 1);
    EXPECT_TRUE(hatch->hatch->loops[0].no_path);
    EXPECT_FALSE(text->hatch.has_value());
    // A context of another class gives no value at all, which differs from a multileader context
    // with default values.
    EXPECT_FALSE(multileader_context_of(*text).has_value());
}

// Builds a multileader context record with handle, owner and scale filled in and the given blocks
// appended as they are. Owner and scale are both 1F.
Pairs multileader_context_object(std::string_view handle, const std::vector<Pairs>& blocks) {
    Pairs out{{0, "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS"}, {5, std::string(handle)}, {330, "1F"},
              {100, "AcDbObjectContextData"}, {70, "4"}, {290, "1"}, {100, "AcDbAnnotScaleObjectContextData"},
              {340, "1F"}, {100, "AcDbMLeaderObjectContextData"}};
    for (const Pairs& b : blocks) out.insert(out.end(), b.begin(), b.end());
    return out;
}

TEST(ContextDataReader, MultileaderContextsFromOurWrittenBlocks) {
    const MultiLeaderAnnotContext context = io::dxf::writer::testing::sample_multileader_context();
    // The input comes from the writer's own block, so reader and writer are checked against each
    // other and a change of layout has to be made on both sides.
    const Pairs block = io::dxf::writer::testing::multileader_context_block(context);
    // An empty block would turn the first object into the one without a block, so the test stops
    // here.
    ASSERT_FALSE(block.empty());
    const CadDocument doc = read_objects_ok(concat({
        multileader_context_object("2A", {block}),
        // A second block adds its leaders to those of the first.
        multileader_context_object("2B", {block, block}),
        // Without a block the context keeps its defaults.
        multileader_context_object("2C", {}),
    }));
    const ObjectContextData* one = object_at(doc, 0x2A).get_if<ObjectContextData>();
    ASSERT_NE(one, nullptr);
    // The whole context is compared, so a field that the writer puts out and the reader skips
    // shows up here.
    EXPECT_EQ(multileader_context_of(*one), std::optional(context));
    EXPECT_EQ(one->scale_handle, Handle(0x1F));
    EXPECT_EQ(doc.context_data_links.at(Handle(0x2A)), Handle(0x1F));
    const ObjectContextData* two = object_at(doc, 0x2B).get_if<ObjectContextData>();
    ASSERT_NE(two, nullptr);
    MultiLeaderAnnotContext doubled = context;
    // Expected result for two blocks: single values are written over with the same values, while
    // the lists grow. The column sizes appear twice and one more leader root is added.
    doubled.column_sizes.insert(doubled.column_sizes.end(), context.column_sizes.begin(), context.column_sizes.end());
    doubled.leader_roots.push_back(context.leader_roots[0]);
    EXPECT_EQ(multileader_context_of(*two), std::optional(doubled));
    const ObjectContextData* none = object_at(doc, 0x2C).get_if<ObjectContextData>();
    ASSERT_NE(none, nullptr);
    // The class decides that there is a context; without a block it is present with its defaults
    // and not absent.
    EXPECT_EQ(multileader_context_of(*none), std::optional(MultiLeaderAnnotContext{}));

    // Written back from the groups, the contexts read again as they were.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        using io::dxf::writer::DxfWriter;
        auto bytes = DxfWriter{doc, static_cast<std::uint8_t>(DxfVersion::AC1027), binary}.write_to_vec();
        ASSERT_TRUE(bytes.has_value()) << bytes.error().to_string();
        // The string is built from the iterator range, so zero bytes in the binary form do not cut
        // it short.
        auto back = read_dxf(std::string(bytes->begin(), bytes->end()));
        ASSERT_TRUE(back.has_value()) << back.error().to_string();
        // The binary form gives the kept numbers back in its own spelling.
        if (!binary) {
            // Covers the three objects 2A, 2B and 2C, comparing all that was kept including the
            // group texts.
            for (std::uint64_t h = 0x2A; h <= 0x2C; ++h) EXPECT_EQ(object_at(back->document, h), object_at(doc, h)) << h;
        }
        const ObjectContextData* read_again = object_at(back->document, 0x2A).get_if<ObjectContextData>();
        ASSERT_NE(read_again, nullptr);
        // Compares the decoded values, which works for both forms because a number's spelling no
        // longer matters here.
        EXPECT_EQ(multileader_context_of(*read_again), std::optional(context));
        auto again = DxfWriter{back->document, static_cast<std::uint8_t>(DxfVersion::AC1027), binary}.write_to_vec();
        ASSERT_TRUE(again.has_value()) << again.error().to_string();
        // Writing what was read back gives the same bytes, so nothing drifts from one save to the
        // next.
        EXPECT_EQ(*again, *bytes);
    }
}

// Each of these record names maps to a kind number, and the groups behind the common header are
// kept as text for writing back.
TEST(DataObjectReader, KindCommonGroupsAndKeptGroups) {
    const CadDocument doc = read_objects_ok({
        {0, "PARTIAL_VIEWING_FILTER"}, {5, "30"}, {102, "{ACAD_REACTORS"}, {330, "A"}, {102, "}"}, {330, "B"},
        {100, "AcDbFilter"},
        {0, "LAYER_INDEX"}, {5, "31"}, {330, "B"}, {100, "AcDbIndex"}, {40, "2455000.5"},
        {100, "AcDbLayerIndex"}, {90, "1"}, {8, "0"}, {360, "1F"}, {90, "4"},
        {0, "DUMMY"}, {5, "32"}, {330, "B"},
    });
    const DataObject* filter = object_at(doc, 0x30).get_if<DataObject>();
    ASSERT_NE(filter, nullptr);
    // The record name is turned into this number on reading, and dxf_name turns it back below; the
    // two mappings have to stay in step.
    EXPECT_EQ(filter->kind, 11);
    EXPECT_EQ(filter->owner_handle, Handle(0xB));
    EXPECT_EQ(filter->reactors, std::vector<Handle>{Handle(0xA)});
    EXPECT_EQ(object_at(doc, 0x30).dxf_name(), "PARTIAL_VIEWING_FILTER");
    const DataObject* index = object_at(doc, 0x31).get_if<DataObject>();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->kind, 8);
    // Handle and owner are taken out, and the rest is kept in order with repeated codes. The 40
    // stays the text "2455000.5", so no digits are lost by converting it.
    EXPECT_EQ(index->data.pairs, (PreservedPairs{{100, "AcDbIndex"}, {40, "2455000.5"}, {100, "AcDbLayerIndex"},
                                                 {90, "1"}, {8, "0"}, {360, "1F"}, {90, "4"}}));
    const DataObject* dummy = object_at(doc, 0x32).get_if<DataObject>();
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->kind, 5);
    // A record with just a handle and an owner is still an object, with an empty group list.
    EXPECT_TRUE(dummy->data.pairs.empty());
}

TEST(FieldReader, CodeListsAndFieldDefinitions) {
    // Both counted lists are followed by more than a plain reader may expect: 360 has two entries
    // for a count of 3, and 331 has two for a count of 1. The 97 also has a plus sign.
    const Pairs field = {{5, "40"}, {102, "{ACAD_REACTORS"}, {330, "0"}, {330, "A"}, {102, "}"}, {330, "B"},
                         {100, "AcDbField"}, {1, "_text"}, {2, "part1"}, {3, "part2"}, {4, "fmt"},
                         {90, "3"}, {360, "50"}, {360, "51"}, {97, "+1"}, {331, "60"}, {331, "61"},
                         {91, "0"}, {300, " kept "}, {1001, "APP"}, {1000, "x"}};
    // The code and the two lists have the same layout in both versions, so one input must give one
    // result.
    for (DxfVersion version : {DxfVersion::AC1018, DxfVersion::AC1021}) {
        SCOPED_TRACE(static_cast<int>(version));
        const Field f = read_record(field, [&](DxfStreamReader& s) { return read_field_object(s, version); });
        EXPECT_EQ(f.handle, Handle(0x40));
        // The owner is the first 330 outside the groups; the reactor group
        // before it gives the reactors.
        EXPECT_EQ(f.owner_handle, Handle(0xB));
        EXPECT_EQ(f.reactors, std::vector<Handle>{Handle(0xA)});
        EXPECT_EQ(f.evaluator_id, "_text");
        // The 2 starts the code and the 3 continues it; the parts are joined with nothing between
        // them.
        EXPECT_EQ(f.field_code, "part1part2");
        // Two children directly after the count; one object of the two.
        EXPECT_EQ(f.child_fields, (std::vector<Handle>{Handle(0x50), Handle(0x51)}));
        // The count "+1" is read as 1, which leaves the second 331 out of the list although it
        // follows directly. The child list shows the other limit: it ends when the 360s do, below
        // its count of 3.
        EXPECT_EQ(f.objects, std::vector<Handle>{Handle(0x60)});
        // Everything but the handle and the owner is kept, extended data
        // included, as read.
        EXPECT_EQ(f.data.pairs.size(), field.size() - 2);
        EXPECT_EQ(f.data.pairs.back(), (std::pair<std::int32_t, std::string>{1000, "x"}));
    }
    // Without a 1 nothing further is read.
    const Field bare = read_record({{5, "41"}, {90, "1"}, {360, "50"}},
                                   [](DxfStreamReader& s) { return read_field_object(s, DxfVersion::AC1018); });
    // The record has a count and a child handle, but no evaluator, so the list stays empty.
    EXPECT_TRUE(bare.child_fields.empty());

    // The second of two fields with one handle takes a new one, in the
    // objects and in the field definitions; the extended data stays with
    // the field.
    const CadDocument doc = read_objects_ok(
        {{0, "FIELD"}, {5, "40"}, {330, "B"}, {1, "first"}, {0, "ACDBFIELD"}, {5, "40"}, {330, "B"}, {1, "second"},
         {2, "code"}, {90, "0"}, {97, "1"}, {331, "60"}, {1001, "APP"}, {1000, "x"}});
    const Field* f = object_at(doc, 0x40).get_if<Field>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->evaluator_id, "first");
    const Field* second = nullptr;
    // The new handle isn't known in advance, so the second field is found by its evaluator.
    for (const auto& [h, o] : doc.objects)
        if (const Field* x = o.get_if<Field>(); x && x->evaluator_id == "second") second = x;
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->handle, Handle(0x40));
    // The definitions are filed under the handle given in the end. Filing them before the clash is
    // settled would let the second field overwrite the first.
    const FieldDef* def = doc.field_defs.find(second->handle);
    ASSERT_NE(def, nullptr);
    // The definition repeats the field's evaluator, code, objects, handle and owner, so its handle
    // has to be the new one too.
    EXPECT_EQ(*def, (FieldDef{"second", "code", {Handle(0x60)}, second->handle, Handle(0xB)}));
    EXPECT_EQ(doc.field_defs.find(Handle(0x40))->evaluator_id, "first");
    // The extended data belongs to the second field; stored under 40 it would be attached to the
    // first.
    EXPECT_FALSE(doc.object_xdata.contains(Handle(0x40)));
}

TEST(FieldReader, FlagsValuesAndDataSetByPosition) {
    // Common start of the records below. The evaluator and the code are needed, as reading stops
    // early without a 1.
    const Pairs head = {{5, "40"}, {330, "B"}, {100, "AcDbField"}, {1, "_text"}, {2, "code"}};
    // Sets the raw type and the type derived from it together, since the comparison covers both.
    const auto value = [](std::int32_t raw) {
        CellValue v;
        v.raw_data_type = raw;
        v.value_type = cell_value_type_from(static_cast<std::uint32_t>(raw));
        return v;
    };
    FieldValues before;
    before.format_text = "fmt";
    // The five options come from 91, 92, 94, 95 and 96 in that order. Their values 1, 2, 2, 1 and
    // 3 are those of the flags list below.
    before.evaluation_options = 1;
    before.filing_options = 2;
    before.state = 2;
    before.evaluation_status = 1;
    before.error_code = 3;
    // Type 4 is text and is read from the 1; the other types used here take their value from other
    // codes.
    before.value = value(4);
    before.value.text = "hello";
    before.data_set = {{"k1", value(2)}, {"k2", value(1)}};
    // Type 2 is a real and comes from the 140, while type 1 is an integer and comes from the 91.
    // That is the same 91 that holds the evaluation options earlier, so position and not code
    // alone gives the meaning.
    before.data_set[0].second.number = 1.5;
    before.data_set[1].second.number = 7;
    before.format_string = "%tc1";
    // Read from the 98, and here equal to the four characters of "%tc1".
    before.format_string_length = 4;

    FieldValues modern;
    modern.error_message = "err";
    // Type 32 is a point: the 92 gives the size of 24, three doubles of 8 bytes, and 11, 21 and 31
    // the coordinates.
    modern.value = value(32);
    modern.value.size = 24;
    modern.value.point = Vector3{1, 2, 3};
    modern.value.raw_unit_type = 1;
    modern.value.unit_type = 1;
    // Taken from a 300, the code that also carried the error message a few pairs earlier; the
    // reader tells them apart by position.
    modern.value.format = "%lu2";
    modern.value.formatted_text = "(1,2,3)";
    modern.data_set = {{"key", value(2)}};
    CellValue& locked = modern.data_set[0].second;  // bit 0 of its flags: no data read
    // From the 93 inside the value. The same code counts the data set's items outside it, so the
    // 93 pairs around "key" mean first one item and then flags of 1.
    locked.format_flags = 1;
    locked.formatted_text = "locked";
    modern.format_string = "fmtstr";

    FieldValues cached;
    cached.value = value(64);
    // Type 64 is a handle, read from a 330 within the value. The reader must not take it for an
    // owner.
    cached.value.object_handle = Handle(0x2A);
    // The input has a 302 with "skipped" for this unit type, and the expected formatted text stays
    // empty.
    cached.value.raw_unit_type = 12;  // its formatted text is passed over

    FieldValues short_set;
    // The count is 3 but the data ends after one item, so two blank entries fill the set up to its
    // stated size.
    short_set.data_set = {{"only", value(4)}, {"", CellValue{}}, {"", CellValue{}}};
    short_set.data_set[0].second.text = "v";

    // Starts with the two empty lists, 90 and 97, because the flags are looked for after them.
    const Pairs flags = {{90, "0"}, {97, "0"}, {91, "1"}, {92, "2"}, {94, "2"}, {95, "1"}, {96, "3"}};
    const Pairs no_flags = {{90, "0"}, {97, "0"}, {91, "0"}, {92, "0"}, {94, "0"}, {95, "0"}, {96, "0"}};
    struct Case {
        const char* name;
        DxfVersion version;
        Pairs body;
        FieldValues expected;
    } cases[] = {
        {"direct value before AC1021", DxfVersion::AC1018,
         concat({{{4, "fmt"}}, flags,
                 {{300, ""}, {90, "4"}, {1, "hello"}, {93, "2"}, {6, "k1"}, {90, "2"}, {140, "1.5"}, {6, "k2"},
                  {90, "1"}, {91, "7"}, {301, "%tc1"}, {98, "4"}}}),
         before},
        {"flags, unit and format from AC1021", DxfVersion::AC1021,
         concat({no_flags,
                 {{300, "err"}, {93, "0"}, {90, "32"}, {92, "24"}, {11, "1"}, {21, "2"}, {31, "3"}, {94, "1"},
                  {300, "%lu2"}, {302, "(1,2,3)"}, {304, "ACVALUE_END"}, {93, "1"}, {6, "key"}, {93, "1"}, {90, "2"},
                  {94, "0"}, {300, ""}, {302, "locked"}, {304, "ACVALUE_END"}, {301, "fmtstr"}}}),
         modern},
        {"evaluated value after 7", DxfVersion::AC1021,
         concat({no_flags,
                 {{300, ""}, {7, "ACFD_FIELD_VALUE"}, {93, "0"}, {90, "64"}, {330, "2A"}, {94, "12"}, {300, ""},
                  {302, "skipped"}, {304, "ACVALUE_END"}}}),
         cached},
        {"data set longer than its items", DxfVersion::AC1018,
         concat({no_flags, {{300, ""}, {93, "3"}, {6, "only"}, {90, "4"}, {1, "v"}}}), short_set},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The version is needed to tell the layouts apart: from AC1021 on a value has its own
        // flags, unit, format and an end mark, before that just a type and its data.
        const Field f = read_record(concat({head, c.body}),
                                    [&](DxfStreamReader& s) { return read_field_object(s, c.version); });
        EXPECT_EQ(f.field_code, "code");
        // The field keeps its groups and they are decoded here, so this call has to name the
        // version the field was read with.
        EXPECT_EQ(field_values_of(f, c.version), c.expected);
    }
    // Without the 91 to 96 flags nothing after them is read.
    const Field bare = read_record(concat({head, {{90, "0"}, {97, "0"}, {91, "5"}, {300, "x"}}}),
                                   [](DxfStreamReader& s) { return read_field_object(s, DxfVersion::AC1018); });
    // The 91 is taken, then the missing 92 ends the reading. The 300 is not used as an error
    // message, and all else keeps its defaults.
    EXPECT_EQ(field_values_of(bare, DxfVersion::AC1018), FieldValues{.evaluation_options = 5});
}

// The first 330 with a handle other than 0 is the owner and the later ones are fields, as many as
// the 90 allows.
TEST(FieldListReader, CountsOwnerAndFlag) {
    struct Case {
        Pairs pairs;
        Handle owner;
        std::vector<Handle> fields;
        std::uint8_t flag;
    };
    // In the first row A is the owner, and the count of 2 takes B and C and leaves D. Without a
    // count, or with -3, no field is taken; +3 with one handle left gives that one. A 290 that is
    // no number or is empty counts as 0.
    const Case cases[] = {
        {{{330, "A"}, {90, "2"}, {330, "B"}, {330, "C"}, {330, "D"}}, Handle(0xA), {Handle(0xB), Handle(0xC)}, 0},
        {{{330, "A"}, {330, "B"}}, Handle(0xA), {}, 0},
        {{{90, "+3"}, {330, "A"}, {330, "B"}, {290, "1"}}, Handle(0xA), {Handle(0xB)}, 1},
        {{{90, "-3"}, {330, "A"}, {330, "B"}, {290, "x"}}, Handle(0xA), {}, 0},
        // A first owner that gives 0 leaves room for the next one.
        {{{90, "1"}, {330, "0"}, {330, "A"}, {330, "B"}, {290, ""}}, Handle(0xA), {Handle(0xB)}, 0},
    };
    for (const Case& c : cases) {
        const FieldList l = read_record(c.pairs, [](DxfStreamReader& s) { return read_field_list(s); });
        EXPECT_EQ(l.owner_handle, c.owner);
        EXPECT_EQ(l.fields, c.fields);
        EXPECT_EQ(l.flag, c.flag);
    }
    // A hostile count is capped at 20000 entries.
    Pairs many = {{90, "999999"}, {330, "A"}};
    for (int i = 0; i < 20005; ++i) many.push_back({330, "B"});
    // There are 20005 handles after the owner and the count allows them all, so it is the cap that
    // ends the list at 20000.
    EXPECT_EQ(read_record(many, [](DxfStreamReader& s) { return read_field_list(s); }).fields.size(), 20000u);
}

// The record name gives the kind, and the extended data under the application ACAD tells whether
// the file is to be loaded.
TEST(UnderlayDefinitionReader, KindReactorsAndNoLoad) {
    const CadDocument doc = read_objects_ok({
        {0, "PDFDEFINITION"}, {5, "50"}, {102, "{ACAD_REACTORS"}, {330, "A"}, {102, "}"}, {330, "B"},
        {100, "AcDbUnderlayDefinition"}, {1, "plan.pdf"}, {2, "1"}, {1001, "ACAD"}, {1000, "NoLoad"},
        {0, "DGNDEFINITION"}, {5, "51"}, {330, "B"}, {1, "site.dgn"}, {2, "Default"}, {1001, "ACAD"},
        {1000, "noload2"},
        {0, "DWFDEFINITION"}, {5, "52"}, {1001, "OTHER"}, {1000, "NOLOAD"},
    });
    const UnderlayDefinition* pdf = object_at(doc, 0x50).get_if<UnderlayDefinition>();
    ASSERT_NE(pdf, nullptr);
    // PDF is 0, DWF 1 and DGN 2, as the checks below show. The numbers do not follow the order of
    // the records here.
    EXPECT_EQ(pdf->kind, 0);
    EXPECT_EQ(pdf->reactors, std::vector<Handle>{Handle(0xA)});
    EXPECT_EQ(pdf->file_path, "plan.pdf");
    EXPECT_EQ(pdf->item_name, "1");
    // The text is compared without regard to case, since the record has "NoLoad".
    EXPECT_TRUE(pdf->not_loaded);
    const UnderlayDefinition* dgn = object_at(doc, 0x51).get_if<UnderlayDefinition>();
    ASSERT_NE(dgn, nullptr);
    EXPECT_EQ(dgn->kind, 2);
    EXPECT_TRUE(dgn->reactors.empty());
    // "noload2" starts with the right word but is not equal to it, so a prefix is not enough.
    EXPECT_FALSE(dgn->not_loaded);
    const UnderlayDefinition* dwf = object_at(doc, 0x52).get_if<UnderlayDefinition>();
    ASSERT_NE(dwf, nullptr);
    EXPECT_EQ(dwf->kind, 1);
    // The word fits, but it stands under the application OTHER and says nothing about loading.
    EXPECT_FALSE(dwf->not_loaded);
}

TEST(GeoDataReader, OwnerHostBlockAndCommonGroups) {
    const GeoData g = read_record({{5, "60"}, {102, "{ACAD_REACTORS"}, {330, "A"}, {102, "}"},
                                   {102, "{ACAD_XDICTIONARY"}, {360, "E"}, {102, "}"}, {330, "B"},
                                   {100, "AcDbGeoData"}, {90, "3"}, {330, "C"}, {70, "2"}, {301, "cs"}},
                                  [](DxfStreamReader& s) { return read_geodata(s); });
    EXPECT_EQ(g.handle, Handle(0x60));
    // The 330 in the reactor group is passed by, the next one is the owner, and the one after the
    // subclass marker is the host block.
    EXPECT_EQ(g.owner_handle, Handle(0xB));
    EXPECT_EQ(g.host_block, Handle(0xC));
    EXPECT_EQ(g.reactors, std::vector<Handle>{Handle(0xA)});
    // The 360 is taken because of the group it is in, not because of its code.
    EXPECT_EQ(g.xdictionary_handle, Handle(0xE));
    // The geographic values themselves are kept as groups next to the fields read out above.
    EXPECT_FALSE(g.data.pairs.empty());
}

TEST(ProxyObjectReader, ReferencesPayloadAndEnvelope) {
    const CadDocument doc = read_objects_ok({
        {0, "ACAD_PROXY_OBJECT"}, {5, "70"}, {330, "B"}, {100, "AcDbProxyObject"}, {90, "499"}, {91, "500"},
        {95, "131073"}, {70, "0"}, {93, "16"}, {96, "16"}, {310, "01020304"}, {330, "E1"}, {340, "F1"},
        {330, "0"}, {94, "0"},
    });
    const ProxyObject* p = object_at(doc, 0x70).get_if<ProxyObject>();
    ASSERT_NE(p, nullptr);
    // The 330 before the subclass marker is the owner, so it must not appear among the references
    // below.
    EXPECT_EQ(p->owner_handle, Handle(0xB));
    // The hex text gives four bytes, two digits for each, and all are kept although the 93 says
    // 16.
    EXPECT_EQ(p->data.payload, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // The group code gives the kind: 330 is a soft pointer and 340 a hard one. The null handle
    // stays in the list, so later references keep their places.
    EXPECT_EQ(p->references,
              (std::vector<ProxyObjectReference>{{Handle(0xE1), ReferenceKind::SoftPointer},
                                                 {Handle(0xF1), ReferenceKind::HardPointer},
                                                 {Handle(0), ReferenceKind::SoftPointer}}));

    // A payload that holds the library's envelope is the registered-class
    // object it carries.
    const sp::ProxyPayload inner = sp::ProxyPayload::from_data(std::vector<std::uint8_t>{9, 8}, 16, true);
    const std::vector<sp::SemanticProperty> props = {{"AcDbWall", std::int32_t{7}, 90}};
    const sp::ProxyPayload env = sp::encode_registered_class_envelope("WALL", "PtDbWall", props, inner);
    std::string hex;
    // Two digits with a leading zero for each byte; a 9 written as "9" would shift all the digits
    // after it.
    for (std::uint8_t b : env.data()) hex += fmt::format("{:02X}", b);
    const CadDocument wrapped = read_objects_ok({{0, "ACAD_PROXY_OBJECT"}, {5, "71"}, {330, "B"},
                                                 {100, "AcDbProxyObject"}, {90, "499"}, {91, "499"},
                                                 {93, std::to_string(env.bit_count)}, {310, hex}, {330, "C"}});
    const RegisteredClassObject* r = object_at(wrapped, 0x71).get_if<RegisteredClassObject>();
    // The proxy record became another object type while reading, so a lookup as ProxyObject would
    // find nothing here.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->data.class_name, "WALL");
    EXPECT_EQ(r->registered_class_name, "PtDbWall");
    EXPECT_EQ(r->properties, props);
    // The envelope has been taken off: the payload is the inner bytes, and class names and
    // properties have moved into fields.
    EXPECT_EQ(r->data.payload, (std::vector<std::uint8_t>{9, 8}));
    // The reference comes from the record around the envelope and is carried over to the unwrapped
    // object.
    EXPECT_EQ(r->references, (std::vector<ProxyObjectReference>{{Handle(0xC), ReferenceKind::SoftPointer}}));
    EXPECT_EQ(r->owner_handle, Handle(0xB));
}

// Every kind of these readers as read from a file: written (text and
// binary), each reads back equal, and a second write equals the first.
// (Reals are given as the binary form's shortest texts read them back.)
TEST(KeptObjectsRoundTrip, ReadWriteReadIsStable) {
    // One record for most of the readers tested above, each with a handle from 2A to 31. Their
    // references stay within these handles, 1F and 0.
    const Pairs objects = {
        {0, "ACDB_HATCHVIEWCONTEXTDATA_CLASS"}, {5, "2A"}, {102, "{ACAD_REACTORS"}, {330, "1F"}, {102, "}"},
        {330, "1F"}, {100, "AcDbObjectContextData"}, {70, "3"}, {290, "1"},
        {100, "AcDbAnnotScaleObjectContextData"}, {340, "1F"}, {100, "AcDbHatchObjectContextData"}, {78, "0"},
        {40, "1.5"}, {10, "1.25"}, {20, "2.5"}, {30, "0.5"}, {90, "0"}, {100, "AcDbHatchViewContextData"},
        {51, "90.5"},
        {0, "IDBUFFER"}, {5, "2B"}, {330, "1F"}, {100, "AcDbIdBuffer"}, {330, "2A"},
        {0, "DUMMY"}, {5, "2C"}, {330, "1F"},
        {0, "FIELD"}, {5, "2D"}, {330, "1F"}, {100, "AcDbField"}, {1, "_text"}, {2, "%<\\AcVar Date>%"},
        {90, "0"}, {97, "1"}, {331, "2A"}, {4, ""}, {91, "0"}, {92, "0"}, {94, "0"}, {95, "0"}, {96, "0"},
        {300, ""}, {93, "0"}, {7, "ACFD_FIELD_VALUE"}, {90, "0"}, {91, "0"}, {301, ""}, {98, "0"},
        {1001, "ACAD"}, {1000, "kept"},
        {0, "FIELDLIST"}, {5, "2E"}, {330, "1F"}, {100, "AcDbIdSet"}, {90, "1"}, {290, "1"}, {330, "2D"},
        {100, "AcDbFieldList"},
        {0, "PDFDEFINITION"}, {5, "2F"}, {102, "{ACAD_REACTORS"}, {330, "1F"}, {102, "}"}, {330, "0"},
        {100, "AcDbUnderlayDefinition"}, {1, "plan.pdf"}, {2, "1"}, {1001, "ACAD"}, {1000, "NOLOAD"},
        {0, "GEODATA"}, {5, "30"}, {330, "1F"}, {100, "AcDbGeoData"}, {90, "2"}, {330, "1F"}, {70, "2"},
        {10, "1.5"}, {20, "2.5"}, {30, "3.5"}, {301, "<xml/>"},
        {0, "ACAD_PROXY_OBJECT"}, {5, "31"}, {330, "1F"}, {100, "AcDbProxyObject"}, {90, "499"}, {91, "500"},
        {95, "0"}, {70, "0"}, {93, "16"}, {310, "ABCD"}, {340, "2A"}, {94, "0"},
    };
    const CadDocument first = read_objects_ok(objects);
    // Counts the eight records; at least, because a document may hold further objects of its own.
    ASSERT_GE(first.objects.size(), 8u);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        using io::dxf::writer::DxfWriter;
        auto bytes = DxfWriter{first, static_cast<std::uint8_t>(DxfVersion::AC1018), binary}.write_to_vec();
        ASSERT_TRUE(bytes.has_value()) << bytes.error().to_string();
        auto back = read_dxf(std::string(bytes->begin(), bytes->end()));
        ASSERT_TRUE(back.has_value()) << back.error().to_string();
        // 2A to 31 in hexadecimal, so eight objects. A record added to the list above needs this
        // limit raised too.
        for (std::uint64_t h = 0x2A; h <= 0x31; ++h) {
            SCOPED_TRACE(h);
            // A field is the exception: its kept groups may change layout on writing, so it is
            // compared value by value below.
            const Field* field = object_at(first, h).get_if<Field>();
            if (field == nullptr) {
                EXPECT_EQ(object_at(back->document, h), object_at(first, h));
                continue;
            }
            // A FIELD is written from its values in the layout of the version
            // written (binary files are at least AC1024), so its groups read
            // back in that layout; the values are the same.
            const Field* read = object_at(back->document, h).get_if<Field>();
            ASSERT_NE(read, nullptr);
            // The cast limits the comparison to the shared base part, leaving out the groups that
            // may differ.
            EXPECT_EQ(static_cast<const ObjectCommonFields&>(*read), static_cast<const ObjectCommonFields&>(*field));
            EXPECT_EQ(read->evaluator_id, field->evaluator_id);
            EXPECT_EQ(read->field_code, field->field_code);
            EXPECT_EQ(read->child_fields, field->child_fields);
            EXPECT_EQ(read->objects, field->objects);
            // Each side is decoded with the version its own groups are laid out in; one version
            // for both would misread a field whose layout changed.
            EXPECT_EQ(field_values_of(*read, field_groups_version(*read)),
                      field_values_of(*field, field_groups_version(*field)));
        }
        // The link is not part of the object, so the comparison in the loop does not cover it.
        EXPECT_EQ(back->document.context_data_links.at(Handle(0x2A)), Handle(0x1F));
        auto again = DxfWriter{back->document, static_cast<std::uint8_t>(DxfVersion::AC1018), binary}.write_to_vec();
        ASSERT_TRUE(again.has_value()) << again.error().to_string();
        // The first write may change a layout, but from then on the bytes stay the same.
        EXPECT_EQ(*again, *bytes);
    }
}

// A data object kept as its groups is written with its reactors and
// extension dictionary before its owner, as it was read.
TEST(KeptObjectsRoundTrip, DataObjectHeaderGroupsPrecedeTheOwner) {
    // This list is both the input and the expected output, so its order is the point of the test:
    // reactors, dictionary, owner and then the subclass.
    const Pairs record = {{0, "PARTIAL_VIEWING_FILTER"}, {5, "30"},  {102, "{ACAD_REACTORS"},
                          {330, "1F"},                   {102, "}"}, {102, "{ACAD_XDICTIONARY"},
                          {360, "1F"},                   {102, "}"}, {330, "1F"},
                          {100, "AcDbFilter"}};
    const CadDocument doc = read_objects_ok(record);
    auto bytes = io::dxf::writer::DxfWriter{doc, static_cast<std::uint8_t>(DxfVersion::AC1018), false}.write_to_vec();
    ASSERT_TRUE(bytes.has_value()) << bytes.error().to_string();
    using io::dxf::writer::testing::Pair;
    // Fully qualified, because the reader's fixtures have a read_pairs as well.
    const std::vector<Pair> written = io::dxf::writer::testing::read_pairs(*bytes);
    const auto at = std::find(written.begin(), written.end(), Pair{0, "PARTIAL_VIEWING_FILTER"});
    // Makes sure that enough pairs follow before they are indexed. It also stops the test if the
    // record wasn't found, as the distance is then 0.
    ASSERT_GE(written.end() - at, static_cast<std::ptrdiff_t>(record.size()));
    for (std::size_t i = 0; i < record.size(); ++i)
        EXPECT_EQ(at[static_cast<std::ptrdiff_t>(i)], (Pair{record[i].first, record[i].second})) << i;
}

// Kinds that reach the writer without groups (as read from DWG) are written
// from their fields and read back as what they were.
TEST(KeptObjectsRoundTrip, ObjectsWithoutGroupsAreWrittenFromTheirFields) {
    CadDocument doc;
    // Everything below is owned by the root dictionary, a handle the new document already has, so
    // no owner points to nothing.
    const Handle root = doc.header.named_objects_dictionary;
    // Handles come from the document itself, so they can't clash with those already in use.
    auto next = [&doc] { return *doc.allocate_handle(); };
    RegisteredClassObject r;
    r.handle = next();
    r.owner_handle = root;
    r.data.class_name = "WALL";
    r.registered_class_name = "PtDbWall";
    // An integer and a text property under one name, so both value types go through the envelope
    // and back.
    r.properties = {{"AcDbWall", std::int32_t{7}, 90}, {"AcDbWall", std::string("name"), 1}};
    r.data.payload = {1, 2, 3};
    r.references = {{root, ReferenceKind::SoftPointer}};
    ProxyObject p;
    p.handle = next();
    p.owner_handle = root;
    // Just the numeric groups are given here. The payload and the references are in their own
    // fields, and the writer has to merge them in.
    p.data.pairs = {{90, "499"}, {91, "501"}, {95, "0"}, {70, "0"}, {93, "16"}};
    // Two bytes, which fits the 16 in the 93 above.
    p.data.payload = {0xAB, 0xCD};
    p.references = {{root, ReferenceKind::HardPointer}};
    FieldList l;
    l.handle = next();
    l.owner_handle = root;
    l.fields = {root};
    UnderlayDefinition u;
    u.handle = next();
    // Kind 1 has to be written as DWFDEFINITION, the name the reader turns into 1.
    u.kind = 1;
    u.file_path = "model.dwf";
    // No extended data is set, so the writer has to produce the NOLOAD entry from this flag for it
    // to be read back.
    u.not_loaded = true;
    // The list holds copies, so r, p, l and u are still there to compare with after reading.
    for (const ObjectType& o : {ObjectType(r), ObjectType(p), ObjectType(l), ObjectType(u)})
        doc.objects.insert_or_assign(o.handle(), o);
    auto bytes = io::dxf::writer::DxfWriter{doc, static_cast<std::uint8_t>(DxfVersion::AC1018), false}.write_to_vec();
    ASSERT_TRUE(bytes.has_value()) << bytes.error().to_string();
    auto back = read_dxf(std::string(bytes->begin(), bytes->end()));
    ASSERT_TRUE(back.has_value()) << back.error().to_string();
    const CadDocument& d = back->document;
    // Written as a proxy record with an envelope and unwrapped again on reading, so it has to come
    // back as the same type with equal fields.
    EXPECT_EQ(object_at(d, r.handle.value), ObjectType(r));
    EXPECT_EQ(object_at(d, l.handle.value), ObjectType(l));
    EXPECT_EQ(object_at(d, u.handle.value), ObjectType(u));
    const ProxyObject* proxy = object_at(d, p.handle.value).get_if<ProxyObject>();
    ASSERT_NE(proxy, nullptr);
    // For the proxy the payload and references are compared and not the whole object, so this test
    // says nothing about its groups.
    EXPECT_EQ(proxy->data.payload, p.data.payload);
    EXPECT_EQ(proxy->references, p.references);
}

}  // namespace
