// The corpus DXF drawings read and written back at their own version,
// then compared with the original group by group, record by record. Each
// difference is named by its kind (section, record kind, group, change);
// the kinds that the writer's behaviour asks for are listed below with
// their reason, and any other kind fails the test, as does a listed kind
// that no longer occurs.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "plotwerk/group_code_value.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

// Compares each corpus drawing with what our writer makes of it. Both files are split into pairs,
// the pairs are gathered into records with a key, and records of equal section, kind and key are
// compared group by group. Every difference becomes a kind string in one map shared by all files,
// and at the end that map and the expected list must name the same kinds. The labels, lookups and
// matches in between hold pointers into the pair and record vectors, so those must stay unchanged
// while a file is compared.
struct Pair {
    int code;
    std::string value;
};

// The pairs of a text DXF with LF or CR LF lines; comments (999) left out.
std::vector<Pair> text_pairs(std::string_view s) {
    std::vector<Pair> out;
    std::size_t pos = 0;
    // Gives the next line without its line end and returns false when the text is used up. A last
    // line without LF still counts, and a final LF does not add an empty line.
    auto line = [&](std::string_view& l) {
        if (pos >= s.size()) return false;
        std::size_t e = s.find('\n', pos);
        if (e == std::string_view::npos) e = s.size();
        l = s.substr(pos, e - pos);
        if (l.ends_with('\r')) l.remove_suffix(1);
        pos = e + 1;
        return true;
    };
    std::string_view code, value;
    // Lines are taken two at a time; a code without a value line after it is dropped.
    while (line(code) && line(value)) {
        while (code.starts_with(' ')) code.remove_prefix(1);
        int c = 0;
        auto [p, ec] = std::from_chars(code.data(), code.data() + code.size(), c);
        // One line that is not a whole number where a code is due gives up the entire text. The
        // empty list is the error signal, which the test checks for both files.
        if (ec != std::errc() || p != code.data() + code.size()) return {};
        // The value keeps its blanks, since they may belong to a text; same_value trims where the
        // type allows it.
        if (c != 999) out.push_back({c, std::string(value)});
    }
    return out;
}

// One record: a header variable, a class, a table, a table record, a
// block, an entity or an object, with its groups.
struct Record {
    // The key is filled in only after all groups are collected, because the group it comes from
    // may stand anywhere in the record.
    std::string section, kind, key;
    std::vector<Pair> pairs;
};

std::string upper(std::string s) {
    // The cast to unsigned char is required: toupper is undefined for negative values, which bytes
    // above 127 would give where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Records are keyed by their handle (105 for a dimension style, 5 for
// the others), a class by its name, a table by its name, a header
// variable by itself; a record without any by its place among its kind.
std::vector<Record> records_of(const std::vector<Pair>& pairs) {
    std::vector<Record> out;
    std::string section;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [code, value] = pairs[i];
        // The section name is the pair after this one, and ++i consumes it so that it does not
        // become a group of the record. The bound guards a text that ends right after SECTION.
        if (code == 0 && value == "SECTION" && i + 1 < pairs.size()) {
            // The groups of the section head (ACDSDATA has some) make a
            // record of their own.
            section = pairs[++i].value;
            out.push_back({section, "SECTION", section, {}});
            continue;
        }
        if (code == 0 && (value == "ENDSEC" || value == "EOF")) {
            // Clearing the name makes the loop skip everything up to the next SECTION.
            section.clear();
            continue;
        }
        if (section.empty()) continue;
        // Header variables do not start with group 0; there a group 9 opens the record and its
        // value, such as $INSBASE, becomes the kind.
        if (code == 0 || (section == "HEADER" && code == 9)) {
            out.push_back({section, value, "", {}});
            continue;
        }
        if (out.empty()) continue;
        // Binary data is compared as a whole, not by the size of its pieces.
        auto& record = out.back().pairs;
        // Neighbouring pieces of one code are joined: 310 "AB" followed by 310 "CD" is kept as one
        // 310 "ABCD". A different code in between starts a new value.
        if (code >= 310 && code <= 319 && !record.empty() && record.back().code == code)
            record.back().value += value;
        else
            record.push_back({code, value});
    }
    // Running number for each section and kind, used for records that have no key group.
    std::map<std::string, std::size_t> places;
    for (auto& r : out) {
        if (r.kind == "SECTION") continue;
        // CLASS records use group 1, the record name. For a TABLE it is group 2, which stays the
        // same even if the table's handle changes.
        int key_code = r.section == "CLASSES" ? 1 : r.kind == "TABLE" ? 2 : r.kind == "DIMSTYLE" ? 105 : 5;
        // Header variables are left out of the search. $HANDSEED has its value in group 5, so a
        // new seed would otherwise look like one variable lost and another added.
        if (r.section != "HEADER")
            for (const auto& p : r.pairs)
                if (p.code == key_code) {
                    // Handles are hexadecimal and may come in either letter case, so they are
                    // brought to upper case; names stay as they are.
                    r.key = key_code == 5 || key_code == 105 ? upper(p.value) : p.value;
                    // The first such group decides; a later group of the same code belongs to the
                    // record's content.
                    break;
                }
        // For example, the first and second ENDTAB without handles become "#0" and "#1". Such
        // records match only by position, so an extra one early in the file shifts those after it.
        if (r.key.empty()) r.key = fmt::format("#{}", places[r.section + "/" + r.kind]++);
    }
    return out;
}

