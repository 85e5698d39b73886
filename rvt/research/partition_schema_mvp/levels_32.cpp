#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/levels_32.hpp"

#include <array>

#include "rvt/research/partition_schema_mvp/fields.hpp"

namespace rvt::research::partition_schema_mvp::levels {

namespace {

using Kind = InstanceField::Kind;
using Names = std::map<std::uint32_t, std::string>;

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
    for (const auto& [n, v] : e.fields)
        if (n == field && v.kind == Kind::Text && v.text == name->second) return;
    push(e.fields, field, InstanceField::text_value(name->second));
}

}  // namespace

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

void attach_levels_32(std::span<const PartitionLevel> levels, std::span<std::vector<DecodedElement>* const> lists,
                      const LevelWalks& walks) {
    std::set<std::uint64_t> all;
    each(lists, [&](DecodedElement& e) {
        if (e.id) all.insert(*e.id);
    });
    if (all.empty()) return;
    Names names;
    for (const auto& l : levels) names[l.element_id] = l.name;
    if (names.empty() || !walks.associated) return;
    const auto associated = walks.associated(all);
    if (!associated) return;

    std::set<std::uint64_t> second;
    each(lists, [&](DecodedElement& e) {
        if (!e.id) return;
        const auto it = associated->find(*e.id);
        const bool not_above_zero = it != associated->end() && it->second && *it->second <= 0;
        if (e.class_name == "Wall" || not_above_zero) second.insert(*e.id);
    });
    std::map<std::uint32_t, std::optional<LevelSlots>> slots;
    if (!second.empty() && walks.slots)
        if (auto read = walks.slots(second, names)) slots = std::move(*read);

    auto known = [&](std::int64_t v) { return v >= 0 && v <= 0xFFFFFFFFll && names.contains(static_cast<std::uint32_t>(v)); };
    each(lists, [&](DecodedElement& e) {
        if (!e.id) return;
        std::optional<std::int64_t> v;
        if (const auto it = associated->find(*e.id); it != associated->end()) v = it->second;
        const bool v_known = v && known(*v);
        LevelSlots s;
        if (const auto it = slots.find(*e.id); it != slots.end() && it->second) s = *it->second;
        if (e.class_name == "StructuralFraming") s.schedule.reset();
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
