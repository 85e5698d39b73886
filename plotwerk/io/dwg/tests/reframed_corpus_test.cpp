// The corpus drawings as other writers frame them: every DXF of the corpus,
// and the DXF of every corpus DWG, rewritten once for each habit of other
// programs that the reader mends: a section or a table without its name and
// with a stray record of another kind first, blocks without their names
// whose owner names a space, a later block, an earlier one or nothing, a
// table or a section given again, a long text with one byte of another code
// page, lines ended by CR alone (all of them, or those of one section or
// one record among lines ended by CR LF or LF), a carriage return alone
// and a number at the end of a value (kept), a long text split inside a
// UTF-8 character into a group of a two-byte code page, a text in the
// drawing's two-byte code page whose pairs read as UTF-8 too, a polyline's
// first vertex on the polyline's handle, a section's and a table's name left
// empty or blank, a nameless section of end markers only, a nameless
// OBJECTS section whose first XRECORD holds its values under 9 groups,
// every section without its name, HEADER without its name and a stray
// record first, table records outside any table.
// Taken DXF -> DWG -> DXF, every record comes
// back as the trip of the file as it was brings it back: by kind, by what it
// holds and by the kinds of the records it names; every block's entities in
// their block (a block without a name in any block of its own), the stray
// record left out, the text whole, and what the read mended said.
//
// The corpus DXF files are also taken in binary for the habits whose
// binary reading differs from the text one: the frame (sections, tables,
// blocks) found from a binary pair stream, and a binary text checked and
// decoded by a reader of its own.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dwg/tests/corpus_trips.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace corpus_trips;

enum class Habit {
    nameless_entities,      // ENTITIES without its name, a CLASS first
    nameless_objects,       // OBJECTS without its name, an entity first
    nameless_table,         // the LAYER table without its name, an LTYPE first
    blocks_owned_by_space,  // blocks without names whose owner is a space
    blocks_name_later,      // ... whose owner is the record of a later block
    blocks_name_earlier,    // ... of an earlier block
    blocks_name_nothing,    // ... that name no owner
    table_again,            // the LAYER table in two, each VPORT record in a table of its own
    section_again,          // ENTITIES in two sections
    text_byte,              // a long text, UTF-8 but one byte of the file's code page
    cr_lines,               // every line ended by CR alone
    // Lines ended per line, and a text split into another code page.
    cr_section_in_crlf,  // the lines of ENTITIES ended by CR alone, the others by CR LF
    cr_section_in_lf,    // ... the others by LF
    cr_record_in_crlf,   // the lines of one record of ENTITIES ended by CR alone, the others by CR LF
    cr_record_in_lf,     // ... the others by LF
    cr_value_in_lf,      // a CR alone, then a number, at the end of a TEXT's, an MTEXT's, a 1000's and an XRECORD's value
    cr_value_in_crlf,    // ... the lines ended by CR LF
    text_split_page,     // a long text split inside a UTF-8 character, the rest in a two-byte code page
    page_text,           // a TEXT in the file's two-byte code page, its pairs UTF-8 too
    vertex_on_polyline,  // each POLYLINE's first VERTEX on the POLYLINE's handle
    // Names there but empty, records that hold 9 groups, parts that hold
    // no record:
    empty_names,    // ENTITIES and the LAYER table named by an empty 2 group
    blank_names,    // ... by a 2 group of blanks
    end_markers,    // a nameless section of end markers only, before ENTITIES
    xrecord_nines,  // OBJECTS without its name, an XRECORD of more 9 groups than it holds objects first
    every_nameless,  // every section without its name
    // Records where their part does not hold them:
    stray_in_header,         // HEADER without its name, an entity first
    records_outside_tables,  // layers outside any table, in a nameless section after the last
};
constexpr Habit kLastHabit = Habit::records_outside_tables;

// The habits' names, in their order, as the test names hold them.
constexpr std::string_view kHabitNames[] = {"nameless_entities",
                                            "nameless_objects",
                                            "nameless_table",
                                            "blocks_owned_by_space",
                                            "blocks_name_later",
                                            "blocks_name_earlier",
                                            "blocks_name_nothing",
                                            "table_again",
                                            "section_again",
                                            "text_byte",
                                            "cr_lines",
                                            "cr_section_in_crlf",
                                            "cr_section_in_lf",
                                            "cr_record_in_crlf",
                                            "cr_record_in_lf",
                                            "cr_value_in_lf",
                                            "cr_value_in_crlf",
                                            "text_split_page",
                                            "page_text",
                                            "vertex_on_polyline",
                                            "empty_names",
                                            "blank_names",
                                            "end_markers",
                                            "xrecord_nines",
                                            "every_nameless",
                                            "stray_in_header",
                                            "records_outside_tables"};
static_assert(std::size(kHabitNames) == static_cast<std::size_t>(kLastHabit) + 1);

// ---- the file as it was ----

bool starts_with_any_case(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) ==
                      std::toupper(static_cast<unsigned char>(b));
           });
}

bool is_space_block(std::string_view name) {
    return starts_with_any_case(name, "*Model_Space") || starts_with_any_case(name, "*Paper_Space");
}

bool is_sub_record(std::string_view kind) { return kind == "VERTEX" || kind == "SEQEND" || kind == "ATTRIB"; }

// The file's pairs and records, and what its header says of its texts.
struct Source {
    std::vector<Pair> pairs;
    std::vector<Record> records;
    std::string_view version;    // $ACADVER
    std::string_view code_page;  // $DWGCODEPAGE, empty when it names none

    explicit Source(const std::string& text) : pairs(pairs_of(text)), records(records_of(pairs)) {
        for (std::size_t i = 0; i + 1 < pairs.size(); ++i)
            if (pairs[i].code == 9 && pairs[i + 1].code != 9) {
                if (pairs[i].value == "$ACADVER") version = pairs[i + 1].value;
                if (pairs[i].value == "$DWGCODEPAGE") code_page = pairs[i + 1].value;
            }
    }
    std::vector<Pair> pairs_of_record(const Record& r) const {
        return {pairs.begin() + static_cast<std::ptrdiff_t>(r.first),
                pairs.begin() + static_cast<std::ptrdiff_t>(r.last)};
    }
    const Record* first(std::string_view section, std::string_view kind) const {
        for (const Record& r : records)
            if (r.section == section && r.kind == kind) return &r;
        return nullptr;
    }
    // The first pair of a code in a record, outside its 102 groups.
    std::optional<std::size_t> group(const Record& r, int code) const {
        bool inside = false;
        for (std::size_t i = r.first + 1; i < r.last; ++i) {
            if (pairs[i].code == 102)
                inside = pairs[i].value.starts_with("{");
            else if (!inside && pairs[i].code == code)
                return i;
        }
        return std::nullopt;
    }
    std::string_view value(const Record& r, int code) const {
        const auto at = group(r, code);
        return at ? pairs[*at].value : std::string_view();
    }
    // The records a section holds (its SECTION and ENDSEC aside).
    std::vector<const Record*> held(std::string_view section) const {
        std::vector<const Record*> out;
        for (const Record& r : records)
            if (r.section == section && r.kind != "SECTION" && r.kind != "ENDSEC" && r.kind != "HEADER")
                out.push_back(&r);
        return out;
    }
};

// ---- the rewrites ----

// A word the read's notes must hold: a record's kind as written (a whole
// word, letter case kept), or a part of a word in any letter case.
struct Said {
    std::string word;
    bool any_case = false;
};

