// The corpus drawings as other writers number them: every DXF of the
// corpus, and the DXF of every corpus DWG, rewritten as a writer writes it
// that numbers each section, or each table, from a counter of its own, so
// that records of different sections (or tables) share handles. Taken
// DXF -> DWG -> DXF, every record comes back as the same drawing taken
// without the renumbering brings it back: by kind, by what it holds and by
// the kinds of the records it names; each renumbering is said once, by the
// read, and the DWG repeats no handle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/document.hpp"
#include "plotwerk/entities/solid_passes.hpp"
#include "plotwerk/handle_map.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/history_bodies.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/passes/handle_fields.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dwg {
namespace {

// A pair of a text DXF: its code as written (padding kept) and its value.
struct Pair {
    std::string code_text;
    int code = 0;
    std::string value;
};

std::vector<Pair> pairs_of(std::string_view text) {
    std::vector<Pair> out;
    auto next_line = [&](std::size_t& at) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = end + 1;
        return line;
    };
    for (std::size_t at = 0; at < text.size();) {
        const std::string_view code = next_line(at);
        if (at > text.size()) break;
        const std::string_view value = next_line(at);
        std::string_view digits = code;
        while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
        Pair p{std::string(code), 0, std::string(value)};
        std::from_chars(digits.data(), digits.data() + digits.size(), p.code);
        out.push_back(std::move(p));
    }
    return out;
}

std::optional<std::uint64_t> hex_of(std::string_view v) {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    std::uint64_t h = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), h, 16);
    if (ec != std::errc{} || end != v.data() + v.size() || v.empty()) return std::nullopt;
    return h;
}

// A group whose value names another record by its handle (a sort table's
// sort handles mostly repeat the handles of the entities they order, and
// follow them).
bool names_a_record(int code, std::string_view kind) {
    return code == 1005 || passes::is_handle_text_code(code) || (code == 5 && kind == "SORTENTSTABLE");
}

// Where each record of a text DXF stands: its section, its kind, its pairs
// and which of them holds its own handle (the first 5, or 105 of a
// dimension style), if one does. The header is one record of kind
// "HEADER", and each table a unit of its own.
struct Record {
    std::string section;
    std::string table;  // in TABLES: the table it belongs to
    std::string kind;
    std::size_t first = 0, last = 0;  // its pairs, the 0 pair included
    std::optional<std::size_t> own;
};

std::vector<Record> records_of(const std::vector<Pair>& pairs) {
    std::vector<Record> out;
    std::string section, table;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        if (p.code == 0) {
            if (!out.empty()) out.back().last = i;
            if (p.value == "SECTION" && i + 1 < pairs.size() && pairs[i + 1].code == 2) {
                section = pairs[i + 1].value;
                table.clear();
                out.push_back({section, {}, section == "HEADER" ? "HEADER" : "SECTION", i, i, {}});
                continue;
            }
            if (p.value == "TABLE" && i + 1 < pairs.size() && pairs[i + 1].code == 2) table = pairs[i + 1].value;
            out.push_back({section, table, p.value, i, i, {}});
            if (p.value == "ENDTAB") table.clear();
            continue;
        }
        if (out.empty()) continue;
        Record& r = out.back();
        const bool own_code = p.code == 105 || (p.code == 5 && r.kind != "DIMSTYLE");
        if (own_code && !r.own && r.kind != "HEADER" && r.kind != "SECTION") r.own = i;
    }
    if (!out.empty()) out.back().last = pairs.size();
    return out;
}

std::string text_of(const std::vector<Pair>& pairs) {
    std::string out;
    for (const Pair& p : pairs) out += p.code_text + "\n" + p.value + "\n";
    return out;
}

enum class Counters { EachSection, EachTable };

