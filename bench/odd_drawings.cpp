// DXF files of the shapes the read repairs, each taken the way the
// converter takes it (read, written as DWG, that read again and written as
// DXF, all in memory), at 10,000 and 40,000 records, judged against a file
// of as many plain LINEs through the same road in the same run:
//   BeginsSharingAHandle   n blocks whose BLOCK records share one handle
//   BeginsOfLineHandles    n LINEs, then n blocks whose begins repeat them
//   EndsSharingAHandle     n blocks whose ENDBLK records share one handle
//   ModelSpaceListedLast   n block records before *Model_Space, which the
//                          n LINEs name as their owner
//   HandlesNearTheTop      the seed at the top of the handle space, so that
//                          handles come from the gaps, and n LINEs whose
//                          handles fall inside them, from the top down
//   LayoutsWithoutRecords  n layouts that name no block record and n paper
//                          space records to take them
//   LinesInANamelessSection n LINEs in a section whose name is missing,
//                          a stray CLASS first (the read meets it, makes
//                          the file's frame and reads again)
//   NamelessBlocks         n block records, then n blocks without a name,
//                          each owned by one of them
// A repair that costs what reading costs keeps each ratio within a small
// constant at both sizes; after the run the main prints the ratios to the
// floor and, for each shape, the time per record at 40,000 over that at
// 10,000 (1.00x is linear growth).
// Records of two kinds that share handles in pairs, as writers that number
// each section or table from a counter of their own give them, run at
// 40,000, 160,000 and 640,000 records against as many plain LINEs:
//   LayersAtLinesHandles   n/2 LAYERs, then n/2 LINEs that repeat their handles
//   XRecordsAtLinesHandles n/2 LINEs, then n/2 XRECORDs of the root
//                          dictionary that repeat theirs
//   VerticesAtLinesHandles n/2 LINEs of a block, then one 3D polyline of
//                          n/2 vertices that repeat their handles
// Shapes whose read once looked through all of one kind for each of
// another, run at 40,000 and 160,000 against as many plain LINEs:
//   BookColorsOfLines      n LINEs, each naming a book colour of its own
//                          among n DBCOLORs
//   LayoutsOfPaperSpaces   n layouts, each with its paper space block of
//                          one VIEWPORT
//   DictionariesOfScales   n dictionaries, each naming a CANNOSCALE of its
//                          own, and n SCALEs
// Many records behind one handle, run at 8,000 and 32,000 records against
// as many plain LINEs:
//   LinesOnOneHandleInAGroup n LINEs all on one handle, and one GROUP that
//                          lists that handle n times
//   XDictionariesOfOneOwner  n LINEs, each with an extension dictionary
//                          whose owner (330) is one dictionary that lists
//                          them all
// Shapes that once cost a walk over all read so far for each of their
// records, run at 40,000 and 160,000 records against as many plain LINEs:
//   ObjectsSectionsOfOneXRecord  one OBJECTS section of the root
//                          dictionary that lists n XRECORDs, then n OBJECTS
//                          sections of one XRECORD each
//   ReactorsOnASharedHandle  n LINEs all on one handle, each with a reactor
//                          naming one XRECORD whose data lists that handle
//                          n times
// Lists and stores read once per record, run at 10,000 and 40,000 records
// (the classes at 8,000 and 32,000, within the numbers a drawing has; the
// multiline styles at 40,000 and 160,000) against as many plain LINEs, the
// solids through to-dxf's fill of the data store too:
//   SolidsOnOneHandle      n 3DSOLIDs on one handle and n ACDSRECORDs that
//                          name it
//   SolidsWithoutEndMarks  n 3DSOLIDs whose stored models have no end mark,
//                          so that to-dxf's fill runs each to the next mark
//   MLinesOfMadeStyles     n MLINEs, each naming a style of its own that no
//                          record holds (the read makes them)
//   ProxiesOfFileClasses   n CLASS records and n ACAD_PROXY_ENTITYs, one of
//                          each class
// and the data store's read alone, over a store the DWG reader cuts into
// its payloads by their start and end marks, against one of payloads of
// both start marks:
//   StoreOfOneStartMark    n payloads that all begin "ASM BinaryFile"
//   StoreOfBothStartMarks  n payloads, every other one "ACIS BinaryFile"
// The frame of a file, made only for a file whose read meets a part
// without its name, run at 40,000 and 160,000 LINEs against reading as
// many plain LINEs (the DXF read alone) in the same run:
//   ReadLinesInANamelessSection the read of n LINEs in a section whose name
//                          is missing (the frame made, the read again)
//   FrameOfPlainLines      the frame alone, made over n plain LINEs
//   FrameOfANamelessSection the frame alone, made over the nameless file
//
// Run: build/release/bench/bench_odd_drawings

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/floor_ratio.hpp"
#include "bench/made_once.hpp"
#include "bench/per_item.hpp"
#include "plotwerk/io/dwg/acds_reader.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_reader_acds_fill.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/history_bodies.hpp"
#include "plotwerk/io/dxf/reader/byte_source.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/reader/file_frame.hpp"
#include "plotwerk/io/dxf/reader/text_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

