/*
 * Runs the converter's entry points as a command line would and checks what they return and what
 * lands on disk. The first tests cover argument, message, extension and size rules; the later ones
 * write JSON to the temporary directory, pass it through skelvane_dwg::run and inspect the DXF or
 * DWG that comes out. Two helpers, dwg_record_kinds and read_back, open written files with the
 * plotwerk readers, so output is judged by its contents and not by run's result alone. The tests
 * share fixed file names in the temporary directory, and within a test the runs are ordered, since
 * to-dwg reads the DXF that an earlier from-json wrote.
 */
#include "skelvane_dwg/entry.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <map>
#include <memory>
#include <vector>

#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "support/file.hpp"

namespace {

using skelvane_dwg::OutputFormat;

TEST(Entry, WrongArgumentsGiveTheUsage) {
    // Commands are matched by exact spelling and take exactly two paths, so a wrong case, an
    // underscore for the hyphen, a missing path and an extra one each end in the usage text. The
    // last case has the right shape, but its input path holds a lone 0xFF byte, which is never
    // valid UTF-8.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"to-dxf", "a.dwg"},
        {"to-dxf", "a.dwg", "b.dxf", "extra"},
        {"TO-DXF", "a.dwg", "b.dxf"},
        {"to_dxf", "a.dwg", "b.dxf"},
        {"from-json", std::string("a\xff.json"), "b.dxf"},
    };
    for (const auto& args : cases) {
        auto r = skelvane_dwg::run(args);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), skelvane_dwg::kUsage);
    }
}

TEST(Entry, ErrorLineShaping) {
    // The literal is split after \x7f because a hex escape takes as many hex digits as follow, and
    // the letter d would be read as one. U+0085 takes two bytes in UTF-8 yet becomes a single
    // space, so the replacement goes by character, not by byte.
    EXPECT_EQ(skelvane_dwg::shape_error_line("a\nb\tc\x7f" "d\u0085e"), "a b c d e");
    const std::string exact(500, 'x');
    EXPECT_EQ(skelvane_dwg::shape_error_line(exact), exact);
    // 501 characters, the last one outside ASCII: cut at 500 characters.
    std::string longer(499, 'x');
    // These two characters make 501 characters but 503 bytes, which tells a cut by characters from
    // a cut by bytes. The ellipsis is added after the 500 kept characters, so the shaped line is
    // itself 501 characters long.
    longer += "\u00e9\u00e9";
    EXPECT_EQ(skelvane_dwg::shape_error_line(longer), std::string(499, 'x') + "\u00e9\u2026");
}

TEST(Entry, OutputFormatFromTheExtension) {
    // format is compared only when ok is true, so the refused cases leave it value-initialized.
    // The name ".dwg" is refused because a leading dot starts a file name and not an extension,
    // the same rule std::filesystem::path::extension follows.
    struct Case {
        const char* path;
        bool ok;
        OutputFormat format;
    } cases[] = {
        {"out.dwg", true, OutputFormat::Dwg}, {"dir/out.DXF", true, OutputFormat::Dxf},
        {"a.b.Dwg", true, OutputFormat::Dwg}, {"out.json", false, {}},
        {"out", false, {}},                   {".dwg", false, {}},
        {"dir/..", false, {}},
    };
    for (const auto& c : cases) {
        auto f = skelvane_dwg::output_format(c.path);
        // An ASSERT and not an EXPECT: it leaves the test on a mismatch, so neither *f nor
        // f.error() below is read from a result in the wrong state.
        ASSERT_EQ(f.has_value(), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(*f, c.format) << c.path;
        } else {
            EXPECT_EQ(f.error(), std::string(c.path) + ": the output must end in .dwg or .dxf");
        }
    }
}

TEST(Entry, OutputKindIsCheckedBeforeTheInput) {
    // Both paths are bad on purpose, so the message shows which check ran first. Were the input
    // opened before the extension was looked at, the error would start with /nonexistent/in.json.
    auto r = skelvane_dwg::run(std::vector<std::string>{"from-json", "/nonexistent/in.json", "out.txt"});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "out.txt: the output must end in .dwg or .dxf");
}

