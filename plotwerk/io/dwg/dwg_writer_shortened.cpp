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

constexpr std::string_view kTextEnd = "the end of a text";
constexpr std::string_view kTextTooLong = "longer than its DWG field holds";
constexpr std::string_view kExtendedData = "the extended data of an application";

// The count line of each kind of other cut, in RecordCutKind order.
struct CutPart {
    std::string_view part;
    std::string_view reason;
};
constexpr CutPart kCutParts[] = {
    {"the end of a list", "longer than its DWG count holds"},
    {"a value", "not of its group's type or width"},
    {"a text of a dash", "past the text area of its DWG record"},
};

std::string extended_data_too_large() {
    return fmt::format("more than the {} bytes a DWG record holds for one application", DwgObjectWriter::kMaxEedBlock);
}

// The note of a text cut, after whose it is ("MTEXT 1A", "header $MENU").
std::string text_cut_note(std::string_view whose, const CutText& t) {
    return fmt::format("{}: a text of {} characters is cut to its first {}, as much as its DWG field holds", whose,
                       t.characters, t.kept);
}

}  // namespace

void report_shortened(std::span<const ShortenedRecord> records, NotificationCollection* notes,
                      std::vector<LeftOutKind>* parts) {
    std::map<std::tuple<bool, std::string, std::string_view>, LeftOutKind> counted;
    auto count = [&](const ShortenedRecord& r, std::string_view part, std::string reason) {
        LeftOutKind& k = counted[{!r.entity, r.kind, part}];
        if (k.count == 0) k = {r.kind, r.entity, 0, std::move(reason), std::string(part), LeftOutSubject::Record, {}};
        ++k.count;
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
        bool cut_of[std::size(kCutParts)] = {};
        for (const RecordCut& c : r.cuts) {
            if (notes) notes->notify_shortened(fmt::format("{} {:X}: {}", r.kind, r.handle.value, c.note));
            cut_of[static_cast<std::size_t>(c.kind)] = true;
        }
        for (std::size_t k = 0; k < std::size(kCutParts); ++k)
            if (cut_of[k]) count(r, kCutParts[k].part, std::string(kCutParts[k].reason));
    }
    if (!parts) return;
    for (auto& [key, k] : counted) parts->push_back(std::move(k));
}

void report_cut_names(std::span<const NamedCutText> header, std::span<const NamedCutText> classes,
                      NotificationCollection* notes, std::vector<LeftOutKind>* parts) {
    const std::pair<std::span<const NamedCutText>, LeftOutSubject> lists[] = {
        {header, LeftOutSubject::HeaderVariable}, {classes, LeftOutSubject::DrawingClass}};
    for (const auto& [cuts, subject] : lists) {
        if (cuts.empty()) continue;
        const bool of_header = subject == LeftOutSubject::HeaderVariable;
        if (notes)
            for (const NamedCutText& t : cuts)
                notes->notify_shortened(
                    text_cut_note(fmt::format("{} {}", of_header ? "header" : "class", t.name), t.cut));
        if (!parts) continue;
        // A class with more than one of its names cut counts once.
        std::uint64_t count = 0;
        for (std::size_t i = 0; i < cuts.size(); ++i) count += i == 0 || cuts[i].name != cuts[i - 1].name;
        parts->push_back({of_header ? "header" : "class", false, count, std::string(kTextTooLong),
                          std::string(kTextEnd), subject, {}});
    }
}

void report_custom_properties(std::size_t given, std::size_t left_out, NotificationCollection* notes,
                              std::vector<LeftOutKind>* parts) {
    if (left_out == 0) return;
    if (notes)
        notes->notify_shortened(fmt::format("summary: {} custom properties are cut to the first {}, as many as its "
                                            "DWG section counts",
                                            given, given - left_out));
    if (parts)
        parts->push_back({"custom properties", false, left_out,
                          fmt::format("more than the {} a DWG file holds", given - left_out), std::string(),
                          LeftOutSubject::CustomProperty, {}});
}

}  // namespace plotwerk::io::dwg::dwg_writer
