// The DXF writer end to end: every version in both forms, the sections and
// their structure, the first entity kinds, the refusals and the safe file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dxf_checker.hpp"
#include "sample_drawings.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using testing::check_dxf;
using testing::header_variable;
using testing::Pair;
using testing::read_pairs;
using testing::values_in;
using testing::add;
using testing::sample_drawing;

// The versions the empty drawing is written in, oldest first. AC1009 is not among them: Refusals
// covers it, because its binary form is refused and only its text form is written.
constexpr DxfVersion kVersions[] = {DxfVersion::AC1012, DxfVersion::AC1014, DxfVersion::AC1015, DxfVersion::AC1018,
                                    DxfVersion::AC1021, DxfVersion::AC1024, DxfVersion::AC1027, DxfVersion::AC1032};

// A new drawing: tables, the two layout blocks and the default objects.
CadDocument empty_drawing() { return CadDocument{}; }

// Writes the drawing and reads the bytes back, so the tests compare pairs and not raw bytes. A
// refused write is recorded as a non-fatal failure with the error's text and gives an empty list,
// so the calling test goes on with no pairs.
std::vector<Pair> write_pairs(const CadDocument& doc, DxfVersion v, bool binary = false) {
    DxfWriter writer{doc, static_cast<std::uint8_t>(v), binary};
    auto bytes = writer.write_to_vec();
    EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().to_string());
    if (!bytes) return {};
    return read_pairs(*bytes);
}

// Takes the value after each "0 SECTION" as the section's name, which relies on the name pair
// following at once. File order and repeats are kept. The bound i + 1 leaves out a SECTION that
// ends the list, as nothing follows it to read.
std::vector<std::string> section_names(const std::vector<Pair>& pairs) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i)
        if (pairs[i] == Pair{0, "SECTION"}) out.push_back(pairs[i + 1].second);
    return out;
}

// Eight versions in two forms make sixteen writes of one drawing. What each file must hold is
// worked out from the version that is really written, which for binary may be higher than the one
// asked for.
TEST(DxfWriter, EmptyDrawingAtEveryVersionAndForm) {
    CadDocument doc = empty_drawing();
    for (DxfVersion v : kVersions) {
        for (bool binary : {false, true}) {
            // Without the trace a failure below would not tell which of the sixteen files it came
            // from.
            SCOPED_TRACE(fmt::format("{} {}", dxf_version_name(v), binary ? "binary" : "text"));
            auto pairs = write_pairs(doc, v, binary);
            // Comparing with an empty list, rather than asking for empty(), makes a failure print
            // the problems found.
            EXPECT_EQ(check_dxf(pairs), std::vector<std::string>{});
            // The exact list pins the order of the sections as well as their names, and it is the
            // same at every version, CLASSES included.
            EXPECT_EQ(section_names(pairs),
                      (std::vector<std::string>{"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"}));
            // Binary below AC1021 comes out as AC1024. Asked for AC1018, the binary file says
            // AC1024 and the text file AC1018; asked for AC1021, both say AC1021. The checks below
            // must therefore compare with written and not with v.
            DxfVersion written = binary && v < DxfVersion::AC1021 ? DxfVersion::AC1024 : v;
            EXPECT_EQ(header_variable(pairs, "$ACADVER"),
                      (std::vector<Pair>{{1, std::string(dxf_version_name(written))}}));
            // Group 2 in TABLES also carries the names of the records, such as layers, so the nine
            // table names are searched for and the list is not compared as a whole.
            std::vector<std::string> tables = values_in(pairs, "TABLES", 2);
            for (const char* t : {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"})
                EXPECT_NE(std::find(tables.begin(), tables.end(), t), tables.end()) << t;
            // Absent below AC1015. At AC1032 the text form pads 377 to six characters, hence three
            // leading blanks, while the binary form holds a number that read_pairs shows without
            // padding. For the versions between, one value pair is asked for, whatever it holds.
            auto maint = header_variable(pairs, "$ACADMAINTVER");
            if (written < DxfVersion::AC1015) EXPECT_TRUE(maint.empty());
            else if (written == DxfVersion::AC1032) EXPECT_EQ(maint, (std::vector<Pair>{{90, binary ? "377" : "   377"}}));
            else EXPECT_EQ(maint.size(), 1u);
            // Both sides are true or false, so one check covers both directions: the variable is
            // absent below AC1018 and present from there on. $DIMFXL does the same at AC1021.
            EXPECT_EQ(header_variable(pairs, "$XCLIPFRAME").empty(), written < DxfVersion::AC1018);
            EXPECT_EQ(header_variable(pairs, "$DIMFXL").empty(), written < DxfVersion::AC1021);
            // The CLASS records carry 91 from AC1018 on.
            EXPECT_EQ(values_in(pairs, "CLASSES", 91).empty(), written < DxfVersion::AC1018);
        }
    }
}

TEST(DxfWriter, BinaryStartsWithTheSentinel) {
    CadDocument doc = empty_drawing();
    DxfWriter writer{doc, static_cast<std::uint8_t>(DxfVersion::AC1021), true};
    auto bytes = writer.write_to_vec();
    ASSERT_TRUE(bytes);
    // The length 22 has to be given, since the sentinel ends in a NUL that a plain literal would
    // lose: 18 characters of text, CR, LF, 1A and 00.
    const std::string sentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);
    // Fatal, because the ranges below read up to byte 32 and would run past the end of a shorter
    // file.
    ASSERT_GT(bytes->size(), 22u + 10);
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 22), sentinel);
    // A binary group code is two bytes, so code 0 is two NULs. With the seven letters of SECTION
    // and the closing NUL that makes ten bytes.
    EXPECT_EQ(std::string(bytes->begin() + 22, bytes->begin() + 32), std::string("\0\0SECTION\0", 10));
}

