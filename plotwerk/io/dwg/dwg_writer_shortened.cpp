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

std::string extended_data_too_large() {
    return fmt::format("more than the {} bytes a DWG record holds for one application", DwgObjectWriter::kMaxEedBlock);
}

}  // namespace

void report_shortened(std::span<const ShortenedRecord> records, NotificationCollection* notes,
                      std::vector<LeftOutKind>* parts) {
    std::map<std::tuple<bool, std::string, std::string_view>, LeftOutKind> counted;
    auto count = [&](const ShortenedRecord& r, std::string_view part, std::string reason) {
        LeftOutKind& k = counted[{!r.entity, r.kind, part}];
        if (k.count == 0) k = {r.kind, r.entity, 0, std::move(reason), std::string(part)};
        ++k.count;
    };
    for (const ShortenedRecord& r : records) {
        if (notes) {
            for (const CutText& t : r.texts)
                notes->notify_shortened(fmt::format("{} {:X}: a text of {} characters is cut to its first {}, as "
                                                    "much as its DWG field holds",
                                                    r.kind, r.handle.value, t.characters, t.kept));
            for (const auto& [application, bytes] : r.extended_data)
                notes->notify_shortened(fmt::format("{} {:X}: the extended data of {} is left out: its {} bytes pass "
                                                    "the {} a DWG record holds for one application",
                                                    r.kind, r.handle.value, application, bytes,
                                                    DwgObjectWriter::kMaxEedBlock));
        }
        if (!r.texts.empty()) count(r, kTextEnd, std::string(kTextTooLong));
        if (!r.extended_data.empty()) count(r, kExtendedData, extended_data_too_large());
    }
    if (!parts) return;
    for (auto& [key, k] : counted) parts->push_back(std::move(k));
}

}  // namespace plotwerk::io::dwg::dwg_writer
