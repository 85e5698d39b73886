/*
 * Gathers level, parameter, arc-wall and name data from a file into one StoreySources value, then
 * settles from it the storey list, the storey properties and the storey each product belongs to.
 * The settling step works on those sources alone and changes the caller's lists in place. Its
 * order matters: level records come first, arc walls fill a list that is still empty, level
 * references bind products, and column elevations come last because they may replace everything
 * bound so far. Products and properties refer to a storey by its index, so replacing the storey
 * list must go together with dropping both.
 */
#include "rvt/ifc/storey_properties.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "rvt/ifc/category_map.hpp"
#include "rvt/ifc/step_writer/type_objects.hpp"
#include "rvt/object_graph.hpp"
#include "rvt/research/native_definition_pass.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/partition_arc_walls.hpp"
#include "rvt/research/partition_name_candidates.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace rvt::ifc {

using entities::Element;
using entities::IfcEntity;
using entities::Property;
using entities::PropertyValue;
using Kind = entities::PropertyValue::Kind;
namespace names = rvt::research::partition_name_candidates;
namespace arc = rvt::research::partition_arc_walls;
namespace params = rvt::research::native_parameter_values;

namespace {

// In feet and compared with a strict less-than: a base at 10.0005 matches a storey at 10.0, one at
// 10.002 does not.
constexpr double kNear = 0.001;

// A binding is an index into the storey list, so one left over from an old list would silently
// point at another storey of the new one.
void reset_bindings(std::vector<IfcEntity>& entities) {
    for (auto& entity : entities)
        if (auto* e = std::get_if<Element>(&entity.value)) e->storey.reset();
}

// An element without a property set stays bound but gets no note, as no set is created for it.
void note_bind(Element& e, std::string_view source) {
    if (e.property_set) e.property_set->properties.push_back({"StoreyBindSource", PropertyValue::Text(std::string(source))});
}

// Only a Level stated not to be a building storey is none: one whose
// setting the file does not tell (no release before 2013 tells it) may be.
bool may_be_storey(const PartitionLevel& level) { return level.building_storey != false; }

// Counts in 1/10000 ft, so that 12.34567 becomes 123457 and nearly equal elevations compare as
// equal integers. The saturating cast keeps values beyond the integer range defined.
std::int64_t rounded(double feet) { return support::saturating_cast<std::int64_t>(std::round(feet * 10000.0)); }

// The first record that matches, holds a boolean and is not excluded decides; one that fails a
// condition does not end the search. An empty result means "not told" and is distinct from a
// stated false.
std::optional<bool> entrance_flag(const std::vector<params::ParameterRecord>& records, std::string_view name) {
    for (const auto& r : records)
        if (r.name == name && r.boolean && !r.excluded) return *r.boolean;
    return std::nullopt;
}

// The first storey within the tolerance wins, in list order, unlike step 9 of settle_storeys,
// which refuses an elevation that fits two storeys.
std::optional<std::size_t> storey_near(const std::vector<Storey>& storeys, double elevation) {
    for (std::size_t i = 0; i < storeys.size(); ++i)
        if (std::abs(storeys[i].elevation - elevation) < kNear) return i;
    return std::nullopt;
}

Element arc_wall_product(const PartitionArcWall& w, const std::vector<Storey>& storeys, std::uint8_t mode) {
    const auto& c = w.record.coords;
    const double x0 = c[0], y0 = c[1], z0 = c[2], x1 = c[3], y1 = c[4], z1 = c[5];
    Element e;
    e.class_name = "IFCWALL";
    e.name = fmt::format("ArcWall-{}", w.element_id);
    e.tag = fmt::format("{}", w.element_id);
    if (const auto row = category_map::category_row("ArcWall"); row && row->predefined_type)
        e.predefined_type = std::string(*row->predefined_type);
    // The wall is exported even when this block is skipped; it then has its properties but no
    // location or profile.
    if (mode != 1 && std::all_of(c.begin(), c.begin() + 6, [](double v) { return std::isfinite(v); })) {
        const double chord = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
        const double height = std::abs(z1 - z0);
        // Finite coordinates can still overflow when squared, hence the second check on the chord.
        // For ends (0, 0, 0) and (3, 4, 10) the chord is 5 and the height 10, placed at (1.5, 2,
        // 0) and turned by atan2(4, 3), about 0.927 rad.
        if (std::isfinite(chord) && chord >= 0.01 && height >= 0.1) {
            e.location = entities::Point3{(x0 + x1) / 2, (y0 + y1) / 2, std::min(z0, z1)};
            e.rotation = std::atan2(y1 - y0, x1 - x0);
            e.profile = entities::Extrusion::rectangle(chord, 2.0 / 3.0, height);
        }
    }
    // The recorded base takes precedence over the z of the first point. With neither, the wall
    // gets no storey and no BaseElevation.
    const bool usable = w.base_present || std::isfinite(z0);
    const double base = w.base_present ? w.base : z0;
    if (usable) e.storey = storey_near(storeys, base);

    entities::PropertySet set;
    set.name = "RvtArcWall";
    auto& p = set.properties;
    p.push_back({"ElementId", PropertyValue::Integer(w.element_id)});
    if (w.type_id_valid) p.push_back({"TypeId", PropertyValue::Integer(w.type_id)});
    if (usable) p.push_back({"BaseElevation", PropertyValue::of_real(Kind::LengthFeet, base)});
    if (std::isfinite(z0) && std::isfinite(z1) && std::abs(z1 - z0) >= 0.1)
        p.push_back({"UnconnectedHeight", PropertyValue::of_real(Kind::LengthFeet, std::abs(z1 - z0))});
    // The body's 2/3 ft width is a constant and not read from the wall record, which this flag
    // tells the reader of the export.
    p.push_back({"ThicknessResolved", PropertyValue::Boolean(false)});
    p.push_back({"PartitionOffset", PropertyValue::Integer(support::saturating_cast<std::int64_t>(w.offset))});
    p.push_back({"PartitionStream", PropertyValue::Text(w.stream)});
    e.property_set = std::move(set);
    return e;
}

}  // namespace