TEST(DxfWriter, SampleDrawingIsSoundAndOrdered) {
    CadDocument doc = sample_drawing();
    // In binary, AC1015 and AC1018 are both raised to AC1024, so the three binary turns give two
    // different versions.
    for (DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1032}) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(fmt::format("{} {}", dxf_version_name(v), binary));
            auto pairs = write_pairs(doc, v, binary);
            EXPECT_EQ(check_dxf(pairs), std::vector<std::string>{});
            // Group 0 opens each record, so this is the entity list in file order. The two ATTRIB
            // records and their SEQEND must stand right behind the INSERT that owns them; the
            // second INSERT has none and gets no SEQEND.
            std::vector<std::string> kinds = values_in(pairs, "ENTITIES", 0);
            EXPECT_EQ(kinds, (std::vector<std::string>{"LINE", "ARC", "CIRCLE", "TEXT", "MTEXT", "SPLINE", "INSERT",
                                                       "ATTRIB", "ATTRIB", "SEQEND", "INSERT", "LINE"}));
            // Only the paper-space insert and line carry 67.
            EXPECT_EQ(values_in(pairs, "ENTITIES", 67).size(), 2u);
        }
    }
}

TEST(DxfWriter, SecondWriteEqualsTheFirstAndTheDrawingStaysUnchanged) {
    CadDocument doc = sample_drawing();
    // A record without handle makes the front end work on a copy.
    (void)doc.layers.add(Layer::make("NOHANDLE"));
    // Taken after NOHANDLE is added and before the writer is made, so it shows the state the
    // writer is given.
    const CadDocument before = doc;
    // One writer does both writes, so the comparison also covers anything it might carry over from
    // the first to the second.
    DxfWriter writer{doc, static_cast<std::uint8_t>(DxfVersion::AC1024), false};
    auto first = writer.write_to_vec();
    auto second = writer.write_to_vec();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(check_dxf(read_pairs(*first)), std::vector<std::string>{});
    EXPECT_EQ(doc.header, before.header);
    // A handle given to NOHANDLE out of this drawing would move its next handle on.
    EXPECT_EQ(doc.next_handle(), before.next_handle());
    // Fatal, because the loop indexes both lists by the size of the first.
    ASSERT_EQ(doc.entities.size(), before.entities.size());
    for (std::size_t i = 0; i < doc.entities.size(); ++i) EXPECT_EQ(*doc.entities[i], *before.entities[i]);
    // The keys are compared apart from the records because a record's name can change while its
    // key stays, as in the next test. The size comes first: std::equal reads as many records from
    // b as a has.
    auto same_table = [](const auto& a, const auto& b) {
        return a.size() == b.size() && a.handle() == b.handle() && std::equal(a.begin(), a.end(), b.begin()) &&
               a.keys() == b.keys();
    };
    EXPECT_TRUE(same_table(doc.layers, before.layers));
    EXPECT_TRUE(same_table(doc.block_records, before.block_records));
    EXPECT_TRUE(same_table(doc.app_ids, before.app_ids));
    EXPECT_EQ(doc.objects, before.objects);
    EXPECT_TRUE(doc.layers.get("NOHANDLE")->handle.is_null());
}

