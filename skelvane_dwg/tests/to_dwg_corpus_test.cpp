// to-dwg over the corpus: every corpus DXF file, and the DXF that to-dxf
// writes from every corpus DWG file, becomes a DWG file that our reader
// reads back with the entity counts by kind of the drawing, none of its
// entities left out; at to-dwg's own version and, through the writer, at
// AC1021, AC1018 and AC1015. A DXF cut short gives one error
// line and no output file; one rewritten as other programs write it comes
// through whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <unistd.h>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "skelvane_dwg/entry.hpp"
#include "support/tests/subprocess.hpp"
#include "skelvane_dwg/to_dxf.hpp"
#include "support/file.hpp"

namespace {

namespace fs = std::filesystem;
using plotwerk::CadDocument;
using plotwerk::DxfVersion;
using Kinds = std::map<std::string, std::size_t>;

fs::path scratch(const std::string& name) {
    const auto dir = fs::temp_directory_path() / ("skelvane-to-dwg-corpus-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

// Entity kinds without block begin and end markers, which the DXF and DWG
// readers keep in different places; less the kinds named in left_out.
Kinds kinds_of(const CadDocument& doc, const std::set<std::string>& left_out = {}) {
    Kinds k;
    for (const auto& e : doc.entities) {
        const std::string kind(e->entity_type());
        const auto* unknown = e->get_if<plotwerk::UnknownEntity>();
        if (kind == "BLOCK" || kind == "ENDBLK" || left_out.contains(unknown ? unknown->dxf_name : kind)) continue;
        ++k[kind];
    }
    return k;
}

Kinds expected_kinds(const CadDocument& doc) {
    std::set<std::string> left_out;
    for (const auto& kind : plotwerk::io::dwg::dwg_writer::left_out_kinds(doc))
        if (kind.entity) left_out.insert(kind.kind);
    return kinds_of(doc, left_out);
}

CadDocument read_dxf(const fs::path& path) {
    auto bytes = support::file::read_file(path, 1u << 30);
    EXPECT_TRUE(bytes);
    auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(*bytes);
    EXPECT_TRUE(reader) << reader.error().to_string();
    auto doc = std::move(*reader).read();
    EXPECT_TRUE(doc) << doc.error().to_string();
    return std::move(*doc);
}

CadDocument read_dwg(const fs::path& path) {
    auto reader = plotwerk::io::dwg::dwg_reader::DwgReader::from_file_with_options(path, {});
    EXPECT_TRUE(reader);
    auto doc = std::move(*reader).read();
    EXPECT_TRUE(doc) << path << ": " << doc.error().to_string();
    return doc ? std::move(*doc) : CadDocument{};
}

class ToDwgCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(ToDwgCorpus, WritesEachVersionAndReadsBack) {
    const fs::path source = fs::path(SKELVANE_CORPUS_DIR) / GetParam();
    if (!fs::exists(source)) GTEST_SKIP() << "corpus not present";
    const std::string stem = source.stem().string();
    fs::path dxf = source;
    if (source.extension() == ".dwg") {
        dxf = scratch(stem + ".dxf");
        ::testing::internal::CaptureStdout();
        auto r = skelvane_dwg::to_dxf(source, dxf);
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(r) << r.error();
    }
    CadDocument doc = read_dxf(dxf);
    // Every entity of the drawing has a way into the file.
    doc.version = DxfVersion::AC1032;
    for (const auto& kind : plotwerk::io::dwg::dwg_writer::left_out_kinds(doc))
        EXPECT_FALSE(kind.entity) << plotwerk::io::dwg::dwg_writer::left_out_kind_line(kind);

    const fs::path dwg = scratch(stem + ".dwg");
    ::testing::internal::CaptureStderr();
    auto r = skelvane_dwg::run(std::vector<std::string>{"to-dwg", dxf.string(), dwg.string()});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r) << r.error();
    CadDocument back = read_dwg(dwg);
    EXPECT_EQ(back.version, DxfVersion::AC1032);
    EXPECT_EQ(kinds_of(back), expected_kinds(doc));

    for (const DxfVersion v : {DxfVersion::AC1021, DxfVersion::AC1018, DxfVersion::AC1015}) {
        SCOPED_TRACE(std::string(plotwerk::dxf_version_name(v)));
        doc.version = v;
        auto w = plotwerk::io::dwg::dwg_writer::write_to_file(doc, dwg);
        ASSERT_TRUE(w) << w.error().to_string();
        back = read_dwg(dwg);
        EXPECT_EQ(back.version, v);
        EXPECT_EQ(kinds_of(back), expected_kinds(doc));
    }
    fs::remove(dwg);
    if (dxf != source) fs::remove(dxf);
}

INSTANTIATE_TEST_SUITE_P(Files, ToDwgCorpus,
                         ::testing::Values("dxf/fireplace-ac1015.dxf", "dxf/keyboard-case-ac1009.dxf",
                                           "dxf/keyboard-case-ac1027-cp932.dxf", "dxf/moulding-package-ac1015.dxf",
                                           "dxf/northstar-ac1015.dxf", "dwg/stakeout-ac1015.dwg",
                                           "dwg/moulding-package-ac1015.dwg", "dwg/foundation-plan-ac1018.dwg",
                                           "dwg/desk-ac1021.dwg", "dwg/title-block-ac1024.dwg",
                                           "dwg/roof-plan-ac1027.dwg", "dwg/site-plan-ac1027.dwg",
                                           "dwg/print-template-ac1032.dwg"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Damaged copies of corpus DXF files: a number with a control byte in it, a
// zeroed 4 KB block (in a name, a number and binary data: the block makes
// one line of NULs there, and the lines it took leave the pairs in step),
// and a cut. A text file has no check values, but none of these is a file a
// reader could take for sound: each gives one error line and no output.
TEST(ToDwgCorpusDamaged, DamagedDxfFilesGiveOneLineAndNoFile) {
    struct Case {
        const char* file;
        const char* what;
        std::size_t at;  // for a control byte: the first coordinate value line after this byte
    } cases[] = {
        {"northstar-ac1015.dxf", "control", 400000},  {"northstar-ac1015.dxf", "zero", 339968},
        {"northstar-ac1015.dxf", "zero", 417792},    {"fireplace-ac1015.dxf", "zero", 212992},
        {"moulding-package-ac1015.dxf", "zero", 610304}, {"northstar-ac1015.dxf", "cut", 400000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.what + " " + std::to_string(c.at));
        auto bytes = support::file::read_file(fs::path(SKELVANE_CORPUS_DIR) / "dxf" / c.file, 1u << 30);
        if (!bytes) GTEST_SKIP() << "corpus not present";
        std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (std::string_view(c.what) == "control") {
            const std::size_t line = text.find("\n 10\n", c.at);
            ASSERT_NE(line, std::string::npos);
            text[line + 5] = '\x01';
        } else if (std::string_view(c.what) == "zero") {
            std::fill_n(text.begin() + static_cast<std::ptrdiff_t>(c.at), 4096, '\0');
        } else {
            text.resize(c.at);
        }
        const fs::path damaged = scratch("damaged.dxf"), out = scratch("damaged.dwg");
        ASSERT_TRUE(support::file::write_file_safely(damaged, std::as_bytes(std::span(text)), nullptr));
        fs::remove(out);
        auto r = skelvane_dwg::run(std::vector<std::string>{"to-dwg", damaged.string(), out.string()});
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().starts_with("cannot read the DXF: " + damaged.string() + ": Parse error: ")) << r.error();
        EXPECT_EQ(r.error().find('\n'), std::string::npos);
        EXPECT_FALSE(fs::exists(out));
        fs::remove(damaged);
    }
}

// The pairs of a text DXF (code line, value line), as they stand.
using Lines = std::vector<std::pair<std::string, std::string>>;
Lines pairs_of(const std::string& text) {
    Lines out;
    std::size_t at = 0;
    auto line = [&] {
        const std::size_t end = text.find('\n', at);
        std::string l = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        return l;
    };
    while (at < text.size()) {
        std::string code = line();
        out.emplace_back(std::move(code), line());
    }
    return out;
}
std::string text_of(const Lines& lines) {
    std::string out;
    for (const auto& [code, value] : lines) out += code + "\n" + value + "\n";
    return out;
}
bool is_code0(const std::pair<std::string, std::string>& p) {
    const std::size_t digit = p.first.find_first_not_of(' ');
    return digit != std::string::npos && p.first.substr(digit) == "0";
}
bool is_code0(const std::pair<std::string, std::string>& p, std::string_view word) {
    return is_code0(p) && p.second == word;
}

// The file with its sections in the order given, by name.
std::string reordered(const std::string& text, const std::vector<std::string>& order) {
    const Lines lines = pairs_of(text);
    std::map<std::string, Lines> sections;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!is_code0(lines[i], "SECTION")) continue;
        std::size_t end = i;
        while (!is_code0(lines[end], "ENDSEC")) ++end;
        sections[lines[i + 1].second] = Lines(lines.begin() + i, lines.begin() + end + 1);
        i = end;
    }
    Lines out;
    for (const std::string& name : order) out.insert(out.end(), sections[name].begin(), sections[name].end());
    out.push_back(lines.back());
    return text_of(out);
}

// A corpus DXF as other programs write it: its sections in another order,
// blanks around every structural word, a byte-order mark, no EOF marker.
// Each comes through to-dwg with every entity of the file in its space or
// block, as the file itself does.
TEST(ToDwgCorpusRewritten, EveryEntityComesBack) {
    const fs::path source = fs::path(SKELVANE_CORPUS_DIR) / "dxf" / "northstar-ac1015.dxf";
    auto bytes = support::file::read_file(source, 1u << 30);
    if (!bytes) GTEST_SKIP() << "corpus not present";
    const std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto blanks = [&] {
        Lines lines = pairs_of(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool section_name = i > 0 && is_code0(lines[i - 1], "SECTION");
            if (is_code0(lines[i]) || section_name) lines[i].second = " " + lines[i].second + " ";
        }
        return text_of(lines);
    };
    const std::vector<std::pair<std::string, std::string>> variants = {
        {"blocks after entities",
         reordered(text, {"HEADER", "CLASSES", "TABLES", "ENTITIES", "BLOCKS", "OBJECTS"})},
        {"tables after blocks",
         reordered(text, {"HEADER", "CLASSES", "BLOCKS", "TABLES", "ENTITIES", "OBJECTS"})},
        {"blanks around structural words", blanks()},
        {"byte-order mark", "\xEF\xBB\xBF" + text},
        {"no EOF marker", text.substr(0, text.rfind("  0\nEOF"))},
    };
    const fs::path original = scratch("northstar.dwg");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(skelvane_dwg::run(std::vector<std::string>{"to-dwg", source.string(), original.string()}));
    ::testing::internal::GetCapturedStderr();
    const CadDocument expected = read_dwg(original);
    const plotwerk::BlockRecord* model = expected.block_records.get("*Model_Space");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->entity_handles.size(), 1653u);
    for (const auto& [name, variant] : variants) {
        SCOPED_TRACE(name);
        const fs::path dxf = scratch("variant.dxf"), dwg = scratch("variant.dwg");
        ASSERT_TRUE(support::file::write_file_safely(dxf, std::as_bytes(std::span(variant)), nullptr));
        fs::remove(dwg);
        ::testing::internal::CaptureStderr();
        auto r = skelvane_dwg::run(std::vector<std::string>{"to-dwg", dxf.string(), dwg.string()});
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(err, name == "no EOF marker"
                           ? "The drawing has no EOF marker; it was read to the end of its last section\n"
                           : "");
        const CadDocument back = read_dwg(dwg);
        EXPECT_EQ(kinds_of(back), kinds_of(expected));
        for (const plotwerk::BlockRecord& b : expected.block_records) {
            const plotwerk::BlockRecord* got = back.block_records.get(b.name);
            ASSERT_NE(got, nullptr) << b.name;
            EXPECT_EQ(got->entity_handles.size(), b.entity_handles.size()) << b.name;
        }
        fs::remove(dxf);
        fs::remove(dwg);
    }
    fs::remove(original);
}