// The long text of the file, as it must come back.
struct TextCheck {
    std::string start;                      // how it begins (ASCII: whatever the read does to the rest)
    std::string whole;                      // all of it, decoded
    std::optional<std::uint64_t> replaced;  // the handle of the file's text it took the place of
};

struct Rewrite {
    std::vector<Pair> pairs;
    Texts texts;  // the values the rewrite gives
    std::string line_end = "\n";
    std::pair<std::size_t, std::size_t> cr_pairs{0, 0};  // the pairs [first, last) whose lines end in CR alone
    std::vector<Said> said;
    std::set<std::string> nameless;  // the blocks written without their names, by the names they had
    std::optional<TextCheck> text;
    // A record the rewrite added (by a value of its own, and how many 9
    // groups it holds): it must come back whole, judged apart.
    std::optional<std::pair<std::string, std::size_t>> added;
    bool nothing_left_out = false;  // no note may say the read left anything out
    // The numbers after a carriage return alone that values of the rewrite
    // end in: each must come back once, after its carriage return.
    std::vector<std::string> cr_marks;
};

std::vector<Pair> with_pairs_at(const std::vector<Pair>& in, std::size_t at, const std::vector<Pair>& added) {
    std::vector<Pair> out = in;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    return out;
}

Pair one_pair(Texts& texts, int code, std::string value) {
    return {texts.keep(fmt::format("{:3}", code)), code, texts.keep(std::move(value))};
}

// A class of the kind every drawing from AC1015 declares, for a file that
// declares none.
std::vector<Pair> some_class(const Source& s, Texts& t) {
    if (const Record* r = s.first("CLASSES", "CLASS")) return s.pairs_of_record(*r);
    return {one_pair(t, 0, "CLASS"),
            one_pair(t, 1, "ACDBDICTIONARYWDFLT"),
            one_pair(t, 2, "AcDbDictionaryWithDefault"),
            one_pair(t, 3, "ObjectDBX Classes"),
            one_pair(t, 90, "0"),
            one_pair(t, 280, "0"),
            one_pair(t, 281, "0")};
}

// A section without its name, the stray record first; nothing where the
// section holds no record of its own to tell it by.
std::optional<Rewrite> nameless_section(const Source& s, std::string_view name,
                                        std::vector<Pair> (*stray_of)(const Source&, Texts&)) {
    Rewrite w;
    const std::vector<Pair> stray = stray_of(s, w.texts);
    const Record* head = s.first(name, "SECTION");
    if (!head || s.held(name).empty() || stray.empty()) return std::nullopt;
    w.pairs = s.pairs;
    w.pairs.erase(w.pairs.begin() + static_cast<std::ptrdiff_t>(head->first + 1));
    w.pairs = with_pairs_at(w.pairs, head->first + 1, stray);
    w.said = {{std::string(name)}, {std::string(stray.front().value)}};
    return w;
}

// The first entity of ENTITIES that is a record alone (no vertices or
// attributes of its own).
std::vector<Pair> some_entity(const Source& s, Texts&) {
    const std::vector<const Record*> held = s.held("ENTITIES");
    for (std::size_t i = 0; i < held.size(); ++i)
        if (!is_sub_record(held[i]->kind) && (i + 1 == held.size() || !is_sub_record(held[i + 1]->kind)))
            return s.pairs_of_record(*held[i]);
    return {};
}

// The LAYER table without its name, a line type first.
std::optional<Rewrite> nameless_table(const Source& s) {
    Rewrite w;
    const Record* head = nullptr;
    std::size_t layers = 0;
    const Record* line_type =
        nullptr;  // the first the file defines, ByBlock and ByLayer aside, else the first
    for (const Record& r : s.records) {
        if (r.section != "TABLES") continue;
        if (r.kind == "TABLE" && r.table == "LAYER") head = &r;
        layers += r.kind == "LAYER";
        const bool by = starts_with_any_case(s.value(r, 2), "By");
        if (r.kind == "LTYPE" && (!line_type || (!by && starts_with_any_case(s.value(*line_type, 2), "By"))))
            line_type = &r;
    }
    if (!head || layers == 0) return std::nullopt;
    const std::vector<Pair> stray =
        line_type ? s.pairs_of_record(*line_type)
                  : std::vector<Pair>{one_pair(w.texts, 0, "LTYPE"), one_pair(w.texts, 2, "CONTINUOUS"),
                                      one_pair(w.texts, 70, "0"),    one_pair(w.texts, 3, "Solid line"),
                                      one_pair(w.texts, 72, "65"),   one_pair(w.texts, 73, "0"),
                                      one_pair(w.texts, 40, "0.0")};
    w.pairs = s.pairs;
    w.pairs.erase(w.pairs.begin() + static_cast<std::ptrdiff_t>(head->first + 1));
    w.pairs = with_pairs_at(w.pairs, head->last - 1, stray);
    w.said = {{"LAYER"}, {"LTYPE"}};
    return w;
}

// Every other block (a space aside) without its 2 and 3, its owner (the
// 330 of its BLOCK and ENDBLK) as the habit has it: a space's record (model
// and paper space in turn), the record of the block after it or before it
// (which keeps its name), or none.
std::optional<Rewrite> nameless_blocks(const Source& s, Habit habit) {
    std::map<std::string, std::string_view> record_of;  // upper-cased name -> handle
    for (const Record& r : s.records)
        if (r.section == "TABLES" && r.kind == "BLOCK_RECORD" && r.own) {
            std::string name(s.value(r, 2));
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            record_of.try_emplace(name, s.pairs[*r.own].value);
        }
    auto handle_of = [&](std::string name) -> std::optional<std::string_view> {
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        auto it = record_of.find(name);
        return it == record_of.end() ? std::nullopt : std::optional(it->second);
    };
    struct Block {
        const Record* begin;
        const Record* end;
        std::string name;
    };
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < s.records.size(); ++i) {
        const Record& r = s.records[i];
        if (r.section != "BLOCKS" || r.kind != "BLOCK") continue;
        const Record* end = nullptr;
        for (std::size_t j = i + 1; j < s.records.size() && !end && s.records[j].kind != "BLOCK"; ++j)
            if (s.records[j].kind == "ENDBLK") end = &s.records[j];
        std::string name(s.value(r, 2));
        if (name.empty()) name = s.value(r, 3);
        if (!is_space_block(name)) blocks.push_back({&r, end, name});
    }
    std::set<std::size_t> gone;                     // pairs left out
    std::map<std::size_t, std::string_view> owner;  // pairs given another value
    Rewrite w;
    std::size_t spaces = 0;
    for (std::size_t i = blocks.size() == 1 ? 0 : 1; i < blocks.size(); i += 2) {
        std::optional<std::string_view> named;
        switch (habit) {
            case Habit::blocks_owned_by_space:
                named = handle_of(spaces++ % 2 == 0 ? "*Model_Space" : "*Paper_Space");
                break;
            case Habit::blocks_name_later:
                named = i + 1 < blocks.size() ? handle_of(blocks[i + 1].name) : std::nullopt;
                break;
            case Habit::blocks_name_earlier:
                named = i > 0 ? handle_of(blocks[i - 1].name) : std::nullopt;
                break;
            default:
                named = "";
        }
        if (!named) continue;
        for (const int code : {2, 3})
            if (const auto at = s.group(*blocks[i].begin, code)) gone.insert(*at);
        for (const Record* r : {blocks[i].begin, blocks[i].end}) {
            const auto at = r ? s.group(*r, 330) : std::nullopt;
            if (!at) continue;
            if (named->empty())
                gone.insert(*at);
            else
                owner[*at] = *named;
        }
        w.nameless.insert(blocks[i].name);
    }
    if (w.nameless.empty()) return std::nullopt;
    for (std::size_t i = 0; i < s.pairs.size(); ++i) {
        if (gone.contains(i)) continue;
        w.pairs.push_back(s.pairs[i]);
        if (auto it = owner.find(i); it != owner.end()) w.pairs.back().value = it->second;
    }
    w.said = {{"block", true}};
    return w;
}

