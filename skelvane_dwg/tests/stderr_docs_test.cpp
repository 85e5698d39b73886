// Every line the programs print on standard error over the corpus is one
// that the library notes (docs/drawing-library.md) quote as worded: each
// line is reduced to a pattern, its numbers, handles, names, quoted texts
// and paths aside, and the notes must hold a text of that pattern. The runs
// are those a user makes: to-dxf of every corpus DWG, to-dwg of the DXF it
// writes and to-dxf of that DWG; to-dwg of every corpus DXF and to-dxf of
// the DWG it writes; from-json of the example to DXF and to DWG. Lines
// that only some drawings make are made from small inputs: what the DWG
// writer leaves out, by each of its reasons; the entities a block's list
// does not name (to-dxf); the line of a failure of the program itself;
// from-json's count of the records it skipped, on standard output, in its
// order; to-dwg's cut of a SummaryInfo text, its numbers as quoted; to-dwg
// of small DXF drawings, each line in the singular and the plural where it
// counts (records on their owner's handle, records the read made or read
// into their tables, a table given again, stored data past its solid,
// classes past the numbers, values and lists past their DWG fields); to-dxf
// of proxies that name no class of their file; and the cut of a list a DWG
// read built an entity's groups short of.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/extended_groups.hpp"
#include "plotwerk/io/dxf/writer/left_out.hpp"
#include "plotwerk/io/dxf/writer/list_cut.hpp"
#include "plotwerk/read_outcome.hpp"
#include "skelvane_dwg/entry.hpp"
#include "skelvane_dwg/to_dxf.hpp"
#include "support/file.hpp"
#include "support/tests/subprocess.hpp"

