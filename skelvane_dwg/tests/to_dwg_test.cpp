// to-dwg names on standard error the kinds of entity and object that the
// DWG file leaves out, one line per kind, and still writes the file, each
// record it writes under a new handle, one line each, and what the read of
// the DXF mended or left out, one line each; it
// refuses a drawing with records it cannot carry at all; the solids of a
// DXF file reach the DWG file with their modeler data.

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <tuple>
#include <map>
#include <span>
#include <fstream>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/entities/acis/tests/sample_solid.hpp"
#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "skelvane_dwg/entry.hpp"
#include "skelvane_dwg/tests/to_dwg_fixture.hpp"
#include "support/byte_cursor.hpp"
#include "support/tests/subprocess.hpp"

namespace {

using skelvane_dwg::testing::back_through_to_dxf;
using skelvane_dwg::testing::read_dxf_file;
using skelvane_dwg::testing::ToDwgRun;

// to-dwg over a DXF of a line at 2A and the entity at 2B given, with the
// sections given before and after them, and the EOF marker unless asked.
ToDwgRun to_dwg_with(const std::string& name, std::string_view entity, std::string_view before = {},
                     std::string_view after = {}, bool eof = true) {
    return skelvane_dwg::testing::to_dwg_of(
        name, fmt::format("{}0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
                          "{}0\nENDSEC\n{}{}",
                          before, entity, after, eof ? "0\nEOF\n" : ""));
}

TEST(ToDwg, SaysWhatItLeavesOut) {
    // A solid whose SAT text does not parse reaches the file without its
    // model.
    const ToDwgRun run =
        to_dwg_with("left-out", "0\n3DSOLID\n5\n2B\n8\n0\n100\nAcDbModelerGeometry\n70\n1\n1\nnot a model\n");
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_TRUE(std::filesystem::exists(run.dwg));
    EXPECT_NE(run.err.find("left out 1 3DSOLID entity: ACIS data left out: its SAT text does not convert to SAB\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("LINE"), std::string::npos) << run.err;
}

// An MTEXT longer than a DWG text holds and a LINE whose extended data of
// one application passes what a DWG record holds of one: the file keeps the
// text's first 32767 characters and the line without that application's
// data, stderr names each record and counts them with what the file leaves
// out, and to-dxf gives back what the file kept.
TEST(ToDwg, SaysWhatTheFileCannotHoldOfARecord) {
    const std::string text(75000, 't');
    std::string mtext = "0\nMTEXT\n5\n2B\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n";
    std::size_t at = 0;
    for (; text.size() - at > 250; at += 250) mtext += "3\n" + text.substr(at, 250) + "\n";
    mtext += "1\n" + text.substr(at) + "\n";
    std::string line = "0\nLINE\n5\n2C\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n1001\nMYAPP\n";
    std::size_t bytes = 0;
    for (int i = 0; i < 10000; ++i) {
        const std::string value = fmt::format("value {}", i);
        line += "1000\n" + value + "\n";
        bytes += 3 + 2 * value.size();
    }
    const std::string tables = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nAPPID\n5\n9\n"
                               "0\nAPPID\n5\n12\n2\nACAD\n70\n0\n0\nAPPID\n5\n13\n2\nMYAPP\n70\n0\n"
                               "0\nENDTAB\n0\nENDSEC\n";
    const ToDwgRun run = to_dwg_with("past-the-fields", mtext + line, tables);
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(run.err,
              fmt::format("MTEXT 2B: a text of 75000 characters is cut to its first 32767, as much as its DWG field "
                          "holds\n"
                          "LINE 2C: the extended data of MYAPP is left out: its {} bytes pass the 32767 a DWG record "
                          "holds for one application\n"
                          "left out the extended data of an application of 1 LINE entity: more than the 32767 bytes "
                          "a DWG record holds for one application\n"
                          "left out the end of a text of 1 MTEXT entity: longer than its DWG field holds\n",
                          bytes));
    const plotwerk::CadDocument doc = back_through_to_dxf(run.dwg);
    const plotwerk::EntityType* m = doc.get_entity(plotwerk::Handle(0x2B));
    const plotwerk::EntityType* l = doc.get_entity(plotwerk::Handle(0x2C));
    ASSERT_TRUE(m && m->get_if<plotwerk::MText>() && l);
    EXPECT_EQ(m->get_if<plotwerk::MText>()->value, text.substr(0, 32767));
    EXPECT_EQ(l->common().extended_data().get_record("MYAPP"), nullptr);
}

// The notes of a DWG write name a record by its own kind and what it
// belongs to: an MTEXT that from-json streams from the exchange file (so
// not in the drawing held) and an extended entity by their kinds, and the
// entities an external reference's block holds by their kind and the
// reference.
TEST(ToDwg, NotesNameTheRecordsKindAndItsReference) {
    const std::string dir = ::testing::TempDir();
    const std::string json = dir + "long-mtext.json", dwg = dir + "long-mtext.dwg";
    {
        std::ofstream out(json, std::ios::binary);
        out << R"({"format": "skelvane-exchange", "version": 1, "entities": [)"
            << R"({"type": "mtext", "position": [0, 0, 0], "height": 1, "text": "a", "codes": ")"
            << std::string(33000, 'c') << R"("}]})";
    }
    ::testing::internal::CaptureStderr();
    auto made = skelvane_dwg::run(std::vector<std::string>{"from-json", json, dwg});
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(made) << made.error();
    EXPECT_TRUE(err.starts_with("MTEXT ")) << err;
    EXPECT_NE(err.find(": a text of 33000 characters is cut to its first 32767, as much as its DWG field holds\n"),
              std::string::npos)
        << err;

    // An extended entity by its record's kind, as the left-out lines name it.
    const std::string text(40000, 'x');
    const ToDwgRun rtext = to_dwg_with("long-rtext", "0\nRTEXT\n5\n2B\n100\nAcDbEntity\n8\n0\n100\nRText\n10\n0\n20\n0\n30\n0\n"
                                                     "40\n1\n7\nStandard\n70\n0\n1\n" + text + "\n");
    ASSERT_TRUE(rtext.result) << rtext.result.error();
    EXPECT_EQ(rtext.err, "RTEXT 2B: a text of 40000 characters is cut to its first 32767, as much as its DWG field holds\n"
                         "left out the end of a text of 1 RTEXT entity: longer than its DWG field holds\n");

    const std::string line = "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
    const std::string blocks = "0\nSECTION\n2\nBLOCKS\n"
                               "0\nBLOCK\n8\n0\n2\nXR\n70\n4\n10\n0\n20\n0\n30\n0\n3\nXR\n1\nxr.dwg\n" +
                               line + line + "0\nENDBLK\n8\n0\n0\nENDSEC\n";
    const ToDwgRun run = to_dwg_with("reference-block", "", blocks);
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(run.err, "left out 2 LINE entities of the external reference \"XR\": a DWG file holds a reference's block "
                       "empty\n");
}

