/*
 * Turns DXF text into views of its code and value lines, groups those into records, and runs a
 * drawing through DXF, DWG and DXF again to collect the text, notes and refusal of that trip.
 * Everything up to the signatures borrows from the text: pairs view it, records view and index the
 * pairs, and a Signer points at both, so text, pairs and records have to stay alive in that order.
 * Signatures replace handles by what they refer to, so two files that number their records
 * differently can still compare equal. Corpus texts and their plain trips are made at first
 * request and kept in static maps.
 */
#include "plotwerk/io/dwg/tests/corpus_trips.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <iterator>

#include "plotwerk/entities/solid_passes.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/history_bodies.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/passes/handle_fields.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dwg::corpus_trips {

// Reads two lines a pair and copies no text, so the pairs are valid only while the text behind the
// view lives. A CR before the LF is dropped from the view, which lets files with either line end
// give the same pairs.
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
        // The last line leaves `at` at size + 1 when no LF ends it, so a code line that ends the
        // text has no value and is dropped. In "0\nEOF" the code leaves `at` at 2 and the value
        // EOF still makes a pair; "0\n" gives a pair with an empty value.
        if (at > text.size()) break;
        const std::string_view value = next_line(at);
        std::string_view digits = code;
        while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
        Pair p{code, 0, value};
        // Only the number is parsed here: padding was skipped in `digits`, while code_text keeps
        // it for text_of. A code that doesn't parse leaves p.code at 0.
        std::from_chars(digits.data(), digits.data() + digits.size(), p.code);
        out.push_back(std::move(p));
    }
    return out;
}

std::string text_of(const std::vector<Pair>& pairs, std::string_view line_end) {
    std::string out;
    std::size_t size = 0;
    for (const Pair& p : pairs) size += p.code_text.size() + p.value.size() + 2 * line_end.size();
    out.reserve(size);
    // Writes code_text, not the number in `code`: a rewrite that changes a pair's code has to
    // change its code_text for the change to reach the text.
    for (const Pair& p : pairs) out.append(p.code_text).append(line_end).append(p.value).append(line_end);
    return out;
}

std::optional<std::uint64_t> hex_of(std::string_view v) {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    std::uint64_t h = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), h, 16);
    // The whole trimmed text must be hex digits that fit 64 bits: " 1F " gives 31, while "1G",
    // "0x1F", an empty text and one that overflows give nothing.
    if (ec != std::errc{} || end != v.data() + v.size() || v.empty()) return std::nullopt;
    return h;
}

bool names_a_record(int code, std::string_view kind) {
    return code == 1005 || passes::is_handle_text_code(code) || (code == 5 && kind == "SORTENTSTABLE");
}

std::vector<Record> records_of(const std::vector<Pair>& pairs) {
    std::vector<Record> out;
    std::string_view section, table;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        if (p.code == 0) {
            // `last` is one past the record's pairs and is known only at the next 0 pair; until
            // then it holds the record's own start. The final record is closed after the loop by
            // the number of pairs.
            if (!out.empty()) out.back().last = i;
            if (p.value == "SECTION" && i + 1 < pairs.size() && pairs[i + 1].code == 2) {
                section = pairs[i + 1].value;
                table = {};
                // The SECTION pair makes a record that runs to the next 0 pair. For the header
                // that takes in its variables, since these stand before the section's first 0 pair
                // after SECTION.
                out.push_back({section, {}, section == "HEADER" ? "HEADER" : "SECTION", i, i, {}});
                continue;
            }
            if (p.value == "TABLE" && i + 1 < pairs.size() && pairs[i + 1].code == 2)
                table = pairs[i + 1].value;
            out.push_back({section, table, p.value, i, i, {}});
            // Cleared after the push, so that ENDTAB itself still counts as a record of the table
            // it closes.
            if (p.value == "ENDTAB") table = {};
            continue;
        }
        if (out.empty()) continue;
        Record& r = out.back();
        // A 5 in a DIMSTYLE is left as a plain value, since that record's handle stands under 105.
        // Only the first match counts: in a SORTENTSTABLE the first 5 is the record's own handle,
        // and the later ones remain references for names_a_record.
        const bool own_code = p.code == 105 || (p.code == 5 && r.kind != "DIMSTYLE");
        if (own_code && !r.own && r.kind != "HEADER" && r.kind != "SECTION") r.own = i;
    }
    if (!out.empty()) out.back().last = pairs.size();
    return out;
}

