/*
 * Appends serial numbers, phase names, standard property values and fire ratings to decoded
 * elements as fields. Apart from phases, which are found element by element through record
 * references, each step gathers the ids it wants, reads their values in one go and walks the
 * groups again to push them. attach_named_parameters works from a table passed by its caller,
 * while names_a_property uses the one handed over through provide_standard_table and keeps its
 * answers behind a mutex. When a definition is missing or a read fails, the step ends and the
 * elements stay as they were.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/parameter_fields.hpp"

#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "rvt/research/partition_parameters.hpp"
#include "rvt/research/partition_phases.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/handed_down.hpp"

namespace rvt::research::partition_schema_mvp::parameters {

namespace {

namespace pp = partition_parameters;

constexpr std::string_view kNamedPrefix = field_names::named_parameter_prefix;
// Used both to test for an existing rating and to write a new one, so the two cannot drift apart.
constexpr std::string_view kFireRating = "m_type_parameter:Fire Rating";

template <typename F>
void each(Groups groups, F&& f) {
    for (auto* group : groups)
        for (auto& e : *group) f(e);
}

std::set<std::uint32_t> element_ids(Groups groups) {
    std::set<std::uint32_t> ids;
    each(groups, [&](const DecodedElement& e) {
        if (e.id) ids.insert(*e.id);
    });
    return ids;
}

// One property to look for. The label has the form set.property and becomes the end of the field
// name; several entries can share one definition.
struct Entry {
    std::string label;
    std::int64_t definition = 0;
    std::uint8_t kind = 0;
};

// Kinds 1 to 3 are read as text, 6 and above as numbers, and the rest, 0, 4 and 5, as integers.
// This must stay in step with converted, which accepts integer values for just those three kinds.
pp::EntryKind category_of(std::uint8_t kind) {
    if (kind >= 1 && kind <= 3) return pp::EntryKind::Text;
    if (kind >= 6) return pp::EntryKind::Number;
    return pp::EntryKind::Integer;
}

// The stored value as the field of its property's kind, or nothing when it
// does not fit.
std::optional<InstanceField> converted(const pp::EntryValue& value, std::uint8_t kind) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        // Text is taken whatever the kind, but an empty string counts as no value.
        if (text->empty()) return std::nullopt;
        return InstanceField::text_value(*text);
    }
    if (const auto* v = std::get_if<std::uint32_t>(&value)) {
        if (kind == 0) {
            // A boolean is stored as 0 or 1; anything else is dropped rather than read as true.
            if (*v > 1) return std::nullopt;
            return InstanceField::boolean(*v == 1);
        }
        if (kind == 4 || kind == 5) {
            // Values above the signed 32-bit maximum are dropped, so the field cannot turn
            // negative.
            if (*v > 0x7FFFFFFFu) return std::nullopt;
            return InstanceField::integer(*v, 4, false);
        }
        return std::nullopt;
    }
    const double f = std::get<double>(value);
    // Kind 7 must be above zero, so a stored 0 is dropped here although other number kinds keep
    // it. NaN fails this test too.
    if (kind == 7 && !(f > 0)) return std::nullopt;
    // Zero has to be handled before the next test, since it is not a normal number. This also
    // turns negative zero into plain zero.
    if (f == 0) return float8(0.0);
    // Drops infinities, NaN and subnormal values.
    if (!std::isnormal(f)) return std::nullopt;
    return float8(f);
}

}  // namespace

void attach_serial_numbers(RevitFile& file, std::uint32_t release, Groups groups) {
    const auto definitions = pp::find_parameter_definitions(file, release);
    const auto it = definitions.find("Serial Number");
    if (it == definitions.end()) return;
    const std::int64_t definition = it->second;
    const auto ids = element_ids(groups);
    if (ids.empty()) return;
    auto entries = pp::scan_parameter_entries(file, release, ids, {{definition, pp::EntryKind::Text}});
    const auto found = entries.find(definition);
    if (found == entries.end()) return;
    each(groups, [&](DecodedElement& e) {
        if (!e.id) return;
        const auto v = found->second.find(*e.id);
        if (v == found->second.end()) return;
        // A value that came back as anything but text is left out.
        if (const auto* text = std::get_if<std::string>(&v->second))
            push(e.fields, field_names::serial_number, InstanceField::text_value(*text));
    });
}

// An element gets a phase name only if its record references point to exactly one known phase.
// References to other things are ignored.
void attach_phases_created(RevitFile& file, Groups groups) {
    const auto phases = partition_phases::phase_names(file);
    if (phases.empty()) return;
    each(groups, [&](DecodedElement& e) {
        const auto references = record_references(file, e.fields);
        if (!references) return;
        std::set<std::uint32_t> named;
        // The size test comes first, because the cast could turn a larger id into that of a phase.
        // Being a set, named counts repeated references once: with phases 12 and 40, references
        // 40, 40 and 99 leave just 40, while 12 and 40 together give no name.
        for (const auto r : references->first)
            if (r <= 0xFFFFFFFFull && phases.contains(static_cast<std::uint32_t>(r))) named.insert(static_cast<std::uint32_t>(r));
        if (named.size() == 1)
            push(e.fields, field_names::phase_created, InstanceField::text_value(phases.at(*named.begin())));
    });
}

namespace {

// A static inside the function is constructed on first use, so the table can be provided during
// start-up without regard to initialisation order.
HandedDown<StandardTable>& table_slot() {
    static HandedDown<StandardTable> slot;
    return slot;
}

}  // namespace

void provide_standard_table(StandardTable table) { table_slot().provide(std::move(table)); }

std::shared_ptr<const StandardTable> standard_table() { return table_slot().get(); }

namespace {

// A bare name is tried against every set of the table. The set names are
// listed once per table handed down rather than once per name, and each
// answer is kept with that table (a bounded number of them: a process that
// converts many files asks about many names) and dropped with it.
constexpr std::size_t kKeptAnswers = 4096;

// The mutex guards all the other members, and the answers hold only for the table stored beside
// them. The transparent comparison lets a string_view be looked up without building a string.
struct PropertyNameAnswers {
    std::mutex mutex;
    std::shared_ptr<const StandardTable> table;
    std::vector<std::string> sets;
    std::map<std::string, bool, std::less<>> answers;
};

bool table_names_a_property(const StandardTable& table, std::span<const std::string> sets, std::string_view name) {
    // The name is split at its first dot, so A.B.C asks set A for the property B.C.
    if (const auto dot = name.find('.'); dot != std::string_view::npos)
        return table.property_kind(name.substr(0, dot), name.substr(dot + 1)).has_value();
    // When the table offers this direct lookup it decides alone, and the sets are not searched.
    if (table.typed_in_any_set) return table.typed_in_any_set(name);
    for (const auto& set : sets)
        if (table.property_kind(set, name)) return true;
    return false;
}

}  // namespace

bool names_a_property(std::string_view name) {
    // These names are accepted even when no table has been provided.
    if (name == "IsExternal" || name.ends_with(".IsExternal")) return true;
    auto table = standard_table();
    if (!table || !table->property_kind || !table->set_names) return false;
    static PropertyNameAnswers memo;
    const std::lock_guard lock(memo.mutex);
    // A new table or a full memo drops all answers. Holding the old table keeps its address from
    // being reused, so comparing pointers is enough to notice a change. With 4096 answers kept,
    // the next call clears them, even for a name already known.
    if (memo.table != table || memo.answers.size() >= kKeptAnswers) {
        memo.answers.clear();
        memo.sets = table->set_names();
        // The local pointer is empty after this move, so the code below must go through
        // memo.table.
        memo.table = std::move(table);
    }
    if (const auto it = memo.answers.find(name); it != memo.answers.end()) return it->second;
    const bool named = table_names_a_property(*memo.table, memo.sets, name);
    memo.answers.emplace(name, named);
    return named;
}

// Matches the bare name only, whereas names_a_property also accepts it with a set name in front.
bool takes_type_value(std::string_view name) { return name == "IsExternal"; }

// Entries from dotted definitions are listed before those from bare names. As a field already
// present is not written again, a value stored under the full set.property name wins over one from
// a bare name.
void attach_named_parameters(RevitFile& file, std::uint32_t release, Groups groups, const StandardTable& table) {
    if (!table.property_kind || !table.set_names) return;
    const auto definitions = pp::find_parameter_definitions(file, release);
    if (definitions.empty()) return;

    std::vector<Entry> entries;
    for (const auto& [name, id] : definitions) {
        const auto dot = name.find('.');
        if (dot == std::string::npos) continue;
        const std::string_view property = std::string_view(name).substr(dot + 1);
        if (property == "IsExternal") continue;
        if (const auto kind = table.property_kind(std::string_view(name).substr(0, dot), property))
            entries.push_back({name, id, *kind});
    }
    std::vector<std::string> sets;
    for (const auto& [name, id] : definitions) {
        if (name.find('.') != std::string::npos || name == "IsExternal") continue;
        // The set names are fetched when the first bare name turns up, and not at all if there is
        // none.
        if (sets.empty()) sets = table.set_names();
        // A bare name becomes one entry for each set that has the property: if sets A and B both
        // know Width, the entries are A.Width and B.Width with the same definition.
        for (const auto& set : sets)
            if (const auto kind = table.property_kind(set, name)) entries.push_back({set + "." + name, id, *kind});
    }
    std::erase_if(entries, [](const Entry& e) { return e.label == "Pset_DoorWindowGlazingType.IsWired"; });
    if (entries.empty()) return;

    std::vector<std::pair<std::int64_t, pp::EntryKind>> wanted;
    std::set<std::int64_t> seen;
    // Each definition is scanned once, in the category of the first entry that names it.
    for (const auto& e : entries)
        if (seen.insert(e.definition).second) wanted.emplace_back(e.definition, category_of(e.kind));
    const auto ids = element_ids(groups);
    if (ids.empty()) return;
    const auto values = pp::scan_parameter_entries(file, release, ids, wanted);

    each(groups, [&](DecodedElement& element) {
        if (!element.id) return;
        for (const auto& entry : entries) {
            const auto by_definition = values.find(entry.definition);
            if (by_definition == values.end()) continue;
            const auto value = by_definition->second.find(*element.id);
            if (value == by_definition->second.end()) continue;
            std::string field = std::string(kNamedPrefix) + entry.label;
            // Keeps values that were on the element before, as well as those from earlier entries.
            if (has_field(element.fields, field)) continue;
            if (auto converted_value = converted(value->second, entry.kind))
                push(element.fields, field, std::move(*converted_value));
        }
    });
}

// Fills in ratings only for elements that have none yet. The reader is called once with all their
// ids, and not at all when there are none.
void attach_saved_fire_ratings(std::uint32_t release, Groups groups, const SavedValuesRead& read) {
    if (release < 2024 || release > 2027) return;
    std::set<std::uint64_t> wanted;
    each(groups, [&](const DecodedElement& e) {
        if (e.id && !has_field(e.fields, kFireRating)) wanted.insert(*e.id);
    });
    if (wanted.empty()) return;
    const auto values = read(wanted);
    if (!values) return;
    each(groups, [&](DecodedElement& e) {
        // Passes over elements whose ids the first walk did not collect.
        if (!e.id || !wanted.contains(*e.id)) return;
        const auto found = values->by_element.find(*e.id);
        if (found == values->by_element.end()) return;
        for (const auto& p : found->second) {
            const auto* text = p.name == "Fire Rating" ? p.value.as_str() : nullptr;
            // An empty or non-text value does not end the search; the first usable one does.
            if (!text || text->empty()) continue;
            push(e.fields, kFireRating, InstanceField::text_value(*text));
            return;
        }
    });
}

// Runs the step above with the file's own reader, narrowed to the one property name.
void attach_saved_fire_ratings(RevitFile& file, std::uint32_t release, Groups groups) {
    const auto fire_rating = [](std::string_view name) { return name == "Fire Rating"; };
    attach_saved_fire_ratings(release, groups, [&](const std::set<std::uint64_t>& ids) {
        return native_element_parameters::read_property_values(file, ids, fire_rating, fire_rating);
    });
}

}  // namespace rvt::research::partition_schema_mvp::parameters
