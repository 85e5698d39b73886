/*
 * Adapts the element parameter and element type readers to the 32-bit ids and small records used
 * by the callers here. Ids are widened on the way in and narrowed on the way out, and a reader's
 * error is passed on with no partial result.
 */
#include "rvt/research/native_parameter_values.hpp"

#include "rvt/research/native_element_parameters.hpp"
#include "rvt/research/native_element_types.hpp"

namespace rvt::research::native_parameter_values {

std::expected<std::map<std::uint32_t, std::vector<ParameterRecord>>, rvt::error::Error> read_selected(
    RevitFile& file, const std::set<std::uint32_t>& ids, NameFilter filter, int first_selector, int second_selector) {
    namespace nep = native_element_parameters;
    // Has to come before the cast to TypeScope below, which would take any integer.
    if (first_selector < 0 || first_selector > 2)
        return std::unexpected(rvt::error::Error::invalid_input("unknown parameter type scope"));
    const std::set<std::uint64_t> selection(ids.begin(), ids.end());
    nep::NameFilter names;
    if (filter) names = filter;
    auto read = nep::read_selected(file, selection, names, static_cast<nep::TypeScope>(first_selector), second_selector != 0);
    if (!read) return std::unexpected(read.error());
    std::map<std::uint32_t, std::vector<ParameterRecord>> out;
    for (const auto& [id, values] : read->by_element) {
        // Creates the element's entry before filtering, so an element whose values are all
        // rejected still appears, with an empty list.
        auto& records = out[static_cast<std::uint32_t>(id)];
        for (const auto& v : values) {
            // With a filter set, a value without a name is dropped too.
            if (names && !(v.name && names(*v.name))) continue;
            ParameterRecord r;
            r.name = v.name;
            if (const auto* b = v.value.as_bool()) r.boolean = *b;
            records.push_back(std::move(r));
        }
    }
    return out;
}

std::expected<std::map<std::uint32_t, std::string>, rvt::error::Error> system_type_names(
    RevitFile& file, const std::map<std::uint32_t, std::string>& categories) {
    native_element_types::Wanted wanted(categories.begin(), categories.end());
    auto named = native_element_types::system_type_names(file, wanted);
    if (!named) return std::unexpected(std::move(named.error()));
    std::map<std::uint32_t, std::string> out;
    for (auto& [id, type] : *named) out.emplace(static_cast<std::uint32_t>(id), std::move(type.second));
    return out;
}

}  // namespace rvt::research::native_parameter_values
