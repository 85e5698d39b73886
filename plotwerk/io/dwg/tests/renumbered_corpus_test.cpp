// The corpus drawings as other writers number them: every DXF of the
// corpus, the DXF of every corpus DWG and of the drawings with dynamic
// blocks, tables and multileaders, rewritten as a writer writes it that
// numbers each section, each table, or each table, each block, ENTITIES
// and OBJECTS from a counter of its own, so that records of different
// sections (tables, blocks) share handles; the last of these with each
// counter counting down; and one counter for the whole file counting down
// from its last record, so that an owner comes after what it owns. Taken
// DXF -> DWG -> DXF, every record comes back as the same drawing taken
// without the renumbering brings it back: by kind, by what it holds (its
// extension dictionary and extended data named apart) and by what the
// records it names hold; each renumbering is said once, by the read, and
// the DWG repeats no handle.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/handle_map.hpp"
#include "plotwerk/io/dwg/tests/corpus_trips.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace corpus_trips;

// EachBlockDown: each unit of EachBlock numbered from its last record up;
// FileDown: one counter for the whole file, from its last record up, so
// that an owner comes after what it owns.
enum class Counters { EachSection, EachTable, EachBlock, EachBlockDown, FileDown };

// The file as a writer writes it that numbers each section (or, in TABLES,
// each table; or each table and, in BLOCKS, each block) from 1, or counts
// down: every record's own handle from its unit's counter,
// every group that names a record with that record's new handle, a handle
// that names no record above all that the counters gave, and the header's
// seed above every handle.
// `given` takes each record's handle in the file as it was beside the one
// the rewrite gave it.
using Given = std::map<std::uint64_t, std::uint64_t>;  // new handle to old (the first of each)
std::string renumbered(const std::vector<Pair>& in, Counters counters, Given& given) {
    std::vector<Pair> out = in;
    Texts texts;
    const std::vector<Record> records = records_of(in);
    std::map<std::string, std::uint64_t> next;
    HandleHashMap<std::uint64_t> moved;
    std::uint64_t highest = 0;
    const bool down = counters == Counters::EachBlockDown || counters == Counters::FileDown;
    // Each numbered record's unit, in file order.
    std::vector<std::pair<const Record*, std::string>> units;
    std::size_t blocks = 0;
    for (const Record& r : records) {
        if (r.section == "BLOCKS" && r.kind == "BLOCK") ++blocks;
        if (!r.own) continue;
        const std::optional<std::uint64_t> old = hex_of(in[*r.own].value);
        if (!old || *old == 0) continue;
        std::string unit(counters == Counters::FileDown ? "" : r.section);
        if (counters != Counters::EachSection && counters != Counters::FileDown && r.section == "TABLES")
            unit += " " + std::string(r.table);
        if ((counters == Counters::EachBlock || counters == Counters::EachBlockDown) && r.section == "BLOCKS")
            unit += fmt::format(" {}", blocks);
        if (down) ++next[unit];
        units.emplace_back(&r, std::move(unit));
    }
    for (const auto& [record, unit] : units) {
        const Record& r = *record;
        const std::uint64_t old = *hex_of(in[*r.own].value);
        const std::uint64_t h = down ? next[unit]-- : ++next[unit];
        moved.try_emplace(Handle(old), h);
        given.try_emplace(h, old);
        highest = std::max(highest, h);
        out[*r.own].value = texts.keep(fmt::format("{:X}", h));
    }
    for (const Record& r : records)
        for (std::size_t i = r.first; i < r.last; ++i) {
            if (i == r.own || !names_a_record(in[i].code, r.kind)) continue;
            const std::optional<std::uint64_t> old = hex_of(in[i].value);
            if (!old || *old == 0) continue;
            auto it = moved.find(Handle(*old));
            out[i].value =
                texts.keep(fmt::format("{:X}", it != moved.end() ? it->second : highest + 1 + *old));
        }
    for (std::size_t i = 0; i + 1 < in.size(); ++i)
        if (in[i].code == 9 && in[i].value == "$HANDSEED" && in[i + 1].code == 5)
            out[i + 1].value =
                texts.keep(fmt::format("{:X}", highest + 1 + hex_of(in[i + 1].value).value_or(0)));
    return text_of(out);
}