namespace {

namespace fs = std::filesystem;

// What stands for a number, a handle, a name, a quoted text or a path,
// alone or as a list ("DASHED", "HIDDEN2").
constexpr std::string_view kValue = R"((?:"[^"]*"|[^\s",;()]+))";

struct Token {
    enum Kind { Space, Word, Value, Other } kind;
    std::string text;
};

bool word_char(std::string_view line, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (std::isalnum(c) || c == '_' || c == '/' || c == '|' || c == '\\' || c == '-' || c >= 0x80) return true;
    // A colon, point or apostrophe inside a word ("AcDb:Classes", "X.dwg",
    // "group's"), not one that ends it.
    const bool inside = i + 1 < line.size() && (std::isalnum(static_cast<unsigned char>(line[i + 1])) ||
                                                line[i + 1] == '_' || (c == '.' && line[i + 1] == '/'));
    return (c == ':' || c == '.' || c == '\'') && inside;
}

// A word that is a number or a handle ("28", "1F3", "0.5"), a name
// ("LINE", "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", "VehicleTrackingSettings")
// or a path: a value of the line, not its wording.
bool is_value(const std::string& w) {
    if (w.find('/') != std::string::npos) return true;
    const bool number = std::any_of(w.begin(), w.end(), [](unsigned char c) { return std::isdigit(c); }) &&
                        std::all_of(w.begin(), w.end(), [](unsigned char c) { return std::isxdigit(c) || c == '.' || c == '-'; });
    if (number) return true;
    const bool lower = std::any_of(w.begin(), w.end(), [](unsigned char c) { return std::islower(c); });
    const bool upper_inside = std::any_of(w.begin() + 1, w.end(), [](unsigned char c) { return std::isupper(c); });
    return w.size() >= 2 && (!lower || upper_inside);
}

std::vector<Token> tokens_of(std::string_view line) {
    std::vector<Token> out;
    for (std::size_t i = 0; i < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (std::isspace(c)) {
            while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            out.push_back({Token::Space, " "});
        } else if (c == '"') {
            const std::size_t end = line.find('"', i + 1);
            const std::size_t stop = end == std::string_view::npos ? line.size() : end + 1;
            out.push_back({Token::Value, std::string(line.substr(i, stop - i))});
            i = stop;
        } else if (word_char(line, i)) {
            const std::size_t start = i;
            while (i < line.size() && word_char(line, i)) ++i;
            std::string w(line.substr(start, i - start));
            out.push_back({is_value(w) ? Token::Value : Token::Word, std::move(w)});
        } else {
            out.push_back({Token::Other, std::string(1, line[i++])});
        }
    }
    // A list of values is one value: "2A0, 2B1", ""DASHED", "HIDDEN2"".
    std::vector<Token> merged;
    for (Token& t : out) {
        const std::size_t n = merged.size();
        if (t.kind == Token::Value && n >= 3 && merged[n - 1].kind == Token::Space && merged[n - 2].text == "," &&
            merged[n - 3].kind == Token::Value) {
            merged.resize(n - 2);
            continue;
        }
        merged.push_back(std::move(t));
    }
    return merged;
}

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (std::string_view(R"(\^$.|?*+()[]{}/)").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// A noun after a count, in either number: "entit(?:y|ies)".
std::string either_number(const std::string& w) {
    if (w.ends_with("ies")) return escaped(w.substr(0, w.size() - 3)) + "(?:y|ies)";
    if (w.ends_with("y")) return escaped(w.substr(0, w.size() - 1)) + "(?:y|ies)";
    if (w.ends_with("sses")) return escaped(w.substr(0, w.size() - 2)) + "(?:es)?";
    if (w.ends_with("ss")) return escaped(w) + "(?:es)?";
    if (w.ends_with("s")) return escaped(w.substr(0, w.size() - 1)) + "s?";
    return escaped(w) + "s?";
}

// A verb or pronoun that agrees with a count, in either form; else the
// word after a count (`after_count`) in either number, else the word.
std::string either_form(const std::string& w, bool after_count) {
    static const std::vector<std::vector<std::string>> kForms = {
        {"is", "are"}, {"does", "do"}, {"has", "have"}, {"was", "were"}, {"its", "their"}, {"it", "them"}};
    for (const auto& forms : kForms)
        if (std::find(forms.begin(), forms.end(), w) != forms.end()) return "(?:" + forms[0] + "|" + forms[1] + ")";
    return after_count ? either_number(w) : escaped(w);
}

bool is_count(const Token& t) { return t.kind == Token::Value && std::isdigit(static_cast<unsigned char>(t.text.front())); }

// The clauses of a line, each found in the notes on its own: a line made of
// parts, as many as the case has ("X.dwg is damaged: 1 check value does not
// match; 3 pages skipped", "17 entities, 8 objects and 124 records of unknown
// kind left out"), is parted after "is damaged:", at each "; ", and at each
// ", " or " and " before a count.
std::vector<std::vector<Token>> clauses_of(std::string_view line) {
    const std::vector<Token> tokens = tokens_of(line);
    std::vector<std::vector<Token>> out(1);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        const bool list = (t.text == "," || (t.kind == Token::Word && t.text == "and")) && i + 2 < tokens.size() &&
                          tokens[i + 1].kind == Token::Space && is_count(tokens[i + 2]);
        const bool damaged = t.text == ":" && !out.back().empty() && out.back().back().text == "damaged";
        if (t.text == ";" || list || damaged) {
            if (damaged) out.back().push_back(t);
            out.emplace_back();
            continue;
        }
        if (t.kind == Token::Space && (out.back().empty() || out.back().back().kind == Token::Space)) continue;
        out.back().push_back(t);
    }
    for (auto& c : out)
        if (!c.empty() && c.back().kind == Token::Space) c.pop_back();
    std::erase_if(out, [](const std::vector<Token>& c) { return c.empty(); });
    return out;
}

// The pattern of a clause: its wording, with a value in place of each
// number, handle, name, quoted text or path (one without blanks), and the
// words after a count ("1 check value does not match", "3 check values do
// not match") in either number.
std::string clause_pattern(const std::vector<Token>& clause) {
    std::string out;
    bool after_count = false;
    for (const Token& t : clause) {
        switch (t.kind) {
        case Token::Space: out += R"(\s+)"; break;
        case Token::Value:
            out += std::string(kValue) + R"((?:,\s+)" + std::string(kValue) + ")*";
            after_count = after_count || std::isdigit(static_cast<unsigned char>(t.text.front()));
            break;
        case Token::Word: out += either_form(t.text, after_count); break;
        case Token::Other:
            out += escaped(t.text);
            after_count = false;
            break;
        }
    }
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

const std::vector<std::string>& notes() {
    static const std::vector<std::string> lines = [] {
        const auto text = support::file::read_file(fs::path(SKELVANE_SOURCE_DIR) / "docs" / "drawing-library.md", 1u << 24);
        if (!text) return std::vector<std::string>{};
        return lines_of(std::string(reinterpret_cast<const char*>(text->data()), text->size()));
    }();
    return lines;
}

bool found_in(const std::string& pattern, const std::vector<std::string>& lines) {
    const std::regex re(pattern);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_search(l, re); });
}

// The first clause of a line that the notes do not hold, with its
// pattern; empty when they hold every one.
std::string missing_in(std::string_view line, const std::vector<std::string>& lines) {
    for (const auto& c : clauses_of(line)) {
        const std::string pattern = clause_pattern(c);
        if (found_in(pattern, lines)) continue;
        std::string text;
        for (const Token& t : c) text += t.text;
        return "\"" + text + "\", as the pattern " + pattern;
    }
    return {};
}

TEST(StderrPattern, ALineMatchesTheNotesWhateverItsValues) {
    struct Case {
        const char* line;
        const char* notes;
        bool quoted;
    };
    const Case cases[] = {
        {"left out 1 DMMAP object: the read kept only the DWG record, which a DXF file cannot hold",
         "objects of other applications (`left out 12 DMBASEELEMENT objects: the read kept only the DWG record, which a "
         "DXF file cannot hold`)",
         true},
        {"/tmp/run/x.dwg is damaged: 3 check values do not match; 1 entity and 2 classes left out",
         "`X.dwg is damaged: 1 check value does not match; 17 entities, 8 objects and 124 records of unknown kind left "
         "out` | `2 classes left out`",
         true},
        {"/tmp/run/x.dwg is damaged: 3 pages skipped", "`X.dwg is damaged: 1 check value does not match`", false},
        {"Made 3 line types that the file uses but does not define, without a pattern: \"A\", \"B\", \"C\"",
         "said: \"Made 2 line types that the file uses but does not define, without a pattern: \"DASHED\", \"HIDDEN2\"\".",
         true},
        {"Left out 2 attributes whose owner the file does not hold: 2A0, 2B1",
         "`Left out 1 attribute whose owner the file does not hold: 2A0`", true},
        // Another wording is another line.
        {"Section TABLES has no ENDSEC; it was closed at the end", "Section TABLES has no ENDSEC; it was closed where the "
                                                                   "next section begins",
         false},
        {"left out 2 LINE entities: no DWG encoder", "`left out 1 REPEAT entity: not encoded`", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string missing = missing_in(c.line, {c.notes});
        EXPECT_EQ(missing.empty(), c.quoted) << missing;
    }
}

// The corpus files of one kind, by name.
std::vector<std::string> corpus_files(const char* kind) {
    std::vector<std::string> out;
    const fs::path dir = fs::path(SKELVANE_CORPUS_DIR) / kind;
    std::error_code ec;
    if (std::string_view(SKELVANE_CORPUS_DIR).empty() || !fs::is_directory(dir, ec)) return {"none"};
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == std::string(".") + kind) out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out.empty() ? std::vector<std::string>{"none"} : out;
}

class StderrInNotes : public subprocess_test::InTempDir {
protected:
    // Runs the program and checks each line it printed on stderr; gives
    // the lines, as printed.
    std::vector<std::string> run_and_check(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {SKELVANE_DWG_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto r = subprocess_test::run(argv, dir_);
        std::string run = "skelvane-dwg";
        for (const std::string& a : args) {
            run += ' ';
            run += fs::path(a).filename().string();
        }
        const std::vector<std::string> said = lines_of(r.err);
        EXPECT_FALSE(notes().empty()) << "docs/drawing-library.md cannot be read";
        for (std::string line : said) {
            // A path as a name without blanks ("./desk-ac1021.dwg"), whatever
            // the folders it is in.
            for (const std::string& a : args)
                for (std::size_t at = a.find('/') == std::string::npos ? std::string::npos : line.find(a);
                     at != std::string::npos; at = line.find(a, at + 1))
                    line.replace(at, a.size(), "./" + fs::path(a).filename().string());
            const std::string missing = missing_in(line, notes());
            if (!missing.empty())
                ADD_FAILURE() << run << " printed a line that docs/drawing-library.md does not quote as worded:\n  "
                              << line << "\nNot found (numbers, handles, names, quoted texts and paths aside): "
                              << missing;
        }
        return said;
    }
};

class DwgStderrInNotes : public StderrInNotes, public ::testing::WithParamInterface<std::string> {};
class DxfStderrInNotes : public StderrInNotes, public ::testing::WithParamInterface<std::string> {};

TEST_P(DwgStderrInNotes, ToDxfAndBackToDwg) {
    if (GetParam() == "none") GTEST_SKIP() << "no corpus DWG files";
    const fs::path input = fs::path(SKELVANE_CORPUS_DIR) / "dwg" / (GetParam() + ".dwg");
    run_and_check({"to-dxf", input.string(), (dir_ / "out.dxf").string()});
    if (!fs::exists(dir_ / "out.dxf")) return;
    run_and_check({"to-dwg", (dir_ / "out.dxf").string(), (dir_ / "out.dwg").string()});
    if (fs::exists(dir_ / "out.dwg")) run_and_check({"to-dxf", (dir_ / "out.dwg").string(), (dir_ / "back.dxf").string()});
}

TEST_P(DxfStderrInNotes, ToDwgAndBackToDxf) {
    if (GetParam() == "none") GTEST_SKIP() << "no corpus DXF files";
    const fs::path input = fs::path(SKELVANE_CORPUS_DIR) / "dxf" / (GetParam() + ".dxf");
    run_and_check({"to-dwg", input.string(), (dir_ / "out.dwg").string()});
    if (fs::exists(dir_ / "out.dwg")) run_and_check({"to-dxf", (dir_ / "out.dwg").string(), (dir_ / "out.dxf").string()});
}

TEST_F(StderrInNotes, FromJsonOfTheExample) {
    const fs::path input = fs::path(SKELVANE_SOURCE_DIR) / "examples" / "two-rooms.json";
    run_and_check({"from-json", input.string(), (dir_ / "out.dxf").string()});
    run_and_check({"from-json", input.string(), (dir_ / "out.dwg").string()});
}

// Every line a small drawing makes the DWG writer say of what it leaves
// out, one drawing for each reason it gives.
TEST(StderrLinesOfSmallInputs, WhatTheDwgWriterLeavesOut) {
    using plotwerk::CadDocument;
    using plotwerk::DxfVersion;
    using Variant = plotwerk::ExtendedEntityData::Variant;
    auto registered = [](CadDocument& d, bool with_groups) {
        plotwerk::RegisteredClassObject o;
        o.handle = d.allocate_handle().value();
        o.data.class_name = "ACME_DATA";
        if (with_groups) o.data.pairs.push_back({90, "7"});
        d.objects.insert_or_assign(o.handle, o);
    };
    auto control = [](CadDocument& d, std::uint8_t kind, bool with_groups) {
        plotwerk::ExtendedEntity x;
        x.data.variant = Variant::RepeatControl;
        x.data.sub_kind = kind;
        if (with_groups) x.data.pairs.push_back({70, "3"});
        (void)d.add_entity(x).value();
    };
    const struct {
        DxfVersion version;
        std::function<void(CadDocument&)> add;
        const char* line;
    } cases[] = {
        {DxfVersion::AC1032, [&](CadDocument& d) { control(d, 0, true); }, "left out 1 REPEAT entity: no DWG encoder"},
        {DxfVersion::AC1032, [&](CadDocument& d) { control(d, 1, false); },
         "left out 1 ENDREP entity: read without its fields, so there is nothing to encode"},
        {DxfVersion::AC1032, [&](CadDocument& d) { registered(d, true); },
         "left out 1 ACME_DATA object: read without its record, so there is nothing to encode"},
        {DxfVersion::AC1032, [&](CadDocument& d) { registered(d, false); },
         "left out 1 ACME_DATA object: its class is not in the drawing"},
        {DxfVersion::AC1015, [](CadDocument&) {}, "left out 1 TABLESTYLE object: not writable in a file of this version"},
        {DxfVersion::AC1032,
         [](CadDocument& d) {
             plotwerk::Solid3D solid = plotwerk::Solid3D::make();
             solid.acis_data.sat = "no ACIS text\n";
             (void)d.add_entity(solid).value();
         },
         "left out 1 3DSOLID entity: ACIS data left out: its SAT text does not convert to SAB"},
    };
    ASSERT_FALSE(notes().empty()) << "docs/drawing-library.md cannot be read";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CadDocument doc;
        doc.version = c.version;
        c.add(doc);
        std::vector<std::string> lines;
        for (const auto& k : plotwerk::io::dwg::dwg_writer::left_out_kinds(doc))
            lines.push_back(plotwerk::io::dwg::dwg_writer::left_out_kind_line(k));
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << testing::PrintToString(lines);
        for (const std::string& line : lines) EXPECT_EQ(missing_in(line, notes()), "") << line;
    }
}

// The lines of to-dxf and of the entry that no corpus file makes: entities
// a block's list does not name, and a failure of the program itself.
TEST(StderrLinesOfSmallInputs, BlockListsAndFailuresOfTheProgram) {
    plotwerk::CadDocument doc;
    plotwerk::BlockRecord b = plotwerk::BlockRecord::make("B");
    for (plotwerk::Handle* h : {&b.handle, &b.block_entity_handle, &b.block_end_handle})
        *h = doc.allocate_handle().value();
    const plotwerk::Handle block = b.handle;
    doc.block_records.add(std::move(b)).value();
    for (const double y : {0.0, 1.0}) {
        plotwerk::Line line = plotwerk::Line::between({0, y, 0}, {4, y, 0});
        line.common.owner_handle = block;
        (void)doc.add_entity(line).value();
    }
    doc.block_records.get_mut("B")->entity_handles.clear();
    const std::string listed =
        skelvane_dwg::left_out_lines(doc, plotwerk::io::dxf::writer::entity_census(doc), plotwerk::ReadStats{});
    EXPECT_EQ(listed, "left out 2 entities owned by the block \"B\": its list of entities does not name them\n");
    const std::vector<std::string> args = {"to-dxf", "in.dwg", "out.dxf"};
    // Past the bound, the blocks and references counted (their wording as
    // the to-dxf test of the bound makes them).
    const std::string further_references =
        "left out 5 more entities of 2 external references: DXF holds a reference's block empty";
    const std::string further_blocks = "left out 4 more entities owned by 1 block: its list of entities does not name them";
    for (const std::string& line : {lines_of(listed).front(), skelvane_dwg::converter_failure(args, "not enough memory"),
                                    skelvane_dwg::converter_failure(args, "internal failure"), further_references,
                                    further_blocks})
        EXPECT_EQ(missing_in(line, notes()), "") << line;
    EXPECT_EQ(skelvane_dwg::converter_failure(args, "internal failure"), "the converter failed: in.dwg: internal failure");
}

// from-json's one line on standard output, with the records it skipped
// counted by reason, and the lines of entities on layers the file does not
// define, past the sixteen named.
TEST_F(StderrInNotes, FromJsonSaysWhatItSkippedAndMoved) {
    std::string undefined;
    for (int i = 0; i < 18; ++i)
        undefined += fmt::format(R"(, {{"type": "line", "layer": "L{}", "start": [0, 0, 0], "end": [1, 0, 0]}})", i);
    // A kind met twice, then eighteen met once: the first sixteen reasons
    // met are named, the most frequent first, ties by their text ("k10"
    // before "k2"), and the last three counted as "other", last.
    std::string kinds = R"({"type": "twice"}, {"type": "twice"})";
    std::vector<std::string> named;
    for (int i = 0; i < 18; ++i) {
        kinds += fmt::format(R"(, {{"type": "k{}"}})", i);
        if (i < 15) named.push_back(fmt::format("1 unknown type \"k{}\"", i));
    }
    std::sort(named.begin(), named.end());
    const std::string by_count = "2 unknown type \"twice\", " + fmt::format("{}", fmt::join(named, ", ")) + ", 3 other";
    const struct {
        const char* name;
        std::string entities;
        std::string out;
        bool as_in_notes = true;  // a line the notes show, values aside
    } cases[] = {
        {"skips",
         R"({"type": "cloud", "layer": "Walls"}, {"type": "cloud", "layer": "Walls"},
            {"type": "circle", "layer": "Walls", "center": [0, 0, 0], "radius": 0},
            {"type": "line", "layer": "Walls", "start": [0, 0, 0], "end": [1, 0, 0]})",
         "wrote 1 entity, 0 blocks, 2 layers; skipped 3: 2 unknown type \"cloud\", 1 degenerate circle\n"},
        {"reasons past those named", kinds, "wrote 0 entities, 0 blocks, 2 layers; skipped 20: " + by_count + "\n", false},
        {"layers", R"({"type": "line", "layer": "Walls", "start": [0, 0, 0], "end": [1, 0, 0]})" + undefined,
         "wrote 19 entities, 0 blocks, 2 layers\n"},
    };
    ASSERT_FALSE(notes().empty()) << "docs/drawing-library.md cannot be read";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir_ / (std::string(c.name) + ".json");
        std::ofstream(input) << R"({"format": "skelvane-exchange", "version": 1, "units": "millimeters",
            "lengthFormat": "decimal", "lengthPrecision": 2, "layers": [{"name": "Walls", "color": [255, 255, 255, 7]}],
            "currentLayer": "Walls", "entities": [)" + c.entities + "]}";
        const auto r = subprocess_test::run(
            {SKELVANE_DWG_BINARY, "from-json", input.string(), (dir_ / "out.dxf").string()}, dir_);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        if (!c.as_in_notes) continue;
        for (const std::string& line : lines_of(r.out + r.err)) EXPECT_EQ(missing_in(line, notes()), "") << line;
    }
    // The notes show the order as the program prints it.
    EXPECT_TRUE(found_in(escaped("; skipped 3: 2 unknown type \"cloud\", 1 degenerate circle`"), notes()));
}