// ---- the trip ----

namespace {

std::span<const std::byte> bytes_of(std::string_view s) {
    return std::as_bytes(std::span(s.data(), s.size()));
}

// Those past the bound of the notes are counted, not kept.
std::size_t new_handle_notes(const CadDocument& d) {
    std::size_t n = d.notifications.dropped_of(NoteSubject::new_handle);
    for (const Notification& note : d.notifications.notifications())
        n += note.subject == NoteSubject::new_handle;
    return n;
}

std::optional<CadDocument> read_dwg(std::vector<std::byte> bytes, std::string& error) {
    dwg_reader::DwgReadOptions options;
    options.entity_records = false;
    auto read = dwg_reader::DwgReader::from_bytes(std::move(bytes), options).read_drawing();
    if (!read) {
        error = "the DWG read refused it: " + read.error().to_string();
        return std::nullopt;
    }
    return std::move(read->document);
}

// A drawing read from a DWG as to-dxf writes it: regions as curves and
// the architectural records without a DXF body as lines first.
std::optional<std::string> dxf_of(CadDocument& doc, std::string& error) {
    regions::outline(doc);
    arch::strip(doc);
    dxf::writer::DxfWriter writer{doc};
    auto text = writer.write_to_vec();
    if (!text) {
        error = "the DXF write refused it: " + text.error().to_string();
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(text->data()), text->size());
}

}  // namespace

namespace {

// A refusal as the test says it: the start of its message (a text file
// read as one line would quote the whole file).
std::string refused(std::string what, const DxfError& error) {
    std::string message = error.to_string();
    if (message.size() > 300) {
        message.resize(300);
        message += "...";
    }
    return what + message;
}

}  // namespace

Trip trip(std::string_view dxf_text) {
    Trip t;
    auto reader = dxf::reader::DxfReader::from_bytes(bytes_of(dxf_text));
    if (!reader) {
        t.error = refused("the DXF read refused it: ", reader.error());
        return t;
    }
    auto read = std::move(*reader).read();
    if (!read) {
        t.error = refused("the DXF read refused it: ", read.error());
        return t;
    }
    // What to-dwg prints of the read: every note but those of the reading
    // itself.
    for (const Notification& note : read->notifications.notifications())
        if (note.subject != NoteSubject::reading) t.notes.push_back(note.message);
    // Counted, like the notes above, before the history bodies are decoded and the version is
    // changed, so the number speaks of the DXF read alone. said_again is the same count taken from
    // the DWG read.
    t.said = new_handle_notes(*read);
    decode_history_bodies(*read);
    // Whatever version the DXF had, the DWG is written as AC1032, so the DXF that comes back can
    // differ from the input in what depends on the version.
    read->version = DxfVersion::AC1032;
    auto dwg = dwg_writer::write_to_vec(*read);
    if (!dwg) {
        t.error = refused("the DWG write refused it: ", dwg.error());
        return t;
    }
    std::optional<CadDocument> back = read_dwg(std::move(*dwg), t.error);
    if (!back) return t;
    t.said_again = new_handle_notes(*back);
    if (std::optional<std::string> text = dxf_of(*back, t.error)) t.back = std::move(*text);
    return t;
}