// A group is named by its code and, inside a 102 group, by that group's
// name, so that a reactor (330 in "{ACAD_REACTORS") is told from an owner.
std::vector<std::pair<std::string, const Pair*>> labelled(const std::vector<Pair>& pairs) {
    // The labels point at the pairs passed in, so the record must outlive the result.
    std::vector<std::pair<std::string, const Pair*>> out;
    std::string open;
    for (const auto& p : pairs) {
        if (p.code == 102) {
            // Any 102 value that does not begin with a brace ends the group, as "}" does. The 102
            // pairs themselves get no label, so a difference in them alone is not reported.
            open = p.value.starts_with('{') ? p.value : "";
            continue;
        }
        // A reactor becomes "{ACAD_REACTORS 330", an owner simply "330".
        out.emplace_back(open.empty() ? std::to_string(p.code) : fmt::format("{} {}", open, p.code), &p);
    }
    return out;
}

// Returns a view into the argument and removes blanks only, so the text behind it must stay alive.
std::string_view trimmed(std::string_view v) {
    while (v.starts_with(' ')) v.remove_prefix(1);
    while (v.ends_with(' ')) v.remove_suffix(1);
    return v;
}

// Two values of one code are the same when they are the same number (a
// double to the last few bits, since angles pass through radians), the
// same handle in either letter case, or the same text.
bool same_value(int code, const std::string& a, const std::string& b) {
    // Settles texts as well: for them this exact comparison is the only way to be equal.
    if (a == b) return true;
    std::string_view x = trimmed(a), y = trimmed(b);
    // The type follows from the group code alone, so both values are read in the same way.
    switch (GroupCodeValueType::from_raw_code(code)) {
        case GroupCodeValueType::Double: {
            double u = 0, v = 0;
            auto r1 = std::from_chars(x.data(), x.data() + x.size(), u);
            auto r2 = std::from_chars(y.data(), y.data() + y.size(), v);
            // When either side is not a number, the trimmed texts decide. Trimming comes first
            // because from_chars does not skip leading blanks.
            if (r1.ec != std::errc() || r2.ec != std::errc()) return x == y;
            // The tolerance grows with the larger value but does not fall below 1e-9: 1000 allows
            // a difference of 1e-6, while 0.001 still allows 1e-9. Without that floor, a tiny rest
            // beside an exact 0 would count as a change.
            return std::abs(u - v) <= 1e-9 * std::max({1.0, std::abs(u), std::abs(v)});
        }
        case GroupCodeValueType::Bool:
        case GroupCodeValueType::Byte:
        case GroupCodeValueType::Int16:
        case GroupCodeValueType::Int32:
        case GroupCodeValueType::Int64: {
            long long u = 0, v = 0;
            auto r1 = std::from_chars(x.data(), x.data() + x.size(), u);
            auto r2 = std::from_chars(y.data(), y.data() + y.size(), v);
            if (r1.ec != std::errc() || r2.ec != std::errc()) return x == y;
            // Compared as numbers, so padding does not matter: "     7" equals "7".
            return u == v;
        }
        case GroupCodeValueType::Handle:
        case GroupCodeValueType::Binary:
            // Only letter case and outer blanks are ignored. Leading zeros count, so "0A" and "A"
            // are different.
            return upper(std::string(x)) == upper(std::string(y));
        default:
            // Equal texts have already returned above, so what gets here differs; blanks in a text
            // are significant.
            return false;
    }
}