TEST(Entry, ReleaseLabels) {
    EXPECT_EQ(skelvane_dwg::release("AC1015"), "2000");
    EXPECT_EQ(skelvane_dwg::release("AC1009"), "R12");
    EXPECT_EQ(skelvane_dwg::release("AC1032"), "2018");
    EXPECT_EQ(skelvane_dwg::release("AC1010"), "unknown");
    // "AC101" is a prefix of "AC1015", so a lookup that compared only the leading characters would
    // wrongly return a release here.
    EXPECT_EQ(skelvane_dwg::release("AC101"), "unknown");
}

TEST(Entry, SizeGate) {
    const std::string path = ::testing::TempDir() + "size_gate.bin";
    {
        // The inner scope destroys the stream, which flushes and closes the file; without that the
        // size on disk might still be short of 2048 when it is checked.
        std::ofstream f(path, std::ios::binary);
        f << std::string(2048, 'a');
    }
    EXPECT_TRUE(skelvane_dwg::check_size_at_most(path, 2048));
    // The limit is inclusive: a file of 2048 bytes passes a limit of 2048 and fails one of 2047.
    // The message gives the limit in whole megabytes, so 2047 bytes reads as 0 MB.
    auto r = skelvane_dwg::check_size_at_most(path, 2047);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), path + " is larger than 0 MB");
    auto missing = skelvane_dwg::check_size_at_most("/nonexistent/x.dwg", 10);
    ASSERT_FALSE(missing);
    // rfind with position 0 can match only at the very start, so this is a prefix test. What
    // follows the colon is the system's own text, which differs between platforms.
    EXPECT_EQ(missing.error().rfind("cannot read /nonexistent/x.dwg: ", 0), 0u);
}

}  // namespace

namespace {

TEST(Entry, FromJsonReadsAndValidatesBeforeBuilding) {
    const std::string dir = ::testing::TempDir();
    // The temporary stream is destroyed at the end of its statement, so the file is complete
    // before its path is returned. Opening it truncates, which lets the loop below reuse one name
    // for all cases.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir + name, std::ios::binary) << text;
        return dir + name;
    };
    // The cases fail at successive stages: text that does not parse, valid JSON whose root is not
    // an object, and an object whose "format" is wrong. message_start is what must follow the
    // input path and ": ".
    struct Case {
        std::string text;
        std::string message_start;
    } cases[] = {
        {"{\"format\": 1", "the JSON is not valid: "},
        {"[]", ""},  // any validation message: not an object
        {"{\"format\": \"other\"}", "\"format\" must be \"skelvane-exchange\""},
    };
    for (const auto& c : cases) {
        const auto in = write("from_json_case.json", c.text);
        auto r = skelvane_dwg::run(std::vector<std::string>{"from-json", in, dir + "out.dxf"});
        ASSERT_FALSE(r) << c.text;
        // The message names the input first.
        EXPECT_EQ(r.error().rfind(in + ": " + c.message_start, 0), 0u) << r.error();
    }
}