// The layer is renamed through its record, so the table still files it under Walls. The file must
// follow the record's name in $CLAYER and in the line's group 8, though the drawing holds Walls in
// both places.
TEST(DxfWriter, RenamedLayerIsWrittenUnderItsNewNameOnACopy) {
    CadDocument doc = empty_drawing();
    Layer walls = Layer::make("Walls");
    // With a handle of its own the layer differs from NOHANDLE in the test above: here the stale
    // key is tested without a null handle.
    walls.handle = *doc.allocate_handle();
    ASSERT_TRUE(doc.layers.add(walls).has_value());
    doc.header.clayer = "Walls";
    Line line = Line::make();
    line.common.layer = "Walls";
    const Handle h = *doc.add_entity(line);
    // The change goes past the table, whose key stays Walls; that is the state
    // has_stale_table_keys reports below.
    doc.layers.get_mut("Walls")->name = "Doors";
    const CadDocument before = doc;

    auto pairs = write_pairs(doc, DxfVersion::AC1018);
    EXPECT_EQ(check_dxf(pairs), std::vector<std::string>{});
    EXPECT_EQ(header_variable(pairs, "$CLAYER"), (std::vector<Pair>{{8, "Doors"}}));
    const auto layer_groups = values_in(pairs, "ENTITIES", 8);
    EXPECT_NE(std::find(layer_groups.begin(), layer_groups.end(), "Doors"), layer_groups.end());
    // The caller's drawing keeps its stale key and its old names.
    EXPECT_TRUE(doc.has_stale_table_keys());
    EXPECT_EQ(doc.header.clayer, before.header.clayer);
    EXPECT_EQ(doc.get_entity(h)->layer(), "Walls");
}

TEST(DxfWriter, EntityGroups) {
    CadDocument doc = sample_drawing();
    auto pairs = write_pairs(doc, DxfVersion::AC1018);
    // Gives the groups of the nth record of that type, counted from 0 over the whole file, up to
    // the next group 0. When there is no such record the list is empty, so the has checks on it
    // fail.
    auto record = [&](std::string_view name, int nth = 0) {
        std::vector<Pair> out;
        int seen = -1;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (pairs[i].first != 0) continue;
            // The name is tested first, so seen counts matching records only. With nth = 1 the
            // first CIRCLE raises seen from -1 to 0 and is passed over; the second raises it to 1
            // and is taken.
            if (pairs[i].second == name && ++seen == nth) {
                for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != 0; ++j) out.push_back(pairs[j]);
                break;
            }
        }
        return out;
    };
    auto has = [](const std::vector<Pair>& r, Pair p) { return std::find(r.begin(), r.end(), p) != r.end(); };
    auto arc = record("ARC");
    // The end angle in group 51 stays a full 360.0 and is not brought round to 0.0.
    EXPECT_TRUE(has(arc, {50, "180.0"}));
    EXPECT_TRUE(has(arc, {51, "360.0"}));
    auto circle = record("CIRCLE", 1);  // the first is in block B
    EXPECT_TRUE(has(circle, {39, "2.0"}));
    EXPECT_TRUE(has(circle, {230, "-1.0"}));
    auto text = record("TEXT");
    EXPECT_TRUE(has(text, {1, "Hello^ world"}));  // the caret gains a blank
    EXPECT_TRUE(has(text, {72, "     0"}));
    auto mtext = record("MTEXT");
    // A long MTEXT goes out in pieces, the earlier ones in group 3 and the last in group 1. One
    // group 3 together with the exact remainder in group 1 pins the place of the cut. The line
    // break shows as \P in that remainder.
    std::size_t threes = std::count_if(mtext.begin(), mtext.end(), [](const Pair& p) { return p.first == 3; });
    EXPECT_EQ(threes, 1u);
    EXPECT_TRUE(has(mtext, {1, std::string(50, 'x') + "\\Pline two"}));
    auto spline = record("SPLINE");
    std::vector<std::string> weights;
    for (const Pair& p : spline)
        if (p.first == 41) weights.push_back(p.second);
    // The weights of 1.0 are written too: group 41 carries no index, so a weight belongs to its
    // control point by position alone.
    EXPECT_EQ(weights, (std::vector<std::string>{"1.0", "2.0", "1.0", "1.0"}));
    auto insert = record("INSERT");
    // Group 66 with 1 announces that ATTRIB records follow this insert.
    EXPECT_TRUE(has(insert, {66, "     1"}));
    EXPECT_TRUE(has(insert, {2, "B"}));
}