namespace storey_properties {
bool is_entrance_level_name(std::string_view name) {
    return name == "EntranceLevel" || name == "Pset_BuildingStoreyCommon.EntranceLevel";
}
}  // namespace storey_properties

std::optional<double> record_base_elevation_feet(const IfcEntity& entity) {
    // Products with another BodySource, or with none, yield no elevation and so take no part in
    // steps 7 and 9 of settle_storeys. The walls from arc_wall_product carry no BodySource and are
    // among them.
    static constexpr std::array<std::string_view, 7> kBoxSources = {
        "family_type_i_section",          "family_type_hollow_section",          "partition_element_record_bbox",
        "partition_beam_box_along_axis",  "partition_element_record_join_cut",   "partition_element_record_column_cut",
        "partition_element_record_join_trimmed"};
    const Element* e = entity.as<Element>();
    if (!e || !e->property_set || !e->location) return std::nullopt;
    const bool boxed = std::any_of(e->property_set->properties.begin(), e->property_set->properties.end(), [](const Property& p) {
        return p.name == "BodySource" && p.value.kind == Kind::Text &&
               std::find(kBoxSources.begin(), kBoxSources.end(), p.value.text) != kBoxSources.end();
    });
    if (!boxed) return std::nullopt;
    // The value may be NaN: step 7 filters it out, and in step 9 it compares near to no storey.
    return e->location->z;
}

// A read that gives nothing leaves its field empty instead of failing the whole. Without a layout
// release nothing is read, and release_known stays false, which switches off the level and
// arc-wall steps later on.
StoreySources read_storey_sources(RevitFile& file, std::optional<std::uint32_t> layout_release,
                                  const WalkScanLimits& limits) {
    StoreySources s;
    if (!layout_release) return s;
    s.release_known = true;
    if (auto levels = recover_partition_levels(file, *layout_release)) s.levels = std::move(*levels);
    std::map<std::uint32_t, std::string> categories;
    std::set<std::uint32_t> ids;
    for (const auto& l : s.levels) {
        if (!may_be_storey(l)) continue;
        categories.emplace(l.element_id, "Level");
        ids.insert(l.element_id);
    }
    if (!ids.empty()) {
        if (auto t = params::system_type_names(file, categories)) s.type_names = std::move(*t);
        if (auto p = params::read_selected(file, ids, storey_properties::is_entrance_level_name, 2, 0)) s.parameters = std::move(*p);
    }
    // With level records, the units are memoised in the file for the steps
    // that follow; the definition walk behind them is not needed again.
    if (!s.levels.empty()) {
        (void)file.project_units();
        research::native_document::drop_definition_pass(file);
    }
    // Scanned even when level records were found, since walls missing from the typed mapping are
    // still added as products.
    s.arc_walls = memoised_arc_wall_scan(file, *layout_release, limits);
    if (auto strings = file.partition_string_records(); strings && *strings) {
        for (const auto& [bucket, text] : *names::string_record_name_candidates(file))
            if (bucket == names::NameBucket::Level && names::is_building_storey_name(text)) s.name_candidates.push_back(text);
        // std::unique removes only neighbouring duplicates, so the sort has to come first.
        std::sort(s.name_candidates.begin(), s.name_candidates.end());
        s.name_candidates.erase(std::unique(s.name_candidates.begin(), s.name_candidates.end()), s.name_candidates.end());
    }
    return s;
}