TEST(Entry, FromJsonOutputFailures) {
    const std::string dir = ::testing::TempDir();
    const std::string example = std::string(SKELVANE_SOURCE_DIR) + "/examples/two-rooms.json";
    (void)example;
    // An output that cannot be created names the output and the system's text.
    const std::string curves = std::string(SKELVANE_SOURCE_DIR) + "/skelvane_dwg/tests/curves.json";
    // The input has to be a valid exchange file. A failure while reading it would be reported
    // under the input's path, as the test above shows, and this prefix would not match.
    auto missing = skelvane_dwg::run(std::vector<std::string>{"from-json", curves, "/nonexistent/dir/out.dxf"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().rfind("cannot write /nonexistent/dir/out.dxf: ", 0), 0u) << missing.error();
}

TEST(Entry, FromJsonWritesHatchesAndDimensionsToDxf) {
    const std::string dir = ::testing::TempDir();
    std::ofstream(dir + "hatch.json", std::ios::binary)
        << R"({"format": "skelvane-exchange", "version": 1,
              "dimensionStyles": [{"name": "D", "textHeight": 2.5, "ends": "arrow", "decimals": 2,
                "separator": ".", "lengthFactor": 1, "endSize": 2.5, "extensionOffset": 0.625,
                "extensionBeyond": 1.25, "gap": 0.625}],
              "entities": [{"type": "hatch", "solid": true, "loops": [[[0, 0, 0], [1, 0, 0], [1, 1, 0]]]},
                           {"type": "dimension", "kind": "linear", "measurement": 5, "style": "D",
                            "start": [0, 0, 0], "end": [5, 0, 0], "textAt": [2, 1, 0], "parts": []}]})";
    const std::string out = dir + "hatch.dxf";
    // Removes what an earlier run may have left, so the checks below can only be met by a file
    // written now.
    std::filesystem::remove(out);
    auto r = skelvane_dwg::run(std::vector<std::string>{"from-json", dir + "hatch.json", out});
    ASSERT_TRUE(r) << r.error();
    std::ifstream in(out, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // DXF puts each value on a line of its own. The line breaks on both sides require the entity
    // name to be a whole line, so a longer word that contains it does not count.
    EXPECT_NE(text.find("\r\nHATCH\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nDIMENSION\r\n"), std::string::npos);
    // EOF is the closing record of a DXF file; finding it at the very end shows that the file was
    // written through to its last line.
    EXPECT_TRUE(text.ends_with("EOF\r\n"));
}

}  // namespace

namespace {

// The records of a written DWG file by type code, every one framed.
std::map<std::uint16_t, int> dwg_record_kinds(const std::string& path) {
    using namespace plotwerk::io::dwg;
    std::map<std::uint16_t, int> kinds;
    auto bytes = support::file::read_file(path, 1 << 26);
    // ASSERT macros return without a value and cannot be used in a function that returns one. Each
    // failure is therefore recorded with EXPECT and followed by an early return of the counts so
    // far, which keeps the next step from using a missing result.
    EXPECT_TRUE(bytes);
    if (!bytes) return kinds;
    DwgContainerReader reader(std::make_shared<const std::vector<std::byte>>(*bytes), false);
    auto info = reader.read_file_header();
    EXPECT_TRUE(info);
    if (!info) return kinds;
    // The code AC1032 is release 2018. The object reader further down is created for this same
    // version, so the two have to change together.
    EXPECT_EQ(info->version_text, "AC1032");
    auto handles = reader.get_section_buffer("AcDb:Handles", *info);
    auto objects = reader.get_section_buffer("AcDb:AcDbObjects", *info);
    EXPECT_TRUE(handles && objects);
    if (!handles || !objects) return kinds;
    const auto locations = dwg_stream_readers::handle_reader::read_handles(*handles);
    DwgObjectReader::HandleOffsets offsets;
    // Rebuilds the handle table in the map type the object reader expects, with the positions as
    // unsigned 64-bit numbers.
    for (const auto& [h, at] : locations) offsets.emplace(h, static_cast<std::uint64_t>(at));
    const auto records = DwgObjectReader::create(*objects, plotwerk::DxfVersion::AC1032, offsets).value();
    // Reads the record at every position the handle table lists. One that cannot be read fails the
    // test under its handle, but the loop goes on, so a single run reports all the bad handles.
    for (const auto& [h, at] : locations) {
        auto rec = records.read_record_at(static_cast<std::uint64_t>(at));
        EXPECT_TRUE(rec) << h.to_string();
        if (rec) ++kinds[rec->type_code];
    }
    return kinds;
}

// from-json writes the examples as DWG; to-dwg turns the DXF of the same
// drawing into a DWG with the same records by kind.
TEST(Entry, FromJsonAndToDwgWriteDwg) {
    const std::string dir = ::testing::TempDir();
    for (const std::string& example : {std::string(SKELVANE_SOURCE_DIR) + "/examples/two-rooms.json",
                                      std::string(SKELVANE_SOURCE_DIR) + "/skelvane_dwg/tests/curves.json"}) {
        SCOPED_TRACE(example);
        // Both examples use these same three names, so the second pass overwrites the first. The
        // refused conversion after the loop takes the from-json.dwg of the last pass as its input.
        const std::string dwg = dir + "from-json.dwg", dxf = dir + "from-json.dxf", back = dir + "to-dwg.dwg";
        ASSERT_TRUE(skelvane_dwg::run(std::vector<std::string>{"from-json", example, dwg}));
        ASSERT_TRUE(skelvane_dwg::run(std::vector<std::string>{"from-json", example, dxf}));
        auto r = skelvane_dwg::run(std::vector<std::string>{"to-dwg", dxf, back});
        ASSERT_TRUE(r) << r.error();
        const auto direct = dwg_record_kinds(dwg);
        // at() throws if a file has no record of this type code. That rules out the case where
        // both maps are empty and the full comparison on the next line would hold for nothing.
        EXPECT_EQ(direct.at(49), dwg_record_kinds(back).at(49));
        EXPECT_EQ(direct, dwg_record_kinds(back));
    }
    // Feeds a DWG to the command that expects a DXF. The failure must come from reading, and no
    // output file may remain.
    auto bad = skelvane_dwg::run(std::vector<std::string>{"to-dwg", dir + "from-json.dwg", dir + "refused.dwg"});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().rfind("cannot read the DXF: ", 0), 0u) << bad.error();
    EXPECT_FALSE(std::filesystem::exists(dir + "refused.dwg"));
}