TEST(DxfWriter, NewHandlesForAttributesAndSeqendStayBelowTheSeed) {
    CadDocument doc = sample_drawing();
    // The first new handle is expected to be this very value, so it serves here as the first free
    // handle and not as the last one in use.
    const Handle max = compute_max_handle(doc);
    auto pairs = write_pairs(doc, DxfVersion::AC1015);
    std::vector<std::string> handles;
    // The handle is taken from the pair right behind group 0, which relies on these records
    // putting it first.
    for (std::size_t i = 0; i + 2 < pairs.size(); ++i)
        if (pairs[i].first == 0 && (pairs[i].second == "ATTRIB" || pairs[i].second == "SEQEND"))
            handles.push_back(pairs[i + 1].second);
    // If the value were 0x50, the attributes would get 50 and 51 and the SEQEND 52, in upper-case
    // hex without padding.
    EXPECT_EQ(handles, (std::vector<std::string>{fmt::format("{:X}", max.value), fmt::format("{:X}", max.value + 1),
                                                 fmt::format("{:X}", max.value + 2)}));
    // In the same example the seed is 54, above all three handles, as a reader takes its next new
    // handle from there.
    EXPECT_EQ(header_variable(pairs, "$HANDSEED"), (std::vector<Pair>{{5, fmt::format("{:X}", max.value + 4)}}));
}

