/*
 * Feeds hand-made code and value pairs to the readers of extended data and of 102 groups, and
 * checks both what they return and where they leave the stream. The second check matters because
 * the readers share one stream with their caller: the pair that ends a run must come back as
 * pending or still be there to read next. Most tests call one reader on a small pair stream. The
 * last sends a whole file, in text and binary form, through the full read to show the groups
 * working together on one entity.
 */
#include <gtest/gtest.h>

#include "plotwerk/io/dxf/reader/group_readers.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::fixtures;
using K = XDataValue::Kind;

// Expected records are compared whole, so the order of the values counts as well as their kinds.
ExtendedDataRecord record(std::string app, std::vector<XDataValue> values) {
    ExtendedDataRecord r(std::move(app));
    r.values = std::move(values);
    return r;
}

// Values that do not parse, points that lack a coordinate and values before the first 1001 are
// left out without failing the run; the values after them are still read.
TEST(ExtendedDataReader, RunsByCode) {
    struct Case {
        const char* name;
        Pairs pairs;
        std::vector<ExtendedDataRecord> records;
        // Empty when the stream ended before any other code came.
        std::optional<int> pending;  // the code of the pair that ended the run
    };
    // Some values to trace: binary "0A1" gives the bytes 0A and 01, the odd last digit making its
    // own byte, while "0AZZ" stops after 0A. 70000 is above the 16-bit limit of 32767, so the 1070
    // and 1071 pairs that carry it give one 32-bit value between them. Code 1006 ends the run, so
    // the "z" after it is not collected.
    const Case cases[] = {
        {"point", {{1001, "APP"}, {1010, "1"}, {1020, "2"}, {1030, "3"}, {0, "LINE"}},
         {record("APP", {XDataValue::point3d({1, 2, 3})})}, 0},
        {"point without z group", {{1001, "APP"}, {1011, "1"}, {1021, "2"}, {1040, "5"}},
         {record("APP", {XDataValue::real(5)})}, std::nullopt},
        {"z without y", {{1001, "APP"}, {1012, "1"}, {1032, "3"}}, {record("APP", {})}, std::nullopt},
        {"world points", {{1001, "APP"}, {1013, "1"}, {1023, "0"}, {1033, "0"}, {1011, "4"}, {1021, "5"}, {1031, "6"}},
         {record("APP", {XDataValue::point(K::WorldDirection, {1, 0, 0}), XDataValue::point(K::WorldPosition, {4, 5, 6})})},
         std::nullopt},
        {"two records", {{1001, "A"}, {1000, "x"}, {1001, "B"}, {1070, "7"}, {0, "ENDTAB"}},
         {record("A", {XDataValue::string("x")}), record("B", {XDataValue::integer16(7)})}, 0},
        {"value before any record", {{1000, "lost"}, {1070, "1"}, {1001, "A"}, {1002, "{"}, {1003, "L1"}},
         {record("A", {XDataValue::control_string("{"), XDataValue::layer_name("L1")})}, std::nullopt},
        {"binary", {{1001, "A"}, {1004, "0A1"}, {1004, "0AZZ"}, {1004, "+A"}},
         {record("A", {XDataValue::binary_data({0x0A, 0x01}), XDataValue::binary_data({0x0A}),
                       XDataValue::binary_data({0x0A})})},
         std::nullopt},
        {"integers", {{1001, "A"}, {1070, "70000"}, {1070, "x"}, {1071, "70000"}, {1041, "2"}, {1042, "no"}},
         {record("A", {XDataValue::integer32(70000), XDataValue::distance(2)})}, std::nullopt},
        {"handle", {{1001, "A"}, {1005, " 1F "}, {1005, "zz"}}, {record("A", {XDataValue::database_handle(Handle(0x1F))})},
         std::nullopt},
        {"code outside the groups", {{1001, "A"}, {1000, "x"}, {1006, "y"}, {1000, "z"}},
         {record("A", {XDataValue::string("x")})}, 1006},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = pair_stream(c.pairs);
        auto run = read_extended_data(*stream);
        ASSERT_TRUE(run.has_value());
        EXPECT_EQ(run->data.records(), c.records);
        // Must stop the test on a mismatch, since the pending pair is dereferenced below.
        ASSERT_EQ(run->pending.has_value(), c.pending.has_value());
        if (c.pending) {
            EXPECT_EQ(run->pending->code, *c.pending);
        }
    }
}

