/*
 * Chooses a Level for elements that lack one and writes the choice into their fields. The resolve
 * passes weigh different evidence: the Levels a record lists, the elements it refers to, and its
 * elevation. They end in bind_record_level, whose appended Level reference makes later passes
 * treat the element as bound and lets it lend its Level to others, so the order of the passes
 * affects the result. Ambiguous evidence, such as two Levels at the chosen elevation, generally
 * leaves the element as it was. attach_level_parameters stands apart: it writes Level names rather
 * than references, from parameter objects or the record's own bytes.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/levels.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_level_parameters.hpp"
#include "rvt/research/partition_level_records.hpp"

namespace rvt::research::partition_schema_mvp::levels {

namespace {

using Kind = InstanceField::Kind;

// Passes that must not override an earlier choice test this first. Since bind_record_level appends
// a Level reference, an element bound by one pass fails the test in the next.
bool unbound(const DecodedElement& e) {
    return first_of(e.fields, field_names::levelId, Kind::Reference) == nullptr;
}

std::optional<double> last_float(const Fields& fields, std::string_view name) {
    if (const auto* f = last_of(fields, name, Kind::Float)) return f->number;
    return std::nullopt;
}

// Items of another kind are skipped, so the result can be shorter than the list.
std::vector<std::uint32_t> ref_items(const InstanceField& list) {
    std::vector<std::uint32_t> out;
    for (const auto& item : list.list)
        if (item.kind == Kind::Reference) out.push_back(item.reference_id());
    return out;
}

// (id, elevation) of every id, or none when one has no elevation; sorted
// ascending by elevation, then id.
std::optional<std::vector<std::pair<std::uint32_t, double>>> sorted_pairs(std::span<const std::uint32_t> ids,
                                                                          const LevelElevations& levels) {
    std::vector<std::pair<std::uint32_t, double>> pairs;
    for (const auto id : ids) {
        const auto it = levels.find(id);
        if (it == levels.end()) return std::nullopt;
        pairs.emplace_back(id, it->second);
    }
    // The strong order also ranks NaN, where a plain less-than would break the strict weak
    // ordering that std::sort requires. It puts -0.0 before 0.0.
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        const auto c = std::strong_order(a.second, b.second);
        if (c != 0) return c < 0;
        return a.first < b.first;
    });
    return pairs;
}

template <typename F>
void for_each_element(ListGroup lists, F&& f) {
    for (auto* list : lists)
        for (auto& e : *list) f(e);
}

// Takes the highest Level at or below z, or the lowest one when all stand above it. With Levels at
// 0, 10 and 20, z = 9.9995 gives 10 and z = -3 gives 0. The ids must not be empty, because index 0
// is read without a check; the caller passes at least three.
void bind_column_base(DecodedElement& e, std::span<const std::uint32_t> ids, double z, const LevelElevations& levels) {
    const auto pairs = sorted_pairs(ids, levels);
    if (!pairs) return;
    std::size_t chosen = 0;
    for (std::size_t k = 0; k < pairs->size(); ++k)
        if ((*pairs)[k].second <= z + kLevelTolerance) chosen = k;
    const double at = (*pairs)[chosen].second;
    // Two listed Levels at exactly the chosen elevation cannot be told apart, so the column is
    // left alone. An id listed twice counts as two.
    const auto same = std::count_if(pairs->begin(), pairs->end(), [&](const auto& p) { return p.second == at; });
    if (same >= 2) return;
    bind_record_level(e, (*pairs)[chosen].first, "partition_element_record_column_base_level");
}

// Needs exactly two Levels at different elevations. The upper one is taken when z reaches it
// within the tolerance, otherwise the lower one, even if z is below both: for 0 and 12, z = 12
// gives the upper, and 5 or -2 the lower.
void bind_two_level_base(DecodedElement& e, std::span<const std::uint32_t> ids, std::optional<double> z,
                         const LevelElevations& levels) {
    if (!z || ids.size() != 2 || !std::isfinite(*z)) return;
    const auto a = levels.find(ids[0]);
    const auto b = levels.find(ids[1]);
    if (a == levels.end() || b == levels.end() || a->second == b->second) return;
    const auto& [high, low] = a->second > b->second ? std::pair{*a, *b} : std::pair{*b, *a};
    const std::uint32_t level = high.second <= *z + kLevelTolerance ? high.first : low.first;
    bind_record_level(e, level, "partition_element_record_base_constraint");
}

// The Level just above z (within 0.25) or the one at or below it (0.5 or
// more away from the next), for elements placed by their elevation alone.
std::optional<std::uint32_t> level_by_base_elevation(const LevelElevations& levels, double z) {
    std::optional<double> above;
    // Finds the lowest elevation clearly above z. Levels within the tolerance of z do not count as
    // above, and NaN elevations are passed over.
    for (const auto& [id, e] : levels)
        if (!std::isnan(e) && e > z + kLevelTolerance && (!above || e < *above)) above = e;
    if (!above) return level_at_or_below(levels, z);
    // With Levels at 0 and 10, z = 9.8 leaves a gap of 0.2 and takes the upper, z = 9 leaves 1 and
    // takes the lower, and z = 9.6 leaves 0.4, which is too uncertain to bind.
    const double gap = *above - z;
    if (gap <= 0.25) {
        std::optional<std::uint32_t> candidate;
        for (const auto& [id, e] : levels) {
            if (e != *above) continue;
            // Two Levels at the elevation just above give no answer; the search does not fall back
            // to the one below.
            if (candidate) return std::nullopt;
            candidate = id;
        }
        return candidate;
    }
    if (gap >= 0.5) return level_at_or_below(levels, z);
    return std::nullopt;
}

bool placed_by_elevation(std::string_view cls) {
    constexpr std::string_view classes[] = {"Stair",     "Gutter",       "SlabEdge",       "WallSweep",
                                            "Hardscape", "GenericModel", "LightingFixture"};
    return std::find(std::begin(classes), std::end(classes), cls) != std::end(classes);
}

}  // namespace

std::vector<std::uint32_t> named_levels(std::span<const std::uint64_t> references, const std::set<std::uint32_t>& known) {
    std::vector<std::uint32_t> out;
    if (known.empty()) return out;
    for (const auto r : references) {
        // Dropped rather than narrowed, since cutting off the high bits could turn a large
        // reference into the id of a known Level.
        if (r > 0xFFFFFFFFull) continue;
        const auto id = static_cast<std::uint32_t>(r);
        if (known.contains(id) && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
    return out;
}

std::optional<std::uint32_t> level_at_or_below(const LevelElevations& levels, double z) {
    if (!std::isfinite(z)) return std::nullopt;
    const double threshold = z + kLevelTolerance;
    std::optional<std::pair<std::uint32_t, double>> best;
    bool tie = false;
    for (const auto& [id, e] : levels) {
        // The negated comparison also skips a NaN elevation.
        if (!(e <= threshold)) continue;
        if (!best || e > best->second) {
            best = {id, e};
            // A higher Level clears a tie found lower down. For elevations 0, 0 and 10, z = 12
            // gives the Level at 10, while z = 5 gives none because two share 0.
            tie = false;
        } else if (e == best->second) {
            tie = true;
        }
    }
    if (!best || tie) return std::nullopt;
    return best->first;
}

// Does not check whether the element already has a Level; a caller that must not add a second
// reference tests unbound first. The bound flag is changed where it exists but not added where it
// is missing.
void bind_record_level(DecodedElement& element, std::uint32_t level, std::string_view source) {
    for (auto& [name, value] : element.fields)
        if (name == field_names::level_bound) value = InstanceField::boolean(true);
    push(element.fields, field_names::levelId, element_ref(level));
    push(element.fields, field_names::levelBindSource, InstanceField::text_value(std::string(source)));
}

std::vector<std::uint32_t> element_ids_field(const Fields& fields, std::string_view name) {
    if (const auto* f = first_of(fields, name, Kind::List)) return ref_items(*f);
    return {};
}

std::set<std::uint32_t> level_element_ids(RevitFile& file, std::uint32_t release) {
    if (release < 2008 || release > 2027) return {};
    const auto table = elem_table::parse_records(file);
    if (!table) return {};
    return partition_level_records::scan_partition_level_ids(file, release, elem_table::declared_ids(*table));
}

std::optional<std::uint32_t> highest_level(std::span<const std::uint32_t> ids, const LevelElevations& levels) {
    if (ids.size() < 2 || levels.empty()) return std::nullopt;
    auto pairs = sorted_pairs(ids, levels);
    if (!pairs) return std::nullopt;
    // Turns the ascending pairs into descending order; being stable, it keeps equal elevations in
    // id order. The size check at the top guarantees the two entries compared next. Elevations 0,
    // 10 and 20 give the last, but 0, 10 and 10 give none, as does an id listed twice at the top.
    std::stable_sort(pairs->begin(), pairs->end(),
                     [](const auto& a, const auto& b) { return std::strong_order(a.second, b.second) > 0; });
    if ((*pairs)[0].second - (*pairs)[1].second > 1e-6) return (*pairs)[0].first;
    return std::nullopt;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> stair_levels_from_list(std::span<const std::uint32_t> ids,
                                                                              const LevelElevations& levels) {
    if (ids.size() < 2 || levels.empty()) return std::nullopt;
    const auto pairs = sorted_pairs(ids, levels);
    if (!pairs) return std::nullopt;
    const auto& p = *pairs;
    // Base and top are the two lowest Levels, and both must be unambiguous: 0, 10 and 20 give the
    // first two, while 0, 10 and 10 give none because the top could be either. The negated tests
    // also reject NaN.
    if (!(p[1].second - p[0].second > 1e-6)) return std::nullopt;
    if (p.size() >= 3 && !(p[2].second - p[1].second > 1e-6)) return std::nullopt;
    return std::pair{p[0].first, p[1].first};
}

// Reads the last elevation and the last constraint list of an element, where the later passes read
// the first of each name. The branches run from the special classes to the general two-Level rule,
// so a column with exactly two Levels or a foundation with a list still reaches that rule.
void resolve_base_constraint_levels(std::uint32_t release, const LevelElevations& levels, ListGroup lists) {
    if (levels.empty()) return;
    for_each_element(lists, [&](DecodedElement& e) {
        const auto z = last_float(e.fields, field_names::locationZ);
        std::vector<std::uint32_t> ids;
        if (const auto* f = last_of(e.fields, field_names::constraintLevelIds, Kind::List))
            ids = ref_items(*f);
        const std::string_view cls = e.class_name;
        if (cls == "StructuralColumn" && ids.size() > 2) {
            if (release == 2027 && z && std::isfinite(*z)) bind_column_base(e, ids, *z, levels);
        } else if (release == 2027 && cls == "StructuralFoundation" && ids.empty()) {
            if (!unbound(e) || !z) return;
            if (const auto level = level_at_or_below(levels, *z))
                bind_record_level(e, *level, "partition_element_record_footing_base_level");
        } else if (cls == "StructuralFraming") {
            if (const auto level = highest_level(ids, levels))
                bind_record_level(e, *level, "partition_element_record_reference_level");
        } else {
            bind_two_level_base(e, ids, z, levels);
        }
    });
}

void resolve_base_at_level(const LevelElevations& levels, ListGroup lists) {
    if (levels.empty()) return;
    for_each_element(lists, [&](DecodedElement& e) {
        if (!unbound(e) || (e.class_name != "Ramp" && e.class_name != "Stair")) return;
        const auto z = first_float(e.fields, field_names::locationZ);
        if (!z) return;
        std::optional<std::uint32_t> match;
        for (const auto& [id, elevation] : levels) {
            // Looks both above and below, unlike level_at_or_below: the Level must be at z itself,
            // not merely under it. A second Level within the tolerance ends the search without a
            // binding.
            if (!(std::abs(elevation - *z) <= kLevelTolerance)) continue;
            if (match) return;
            match = id;
        }
        if (match) bind_record_level(e, *match, "partition_element_record_base_at_level");
    });
}

void resolve_hosted_levels(RevitFile& file, const LevelElevations& levels, ListGroup lists) {
    if (levels.empty()) return;
    bool wanted = false;
    for_each_element(lists, [&](DecodedElement& e) {
        wanted = wanted || (unbound(e) && !element_ids_field(e.fields, field_names::referenceIds).empty());
    });
    // Spares the file scans when no unbound element names any other element.
    if (!wanted) return;
    std::optional<std::map<std::uint32_t, std::uint32_t>> objects;
    if (const auto table = elem_table::parse_records(file)) {
        std::set<std::uint32_t> level_ids;
        for (const auto& [id, elevation] : levels) level_ids.insert(id);
        objects = partition_level_records::scan_level_objects(file, elem_table::declared_ids(*table), level_ids);
    }
    resolve_hosted_levels_with(objects, levels, lists);
}

void resolve_hosted_levels_with(const std::optional<std::map<std::uint32_t, std::uint32_t>>& level_objects,
                                const LevelElevations& levels, ListGroup lists) {
    if (levels.empty() || !level_objects) return;
    // Collected before any binding in this pass, so a stair or ramp lends a railing only a Level
    // it had from earlier passes. Those without a Level are kept too, since they still count as a
    // railing's host.
    std::map<std::uint32_t, std::optional<std::uint32_t>> stairs;
    for_each_element(lists, [&](DecodedElement& e) {
        if (e.id && (e.class_name == "Ramp" || e.class_name == "Stair"))
            stairs[*e.id] = first_ref_id(e.fields, field_names::levelId);
    });
    for_each_element(lists, [&](DecodedElement& e) {
        if (!unbound(e)) return;
        const auto refs = element_ids_field(e.fields, field_names::referenceIds);
        if (refs.empty()) return;
        // Railings are decided by their hosts alone and never reach the level objects below. A
        // railing that names two stairs stays unbound even if both stand on the same Level.
        if (e.class_name == "Railing") {
            if (stairs.empty()) return;
            int found = 0;
            std::optional<std::uint32_t> level;
            for (const auto r : refs)
                if (const auto it = stairs.find(r); it != stairs.end()) {
                    ++found;
                    level = it->second;
                }
            if (found == 1 && level) bind_record_level(e, *level, "partition_element_record_host");
            return;
        }
        // The set merges references that lead to the same Level, so three of them giving one Level
        // agree, while two different Levels leave the element unbound.
        std::set<std::uint32_t> given;
        for (const auto r : refs)
            if (const auto it = level_objects->find(r); it != level_objects->end()) given.insert(it->second);
        if (given.size() != 1) return;
        const std::uint32_t level = *given.begin();
        // Plumbing fixtures take the Level without the elevation check that the other classes must
        // pass below.
        if (e.class_name == "PlumbingFixture") {
            bind_record_level(e, level, "partition_element_record_plumbing_level_object");
            return;
        }
        const auto z = first_float(e.fields, field_names::locationZ);
        // An empty result compares unequal to the Level, so a tie or an elevation below every
        // Level also prevents the binding.
        if (z && level_at_or_below(levels, *z) == level)
            bind_record_level(e, level, "partition_element_record_level_object");
    });
}

void resolve_remaining_levels(const LevelElevations& levels, ListGroup lists) {
    if (levels.empty()) return;
    // Filled before the second walk, so a Level bound there is not passed on within the same pass
    // and the outcome does not depend on the order of elements.
    std::map<std::uint32_t, std::pair<std::string, std::uint32_t>> hosts;
    for_each_element(lists, [&](DecodedElement& e) {
        if (!e.id) return;
        if (const auto level = first_ref_id(e.fields, field_names::levelId))
            hosts[*e.id] = {e.class_name, *level};
    });
    for_each_element(lists, [&](DecodedElement& e) {
        if (!unbound(e)) return;
        std::optional<std::uint32_t> host_level;
        int same_class = 0;
        for (const auto r : element_ids_field(e.fields, field_names::referenceIds)) {
            const auto it = hosts.find(r);
            if (it == hosts.end() || it->second.first != e.class_name) continue;
            ++same_class;
            host_level = it->second.second;
        }
        // Exactly one reference must lead to a bound element of the same class. With none or
        // several, the element goes on to the elevation rule if its class allows it.
        if (same_class == 1) {
            bind_record_level(e, *host_level, "partition_element_record_same_class_host");
            return;
        }
        if (!placed_by_elevation(e.class_name)) return;
        const auto z = first_float(e.fields, field_names::locationZ);
        if (!z || !std::isfinite(*z)) return;
        if (const auto level = level_by_base_elevation(levels, *z))
            bind_record_level(e, *level, "partition_element_record_base_elevation");
    });
}

void attach_level_parameters(RevitFile& file, std::uint32_t release, ListGroup lists) {
    const auto scan = partition_level_parameters::level_parameters(file, release);
    if (scan.names.empty()) return;
    std::set<std::uint32_t> known;
    for (const auto& [id, name] : scan.names) known.insert(id);
    auto text = [](const std::string& v) { return InstanceField::text_value(v); };
    for_each_element(lists, [&](DecodedElement& e) {
        for (const auto& [name, value] : e.fields)
            if (name == field_names::level_parameter) return;
        if (e.id) {
            const auto it = scan.parameters.find(*e.id);
            // Parameters holding stair names apply to stairs alone; another class falls through to
            // its own record. Once a parameter object applies, the record is not consulted, even
            // if the object gave no name.
            if (it != scan.parameters.end() && (!it->second.stair_level_names || e.class_name == "Stair")) {
                const auto& p = it->second;
                if (p.level_name) push(e.fields, field_names::level_parameter, text(*p.level_name));
                if (p.top_level_name)
                    push(e.fields, field_names::top_level_parameter, text(*p.top_level_name));
                if (p.stair_level_names)
                    push(e.fields, field_names::top_level_parameter, text(p.stair_level_names->second));
                return;
            }
        }
        const auto* stream = first_of(e.fields, field_names::source_stream, Kind::Text);
        const InstanceField* offset = nullptr;
        for (const auto& [name, value] : e.fields)
            if (name == field_names::source_offset && value.kind == Kind::Integer &&
                static_cast<std::int64_t>(value.value) >= 0) {
                offset = &value;
                break;
            }
        // The bound keeps the addition of 136 below from wrapping around to a small offset.
        if (!stream || !offset || offset->value > std::numeric_limits<std::uint64_t>::max() - 136) return;
        auto inflated = file.inflated_partition(stream->text);
        if (!inflated || !*inflated) return;
        const auto bytes = (*inflated)->data();
        const std::uint64_t at = offset->value + 136;
        const auto first = partition_element_records::decode_reference_list(bytes, at);
        if (!first) return;
        // The second list starts right after the first, which takes 4 bytes plus 8 per reference.
        // For an offset of 1000 the first is at 1136, and with 3 references the second is at 1164.
        // If the second does not decode, it counts as empty.
        const auto second =
            partition_element_records::decode_reference_list(bytes, at + 4 + 8ull * first->size()).value_or(std::vector<std::uint64_t>{});
        // The second list has priority; the first is used only when the second names no known
        // Level. Known ids are the keys of the name map, so the lookups by id below cannot throw.
        auto list = named_levels(second, known);
        if (list.empty()) list = named_levels(*first, known);
        if (list.size() >= 2 && e.class_name == "Stair") {
            // A stair gets both names or neither: when its two lowest Levels cannot be separated,
            // nothing is written.
            if (const auto pair = stair_levels_from_list(list, scan.elevations)) {
                push(e.fields, field_names::level_parameter, text(scan.names.at(pair->first)));
                push(e.fields, field_names::top_level_parameter, text(scan.names.at(pair->second)));
                push(e.fields, field_names::level_parameter_from_list, InstanceField::boolean(true));
            }
        } else if (list.size() >= 2) {
            // Other classes with several Levels get the highest one under a field of its own, not
            // as a base Level.
            if (const auto high = highest_level(list, scan.elevations))
                push(e.fields, field_names::reference_level_from_list, text(scan.names.at(*high)));
        } else if (list.size() == 1) {
            push(e.fields, field_names::level_parameter, text(scan.names.at(list.front())));
            push(e.fields, field_names::level_parameter_from_list, InstanceField::boolean(true));
        }
    });
}

}  // namespace rvt::research::partition_schema_mvp::levels