// Two inserts whose attributes the file gives one handle: the file holds
// both, the later under a new handle, which one line on standard error
// names.
TEST(ToDwg, SaysWhichRecordItWritesUnderANewHandle) {
    auto insert = [](std::string_view handle, std::string_view value, std::string_view seqend) {
        return fmt::format("0\nINSERT\n5\n{}\n8\n0\n66\n1\n2\nTAG\n10\n0\n20\n0\n30\n0\n"
                           "0\nATTRIB\n5\n211\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\n{}\n2\nT\n70\n0\n"
                           "0\nSEQEND\n5\n{}\n8\n0\n",
                           handle, value, seqend);
    };
    const ToDwgRun run = to_dwg_with("shared-attribute", insert("210", "FIRST", "212") + insert("220", "SECOND", "222"));
    ASSERT_TRUE(run.result) << run.result.error();
    const std::string note = "Insert 220: record handle 211 already in use; renumbered to ";
    const std::size_t at = run.err.find(note);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::size_t end = run.err.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string fresh = run.err.substr(at + note.size(), end - at - note.size());
    auto reader = plotwerk::io::dwg::dwg_reader::DwgReader::from_file_with_options(run.dwg, {});
    ASSERT_TRUE(reader);
    auto written = std::move(*reader).read();
    ASSERT_TRUE(written) << written.error().to_string();
    std::map<std::string, std::string> attributes;  // value -> handle
    for (const auto& e : written->entities)
        if (const auto* i = e->get_if<plotwerk::Insert>())
            for (const auto& a : i->attributes) attributes[a.value] = fmt::format("{:X}", a.common.handle.value);
    EXPECT_EQ(attributes, (std::map<std::string, std::string>{{"FIRST", "211"}, {"SECOND", fresh}}));
}

