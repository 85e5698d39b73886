#include "plotwerk/names_apart.hpp"

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/table_key.hpp"
#include "support/text.hpp"

namespace plotwerk {

void find_table_names_apart(std::span<const NamedRecord> records,
                            const std::function<WrittenName(std::string_view)>& written_form, const NameField& field,
                            NamesApart& out) {
    std::vector<std::string> written(records.size());
    std::vector<NameApart::Why> why(records.size());
    std::vector<bool> changed(records.size());
    bool any = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        WrittenName w = written_form(records[i].name);
        written[i] = std::move(w.name);
        why[i] = w.why;
        changed[i] = written[i] != records[i].name;
        any = any || changed[i];
    }
    if (!any) return;
    // Each written name (its table key) and the record that holds it.
    absl::flat_hash_map<std::string, std::size_t> holders;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!changed[i]) holders.try_emplace(table_key(written[i]), i);
    // For each written name given apart (its table key, as its holders are
    // keyed, so that names differing only by case count on from one
    // another), the counter after the last one it took: the counters before
    // it are all held, so many records of one name cost a try each, not a
    // try for each one before them.
    absl::flat_hash_map<std::string, std::uint64_t> next_counter;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!changed[i]) continue;
        const auto [at, free] = holders.try_emplace(table_key(written[i]), i);
        if (free) continue;
        const std::size_t holder = at->second;
        // The counter goes after as much of the written name as leaves it
        // room in the field.
        std::string candidate;
        std::string suffix;
        std::size_t base = 0;
        std::uint64_t& counter = next_counter.try_emplace(table_key(written[i]), 1).first->second;
        for (;; ++counter) {
            suffix = fmt::format("{}", counter);
            base = field.prefix(written[i], field.limit - suffix.size());
            candidate = written[i].substr(0, base) + suffix;
            if (holders.try_emplace(table_key(candidate), i).second) break;
        }
        ++counter;
        NameApart& n = out[records[i].handle];
        n.why = why[i];
        n.written = std::move(candidate);
        n.counter = std::move(suffix);
        n.same_as = records[holder].handle;
        n.taken = written[holder];
        n.characters = support::text::count_code_points(records[i].name);
        n.kept = support::text::count_code_points(std::string_view(written[i]).substr(0, base));
        n.data_moved = n.why == NameApart::Why::Cleaned &&
                       table_key(trim_white_space(records[i].name)) == table_key(trim_white_space(written[holder]));
    }
}

}  // namespace plotwerk