// The parts a table or section given again is written in, by the indices
// of its records: each VPORT record in a table of its own, the layers or
// the entities in two halves (never an entity apart from its vertices or
// attributes); a table of one record given again empty.
std::vector<std::vector<std::size_t>> parts_of(const Source& s, std::string_view table,
                                               std::vector<std::size_t> held) {
    std::vector<std::vector<std::size_t>> parts;
    if (table == "VPORT" || (!table.empty() && held.size() == 1)) {
        for (const std::size_t k : held) parts.push_back({k});
        if (parts.size() == 1) parts.emplace_back();
        return parts;
    }
    std::size_t half = held.size() / 2;
    while (half < held.size() && is_sub_record(s.records[held[half]].kind)) ++half;
    if (half == 0 || half == held.size()) return {};
    parts.emplace_back(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(half));
    parts.emplace_back(held.begin() + static_cast<std::ptrdiff_t>(half), held.end());
    return parts;
}

// The LAYER and VPORT tables given again under their heads, or ENTITIES
// given again.
std::optional<Rewrite> given_again(const Source& s, Habit habit) {
    Rewrite w;
    bool given = false;
    auto add = [&](const std::vector<Pair>& more) {
        w.pairs.insert(w.pairs.end(), more.begin(), more.end());
    };
    for (std::size_t i = 0; i < s.records.size(); ++i) {
        const Record& r = s.records[i];
        const bool table =
            habit == Habit::table_again && r.kind == "TABLE" && (r.table == "LAYER" || r.table == "VPORT");
        const bool section = habit == Habit::section_again && r.kind == "SECTION" && r.section == "ENTITIES";
        add(s.pairs_of_record(r));
        if (!table && !section) continue;
        std::vector<std::size_t> held;
        std::size_t end = i + 1;
        for (; end < s.records.size() && s.records[end].kind != "ENDTAB" && s.records[end].kind != "ENDSEC";
             ++end)
            held.push_back(end);
        const auto parts = parts_of(s, table ? std::string_view(r.table) : std::string_view(), held);
        if (parts.empty()) continue;
        // Each part after the first is a table or section of its own:
        // the one before it ended, the head again.
        const std::vector<Pair> again =
            table ? s.pairs_of_record(r)
                  : std::vector<Pair>{one_pair(w.texts, 0, "SECTION"), one_pair(w.texts, 2, "ENTITIES")};
        for (std::size_t p = 0; p < parts.size(); ++p) {
            if (p > 0) {
                add({one_pair(w.texts, 0, table ? "ENDTAB" : "ENDSEC")});
                add(again);
            }
            for (const std::size_t k : parts[p]) add(s.pairs_of_record(s.records[k]));
        }
        i = end - 1;
        given = true;
    }
    if (!given) return std::nullopt;
    return w;
}

// Whether the file's texts are UTF-8: from AC1021, or where it names no
// code page or UTF-8.
bool texts_are_utf8(const Source& s) {
    return s.version >= "AC1021" || s.code_page.empty() || !encoding_from_code_page(s.code_page);
}
// Whether the file's texts are UTF-8 and its code page is this one, by
// any of its names.
bool utf8_in_page(const Source& s, std::string_view page) {
    return texts_are_utf8(s) && !s.code_page.empty() &&
           encoding_from_code_page(s.code_page) == encoding_from_code_page(page);
}
// The stray bytes and what they read as: one byte of the code page, or,
// in a page of two-byte characters, a character of two bytes (neither
// byte UTF-8 of its own).
std::pair<std::string, std::string> stray_of(const Source& s) {
    const std::optional<LegacyEncoding> page =
        s.code_page.empty() ? std::nullopt : encoding_from_code_page(s.code_page);
    const LegacyEncoding e = page ? *page : LegacyEncoding::windows_1252();
    for (const std::string bytes : {"\xB0", "\xB0\xA1"}) {
        const auto decoded = e.decode_without_bom(std::as_bytes(std::span(bytes.data(), bytes.size())));
        if (!decoded.had_errors) return {bytes, decoded.text};
    }
    return {};
}

// A TEXT of this value added at the end of ENTITIES, as the rewrite's
// text check judges it; something the read does to it said.
std::optional<Rewrite> with_text_added(const Source& s, Rewrite w, const std::string& value) {
    const Record* end = s.first("ENTITIES", "ENDSEC");
    if (!end) return std::nullopt;
    w.pairs =
        with_pairs_at(s.pairs, end->first,
                      {one_pair(w.texts, 0, "TEXT"), one_pair(w.texts, 8, "0"), one_pair(w.texts, 10, "0.0"),
                       one_pair(w.texts, 20, "0.0"), one_pair(w.texts, 30, "0.0"),
                       one_pair(w.texts, 40, "2.5"), one_pair(w.texts, 1, value)});
    w.said = {{"", true}};
    return w;
}

// The file's first MTEXT in ENTITIES (else one added before its ENDSEC)
// given the text of two 3 groups and a 1, as the rewrite's text check
// judges it; something the read does to it said.
std::optional<Rewrite> with_long_text(const Source& s, Rewrite w, const std::array<std::string, 3>& groups) {
    const Record* mtext = s.first("ENTITIES", "MTEXT");
    const Record* end = s.first("ENTITIES", "ENDSEC");
    if (!end) return std::nullopt;
    const std::vector<Pair> text = {one_pair(w.texts, 3, groups[0]), one_pair(w.texts, 3, groups[1]),
                                    one_pair(w.texts, 1, groups[2])};
    w.said = {{"", true}};
    if (!mtext) {
        w.pairs = with_pairs_at(
            s.pairs, end->first,
            {one_pair(w.texts, 0, "MTEXT"), one_pair(w.texts, 100, "AcDbEntity"), one_pair(w.texts, 8, "0"),
             one_pair(w.texts, 100, "AcDbMText"), one_pair(w.texts, 10, "0.0"), one_pair(w.texts, 20, "0.0"),
             one_pair(w.texts, 30, "0.0"), one_pair(w.texts, 40, "2.5"), one_pair(w.texts, 41, "100.0"),
             one_pair(w.texts, 71, "1"), one_pair(w.texts, 72, "1"), text[0], text[1], text[2]});
        return w;
    }
    w.text->replaced = mtext->own ? hex_of(s.pairs[*mtext->own].value) : std::nullopt;
    bool placed = false;
    for (std::size_t i = 0; i < s.pairs.size(); ++i) {
        const bool text_group =
            i > mtext->first && i < mtext->last && (s.pairs[i].code == 1 || s.pairs[i].code == 3);
        if (!text_group)
            w.pairs.push_back(s.pairs[i]);
        else if (!placed)
            w.pairs.insert(w.pairs.end(), text.begin(), text.end());
        placed = placed || text_group;
    }
    return w;
}