// A model space block whose begin or end holds a handle of a new drawing's
// own records (the viewport entity header table's B, the active
// viewport's 20, the group dictionary's 21) keeps it, and nothing is said;
// one that holds the line's handle is the file's own collision: it moves,
// and one line says so.
TEST(ToDwg, KeepsTheFilesBlockHandlesAndSaysTheOneItMoves) {
    struct Case {
        const char* name;
        std::string_view begin, end;
        std::string err;  // up to the new handle
    };
    const Case cases[] = {
        {"end-b", "200", "B", ""},
        {"begin-20", "20", "201", ""},
        {"end-21", "200", "21", ""},
        {"end-2a", "200", "2A", "Block end handle 2A already in use; renumbered to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string blocks = fmt::format(
            "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n5\n{}\n8\n0\n2\n*Model_Space\n70\n0\n10\n0\n20\n0\n30\n0\n"
            "3\n*Model_Space\n0\nENDBLK\n5\n{}\n8\n0\n0\nENDSEC\n",
            c.begin, c.end);
        const ToDwgRun run = to_dwg_with(std::string("block-") + c.name, "", blocks);
        ASSERT_TRUE(run.result) << run.result.error();
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.err.empty() ? 0 : 1) << run.err;
        if (!c.err.empty()) continue;
        auto reader = plotwerk::io::dwg::dwg_reader::DwgReader::from_file_with_options(run.dwg, {});
        ASSERT_TRUE(reader);
        auto written = std::move(*reader).read();
        ASSERT_TRUE(written) << written.error().to_string();
        const plotwerk::BlockRecord* model = written->block_records.get("*Model_Space");
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(fmt::format("{:X}", model->block_entity_handle.value), c.begin);
        EXPECT_EQ(fmt::format("{:X}", model->block_end_handle.value), c.end);
    }
}

// An external reference with its path, a block that depends on it and a
// block with a description, through to-dwg and back through to-dxf: the
// DXF of the DWG says of each what the first DXF said.
TEST(ToDwg, BlocksKeepTheirPathAndDescriptionBackThroughToDxf) {
    std::string before = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n";
    for (const auto& [name, flags, path, description] :
         {std::tuple{"XR", 4, "xr.dwg", ""}, {"XR|B1", 48, "", ""}, {"Described", 0, "", "A block with a description"}})
        before += fmt::format("0\nBLOCK\n8\n0\n2\n{0}\n70\n{1}\n10\n0\n20\n0\n30\n0\n3\n{0}\n1\n{2}\n{3}"
                              "0\nENDBLK\n8\n0\n",
                              name, flags, path, *description ? fmt::format("4\n{}\n", description) : "");
    before += "0\nENDSEC\n";
    const ToDwgRun run = to_dwg_with("xref-blocks", "", before);
    ASSERT_TRUE(run.result) << run.result.error();
    const plotwerk::CadDocument doc = back_through_to_dxf(run.dwg);
    const plotwerk::BlockRecord* xref = doc.block_records.get("XR");
    const plotwerk::BlockRecord* dependent = doc.block_records.get("XR|B1");
    const plotwerk::BlockRecord* described = doc.block_records.get("Described");
    ASSERT_TRUE(xref && dependent && described);
    EXPECT_TRUE(xref->is_xref);
    EXPECT_EQ(xref->xref_path, "xr.dwg");
    EXPECT_TRUE(dependent->xref_dependent && dependent->xref_resolved);
    EXPECT_EQ(described->description, "A block with a description");
}