// A written file read back as to-dxf and to-dwg read it.
plotwerk::CadDocument read_back(const std::string& path, bool dwg) {
    auto bytes = support::file::read_file(path, 1 << 26);
    EXPECT_TRUE(bytes);
    if (!bytes) return {};
    std::vector<std::byte> data = std::move(*bytes);
    if (dwg) {
        // The text streamed after EXPECT_TRUE is evaluated only on failure, so error() is not
        // called on a successful read. After a failure an empty document is returned, and the
        // caller's comparisons then fail without touching a missing value.
        auto read = plotwerk::io::dwg::dwg_reader::DwgReader::from_bytes(std::move(data), {}).read();
        EXPECT_TRUE(read) << read.error().to_string();
        return read ? std::move(*read) : plotwerk::CadDocument{};
    }
    auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(data);
    EXPECT_TRUE(reader);
    if (!reader) return {};
    auto read = std::move(*reader).read();
    EXPECT_TRUE(read) << read.error().to_string();
    return read ? std::move(*read) : plotwerk::CadDocument{};
}

// Every block record's name with its anonymous flag, in table order, then
// the block of every dimension, in drawing order.
std::vector<std::string> block_names(const plotwerk::CadDocument& doc) {
    std::vector<std::string> out;
    // The flag is made part of the text, so one comparison of two lists covers name, flag and
    // order together.
    for (const plotwerk::BlockRecord& b : doc.block_records) out.push_back(b.name + (b.anonymous ? " anonymous" : ""));
    for (const plotwerk::SharedEntity& e : doc.entities)
        if (const auto* d = e->get_if<plotwerk::Dimension>()) out.push_back("dimension " + d->base().block_name);
    return out;
}