TEST(DefinedGroupReaders, ReadToTheirClosingPair) {
    // The stream starts after the group's opening 102 pair. The handle "zz" and the code 5 pair
    // are passed over, and the closing pair is consumed, so code 8 is next.
    auto reactors = pair_stream({{330, "1A"}, {330, "zz"}, {5, "9"}, {330, "2B"}, {102, "}"}, {8, "next"}});
    auto handles = read_reactor_handles(*reactors);
    ASSERT_TRUE(handles.has_value());
    EXPECT_EQ(*handles, (std::vector<Handle>{Handle(0x1A), Handle(0x2B)}));
    EXPECT_EQ((*reactors->read_pair())->code, 8);

    // The last handle that parses wins: 6B replaces 5A, and "xyz" leaves 6B in place.
    auto dictionary = pair_stream({{360, "5A"}, {360, "6B"}, {360, "xyz"}, {102, "}"}});
    EXPECT_EQ(read_xdictionary_handle(*dictionary).value(), std::optional<Handle>(Handle(0x6B)));
    // A group with no handle is a success that holds no value, not an error.
    auto empty = pair_stream({{102, "}"}});
    EXPECT_EQ(read_xdictionary_handle(*empty).value(), std::optional<Handle>());

    // Nested groups are not counted: the first closing pair ends the skip.
    auto nested = pair_stream({{1, "a"}, {102, "{INNER"}, {1, "b"}, {102, " } "}, {1, "c"}, {102, "}"}});
    ASSERT_TRUE(skip_defined_group(*nested).has_value());
    // The blanks around the brace in " } " do not keep it from closing the group, so "c" is the
    // next pair.
    EXPECT_EQ((*nested->read_pair())->value, "c");
    // An unclosed group runs to the end of the stream.
    auto open = pair_stream({{1, "a"}});
    ASSERT_TRUE(skip_defined_group(*open).has_value());
    // The arrow reaches the optional inside the result: the end of the stream is an empty
    // optional, not an error.
    EXPECT_FALSE(open->read_pair()->has_value());
}

TEST(DefinedGroupReaders, StreamErrorsComeBack) {
    // One whole pair, then a line that is no group code. The handle 1A already read must not hide
    // the failure.
    const std::string bad = "330\n1A\nbad\n";
    std::vector<std::byte> bytes(bad.size());
    std::memcpy(bytes.data(), bad.data(), bad.size());
    XDataRecorder stream(std::make_unique<DxfTextReader>(std::make_unique<MemorySource>(std::move(bytes))));
    EXPECT_FALSE(read_reactor_handles(stream).has_value());
}

TEST(AnnotativeData, LastIntegerDecides) {
    struct Case {
        // The pairs after the 1001 pair, which the reader takes as an argument because its caller
        // has already read it.
        Pairs rest;
        bool annotative;
    };
    // With 1 and then 0 the last value gives false; with no 1070 at all the answer is false too.
    const Case cases[] = {
        {{{1000, "AnnotativeData"}, {1002, "{"}, {1070, "1"}, {1070, "1"}, {1002, "}"}}, true},
        {{{1070, "1"}, {1070, "0"}}, false},
        {{{1000, "AnnotativeData"}}, false},
    };
    for (const Case& c : cases) {
        Pairs pairs = c.rest;
        // A code 0 pair ends the data, and reading it back below shows that the reader did not
        // swallow it.
        pairs.push_back({0, "NEXT"});
        auto stream = pair_stream(pairs);
        auto annotative = read_annotative_xdata(*stream, DxfCodePair(1001, "AcadAnnotative"));
        ASSERT_TRUE(annotative.has_value());
        EXPECT_EQ(*annotative, c.annotative);
        EXPECT_EQ((*stream->read_pair())->value, "NEXT");
    }
    auto other = pair_stream({{1070, "1"}});
    // Another application's name gives false even though its integer is 1.
    EXPECT_EQ(read_annotative_xdata(*other, DxfCodePair(1001, "OTHER")).value(), false);
}