namespace {

constexpr std::uint64_t kFirst = 0x100;

std::string section(std::string_view name, std::string_view body) {
    return fmt::format("0\nSECTION\n2\n{}\n{}0\nENDSEC\n", name, body);
}

void add_line(std::string& s, std::uint64_t handle, std::string_view owner = {}) {
    fmt::format_to(std::back_inserter(s), "0\nLINE\n5\n{:X}\n", handle);
    if (!owner.empty()) fmt::format_to(std::back_inserter(s), "330\n{}\n", owner);
    s += "8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
}

void add_block(std::string& s, std::size_t i, std::uint64_t begin, std::uint64_t end) {
    fmt::format_to(std::back_inserter(s),
                   "0\nBLOCK\n5\n{:X}\n8\n0\n2\nB{}\n70\n0\n10\n0\n20\n0\n30\n0\n3\nB{}\n0\nENDBLK\n5\n{:X}\n8\n0\n",
                   begin, i, i, end);
}

std::string block_record_table(std::string_view records) {
    return section("TABLES", fmt::format("0\nTABLE\n2\nBLOCK_RECORD\n5\n1\n{}0\nENDTAB\n", records));
}

enum class Shape {
    PlainLines,
    BeginsSharingAHandle,
    BeginsOfLineHandles,
    EndsSharingAHandle,
    ModelSpaceListedLast,
    HandlesNearTheTop,
    LayoutsWithoutRecords,
    LinesInANamelessSection,
    NamelessBlocks,
    LayersAtLinesHandles,
    XRecordsAtLinesHandles,
    VerticesAtLinesHandles,
    BookColorsOfLines,
    LayoutsOfPaperSpaces,
    DictionariesOfScales,
    LinesOnOneHandleInAGroup,
    XDictionariesOfOneOwner,
    ObjectsSectionsOfOneXRecord,
    ReactorsOnASharedHandle,
    SolidsOnOneHandle,
    SolidsWithoutEndMarks,
    MLinesOfMadeStyles,
    ProxiesOfFileClasses,
};

// The shapes whose solids to-dxf fills from the data store.
bool fills_solids(Shape shape) { return shape == Shape::SolidsOnOneHandle || shape == Shape::SolidsWithoutEndMarks; }

// The hexadecimal digits of the text.
std::string hex_of(std::string_view text) {
    std::string out;
    for (unsigned char c : text) fmt::format_to(std::back_inserter(out), "{:02X}", c);
    return out;
}

// The end mark of a binary ASM model.
constexpr std::string_view kAsmEnd{"\x0E\x03" "End\x0E\x02" "of\x0E\x03" "ASM\x0D\x04" "data", 20};

// n solids, on one handle or each on its own, and one ACDSRECORD of a
// small model for each (with its end mark or without).
void add_solids(std::string& entities, std::string& head, std::string& data, std::size_t n, bool one_handle,
                bool end_marks) {
    head = section("HEADER", "9\n$ACADVER\n1\nAC1032\n");
    data = "0\nACDSSCHEMA\n90\n0\n1\nAcDb3DSolid_ASM_Data\n2\nAcDbDs::ID\n280\n10\n91\n8\n";
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t h = one_handle ? kFirst : kFirst + i;
        fmt::format_to(std::back_inserter(entities), "0\n3DSOLID\n5\n{:X}\n8\n0\n100\nAcDbModelerGeometry\n70\n1\n", h);
        const std::string model = hex_of(fmt::format("ASM BinaryFile4 model {:08}", i)) + (end_marks ? hex_of(kAsmEnd) : "");
        fmt::format_to(std::back_inserter(data),
                       "0\nACDSRECORD\n90\n1\n2\nAcDbDs::ID\n280\n10\n320\n{:X}\n2\nASM_Data\n280\n15\n94\n{}\n310\n{}\n",
                       h, model.size() / 2, model);
    }
}

// The root dictionary "C" with the entries given (name, handle).
std::string root_dictionary(std::string_view entries) {
    return fmt::format("0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n281\n1\n{}", entries);
}