// The cut of a SummaryInfo text, numbers and all: the notes quote the line
// to-dwg prints of a title one character past its field, and a title that
// fills its field is kept whole, said nowhere.
TEST_F(StderrInNotes, ToDwgSaysTheSummaryCutAsTheNotesQuoteIt) {
    const auto to_dwg_of_title = [&](std::size_t characters) {
        const fs::path input = dir_ / "title.dxf";
        std::ofstream(input) << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n9\n$TITLE\n1\n"
                             << std::string(characters, 'a') << "\n0\nENDSEC\n0\nEOF\n";
        const auto r = subprocess_test::run(
            {SKELVANE_DWG_BINARY, "to-dwg", input.string(), (dir_ / "title.dwg").string()}, dir_);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.err;
    };
    EXPECT_EQ(to_dwg_of_title(65534), "");
    const std::vector<std::string> said = lines_of(to_dwg_of_title(65535));
    const std::string cut = "summary $TITLE: a text of 65535 characters is cut to its first 65534, as much as its DWG "
                            "field holds";
    ASSERT_NE(std::find(said.begin(), said.end(), cut), said.end()) << testing::PrintToString(said);
    EXPECT_TRUE(found_in(escaped("`" + cut + "`"), notes())) << cut;
    for (const std::string& line : said) EXPECT_EQ(missing_in(line, notes()), "") << line;
}