// The file's first MTEXT in ENTITIES given a long text (two 3 groups and
// a 1, UTF-8 but for one byte of the file's code page in the second 3),
// or one added where the file has none (a TEXT in a file before AC1015).
std::optional<Rewrite> stray_byte_text(const Source& s) {
    if (!texts_are_utf8(s)) return std::nullopt;
    const auto [stray, stray_text] = stray_of(s);
    if (stray.empty()) return std::nullopt;
    const std::string start = "Stray byte text: ";
    std::string first = start + "Längen und Größen der Bauteile, ";
    while (first.size() < 220) first += "Maß über Öffnung, ";
    const std::string slope = "Neigung 35";
    std::string rest = " gegen die Waagerechte, ";
    while (rest.size() < 200) rest += "Übergänge für Schläuche, ";
    const std::string second = slope + stray + rest;
    const std::string decoded = slope + stray_text + rest;
    const std::string last = "Grüße aus der Straße am Fluss.";
    Rewrite w;
    if (s.version < "AC1015" && !s.first("ENTITIES", "MTEXT")) {
        w.text = TextCheck{start, start + decoded, std::nullopt};
        return with_text_added(s, std::move(w), start + second);
    }
    w.text = TextCheck{start, first + decoded + last, std::nullopt};
    return with_long_text(s, std::move(w), {first, second, last});
}

// Every line ended by CR alone.
std::optional<Rewrite> cr_only(const Source& s) {
    Rewrite w;
    w.pairs = s.pairs;
    w.line_end = "\r";
    return w;
}

// The lines of ENTITIES (a section), or of its first MTEXT, else its first
// record (a record), ended by CR alone; the other lines by CR LF or by LF.
std::optional<Rewrite> cr_part(const Source& s, bool section, std::string line_end) {
    const Record* head = s.first("ENTITIES", "SECTION");
    const Record* end = s.first("ENTITIES", "ENDSEC");
    const std::vector<const Record*> held = s.held("ENTITIES");
    if (!head || !end || held.empty()) return std::nullopt;
    const Record* record = s.first("ENTITIES", "MTEXT");
    if (!record) record = held.front();
    Rewrite w;
    w.pairs = s.pairs;
    w.line_end = std::move(line_end);
    w.cr_pairs = section ? std::pair{head->first, end->last} : std::pair{record->first, record->last};
    return w;
}

// A carriage return alone and a number of its own at the end of values:
// the first TEXT's, the first MTEXT's of one short 1 group (in a block or
// not), the last 1000 of a layer (its description) and the first
// XRECORD's 1 group; nothing where the file holds none of them.
std::optional<Rewrite> cr_in_values(const Source& s, std::string line_end) {
    Rewrite w;
    w.pairs = s.pairs;
    w.line_end = std::move(line_end);
    const auto mark = [&](std::optional<std::size_t> at) {
        if (!at) return;
        std::string digits = fmt::format("1730{}", w.cr_marks.size() + 1);
        w.pairs[*at].value = w.texts.keep(fmt::format("{}\r{}", s.pairs[*at].value, digits));
        w.cr_marks.push_back(std::move(digits));
    };
    const auto first = [&](int code, auto fits) {
        for (const Record& r : s.records)
            if (fits(r))
                if (const auto at = s.group(r, code)) return at;
        return std::optional<std::size_t>();
    };
    const auto drawn = [](const Record& r) { return r.section == "ENTITIES" || r.section == "BLOCKS"; };
    mark(first(1, [&](const Record& r) { return drawn(r) && r.kind == "TEXT"; }));
    mark(first(1, [&](const Record& r) {
        return drawn(r) && r.kind == "MTEXT" && !s.group(r, 3) && s.value(r, 1).size() < 200;
    }));
    for (const Record& r : s.records) {
        // A layer's description: the last 1000 of its extended data.
        std::optional<std::size_t> description;
        for (std::size_t i = r.first; r.kind == "LAYER" && i < r.last; ++i)
            if (s.pairs[i].code == 1000) description = i;
        mark(description);
        if (description) break;
    }
    mark(first(1, [](const Record& r) { return r.kind == "XRECORD"; }));
    if (w.cr_marks.empty()) return std::nullopt;
    return w;
}

// The marks of cr_in_values taken out of a DXF written back, each after its
// carriage return as the writer writes one (^M, or \P in a text) at the end
// of its value: those that do not come back so once.
std::vector<std::string> take_cr_marks(std::string& back, const std::vector<std::string>& marks) {
    std::vector<std::string> wrong;
    for (const std::string& digits : marks) {
        std::size_t found = 0;
        for (const char* form : {"^M", "\\P"}) {
            const std::string mark = form + digits;
            for (std::size_t at = back.find(mark); at != std::string::npos; at = back.find(mark, at)) {
                const std::size_t end = at + mark.size();
                if (end < back.size() && (back[end] == '\r' || back[end] == '\n')) {
                    back.erase(at, mark.size());
                    ++found;
                } else {
                    at = end;
                }
            }
        }
        if (found != 1) wrong.push_back(fmt::format("{} came back {} times", digits, found));
    }
    return wrong;
}

// A long text of a file whose texts are UTF-8 and whose code page is
// Shift_JIS: its first 3 group UTF-8 to the first bytes of a character,
// whose last byte opens the second 3, which holds Shift_JIS characters
// with an ASCII trail byte each (more of them than the UTF-8 characters
// before), then a 1.
std::optional<Rewrite> split_into_page(const Source& s) {
    if (!utf8_in_page(s, "ANSI_932")) return std::nullopt;
    const std::string start = "Split text: ";
    std::string first = start, whole_first = start;
    for (int i = 0; i < 19; ++i) first += "UTF-8 \u90E8\u5206";  // 部分
    std::string second = first.substr(first.size() - 1);
    first.resize(first.size() - 1);
    std::string decoded;
    for (int i = 0; i < 60; ++i) {
        second += "\x96\x7B";  // 本 in Shift_JIS
        decoded += "\u672C";
    }
    const std::string last = " Ende.";
    Rewrite w;
    w.text = TextCheck{start, first + second.substr(0, 1) + decoded + last, std::nullopt};
    return with_long_text(s, std::move(w), {first, second, last});
}

// A TEXT in the file's code page, as a writer that keeps its texts in the
// page leaves one in a drawing whose texts are UTF-8 (from AC1021; before,
// every text is the page's and read by it whole) and whose page is GBK
// (GB2312, ANSI_936), of two bytes to a character: "平面图", whose pairs
// C6 BD and CD BC read as UTF-8 too (ƽ, ͼ), read by the page as it reads
// the text whole, and the text counted as one that is not all UTF-8 (the
// file holds no other text outside ASCII).
std::optional<Rewrite> page_text(const Source& s) {
    if (!utf8_in_page(s, "ANSI_936")) return std::nullopt;
    const std::string start = "Page text: ";
    Rewrite w;
    w.text = TextCheck{start, start + "平面图", std::nullopt};
    auto out = with_text_added(s, std::move(w), start + "\xC6\xBD\xC3\xE6\xCD\xBC");  // 平面图 in GBK
    if (out)
        out->said = {
            {fmt::format("A text is not all UTF-8; its bytes that are not were read as {}", s.code_page),
             true}};
    return out;
}

// Each POLYLINE's first VERTEX on the POLYLINE's handle, as an R12 writer
// gives it; nothing where no POLYLINE with a handle has a VERTEX with one.
std::optional<Rewrite> vertex_on_polyline(const Source& s) {
    Rewrite w;
    w.pairs = s.pairs;
    bool given = false;
    for (std::size_t i = 0; i + 1 < s.records.size(); ++i) {
        const Record& polyline = s.records[i];
        const Record& vertex = s.records[i + 1];
        if (polyline.kind != "POLYLINE" || vertex.kind != "VERTEX" || !polyline.own || !vertex.own) continue;
        w.pairs[*vertex.own].value = s.pairs[*polyline.own].value;
        given = true;
    }
    if (!given) return std::nullopt;
    w.said = {{"stood on their polyline's handle", true}};
    return w;
}