std::string make(Shape shape, std::size_t n) {
    std::string head, tables, blocks, entities, objects, acds;
    switch (shape) {
        case Shape::PlainLines:
            for (std::size_t i = 0; i < n; ++i) add_line(entities, kFirst + i);
            break;
        case Shape::BeginsSharingAHandle:
            for (std::size_t i = 0; i < n; ++i) add_block(blocks, i, 0x50, kFirst + i);
            break;
        case Shape::BeginsOfLineHandles:
            for (std::size_t i = 0; i < n; ++i) add_line(entities, kFirst + i);
            for (std::size_t i = 0; i < n; ++i) add_block(blocks, i, kFirst + i, kFirst + n + i);
            break;
        case Shape::EndsSharingAHandle:
            for (std::size_t i = 0; i < n; ++i) add_block(blocks, i, kFirst + i, 0x50);
            break;
        case Shape::ModelSpaceListedLast: {
            std::string records;
            for (std::size_t i = 0; i < n; ++i)
                fmt::format_to(std::back_inserter(records), "0\nBLOCK_RECORD\n5\n{:X}\n2\nA{}\n", kFirst + i, i);
            const std::string model = fmt::format("{:X}", kFirst + n);
            fmt::format_to(std::back_inserter(records),
                           "0\nBLOCK_RECORD\n5\n{}\n2\n*Model_Space\n0\nBLOCK_RECORD\n5\n{:X}\n2\n*Paper_Space\n",
                           model, kFirst + n + 1);
            tables = block_record_table(records);
            for (std::size_t i = 0; i < n; ++i) add_line(entities, kFirst + n + 2 + i, model);
            break;
        }
        case Shape::HandlesNearTheTop:
            // The block's record, which the read makes, finds no room above
            // the line at the top: from then on every handle is taken from,
            // or held inside, the gaps.
            head = section("HEADER", "9\n$HANDSEED\n5\nFFFFFFFFFFFFFFFF\n");
            blocks = "0\nBLOCK\n8\n0\n2\nA\n70\n0\n10\n0\n20\n0\n30\n0\n";
            add_line(blocks, UINT64_MAX - 1);
            blocks += "0\nENDBLK\n8\n0\n";
            for (std::size_t i = 0; i < n; ++i) add_line(entities, 0x100000 + 2 * (n - i));
            break;
        case Shape::LayoutsWithoutRecords: {
            std::string records;
            for (std::size_t i = 0; i < n; ++i)
                fmt::format_to(std::back_inserter(records), "0\nBLOCK_RECORD\n5\n{:X}\n2\n*Paper_Space{}\n", kFirst + i, i);
            tables = block_record_table(records);
            for (std::size_t i = 0; i < n; ++i)
                fmt::format_to(std::back_inserter(objects),
                               "0\nLAYOUT\n5\n{:X}\n100\nAcDbPlotSettings\n100\nAcDbLayout\n1\nL{}\n70\n1\n71\n{}\n340\n40\n",
                               kFirst + n + i, i, i % 30000 + 1);
            objects = section("OBJECTS", objects);
            break;
        }
        case Shape::LinesInANamelessSection: {
            std::string lines;
            for (std::size_t i = 0; i < n; ++i) add_line(lines, kFirst + i);
            head = "0\nSECTION\n0\nCLASS\n1\nMYCLASS\n2\nMyClass\n3\nApp\n" + lines + "0\nENDSEC\n";
            break;
        }
        case Shape::NamelessBlocks: {
            std::string records;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t r = kFirst + 2 * i;
                fmt::format_to(std::back_inserter(records), "0\nBLOCK_RECORD\n5\n{:X}\n2\nB{}\n", r, i);
                fmt::format_to(std::back_inserter(blocks),
                               "0\nBLOCK\n5\n{:X}\n330\n{:X}\n8\n0\n70\n0\n10\n0\n20\n0\n30\n0\n0\nENDBLK\n8\n0\n",
                               r + 1, r);
            }
            tables = block_record_table(records);
            break;
        }
        case Shape::LayersAtLinesHandles: {
            std::string layers;
            for (std::size_t i = 0; i < n / 2; ++i)
                fmt::format_to(std::back_inserter(layers), "0\nLAYER\n5\n{:X}\n2\nL{}\n70\n0\n62\n7\n6\nContinuous\n",
                               kFirst + i, i);
            tables = section("TABLES", "0\nTABLE\n2\nLAYER\n5\n2\n" + layers + "0\nENDTAB\n");
            for (std::size_t i = 0; i < n / 2; ++i) add_line(entities, kFirst + i);
            break;
        }
        case Shape::XRecordsAtLinesHandles: {
            for (std::size_t i = 0; i < n / 2; ++i) add_line(entities, kFirst + i);
            std::string root = "0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n281\n1\n";
            std::string records;
            for (std::size_t i = 0; i < n / 2; ++i) {
                fmt::format_to(std::back_inserter(root), "3\nX{}\n350\n{:X}\n", i, kFirst + i);
                fmt::format_to(std::back_inserter(records),
                               "0\nXRECORD\n5\n{:X}\n330\nC\n100\nAcDbXrecord\n280\n1\n1\nnote\n", kFirst + i);
            }
            objects = section("OBJECTS", root + records);
            break;
        }
        case Shape::VerticesAtLinesHandles: {
            tables = block_record_table("0\nBLOCK_RECORD\n5\n20\n2\nB0\n");
            blocks = "0\nBLOCK\n5\n21\n8\n0\n2\nB0\n70\n0\n10\n0\n20\n0\n30\n0\n3\nB0\n";
            for (std::size_t i = 0; i < n / 2; ++i) add_line(blocks, kFirst + i);
            blocks += "0\nENDBLK\n5\n22\n8\n0\n";
            fmt::format_to(std::back_inserter(entities), "0\nPOLYLINE\n5\n{:X}\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n8\n",
                           kFirst + n);
            for (std::size_t i = 0; i < n / 2; ++i)
                fmt::format_to(std::back_inserter(entities),
                               "0\nVERTEX\n5\n{:X}\n8\n0\n10\n{}\n20\n0\n30\n0\n70\n32\n", kFirst + i, i);
            fmt::format_to(std::back_inserter(entities), "0\nSEQEND\n5\n{:X}\n8\n0\n", kFirst + n + 1);
            break;
        }
        case Shape::BookColorsOfLines: {
            std::string colors = "0\nDICTIONARY\n5\nD\n330\nC\n100\nAcDbDictionary\n281\n1\n", records;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t color = kFirst + n + i;
                const std::uint32_t rgb = static_cast<std::uint32_t>(i % 0xFFFFFF);
                fmt::format_to(std::back_inserter(entities),
                               "0\nLINE\n5\n{:X}\n8\n0\n62\n1\n420\n{}\n430\nBOOK$C{}\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n",
                               kFirst + i, rgb, i);
                fmt::format_to(std::back_inserter(colors), "3\nBOOK$C{}\n350\n{:X}\n", i, color);
                fmt::format_to(std::back_inserter(records),
                               "0\nDBCOLOR\n5\n{:X}\n330\nD\n100\nAcDbColor\n62\n1\n420\n{}\n430\nBOOK$C{}\n", color,
                               rgb, i);
            }
            objects = section("OBJECTS", root_dictionary("3\nACAD_COLOR\n350\nD\n") + colors + records);
            break;
        }
        case Shape::LayoutsOfPaperSpaces: {
            // Per layout: its block record, BLOCK, VIEWPORT, ENDBLK and LAYOUT.
            std::string records, layouts = "0\nDICTIONARY\n5\nD\n330\nC\n100\nAcDbDictionary\n281\n1\n", list;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t r = kFirst + 5 * i;
                fmt::format_to(std::back_inserter(records), "0\nBLOCK_RECORD\n5\n{:X}\n2\n*Paper_Space{}\n340\n{:X}\n", r, i,
                               r + 4);
                fmt::format_to(std::back_inserter(blocks),
                               "0\nBLOCK\n5\n{:X}\n330\n{:X}\n8\n0\n2\n*Paper_Space{}\n70\n0\n10\n0\n20\n0\n30\n0\n"
                               "0\nVIEWPORT\n5\n{:X}\n330\n{:X}\n67\n1\n8\n0\n10\n5\n20\n5\n30\n0\n40\n10\n41\n10\n"
                               "0\nENDBLK\n5\n{:X}\n330\n{:X}\n8\n0\n",
                               r + 1, r, i, r + 2, r, r + 3, r);
                fmt::format_to(std::back_inserter(layouts), "3\nL{}\n350\n{:X}\n", i, r + 4);
                fmt::format_to(std::back_inserter(list),
                               "0\nLAYOUT\n5\n{:X}\n330\nD\n100\nAcDbPlotSettings\n100\nAcDbLayout\n1\nL{}\n70\n1\n71\n{}\n330\n{:X}\n",
                               r + 4, i, i % 30000 + 1, r);
            }
            tables = block_record_table(records);
            objects = section("OBJECTS", root_dictionary("3\nACAD_LAYOUT\n350\nD\n") + layouts + list);
            break;
        }
        case Shape::DictionariesOfScales: {
            // Per scale: its SCALE, a dictionary and the DICTIONARYVAR that
            // dictionary names as its CANNOSCALE.
            std::string entries = "3\nACAD_SCALELIST\n350\nD\n";
            std::string scales = "0\nDICTIONARY\n5\nD\n330\nC\n100\nAcDbDictionary\n281\n1\n", records;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t h = kFirst + 3 * i;
                fmt::format_to(std::back_inserter(entries), "3\nV{}\n350\n{:X}\n", i, h + 1);
                fmt::format_to(std::back_inserter(scales), "3\nS{}\n350\n{:X}\n", i, h);
                fmt::format_to(std::back_inserter(records),
                               "0\nSCALE\n5\n{:X}\n330\nD\n100\nAcDbScale\n70\n0\n300\n1:{}\n140\n1.0\n141\n{}\n290\n0\n"
                               "0\nDICTIONARY\n5\n{:X}\n330\nC\n100\nAcDbDictionary\n281\n1\n3\nCANNOSCALE\n350\n{:X}\n"
                               "0\nDICTIONARYVAR\n5\n{:X}\n330\n{:X}\n100\nDictionaryVariables\n280\n0\n1\n1:{}\n",
                               h, i + 1, i + 1, h + 1, h + 2, h + 2, h + 1, i + 1);
            }
            objects = section("OBJECTS", root_dictionary(entries) + scales + records);
            break;
        }
        case Shape::LinesOnOneHandleInAGroup: {
            for (std::size_t i = 0; i < n; ++i) add_line(entities, kFirst);
            std::string group = root_dictionary("3\nACAD_GROUP\n350\nD\n") +
                                "0\nDICTIONARY\n5\nD\n330\nC\n100\nAcDbDictionary\n281\n1\n3\nG\n350\nE\n"
                                "0\nGROUP\n5\nE\n330\nD\n100\nAcDbGroup\n300\n\n70\n0\n71\n1\n";
            for (std::size_t i = 0; i < n; ++i) fmt::format_to(std::back_inserter(group), "340\n{:X}\n", kFirst);
            objects = section("OBJECTS", group);
            break;
        }
        case Shape::XDictionariesOfOneOwner: {
            const std::uint64_t dictionaries = kFirst + n;
            for (std::size_t i = 0; i < n; ++i)
                fmt::format_to(std::back_inserter(entities),
                               "0\nLINE\n5\n{:X}\n102\n{{ACAD_XDICTIONARY\n360\n{:X}\n102\n}}\n8\n0\n10\n0\n20\n0\n"
                               "30\n0\n11\n1\n21\n1\n31\n0\n",
                               kFirst + i, dictionaries + i);
            std::string owner = root_dictionary("3\nALL\n350\nD\n") +
                                "0\nDICTIONARY\n5\nD\n330\nC\n100\nAcDbDictionary\n281\n1\n";
            std::string listed;
            for (std::size_t i = 0; i < n; ++i) {
                fmt::format_to(std::back_inserter(owner), "3\nX{}\n350\n{:X}\n", i, dictionaries + i);
                fmt::format_to(std::back_inserter(listed), "0\nDICTIONARY\n5\n{:X}\n330\nD\n100\nAcDbDictionary\n281\n1\n",
                               dictionaries + i);
            }
            objects = section("OBJECTS", owner + listed);
            break;
        }
        case Shape::ObjectsSectionsOfOneXRecord: {
            std::string entries;
            for (std::size_t i = 0; i < n; ++i) fmt::format_to(std::back_inserter(entries), "3\nX{}\n350\n{:X}\n", i, kFirst + i);
            objects = section("OBJECTS", root_dictionary(entries));
            for (std::size_t i = 0; i < n; ++i)
                objects += section("OBJECTS", fmt::format("0\nXRECORD\n5\n{:X}\n330\nC\n100\nAcDbXrecord\n280\n1\n1\nv{}\n",
                                                          kFirst + i, i));
            break;
        }
        case Shape::ReactorsOnASharedHandle: {
            for (std::size_t i = 0; i < n; ++i)
                fmt::format_to(std::back_inserter(entities),
                               "0\nLINE\n5\n{:X}\n102\n{{ACAD_REACTORS\n330\nE\n102\n}}\n8\n0\n10\n0\n20\n0\n30\n0\n"
                               "11\n1\n21\n1\n31\n0\n",
                               kFirst);
            std::string data = root_dictionary("3\nDATA\n350\nE\n") +
                               "0\nXRECORD\n5\nE\n330\nC\n100\nAcDbXrecord\n280\n1\n";
            for (std::size_t i = 0; i < n; ++i) fmt::format_to(std::back_inserter(data), "330\n{:X}\n", kFirst);
            objects = section("OBJECTS", data);
            break;
        }
        case Shape::SolidsOnOneHandle:
        case Shape::SolidsWithoutEndMarks:
            add_solids(entities, head, acds, n, shape == Shape::SolidsOnOneHandle,
                       shape == Shape::SolidsOnOneHandle);
            break;
        case Shape::MLinesOfMadeStyles:
            for (std::size_t i = 0; i < n; ++i)
                fmt::format_to(std::back_inserter(entities),
                               "0\nMLINE\n5\n{:X}\n8\n0\n100\nAcDbMline\n2\nSTYLE{}\n40\n1\n70\n0\n71\n1\n"
                               "72\n2\n73\n1\n10\n0\n20\n0\n30\n0\n11\n0\n21\n0\n31\n0\n12\n1\n22\n0\n32\n0\n"
                               "13\n0\n23\n1\n33\n0\n74\n1\n41\n0\n75\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n0\n"
                               "32\n0\n13\n0\n23\n1\n33\n0\n74\n1\n41\n0\n75\n0\n",
                               kFirst + i, i);
            break;
        case Shape::ProxiesOfFileClasses: {
            head = section("HEADER", "9\n$ACADVER\n1\nAC1032\n");
            std::string classes;
            for (std::size_t i = 0; i < n; ++i) {
                fmt::format_to(std::back_inserter(classes),
                               "0\nCLASS\n1\nZZPROXY{}\n2\nZzProxy\n3\nApp\n90\n0\n91\n1\n280\n0\n281\n1\n", i);
                fmt::format_to(std::back_inserter(entities),
                               "0\nACAD_PROXY_ENTITY\n5\n{:X}\n100\nAcDbEntity\n8\n0\n100\nAcDbProxyEntity\n90\n498\n"
                               "91\n{}\n95\n196635\n70\n1\n92\n4\n310\n10203040\n93\n21\n310\nDEADB8\n94\n0\n",
                               kFirst + i, 500 + i);
            }
            head += section("CLASSES", classes);
            break;
        }
    }
    std::string s = head + tables;
    const std::string b = blocks.empty() ? std::string() : section("BLOCKS", blocks);
    const std::string e = section("ENTITIES", entities);
    // The lines come first where the blocks repeat their handles.
    s += shape == Shape::BeginsOfLineHandles ? e + b : b + e;
    s += objects;
    if (!acds.empty()) s += section("ACDSDATA", acds);
    s += "0\nEOF\n";
    return s;
}