TEST(ObjectExtendedData, KeptUnderTheRecordedHandle) {
    CadDocument doc;
    // An empty entry put there first, so that the first case shows it being replaced. All cases
    // share this document, each with its own handle.
    doc.object_xdata.insert_or_assign(Handle(0x40), ExtendedData{});
    XRecord xrecord;
    xrecord.handle = Handle(0x41);
    doc.objects.insert_or_assign(Handle(0x41), ObjectType(std::move(xrecord)));
    struct Case {
        Pairs record;
        Handle handle;
        bool stored;
    };
    const Case cases[] = {
        {{{5, " 40 "}, {1001, "APP"}, {1000, "v"}, {0, "NEXT"}}, Handle(0x40), true},  // replaces the entry
        {{{5, "42"}, {8, "x"}, {0, "NEXT"}}, Handle(0x42), false},                     // nothing recorded
        {{{5, "41"}, {1001, "APP"}, {1000, "v"}, {0, "NEXT"}}, Handle(0x41), false},   // the xrecord keeps its own
        {{{1001, "APP"}, {1000, "v"}, {0, "NEXT"}}, Handle(0), false},                  // no handle
    };
    for (const Case& c : cases) {
        auto stream = pair_stream(c.record);
        // Recording has to be on before the first pair is read. The loop below runs past the
        // handle and the 1001 pairs, so read_object_xdata can only get them from what the stream
        // recorded.
        stream->record_xdata(true);
        while (auto p = stream->read_pair()) {
            if (!*p) break;
            if ((*p)->code == 0) {
                // The pair that starts the next record goes back, to be found again after the
                // call.
                stream->push_back(std::move(**p));
                break;
            }
        }
        ASSERT_TRUE(read_object_xdata(*stream, doc).has_value());
        EXPECT_EQ((*stream->read_pair())->value, "NEXT");
        auto it = doc.object_xdata.find(c.handle);
        // An entry without records counts as not stored, as does no entry.
        const bool stored = it != doc.object_xdata.end() && !it->second.empty();
        EXPECT_EQ(stored, c.stored);
        if (c.stored) {
            EXPECT_EQ(it->second.records(), std::vector<ExtendedDataRecord>{record("APP", {XDataValue::string("v")})});
        }
    }
}

TEST(EntityGroups, ExtendedDataAndApplicationGroups) {
    // The closing pair after "{INNER" ends the skip of "{MYAPP", so layer "hidden" is ignored but
    // color 3 belongs to the entity. The run of FIRST is cut off by the code 8 pair, and the later
    // run of SECOND and THIRD is the one kept.
    const Pairs file{{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {5, "2A"},
                     {1001, "FIRST"}, {1000, "dropped"}, {8, "Walls"},
                     {102, "{MYAPP"}, {8, "hidden"}, {102, "{INNER"}, {102, "}"}, {62, "3"},
                     {102, "{ACAD_XDICTIONARY"}, {360, "77"}, {102, "}"},
                     {1001, "SECOND"}, {1070, "4"}, {1001, "THIRD"}, {1040, "1.5"},
                     {0, "ENDSEC"}, {0, "EOF"}};
    for (const std::string& bytes : {text_dxf(file), binary_dxf(file)}) {
        auto o = read_drawing(bytes, false);
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        ASSERT_EQ(o->document.entities.size(), 1u);
        const EntityCommon& c = o->document.entities[0]->common();
        EXPECT_EQ(std::string_view(c.layer), "Walls");
        EXPECT_EQ(c.color, Color::index(3));
        EXPECT_EQ(c.xdictionary_handle(), std::optional<Handle>(Handle(0x77)));
        EXPECT_EQ(c.extended_data().records(),
                  (std::vector<ExtendedDataRecord>{record("SECOND", {XDataValue::integer16(4)}),
                                                   record("THIRD", {XDataValue::real(1.5)})}));
    }
}

}  // namespace