// ENTITIES and the LAYER table named by a 2 group of this value (empty or
// blanks).
std::optional<Rewrite> empty_names(const Source& s, std::string_view name) {
    const Record* section = s.first("ENTITIES", "SECTION");
    const Record* table = nullptr;
    for (const Record& r : s.records)
        if (r.section == "TABLES" && r.kind == "TABLE" && r.table == "LAYER") table = &r;
    if (!section || !table || s.held("ENTITIES").empty()) return std::nullopt;
    Rewrite w;
    w.pairs = s.pairs;
    for (const Record* r : {section, table})
        if (const auto at = s.group(*r, 2)) w.pairs[*at].value = w.texts.keep(std::string(name));
    w.said = {{"ENTITIES"}, {"LAYER"}, {"an empty name"}};
    return w;
}

// A nameless section that holds only the end markers of other parts, before
// ENTITIES.
std::optional<Rewrite> end_marker_section(const Source& s) {
    const Record* section = s.first("ENTITIES", "SECTION");
    if (!section) return std::nullopt;
    Rewrite w;
    w.pairs = with_pairs_at(s.pairs, section->first,
                            {one_pair(w.texts, 0, "SECTION"), one_pair(w.texts, 0, "ENDTAB"),
                             one_pair(w.texts, 0, "ENDBLK"), one_pair(w.texts, 0, "ENDSEC")});
    w.said = {{"passed over"}};
    return w;
}

// OBJECTS without its name, an XRECORD first whose values stand under 9
// groups (as an authoring application's drawing properties hold them), more
// of them than the section holds objects: the section is read as OBJECTS,
// the XRECORD whole, nothing said left out.
std::optional<Rewrite> xrecord_of_nines(const Source& s) {
    const Record* head = s.first("OBJECTS", "SECTION");
    const Record* root = s.first("OBJECTS", "DICTIONARY");
    if (!head || !root || !root->own) return std::nullopt;
    std::uint64_t top = 0;
    for (const Record& r : s.records)
        if (const auto h = r.own ? hex_of(s.pairs[*r.own].value) : std::nullopt) top = std::max(top, *h);
    Rewrite w;
    const std::string_view owner = s.pairs[*root->own].value;
    std::vector<Pair> xrecord{one_pair(w.texts, 0, "XRECORD"),        one_pair(w.texts, 5, fmt::format("{:X}", top + 1)),
                              one_pair(w.texts, 330, std::string(owner)), one_pair(w.texts, 100, "AcDbXrecord"),
                              one_pair(w.texts, 280, "1")};
    const std::size_t nines = s.held("OBJECTS").size() + 1;
    for (std::size_t i = 0; i < nines; ++i) xrecord.push_back(one_pair(w.texts, 9, fmt::format("Reframed property {}", i)));
    w.pairs = s.pairs;
    w.pairs.erase(w.pairs.begin() + static_cast<std::ptrdiff_t>(head->first + 1));
    w.pairs = with_pairs_at(w.pairs, head->first + 1, xrecord);
    w.said = {{"OBJECTS"}};
    w.added = {{"Reframed property 0", nines}};
    w.nothing_left_out = true;
    return w;
}

// Every section without its name: each read as what it holds, its stored
// data (ACDSDATA) too.
std::optional<Rewrite> every_section_nameless(const Source& s) {
    Rewrite w;
    for (const Record& r : s.records) {
        const std::vector<Pair> pairs = s.pairs_of_record(r);
        const bool named = pairs.size() > 1 && pairs[0].value == "SECTION" && pairs[1].code == 2;
        w.pairs.insert(w.pairs.end(), pairs.begin(), pairs.begin() + (named ? 1 : 0));
        w.pairs.insert(w.pairs.end(), pairs.begin() + (named ? 2 : 0), pairs.end());
    }
    w.said = {{"HEADER"}, {"ENTITIES"}};
    return w;
}

// HEADER without its name, the first entity of ENTITIES first (with its
// vertices or attributes), before its variables: read as HEADER with every
// variable, the entity left out.
std::optional<Rewrite> stray_in_header(const Source& s) {
    const Record* head = s.first("HEADER", "HEADER");
    std::vector<const Record*> held = s.held("ENTITIES");
    std::erase_if(held, [](const Record* r) { return r->kind == "EOF"; });
    if (!head || held.empty()) return std::nullopt;
    std::vector<Pair> stray;
    for (std::size_t i = 0; i < held.size() && (i == 0 || is_sub_record(held[i]->kind)); ++i) {
        const std::vector<Pair> pairs = s.pairs_of_record(*held[i]);
        stray.insert(stray.end(), pairs.begin(), pairs.end());
    }
    Rewrite w;
    w.pairs = s.pairs;
    w.pairs.erase(w.pairs.begin() + static_cast<std::ptrdiff_t>(head->first + 1));
    w.pairs = with_pairs_at(w.pairs, head->first + 1, stray);
    w.said = {{"HEADER"}, {std::string(stray.front().value)}};
    return w;
}

// The later half of the LAYER table's records (all of a table of one)
// outside any table, in a section without a name after the last section,
// after the last two objects of OBJECTS, which move there with them where
// OBJECTS holds more: read as OBJECTS (without objects, as TABLES), each
// layer into its table, nothing left out.
std::optional<Rewrite> records_outside_tables(const Source& s) {
    std::vector<const Record*> layers;
    for (const Record& r : s.records)
        if (r.section == "TABLES" && r.table == "LAYER" && r.kind == "LAYER") layers.push_back(&r);
    std::vector<const Record*> objects = s.held("OBJECTS");
    std::erase_if(objects, [](const Record* r) { return r->kind == "EOF"; });
    std::size_t eof = s.pairs.size();
    while (eof > 0 && !(s.pairs[eof - 1].code == 0 && s.pairs[eof - 1].value == "EOF")) --eof;
    if (layers.empty() || eof == 0) return std::nullopt;
    std::set<const Record*> moved(layers.begin() + static_cast<std::ptrdiff_t>(layers.size() / 2), layers.end());
    objects.erase(objects.begin(), objects.end() - static_cast<std::ptrdiff_t>(objects.size() > 2 ? 2 : 0));
    moved.insert(objects.begin(), objects.end());
    Rewrite w;
    std::vector<Pair> part{one_pair(w.texts, 0, "SECTION")};
    for (const std::vector<const Record*>& from : {objects, layers})
        for (const Record* r : from)
            if (moved.contains(r)) {
                const std::vector<Pair> pairs = s.pairs_of_record(*r);
                part.insert(part.end(), pairs.begin(), pairs.end());
            }
    part.push_back(one_pair(w.texts, 0, "ENDSEC"));
    for (const Record& r : s.records)
        if (!moved.contains(&r)) {
            const std::size_t end = std::min(r.last, eof - 1);
            w.pairs.insert(w.pairs.end(), s.pairs.begin() + static_cast<std::ptrdiff_t>(r.first),
                           s.pairs.begin() + static_cast<std::ptrdiff_t>(std::max(r.first, end)));
        }
    w.pairs.insert(w.pairs.end(), part.begin(), part.end());
    w.pairs.insert(w.pairs.end(), s.pairs.begin() + static_cast<std::ptrdiff_t>(eof - 1), s.pairs.end());
    w.said = {{"outside any table", true}};
    w.nothing_left_out = true;
    return w;
}