// The file of one shape and size, made once for its repetitions.
const std::vector<std::byte>& file(Shape shape, std::size_t n) { return bench::made_once(shape, n, make); }

// The converter's two roads, in memory: to DWG, and the DWG back to DXF
// (with to-dxf's fill of the solids from the data store, where asked).
bool convert(const std::vector<std::byte>& dxf, bool fill_solids = false) {
    using namespace plotwerk::io;
    auto reader = dxf::reader::DxfReader::from_bytes(dxf);
    if (!reader) return false;
    auto doc = std::move(*reader).read();
    if (!doc) return false;
    dwg::decode_history_bodies(*doc);
    doc->version = plotwerk::DxfVersion::AC1032;
    auto dwg_bytes = dwg::dwg_writer::write_to_vec(*doc);
    if (!dwg_bytes) return false;
    dwg::dwg_reader::DwgReadOptions options;
    options.entity_records = false;
    auto back = dwg::dwg_reader::DwgReader::from_bytes(std::move(*dwg_bytes), options);
    auto again = std::move(back).read();
    if (!again) return false;
    if (fill_solids) dwg::acds::fill({}, *again);
    auto text = dxf::writer::DxfWriter{*again}.write_to_vec();
    if (!text) return false;
    benchmark::DoNotOptimize(text->data());
    return true;
}

