// What the written file holds short of the drawing's records: a note for
// each text cut to what its field holds and for each application's
// extended data left out for its size, and those records counted by kind.

#include <map>
#include <tuple>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/dwg_writer_prepare.hpp"

namespace plotwerk::io::dwg::dwg_writer {

namespace {

// Used for the records' texts and for the header, class and summary texts alike, so their count
// lines read the same. The map in report_shortened keeps the part as a view, so whatever is passed
// as a part must outlive that map, as these constants do.
constexpr std::string_view kTextEnd = "the end of a text";
constexpr std::string_view kTextTooLong = "longer than its DWG field holds";
constexpr std::string_view kExtendedData = "the extended data of an application";

// The count line of each kind of other cut, in RecordCutKind order.
struct CutPart {
    std::string_view part;
    std::string_view reason;
};
// A RecordCutKind is cast straight to an index into this table, so a new kind needs its entry at
// the matching position.
constexpr CutPart kCutParts[] = {
    {"the end of a list", "longer than its DWG count holds"},
    {"a value", "not of its group's type"},
    {"a text of a dash", "past the text area of its DWG record"},
    {"the end of a name", "longer than its DWG field holds, and then another record's: written as a name of its own"},
    {"characters of a name",
     "a DWG name cannot hold them, and without them it is another application's: written as a name of its own"},
    {"a value as much as its DWG field holds", ""},  // a count of values written, see left_out_kind_line
    {"characters of a name", "a DWG name cannot hold them"},
};

// Built at run time because the limit is part of the text; it takes the writer's own constant, so
// the number told follows the writer's.
std::string extended_data_too_large() {
    return fmt::format("more than the {} bytes a DWG record holds for one application", DwgObjectWriter::kMaxEedBlock);
}

// The note of a text cut, after whose it is ("MTEXT 1A", "header $MENU").
std::string text_cut_note(std::string_view whose, const CutText& t) {
    return fmt::format("{}: a text of {} characters is cut to its first {}, as much as its DWG field holds", whose,
                       t.characters, t.kept);
}

}  // namespace

// Notes are made one per cut, while the counts go up once per record and part: an MTEXT with three
// cut texts gives three notes but adds one to its count line. The counting doesn't depend on
// `notes`, so either output can be asked for alone.
void report_shortened(std::span<const ShortenedRecord> records, NotificationCollection* notes,
                      std::vector<LeftOutKind>* parts) {
    // By the reason too: two kinds of cut can leave out the same part.
    std::map<std::tuple<bool, std::string, std::string_view, std::string>, LeftOutKind> counted;
    // Finds or starts the count line for a record's kind, part and reason and adds this record to
    // it. The reference stays good while other lines are added, since a std::map doesn't move its
    // entries.
    auto count = [&](const ShortenedRecord& r, std::string_view part, std::string reason) -> LeftOutKind& {
        // The key starts with the negated entity flag because false sorts before true, which puts
        // entities first. The reason is copied into the key here, before the next line moves it
        // into the entry.
        LeftOutKind& k = counted[{!r.entity, r.kind, part, reason}];
        // A count of zero marks an entry the lookup has just made; it is filled once and later
        // records only raise its count.
        if (k.count == 0) k = {r.kind, r.entity, 0, std::move(reason), std::string(part), LeftOutSubject::Record, {}};
        ++k.count;
        return k;
    };
    for (const ShortenedRecord& r : records) {
        if (notes) {
            for (const CutText& t : r.texts)
                notes->notify_shortened(text_cut_note(fmt::format("{} {:X}", r.kind, r.handle.value), t));
            for (const auto& [application, bytes] : r.extended_data)
                notes->notify_shortened(fmt::format("{} {:X}: the extended data of {} is left out: its {} bytes pass "
                                                    "the {} a DWG record holds for one application",
                                                    r.kind, r.handle.value, application, bytes,
                                                    DwgObjectWriter::kMaxEedBlock));
        }
        if (!r.texts.empty()) count(r, kTextEnd, std::string(kTextTooLong));
        if (!r.extended_data.empty()) count(r, kExtendedData, extended_data_too_large());
        // Cuts are tallied per kind first, for this record alone, so that several cuts of one kind
        // raise the record count only once.
        std::uint64_t cuts_of[std::size(kCutParts)] = {};
        for (const RecordCut& c : r.cuts) {
            if (notes) notes->notify_shortened(fmt::format("{} {:X}: {}", r.kind, r.handle.value, c.note));
            ++cuts_of[static_cast<std::size_t>(c.kind)];
        }
        for (std::size_t k = 0; k < std::size(kCutParts); ++k) {
            if (cuts_of[k] == 0) continue;
            LeftOutKind& kind = count(r, kCutParts[k].part, std::string(kCutParts[k].reason));
            // Only fitted values also add up how many there were: two records of a kind with 3 and
            // 2 fitted values give a count of 2 and values of 5. The sum stops at the type's
            // maximum instead of wrapping.
            if (k == static_cast<std::size_t>(RecordCutKind::ValueFitted))
                kind.values = saturating_add(kind.values, cuts_of[k]);
        }
    }
    if (!parts) return;
    // Walking the map gives the sorted order, so the lines need no sort of their own. They are
    // appended after whatever `parts` already holds.
    for (auto& [key, k] : counted) parts->push_back(std::move(k));
}

// Handles the three lists in a fixed order, header, classes, summary, with one note per cut text
// and at most one count line per list.
void report_cut_names(const CutNames& names, NotificationCollection* notes, std::vector<LeftOutKind>* parts) {
    struct List {
        std::span<const NamedCutText> cuts;
        LeftOutSubject subject;
        const char* whose;
    };
    const List lists[] = {{names.header, LeftOutSubject::HeaderVariable, "header"},
                          {names.classes, LeftOutSubject::DrawingClass, "class"},
                          {names.summary, LeftOutSubject::SummaryText, "summary"}};
    for (const auto& [cuts, subject, whose] : lists) {
        if (cuts.empty()) continue;
        if (notes)
            for (const NamedCutText& t : cuts) {
                // The hyperlink base gets an ending only when `hyperlink_back` is set. For a base
                // of 300 characters, a value of 300 says that a read gets all 300 back, and a
                // value of 260 that it gets the first 260.
                std::string note = text_cut_note(fmt::format("{} {}", whose, t.name), t.cut);
                // The header's hyperlink base comes back from the SummaryInfo.
                if (subject == LeftOutSubject::HeaderVariable && t.name == "$HYPERLINKBASE" && names.hyperlink_back)
                    note += *names.hyperlink_back >= t.cut.characters
                                ? fmt::format("; a read takes its SummaryInfo copy instead, all {} characters",
                                              t.cut.characters)
                                : fmt::format("; a read takes its SummaryInfo copy instead, its first {} characters",
                                              *names.hyperlink_back);
                notes->notify_shortened(std::move(note));
            }
        if (!parts) continue;
        // A class with more than one of its names cut counts once.
        std::uint64_t count = 0;
        // Adds one wherever a name differs from the one before it, so cuts of the same name must
        // stand next to each other: A, A, B counts 2, but A, B, A counts 3. The test for the first
        // index keeps the look back inside the list.
        for (std::size_t i = 0; i < cuts.size(); ++i) count += i == 0 || cuts[i].name != cuts[i - 1].name;
        parts->push_back({whose, false, count, std::string(kTextTooLong), std::string(kTextEnd), subject, {}});
    }
}

// Each fitted value gets its own note, which names the group only when it isn't 0. All of them
// share a single count line.
void report_fitted_values(std::span<const FittedValue> fitted, LeftOutSubject subject, NotificationCollection* notes,
                          std::vector<LeftOutKind>* parts) {
    if (fitted.empty()) return;
    // Every subject other than DrawingClass is worded as the header.
    const char* whose = subject == LeftOutSubject::DrawingClass ? "class" : "header";
    if (notes)
        for (const FittedValue& f : fitted)
            notes->notify_shortened(fmt::format("{} {}: the value {}{} is written as {}, as much as its DWG field holds",
                                                whose, f.name, f.given,
                                                f.group != 0 ? fmt::format(" of group {}", f.group) : std::string(),
                                                f.written));
    if (!parts) return;
    // One value of each variable or class.
    LeftOutKind k{whose, false, fitted.size(), {}, {}, subject, {}};
    // Part and reason stay empty, and the number of values is given as well as the count, as for a
    // record's fitted values.
    k.values = fitted.size();
    parts->push_back(std::move(k));
}

// `left_out` must not exceed `given`, as the unsigned difference is the number kept. With 12 given
// and 2 left out, the note says 12 are cut to the first 10 and the count line gives 10 as the
// limit.
void report_custom_properties(std::size_t given, std::size_t left_out, NotificationCollection* notes,
                              std::vector<LeftOutKind>* parts) {
    if (left_out == 0) return;
    if (notes)
        notes->notify_shortened(fmt::format("summary: {} custom properties are cut to the first {}, as many as its "
                                            "DWG section counts",
                                            given, given - left_out));
    // Counts the properties left out, not the one summary they belong to.
    if (parts)
        parts->push_back({"custom properties", false, left_out,
                          fmt::format("more than the {} a DWG file holds", given - left_out), std::string(),
                          LeftOutSubject::CustomProperty, {}});
}

}  // namespace plotwerk::io::dwg::dwg_writer