const std::vector<const char*>& corpus_files() {
    static const std::vector<const char*> files = {"dxf/fireplace-ac1015.dxf",
                                                   "dxf/keyboard-case-ac1009.dxf",
                                                   "dxf/keyboard-case-ac1027-cp932.dxf",
                                                   "dxf/moulding-package-ac1015.dxf",
                                                   "dxf/northstar-ac1015.dxf",
                                                   "dwg/desk-ac1021.dwg",
                                                   "dwg/foundation-plan-ac1018.dwg",
                                                   "dwg/moulding-package-ac1015.dwg",
                                                   "dwg/pipe-system-ac1032.dwg",
                                                   "dwg/print-template-ac1032.dwg",
                                                   "dwg/roof-plan-ac1027.dwg",
                                                   "dwg/site-plan-ac1027.dwg",
                                                   "dwg/stakeout-ac1015.dwg",
                                                   "dwg/title-block-ac1024.dwg"};
    return files;
}

const std::vector<const char*>& extra_corpus_files() {
    static const std::vector<const char*> files = {"dwg-extra/dynamic-rectangle-ac1032.dwg",
                                                   "dwg-extra/mep-sample-ac1032.dwg",
                                                   "dwg-extra/multileaders-ac1032.dwg"};
    return files;
}

const std::string* corpus_dxf(const char* file) {
    static std::map<std::string, std::optional<std::string>> made;
    // The entry is made before anything is read, and each failure below leaves it empty. A file
    // that failed once therefore gives null on every later call without another attempt. Map nodes
    // don't move, so a returned pointer stays valid as more files are added.
    auto [it, fresh] = made.try_emplace(file);
    if (!fresh) return it->second ? &*it->second : nullptr;
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty()) return nullptr;
    const std::filesystem::path path = std::filesystem::path(dir) / file;
    auto bytes = support::file::read_file(path, 64u << 20);
    if (!bytes) return nullptr;
    if (path.extension() == ".dxf") {
        it->second.emplace(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    } else {
        std::string error;
        std::optional<CadDocument> doc = read_dwg(std::move(*bytes), error);
        std::optional<std::string> text = doc ? dxf_of(*doc, error) : std::nullopt;
        // Reports a DWG that didn't convert in the test that asks for it first; later calls just
        // get null.
        EXPECT_EQ(error, "") << file;
        it->second = std::move(text);
    }
    return it->second ? &*it->second : nullptr;
}

const Trip& plain_trip(const char* file) {
    static std::map<std::string, Trip> made;
    // Without a text the entry stays a default Trip, with `error` and `back` both empty: an empty
    // error alone doesn't prove that a trip was made. The returned reference stays valid as later
    // files are added.
    auto [it, fresh] = made.try_emplace(file);
    if (fresh)
        if (const std::string* text = corpus_dxf(file)) it->second = trip(*text);
    return it->second;
}