// A DXF text of AC1032 with the header variables and sections given, its
// ENTITIES last.
std::string dxf_of(std::string_view variables, std::string_view sections, std::string_view entities) {
    return fmt::format("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n{}0\nENDSEC\n{}0\nSECTION\n2\nENTITIES\n{}"
                       "0\nENDSEC\n0\nEOF\n",
                       variables, sections, entities);
}

// A record on layer 0 of the handle given (none where empty).
std::string record(std::string_view type, std::string_view handle, std::string_view groups = {}) {
    return fmt::format("0\n{}\n{}8\n0\n{}", type, handle.empty() ? "" : fmt::format("5\n{}\n", handle), groups);
}

// A 2D polyline of the handle given, a vertex on each vertex handle, and
// its SEQEND.
std::string polyline(std::string_view handle, std::initializer_list<std::string_view> vertices,
                     std::string_view seqend) {
    std::string s = record("POLYLINE", handle, "66\n1\n10\n0\n20\n0\n30\n0\n70\n0\n");
    int x = 0;
    for (std::string_view v : vertices) s += record("VERTEX", v, fmt::format("10\n{}\n20\n0\n30\n0\n70\n0\n", x++));
    return s + record("SEQEND", seqend);
}

// A polyface mesh of three vertices and a face on each face handle.
std::string polyface(std::string_view handle, std::initializer_list<std::string_view> faces) {
    std::string s = record("POLYLINE", handle, fmt::format("66\n1\n10\n0\n20\n0\n30\n0\n70\n64\n71\n3\n72\n{}\n",
                                                           faces.size()));
    for (int i = 0; i < 3; ++i) s += record("VERTEX", "", fmt::format("10\n{}\n20\n{}\n30\n0\n70\n192\n", i, i % 2));
    for (std::string_view f : faces) s += record("VERTEX", f, "10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n2\n73\n3\n");
    return s + record("SEQEND", "");
}

