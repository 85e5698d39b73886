/*
 * Condenses the diagnostics of a drawing read into one line about what was lost, altered or kept
 * unconverted. damage_line passes over them once, sorting them by code into counters, lists and
 * flags, and then turns the non-empty tallies into phrases in a fixed order. The document is
 * consulted only to tell what a record was, through its class list or the object held under a
 * handle. Once a diagnostic shows that the list was cut, the counts are worded as minimums.
 * recovered_damage_line adds a fallback, so it has a line to give in every case.
 */
#include "skelvane_dwg/damage.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_document_builder/dwg_document_builder.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "support/text.hpp"

namespace skelvane_dwg {
namespace {

// "1 entity" or "3 entities": a count with its noun, "at least" before it
// when the diagnostics were cut at their cap.
std::string counted(std::uint64_t n, std::string_view one, std::string_view many, bool at_least) {
    // The noun follows n alone, so a cut count of one reads "at least 1 entity".
    return fmt::format("{}{} {}", at_least ? "at least " : "", n, n == 1 ? one : many);
}

// "a", "a and b", "a, b and c".
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
        out += parts[i];
    }
    return out;
}

bool ends_with_any(std::string_view code, std::initializer_list<std::string_view> ends) {
    for (std::string_view e : ends)
        if (code.ends_with(e)) return true;
    return false;
}

// Whether the record a diagnostic names is an entity: by its fixed type
// code, or by the class its class number gives.
std::optional<bool> is_entity_record(const plotwerk::ReadDiagnostic& d, const plotwerk::CadDocument& document) {
    // No answer is distinct from false: damage_line counts such a record as of unknown kind.
    if (!d.record_type) return std::nullopt;
    int type = 0;
    const std::string& text = *d.record_type;
    // from_chars stops at the first non-digit, so "12x" reads as 12. Text without a leading
    // number, a value too large for int or a negative one gives no answer.
    if (std::from_chars(text.data(), text.data() + text.size(), type).ec != std::errc() || type < 0) return std::nullopt;
    // Numbers below 500 are fixed codes and fit the 16-bit cast; from 500 up only the document's
    // class list can tell.
    if (type < 500) return plotwerk::io::dwg::is_entity_type_code(static_cast<std::uint16_t>(type));
    for (const plotwerk::DxfClass& c : document.classes)
        if (c.class_number == type) return c.is_an_entity;
    return std::nullopt;
}

// "3 values do not read as their group's type; the first at line 7, group
// 10: "1.2V5"" (at a byte offset in a binary file).
std::string mistyped_values(std::uint64_t n, const plotwerk::ReadDiagnostic& first, bool at_least) {
    const std::string place =
        first.line ? fmt::format("line {}", *first.line) : fmt::format("byte {}", first.offset.value_or(0));
    // The group code is read unchecked, so first must have one; damage_line picks only diagnostics
    // that do.
    const std::string where = fmt::format("at {}, group {}: {}", place, *first.group_code,
                                          support::text::quoted(first.value.value_or("")));
    // A cut count of one takes the general wording below, since there may be more.
    if (n == 1 && !at_least) return "1 value does not read as its group's type, " + where;
    return fmt::format("{} do not read as their group's type; the first {}", counted(n, "value", "values", at_least),
                       where);
}

// The kind of an object a failsafe read kept only as its record: the type
// name it was kept under, else the class its class number gives.
std::string kept_kind(const plotwerk::ReadDiagnostic& d, const plotwerk::CadDocument& document) {
    // The handle may be absent, not in the document or held by another type of object; each case
    // falls through to the class lookup.
    if (d.handle)
        if (const plotwerk::ObjectType* o = document.objects.find(plotwerk::Handle(*d.handle)))
            if (const auto* u = o->get_if<plotwerk::UnsupportedObject>(); u && !u->type_name.empty()) return u->type_name;
    int type = 0;
    if (d.record_type) {
        const std::string& text = *d.record_type;
        if (std::from_chars(text.data(), text.data() + text.size(), type).ec == std::errc())
            for (const plotwerk::DxfClass& c : document.classes)
                if (c.class_number == type && !c.dxf_name.empty()) return c.dxf_name;
    }
    // This is printed as a kind like the others, giving "1 unknown object".
    return "unknown";
}

}  // namespace

