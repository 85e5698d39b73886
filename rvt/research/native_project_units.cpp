/*
 * Extracts the project's display units from UnitsElem records and reduces them to one agreed set.
 * graph_units takes the per-record results from a definition pass already held for the file, or
 * walks the document and runs units_of on each matching record; choose then settles which result
 * counts. Records that name no family take precedence and must agree with each other. Failures end
 * up as text in the returned GraphUnits, so an empty result without an error means that no units
 * were found.
 */
#include "rvt/research/native_project_units.hpp"

#include <fmt/format.h>

#include "rvt/reader.hpp"
#include "rvt/research/native_definition_pass.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/native_walk_notes.hpp"
#include "rvt/research/native_json.hpp"

namespace rvt::research::native_project_units {

using graph_value::Fv;
using rvt::error::Error;

namespace {

Error fail(std::string message) { return Error::invalid_input(std::move(message)); }

// The first member of that name, or null when the value is no object.
const Fv& at(const Fv& value, std::string_view name) {
    // Static because a reference to it is returned. Being no object itself, it lets nested lookups
    // run through a missing level and end in null, so callers test only the final value.
    static const Fv kNull;
    const auto* m = value.as_obj() ? value.get(name) : nullptr;
    return m ? *m : kNull;
}

bool same(const ProjectUnits& a, const ProjectUnits& b) {
    if (a.size() != b.size()) return false;
    // Both sides are stepped together, which the size check above makes possible without running
    // past the end of b. Accuracies are compared exactly, and presence first, so an accuracy on
    // one side only is a difference.
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || i->second.unit_identifier != j->second.unit_identifier ||
            i->second.symbol != j->second.symbol || i->second.accuracy.has_value() != j->second.accuracy.has_value() ||
            (i->second.accuracy && *i->second.accuracy != *j->second.accuracy))
            return false;
    }
    return true;
}

}  // namespace

// Reads one record's format map into spec-to-unit entries. Structural gaps are errors, not partial
// results, since a partly read map could pass for the whole set of units.
std::expected<UnitsOf, Error> units_of(const Fv& root, std::uint64_t element_id) {
    UnitsOf out;
    if (const auto* fam = root.as_obj() ? root.get("m_famId") : nullptr) {
        const auto id = native_json::identifier_i64(*fam);
        // A missing or unreadable m_famId leaves the default in place; only a readable id other
        // than -1 marks the record as a family's.
        out.names_family = id && *id != -1;
    }
    const auto* units = root.as_obj() ? root.get("m_units") : nullptr;
    if (!units) return std::unexpected(fail(fmt::format("UnitsElem {} has no m_units", element_id)));
    if (!units->as_obj()) return std::unexpected(fail("AUnits holds neither a format map nor an array"));
    const auto* map = units->get("m_formatOptionsMap");
    if (!map) {
        // The array form is accepted but not read: the result succeeds with units left empty,
        // which choose treats differently from an empty map.
        if (units->get("m_formatOptionsArr")) return out;
        return std::unexpected(fail("AUnits holds neither a format map nor an array"));
    }
    if (!map->as_list()) return std::unexpected(fail("m_formatOptionsMap is not a list"));
    ProjectUnits result;
    for (const auto& entry : *map->as_list()) {
        const auto* spec = at(at(entry, "first"), "m_typeId").as_str();
        if (!spec) return std::unexpected(fail("a format map entry has no spec"));
        const auto& second = at(entry, "second");
        const auto* unit = at(at(second, "m_unitTypeId"), "m_typeId").as_str();
        if (!unit) return std::unexpected(fail(fmt::format("spec {} has no display unit", *spec)));
        DisplayUnit d;
        d.unit_identifier = *unit;
        // Symbol and accuracy are optional, unlike the spec and the unit: absence leaves the field
        // unset and is no error.
        if (const auto* symbol = at(at(second, "m_symbolTypeId"), "m_typeId").as_str()) d.symbol = *symbol;
        d.accuracy = at(second, "m_accuracy").as_f64();
        // A repeated spec is refused even if both entries are equal, so no entry silently wins
        // over another.
        if (!result.emplace(*spec, std::move(d)).second)
            return std::unexpected(fail(fmt::format("spec {} is listed twice", *spec)));
    }
    out.units = std::move(result);
    return out;
}

// With two project records and one family record, the family's is ignored and the two must match.
// Without project records, a single family record is used, but several are an error because
// nothing ranks them.
std::expected<std::optional<ProjectUnits>, Error> choose(const std::vector<UnitsOf>& results) {
    if (results.empty()) return std::nullopt;
    std::vector<const UnitsOf*> project;
    for (const auto& r : results)
        if (!r.names_family) project.push_back(&r);
    if (project.empty()) {
        if (results.size() == 1) return results.front().units;
        return std::unexpected(fail(fmt::format("{} UnitsElem records, each naming a family", results.size())));
    }
    const auto& first = project.front()->units;
    for (const auto* other : project) {
        // Having no units is also a value to agree on: if the first record has none, the others
        // must have none either. The first is compared with itself too, which changes nothing.
        const bool agree = first ? other->units && same(*first, *other->units) : !other->units;
        if (!agree) return std::unexpected(fail("two UnitsElem records disagree"));
    }
    return first;
}

GraphUnits graph_units(RevitFile& file) {
    auto release = file.layout_release();
    // An unknown or unsupported release gives an empty result without an error.
    if (!release || *release < 2015 || *release > 2027) return {};
    GraphUnits out;
    std::vector<UnitsOf> results;
    // A definition pass already walked over every record of these budgets
    // holds the unit elements' results: no second walk for them.
    native_document::Options held;
    // The release range matches the one used for the walk below, so a held pass stands in for the
    // same span of files.
    held.releases = {2015, 2027};
    if (const auto pass = native_document::held_definition_pass(file, held)) {
        for (const auto& u : pass->units) {
            // An entry holding text is a record that failed during that pass. The first one
            // becomes the error, and the results gathered so far are dropped.
            if (const auto* text = std::get_if<std::string>(&u)) {
                out.error = *text;
                return out;
            }
            results.push_back(std::get<UnitsOf>(u));
        }
    } else {
        native_document::Options options;
        options.classes = {"UnitsElem"};
        options.channels = {102};
        options.releases = {2015, 2027};
        std::optional<Error> visit_error;
        auto walked = native_document::extract_graphs(file, options, [&](native_document::Record r) {
            // Once a record has failed, the rest are skipped, so the first error is the one
            // reported.
            if (visit_error || !r.graph || r.graph->objects.empty() || r.graph->objects.front().class_name != "UnitsElem")
                return;
            auto u = units_of(r.graph->objects.front().value, r.element_id);
            if (u) results.push_back(std::move(*u));
            else visit_error = std::move(u.error());
        });
        // A failure of the walk itself takes precedence over one from a record. Either way choose
        // is not reached, so units are not picked from an incomplete set.
        if (!walked) out.error = walked.error().text();
        else if (visit_error) out.error = visit_error->text();
        if (out.error) return out;
    }
    if (auto chosen = choose(results); !chosen) out.error = chosen.error().text();
    else out.units = std::move(*chosen);
    return out;
}

}  // namespace rvt::research::native_project_units