// The file as a writer writes it that numbers each section (or, in TABLES,
// each table) from 1: every record's own handle from its unit's counter,
// every group that names a record with that record's new handle, a handle
// that names no record above all that the counters gave, and the header's
// seed above every handle.
// `given` takes each record's handle in the file as it was beside the one
// the rewrite gave it.
using Given = std::map<std::uint64_t, std::uint64_t>;  // new handle to old (the first of each)
std::string renumbered(const std::vector<Pair>& in, Counters counters, Given& given) {
    std::vector<Pair> out = in;
    const std::vector<Record> records = records_of(in);
    std::map<std::string, std::uint64_t> next;
    HandleHashMap<std::uint64_t> moved;
    std::uint64_t highest = 0;
    for (const Record& r : records) {
        if (!r.own) continue;
        const std::optional<std::uint64_t> old = hex_of(in[*r.own].value);
        if (!old || *old == 0) continue;
        const std::string unit = counters == Counters::EachTable && r.section == "TABLES" ? "TABLES " + r.table : r.section;
        const std::uint64_t h = ++next[unit];
        moved.try_emplace(Handle(*old), h);
        given.try_emplace(h, *old);
        highest = std::max(highest, h);
        out[*r.own].value = fmt::format("{:X}", h);
    }
    for (const Record& r : records)
        for (std::size_t i = r.first; i < r.last; ++i) {
            if (i == r.own || !names_a_record(in[i].code, r.kind)) continue;
            const std::optional<std::uint64_t> old = hex_of(in[i].value);
            if (!old || *old == 0) continue;
            auto it = moved.find(Handle(*old));
            out[i].value = fmt::format("{:X}", it != moved.end() ? it->second : highest + 1 + *old);
        }
    for (std::size_t i = 0; i + 1 < in.size(); ++i)
        if (in[i].code == 9 && in[i].value == "$HANDSEED" && in[i + 1].code == 5)
            out[i + 1].value = fmt::format("{:X}", highest + 1 + hex_of(in[i + 1].value).value_or(0));
    return text_of(out);
}

// ---- the trip ----

std::span<const std::byte> bytes_of(std::string_view s) { return std::as_bytes(std::span(s.data(), s.size())); }

std::size_t new_handle_notes(const CadDocument& d) {
    std::size_t n = 0;
    for (const Notification& note : d.notifications.notifications()) n += note.subject == NoteSubject::new_handle;
    return n;
}

struct Trip {
    std::string back;            // the DXF written from the DWG
    std::size_t said = 0;        // the renumberings the DXF read said
    std::size_t said_again = 0;  // and those the DWG read said
};

CadDocument read_dwg(std::vector<std::byte> bytes) {
    dwg_reader::DwgReadOptions options;
    options.entity_records = false;
    auto read = dwg_reader::DwgReader::from_bytes(std::move(bytes), options).read_drawing();
    EXPECT_TRUE(read) << read.error().to_string();
    return read ? std::move(read->document) : CadDocument{};
}

// A drawing read from a DWG as to-dxf writes it: regions as curves and
// the architectural records without a DXF body as lines first.
std::string dxf_of(CadDocument& doc) {
    regions::outline(doc);
    arch::strip(doc);
    dxf::writer::DxfWriter writer{doc};
    auto text = writer.write_to_vec();
    EXPECT_TRUE(text) << text.error().to_string();
    return text ? std::string(reinterpret_cast<const char*>(text->data()), text->size()) : std::string();
}

// DXF -> DWG -> DXF, as to-dwg and to-dxf take it.
Trip trip(std::string_view dxf_text) {
    Trip t;
    auto reader = dxf::reader::DxfReader::from_bytes(bytes_of(dxf_text));
    EXPECT_TRUE(reader);
    if (!reader) return t;
    auto read = std::move(*reader).read();
    EXPECT_TRUE(read) << read.error().to_string();
    if (!read) return t;
    t.said = new_handle_notes(*read);
    decode_history_bodies(*read);
    read->version = DxfVersion::AC1032;
    auto dwg = dwg_writer::write_to_vec(*read);
    EXPECT_TRUE(dwg) << dwg.error().to_string();
    if (!dwg) return t;
    CadDocument back = read_dwg(std::move(*dwg));
    t.said_again = new_handle_notes(back);
    t.back = dxf_of(back);
    return t;
}

// ---- the judge ----

// The references that may name a record of any kind, so that where
// records of several kinds share the handle they hold no read can tell
// which one the file meant, compared by whether they name anything at all
// (code 0: every group that names a record): the handles in an xrecord's
// data (whatever its application put there), a field's objects (what the
// field's expression reads, an entity or an object), and the selection
// sets of a dynamic block's actions (the block's entities, and the
// parameters and grips the action carries along, which are objects).
struct Loose {
    std::string_view kind;
    int code;
};
constexpr Loose kNamedLoosely[] = {{"XRECORD", 0},
                                   {"FIELD", 0},
                                   {"BLOCKFLIPACTION", 330},
                                   {"BLOCKMOVEACTION", 330},
                                   {"BLOCKROTATEACTION", 330},
                                   {"BLOCKSCALEACTION", 330},
                                   {"BLOCKSTRETCHACTION", 330},
                                   {"BLOCKSTRETCHACTION", 331},
                                   {"BLOCKPOLARSTRETCHACTION", 330},
                                   {"BLOCKPOLARSTRETCHACTION", 331}};