std::optional<Rewrite> rewrite(const Source& s, Habit habit) {
    switch (habit) {
        case Habit::nameless_entities:
            return nameless_section(s, "ENTITIES", some_class);
        case Habit::nameless_objects:
            return nameless_section(s, "OBJECTS", some_entity);
        case Habit::nameless_table:
            return nameless_table(s);
        case Habit::blocks_owned_by_space:
        case Habit::blocks_name_later:
        case Habit::blocks_name_earlier:
        case Habit::blocks_name_nothing:
            return nameless_blocks(s, habit);
        case Habit::table_again:
        case Habit::section_again:
            return given_again(s, habit);
        case Habit::text_byte:
            return stray_byte_text(s);
        case Habit::cr_lines:
            return cr_only(s);
        case Habit::cr_section_in_crlf:
        case Habit::cr_section_in_lf:
            return cr_part(s, true, habit == Habit::cr_section_in_crlf ? "\r\n" : "\n");
        case Habit::cr_record_in_crlf:
        case Habit::cr_record_in_lf:
            return cr_part(s, false, habit == Habit::cr_record_in_crlf ? "\r\n" : "\n");
        case Habit::cr_value_in_lf:
        case Habit::cr_value_in_crlf:
            return cr_in_values(s, habit == Habit::cr_value_in_crlf ? "\r\n" : "\n");
        case Habit::text_split_page:
            return split_into_page(s);
        case Habit::page_text:
            return page_text(s);
        case Habit::vertex_on_polyline:
            return vertex_on_polyline(s);
        case Habit::empty_names:
            return empty_names(s, "");
        case Habit::blank_names:
            return empty_names(s, "   ");
        case Habit::end_markers:
            return end_marker_section(s);
        case Habit::xrecord_nines:
            return xrecord_of_nines(s);
        case Habit::every_nameless:
            return every_section_nameless(s);
        case Habit::stray_in_header:
            return stray_in_header(s);
        case Habit::records_outside_tables:
            return records_outside_tables(s);
    }
    return std::nullopt;
}

// The pairs as a binary file holds them: a text as the text file's reader
// takes it, its caret forms (^J, ^M, ^I and "^ " for a caret) decoded.
std::string binary_of(const std::vector<Pair>& pairs) {
    auto replace_all = [](std::string& s, std::string_view from, std::string_view to) {
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
    };
    io::dxf::reader::fixtures::Pairs out;
    out.reserve(pairs.size());
    for (const Pair& p : pairs) {
        std::string value(p.value);
        if (value.find('^') != std::string::npos)
            for (const auto& [from, to] : {std::pair{"^J", "\n"}, {"^M", "\r"}, {"^I", "\t"}, {"^ ", "^"}})
                replace_all(value, from, to);
        out.emplace_back(p.code, std::move(value));
    }
    return io::dxf::reader::fixtures::binary_dxf(out);
}

// The pairs as a text file, the lines of cr_pairs ended by CR alone and
// the others by line_end.
std::string text_with_ends(const Rewrite& w) {
    const auto [from, to] = w.cr_pairs;
    if (from == to) return text_of(w.pairs, w.line_end);
    const auto part = [&](std::size_t b, std::size_t e) {
        return std::vector<Pair>(w.pairs.begin() + static_cast<std::ptrdiff_t>(b),
                                 w.pairs.begin() + static_cast<std::ptrdiff_t>(e));
    };
    return text_of(part(0, from), w.line_end) + text_of(part(from, to), "\r") +
           text_of(part(to, w.pairs.size()), w.line_end);
}

// ---- the judge ----

std::string shortened(std::string s) {
    if (s.size() > 600) {
        s.resize(600);
        s += "...";
    }
    return s;
}

// A trip's DXF as the judge reads it: the records outside BLOCKS, and each
// block's head (BLOCK and ENDBLK) and entities by the block's name, each
// record by the digest of its signature (its text said where it differs).
struct Entry {
    const Record* record;
    std::size_t digest;
    std::string_view name;  // a table record's
    std::optional<std::uint64_t> handle;
    std::string text;  // a TEXT's or MTEXT's, its groups joined
};
struct Block {
    std::string head;
    std::vector<std::size_t> entities;  // sorted
};
struct View {
    std::vector<Pair> pairs;
    std::vector<Record> all;
    std::optional<Signer> signer;
    std::vector<Entry> records;
    std::map<std::string, Block> blocks;
    std::vector<std::string_view> block_records;  // the BLOCK_RECORD table's names, in order
    std::size_t repeated = 0;                     // records that repeat a handle an earlier one holds
};

// A TEXT's or MTEXT's text, its groups joined.
std::string text_of_record(const std::vector<Pair>& pairs, const Record& r) {
    std::string joined;
    if (r.kind == "MTEXT" || r.kind == "TEXT")
        for (std::size_t k = r.first + 1; k < r.last; ++k)
            if (pairs[k].code == 1 || (r.kind == "MTEXT" && pairs[k].code == 3)) joined += pairs[k].value;
    return joined;
}

// The view of a trip's DXF. The records its groups name are named by what
// they hold, the long text of the rewrite aside (the one the file held
// before it, or the one that begins as it does), which another text took
// the place of.
View view_of(const std::string& text, const std::optional<TextCheck>& check) {
    View v;
    v.pairs = pairs_of(text);
    v.all = records_of(v.pairs);
    std::vector<std::string> texts(v.all.size());
    std::optional<std::uint64_t> long_text = check ? check->replaced : std::nullopt, begun;
    std::set<std::uint64_t> handles;
    for (std::size_t i = 0; i < v.all.size(); ++i) {
        const Record& r = v.all[i];
        const auto handle = r.own ? hex_of(v.pairs[*r.own].value) : std::nullopt;
        if (handle) v.repeated += !handles.insert(*handle).second;
        texts[i] = text_of_record(v.pairs, r);
        if (check && handle && texts[i].starts_with(check->start)) begun = handle;
    }
    v.signer.emplace(v.pairs, v.all,
                     Naming{true, [=](std::uint64_t h) { return h == long_text || h == begun; }});
    Block* block = nullptr;
    for (std::size_t i = 0; i < v.all.size(); ++i) {
        const Record& r = v.all[i];
        std::string_view name;
        for (std::size_t k = r.first + 1; k < r.last && name.empty(); ++k)
            if (v.pairs[k].code == 2) name = v.pairs[k].value;
        if (r.section != "BLOCKS") {
            const auto handle = r.own ? hex_of(v.pairs[*r.own].value) : std::nullopt;
            v.records.push_back({&r, v.signer->digest(r), name, handle, std::move(texts[i])});
            if (r.kind == "BLOCK_RECORD") v.block_records.push_back(name);
            continue;
        }
        if (r.kind == "BLOCK") block = &v.blocks[std::string(name)];
        if (!block || r.kind == "SECTION" || r.kind == "ENDSEC") continue;
        if (r.kind == "BLOCK" || r.kind == "ENDBLK")
            block->head += v.signer->text(r) + "\n";
        else
            block->entities.push_back(v.signer->digest(r));
        if (r.kind == "ENDBLK") block = nullptr;
    }
    for (auto& [name, b] : v.blocks) std::ranges::sort(b.entities);
    return v;
}

// The records of a view outside BLOCKS but those left out, by digest.
using Digests = std::vector<std::pair<std::size_t, const Entry*>>;
Digests digests_but(const View& v, const auto& left_out) {
    Digests out;
    for (const Entry& e : v.records)
        if (!left_out(e)) out.emplace_back(e.digest, &e);
    std::ranges::sort(out, {}, &Digests::value_type::first);
    return out;
}