// A text style that the file gives a line type's handle takes a new one as
// the DXF file is read: one line on standard error names it.
TEST(ToDwg, SaysWhichTableRecordTakesANewHandle) {
    const std::string tables =
        "0\nSECTION\n2\nTABLES\n"
        "0\nTABLE\n2\nLTYPE\n5\n5\n0\nLTYPE\n5\n140\n2\nDASHED\n70\n0\n3\n\n72\n65\n73\n0\n40\n0\n0\nENDTAB\n"
        "0\nTABLE\n2\nSTYLE\n5\n3\n0\nSTYLE\n5\n140\n2\nNOTES\n70\n0\n40\n0\n41\n1\n3\ntxt\n0\nENDTAB\n"
        "0\nENDSEC\n";
    const ToDwgRun run = to_dwg_with("shared-table-record", "", tables);
    ASSERT_TRUE(run.result) << run.result.error();
    const std::string note = "Table record handle 140 already in use; renumbered to ";
    EXPECT_EQ(run.err.substr(0, note.size()), note);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// More records moved than the notes can hold: the lines past the bound
// are counted in one last line, so the list never ends as if it were whole.
TEST(ToDwg, CountsTheMovesItCannotList) {
    std::string lines;
    for (int i = 0; i < 1100; ++i) lines += "0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
    const ToDwgRun run = to_dwg_with("many-moves", lines);
    ASSERT_TRUE(run.result) << run.result.error();
    const std::size_t listed = std::count(run.err.begin(), run.err.end(), '\n') - 1;
    const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
    EXPECT_EQ(last, fmt::format("{} more notes of records put under a new handle are not listed\n", 1100 - listed));
    EXPECT_GE(listed, 990u);
}

// Past the bound of the moves, the summaries of what the read mended are
// still said, and the count of the moves left unlisted names their kind and
// follows the last one listed.
TEST(ToDwg, SaysItsSummariesPastTheBoundOfTheMoves) {
    std::string objects = "0\nSECTION\n2\nOBJECTS\n";
    for (int i = 0; i < 1500; ++i) objects += "0\nXRECORD\n5\n2C\n330\n0\n100\nAcDbXrecord\n1\nkept\n";
    objects += "0\nENDSEC\n";
    const std::string entities = "0\nATTRIB\n5\n2D\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\nV\n2\nT\n70\n0\n"
                                 "0\nINSERT\n5\n2E\n8\n0\n2\nGONE\n10\n0\n20\n0\n30\n0\n";
    const ToDwgRun run = to_dwg_with("summaries-past-the-bound", entities, "", objects);
    ASSERT_TRUE(run.result) << run.result.error();
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = run.err.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(run.err.substr(at, end - at));
    const auto moved = [](const std::string& l) { return l.starts_with("Object handle 2C already in use; renumbered to "); };
    const std::string count = "499 more notes of records put under a new handle are not listed";
    EXPECT_EQ(std::ranges::count_if(lines, moved), 1000);
    const auto at = std::ranges::find(lines, count);
    ASSERT_NE(at, lines.end()) << run.err;
    EXPECT_TRUE(moved(*(at - 1)));
    EXPECT_EQ(std::find_if(at, lines.end(), moved), lines.end());
    for (const char* summary : {"Left out an attribute that follows no insert",
                                "Made an empty block for inserts of blocks that the file does not define: \"GONE\""})
        EXPECT_EQ(std::ranges::count(lines, std::string(summary)), 1) << summary << "\n" << run.err.substr(run.err.size() - 400);
    EXPECT_EQ(lines.size(), 1003u);
}

// A note the file can give once for each of its values or records is
// listed up to the bound of its kind, and one line after the last listed
// counts the others: a header value under a group code of another type,
// and the entities of each external reference the DWG file leaves out.
TEST(ToDwg, BoundsTheNotesAFileCanMultiply) {
    constexpr int kGiven = 10'000;
    std::string header = "0\nSECTION\n2\nHEADER\n";
    std::string blocks = "0\nSECTION\n2\nBLOCKS\n";
    for (int i = 0; i < kGiven; ++i) {
        header += "9\n$PDSIZE\n1\nbig\n";
        blocks += fmt::format("0\nBLOCK\n8\n0\n2\nXR{}\n70\n4\n10\n0\n20\n0\n30\n0\n3\nXR{}\n1\nxr{}.dwg\n"
                              "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDBLK\n8\n0\n",
                              i, i, i);
    }
    struct Case {
        const char* name;
        std::string before;
        std::string listed;  // how each listed line begins
        std::string count;
    };
    const Case cases[] = {
        {"header-values", header + "0\nENDSEC\n", "Header variable $PDSIZE at line ",
         fmt::format("{} more notes of parts of the file mended are not listed", kGiven - 1000)},
        {"references", blocks + "0\nENDSEC\n", "left out 1 LINE entity of the external reference \"XR",
         fmt::format("left out {0} more entities of {0} external references: a DWG file holds a reference's block "
                     "empty",
                     kGiven - 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToDwgRun run = to_dwg_with(std::string("bounded-") + c.name, "", c.before);
        ASSERT_TRUE(run.result) << run.result.error();
        std::vector<std::string> lines;
        for (std::size_t at = 0, end; (end = run.err.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(run.err.substr(at, end - at));
        const auto listed = [&](const std::string& l) { return l.starts_with(c.listed); };
        EXPECT_EQ(std::ranges::count_if(lines, listed), 1000);
        ASSERT_EQ(lines.size(), 1001u) << run.err.substr(0, 400);
        EXPECT_EQ(lines.back(), c.count);
    }
}

// Entities of ENTITIES whose owner names another block stay in model space,
// and the mended owner is one line on standard error.
TEST(ToDwg, SaysTheOwnersItMends) {
    const std::string tables =
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nBLOCK_RECORD\n5\n1\n"
        "0\nBLOCK_RECORD\n5\n1F\n2\n*Model_Space\n0\nBLOCK_RECORD\n5\n50\n2\nB1\n0\nENDTAB\n0\nENDSEC\n";
    const ToDwgRun run = to_dwg_with("mended-owner", "0\nLINE\n5\n2B\n330\n50\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
                                     "0\nLINE\n5\n2C\n330\n50\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n",
                                     tables);
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(run.err, "Owner 50 of 2 entities in ENTITIES mended to *Model_Space\n");
}

// What the read mends or leaves out of a file as other programs write it
// is one line each on standard error, and the file is written.
TEST(ToDwg, SaysWhatTheReadMends) {
    const std::string block = "0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n30\n0\n0\nENDBLK\n8\n0\n";
    const std::string twice = "0\nSECTION\n2\nBLOCKS\n" + block + block + "0\nENDSEC\n";
    const std::string dashed_insert = "0\nINSERT\n5\n2B\n8\n0\n6\nDASHED\n2\nGONE\n10\n0\n20\n0\n30\n0\n";
    struct Case {
        const char* name;
        std::string entity, before;
        bool eof;
        std::string err;
    };
    const Case cases[] = {
        {"names", dashed_insert, "", true,
         "Made a line type that the file uses but does not define, without a pattern: \"DASHED\"\n"
         "Made an empty block for inserts of blocks that the file does not define: \"GONE\"\n"},
        {"twice", "", twice, true, "Left out a second definition of a block; the first is kept: \"B\"\n"},
        {"no-eof", "", "", false,
         "The drawing has no EOF marker; it was read to the end of its last section\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToDwgRun run = to_dwg_with(std::string("mended-") + c.name, c.entity, c.before, {}, c.eof);
        ASSERT_TRUE(run.result) << run.result.error();
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(std::filesystem::exists(run.dwg));
    }
}

// What names a record the file does not define keeps it through the DWG
// file: the extended data of an application no APPID declares, the text
// style of a text, the style and block of a dimension. Each kind made is
// one line on standard error.
TEST(ToDwg, KeepsWhatNamesRecordsTheFileDoesNotDefine) {
    const std::string entities =
        "0\nTEXT\n5\n2B\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\nA\n7\nROMANS\n1001\nMYAPP\n1000\ntag\n"
        "0\nDIMENSION\n5\n2C\n8\n0\n100\nAcDbEntity\n100\nAcDbDimension\n2\n*D4\n10\n1\n20\n0\n30\n0\n11\n0.5\n21\n0\n"
        "31\n0\n70\n33\n3\nARCH\n100\nAcDbAlignedDimension\n13\n0\n23\n0\n33\n0\n14\n1\n24\n0\n34\n0\n";
    const ToDwgRun run = to_dwg_with("undeclared", entities);
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(run.err,
              "Made an empty block for dimensions of blocks that the file does not define: \"*D4\"\n"
              "Made a text style that the file uses but does not define, with default properties: \"ROMANS\"\n"
              "Made a dimension style that the file uses but does not define, with default values: \"ARCH\"\n"
              "Made an application that extended data names but no APPID record declares: \"MYAPP\"\n");
    auto reader = plotwerk::io::dwg::dwg_reader::DwgReader::from_file_with_options(run.dwg, {});
    ASSERT_TRUE(reader);
    auto doc = std::move(*reader).read();
    ASSERT_TRUE(doc) << doc.error().to_string();
    const plotwerk::Text* text = nullptr;
    const plotwerk::Dimension* dimension = nullptr;
    for (const auto& e : doc->entities) {
        if (const auto* t = e->get_if<plotwerk::Text>()) text = t;
        if (const auto* d = e->get_if<plotwerk::Dimension>()) dimension = d;
    }
    ASSERT_TRUE(text && dimension);
    EXPECT_EQ(text->style, "ROMANS");
    const plotwerk::ExtendedDataRecord* data = text->common.extended_data().get_record("MYAPP");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->values.size(), 1u);
    EXPECT_EQ(dimension->base().style_name, "ARCH");
    // An anonymous block is numbered anew, as writers do.
    EXPECT_TRUE(dimension->base().block_name.starts_with("*D")) << dimension->base().block_name;
    EXPECT_NE(doc->block_records.get(dimension->base().block_name), nullptr);
}

// An entity of a kind no reader knows has, read from DXF, no DWG record to
// copy: the write is refused and no file is made.
TEST(ToDwg, RefusesCustomEntitiesWithoutTheirRecord) {
    const ToDwgRun run = to_dwg_with("custom", "0\nACME_WIDGET\n5\n2B\n8\n0\n");
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error(),
              "cannot write DWG: " + run.dwg +
                  ": Not implemented: Cannot encode custom entity ACME_WIDGET at handle 0x2B as DWG AC1032: "
                  "compatible raw DWG data is required");
    EXPECT_EQ(run.err.find("left out"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(run.dwg));
    EXPECT_TRUE(subprocess_test::partials_of(run.dwg).empty());
}

// Values a changed byte left that no longer read as their group's type:
// the strict read still takes each as its reader does (a point with a bad
// coordinate is left at zero, a number keeps its default, the handle is
// made anew), notes it with its line and group code,
// and to-dwg converts and says so on standard error; a code line that is no
// code ends the read. The forms writers write say nothing, and neither do
// the codes whose type is the record's own: a DIMSTYLE's 5 (its arrow
// block's name; its handle is in 105) and an xrecord's data.
// The header and tables of an R12 drawing whose STANDARD dimension style
// names its arrow block (5) as given.
std::string r12_dimstyle(std::string_view arrow) {
    return fmt::format("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
                       "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nDIMSTYLE\n70\n1\n"
                       "0\nDIMSTYLE\n2\nSTANDARD\n70\n0\n3\n\n4\n\n5\n{}\n6\n\n7\n\n40\n1.0\n41\n0.18\n"
                       "0\nENDTAB\n0\nENDSEC\n",
                       arrow);
}

TEST(ToDwg, SaysWhichValuesDoNotReadAsTheirGroupsType) {
    using plotwerk::EntityType;
    using Fields = std::vector<double>;
    struct Case {
        std::string entity;  // after the line at 2A, whose pairs end at line 22
        std::uint64_t line;  // 0: the value reads as its type
        std::int32_t code;
        std::string shown;
        std::function<Fields(const EntityType&)> fields;  // what the read made of the entity
        Fields taken;
        std::string before = {}, after = {};  // the sections around the entities
    };
    const auto start_of = [](const EntityType& e) {
        const auto& l = *e.get_if<plotwerk::Line>();
        return Fields{l.start.x, l.start.y, l.start.z};
    };
    const auto radius_of = [](const EntityType& e) { return Fields{e.get_if<plotwerk::Circle>()->radius}; };
    const auto thickness_of = [](const EntityType& e) { return Fields{e.get_if<plotwerk::Line>()->thickness}; };
    const auto color_of = [](const EntityType& e) {
        return Fields{e.common().color == plotwerk::Color::by_layer() ? 256.0 : e.common().color.palette_index()};
    };
    const auto normal_of = [](const EntityType& e) {
        const auto& n = e.get_if<plotwerk::Line>()->normal;
        return Fields{n.x, n.y, n.z};
    };
    const auto handle_of = [](const EntityType& e) { return Fields{e.handle().value != 0 ? 1.0 : 0.0}; };
    const auto line_of = [](const EntityType& e) {
        const auto& l = *e.get_if<plotwerk::Line>();
        return Fields{l.start.x, l.start.y, l.start.z, l.end.x, l.end.y, l.end.z,
                      static_cast<double>(l.common.color.palette_index())};
    };
    const Case cases[] = {
        {"0\nLINE\n5\n2B\n8\n0\n10\n171.33V6222669529\n20\n1\n", 29, 10, "171.33V6222669529", start_of, {0, 0, 0}},
        {"0\nCIRCLE\n5\n2B\n8\n0\n40\n4.38S14\n", 29, 40, "4.38S14", radius_of, {1}},
        {"0\nLINE\n5\n2B\n8\n0\n10\n1\n20\n-7.492427!333270496\n", 31, 20, "-7.492427!333270496", start_of, {0, 0, 0}},
        {"0\nLINE\n5\n2B\n8\n0\n39\n0.00000000x1\n", 29, 39, "0.00000000x1", thickness_of, {0}},
        {"0\nLINE\n5\n2B\n8\n0\n62\n   1 7\n", 29, 62, "   1 7", color_of, {256}},
        {"0\nLINE\n5\n2B\n8\n0\n210\n0\n220\n0\n230\n!\n", 33, 230, "!", normal_of, {0, 0, 0}},
        {"0\nLINE\n5\n2G\n8\n0\n", 25, 5, "2G", handle_of, {1}},
        {"0\nCIRCLE\n5\n2B\n8\n0\n40\n1.5.2\n", 29, 40, "1.5.2", radius_of, {1}},
        {"0\nLINE\n5\n2B\n8\n0\n10\n1e+10\n20\n-0.0\n30\n+5\n11\n.5\n21\n5.\n31\n0\n62\n     7\n", 0, 0, "",
         line_of, {1e10, 0, 5, 0.5, 5, 0, 7}},
        {"0\nLINE\n5\n2B\n8\n0\n", 0, 0, "", handle_of, {1}, r12_dimstyle("")},
        {"0\nLINE\n5\n2B\n8\n0\n", 0, 0, "", handle_of, {1}, r12_dimstyle("OBLIQUE")},
        {"0\nLINE\n5\n2B\n8\n0\n", 0, 0, "", handle_of, {1}, "",
         "0\nSECTION\n2\nOBJECTS\n0\nXRECORD\n5\n2C\n100\nAcDbXrecord\n280\n1\n105\nlabel\n320\nname\n1065\n1.5\n"
         "0\nENDSEC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entity);
        const ToDwgRun run = to_dwg_with("mistyped", c.entity, c.before, c.after);
        ASSERT_TRUE(run.result) << run.result.error();
        EXPECT_TRUE(std::filesystem::exists(run.dwg));
        std::ifstream in(::testing::TempDir() + "mistyped.dxf", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(support::as_bytes(text));
        ASSERT_TRUE(reader);
        auto read = std::move(*reader).read_with_stats();
        ASSERT_TRUE(read) << read.error().to_string();
        EXPECT_EQ(c.fields(*read->document.entities.at(1)), c.taken);
        if (c.line == 0) {
            EXPECT_TRUE(read->stats.diagnostics.empty());
            EXPECT_EQ(run.err, "");
            continue;
        }
        ASSERT_EQ(read->stats.diagnostics.size(), 1u);
        const plotwerk::ReadDiagnostic& d = read->stats.diagnostics[0];
        EXPECT_EQ((std::tuple(d.line, d.group_code, d.value)),
                  (std::tuple(std::optional<std::uint64_t>(c.line), std::optional<std::int32_t>(c.code),
                              std::optional<std::string>(c.shown))));
        EXPECT_EQ(run.err, fmt::format("{}mistyped.dxf is damaged: 1 value does not read as its group's type, at line "
                                       "{}, group {}: \"{}\"\n",
                                       ::testing::TempDir(), c.line, c.code, c.shown));
    }
    // The arrow block's name is the style's.
    ASSERT_TRUE(to_dwg_with("mistyped", "", r12_dimstyle("OBLIQUE")).result);
    std::ifstream in(::testing::TempDir() + "mistyped.dxf", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto styled = plotwerk::io::dxf::reader::DxfReader::from_bytes(support::as_bytes(text)).value().read_with_stats();
    ASSERT_TRUE(styled);
    ASSERT_NE(styled->document.dim_styles.get("STANDARD"), nullptr);
    EXPECT_EQ(styled->document.dim_styles.get("STANDARD")->dimblk, "OBLIQUE");
    // Several: counted, the first shown.
    const ToDwgRun two = to_dwg_with("mistyped", "0\nCIRCLE\n5\n2B\n8\n0\n10\n1.5.2\n40\n4.38S14\n");
    ASSERT_TRUE(two.result);
    EXPECT_EQ(two.err, ::testing::TempDir() +
                           "mistyped.dxf is damaged: 2 values do not read as their group's type; the first at line 29, "
                           "group 10: \"1.5.2\"\n");
    // A code line with a control byte in it that is no white space holds no
    // code.
    const ToDwgRun code = to_dwg_with("mistyped", "0\nLINE\n5\n2B\n 1\x01\n1\n");
    ASSERT_FALSE(code.result);
    EXPECT_EQ(code.result.error(), "cannot read the DXF: " + ::testing::TempDir() +
                                       "mistyped.dxf: Parse error: Invalid DXF code at line 27: ' 1\x01'");
    EXPECT_FALSE(std::filesystem::exists(code.dwg));
}

TEST(ToDwg, SolidsKeepTheirModel) {
    // A DXF file of AC1032 keeps the solid's SAB data in its ACDSDATA
    // section; the DWG file keeps it in its data store.
    plotwerk::CadDocument doc;
    doc.version = plotwerk::DxfVersion::AC1032;
    plotwerk::Solid3D solid = plotwerk::Solid3D::make();
    solid.acis_data.sat = plotwerk::AcisData::strip_sat_terminator(plotwerk::acis::testing::kSampleSolidSat);
    const plotwerk::Handle h = doc.add_entity(solid).value();
    const std::string dir = ::testing::TempDir();
    const std::string dxf = dir + "solid.dxf", dwg = dir + "solid.dwg";
    ASSERT_TRUE((plotwerk::io::dxf::writer::DxfWriter{doc, static_cast<std::uint8_t>(doc.version), false}.write_to_file(dxf)));
    std::filesystem::remove(dwg);
    ::testing::internal::CaptureStderr();
    auto r = skelvane_dwg::run(std::vector<std::string>{"to-dwg", dxf, dwg});
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(err.find("3DSOLID"), std::string::npos) << err;

    auto reader = plotwerk::io::dwg::dwg_reader::DwgReader::from_file_with_options(dwg, {});
    ASSERT_TRUE(reader);
    auto back = std::move(*reader).read();
    ASSERT_TRUE(back);
    const plotwerk::EntityType* e = back->get_entity(h);
    ASSERT_TRUE(e && e->get_if<plotwerk::Solid3D>());
    const plotwerk::AcisData& data = e->get_if<plotwerk::Solid3D>()->acis_data;
    ASSERT_TRUE(data.is_binary);
    auto model = plotwerk::acis::SabReader::read_with_consumed(data.sab);
    ASSERT_TRUE(model);
    EXPECT_EQ(plotwerk::acis::SatWriter::write(model->document), plotwerk::acis::testing::kSampleSolidSat);
}

// Entities by kind, less the block begin and end records.
std::map<std::string, std::size_t> entity_kinds(const plotwerk::CadDocument& doc) {
    std::map<std::string, std::size_t> out;
    for (const auto& e : doc.entities)
        if (!plotwerk::is_block_marker(*e)) ++out[std::string(e->entity_type())];
    return out;
}

// Line types that carry handles and lines that carry none: the handles the
// lines are given pass those of the line types, and no line may take one
// (a written file keeps one record per handle). Every entity reaches the
// DWG file and comes back from it as DXF.
TEST(ToDwg, KeepsEveryEntityWhenTheTablesCarryHandles) {
    const std::string dir = ::testing::TempDir();
    const std::string dxf = dir + "handles.dxf", dwg = dir + "handles.dwg", back = dir + "handles-back.dxf";
    {
        std::ofstream out(dxf, std::ios::binary);
        out << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n5\n5\n";
        for (const char* h : {"40", "41", "50"})
            out << "0\nLTYPE\n5\n" << h << "\n2\nDASH" << h << "\n70\n0\n3\ndash\n72\n65\n73\n0\n40\n0\n";
        out << "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < 60; ++i)
            out << "0\n" << (i % 3 == 0 ? "CIRCLE" : "LINE") << "\n8\n0\n10\n" << i << "\n20\n0\n30\n0\n"
                << (i % 3 == 0 ? "40\n1\n" : "11\n1\n21\n1\n31\n0\n");
        out << "0\nENDSEC\n0\nEOF\n";
    }
    for (const std::string& f : {dwg, back}) std::filesystem::remove(f);
    ::testing::internal::CaptureStdout();
    auto to_dwg = skelvane_dwg::run(std::vector<std::string>{"to-dwg", dxf, dwg});
    auto to_dxf = skelvane_dwg::run(std::vector<std::string>{"to-dxf", dwg, back});
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(to_dwg) << to_dwg.error();
    ASSERT_TRUE(to_dxf) << to_dxf.error();
    const auto kinds = entity_kinds(read_dxf_file(dxf));
    EXPECT_EQ(kinds, (std::map<std::string, std::size_t>{{"CIRCLE", 20}, {"LINE", 40}}));
    auto reader = plotwerk::io::dwg::dwg_reader::DwgReader::from_file_with_options(dwg, {});
    ASSERT_TRUE(reader);
    auto written = std::move(*reader).read();
    ASSERT_TRUE(written) << written.error().to_string();
    EXPECT_EQ(entity_kinds(*written), kinds);
    EXPECT_NE(written->line_types.get("DASH50"), nullptr);
    EXPECT_EQ(entity_kinds(read_dxf_file(back)), kinds);
}

// A section sheet whose header leaves its extents out: to-dwg measures
// them, and a block's elliptical arc of a tenth of a degree (a sink's
// outline) counts as the part it draws, not as its whole ellipse, which
// reaches far below the sheet.
TEST(ToDwg, MeasuresTheExtentsTheHeaderLeavesOutByWhatArcsDraw) {
    const double from = 1.5, to = 1.5 + M_PI / 1800;
    const ToDwgRun run = skelvane_dwg::testing::to_dwg_of(
        "sheet-extents",
        fmt::format("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n"
                    "0\nBLOCK\n8\n0\n2\nSINK\n70\n0\n10\n0\n20\n0\n30\n0\n3\nSINK\n"
                    "0\nELLIPSE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n50\n21\n0\n31\n0\n210\n0\n220\n0\n230\n1\n40\n0.5\n"
                    "41\n{}\n42\n{}\n0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                    "0\nLINE\n8\n0\n10\n0\n20\n30\n30\n0\n11\n10\n21\n30\n31\n0\n"
                    "0\nINSERT\n8\n0\n2\nSINK\n10\n100\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF\n",
                    from, to));
    ASSERT_TRUE(run.result) << run.result.error();
    const plotwerk::CadDocument back = back_through_to_dxf(run.dwg);
    EXPECT_NEAR(back.header.extmin.x, 0, 1e-9);
    EXPECT_NEAR(back.header.extmin.y, 25 * std::sin(from), 1e-9);
    EXPECT_NEAR(back.header.extmax.x, 100 + 50 * std::cos(from), 1e-9);
    EXPECT_NEAR(back.header.extmax.y, 30, 1e-9);
}

}  // namespace