void settle_storeys(const StoreySources& s, StoreyLists lists, std::uint8_t mode) {
    auto& entities = lists.entities;
    auto& storeys = lists.storeys;
    // Set when level records exist but none of them may be a storey. The list then stays empty on
    // purpose: neither arc walls nor columns may invent storeys for it.
    bool empty_levels = false;
    std::map<std::uint32_t, std::size_t> level_map;

    // 1. and 2. The level records, and the properties of their storeys.
    if (s.release_known && !s.levels.empty()) {
        reset_bindings(entities);
        std::vector<Storey> made;
        std::vector<std::pair<std::size_t, std::uint32_t>> pairs;
        // One storey per elevation: a later building-storey Level at an
        // elevation already taken (bit for bit) resolves to that storey.
        std::map<std::uint64_t, std::size_t> at_elevation;
        // Levels A at 0, B at 3 stated to be no storey, C at 10 and D at 10 give the storeys A and
        // C, with A and B mapped to index 0 and C and D to index 1.
        for (const auto& l : s.levels) {
            // Comparing bits needs no tolerance, but 0.0 and -0.0 count as two elevations, as do
            // values that differ in the last bit.
            const auto taken = at_elevation.find(std::bit_cast<std::uint64_t>(l.elevation));
            if (may_be_storey(l) && taken != at_elevation.end()) {
                level_map.emplace(l.element_id, taken->second);
            } else if (may_be_storey(l)) {
                made.push_back({l.name, l.elevation});
                at_elevation.emplace(std::bit_cast<std::uint64_t>(l.elevation), made.size() - 1);
                level_map.emplace(l.element_id, made.size() - 1);
                pairs.emplace_back(made.size() - 1, l.element_id);
            } else if (!made.empty()) {
                // A Level that is no storey falls to the last storey made before it in record
                // order, not to the nearest by elevation. One that precedes the first storey gets
                // no entry.
                level_map.emplace(l.element_id, made.size() - 1);
            }
        }
        storeys = std::move(made);
        // Only the Level that created a storey supplies its properties; those merged into it by
        // elevation are not asked.
        for (const auto& [p, id] : pairs) {
            entities::StoreyProperties props;
            if (const auto t = s.type_names.find(id); t != s.type_names.end()) props.reference = t->second;
            if (const auto r = s.parameters.find(id); r != s.parameters.end()) {
                props.entrance_level = entrance_flag(r->second, "Pset_BuildingStoreyCommon.EntranceLevel");
                // This tests whether a value is present, so a false found under the longer name is
                // kept and not overridden.
                if (!props.entrance_level) props.entrance_level = entrance_flag(r->second, "EntranceLevel");
            }
            if (props.reference || props.entrance_level) lists.properties[p] = std::move(props);
        }
        empty_levels = storeys.empty();
    }

    // 4. Storeys from the arc walls when nothing else gave any.
    const std::vector<PartitionArcWall> no_walls;
    // An absent scan is treated as one without walls. The empty vector is a named local because
    // the reference must outlive this statement.
    const auto& walls = s.arc_walls ? s.arc_walls->walls : no_walls;
    if (s.release_known) {
        auto from_walls = arc::recover_storeys_from_arc_walls(walls, s.name_candidates);
        if (storeys.empty() && !empty_levels)
            for (auto& storey : from_walls.storeys) storeys.push_back({std::move(storey.name), storey.elevation});
    }

    // 5. Arc walls the typed mapping did not export.
    if (s.release_known) {
        std::set<std::uint32_t> exported;
        for (const auto& entity : entities)
            if (const Element* e = entity.as<Element>())
                if (const auto id = step_writer::element_id_of(e->tag)) exported.insert(*id);
        for (const auto& w : walls) {
            // Without a found id a wall could not be checked against the exported tags, so it is
            // left out.
            if (w.id_state != PartitionArcWall::IdState::Found || exported.contains(w.element_id)) continue;
            entities.push_back(IfcEntity{arc_wall_product(w, storeys, mode)});
        }
    }

    // 6. Products that name their level.
    if (!level_map.empty()) {
        for (auto& entity : entities) {
            auto* e = std::get_if<Element>(&entity.value);
            if (!e || !e->property_set) continue;
            const auto& props = e->property_set->properties;
            // The range is checked before narrowing to 32 bits; otherwise -1 would turn into
            // 4294967295 and be looked up as an id.
            const auto level = std::find_if(props.begin(), props.end(), [](const Property& p) {
                return p.name == "LevelElementId" && p.value.kind == Kind::Integer && p.value.integer >= 0 &&
                       p.value.integer <= 0xFFFFFFFFll;
            });
            if (level == props.end()) continue;
            const auto it = level_map.find(static_cast<std::uint32_t>(level->value.integer));
            if (it == level_map.end() || it->second >= storeys.size()) continue;
            e->storey = it->second;
            note_bind(*e, "record_level_reference");
        }
    }

    // 7. Column base elevations, in units of 1/10000 ft.
    std::vector<std::int64_t> columns;
    for (const auto& entity : entities) {
        const Element* e = entity.as<Element>();
        if (!e || e->class_name != "IFCCOLUMN") continue;
        if (const auto b = record_base_elevation_feet(entity); b && std::isfinite(*b)) columns.push_back(rounded(*b));
    }
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    // This ends the function, so with fewer than two distinct column elevations step 9 does not
    // run either.
    if (columns.size() < 2) return;

    // 8. One storey per column elevation when the storeys present do not
    // tell elevations apart.
    const bool one_elevation = std::all_of(storeys.begin(), storeys.end(), [&](const Storey& st) {
        // An empty storey list also passes, since all_of is true on an empty range and front() is
        // then never reached.
        return rounded(st.elevation) == rounded(storeys.front().elevation);
    });
    if (!empty_levels && one_elevation) {
        std::vector<Storey> made;
        for (const auto v : columns) {
            const double feet = static_cast<double>(v) / 10000.0;
            made.push_back({fmt::format("Elevation {:.3f} ft", feet), feet});
        }
        // Existing names are reused only when there is one for each column elevation. Three
        // storeys all at 0 with columns at 0, 10 and 20 hand their ordered names out from the
        // bottom up; otherwise labels such as "Elevation 10.000 ft" stay.
        if (storeys.size() == made.size()) {
            std::vector<std::string> old;
            for (const auto& st : storeys) old.push_back(st.name);
            const auto ordered = arc::order_building_storey_names(old);
            for (std::size_t i = 0; i < made.size() && i < ordered.size(); ++i) made[i].name = ordered[i];
        }
        // Also discards the bindings of steps 5 and 6, because their indices, like the keys of the
        // properties, belong to the list being replaced.
        reset_bindings(entities);
        lists.properties.clear();
        storeys = std::move(made);
    }

    // 9. Unbound products at the elevation of exactly one storey.
    for (auto& entity : entities) {
        const auto base = record_base_elevation_feet(entity);
        auto* e = std::get_if<Element>(&entity.value);
        if (!e || e->storey || !base) continue;
        double value = *base;
        std::string_view source = "record_base_elevation";
        // These are bound by their top face: a slab with base 9.5 and depth 0.5 belongs to the
        // storey at 10.0. Without a positive finite depth there is no top, and the product stays
        // unbound.
        if (e->class_name == "IFCSLAB" || e->class_name == "IFCSHADINGDEVICE") {
            if (!e->profile || !std::isfinite(e->profile->depth) || e->profile->depth <= 0) continue;
            value = *base + e->profile->depth;
            source = "record_top_elevation";
        }
        std::size_t count = 0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < storeys.size(); ++i)
            if (std::abs(storeys[i].elevation - value) < kNear) {
                ++count;
                at = i;
            }
        // Storeys at 10.0 and 10.0005 both lie near a base of 10.0002, and such a tie is left
        // unbound instead of guessed.
        if (count != 1) continue;
        e->storey = at;
        note_bind(*e, source);
    }
}

}  // namespace rvt::ifc