// For example "dxf/northstar-ac1015.dxf" becomes "dxf_northstar_ac1015_dxf". The cast to unsigned
// char is needed because isalnum is undefined for negative char values.
std::string name_part(std::string_view file) {
    std::string n(file);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

// ---- the judge ----

namespace {

// The records whose references may name a record of any kind, so that
// where records of several kinds share the handle they hold no read can
// tell which one the file meant: compared by whether they name anything at
// all. The handles in an xrecord's data (whatever its application put
// there) and a field's objects (what the field's expression reads, an
// entity or an object). A dynamic block's selections name the block's
// entities or its parameters and grips, which its block tells apart: they
// are compared by what they name.
constexpr std::string_view kNamingLoosely[] = {"XRECORD", "FIELD"};
bool named_loosely(std::string_view kind) {
    return std::ranges::find(kNamingLoosely, kind) != std::end(kNamingLoosely);
}

}  // namespace

Signer::Signer(std::span<const Pair> pairs, std::span<const Record> records, Naming naming)
    : pairs_(pairs), naming_(std::move(naming)) {
    for (const Record& r : records)
        if (r.own)
            if (const auto h = hex_of(pairs[*r.own].value)) {
                Target& t = targets_[Handle(*h)];
                // The first holder is kept and the rest are counted. Once `holders` passes 1,
                // references to the handle read "twice", so the kept record is used only where it
                // is the sole one. The pointer goes into the caller's records.
                if (!t.record) t.record = &r;
                ++t.holders;
            }
}

std::string Signer::text(const Record& r) const {
    std::string s;
    append(s, r, naming_.content);
    return s;
}

std::size_t Signer::digest(const Record& r) const {
    std::string s;
    // Borrows the buffer of the previous digest so that its capacity is reused over many records,
    // and gives it back below. This changes members inside a const method, so one Signer must not
    // serve several threads at once.
    s.swap(scratch_);
    s.clear();
    append(s, r, naming_.content);
    // std::hash promises equal results only within one run of the program, so digests may be
    // compared between signers of one process but not stored.
    const std::size_t d = std::hash<std::string_view>{}(s);
    s.swap(scratch_);
    return d;
}

// The result may view the pair's value, a literal, the target's kind or `held`. The next call may
// overwrite `held`, so the caller must copy the result before naming another pair.
std::string_view Signer::named(std::string_view v, bool content, std::string& held) const {
    // What stands in for a target: the text where it is no handle, 0, "?"
    // where no record holds it, "twice" where several do.
    const auto h = hex_of(v);
    if (!h) return v;
    if (*h == 0) return "0";
    auto it = targets_.find(Handle(*h));
    if (it == targets_.end()) return "?";
    const Target& t = it->second;
    if (t.holders != 1) return "twice";
    // A block record is named by its kind alone (its entities are judged
    // in their block), a table by its name.
    if (!content || t.record->kind == "BLOCK_RECORD" || (naming_.by_kind_only && naming_.by_kind_only(*h)))
        return t.record->kind;
    if (t.record->kind == "TABLE") {
        held = fmt::format("TABLE {}", t.record->table);
        return held;
    }
    // What the target holds, its own references by kind: made the first
    // time a record names it.
    if (!t.digest) {
        nested_.clear();
        // Passing false makes the inner append name its targets by kind alone, so it never gets
        // back here. That ends the descent after one step, even where records refer to each other
        // in a circle, and keeps nested_ from being overwritten while in use.
        append(nested_, *t.record, false);
        t.digest = std::hash<std::string_view>{}(nested_);
    }
    held = fmt::format("{}#{:x}", t.record->kind, *t.digest);
    return held;
}

// Writes "section kind", then "|code=value" for a plain pair and "|code>name" for a reference. A
// pair 8 with value 0 gives "|8=0"; a 1005 whose target is a LAYER gives "|1005>LAYER" when
// content is false. Codes are written from their number, so padding makes no difference, but plain
// values are compared character by character.
void Signer::append(std::string& s, const Record& r, bool content) const {
    char digits[16];
    std::string held;
    s.append(r.section).append(1, ' ').append(r.kind);
    // A block record's references to it are a set, compared in the order of
    // what they name: where several shared a handle the file does not tell
    // which it listed first.
    std::vector<std::string> references;
    for (std::size_t i = r.first + 1; i < r.last; ++i) {
        const Pair& p = pairs_[i];
        if (r.own == i || (r.kind == "HEADER" && p.code == 5)) continue;
        const bool names = names_a_record(p.code, r.kind);
        std::string_view value = names ? named(p.value, content, held) : p.value;
        // "?" and "twice" become "*" as well, so in these kinds a handle that no record holds
        // matches one that is held. Only 0 stays distinct.
        if (names && value != "0" && named_loosely(r.kind)) value = "*";
        if (r.kind == "BLOCK_RECORD" && p.code == 331) {
            references.emplace_back(value);
            // Collects until the run of adjacent 331 pairs ends, then writes it sorted: targets
            // named LINE and INSERT give "|331>INSERT|331>LINE" in either order. A 331 after some
            // other code starts a new run.
            if (i + 1 < r.last && pairs_[i + 1].code == 331) continue;
            std::ranges::sort(references);
            for (const std::string& named_one : references) s.append("|331>").append(named_one);
            references.clear();
            continue;
        }
        const auto [end, ec] = std::to_chars(std::begin(digits), std::end(digits), p.code);
        s.append(1, '|').append(digits, end).append(1, names ? '>' : '=').append(value);
    }
}

std::vector<std::string> record_signatures(const std::vector<Pair>& pairs, const std::vector<Record>& records,
                                           const Naming& naming) {
    const Signer signer(pairs, records, naming);
    std::vector<std::string> out;
    out.reserve(records.size());
    for (const Record& r : records) out.push_back(signer.text(r));
    return out;
}

std::multiset<std::string> signatures(const std::string& text, const Naming& naming) {
    const std::vector<Pair> pairs = pairs_of(text);
    std::vector<std::string> each = record_signatures(pairs, records_of(pairs), naming);
    // A multiset keeps identical records apart by count, but the order of the records in the file
    // is lost; table_orders covers order for the tables.
    return {std::make_move_iterator(each.begin()), std::make_move_iterator(each.end())};
}

std::vector<std::string> missing_from(const std::multiset<std::string>& a,
                                      const std::multiset<std::string>& b) {
    std::vector<std::string> out;
    // Counts matter: a signature held three times in a and once in b comes out twice. The
    // difference goes one way only, so finding extra records in b takes a second call with the
    // arguments swapped. The cut to five makes the result's size no measure of how many differ.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    if (out.size() > 5) out.resize(5);
    for (std::string& s : out)
        if (s.size() > 4000) {
            s.resize(4000);
            s += "...";
        }
    return out;
}

std::pair<std::size_t, std::size_t> repeats(const std::string& text) {
    const std::vector<Pair> pairs = pairs_of(text);
    std::map<std::uint64_t, std::pair<std::size_t, std::size_t>> seen;  // all, and but sub-records
    for (const Record& r : records_of(pairs))
        if (r.own)
            if (const auto h = hex_of(pairs[*r.own].value)) {
                ++seen[*h].first;
                seen[*h].second += r.kind != "VERTEX" && r.kind != "SEQEND";
            }
    // Each handle adds its holders beyond the first. One held by a LINE and two VERTEX records
    // adds 2 to `most` and nothing to `least`, where the LINE alone counts.
    std::size_t most = 0, least = 0;
    for (const auto& [h, n] : seen) {
        if (n.first > 1) most += n.first - 1;
        if (n.second > 1) least += n.second - 1;
    }
    return {least, most};
}

std::map<std::string, std::vector<std::string>> table_orders(const std::string& text) {
    const std::vector<Pair> pairs = pairs_of(text);
    return table_orders(pairs, records_of(pairs));
}

std::map<std::string, std::vector<std::string>> table_orders(const std::vector<Pair>& pairs,
                                                             const std::vector<Record>& records) {
    std::map<std::string, std::vector<std::string>> out;
    for (const Record& r : records) {
        if (r.section != "TABLES" || r.kind == "TABLE" || r.kind == "ENDTAB") continue;
        for (std::size_t i = r.first + 1; i < r.last; ++i)
            if (pairs[i].code == 2) {
                std::string name(pairs[i].value);
                for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                // The name is already upper-cased, so ByLayer is caught in any spelling of its
                // case. The break below applies to skipped names too, since only a record's first
                // 2 pair is taken as its name.
                if (r.kind != "LTYPE" || (name != "BYBLOCK" && name != "BYLAYER"))
                    out[std::string(r.kind)].push_back(std::move(name));
                break;
            }
    }
    return out;
}

}  // namespace plotwerk::io::dwg::corpus_trips