void run(benchmark::State& state, Shape shape) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::byte>& bytes = file(shape, n);
    for (auto _ : state)
        if (!convert(bytes, fills_solids(shape))) {
            state.SkipWithError("the conversion failed");
            return;
        }
    bench::time_per_item(state, "per_record_ns", static_cast<double>(n));
}

// ---- one dictionary of n xrecords ----
// XRecordsInOneDictionary: n XRECORDs, the entries of one dictionary under
// the root, through the same road, judged against as many plain LINEs at
// 10,000, 40,000 and 160,000 (the DWG write once looked through the
// dictionary for each of its xrecords).

std::string xrecords_in_one_dictionary(std::size_t n) {
    std::string objects = "0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n281\n1\n3\nMANY\n350\nD\n"
                          "0\nDICTIONARY\n5\nD\n330\nC\n100\nAcDbDictionary\n281\n1\n";
    auto out = std::back_inserter(objects);
    for (std::size_t i = 0; i < n; ++i) fmt::format_to(out, "3\nR{}\n350\n{:X}\n", i, kFirst + i);
    for (std::size_t i = 0; i < n; ++i)
        fmt::format_to(out, "0\nXRECORD\n5\n{:X}\n330\nD\n100\nAcDbXrecord\n280\n1\n1\nv{}\n", kFirst + i, i);
    return section("ENTITIES", "") + section("OBJECTS", objects) + "0\nEOF\n";
}