// An insert of the block "TAG" with one attribute and its SEQEND.
std::string insert(std::string_view handle, std::string_view attribute, std::string_view seqend) {
    return record("INSERT", handle, "66\n1\n2\nTAG\n10\n0\n20\n0\n30\n0\n") +
           record("ATTRIB", attribute, "10\n0\n20\n0\n30\n0\n40\n1\n1\nV\n2\nT\n70\n0\n") + record("SEQEND", seqend);
}

std::string text(std::string_view handle, std::string_view groups) {
    return record("TEXT", handle, fmt::format("100\nAcDbEntity\n100\nAcDbText\n10\n0\n20\n0\n30\n0\n40\n1\n1\nabc\n{}",
                                              groups));
}

// A dimension of the block and the style given, neither defined.
std::string dimension(std::string_view handle, std::string_view block, std::string_view style) {
    return record("DIMENSION", handle, fmt::format("2\n{}\n3\n{}\n10\n0\n20\n0\n30\n0\n70\n0\n", block, style));
}

std::string layer(std::string_view handle, std::string_view name) {
    return fmt::format("0\nLAYER\n5\n{}\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\n{}\n70\n0\n62\n7\n"
                       "6\nCONTINUOUS\n",
                       handle, name);
}

std::string linetype(std::string_view handle, std::string_view name) {
    return fmt::format("0\nLTYPE\n5\n{}\n100\nAcDbSymbolTableRecord\n100\nAcDbLinetypeTableRecord\n2\n{}\n70\n0\n"
                       "3\n\n72\n65\n73\n0\n40\n0\n",
                       handle, name);
}