TEST(DxfWriter, Refusals) {
    CadDocument doc = empty_drawing();
    DxfWriter r12_binary{doc, static_cast<std::uint8_t>(DxfVersion::AC1009), true};
    auto a = r12_binary.write_to_vec();
    ASSERT_FALSE(a);
    // The whole error is compared, its text included, since the text tells the user which form to
    // choose.
    EXPECT_EQ(a.error(), DxfError::unsupported_version("binary DXF R12 (AC1009); write R12 as ASCII DXF"));
    DxfWriter r12{doc, static_cast<std::uint8_t>(DxfVersion::AC1009), false};
    auto b = r12.write_to_vec();
    ASSERT_TRUE(b) << b.error().to_string();
    EXPECT_EQ(header_variable(read_pairs(*b), "$ACADVER"), (std::vector<Pair>{{1, "AC1009"}}));

    CadDocument arch = empty_drawing();
    ExtendedEntity x;
    // The entity gets a class name but no class body, and the body is what the expected message
    // says is required.
    x.data.variant = ExtendedEntityData::Variant::Named;
    x.data.class_name = "AEC_WALL";
    Handle h = add(arch, x);
    auto c = DxfWriter{arch, static_cast<std::uint8_t>(DxfVersion::AC1015), false}.write_to_vec();
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().to_string(),
              fmt::format("Not implemented: Cannot export Arch entity AEC_WALL at handle {:X} to DXF: a native DXF "
                          "class body is required; save as the source DWG version to preserve its payload",
                          h.value));
    // Runs the check alone, without a write. At AC1009 it refuses with a reason of its own, unlike
    // the message at AC1015.
    auto d = DxfWriter{arch, static_cast<std::uint8_t>(DxfVersion::AC1009), false}.validate_architecture_records();
    ASSERT_FALSE(d);
    EXPECT_NE(d.error().text().find("R12 does not support Arch classes"), std::string::npos);

    // A constraint group without DXF groups, kept as read or decoded from
    // DWG, is refused.
    UnsupportedObject u;
    u.handle = Handle(0x999);
    u.type_name = "AcDbAssoc2dConstraintGroup";
    AssociativeObject decoded;
    decoded.handle = Handle(0x999);
    decoded.name = "AcDbAssoc2dConstraintGroup";
    for (const ObjectType& group : {ObjectType(u), ObjectType(decoded)}) {
        // Each form gets a drawing of its own, so neither refusal can stem from the other object.
        CadDocument constraint = empty_drawing();
        constraint.objects.insert_or_assign(group.handle(), group);
        auto e = DxfWriter{constraint, DxfWriter::kDrawingVersion, false}.write_to_vec();
        ASSERT_FALSE(e);
        EXPECT_EQ(e.error().text(), "Cannot export undecoded constraint group AcDbAssoc2dConstraintGroup at handle 999 "
                                    "to DXF; save as the source DWG version to preserve its payload");
    }
    // The constructor accepts a number the writer does not support; the error comes only from the
    // write.
    auto f = DxfWriter{doc, 12, false}.write_to_vec();
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().kind(), DxfError::Kind::UnsupportedVersion);
}

// An object the file leaves out (kept only as its DWG record) takes its
// extension dictionary and what that holds with it, and nothing names
// them: no owner link of theirs is cleared into a free dictionary, no
// other owner takes them in.
TEST(DxfWriter, ObjectsOwnedByALeftOutObjectGoWithIt) {
    CadDocument doc = empty_drawing();
    UnsupportedObject kept_as_record;
    kept_as_record.handle = Handle(0x900);
    kept_as_record.type_name = "THIRDPARTY";
    kept_as_record.owner_handle = doc.header.named_objects_dictionary;
    // The chain is 900, 901, 902: the record owns its extension dictionary, which owns the data.
    Dictionary extension = Dictionary::make(Handle(0x901), kept_as_record.handle);
    extension.add_entry("DATA", Handle(0x902));
    XRecord data;
    data.handle = Handle(0x902);
    data.owner_handle = extension.handle;
    for (const ObjectType& o : {ObjectType(kept_as_record), ObjectType(extension), ObjectType(data)})
        doc.objects.insert_or_assign(o.handle(), o);
    // The drawing also keeps the link from an object to its extension dictionary in this map, so
    // it is set here besides the dictionary's own owner field.
    doc.extension_dictionaries.insert_or_assign(kept_as_record.handle, extension.handle);
    auto bytes = DxfWriter{doc, static_cast<std::uint8_t>(DxfVersion::AC1018), false}.write_to_vec();
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    const auto pairs = read_pairs(*bytes);
    // Finds a pointer still naming one of the three, unless a new record has taken that handle.
    EXPECT_EQ(check_dxf(pairs), std::vector<std::string>{});
    // (The file may give their handles to records of its own.)
    for (const Pair& gone : {Pair{0, "THIRDPARTY"}, Pair{3, "DATA"}, Pair{0, "XRECORD"}})
        EXPECT_EQ(std::count(pairs.begin(), pairs.end(), gone), 0) << gone.second;
}