// Returns none when the tallies give no phrase; codes that match no branch are ignored. With
// kept_records false, objects preserved only as records are not mentioned.
std::optional<std::string> damage_line(const std::filesystem::path& input, const plotwerk::ReadStats& stats,
                                       const plotwerk::CadDocument& document, bool kept_records) {
    std::uint64_t mismatches = 0, kept_damaged = 0, entities = 0, objects = 0, unknown = 0, pages = 0;
    std::uint64_t dropped_classes = 0;
    std::uint64_t undeclared = 0;  // records of class numbers the file does not declare
    std::vector<std::string> classes;  // those numbers
    std::map<std::string, std::uint64_t> kept;  // objects kept only as read, by kind
    bool map_ended = false, capped = false;
    std::uint64_t mistyped = 0;  // values not of their group's type
    const plotwerk::ReadDiagnostic* first_mistyped = nullptr;
    std::vector<std::string> unread_sections, cut_sections;
    // Names a section once however many diagnostics it has, in the order first seen; those without
    // a name share the entry "unnamed".
    auto note_section = [](std::vector<std::string>& list, const std::optional<std::string>& name) {
        const std::string shown = name ? *name : "unnamed";
        for (const std::string& s : list)
            if (s == shown) return;
        list.push_back(shown);
    };
    for (const plotwerk::ReadDiagnostic& d : stats.diagnostics) {
        const std::string_view code = d.code;
        if (code == plotwerk::kDiagnosticLimitCode) {
            // One flag serves the whole line: the missing diagnostics could be of any kind, so all
            // counts become minimums.
            capped = true;
        } else if (code == plotwerk::io::dxf::reader::kValueTypeMismatchCode) {
            // An entry without a group code must not become first_mistyped, because
            // mistyped_values reads that code.
            if (!d.group_code) {
                capped = true;  // the line that counts those past the cap
            } else if (mistyped++ == 0) {
                first_mistyped = &d;
            }
        } else if (code == "check-value-mismatch") {
            ++mismatches;
        } else if (code == "record-check-failed") {
            ++kept_damaged;
        } else if (code == "record-class-undeclared") {
            // The record counts even if it names no type. Distinct numbers are gathered
            // separately, so records of types 501, 501 and 502 read "3 records of 2 undeclared
            // classes".
            ++undeclared;
            if (d.record_type && std::find(classes.begin(), classes.end(), *d.record_type) == classes.end())
                classes.push_back(*d.record_type);
        } else if (plotwerk::io::dwg::is_record_failure(code)) {
            const auto entity = is_entity_record(d, document);
            // No answer adds to unknown; otherwise the answer picks entities or objects.
            ++(entity ? (*entity ? entities : objects) : unknown);
        } else if (code == "auxiliary-object-preserved") {
            if (kept_records) ++kept[kept_kind(d, document)];
        } else if (code == "class-dropped") {
            ++dropped_classes;
        } else if (code == "section-page-skipped") {
            ++pages;
        } else if (code == "section-read-truncated") {
            note_section(cut_sections, d.section);
        } else if (code == "handles-ended-early") {
            map_ended = true;
        } else if (ends_with_any(code, {"-extract-failed", "-decode-failed", "-init-failed"})) {
            // The endings are tested last, so they apply only to codes that no earlier branch
            // took.
            note_section(unread_sections, d.section);
        }
    }
    std::vector<std::string> parts;
    if (first_mistyped) parts.push_back(mistyped_values(mistyped, *first_mistyped, capped));
    if (mismatches) parts.push_back(counted(mismatches, "check value does not match", "check values do not match", capped));
    if (kept_damaged) parts.push_back(counted(kept_damaged, "damaged record", "damaged records", capped) + " kept as read");
    // All losses share one phrase, such as "2 entities and 1 class left out".
    std::vector<std::string> lost;
    if (entities) lost.push_back(counted(entities, "entity", "entities", capped));
    if (objects) lost.push_back(counted(objects, "object", "objects", capped));
    if (dropped_classes) lost.push_back(counted(dropped_classes, "class", "classes", capped));
    if (unknown) lost.push_back(counted(unknown, "record of unknown kind", "records of unknown kind", capped));
    if (undeclared)
        lost.push_back(fmt::format("{} of {}", counted(undeclared, "record", "records", capped),
                                   counted(classes.size(), "undeclared class", "undeclared classes", capped)));
    if (!lost.empty()) parts.push_back(joined(lost) + " left out");
    if (!kept.empty()) {
        std::vector<std::string> kinds;
        std::uint64_t total = 0;
        // The map is sorted, so kinds are listed by name whatever order the diagnostics came in.
        for (const auto& [kind, n] : kept) {
            kinds.push_back(counted(n, kind + " object", kind + " objects", capped));
            total += n;
        }
        // The wording follows the total over all kinds: one object of each of two kinds takes the
        // plural.
        parts.push_back(joined(kinds) + (total == 1 ? " kept only as its DWG record" : " kept only as their DWG records") +
                        " (not in the DXF)");
    }
    for (const std::string& s : unread_sections) parts.push_back(fmt::format("the {} section left unread", s));
    // A section left unread gives the output nothing, however short the
    // file cut it: it is named once, as left unread.
    for (const std::string& s : cut_sections)
        if (std::find(unread_sections.begin(), unread_sections.end(), s) == unread_sections.end())
            parts.push_back(fmt::format("the {} section cut short", s));
    if (pages) parts.push_back(counted(pages, "page", "pages", capped) + " skipped");
    if (map_ended) parts.push_back("the object map ends early");
    if (parts.empty()) return std::nullopt;
    std::string line = fmt::format("{} is damaged: ", input.string());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) line += "; ";
        line += parts[i];
    }
    return line;
}

std::string recovered_damage_line(const std::filesystem::path& input, const plotwerk::ReadStats& stats,
                                  const plotwerk::CadDocument& document, const std::string& failure) {
    // Kept records are reported here, and the failure text is used only when the diagnostics yield
    // no phrase.
    if (auto line = damage_line(input, stats, document, true)) return std::move(*line);
    return fmt::format("{} is damaged: {}", input.string(), failure);
}

}  // namespace skelvane_dwg