// The blocks that draw an exchange file's dimensions are anonymous in its
// DWG file, and the file's two roads to DWG (from-json straight to DWG, and
// through its DXF and to-dwg) give the same blocks under the same names.
TEST(Entry, FromJsonDimensionBlocksAreAnonymousOnBothRoads) {
    const std::string dir = ::testing::TempDir();
    const std::string json = dir + "dimensions.json";
    {
        std::string dimensions;
        // Odd dimensions carry one line part and even ones none: i = 1 gives "start": [0, 1, 0],
        // "textAt": [2, 1.5, 0] and a line, while i = 0 and i = 2 have empty parts. All four are
        // still expected to get a block.
        for (int i = 0; i < 4; ++i)
            dimensions += fmt::format(
                R"({}{{"type": "dimension", "kind": "linear", "measurement": 5, "style": "D", "start": [0, {}, 0],
                    "end": [5, {}, 0], "textAt": [2, {}.5, 0], "parts": [{}]}})",
                i == 0 ? "" : ", ", i, i, i, i % 2 ? R"({"type": "line", "start": [0, 0, 0], "end": [5, 0, 0]})" : "");
        // The doubled braces are fmt's escape for one literal brace. Any brace added to this JSON
        // must be doubled too, or fmt takes it for a replacement field.
        std::ofstream(json, std::ios::binary) << fmt::format(
            R"({{"format": "skelvane-exchange", "version": 1,
                "dimensionStyles": [{{"name": "D", "textHeight": 2.5, "ends": "arrow", "decimals": 2,
                  "separator": ".", "lengthFactor": 1, "endSize": 2.5, "extensionOffset": 0.625,
                  "extensionBeyond": 1.25, "gap": 0.625}}],
                "blocks": [{{"name": "Door", "entities": [{{"type": "line", "start": [0, 0, 0], "end": [1, 0, 0]}}]}}],
                "entities": [{}, {{"type": "insert", "block": "Door", "position": [9, 0, 0]}}]}})",
            dimensions);
    }
    const std::string direct = dir + "dimensions.dwg", text = dir + "dimensions.dxf", via = dir + "dimensions-via.dwg";
    // The order matters: the third run reads the DXF that the second one writes.
    for (const auto& args : {std::vector<std::string>{"from-json", json, direct},
                             std::vector<std::string>{"from-json", json, text},
                             std::vector<std::string>{"to-dwg", text, via}}) {
        auto r = skelvane_dwg::run(args);
        ASSERT_TRUE(r) << args[0] << ": " << r.error();
    }

    // The DXF must hold the two spaces, the file's own block and then one block per dimension,
    // numbered in drawing order, with each dimension naming its block: 7 block records and 4
    // dimensions, 11 entries.
    const std::vector<std::string> from_dxf = block_names(read_back(text, false));
    EXPECT_EQ(from_dxf, (std::vector<std::string>{"*Model_Space", "*Paper_Space", "Door", "*D1 anonymous",
                                                  "*D2 anonymous", "*D3 anonymous", "*D4 anonymous", "dimension *D1",
                                                  "dimension *D2", "dimension *D3", "dimension *D4"}));
    const plotwerk::CadDocument dwg = read_back(direct, true);
    const std::vector<std::string> from_dwg = block_names(dwg);
    // The test runs both ways: every *D block must be anonymous and no other may be. *Model_Space
    // also starts with an asterisk but does not carry the flag.
    for (const plotwerk::BlockRecord& b : dwg.block_records)
        EXPECT_EQ(b.anonymous, b.name.starts_with("*D")) << b.name;
    // Between DXF and DWG only the number of entries is compared. Names, flags and order are
    // compared in full between the two DWG files on the next line.
    EXPECT_EQ(from_dwg.size(), from_dxf.size());
    EXPECT_EQ(block_names(read_back(via, true)), from_dwg);
    // Each dimension still names a block of its own that draws it.
    for (const plotwerk::SharedEntity& e : dwg.entities)
        if (const auto* d = e->get_if<plotwerk::Dimension>()) {
            const plotwerk::BlockRecord* b = dwg.block_records.get(d->base().block_name);
            ASSERT_NE(b, nullptr) << d->base().block_name;
            EXPECT_TRUE(b->anonymous);
        }
}

}  // namespace