// The records of the rewritten file whose handle no other record holds
// that the DXF written lacks under that handle with their kind, where the
// trip of the file as it was kept them under theirs (vertices and SEQENDs
// aside: a polyline may give them new handles), the first few.
std::vector<std::string> not_kept(const std::string& rewritten, const Given& given, const std::string& back,
                                  const std::string& plain) {
    using Kinds = std::map<std::uint64_t, std::vector<std::string_view>>;
    auto by_handle = [](const std::string& text) {
        const std::vector<Pair> pairs = pairs_of(text);
        Kinds out;
        for (const Record& r : records_of(pairs))
            if (r.own)
                if (const auto h = hex_of(pairs[*r.own].value))
                    out[*h].push_back(r.kind == "LWPOLYLINE" ? std::string_view("POLYLINE") : r.kind);
        return out;
    };
    auto holds = [](const Kinds& k, std::uint64_t h, std::string_view kind) {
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

// What each record holds beside its own groups, one entry each: its
// extension dictionary and each application of its extended data, by the
// record's section, kind and (for a table record) name, so that a record
// that lost one is named plainly.
std::multiset<std::string> dictionaries_and_data(const std::string& text) {
    const std::vector<Pair> pairs = pairs_of(text);
    std::multiset<std::string> out;
    for (const Record& r : records_of(pairs)) {
        std::string who = fmt::format("{} {}", r.section, r.kind);
        if (r.section == "TABLES" && r.kind != "TABLE")
            for (std::size_t i = r.first + 1; i < r.last; ++i)
                if (pairs[i].code == 2) {
                    who += fmt::format(" {}", pairs[i].value);
                    break;
                }
        for (std::size_t i = r.first + 1; i < r.last; ++i) {
            if (pairs[i].code == 102 && pairs[i].value == "{ACAD_XDICTIONARY") out.insert(who + ": extension dictionary");
            if (pairs[i].code == 1001) out.insert(fmt::format("{}: extended data {}", who, pairs[i].value));
        }
    }
    return out;
}

// ---- the cases ----

struct CorpusCase {
    const char* file;  // under the corpus: dxf/..., dwg/... or dwg-extra/...
    Counters counters;
};

std::string case_name(const ::testing::TestParamInfo<CorpusCase>& info) {
    constexpr const char* kCounters[] = {"_each_section", "_each_table", "_each_block", "_each_block_down",
                                         "_file_down"};
    return name_part(info.param.file) + kCounters[static_cast<int>(info.param.counters)];
}

class RenumberedCorpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(RenumberedCorpus, EveryRecordComesBack) {
    const std::string* original = corpus_dxf(GetParam().file);
    if (!original) GTEST_SKIP() << "corpus not present";
    Given given;
    const std::string rewritten = renumbered(pairs_of(*original), GetParam().counters, given);
    const Trip& plain = plain_trip(GetParam().file);
    const Trip other = trip(rewritten);
    ASSERT_EQ(plain.error, "");
    ASSERT_EQ(other.error, "");
    // A record is named by what it holds: an entity field names the entity
    // of its own block, a field of one kind the record of that kind.
    const Naming by_content{true};
    const std::multiset<std::string> kept = signatures(plain.back, by_content),
                                     back = signatures(other.back, by_content);
    EXPECT_EQ(missing_from(kept, back), std::vector<std::string>{}) << "records lost or changed";
    EXPECT_EQ(missing_from(back, kept), std::vector<std::string>{}) << "records gained or changed";
    const std::multiset<std::string> held = dictionaries_and_data(plain.back),
                                     held_back = dictionaries_and_data(other.back);
    EXPECT_EQ(missing_from(held, held_back), std::vector<std::string>{}) << "what records held, lost";
    EXPECT_EQ(missing_from(held_back, held), std::vector<std::string>{}) << "what records held, gained";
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

// Every file of the corpus and the drawings with dynamic blocks, each way
// of counting.
std::vector<CorpusCase> corpus_cases() {
    std::vector<CorpusCase> out;
    for (const auto* files : {&corpus_files(), &extra_corpus_files()})
        for (const char* file : *files)
            for (const Counters counters : {Counters::EachSection, Counters::EachTable, Counters::EachBlock,
                                            Counters::EachBlockDown, Counters::FileDown})
                out.push_back({file, counters});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Files, RenumberedCorpus, ::testing::ValuesIn(corpus_cases()), case_name);

}  // namespace
}  // namespace plotwerk::io::dwg