std::string section(std::string_view name, std::string_view body) {
    return fmt::format("0\nSECTION\n2\n{}\n{}0\nENDSEC\n", name, body);
}

// A solid at 80 and the records of ACIS data given for it, at AC1027,
// where the data is stored apart.
std::string stored_solid(int records) {
    std::string data = "70\n2\n71\n2\n0\nACDSSCHEMA\n90\n0\n1\nAcDb3DSolid_ASM_Data\n2\nAcDbDs::ID\n280\n10\n91\n8\n";
    for (int i = 0; i < records; ++i)
        data += "0\nACDSRECORD\n90\n1\n2\nAcDbDs::ID\n280\n10\n320\n80\n2\nASM_Data\n280\n15\n94\n2\n310\n4142\n";
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n0\nENDSEC\n" +
           section("ENTITIES", record("3DSOLID", "80", "100\nAcDbEntity\n100\nAcDbModelerGeometry\n70\n1\n")) +
           section("ACDSDATA", data) + "0\nEOF\n";
}

// Classes past the numbers a drawing has for them: its own 260 and the
// file's, from 500 up to 32767.
std::string classes(int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        fmt::format_to(std::back_inserter(s), "0\nCLASS\n1\nZZ{}\n2\nZz{}\n3\nx\n90\n0\n91\n0\n280\n0\n281\n0\n", i, i);
    return dxf_of({}, section("CLASSES", s), {});
}

// A HATCH of one square path and the pattern lines given, behind a count
// of as many.
std::string hatch(std::size_t lines) {
    std::string s = record("HATCH", "2A",
                           "100\nAcDbEntity\n100\nAcDbHatch\n10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n1\n2\nUSER\n"
                           "70\n0\n71\n0\n91\n1\n92\n1\n93\n4\n");
    for (const char* edge : {"0\n20\n0\n11\n1\n21\n0", "1\n20\n0\n11\n1\n21\n1", "1\n20\n1\n11\n0\n21\n1",
                             "0\n20\n1\n11\n0\n21\n0"})
        fmt::format_to(std::back_inserter(s), "72\n1\n10\n{}\n", edge);
    fmt::format_to(std::back_inserter(s), "97\n0\n75\n0\n76\n0\n52\n0\n41\n1\n77\n0\n78\n{}\n", lines);
    for (std::size_t i = 0; i < lines; ++i) fmt::format_to(std::back_inserter(s), "53\n0\n43\n0\n44\n{}\n45\n0\n46\n1\n79\n0\n", i);
    return dxf_of({}, {}, s + "98\n0\n");
}

