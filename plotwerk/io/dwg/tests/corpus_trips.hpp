// The corpus drawings as DXF, taken DXF -> DWG -> DXF as to-dwg and to-dxf
// take them, and the rules two trips of one drawing are compared by: for
// the tests that rewrite the corpus as other writers write it and judge the
// trip of each rewrite against the trip of the file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/handle_map.hpp"

namespace plotwerk::io::dwg::corpus_trips {

// A pair of a text DXF: its code as written (padding kept) and its value,
// borrowed from the text it was read from or from the Texts of a rewrite.
struct Pair {
    std::string_view code_text;
    int code = 0;
    std::string_view value;
};

// The texts a rewrite gives its pairs, each where the pairs' views of it
// stay valid as long as it is held (a deque moves without moving them).
class Texts {
public:
    std::string_view keep(std::string text) { return held_.emplace_back(std::move(text)); }

private:
    std::deque<std::string> held_;
};

// The pairs of a text DXF, lines ended by LF or CR LF.
std::vector<Pair> pairs_of(std::string_view text);
// The pairs as a text DXF, each line ended by `line_end`.
std::string text_of(const std::vector<Pair>& pairs, std::string_view line_end = "\n");
std::optional<std::uint64_t> hex_of(std::string_view v);

// A group whose value names another record by its handle (a sort table's
// sort handles mostly repeat the handles of the entities they order, and
// follow them).
bool names_a_record(int code, std::string_view kind);

// Where each record of a text DXF stands: its section, its kind, its pairs
// and which of them holds its own handle (the first 5, or 105 of a
// dimension style), if one does. The header is one record of kind
// "HEADER", and each table a unit of its own. Its names are views of the
// pairs' values.
struct Record {
    std::string_view section;
    std::string_view table;  // in TABLES: the table it belongs to
    std::string_view kind;
    std::size_t first = 0, last = 0;  // its pairs, the 0 pair included
    std::optional<std::size_t> own;
};
std::vector<Record> records_of(const std::vector<Pair>& pairs);

// ---- the trip ----

struct Trip {
    std::string error;               // why a step refused the drawing, if one did
    std::string back;                // the DXF written from the DWG
    std::vector<std::string> notes;  // what the DXF read said, as to-dwg prints it on stderr
    std::size_t said = 0;            // the records the DXF read put under a new handle
    std::size_t said_again = 0;      // and those the DWG read did
};

// DXF (text or binary) -> DWG -> DXF, as to-dwg and to-dxf take it.
Trip trip(std::string_view dxf);

// The corpus files the trips take: every DXF of dxf/ and every DWG of dwg/.
const std::vector<const char*>& corpus_files();
// The drawings of dwg-extra/, which only the tests that name them take:
// dynamic blocks, tables with cell styles, multileaders.
const std::vector<const char*>& extra_corpus_files();
// The corpus file (under the corpus: dxf/..., dwg/... or dwg-extra/...) as a DXF: as it
// is, or as to-dxf writes a DWG; made once a process, nothing without the
// corpus.
const std::string* corpus_dxf(const char* file);
// The trip of the corpus file as it is, once a process.
const Trip& plain_trip(const char* file);
// The file's name as a test name holds it.
std::string name_part(std::string_view file);

// ---- the judge ----

// How a record's signature names the records its groups name.
struct Naming {
    // By the target's kind and a digest of what it holds (its own groups,
    // the records they name by kind), else by its kind alone.
    bool content = false;
    // The targets named by kind alone all the same.
    std::function<bool(std::uint64_t handle)> by_kind_only;
};

// Each record as two trips compare, its signature: its section and kind,
// then each pair, a pair that names a record by the record it names (its
// own handle and the header's seed left out). The pairs and records are
// borrowed: they must outlive the signer (which a move of their vectors
// keeps).
class Signer {
public:
    Signer(std::span<const Pair> pairs, std::span<const Record> records, Naming naming = {});
    std::string text(const Record& r) const;
    // A digest of the text, made without keeping it.
    std::size_t digest(const Record& r) const;

private:
    struct Target {
        const Record* record = nullptr;
        std::size_t holders = 0;
        mutable std::optional<std::size_t> digest;  // of what it holds, its references by kind
    };
    std::string_view named(std::string_view value, bool content, std::string& held) const;
    void append(std::string& s, const Record& r, bool content) const;

    std::span<const Pair> pairs_;
    Naming naming_;
    HandleHashMap<Target> targets_;
    mutable std::string scratch_, nested_;
};

// The signature of every record, in the order of records_of.
std::vector<std::string> record_signatures(const std::vector<Pair>& pairs, const std::vector<Record>& records,
                                           const Naming& naming = {});
std::multiset<std::string> signatures(const std::string& text, const Naming& naming = {});

// The records of one that the other lacks, the first few.
std::vector<std::string> missing_from(const std::multiset<std::string>& a,
                                      const std::multiset<std::string>& b);

// The records of a file that repeat a handle an earlier one holds: those
// but vertices and SEQENDs (which a polyline may renumber or take along
// silently), and all of them.
std::pair<std::size_t, std::size_t> repeats(const std::string& text);

// Each table's records by name (upper-cased), in the order written; the
// line types ByBlock and ByLayer aside (a DWG holds no place for them: a
// read places them by their handles).
std::map<std::string, std::vector<std::string>> table_orders(const std::string& text);
std::map<std::string, std::vector<std::string>> table_orders(const std::vector<Pair>& pairs,
                                                             const std::vector<Record>& records);

}  // namespace plotwerk::io::dwg::corpus_trips