TEST(DxfWriter, WriteToFileIsSafe) {
    // The process id keeps runs that go on side by side out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / fmt::format("dxf_writer_test_{}", ::getpid());
    std::filesystem::create_directories(dir);
    auto target = dir / "out.dxf";
    CadDocument doc = empty_drawing();
    {
        // The block closes the stream, so the old text is on disk before the first write is tried.
        std::ofstream old(target);
        old << "old";
    }
    // Opens the file anew on each call, so that it sees a target that was replaced in the
    // meantime.
    auto read = [&] {
        std::ifstream in(target, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // A refused write leaves the old file as it was, and no partial file.
    auto refused = DxfWriter{doc, static_cast<std::uint8_t>(DxfVersion::AC1009), true}.write_to_file(target.string());
    ASSERT_FALSE(refused);
    EXPECT_EQ(read(), "old");
    // The given length keeps the NUL inside the name. A system call would end the name there and
    // mean a file called "a", so the write must fail instead.
    auto nul = DxfWriter{doc, DxfWriter::kDrawingVersion, false}.write_to_file(std::string("a\0b", 3));
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error().kind(), DxfError::Kind::Io);
    // A failure while writing (an unknown entity with neither the groups
    // nor the record it was read with) leaves it too.
    CadDocument with_unknown;
    (void)with_unknown.add_entity(UnknownEntity::make("CUSTOMTHING")).value();
    auto failed = DxfWriter{with_unknown, DxfWriter::kDrawingVersion, false}.write_to_file(target.string());
    ASSERT_FALSE(failed);
    EXPECT_EQ(read(), "old");
    auto ok = DxfWriter{doc, DxfWriter::kDrawingVersion, false}.write_to_file(target.string());
    ASSERT_TRUE(ok) << ok.error().to_string();
    auto expected = DxfWriter{doc, DxfWriter::kDrawingVersion, false}.write_to_vec();
    ASSERT_TRUE(expected);
    EXPECT_EQ(read(), std::string(expected->begin(), expected->end()));
    // The target must be the only file left, which shows that neither the failed writes nor the
    // good one left a partial file beside it.
    std::size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
    std::filesystem::remove_all(dir);
}

// A drawing given up for the write is prepared in place, not copied, and
// the file streamed from it holds the bytes a write of the untouched
// drawing gives.
TEST(DxfWriter, AGivenDrawingWritesAsAKeptOneDoes) {
    auto dir = std::filesystem::temp_directory_path() / fmt::format("dxf_writer_given_{}", ::getpid());
    std::filesystem::create_directories(dir);
    const auto target = dir / "given.dxf";
    for (const bool sample : {false, true})
        for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1032}) {
            const CadDocument kept = sample ? sample_drawing() : empty_drawing();
            const auto expected = DxfWriter{kept, static_cast<std::uint8_t>(v), false}.write_to_vec();
            ASSERT_TRUE(expected) << expected.error().to_string();
            // A copy is given away, since the write may change it; its contents are not looked at
            // afterwards.
            CadDocument given = kept;
            DxfWriter writer{given, static_cast<std::uint8_t>(v), false};
            // The pointer names the same drawing the writer was built on and permits changes to
            // it.
            writer.given = &given;
            // Removed so that the bytes of the turn before cannot pass for this one's.
            std::filesystem::remove(target);
            auto written = writer.write_to_file(target.string());
            ASSERT_TRUE(written) << written.error().to_string();
            std::ifstream in(target, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(expected->begin(), expected->end()))
                << sample << " " << static_cast<int>(v);
        }
    std::filesystem::remove_all(dir);
}

// AC1009 is written only when it is asked for outright, as in Refusals. When the version comes
// from the drawing, text is raised to AC1012 and binary to AC1024.
TEST(DxfWriter, DrawingOfVersionAC1009KeptAsItIs) {
    CadDocument doc = empty_drawing();
    doc.version = DxfVersion::AC1009;
    // The cast only carries the number through write_pairs, which turns it back into the same
    // byte.
    auto text = write_pairs(doc, static_cast<DxfVersion>(DxfWriter::kDrawingVersion));
    EXPECT_EQ(header_variable(text, "$ACADVER"), (std::vector<Pair>{{1, "AC1012"}}));
    auto binary = write_pairs(doc, static_cast<DxfVersion>(DxfWriter::kDrawingVersion), true);
    EXPECT_EQ(header_variable(binary, "$ACADVER"), (std::vector<Pair>{{1, "AC1024"}}));
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