// What the failure message needs for one kind: how often it occurred, in which files, and the
// first case in full.
struct Seen {
    std::size_t count = 0;
    std::set<std::string> files;
    std::string example;
};
using Differences = std::map<std::string, Seen>;

void note(Differences& diffs, std::string kind, std::string example) {
    auto& seen = diffs[std::move(kind)];
    // Takes the file name as everything before the first blank, so every example has to begin with
    // the name and a blank. This has to be done before the example is moved away below.
    seen.files.insert(example.substr(0, example.find(' ')));
    // The post-increment makes only the first case keep its text; later ones just raise the count.
    if (seen.count++ == 0) seen.example = std::move(example);
}

// Shows at most four values to keep messages short: five values give the first four and then "(5
// in all)".
std::string shown(const std::vector<const Pair*>& values) {
    std::string s;
    for (std::size_t i = 0; i < values.size() && i < 4; ++i)
        s += fmt::format("{}'{}'", i ? ", " : "", values[i]->value);
    if (values.size() > 4) s += fmt::format(", ... ({} in all)", values.size());
    return s;
}

// The differences of one record pair, per group name: lost, added, a
// different count, a changed value, or the same groups in another order.
void compare_record(const std::string& file, const Record& was, const Record& now, Differences& diffs) {
    auto a = labelled(was.pairs), b = labelled(now.pairs);
    // Holds, for each label, the values of the old record and the new one in their order of
    // occurrence. A label found on one side only has an empty list on the other.
    std::map<std::string, std::pair<std::vector<const Pair*>, std::vector<const Pair*>>> by_group;
    for (const auto& [label, p] : a) by_group[label].first.push_back(p);
    for (const auto& [label, p] : b) by_group[label].second.push_back(p);
    // Header variables have only a position such as "#0" as key, which would tell the reader
    // nothing.
    const std::string where =
        fmt::format("{}/{}/{}", was.section, was.kind, was.section == "HEADER" ? "" : was.key);
    bool same_groups = true;
    for (const auto& [label, values] : by_group) {
        const auto& [before, after] = values;
        std::string change;
        if (after.empty())
            change = "lost";
        else if (before.empty())
            change = "added";
        else if (before.size() != after.size())
            change = "count";
        else {
            // The values of one label are paired by position, so two equal-coded groups that swap
            // places count as changed. The loop ends at the first mismatch, giving one note for
            // each label and record.
            for (std::size_t i = 0; i < before.size() && change.empty(); ++i)
                if (!same_value(before[i]->code, before[i]->value, after[i]->value)) change = "changed";
        }
        if (change.empty()) continue;
        same_groups = false;
        note(diffs, fmt::format("{} {} {}: {}", was.section, was.kind, label, change),
             fmt::format("{} {}: [{}] -> [{}]", file, where, shown(before), shown(after)));
    }
    // Order is judged only when all groups agree, since an added or lost group would shift the
    // sequence and be reported twice.
    if (same_groups) {
        // Only the labels are compared here; the values were checked above.
        bool same_order = a.size() == b.size() &&
                          std::equal(a.begin(), a.end(), b.begin(),
                                     [](const auto& x, const auto& y) { return x.first == y.first; });
        if (!same_order)
            note(diffs, fmt::format("{} {}: order", was.section, was.kind),
                 fmt::format("{} {}", file, where));
    }
}

void compare_files(const std::string& file, const std::vector<Pair>& original,
                   const std::vector<Pair>& written, Differences& diffs) {
    // These two vectors own the records that the map and the set below point to, so nothing may be
    // appended to them from here on.
    auto was = records_of(original), now = records_of(written);
    std::map<std::tuple<std::string, std::string, std::string>, const Record*> written_by_key;
    // emplace keeps the first record of a key. A second written record with the same key stays
    // unmatched and is reported as added.
    for (const auto& r : now) written_by_key.emplace(std::tuple{r.section, r.kind, r.key}, &r);
    std::set<const Record*> matched;
    for (const auto& r : was) {
        auto it = written_by_key.find({r.section, r.kind, r.key});
        if (it == written_by_key.end()) {
            note(diffs, fmt::format("{} {}: record lost", r.section, r.kind),
                 fmt::format("{} {}", file, r.key));
            // A lost record is one difference; its groups are not listed one by one.
            continue;
        }
        // Remembered by address, so the loop below can tell apart even records with equal keys.
        matched.insert(it->second);
        compare_record(file, r, *it->second, diffs);
    }
    for (const auto& r : now)
        if (!matched.contains(&r))
            note(diffs, fmt::format("{} {}: record added", r.section, r.kind),
                 fmt::format("{} {}", file, r.key));
}

