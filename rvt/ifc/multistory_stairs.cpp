/*
 * Fills gaps between the levels of a multistory stair group with raised copies of the stair below.
 * A read step takes the groups and levels from the file; a later step plans the copies of each
 * group and appends them to the model. Planning works only on ids and elevations, while copying
 * works on entity indices. Those indices stay valid because entities are only ever appended, never
 * inserted or removed. What cannot be copied is counted under a reason, and the model is then left
 * as it was for that copy.
 */
#include "rvt/ifc/multistory_stairs.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <set>

#include "rvt/ifc/element_tags.hpp"
#include "rvt/research/native_multistory_stairs.hpp"
#include "rvt/research/partition_levels.hpp"

namespace rvt::ifc::multistory_stairs {

using entities::Aggregate;
using entities::Element;
using entities::ElementPropertySet;
using entities::EntityIndex;
using entities::IfcEntity;
using entities::PropertyValue;

namespace {

// Both limits are in feet. The first decides whether two elevations are the same; the second,
// about 3 mm, is how far a stair's height may differ from the gap it is to fill.
constexpr double kSameElevation = 0.000001;
constexpr double kSpanTolerance = 0.01;

// These texts are the keys of the skipped counts in the report, so changing one changes what the
// report shows.
constexpr std::string_view kLevelNotRead = "level_not_read";
constexpr std::string_view kSpanNotBelow = "span_not_the_height_of_the_stair_below";
constexpr std::string_view kNotWithParts = "stair_not_exported_with_parts";
constexpr std::string_view kNotMovable = "stair_part_not_movable";
constexpr std::string_view kNoStorey = "copy_level_is_no_storey";

void count(Reasons& reasons, std::string_view reason) { ++reasons[std::string(reason)]; }

struct Floor {
    std::uint64_t level = 0;
    double elevation = 0.0;
};

// Points into the group's member list, which must outlive the spans and not change while they are
// in use.
struct Span {
    const Member* member;
    double base, top;
};

// An entity the copy may move: no pieces, layers, cuts or filler sizes hang
// on its index.
bool movable(const IfcModel& model, EntityIndex i) {
    // These tables are keyed by entity index. A clone gets a new index and would lose its entry,
    // so an entity with one is refused.
    if (model.body_pieces.contains(i) || model.material_layer_usages.contains(i) || model.opening_cuts.contains(i) ||
        model.filler_sizes.contains(i))
        return false;
    // An entity can also be a piece of another one, which shows only in the lists of values, so
    // they are all searched.
    for (const auto& [whole, pieces] : model.body_pieces)
        if (std::find(pieces.begin(), pieces.end(), i) != pieces.end()) return false;
    return true;
}

std::optional<Element> moved_clone(const IfcEntity& entity, double lift, std::size_t storey, std::uint64_t stair_id) {
    const Element* e = entity.as<Element>();
    // Without a location there is nothing to lift, so the entity cannot be copied.
    if (!e || !e->location) return std::nullopt;
    Element c = *e;
    c.location->z += lift;
    c.storey = storey;
    // The suffix tells the copy from its source by name; railings keep their name unchanged.
    if (c.class_name != "IFCRAILING") c.name += ":2";
    if (c.class_name == "IFCSTAIRFLIGHT") c.predefined_type = "NOTDEFINED";
    if (c.property_set) {
        // The property holds a signed 64-bit integer, so a larger stair id is refused instead of
        // turning negative.
        if (stair_id > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        c.property_set->properties.push_back(
            {"MultistoryCopyOf", PropertyValue::Integer(static_cast<std::int64_t>(stair_id))});
    } else if (c.class_name != "IFCMEMBER") {
        // The copy records its source stair in its property set. Only an IFCMEMBER may go without
        // one; for other classes the whole copy is given up.
        return std::nullopt;
    }
    return c;
}

// Carries out one planned copy; false with the reason counted when it cannot.
void copy_one(IfcModel& model, const CarriedStairs& carried, const PlannedCopy& plan, MultistoryReport& report) {
    std::optional<std::size_t> storey;
    // Name and elevation must both agree, and the first storey that fits is taken. A level that
    // was not exported as a storey has no place for the copy.
    for (std::size_t i = 0; i < model.storeys.size() && !storey; ++i)
        if (model.storeys[i].name == plan.level_name && std::abs(model.storeys[i].elevation - plan.elevation) <= kSameElevation)
            storey = i;
    if (!storey) return count(report.skipped, kNoStorey);

    // Cannot throw for a plan made with the same carried stairs, because plan_copies picks only
    // stairs found in this map.
    const EntityIndex stair = carried.stairs.at(plan.stair_id);
    // The stair goes first and its parts follow; the aggregate built below relies on that order.
    std::vector<EntityIndex> list{stair};
    if (const auto it = carried.wholes.find(stair); it != carried.wholes.end())
        list.insert(list.end(), it->second.begin(), it->second.end());
    for (const EntityIndex i : list)
        if (i >= model.entities.size() || !movable(model, i)) return count(report.skipped, kNotMovable);

    // All clones are made before the first is appended, so a refusal halfway leaves no partial
    // stair in the model.
    std::vector<IfcEntity> clones;
    for (const EntityIndex i : list) {
        auto c = moved_clone(model.entities[i], plan.lift, *storey, plan.stair_id);
        if (!c) return count(report.skipped, kNotMovable);
        clones.push_back(IfcEntity{std::move(*c)});
    }

    // Example: with 100 entities and a stair with three parts, the stair's clone gets index 100,
    // the parts 101 to 103, the aggregate 104, and copied property sets start at 105.
    const std::size_t before = model.entities.size();
    const EntityIndex base = before;
    std::map<EntityIndex, EntityIndex> new_index;
    for (std::size_t k = 0; k < list.size(); ++k) new_index.emplace(list[k], base + k);
    const std::size_t n = clones.size();
    for (auto& c : clones) model.entities.push_back(std::move(c));
    Aggregate whole{base, {}};
    for (std::size_t k = 1; k < n; ++k) whole.parts.push_back(base + k);
    model.entities.push_back(IfcEntity{std::move(whole)});
    std::uint64_t sets = 0;
    // Stops at the old size so that the sets appended in this loop are not visited again.
    for (std::size_t i = 0; i < before; ++i) {
        const auto* ps = model.entities[i].as<ElementPropertySet>();
        if (!ps) continue;
        const auto it = new_index.find(ps->element);
        if (it == new_index.end()) continue;
        // Built as a local before the append, because push_back may move the vector's storage and
        // leave ps dangling.
        ElementPropertySet copy{ps->set, it->second};
        model.entities.push_back(IfcEntity{std::move(copy)});
        ++sets;
    }
    ++report.copies;
    report.entities += n + 1 + sets;
}

}  // namespace

std::uint64_t MultistoryReport::skipped_total() const {
    std::uint64_t total = 0;
    for (const auto& [reason, n] : skipped) total += n;
    return total;
}

CarriedStairs stairs_carried_by_parts(const std::vector<IfcEntity>& entities) {
    CarriedStairs out;
    std::vector<std::pair<EntityIndex, std::vector<EntityIndex>>> wholes;
    for (const auto& entity : entities)
        if (const auto* a = entity.as<Aggregate>()) wholes.emplace_back(a->whole, a->parts);
    // The stable sort keeps aggregates of the same whole in entity order, so the last of them wins
    // in the assignment below.
    std::stable_sort(wholes.begin(), wholes.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [whole, parts] : wholes) out.wholes.insert_or_assign(whole, std::move(parts));
    for (EntityIndex i = 0; i < entities.size(); ++i) {
        const Element* e = entities[i].as<Element>();
        if (!e || !e->tag || e->class_name != "IFCSTAIR" || !out.wholes.contains(i)) continue;
        // If two stair entities carry the same id, emplace keeps the first.
        if (const auto id = tag_number(*e->tag)) out.stairs.emplace(*id, i);
    }
    return out;
}

std::vector<PlannedCopy> plan_copies(const MultistoryGroup& group, const std::map<std::uint64_t, Level>& levels,
                                     const CarriedStairs& carried, Reasons& reasons) {
    std::vector<PlannedCopy> out;
    if (group.members.empty()) return out;
    std::vector<Span> spans;
    for (const auto& m : group.members) {
        const auto base = levels.find(m.base_level_id), top = levels.find(m.top_level_id);
        // One unread level drops the whole group, counted once, since gaps cannot be told apart
        // from missing levels.
        if (base == levels.end() || top == levels.end()) {
            count(reasons, kLevelNotRead);
            return {};
        }
        spans.push_back({&m, base->second.elevation, top->second.elevation});
    }
    std::vector<Floor> floors;
    for (const auto& s : spans) {
        floors.push_back({s.member->base_level_id, s.base});
        floors.push_back({s.member->top_level_id, s.top});
    }
    // Sorted by elevation, then by level id. The strong order is total even for NaN, which
    // std::sort needs.
    std::sort(floors.begin(), floors.end(), [](const Floor& a, const Floor& b) {
        const auto order = std::strong_order(a.elevation, b.elevation);
        return order != 0 ? order < 0 : a.level < b.level;
    });
    // A level has one elevation, so its repeats are neighbours after the sort and one pass removes
    // them.
    floors.erase(std::unique(floors.begin(), floors.end(), [](const Floor& a, const Floor& b) { return a.level == b.level; }),
                 floors.end());
    if (floors.size() < 2) return out;

    std::set<std::uint64_t> chosen;
    for (std::size_t f = 0; f + 1 < floors.size(); ++f) {
        const Floor& lower = floors[f];
        const Floor& upper = floors[f + 1];
        const double height = upper.elevation - lower.elevation;
        // Two levels at the same elevation enclose no gap. Written as a negation so that a NaN
        // height is skipped too.
        if (!(height > kSameElevation)) continue;
        const bool covered = std::any_of(spans.begin(), spans.end(), [&](const Span& s) {
            return s.base <= lower.elevation + kSameElevation && s.top >= upper.elevation - kSameElevation;
        });
        if (covered) continue;
        const Span* below = nullptr;
        bool some_without_parts = false;
        bool taken_twice = false;
        for (const auto& s : spans) {
            // The stair must end at this very level by id; one that ends at another level of equal
            // elevation does not count.
            if (s.member->top_level_id != lower.level) continue;
            if (!carried.stairs.contains(s.member->stair_id)) {
                some_without_parts = true;
                continue;
            }
            if (std::abs((s.top - s.base) - height) > kSpanTolerance) continue;
            // The first stair of fitting height settles the search, even if it was already used,
            // so a stair is copied at most once per group.
            taken_twice = chosen.contains(s.member->stair_id);
            if (!taken_twice) below = &s;
            break;
        }
        if (!below) {
            count(reasons, !taken_twice && some_without_parts ? kNotWithParts : kSpanNotBelow);
            continue;
        }
        chosen.insert(below->member->stair_id);
        const Level& level = levels.at(lower.level);
        // Example: stairs run from 0 to 10 and from 20 to 30, leaving 10 to 20 open. The lower one
        // is copied with a lift of 10 - 0 = 10 and then stands from 10 to 20.
        out.push_back({level.name, level.elevation, below->member->stair_id, lower.elevation - below->base});
    }
    return out;
}

std::optional<std::expected<MultistoryRead, rvt::error::Error>> read_multistory_stairs(RevitFile& file,
                                                                                      const IfcModel& model) {
    const auto release = file.layout_release();
    if (!release) return std::unexpected(release.error());
    if (*release != 2024) return std::nullopt;
    // Checked before the groups are read, so a model with no stair to copy costs no further
    // reading of the file.
    if (stairs_carried_by_parts(model.entities).stairs.empty()) return std::nullopt;
    auto groups = research::native_multistory_stairs::multistory_groups(file);
    if (!groups) return std::unexpected(std::move(groups.error()));
    if (groups->empty()) return std::nullopt;
    auto levels = recover_partition_levels(file, 2024);
    if (!levels) return std::unexpected(std::move(levels.error()));
    MultistoryRead read;
    for (const auto& g : *groups) {
        MultistoryGroup group;
        for (const auto& s : g.sets) group.members.push_back({s.stair_id, s.base_level_id, s.top_level_id});
        read.groups.push_back(std::move(group));
    }
    for (const auto& l : *levels) read.levels.insert_or_assign(l.element_id, Level{l.name, l.elevation});
    return read;
}

MultistoryReport copy_multistory_stairs(IfcModel& model, const MultistoryRead& read) {
    MultistoryReport report;
    report.groups = read.groups.size();
    // Taken once before any copy is appended, so copies made here never become sources themselves.
    const CarriedStairs carried = stairs_carried_by_parts(model.entities);
    for (const auto& group : read.groups)
        for (const auto& plan : plan_copies(group, read.levels, carried, report.skipped)) copy_one(model, carried, plan, report);
    return report;
}

}  // namespace rvt::ifc::multistory_stairs
