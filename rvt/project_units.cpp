/*
 * Scans a flat list of strings for unit maps and accepts them only when all the maps found agree.
 */
#include "rvt/project_units.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace rvt {

namespace {

bool is_spec_text(std::string_view t) { return t.starts_with("autodesk.spec."); }
bool is_unit_text(std::string_view t) { return t.starts_with("autodesk.unit.unit:"); }

// Equal sizes plus each spec of one map found in the other make the maps equal. Only unit
// identifiers are compared.
bool same_units(const ProjectUnits& a, const ProjectUnits& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [spec, unit] : a) {
        const auto it = b.find(spec);
        if (it == b.end() || it->second.unit_identifier != unit.unit_identifier) return false;
    }
    return true;
}

}  // namespace

ProjectUnitsRead project_units_from_strings(std::span<const std::string_view> texts,
                                            const std::optional<std::string>& graph_error) {
    std::vector<ProjectUnits> maps;
    std::vector<std::pair<std::string_view, std::string_view>> run;
    auto close = [&] {
        // A run of one pair is dropped, so it can neither supply the units nor cause a
        // disagreement.
        if (run.size() >= 2) {
            ProjectUnits units;
            for (const auto& [spec, unit] : run) units[std::string(spec)] = DisplayUnit{std::string(unit), {}, std::nullopt};
            maps.push_back(std::move(units));
        }
        run.clear();
    };
    std::size_t i = 0;
    // Written as i + 1 because size() - 1 would wrap on an empty list.
    while (i + 1 < texts.size()) {
        if (!is_spec_text(texts[i]) || !is_unit_text(texts[i + 1])) {
            close();
            ++i;
            continue;
        }
        // A spec that does not rise starts the next map: specs a, c, b, d give {a, c} and {b, d}.
        if (!run.empty() && !(run.back().first < texts[i])) close();
        run.emplace_back(texts[i], texts[i + 1]);
        i += 2;
        if (i >= texts.size() || !is_spec_text(texts[i])) close();
    }
    close();

    if (maps.empty()) return {ProjectUnitsRead::NoneDeclared{}};
    // With a single map the range is empty and the test holds.
    if (std::all_of(maps.begin() + 1, maps.end(), [&](const ProjectUnits& m) { return same_units(maps.front(), m); }))
        return {std::move(maps.front())};
    const std::string first = graph_error ? "its UnitsElem did not read (" + *graph_error + ")"
                                          : std::string("its UnitsElem holds no spec names");
    return {ProjectUnitsRead::Failed{first + ", and the partition's " + std::to_string(maps.size()) +
                                     " unit maps disagree"}};
}

}  // namespace rvt