// Kinds named by a pattern: "{}" stands for each of the space-separated
// words (group codes or variable names); without words, the pattern itself.
struct Kinds {
    // Both views refer to string literals in the list, which live for the whole program.
    std::string_view pattern;
    std::string_view words;
};

struct Expected {
    // Which behaviour of the reader or writer asks for the difference.
    const char* reason;
    // One reason may cover several patterns, and each pattern several kinds.
    std::vector<Kinds> kinds;
};

// Pattern "BLOCKS BLOCK {}: changed" with words "2 3" gives "BLOCKS BLOCK 2: changed" and "BLOCKS
// BLOCK 3: changed".
std::vector<std::string> expand(const Kinds& k) {
    // Without words the pattern is literal, so the single brace in "{ACAD_REACTORS 330" needs no
    // escape.
    if (k.words.empty()) return {std::string(k.pattern)};
    std::vector<std::string> out;
    // A pattern with words must contain "{}": replace throws std::out_of_range when the position
    // is npos. Only the first one is filled in.
    const std::size_t at = k.pattern.find("{}");
    std::string_view rest = k.words;
    while (!rest.empty()) {
        // The last word has no blank after it; find then returns npos and the minimum gives the
        // rest of the text.
        const std::size_t end = std::min(rest.find(' '), rest.size());
        std::string kind(k.pattern);
        kind.replace(at, 2, rest.substr(0, end));
        out.push_back(std::move(kind));
        // Removes the word and the one blank behind it, limited to what is left. Words must be
        // separated by exactly one blank, as a second one would give an empty word.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return out;
}

// The differences that the reader's and writer's behaviour asks for; a
// loss not yet mended would be marked so.
const std::vector<Expected> kExpected = {
    {"ACDSDATA is written only from the ACIS data of the solids written; the file's own records (no solids "
     "here) are not kept",
     {{"ACDSDATA {}: record lost", "ACDSRECORD ACDSSCHEMA SECTION"}}},
    {"a file's *MODEL_SPACE and *PAPER_SPACE records update the drawing's own *Model_Space and *Paper_Space, "
     "which keep their names",
     {{"BLOCKS BLOCK {}: changed", "2 3"}, {"TABLES BLOCK_RECORD 2: changed"}}},
    {"the owner is always written (this file leaves it out)",
     {{"BLOCKS BLOCK 330: added"},
      {"BLOCKS ENDBLK 330: added"},
      {"ENTITIES ARC 330: added"},
      {"ENTITIES CIRCLE 330: added"},
      {"ENTITIES LINE 330: added"},
      {"ENTITIES LWPOLYLINE 330: added"},
      {"ENTITIES SPLINE 330: added"},
      {"OBJECTS ACDBDICTIONARYWDFLT 330: added"},
      {"OBJECTS ACDBPLACEHOLDER 330: added"},
      {"OBJECTS DICTIONARY 330: added"},
      {"OBJECTS LAYOUT 330: count"},
      {"OBJECTS MLINESTYLE 330: added"},
      {"TABLES APPID 330: added"},
      {"TABLES BLOCK_RECORD 330: added"},
      {"TABLES DIMSTYLE 330: added"},
      {"TABLES LAYER 330: added"},
      {"TABLES LTYPE 330: added"},
      {"TABLES STYLE 330: added"},
      {"TABLES TABLE 330: added"},
      {"TABLES VPORT 330: added"}}},
    {"the BLOCK and ENDBLK records of a paper-space block carry 67 1",
     {{"BLOCKS BLOCK 67: added"}, {"BLOCKS ENDBLK 67: added"}}},
    {"the R12 writer writes BLOCK and ENDBLK records for the model and paper space blocks",
     {{"BLOCKS {}: record added", "BLOCK ENDBLK"}}},
    {"LWPOLYLINE writes its elevation and, for every vertex, start and end width and bulge",
     {{"BLOCKS LWPOLYLINE {}: added", "38 40 41 42"},
      {"ENTITIES LWPOLYLINE {}: added", "38 40 41 42"},
      {"ENTITIES LWPOLYLINE 42: count"}}},
    {"LWPOLYLINE writes its constant width only when it is not 0",
     {{"BLOCKS LWPOLYLINE 43: lost"}, {"ENTITIES LWPOLYLINE 43: lost"}}},
    {"MTEXT always writes its x-axis direction, from the rotation when it has no vector",
     {{"BLOCKS MTEXT {}: added", "11 21 31"}, {"ENTITIES MTEXT {}: added", "11 21 31"}}},
    {"the style name and the alignments are always written",
     {{"BLOCKS MTEXT 7: added"}, {"ENTITIES MTEXT 7: added"}, {"ENTITIES TEXT {}: added", "72 73 7"}}},
    {"the drawing starts with the full list of known classes, and every class of the list is written",
     {{"CLASSES CLASS: record added"}}},
    {"points are written with their z",
     {{"ENTITIES ARC 30: added"}, {"ENTITIES CIRCLE 30: added"}, {"ENTITIES LINE {}: added", "30 31"}}},
    {"the text rotation and the line spacing style are always written",
     {{"ENTITIES DIMENSION {}: added", "53 72"}}},
    {"a long value is cut into 250-character pieces at another place; the joined text is the same",
     {{"ENTITIES MTEXT {}: changed", "1 3"}}},
    {"the R12 writer writes POLYLINE and VERTEX with their flags and without default widths",
     {{"ENTITIES POLYLINE {}: lost", "40 41"},
      {"ENTITIES POLYLINE 70: added"},
      {"ENTITIES VERTEX 70: added"}}},
    {"SPLINE writes an end tangent only when it is not zero", {{"ENTITIES SPLINE {}: lost", "13 23 33"}}},
    {"SPLINE writes its normal only when it is not (0, 0, 1)", {{"ENTITIES SPLINE {}: lost", "210 220 230"}}},
    {"SPLINE writes the fit tolerance with the control-point tolerance", {{"ENTITIES SPLINE 44: added"}}},
    {"the VIEWPORT reader keeps neither the plot style sheet (1) nor 74 and 79, and the writer writes the UCS "
     "groups and 146 only when not 0",
     {{"ENTITIES VIEWPORT {}: lost", "110 120 130 146 1 74 79"}}},
    {"VIEWPORT writes the major grid lines when they are not 0", {{"ENTITIES VIEWPORT 61: added"}}},
    {"the maintenance version is written as 0", {{"HEADER $ACADMAINTVER 70: changed"}}},
    {"every variable of the HEADER list (the R12 writer's list for an R12 file) is written, also those the "
     "file left out",
     {{"HEADER {}: record added",
       "$ACADMAINTVER $ANGBASE $ANGDIR $ATTMODE $AUNITS $AUPREC $CECOLOR $CELTSCALE $CELWEIGHT "
       "$CEPSNTYPE $CHAMFERA $CHAMFERB $CHAMFERC $CHAMFERD $CLAYER $CMATERIAL $CMLJUST $CMLSCALE $CMLSTYLE "
       "$DIMADEC $DIMALT $DIMALTD $DIMALTF $DIMALTRND $DIMALTTD $DIMALTTZ $DIMALTU $DIMALTZ $DIMAPOST "
       "$DIMASO $DIMATFIT $DIMAUNIT $DIMAZIN $DIMBLK1 $DIMBLK2 $DIMCLRD $DIMCLRE $DIMCLRT $DIMDEC "
       "$DIMDLE $DIMDSEP $DIMFRAC $DIMGAP $DIMJUST $DIMLDRBLK $DIMLUNIT $DIMLWD $DIMLWE $DIMPOST "
       "$DIMRND $DIMSAH $DIMSCALE $DIMSD1 $DIMSD2 $DIMSE1 $DIMSE2 $DIMSHO $DIMSOXD $DIMSTYLE $DIMTAD "
       "$DIMTDEC $DIMTIH $DIMTIX $DIMTM $DIMTMOVE $DIMTOFL $DIMTOH $DIMTOLJ $DIMTP $DIMTSZ $DIMTVP "
       "$DIMTXSTY $DIMTZIN $DIMUPT $DIMZIN $DISPSILH $DWGCODEPAGE $ELEVATION $ENDCAPS $EXTNAMES "
       "$FILLETRAD $FILLMODE $FINGERPRINTGUID $HANDLING $HYPERLINKBASE $INSBASE $JOINSTYLE $LIMCHECK "
       "$LIMMAX $LIMMIN $LTSCALE $LUNITS $LUPREC $LWDISPLAY $MAXACTVP $MENU $MIRRTEXT $OLESTARTUP "
       "$ORTHOMODE $PDMODE $PDSIZE $PELEVATION $PEXTMAX $PEXTMIN $PINSBASE $PLIMCHECK $PLIMMAX $PLIMMIN "
       "$PLINEGEN $PLINEWID $PROXYGRAPHICS $PSLTSCALE $PSTYLEMODE $PSVPSCALE $PUCSBASE $PUCSNAME "
       "$PUCSORG $PUCSORGBACK $PUCSORGBOTTOM $PUCSORGFRONT $PUCSORGLEFT $PUCSORGRIGHT $PUCSORGTOP "
       "$PUCSORTHOREF $PUCSORTHOVIEW $PUCSXDIR $PUCSYDIR $QTEXTMODE $REGENMODE $SHADEDGE $SHADEDIF "
       "$SKETCHINC $SKPOLY $SPLFRAME $SPLINESEGS $SPLINETYPE $STYLESHEET $SURFTAB1 $SURFTAB2 $SURFTYPE "
       "$SURFU $SURFV $TDCREATE $TDINDWG $TDUCREATE $TDUPDATE $TDUSRTIMER $TDUUPDATE $TEXTSIZE "
       "$TEXTSTYLE $THICKNESS $TILEMODE $TRACEWID $TREEDEPTH $UCSBASE $UCSNAME $UCSORG $UCSORGBACK "
       "$UCSORGBOTTOM $UCSORGFRONT $UCSORGLEFT $UCSORGRIGHT $UCSORGTOP $UCSORTHOREF $UCSORTHOVIEW "
       "$UCSXDIR $UCSYDIR $UNITMODE $USERI1 $USERI2 $USERI3 $USERI4 $USERI5 $USERR1 $USERR2 $USERR3 "
       "$USERR4 $USERR5 $USRTIMER $VERSIONGUID $VISRETAIN $WORLDVIEW $XEDIT"}}},
    {"the HEADER section writes its own list of variables for the version (the R12 writer a shorter one of "
     "its own); the view variables of older drawings are not written",
     {{"HEADER {}: record lost",
       "$SPLFRAME $VIEWCTR $VIEWSIZE"}}},
    {"the handle seed is counted afresh above every handle written", {{"HEADER $HANDSEED 5: changed"}}},
    {"MLEADERSTYLE writes its groups in the writer's own order", {{"OBJECTS MLEADERSTYLE: order"}}},
    {"DICTIONARY always writes its hard-owner flag", {{"OBJECTS DICTIONARY 280: added"}}},
    {"LAYOUT writes the last viewport and the UCS handles only when they are not 0",
     {{"OBJECTS LAYOUT {}: lost", "331 345 346"}}},
    {"a GLOBAL, BYLAYER or BYBLOCK material writes its channel flags, also where the file left them out",
     {{"OBJECTS MATERIAL 94: added"}}},
    {"a visual style property colour given by 62 and then 420 is the true colour of the 420, written with "
     "its nearest index",
     {{"OBJECTS VISUALSTYLE 62: changed"}}},
    {"VISUALSTYLE before AC1021 writes its legacy properties under their own codes, which have no 62",
     {{"OBJECTS VISUALSTYLE 62: lost"}}},
    {"the registered applications of the drawing's defaults (AcadAnnotative and others) are written beside "
     "the file's",
     {{"TABLES APPID: record added"}}},
    {"BLOCK_RECORD always writes its layout handle", {{"TABLES BLOCK_RECORD 340: added"}}},
    {"table records write their groups in the writer's own order",
     {{"TABLES {}: order", "BLOCK_RECORD LAYER VPORT"}}},
    {"DIMSTYLE writes every variable of its list for the version",
     {{"TABLES DIMSTYLE {}: added",
       "140 141 142 143 144 145 146 147 170 171 172 173 174 175 176 177 178 179 271 272 273 274 "
       "275 276 277 278 279 280 281 282 283 284 285 286 288 289 371 372 40 41 42 43 44 45 46 47 "
       "48 71 72 73 74 75 76 77 78 79"}}},
    {"DIMSTYLE writes the old unit format and fit groups only before AC1015",
     {{"TABLES DIMSTYLE {}: lost", "270 287"}}},
    {"DIMSTYLE writes its text suffixes only when they are not empty", {{"TABLES DIMSTYLE {}: lost", "3 4"}}},
    {"DIMSTYLE records are written without reactors", {{"TABLES DIMSTYLE {ACAD_REACTORS 330: lost"}}},
    {"the R12 writer writes every table, with the default records the file leaves out",
     {{"TABLES {}: record added", "DIMSTYLE ENDTAB LTYPE STYLE TABLE VPORT"}}},
    {"LAYER always writes its plot flag", {{"TABLES LAYER 290: added"}}},
    {"LAYER writes no visual style handle", {{"TABLES LAYER 348: lost"}}},
    {"STYLE writes a last height of 0 as 2.5", {{"TABLES STYLE 42: changed"}}},
    {"the table head writes no 340 groups", {{"TABLES TABLE 340: lost"}}},
    {"the table head counts the records written",
     {{"TABLES TABLE {}: changed", "70 71"}, {"TABLES TABLE 71: added"}}},
    {"VPORT writes every group of its list for the version",
     {{"TABLES VPORT {}: added", "110 111 112 120 121 122 130 131 132 146 281 65 79"}}},
    {"the R12 writer always writes a BLOCKS section", {{"BLOCKS SECTION: record added"}}},
};

// Joins opening and reading into a single result, so the test has one place to look for an error
// from either step.
DxfResult<CadDocument> read_bytes(std::span<const std::byte> bytes) {
    auto reader = reader::DxfReader::from_bytes(bytes);
    if (!reader) return std::unexpected(reader.error());
    // read is called on an rvalue, which uses the reader up; it is local and not needed again.
    return std::move(*reader).read();
}

TEST(DxfCorpusGroups, EveryDifferenceHasAReason) {
    const auto dir = std::filesystem::path(SKELVANE_CORPUS_DIR) / "dxf";
    // A missing directory skips the test, but one that exists without any drawing fails below, so
    // an empty corpus does not pass unnoticed.
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "corpus not present";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".dxf") files.push_back(entry.path());
    // Directory order is unspecified. Sorting fixes which file supplies the example of a kind, so
    // messages stay the same between runs.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    // Collected over all files before anything is judged: an expected kind needs to occur in only
    // one of them.
    Differences diffs;
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        auto bytes = support::file::read_file(path, 1u << 30);
        ASSERT_TRUE(bytes) << name;
        auto doc = read_bytes(std::as_bytes(std::span(*bytes)));
        ASSERT_TRUE(doc) << name << ": " << doc.error().to_string();
        // Written at the version the document was read with; another version would add differences
        // that come from the conversion alone.
        auto written = DxfWriter{*doc, static_cast<std::uint8_t>(doc->version), false}.write_to_vec();
        ASSERT_TRUE(written) << name << ": " << written.error().to_string();
        // A view of the bytes without a copy, usable for both buffers. text_pairs copies the
        // values, so the pairs do not depend on the buffers afterwards.
        auto as_text = [](const auto& v) {
            return std::string_view(reinterpret_cast<const char*>(v.data()), v.size());
        };
        auto original = text_pairs(as_text(*bytes));
        auto ours = text_pairs(as_text(*written));
        // Catches a text that text_pairs gave up on. Two empty lists would otherwise compare as
        // equal and the file would pass without being checked.
        ASSERT_FALSE(original.empty()) << name;
        ASSERT_FALSE(ours.empty()) << name;
        compare_files(name, original, ours, diffs);
    }

    // From each expected kind to its reason, to be searched in the other direction below.
    std::map<std::string, const char*> listed;
    for (const auto& e : kExpected)
        for (const auto& k : e.kinds)
            for (auto& kind : expand(k)) {
                // Keeps the list from going stale: once the behaviour behind an entry changes, the
                // entry has to be removed. This check must come before the next line, which moves
                // the string away.
                EXPECT_TRUE(diffs.contains(kind)) << "listed but no longer seen: " << kind;
                // If two entries expand to the same kind, the first reason stays.
                listed.emplace(std::move(kind), e.reason);
            }
    // The message quotes the kind exactly as an entry of kExpected would spell it, with the count,
    // the files and the first case. A listed kind is accepted in any file, however often it
    // occurs.
    for (const auto& [kind, seen] : diffs)
        EXPECT_TRUE(listed.contains(kind))
            << "unexplained: \"" << kind << "\" (" << seen.count << "x in "
            << fmt::format("{}", fmt::join(seen.files, ", ")) << "), e.g. " << seen.example;
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
