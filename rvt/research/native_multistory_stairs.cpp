/*
 * Forms the repetitions of each multistory stair from a single walk over the document's stair
 * records. The walk's callback only fills a Gathered value, because a multistory record may name a
 * stair whose own record has not been visited yet. Once the walk has ended, groups_of joins the
 * two maps by stair id. That join relies on the pairs having been sorted in the callback, since it
 * forms runs from neighbours only.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/native_multistory_stairs.hpp"

#include <algorithm>

#include "rvt/research/native_document.hpp"
#include "rvt/research/native_walk_notes.hpp"

namespace rvt::research::native_multistory_stairs {

using graph_value::Fv;

namespace {

// Repetitions are written as runs of 14 members.
constexpr std::int64_t kMembersPerSet = 14;

const Fv* member_of(const Fv& value, std::string_view name) { return value.as_obj() ? value.get(name) : nullptr; }

// A graph value holds an integer either as signed or as unsigned, so both are tried. An unsigned
// value above INT64_MAX gives none instead of wrapping to a negative index.
std::optional<std::int64_t> integer_of(const Fv* v) {
    if (!v) return std::nullopt;
    if (const auto* i = v->as_i64()) return *i;
    if (const auto* u = v->as_u64(); u && *u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(*u);
    return std::nullopt;
}

// Rounds toward negative infinity where plain division rounds toward zero. With b = 14, a = -1
// gives q = 0 and a remainder of -1, so the result is -1; indices -14 to -1 thus form group -1 and
// do not mix with 0 to 13. b must not be zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::optional<std::uint64_t> id_of(const Fv& value) {
    const Fv* inner = member_of(value, field_names::id);
    if (!inner || !inner->as_obj()) return std::nullopt;
    const Fv* id = inner->get("m_id");
    // The 64-bit member is consulted only when "m_id" is absent; an "m_id" of zero ends in none
    // without trying it.
    if (!id) id = inner->get("m_id64");
    if (!id) return std::nullopt;
    if (const auto* u = id->as_u64(); u && *u != 0) return *u;
    if (const auto* i = id->as_i64(); i && *i > 0) return static_cast<std::uint64_t>(*i);
    return std::nullopt;
}

std::vector<MultistoryGroup> groups_of(const Gathered& gathered) {
    std::vector<MultistoryGroup> out;
    for (const auto& [record, entry] : gathered.records) {
        MultistoryGroup g{record, entry.first, {}};
        // The pairs are sorted by index, so each group's members are
        // consecutive and the groups ascend.
        const auto& pairs = entry.second;
        for (std::size_t i = 0; i < pairs.size();) {
            const std::int64_t group = floor_div(pairs[i].first, kMembersPerSet);
            std::size_t end = i;
            std::optional<StairSet> set;
            // Counts the members of this run that are known stairs; other members are passed over.
            // With stairs A at index 0 and B at 14, and a non-stair at 3, groups 0 and 1 each have
            // one carrier.
            std::size_t carriers = 0;
            for (; end < pairs.size() && floor_div(pairs[end].first, kMembersPerSet) == group; ++end) {
                const auto levels = gathered.stair_levels.find(pairs[end].second);
                if (levels == gathered.stair_levels.end()) continue;
                ++carriers;
                set = StairSet{group, pairs[end].second, levels->second.first, levels->second.second};
            }
            // With no carrier or with several, no single stair stands for the repetition, so the
            // run is left out.
            if (carriers == 1) g.sets.push_back(*set);
            // The pair at i belongs to its own group, so end is at least i + 1 and the loop
            // advances.
            i = end;
        }
        // A record without any usable repetition is still reported, with its standard stair and no
        // sets.
        out.push_back(std::move(g));
    }
    return out;
}

std::expected<std::vector<MultistoryGroup>, rvt::error::Error> multistory_groups(RevitFile& file) {
    native_document::Options options;
    options.classes = {"MultistoryStairs", "StairsElement"};
    options.graph_classes = options.classes;
    options.channels = {102};
    options.releases = {2015, 2027};
    options.remember_index = true;
    Gathered gathered;
    auto walked = native_document::extract_graphs(file, options, [&](native_document::Record r) {
        if (!r.class_name || !r.graph) return;
        const auto& objects = r.graph->objects;
        if (*r.class_name == "StairsElement") {
            if (objects.empty() || !objects.front().value.as_obj()) return;
            const Fv& root = objects.front().value;
            const Fv* base = root.get("m_baseLevelId");
            const Fv* top = root.get("m_topLevelId");
            const auto b = base ? id_of(*base) : std::nullopt;
            const auto t = top ? id_of(*top) : std::nullopt;
            // A stair missing either level is not stored, so groups_of will not count it as a
            // carrier.
            if (b && t) gathered.stair_levels.insert_or_assign(r.element_id, std::pair{*b, *t});
            return;
        }
        if (*r.class_name != "MultistoryStairs") return;
        std::optional<std::uint64_t> standard;
        std::vector<std::pair<std::int64_t, std::uint64_t>> pairs;
        for (const auto& o : objects) {
            if (o.class_name == "MultistoryStairs") {
                const Fv* s = member_of(o.value, "m_standardStairsId");
                standard = s ? id_of(*s) : std::nullopt;
            } else if (o.class_name == "ElementIdIndexPairSet" && o.value.as_obj()) {
                const Fv* data = o.value.get("m_data");
                const auto* list = data ? data->as_list() : nullptr;
                if (!list) continue;
                for (const auto& item : *list) {
                    if (!item.as_obj()) continue;
                    const auto index = integer_of(item.get("m_index"));
                    const Fv* element = item.get("m_elementId");
                    const auto id = element ? id_of(*element) : std::nullopt;
                    if (index && id) pairs.emplace_back(*index, *id);
                }
            }
        }
        // Orders by index, then by id, which makes the members of one repetition neighbours as
        // groups_of requires.
        std::sort(pairs.begin(), pairs.end());
        gathered.records.insert_or_assign(r.element_id, std::pair{standard, std::move(pairs)});
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return groups_of(gathered);
}

}  // namespace rvt::research::native_multistory_stairs