void BM_XRecordsInOneDictionary(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    static std::size_t made = 0;
    static std::vector<std::byte> bytes;
    if (made != n) {
        const std::string s = xrecords_in_one_dictionary(n);
        const auto* b = reinterpret_cast<const std::byte*>(s.data());
        bytes.assign(b, b + s.size());
        made = n;
    }
    for (auto _ : state)
        if (!convert(bytes)) return state.SkipWithError("the conversion failed");
    bench::time_per_item(state, "per_record_ns", static_cast<double>(n));
}
BENCHMARK(BM_XRecordsInOneDictionary)
    ->Arg(10'000)
    ->Arg(40'000)
    ->Arg(160'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(bench::kRepetitions);
// The floor at the largest size.
void BM_PlainLines(benchmark::State& state);
BENCHMARK(BM_PlainLines)->Arg(160'000)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);
BENCH_FLOOR(BM_XRecordsInOneDictionary, BM_PlainLines);
BENCH_SIZES(BM_XRecordsInOneDictionary, 40'000, 160'000);

// A shape's benchmark at the sizes given.
#define SHAPE_AT(name, ...)                                                                               \
    void BM_##name(benchmark::State& state) { run(state, Shape::name); }                                  \
    BENCHMARK(BM_##name)->ArgsProduct({{__VA_ARGS__}})->Unit(benchmark::kMillisecond)                     \
        ->Repetitions(bench::kRepetitions)
#define ODD_SHAPE(name) SHAPE_AT(name, 10'000, 40'000)

ODD_SHAPE(PlainLines);
ODD_SHAPE(BeginsSharingAHandle);
ODD_SHAPE(BeginsOfLineHandles);
ODD_SHAPE(EndsSharingAHandle);
ODD_SHAPE(ModelSpaceListedLast);
ODD_SHAPE(HandlesNearTheTop);
ODD_SHAPE(LayoutsWithoutRecords);
ODD_SHAPE(LinesInANamelessSection);
ODD_SHAPE(NamelessBlocks);

#define PAIRED_SHAPE(name) SHAPE_AT(name, 40'000, 160'000, 640'000)

// The floor of the paired shapes, at their sizes.
void BM_PlainLinesOfPairs(benchmark::State& state) { run(state, Shape::PlainLines); }
BENCHMARK(BM_PlainLinesOfPairs)->Arg(40'000)->Arg(160'000)->Arg(640'000)->Unit(benchmark::kMillisecond)
    ->Repetitions(bench::kRepetitions);
PAIRED_SHAPE(LayersAtLinesHandles);
PAIRED_SHAPE(XRecordsAtLinesHandles);
PAIRED_SHAPE(VerticesAtLinesHandles);
BENCH_FLOOR(BM_LayersAtLinesHandles, BM_PlainLinesOfPairs);
BENCH_FLOOR(BM_XRecordsAtLinesHandles, BM_PlainLinesOfPairs);
BENCH_FLOOR(BM_VerticesAtLinesHandles, BM_PlainLinesOfPairs);
BENCH_SIZES(BM_PlainLinesOfPairs, 40'000, 640'000);
BENCH_SIZES(BM_LayersAtLinesHandles, 40'000, 640'000);
BENCH_SIZES(BM_XRecordsAtLinesHandles, 40'000, 640'000);
BENCH_SIZES(BM_VerticesAtLinesHandles, 40'000, 640'000);

// A shape at two sizes, judged against a floor that runs at them too.
#define JUDGED_SHAPE(name, floor, small, large)             \
    SHAPE_AT(name, small, large);                           \
    BENCH_FLOOR(BM_##name, floor);                          \
    BENCH_SIZES(BM_##name, small, large)

// Judged against the floor of the paired shapes.
JUDGED_SHAPE(BookColorsOfLines, BM_PlainLinesOfPairs, 40'000, 160'000);
JUDGED_SHAPE(LayoutsOfPaperSpaces, BM_PlainLinesOfPairs, 40'000, 160'000);
JUDGED_SHAPE(DictionariesOfScales, BM_PlainLinesOfPairs, 40'000, 160'000);

// A floor of plain LINEs at two sizes, for the shapes judged at them.
#define PLAIN_FLOOR(name, small, large)                                                                \
    void BM_##name(benchmark::State& state) { run(state, Shape::PlainLines); }                         \
    BENCHMARK(BM_##name)->Arg(small)->Arg(large)->Unit(benchmark::kMillisecond)                        \
        ->Repetitions(bench::kRepetitions);                                                            \
    BENCH_SIZES(BM_##name, small, large)

// The floor of the shapes of many records behind one handle, at their sizes.
PLAIN_FLOOR(PlainLinesOfCrowds, 8'000, 32'000);
JUDGED_SHAPE(LinesOnOneHandleInAGroup, BM_PlainLinesOfCrowds, 8'000, 32'000);
JUDGED_SHAPE(XDictionariesOfOneOwner, BM_PlainLinesOfCrowds, 8'000, 32'000);

// The floor of the shapes once walked over all read so far, at their sizes.
PLAIN_FLOOR(PlainLinesOfRepeats, 40'000, 160'000);
JUDGED_SHAPE(ObjectsSectionsOfOneXRecord, BM_PlainLinesOfRepeats, 40'000, 160'000);
JUDGED_SHAPE(ReactorsOnASharedHandle, BM_PlainLinesOfRepeats, 40'000, 160'000);

// Lists and stores read once per record.
JUDGED_SHAPE(SolidsOnOneHandle, BM_PlainLines, 10'000, 40'000);
JUDGED_SHAPE(SolidsWithoutEndMarks, BM_PlainLines, 10'000, 40'000);
JUDGED_SHAPE(MLinesOfMadeStyles, BM_PlainLinesOfRepeats, 40'000, 160'000);
JUDGED_SHAPE(ProxiesOfFileClasses, BM_PlainLinesOfCrowds, 8'000, 32'000);

BENCH_FLOOR(BM_BeginsSharingAHandle, BM_PlainLines);
BENCH_FLOOR(BM_BeginsOfLineHandles, BM_PlainLines);
BENCH_FLOOR(BM_EndsSharingAHandle, BM_PlainLines);
BENCH_FLOOR(BM_ModelSpaceListedLast, BM_PlainLines);
BENCH_FLOOR(BM_HandlesNearTheTop, BM_PlainLines);
BENCH_FLOOR(BM_LayoutsWithoutRecords, BM_PlainLines);
BENCH_FLOOR(BM_LinesInANamelessSection, BM_PlainLines);
BENCH_FLOOR(BM_NamelessBlocks, BM_PlainLines);
BENCH_SIZES(BM_PlainLines, 10'000, 40'000);
BENCH_SIZES(BM_BeginsSharingAHandle, 10'000, 40'000);
BENCH_SIZES(BM_BeginsOfLineHandles, 10'000, 40'000);
BENCH_SIZES(BM_EndsSharingAHandle, 10'000, 40'000);
BENCH_SIZES(BM_ModelSpaceListedLast, 10'000, 40'000);
BENCH_SIZES(BM_HandlesNearTheTop, 10'000, 40'000);
BENCH_SIZES(BM_LayoutsWithoutRecords, 10'000, 40'000);
BENCH_SIZES(BM_LinesInANamelessSection, 10'000, 40'000);
BENCH_SIZES(BM_NamelessBlocks, 10'000, 40'000);

// ---- the data store's read ----

// A data store of n payloads as the DWG reader meets one that no record
// segment lists: each a small model with its end mark, all of one start
// mark or every other one of the other.
std::string data_store(std::size_t n, bool both_marks) {
    std::string out(64, 'p');
    for (std::size_t i = 0; i < n; ++i) {
        out += both_marks && i % 2 == 1 ? "ACIS BinaryFile" : "ASM BinaryFile4";
        fmt::format_to(std::back_inserter(out), " model {:08}", i);
        out += kAsmEnd;
        out += std::string(16, 'p');
    }
    return out;
}

// What the DWG read takes of the store: the payloads of the records, and
// failing those the payloads cut from the store by their marks.
void read_store(benchmark::State& state, bool both_marks) {
    namespace dwg_reader = plotwerk::io::dwg::dwg_reader;
    const auto n = static_cast<std::size_t>(state.range(0));
    static std::pair<std::size_t, bool> made{0, false};
    static std::vector<std::byte> bytes;
    if (made != std::pair{n, both_marks}) {
        const std::string s = data_store(n, both_marks);
        const auto* b = reinterpret_cast<const std::byte*>(s.data());
        bytes.assign(b, b + s.size());
        made = {n, both_marks};
    }
    for (auto _ : state) {
        auto records = dwg_reader::extract_acds_record_blobs(bytes, {});
        auto payloads = dwg_reader::extract_acds_sab_blobs(bytes);
        if (!records.empty() || payloads.size() != n) return state.SkipWithError("the store did not read");
        benchmark::DoNotOptimize(payloads.data());
    }
    bench::time_per_item(state, "per_record_ns", static_cast<double>(n));
}

#define STORE_SHAPE(name, both)                                                           \
    void BM_##name(benchmark::State& state) { read_store(state, both); }                 \
    BENCHMARK(BM_##name)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond)         \
        ->Repetitions(bench::kRepetitions);                                               \
    BENCH_SIZES(BM_##name, 10'000, 40'000)

STORE_SHAPE(StoreOfBothStartMarks, true);
STORE_SHAPE(StoreOfOneStartMark, false);
BENCH_FLOOR(BM_StoreOfOneStartMark, BM_StoreOfBothStartMarks);

// ---- the frame's cost ----

// The DXF read alone, the floor of the frame's shapes.
void read_only(benchmark::State& state, Shape shape) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::byte>& bytes = file(shape, n);
    for (auto _ : state) {
        auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(bytes);
        if (!reader) return state.SkipWithError("the read failed");
        auto doc = std::move(*reader).read();
        if (!doc || doc->entities.size() != n) return state.SkipWithError("the read failed");
        benchmark::DoNotOptimize(doc->entities.data());
    }
    bench::time_per_item(state, "per_record_ns", static_cast<double>(n));
}

// The frame alone, made over the whole file.
void frame_only(benchmark::State& state, Shape shape) {
    using namespace plotwerk::io::dxf::reader;
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::byte>& bytes = file(shape, n);
    for (auto _ : state) {
        DxfTextReader stream(std::make_unique<MemorySource>(std::span<const std::byte>(bytes)));
        const FileFrame frame = frame_file(stream);
        benchmark::DoNotOptimize(frame.section_at(0));
    }
    bench::time_per_item(state, "per_record_ns", static_cast<double>(n));
}

#define FRAME_SHAPE(name, how, shape)                                                    \
    void BM_##name(benchmark::State& state) { how(state, Shape::shape); }               \
    BENCHMARK(BM_##name)->Arg(40'000)->Arg(160'000)->Unit(benchmark::kMillisecond)      \
        ->Repetitions(bench::kRepetitions);                                              \
    BENCH_SIZES(BM_##name, 40'000, 160'000)

FRAME_SHAPE(ReadPlainLines, read_only, PlainLines);
FRAME_SHAPE(ReadLinesInANamelessSection, read_only, LinesInANamelessSection);
FRAME_SHAPE(FrameOfPlainLines, frame_only, PlainLines);
FRAME_SHAPE(FrameOfANamelessSection, frame_only, LinesInANamelessSection);
BENCH_FLOOR(BM_ReadLinesInANamelessSection, BM_ReadPlainLines);
BENCH_FLOOR(BM_FrameOfPlainLines, BM_ReadPlainLines);
BENCH_FLOOR(BM_FrameOfANamelessSection, BM_ReadPlainLines);

}  // namespace