// The records of one that the other lacks: counted by section and kind,
// the first few as their signatures.
std::string lacking(const View& view, const Digests& a, const Digests& b) {
    std::vector<const Entry*> out;
    for (std::size_t i = 0, j = 0; i < a.size();) {
        if (j == b.size() || a[i].first < b[j].first)
            out.push_back(a[i++].second);
        else if (b[j].first < a[i].first)
            ++j;
        else
            ++i, ++j;
    }
    if (out.empty()) return "";
    std::map<std::string, std::size_t> kinds;
    for (const Entry* e : out) ++kinds[fmt::format("{} {}", e->record->section, e->record->kind)];
    std::vector<std::string> parts;
    for (const auto& [kind, n] : kinds) parts.push_back(fmt::format("{} {}", n, kind));
    std::vector<std::string> first;
    for (std::size_t k = 0; k < out.size() && k < 3; ++k)
        first.push_back(shortened(view.signer->text(*out[k]->record)));
    return fmt::format("{}; the first: {}", fmt::join(parts, ", "), fmt::join(first, " / "));
}

std::size_t missing_count(const std::vector<std::size_t>& a, const std::vector<std::size_t>& b) {
    std::vector<std::size_t> out;
    std::ranges::set_difference(a, b, std::back_inserter(out));
    return out.size();
}

// Each block of the plain trip in the other: a block that kept its name
// under it, head and entities; one written without its name, its entities
// in a block of their own under any name that the plain trip gives no block
// that kept its name. Every other block of the other trip holds nothing.
std::vector<std::string> blocks_not_back(const View& plain, const View& other,
                                         const std::set<std::string>& nameless) {
    std::vector<std::string> out;
    std::set<std::string> taken;
    for (const auto& [name, b] : plain.blocks) {
        if (nameless.contains(name)) continue;
        auto it = other.blocks.find(name);
        if (it == other.blocks.end())
            out.push_back(fmt::format("block {} lost", name));
        else if (it->second.head != b.head || it->second.entities != b.entities)
            out.push_back(
                fmt::format("block {}: {} of its {} entities lost or changed, {} gained{}", name,
                            missing_count(b.entities, it->second.entities), b.entities.size(),
                            missing_count(it->second.entities, b.entities),
                            it->second.head == b.head ? "" : ", its head now " + shortened(it->second.head)));
        taken.insert(name);
    }
    auto free_for = [&](const std::string& name, const Block& b) -> std::optional<std::string> {
        auto same = other.blocks.find(name);
        if (same != other.blocks.end() && !taken.contains(name) && same->second.entities == b.entities)
            return name;
        for (const auto& [n, o] : other.blocks)
            if (!taken.contains(n) && o.entities == b.entities &&
                (nameless.contains(n) || !plain.blocks.contains(n)))
                return n;
        return std::nullopt;
    };
    for (const std::string& name : nameless) {
        auto it = plain.blocks.find(name);
        if (it == plain.blocks.end()) continue;
        if (const auto found = free_for(name, it->second))
            taken.insert(*found);
        else
            out.push_back(fmt::format("the {} entities of nameless block {} in no block",
                                      it->second.entities.size(), name));
    }
    for (const auto& [n, o] : other.blocks)
        if (!taken.contains(n) && !o.entities.empty())
            out.push_back(
                fmt::format("block {} holds {} entities of no block of the file", n, o.entities.size()));
    if (out.size() > 8) out.resize(8);
    return out;
}

// The block records of the other trip: the file's in their order, then
// those the read made for blocks that had no name.
std::vector<std::string> block_records_out_of_order(const View& plain, const View& other) {
    const std::set<std::string_view> file(plain.block_records.begin(), plain.block_records.end());
    std::vector<std::string> out;
    bool added = false;
    for (const std::string_view name : other.block_records) {
        if (!file.contains(name))
            added = true;
        else if (added)
            out.push_back(fmt::format("{} after a record the read added", name));
    }
    std::vector<std::string_view> kept;
    for (const std::string_view name : other.block_records)
        if (file.contains(name)) kept.push_back(name);
    if (kept != plain.block_records) out.push_back("the file's block records in another order");
    if (out.size() > 5) out.resize(5);
    return out;
}

// The tables but the block records' whose records come back in another
// order, or other records, with their first names.
std::vector<std::string> tables_out_of_order(const View& plain, const View& other) {
    auto before = table_orders(plain.pairs, plain.all), after = table_orders(other.pairs, other.all);
    std::vector<std::string> out;
    auto first = [](const std::vector<std::string>& names) {
        return fmt::format(
            "{}{}",
            fmt::join(names.begin(),
                      names.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(names.size(), 6)),
                      ", "),
            names.size() > 6 ? ", ..." : "");
    };
    for (const auto& [table, names] : before)
        if (table != "BLOCK_RECORD" && after[table] != names)
            out.push_back(fmt::format("{}: {} -> {}", table, first(names), first(after[table])));
    return out;
}

// Where a text that came back parts from the one the file meant, and how.
std::string text_difference(std::string_view back, std::string_view meant) {
    const auto [a, b] = std::ranges::mismatch(back, meant);
    if (a == back.end() && b == meant.end()) return "";
    const auto at = static_cast<std::size_t>(a - back.begin());
    return fmt::format("from byte {}: {:?} where the file meant {:?}", at, back.substr(at, 24),
                       meant.substr(at, 24));
}

bool holds_word(std::string_view note, const Said& said) {
    if (said.any_case) {
        auto it =
            std::search(note.begin(), note.end(), said.word.begin(), said.word.end(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            });
        return it != note.end();
    }
    auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t at = note.find(said.word); at != std::string_view::npos;
         at = note.find(said.word, at + 1)) {
        const std::size_t end = at + said.word.size();
        if ((at == 0 || !word_char(note[at - 1])) && (end == note.size() || !word_char(note[end])))
            return true;
    }
    return false;
}

// The notes of the rewrite's read that the plain read does not say.
std::vector<std::string> new_notes(const Trip& plain, const Trip& other) {
    std::multiset<std::string> before(plain.notes.begin(), plain.notes.end());
    std::vector<std::string> out;
    for (const std::string& n : other.notes)
        if (auto it = before.find(n); it != before.end())
            before.erase(it);
        else
            out.push_back(n);
    return out;
}

// ---- the cases ----

struct FrameCase {
    const char* file;  // under the corpus: dxf/... or dwg/...
    Habit habit;
    bool binary = false;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.file << ' ' << kHabitNames[static_cast<std::size_t>(c.habit)] << (c.binary ? " binary" : "");
}

std::string case_name(const ::testing::TestParamInfo<FrameCase>& info) {
    return fmt::format("{}_{}{}", name_part(info.param.file),
                       kHabitNames[static_cast<std::size_t>(info.param.habit)],
                       info.param.binary ? "_binary" : "");
}

class ReframedCorpus : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ReframedCorpus, EveryRecordComesBack) {
    const FrameCase& c = GetParam();
    const std::string* original = corpus_dxf(c.file);
    if (!original) GTEST_SKIP() << "corpus not present";
    const std::optional<Rewrite> w = rewrite(Source(*original), c.habit);
    ASSERT_TRUE(w) << "the habit does not apply to the file";
    const Trip& plain = plain_trip(c.file);
    ASSERT_EQ(plain.error, "");
    const Trip other = trip(c.binary ? binary_of(w->pairs) : text_with_ends(*w));
    ASSERT_EQ(other.error, "");