// Groups that follow the order of the handles, not the file's content:
// the viewports' numbers.
bool follows_handle_order(std::string_view kind, int code) {
    return kind == "VIEWPORT" && (code == 68 || code == 69);
}
bool named_loosely(std::string_view kind, int code) {
    return std::ranges::any_of(kNamedLoosely, [&](const Loose& l) { return l.kind == kind && (l.code == 0 || l.code == code); });
}

// A record as the other writer's file and ours compare: its section and
// kind, then each pair, a pair that names a record by the kind of the
// record it names (its own handle and the header's seed left out).
std::multiset<std::string> signatures(const std::string& text) {
    const std::vector<Pair> pairs = pairs_of(text);
    const std::vector<Record> records = records_of(pairs);
    std::map<std::uint64_t, std::vector<const Record*>> by_handle;
    for (const Record& r : records)
        if (r.own)
            if (const auto h = hex_of(pairs[*r.own].value)) by_handle[*h].push_back(&r);
    auto kind_named = [&](std::string_view v) -> std::string {
        const auto h = hex_of(v);
        if (!h) return std::string(v);
        if (*h == 0) return "0";
        auto it = by_handle.find(*h);
        return it == by_handle.end() ? "?" : it->second.size() == 1 ? it->second.front()->kind : "twice";
    };
    std::multiset<std::string> out;
    for (const Record& r : records) {
        std::string s = r.section + " " + r.kind;
        for (std::size_t i = r.first + 1; i < r.last; ++i) {
            const Pair& p = pairs[i];
            if (r.own == i || (r.kind == "HEADER" && p.code == 5) || follows_handle_order(r.kind, p.code)) continue;
            const bool names = names_a_record(p.code, r.kind);
            std::string value = names ? kind_named(p.value) : p.value;
            if (names && value != "0" && named_loosely(r.kind, p.code)) value = "*";
            s += fmt::format("|{}{}{}", p.code, names ? ">" : "=", value);
        }
        out.insert(std::move(s));
    }
    return out;
}

// The records of one that the other lacks, the first few.
std::vector<std::string> missing_from(const std::multiset<std::string>& a, const std::multiset<std::string>& b) {
    std::vector<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    if (out.size() > 5) out.resize(5);
    for (std::string& s : out)
        if (s.size() > 4000) s = s.substr(0, 4000) + "...";
    return out;
}

// The records of a file that repeat a handle an earlier one holds: all of
// them, and those but vertices and SEQENDs (which a polyline may renumber
// or take along silently).
std::pair<std::size_t, std::size_t> repeats(const std::string& text) {
    const std::vector<Pair> pairs = pairs_of(text);
    std::map<std::uint64_t, std::pair<std::size_t, std::size_t>> seen;  // all, and but sub-records
    for (const Record& r : records_of(pairs))
        if (r.own)
            if (const auto h = hex_of(pairs[*r.own].value)) {
                ++seen[*h].first;
                seen[*h].second += r.kind != "VERTEX" && r.kind != "SEQEND";
            }
    std::size_t most = 0, least = 0;
    for (const auto& [h, n] : seen) {
        if (n.first > 1) most += n.first - 1;
        if (n.second > 1) least += n.second - 1;
    }
    return {least, most};
}

// Each table's records by name, in the order written. A DWG holds no
// place for the line types ByBlock and ByLayer (their control names them
// apart from its list): a read places them by their handles, which a
// renumbering changes.
std::map<std::string, std::vector<std::string>> table_orders(const std::string& text) {
    const std::vector<Pair> pairs = pairs_of(text);
    std::map<std::string, std::vector<std::string>> out;
    for (const Record& r : records_of(pairs)) {
        if (r.section != "TABLES" || r.kind == "TABLE" || r.kind == "ENDTAB") continue;
        for (std::size_t i = r.first + 1; i < r.last; ++i)
            if (pairs[i].code == 2) {
                std::string name = pairs[i].value;
                for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                if (r.kind != "LTYPE" || (name != "BYBLOCK" && name != "BYLAYER")) out[r.kind].push_back(name);
                break;
            }
    }
    return out;
}

