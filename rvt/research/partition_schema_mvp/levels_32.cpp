/*
 * Gives decoded elements the names of the Levels they belong to, using two walks over the file's
 * native records. attach_levels_32 gathers the element ids, asks the first walk for each element's
 * associated Level, then asks the second for the Level slots of a smaller set: walls, and elements
 * whose associated id is zero or negative. Both walks arrive as callables in LevelWalks, and
 * record_level_walks builds them from one record walk. An id that names no Level in the given list
 * is never written. If the first walk fails the elements stay untouched.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/levels_32.hpp"

#include <array>
#include <limits>

#include "rvt/research/native_json.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"

namespace rvt::research::partition_schema_mvp::levels {

namespace {

using Kind = InstanceField::Kind;
using Names = LevelNames;
using native_graph_reads::GraphObject;
using native_graph_reads::Record;
using native_graph_reads::RecordWalk;

// The walks' release range.
constexpr std::pair<std::uint32_t, std::uint32_t> kReleases{2015, 2027};

template <typename F>
void each(std::span<std::vector<DecodedElement>* const> lists, F&& f) {
    for (auto* list : lists)
        for (auto& e : *list) f(e);
}

// Appends the Level's name unless the element already has that text under
// that name; nothing for a Level without a name.
void write_level(DecodedElement& e, std::string_view field, std::uint32_t level, const Names& names) {
    const auto name = names.find(level);
    if (name == names.end()) return;
    // The text is compared as well as the field name, so a different Level already written under
    // this field stays and the new one is added beside it.
    for (const auto& [n, v] : e.fields)
        if (n == field && v.kind == Kind::Text && v.text == name->second) return;
    push(e.fields, field, InstanceField::text_value(name->second));
}

// Record ids are 64 bits wide while the result maps are keyed by 32. A wider id gives none rather
// than being cut down to the key of another element.
std::optional<std::uint32_t> id32(std::uint64_t id) {
    if (id > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(id);
}

// A later copy that differs makes the entry none for good.
template <typename T>
void agree(std::map<std::uint32_t, std::optional<T>>& into, std::uint32_t id, const T& value) {
    // try_emplace leaves an existing entry alone. After copies 5 and 7 the entry is empty, and a
    // third copy of 5 keeps it so, because an emptied entry still counts as present.
    const auto [it, fresh] = into.try_emplace(id, value);
    if (!fresh && it->second && *it->second != value) it->second.reset();
}

// The known Level that a member's element id names.
std::optional<std::uint32_t> known_level(const GraphObject& object, std::string_view member, const Names& names) {
    const auto* value = native_graph_reads::member(object, member);
    const auto id = value ? native_json::identifier_i64(*value) : std::nullopt;
    // The range test has to come before the cast: -1 would otherwise wrap to 4294967295 and be
    // looked up as an ordinary id.
    if (!id || *id < 0 || *id > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    const auto level = static_cast<std::uint32_t>(*id);
    if (!names.contains(level)) return std::nullopt;
    return level;
}

// The order of members is a preference. A member that is absent or names an unknown Level falls
// through to the next one.
std::optional<std::uint32_t> first_known_level(const GraphObject& object, std::initializer_list<std::string_view> members,
                                               const Names& names) {
    for (const auto member : members)
        if (const auto level = known_level(object, member, names)) return level;
    return std::nullopt;
}

// The slots of one record's graph.
LevelSlots slots_of(std::span<const GraphObject> objects, const Names& names) {
    LevelSlots s;
    // front() needs at least one object; the slots walk below skips empty graphs before it calls
    // this. Base, top, schedule and start are read from the first object alone.
    if (const auto& first = objects.front(); first.value.as_obj()) {
        s.base = first_known_level(first, {"m_baseLevelId", "m_bottomId"}, names);
        s.top = first_known_level(first, {"m_upToLevelId", "m_topLevelId", "m_topId"}, names);
        s.schedule = known_level(first, "m_scheduleOnlyLevelId", names);
        s.start = known_level(first, "m_idLevelStart", names);
    }
    const GraphObject* driver = nullptr;
    std::size_t drivers = 0;
    for (const auto& o : objects)
        if (o.class_name == "FamInstCurveDriver") {
            ++drivers;
            driver = &o;
        }
    // With two or more drivers nothing tells which reference applies, so the slot stays empty.
    if (drivers == 1 && driver->value.as_obj()) s.reference = known_level(*driver, "m_refLevelId", names);
    return s;
}

}  // namespace

// Each lambda captures walk by copy, so neither refers to the parameter after the return.
LevelWalks record_level_walks(RecordWalk walk) {
    return LevelWalks{
        .associated = [walk](RevitFile& file, const std::set<std::uint64_t>& ids)
            -> std::expected<AssociatedLevels, rvt::error::Error> {
            auto options = native_graph_reads::walk_options(ids, kReleases);
            options.graph_classes.emplace();  // element bases only
            AssociatedLevels out;
            auto walked = walk(file, options, [&](Record r) {
                const auto id = id32(r.element_id);
                // A record without a base adds nothing, so its element is absent from the map,
                // which differs from an entry emptied by disagreeing copies.
                if (id && r.base) agree(out, *id, r.base->identity_values[native_element::Level]);
            });
            if (!walked) return std::unexpected(std::move(walked.error()));
            return out;
        },
        .slots = [walk](RevitFile& file, const std::set<std::uint64_t>& ids,
                        const Names& names) -> std::expected<SlotsById, rvt::error::Error> {
            auto options = native_graph_reads::walk_options(ids, kReleases);
            options.selection = [](std::string_view class_name) {
                const auto fields = level_read_fields(class_name);
                return std::optional(std::vector<std::string>(fields.begin(), fields.end()));
            };
            SlotsById out;
            auto walked = walk(file, options, [&](Record r) {
                const auto id = id32(r.element_id);
                // Copies agree only when all slots are equal; one differing slot voids the whole
                // entry, not just that slot.
                if (id && r.graph && !r.graph->objects.empty()) agree(out, *id, slots_of(r.graph->objects, names));
            });
            if (!walked) return std::unexpected(std::move(walked.error()));
            return out;
        },
    };
}

// The spans point at static arrays and stay valid after the call. A class not listed here gets the
// id member alone.
std::span<const std::string_view> level_read_fields(std::string_view class_name) {
    static constexpr std::array<std::string_view, 2> roof{field_names::id, "m_baseLevelId"};
    static constexpr std::array<std::string_view, 2> wall{field_names::id, "m_upToLevelId"};
    static constexpr std::array<std::string_view, 3> stairs{field_names::id, "m_bottomId", "m_topId"};
    static constexpr std::array<std::string_view, 2> curve{field_names::id, "m_idLevelStart"};
    static constexpr std::array<std::string_view, 3> stairs_element{field_names::id, "m_baseLevelId",
                                                                    "m_topLevelId"};
    static constexpr std::array<std::string_view, 3> instance{field_names::id, "m_scheduleOnlyLevelId",
                                                              "m_refLevelId"};
    static constexpr std::array<std::string_view, 1> other{field_names::id};
    if (class_name == "Roof") return roof;
    if (class_name == "SWall" || class_name == "ArcWall") return wall;
    if (class_name == "Stairs") return stairs;
    if (class_name == "RbsDuctCurve" || class_name == "RbsPipeCurve") return curve;
    if (class_name == "StairsElement") return stairs_element;
    if (class_name == "FamilyInstance") return instance;
    return other;
}

void attach_levels_32(RevitFile& file, std::span<const PartitionLevel> levels,
                      std::span<std::vector<DecodedElement>* const> lists, const LevelWalks& walks) {
    std::set<std::uint64_t> all;
    each(lists, [&](DecodedElement& e) {
        if (e.id) all.insert(*e.id);
    });
    if (all.empty()) return;
    Names names;
    for (const auto& l : levels) names[l.element_id] = l.name;
    if (names.empty()) return;
    const auto associated = walks.associated(file, all);
    if (!associated) return;

    std::set<std::uint64_t> second;
    // The second walk covers only what the first leaves open. An element that is missing from the
    // first result, or whose copies disagree, is not added unless it is a Wall.
    each(lists, [&](DecodedElement& e) {
        if (!e.id) return;
        const auto it = associated->find(*e.id);
        const bool not_above_zero = it != associated->end() && it->second && *it->second <= 0;
        if (e.class_name == "Wall" || not_above_zero) second.insert(*e.id);
    });
    std::map<std::uint32_t, std::optional<LevelSlots>> slots;
    // A failed slots walk leaves the map empty instead of ending the call, so the associated
    // Levels are still written.
    if (!second.empty())
        if (auto read = walks.slots(file, second, names)) slots = std::move(*read);

    // The upper bound keeps the cast from folding an id such as 4294967301 onto Level 5.
    auto known = [&](std::int64_t v) { return v >= 0 && v <= 0xFFFFFFFFll && names.contains(static_cast<std::uint32_t>(v)); };
    each(lists, [&](DecodedElement& e) {
        if (!e.id) return;
        std::optional<std::int64_t> v;
        if (const auto it = associated->find(*e.id); it != associated->end()) v = it->second;
        const bool v_known = v && known(*v);
        LevelSlots s;
        if (const auto it = slots.find(*e.id); it != slots.end() && it->second) s = *it->second;
        // Without its schedule slot, framing that has no other Level can fall through to the
        // reference Level below.
        if (e.class_name == "StructuralFraming") s.schedule.reset();
        // A positive associated id that is not a known Level blocks both the level and the
        // reference field, so no slot stands in for it; the top Level is still written. Otherwise
        // the order is associated, base, schedule, start, reference. For example, a known 311
        // writes 311, while -1 with base 30 writes 30, and -1 with only schedule 40 writes 40.
        if (!(v && *v >= 1 && !v_known)) {
            std::optional<std::uint32_t> choice;
            if (!v_known && !s.base) choice = s.schedule;
            else choice = v_known ? std::optional(static_cast<std::uint32_t>(*v)) : s.base;
            if (choice || s.start)
                write_level(e, field_names::level_parameter, choice ? *choice : *s.start, names);
            else if (s.reference)
                write_level(e, field_names::reference_level, *s.reference, names);
        }
        if (s.top) write_level(e, field_names::top_level_parameter, *s.top, names);
    });
}

}  // namespace rvt::research::partition_schema_mvp::levels