    std::string written = other.back;
    EXPECT_EQ(take_cr_marks(written, w->cr_marks), std::vector<std::string>{})
        << "values that did not come back with their carriage return";
    const View before = view_of(plain.back, w->text), after = view_of(written, w->text);
    // The records outside BLOCKS; of the block records those the read
    // made for blocks without a name aside, and the long text judged on
    // its own.
    const std::set<std::string_view> blocks_before(before.block_records.begin(), before.block_records.end());
    const Entry* text = nullptr;
    for (const Entry& e : after.records)
        if (w->text && e.text.starts_with(w->text->start)) text = &e;
    // The record the rewrite added, by the value of its own it holds.
    const Entry* added = nullptr;
    std::size_t added_nines = 0;
    for (const Entry& e : after.records) {
        if (!w->added) break;
        std::size_t nines = 0;
        bool own = false;
        for (std::size_t k = e.record->first + 1; k < e.record->last; ++k) {
            own = own || after.pairs[k].value == w->added->first;
            nines += after.pairs[k].code == 9;
        }
        if (own) added = &e, added_nines = nines;
    }
    // The block records' table counts the records the read made too.
    auto count_of_made = [&](const Entry& e) {
        return !w->nameless.empty() && e.record->kind == "TABLE" && e.name == "BLOCK_RECORD";
    };
    const Digests kept = digests_but(before, [&](const Entry& e) {
        return (w->text && w->text->replaced && e.handle == w->text->replaced) || count_of_made(e);
    });
    const Digests back = digests_but(after, [&](const Entry& e) {
        return &e == text || &e == added || (e.record->kind == "BLOCK_RECORD" && !blocks_before.contains(e.name)) ||
               count_of_made(e);
    });
    EXPECT_EQ(lacking(before, kept, back), "") << "records lost or changed";
    EXPECT_EQ(lacking(after, back, kept), "") << "records gained or changed";
    EXPECT_EQ(blocks_not_back(before, after, w->nameless), std::vector<std::string>{});
    EXPECT_EQ(block_records_out_of_order(before, after), std::vector<std::string>{});
    EXPECT_EQ(tables_out_of_order(before, after), std::vector<std::string>{});
    if (w->added) {
        ASSERT_NE(added, nullptr) << "the record the rewrite added did not come back";
        EXPECT_EQ(added_nines, w->added->second) << "of the 9 groups of the record the rewrite added";
    }
    if (w->text) {
        ASSERT_NE(text, nullptr) << "no text of the DXF written begins with \"" << w->text->start << "\"";
        EXPECT_EQ(text_difference(text->text, w->text->whole), "");
    }
    // What the read mended is said on stderr; the DWG repeats no handle.
    const std::vector<std::string> told = new_notes(plain, other);
    for (const Said& said : w->said)
        EXPECT_TRUE(std::ranges::any_of(told, [&](const std::string& n) { return holds_word(n, said); }))
            << (said.word.empty() ? std::string("nothing said") : "no note names " + said.word)
            << "; the notes the rewrite added: " << fmt::format("{}", told);
    if (w->nothing_left_out)
        for (const std::string& n : told) EXPECT_FALSE(n.starts_with("left out")) << n;
    EXPECT_EQ(other.said_again, 0u);
    EXPECT_EQ(after.repeated, 0u) << "handles that name two records of the DXF written";
}

// The habits a corpus file cannot be written with: a file holds no block
// but its spaces, or one (no block before or after it), no OBJECTS (R12),
// ENTITIES of one record and its attributes, or texts in a code page of
// their own (ANSI_1252 before AC1021), in which one more byte of that page
// is no stray byte; a text split into Shift_JIS needs a file whose texts
// are UTF-8 and whose code page is Shift_JIS.
constexpr Habit kBlockHabits[] = {Habit::blocks_owned_by_space, Habit::blocks_name_later,
                                  Habit::blocks_name_earlier, Habit::blocks_name_nothing};
bool applies(std::string_view file, Habit h) {
    const bool block_habit = std::ranges::find(kBlockHabits, h) != std::end(kBlockHabits);
    const bool two_blocks = h == Habit::blocks_name_later || h == Habit::blocks_name_earlier;
    const bool utf8 =
        file.find("-ac1015") == std::string_view::npos && file.find("-ac1018") == std::string_view::npos;
    if (h == Habit::text_split_page) return file.find("-cp932") != std::string_view::npos;
    // A text of a two-byte page read by the page where UTF-8 would read its
    // pairs too needs a file whose texts are UTF-8 (AC1021 and later) and
    // which declares such a page: of the corpus, the desk (GB2312). The
    // other, the Shift_JIS keyboard case, is left out: Shift_JIS reads no
    // UTF-8 character of two bytes as one of its own, so a text of it reads
    // otherwise than before only where every UTF-8 character it seems to
    // hold is a C1 control (a half-width ﾂ before a kanji), which Japanese
    // words seldom make.
    if (h == Habit::page_text) return file == "dwg/desk-ac1021.dwg";
    // These drawings hold no text, no layer description and no XRECORD text.
    if (h == Habit::cr_value_in_lf || h == Habit::cr_value_in_crlf)
        return !file.starts_with("dxf/fireplace") && !file.starts_with("dxf/keyboard");
    // Only these drawings hold POLYLINEs with handles.
    if (h == Habit::vertex_on_polyline) return file == "dwg/desk-ac1021.dwg" || file == "dwg/foundation-plan-ac1018.dwg";
    if (file.starts_with("dxf/fireplace") || file.starts_with("dxf/keyboard") ||
        file.starts_with("dwg/title-block"))
        if (block_habit) return false;
    if (file == "dxf/keyboard-case-ac1009.dxf") return h != Habit::nameless_objects && h != Habit::xrecord_nines;
    if (file == "dwg/desk-ac1021.dwg" && (two_blocks || h == Habit::section_again)) return false;
    return h != Habit::text_byte || utf8;
}

// The habits whose binary form the reader takes another way than the
// text: a frame found from binary pairs (said at a byte, not a line), and
// a text checked and decoded by the binary reader; in the DXF files of the
// corpus (the DXF of a DWG is framed the same way), and a text of a
// two-byte page in the drawing that declares one, a DWG, too.
constexpr Habit kBinaryHabits[] = {Habit::nameless_entities, Habit::nameless_objects, Habit::nameless_table,
                                   Habit::blocks_name_later, Habit::text_byte,      Habit::text_split_page,
                                   Habit::empty_names,       Habit::blank_names,    Habit::end_markers,
                                   Habit::xrecord_nines,     Habit::every_nameless,   Habit::stray_in_header,
                                   Habit::records_outside_tables, Habit::page_text};
bool in_binary(std::string_view file, Habit h) {
    return (file.starts_with("dxf/") || h == Habit::page_text) &&
           std::ranges::find(kBinaryHabits, h) != std::end(kBinaryHabits);
}

std::vector<FrameCase> frame_cases() {
    std::vector<FrameCase> out;
    for (const char* file : corpus_files())
        for (int h = 0; h <= static_cast<int>(kLastHabit); ++h) {
            const Habit habit = static_cast<Habit>(h);
            if (!applies(file, habit)) continue;
            out.push_back({file, habit});
            if (in_binary(file, habit)) out.push_back({file, habit, true});
        }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Files, ReframedCorpus, ::testing::ValuesIn(frame_cases()), case_name);

}  // namespace
}  // namespace plotwerk::io::dwg