// The lines of to-dwg that only some drawings make, each from a small DXF:
// what the read gave a new handle, made, read into its place or left out,
// and what the DWG write wrote as near as its fields hold; a count in the
// singular and the plural. Each line is printed as given, and quoted.
TEST_F(StderrInNotes, ToDwgOfSmallInputs) {
    const std::string layer_table = "0\nTABLE\n2\nLAYER\n5\n2\n70\n1\n" + layer("50", "A") + "0\nENDTAB\n";
    const std::string layer_table_again = "0\nTABLE\n2\nLAYER\n5\n60\n70\n1\n" + layer("51", "B") + "0\nENDTAB\n";
    const struct {
        const char* name;
        std::string dxf;
        std::vector<std::string> lines;
    } cases[] = {
        {"one on its owner's handle of each kind",
         dxf_of({}, {},
                polyline("90", {"90", "91"}, "92") + polyface("A0", {"A0"}) + insert("C0", "C0", "C1") +
                    insert("D0", "D1", "D0")),
         {"1 vertex stood on its polyline's handle; it took a new one",
          "1 face stood on its polyface mesh's handle; it took a new one",
          "1 attribute stood on its insert's handle; it took a new one",
          "1 sequence end stood on its owner's handle; it took a new one"}},
        {"two on their owner's handles of each kind",
         dxf_of({}, {},
                polyline("90", {"90", "91"}, "92") + polyline("93", {"93", "94"}, "95") + polyface("A0", {"A0", "A0"}) +
                    insert("C0", "C0", "C1") + insert("C2", "C2", "C3") + insert("D0", "D1", "D0") +
                    insert("D2", "D3", "D2")),
         {"2 vertices stood on their polyline's handle; each took a new one",
          "2 faces stood on their polyface mesh's handle; each took a new one",
          "2 attributes stood on their insert's handle; each took a new one",
          "2 sequence ends stood on their owner's handle; each took a new one"}},
        {"one of each made record",
         dxf_of({}, {}, text("2A", "7\nNOSTYLE\n") + dimension("2B", "*D7", "DS1")),
         {"Made a text style that the file uses but does not define, with default properties: \"NOSTYLE\"",
          "Made a dimension style that the file uses but does not define, with default values: \"DS1\"",
          "Made an empty block for dimensions of blocks that the file does not define: \"*D7\""}},
        {"two of each made record",
         dxf_of({}, {},
                text("2A", "7\nS1\n") + text("2B", "7\nS2\n") + dimension("2C", "*D7", "DS1") +
                    dimension("2D", "*D8", "DS2")),
         {"Made 2 text styles that the file uses but does not define, with default properties: \"S1\", \"S2\"",
          "Made 2 dimension styles that the file uses but does not define, with default values: \"DS1\", \"DS2\"",
          "Made 2 empty blocks for dimensions of blocks that the file does not define: \"*D7\", \"*D8\""}},
        {"a table record outside any table", dxf_of({}, {}, linetype("40", "DASH")),
         {"Read a table record that stands outside any table in ENTITIES into its table: \"LTYPE\""}},
        {"table records outside any table",
         dxf_of({}, section("OBJECTS", "0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n" + layer("40", "A") +
                                           layer("41", "B")),
                {}),
         {"Read 2 table records that stand outside any table in OBJECTS into their tables: \"LAYER\""}},
        {"a table given again", dxf_of({}, section("TABLES", layer_table + layer_table_again), {}),
         {"Table LAYER was given again under control handle 60; its control keeps its first handle 2, and what names "
          "60 names the control"}},
        {"a stored record past its solid", stored_solid(2),
         {"ACDSDATA names handle 80 in 2 records, more than the 1 solid that stands at it: 1 record past the last was "
          "left out"}},
        {"stored records past their solid", stored_solid(3),
         {"ACDSDATA names handle 80 in 3 records, more than the 1 solid that stands at it: 2 records past the last "
          "were left out"}},
        {"a class past the numbers", classes(32009),
         {"Left out 1 class that no class number was left for, every number up to 32767 being taken: \"ZZ32008\""}},
        {"classes past the numbers", classes(32010),
         {"Left out 2 classes that no class number was left for, every number up to 32767 being taken: \"ZZ32008\", "
          "\"ZZ32009\""}},
        {"values past their fields",
         dxf_of("9\n$SORTENTS\n280\n300\n",
                section("CLASSES", "0\nCLASS\n1\nLAYOUT\n2\nAcDbLayout\n3\nObjectDBX Classes\n90\n70000\n91\n0\n280\n0\n"
                                   "281\n0\n"),
                text("2B", "72\n300\n") +
                    record("MTEXT", "2C",
                           "100\nAcDbEntity\n100\nAcDbMText\n10\n0\n20\n0\n30\n0\n40\n1\n71\n300\n72\n300\n73\n300\n"
                           "1\nabc\n")),
         {"header $SORTENTS: the value 300 is written as 44, as much as its DWG field holds",
          "wrote 1 value of 1 header variable as much as its DWG field holds",
          "class LAYOUT: the value 70000 of group 90 is written as 4464, as much as its DWG field holds",
          "wrote 1 value of 1 class as much as its DWG field holds",
          "TEXT 2B: the value 300 of group 72 is written as 0, as much as its DWG field holds",
          "wrote 1 value of 1 TEXT entity as much as its DWG field holds",
          "wrote 3 values of 1 MTEXT entity as much as their DWG fields hold"}},
        {"pattern lines past their count", hatch(33000),
         {"HATCH 2A: 33000 pattern lines are cut to the first 32767, as many as its DWG record counts"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir_ / "small.dxf";
        std::ofstream(input, std::ios::binary) << c.dxf;
        const std::vector<std::string> said = run_and_check({"to-dwg", input.string(), (dir_ / "small.dwg").string()});
        for (const std::string& line : c.lines)
            EXPECT_NE(std::find(said.begin(), said.end(), line), said.end()) << line << "\n" << testing::PrintToString(said);
    }
}

// to-dxf of the DWG made from a DXF whose proxies name no class of the
// file: one proxy said in a line of its own, its class number as read,
// then one count per kind, for one proxy and for two.
TEST_F(StderrInNotes, ToDxfOfProxiesOfNoClass) {
    const auto proxy = [](std::string_view handle, std::string_view place) {
        return record("ACAD_PROXY_ENTITY", handle,
                      fmt::format("100\nAcDbEntity\n100\nAcDbProxyEntity\n90\n498\n91\n{}\n95\n196635\n70\n1\n93\n21\n"
                                  "310\nDEADB8\n94\n0\n",
                                  place));
    };
    const std::string classes =
        section("CLASSES", "0\nCLASS\n1\nZZPROXY0\n2\nZzProxy\n3\nApp\n90\n0\n91\n0\n280\n0\n281\n0\n");
    const struct {
        const char* name;
        std::string entities;
        std::vector<std::string> lines;
    } cases[] = {
        {"one", proxy("3A0", "500") + proxy("3A1", "40000"),
         {"ACAD_PROXY_ENTITY 3A1: its class 40000 is not among the drawing's classes, so its 91 names none",
          "left out the class of 1 ACAD_PROXY_ENTITY entity: not among the drawing's classes"}},
        {"two", proxy("3A0", "40000") + proxy("3A1", "40001"),
         {"ACAD_PROXY_ENTITY 3A0: its class 40000 is not among the drawing's classes, so its 91 names none",
          "ACAD_PROXY_ENTITY 3A1: its class 40001 is not among the drawing's classes, so its 91 names none",
          "left out the class of 2 ACAD_PROXY_ENTITY entities: not among the drawing's classes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir_ / "proxies.dxf";
        std::ofstream(input, std::ios::binary) << dxf_of({}, classes, c.entities);
        run_and_check({"to-dwg", input.string(), (dir_ / "proxies.dwg").string()});
        const std::vector<std::string> said =
            run_and_check({"to-dxf", (dir_ / "proxies.dwg").string(), (dir_ / "proxies.back.dxf").string()});
        for (const std::string& line : c.lines)
            EXPECT_NE(std::find(said.begin(), said.end(), line), said.end()) << line << "\n" << testing::PrintToString(said);
    }
}

// The lists a DWG read built an entity's groups short of, said as the DXF
// write cuts them: to-dxf's lines of an angular constraint parameter entity
// whose record counted 40,000 connections.
TEST(StderrLinesOfSmallInputs, GroupListsBuiltShortOfTheirRecord) {
    plotwerk::BlockAngularConstraintParameter p;
    p.constraint.parameter.properties[0].connections.resize(40000, plotwerk::BlockConnection{7, "Angle"});
    plotwerk::ExtendedEntity x;
    x.data.variant = plotwerk::ExtendedEntityData::Variant::DynamicBlockEntity;
    x.data.sub_kind = 8;  // the angular constraint parameter entity
    x.data.pairs = plotwerk::io::dxf::writer::angular_constraint_entity_groups(p, &x.data.lists_cut);
    plotwerk::CadDocument doc;
    x.common.handle = doc.allocate_handle().value();
    const std::string handle = fmt::format("{:X}", x.common.handle.value);
    (void)doc.add_entity(x).value();
    std::vector<plotwerk::io::dxf::writer::ListCut> cuts;
    plotwerk::io::dxf::writer::DxfWriter writer{doc, static_cast<std::uint8_t>(plotwerk::DxfVersion::AC1032), false};
    writer.list_cuts = &cuts;
    ASSERT_TRUE(writer.write_to_vec());
    ::testing::internal::CaptureStderr();
    skelvane_dwg::print_list_cuts(cuts, {});
    const std::vector<std::string> said = lines_of(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(said, (std::vector<std::string>{
                        "BLOCKANGULARCONSTRAINTPARAMETERENTITY " + handle +
                            ": 40000 entries of group 92 are cut to the first 32767, as many as its DXF group counts",
                        "left out the end of a list of 1 BLOCKANGULARCONSTRAINTPARAMETERENTITY entity: longer than "
                        "its DXF count holds"}));
    ASSERT_FALSE(notes().empty()) << "docs/drawing-library.md cannot be read";
    for (const std::string& line : said) EXPECT_EQ(missing_in(line, notes()), "") << line;
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, DwgStderrInNotes, ::testing::ValuesIn(corpus_files("dwg")), test_name);
INSTANTIATE_TEST_SUITE_P(Corpus, DxfStderrInNotes, ::testing::ValuesIn(corpus_files("dxf")), test_name);

}  // namespace