// The drawing a DXF file gives, as the DXF writer writes it.
std::string written_back(const std::string& text) {
    auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(std::as_bytes(std::span(text)));
    EXPECT_TRUE(reader);
    auto doc = std::move(*reader).read();
    EXPECT_TRUE(doc) << doc.error().to_string();
    if (!doc) return {};
    auto bytes = plotwerk::io::dxf::writer::DxfWriter{*doc}.write_to_vec();
    EXPECT_TRUE(bytes);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A corpus DXF as other programs write it: section names and record types
// in other letter cases, a comment after every variable's name. Read, it is
// the drawing the file itself gives, every entity, table record and header
// value (written back as DXF, the two are the same bytes), and to-dwg
// converts it without a word.
TEST(ToDwgCorpusRewritten, LetterCaseAndCommentsChangeNothing) {
    const fs::path source = fs::path(SKELVANE_CORPUS_DIR) / "dxf" / "northstar-ac1015.dxf";
    auto bytes = support::file::read_file(source, 1u << 30);
    if (!bytes) GTEST_SKIP() << "corpus not present";
    const std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    const Lines lines = pairs_of(text);
    const auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // Each change to one pair, given the pair before it and the section it stands in.
    using Change = std::function<Lines(const std::pair<std::string, std::string>& pair,
                                       const std::pair<std::string, std::string>& before, const std::string& section)>;
    const Change names = [](const auto& pair, const auto& before, const auto&) {
        if (is_code0(before, "SECTION") && (pair.second == "ENTITIES" || pair.second == "TABLES"))
            return Lines{{pair.first, pair.second == "ENTITIES" ? "Entities" : "Tables"}};
        return Lines{pair};
    };
    const Change record_types = [&](const auto& pair, const auto&, const std::string& section) {
        const bool records = section == "ENTITIES" || section == "TABLES" || section == "BLOCKS";
        if (records && is_code0(pair) && pair.second != "ENDSEC") return Lines{{pair.first, lower(pair.second)}};
        return Lines{pair};
    };
    const Change comments = [](const auto& pair, const auto&, const auto&) {
        const std::size_t digit = pair.first.find_first_not_of(' ');
        if (digit != std::string::npos && pair.first.substr(digit) == "9")
            return Lines{pair, {"999", "set by the program that wrote this file"}};
        return Lines{pair};
    };
    auto rewritten = [&](const std::vector<Change>& changes) {
        Lines out;
        std::string section;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0 && is_code0(lines[i - 1], "SECTION")) section = lines[i].second;
            Lines now{lines[i]};
            for (const Change& change : changes) {
                Lines next;
                for (const auto& p : now) {
                    const Lines made = change(p, i > 0 ? lines[i - 1] : lines[i], section);
                    next.insert(next.end(), made.begin(), made.end());
                }
                now = std::move(next);
            }
            out.insert(out.end(), now.begin(), now.end());
        }
        return text_of(out);
    };
    const std::string expected = written_back(text);
    ASSERT_FALSE(expected.empty());
    const std::vector<std::pair<std::string, std::string>> variants = {
        {"Entities and Tables", rewritten({names})},
        {"record types in lower case", rewritten({record_types})},
        {"a comment after every variable name", rewritten({comments})},
        {"all three", rewritten({names, record_types, comments})},
    };
    for (const auto& [name, variant] : variants) {
        SCOPED_TRACE(name);
        ASSERT_NE(variant, text);
        EXPECT_TRUE(written_back(variant) == expected);
        const fs::path dxf = scratch("variant.dxf"), dwg = scratch("variant.dwg");
        ASSERT_TRUE(support::file::write_file_safely(dxf, std::as_bytes(std::span(variant)), nullptr));
        ::testing::internal::CaptureStderr();
        auto r = skelvane_dwg::run(std::vector<std::string>{"to-dwg", dxf.string(), dwg.string()});
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(err, "");
        fs::remove(dxf);
        fs::remove(dwg);
    }
}

// A corpus DXF cut off in the middle of its entities: one error line, no
// output and no partial file.
TEST(ToDwgCorpusDamaged, ACutDxfGivesOneLineAndNoFile) {
    const fs::path source = fs::path(SKELVANE_CORPUS_DIR) / "dxf" / "northstar-ac1015.dxf";
    auto bytes = support::file::read_file(source, 1u << 30);
    if (!bytes) GTEST_SKIP() << "corpus not present";
    const fs::path cut = scratch("cut.dxf"), out = scratch("cut.dwg");
    bytes->resize(bytes->size() / 2);
    ASSERT_TRUE(support::file::write_file_safely(cut, *bytes, nullptr));
    fs::remove(out);
    auto r = skelvane_dwg::run(std::vector<std::string>{"to-dwg", cut.string(), out.string()});
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("cannot read the DXF: ")) << r.error();
    EXPECT_EQ(r.error().find('\n'), std::string::npos);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(subprocess_test::partials_of(out).empty());
    fs::remove(cut);
}

}  // namespace