// The records of the rewritten file whose handle no other record holds
// that the DXF written lacks under that handle with their kind, where the
// trip of the file as it was kept them under theirs (vertices and SEQENDs
// aside: a polyline may give them new handles), the first few.
std::vector<std::string> not_kept(const std::string& rewritten, const Given& given, const std::string& back,
                                  const std::string& plain) {
    using Kinds = std::map<std::uint64_t, std::vector<std::string>>;
    auto by_handle = [](const std::string& text) {
        const std::vector<Pair> pairs = pairs_of(text);
        Kinds out;
        for (const Record& r : records_of(pairs))
            if (r.own)
                if (const auto h = hex_of(pairs[*r.own].value)) out[*h].push_back(r.kind == "LWPOLYLINE" ? "POLYLINE" : r.kind);
        return out;
    };
    auto holds = [](const Kinds& k, std::uint64_t h, const std::string& kind) {
        auto it = k.find(h);
        return it != k.end() && std::ranges::find(it->second, kind) != it->second.end();
    };
    const Kinds in = by_handle(rewritten), out = by_handle(back), kept = by_handle(plain);
    std::vector<std::string> lost;
    for (const auto& [h, kinds] : in) {
        if (kinds.size() != 1 || kinds[0] == "VERTEX" || kinds[0] == "SEQEND") continue;
        auto old = given.find(h);
        if (old == given.end() || !holds(kept, old->second, kinds[0])) continue;
        if (!holds(out, h, kinds[0])) lost.push_back(fmt::format("{} {:X}", kinds[0], h));
    }
    if (lost.size() > 5) lost.resize(5);
    return lost;
}

// ---- the cases ----

struct CorpusCase {
    const char* file;  // under the corpus: dxf/... or dwg/...
    Counters counters;
};

std::string case_name(const ::testing::TestParamInfo<CorpusCase>& info) {
    std::string n = info.param.file;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n + (info.param.counters == Counters::EachSection ? "_each_section" : "_each_table");
}

// The corpus file as a DXF: as it is, or as to-dxf writes a DWG.
std::optional<std::string> dxf_of_corpus(const char* file) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty()) return std::nullopt;
    const std::filesystem::path path = std::filesystem::path(dir) / file;
    auto bytes = support::file::read_file(path, 64u << 20);
    if (!bytes) return std::nullopt;
    if (path.extension() == ".dxf") return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    CadDocument doc = read_dwg(std::move(*bytes));
    return dxf_of(doc);
}

class RenumberedCorpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(RenumberedCorpus, EveryRecordComesBack) {
    const std::optional<std::string> original = dxf_of_corpus(GetParam().file);
    if (!original) GTEST_SKIP() << "corpus not present";
    Given given;
    const std::string rewritten = renumbered(pairs_of(*original), GetParam().counters, given);
    const Trip plain = trip(*original);
    const Trip other = trip(rewritten);
    const std::multiset<std::string> kept = signatures(plain.back), back = signatures(other.back);
    EXPECT_EQ(missing_from(kept, back), std::vector<std::string>{}) << "records lost or changed";
    EXPECT_EQ(missing_from(back, kept), std::vector<std::string>{}) << "records gained or changed";
    // Each record that repeats a handle is said once, by the read; the
    // DWG repeats none.
    const auto [least, most] = repeats(rewritten);
    EXPECT_LE(least, other.said);
    EXPECT_LE(other.said, most);
    EXPECT_EQ(other.said_again, 0u);
    const auto [unused, twice] = repeats(other.back);
    EXPECT_EQ(twice, 0u) << "handles that name two records of the DXF written";
    // A record that shares its handle with none keeps it; the tables keep
    // their order.
    EXPECT_EQ(not_kept(rewritten, given, other.back, plain.back), std::vector<std::string>{});
    EXPECT_EQ(table_orders(other.back), table_orders(plain.back));
}

// Every file of the corpus, each way of counting.
std::vector<CorpusCase> corpus_cases() {
    std::vector<CorpusCase> out;
    for (const char* file :
         {"dxf/fireplace-ac1015.dxf", "dxf/keyboard-case-ac1009.dxf", "dxf/keyboard-case-ac1027-cp932.dxf",
          "dxf/moulding-package-ac1015.dxf", "dxf/northstar-ac1015.dxf", "dwg/desk-ac1021.dwg",
          "dwg/foundation-plan-ac1018.dwg", "dwg/moulding-package-ac1015.dwg", "dwg/pipe-system-ac1032.dwg",
          "dwg/print-template-ac1032.dwg", "dwg/roof-plan-ac1027.dwg", "dwg/site-plan-ac1027.dwg",
          "dwg/stakeout-ac1015.dwg", "dwg/title-block-ac1024.dwg"})
        for (const Counters counters : {Counters::EachSection, Counters::EachTable}) out.push_back({file, counters});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Files, RenumberedCorpus, ::testing::ValuesIn(corpus_cases()), case_name);

}  // namespace
}  // namespace plotwerk::io::dwg
