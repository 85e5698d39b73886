// Storey names from the partition strings, storeys from arc walls, and the
// storey steps of the model assembly: level records, arc-wall products,
// column elevations and the bindings.

#include <gtest/gtest.h>

#include "rvt/ifc/storey_properties.hpp"
#include "rvt/research/partition_arc_walls.hpp"
#include "rvt/research/partition_name_candidates.hpp"

namespace {

using namespace rvt::ifc;
using entities::Element;
using entities::IfcEntity;
using entities::PropertyValue;
namespace names = rvt::research::partition_name_candidates;
namespace arc = rvt::research::partition_arc_walls;
using Bucket = names::NameBucket;

// The six numbers are the start x, y, z and then the end x, y, z, with z as the elevation. Without
// a base, storey recovery takes the elevation from the start z; with one, that z is ignored.
rvt::PartitionArcWall wall(std::uint32_t id, std::array<double, 6> ends, std::optional<double> base = std::nullopt) {
    rvt::PartitionArcWall w;
    w.id_state = rvt::PartitionArcWall::IdState::Found;
    w.element_id = id;
    for (std::size_t k = 0; k < 6; ++k) w.record.coords[k] = ends[k];
    if (base) {
        w.base_present = true;
        w.base = *base;
    }
    // Any fixed origin will do, since the tests compare just the names of the PartitionStream and
    // PartitionOffset properties, not their values.
    w.stream = "Partitions/5";
    w.offset = 1234;
    return w;
}

// A template because it serves both the Storey list and the storeys recovered from arc walls. List
// order is kept, so comparisons check order too.
template <typename S>
std::vector<std::string> storey_names(const std::vector<S>& storeys) {
    std::vector<std::string> out;
    for (const auto& s : storeys) out.push_back(s.name);
    return out;
}

// The base lies at z and the top at z + depth: 9.5 with depth 0.5 tops out at 10, while the
// default depth gives 10.5.
Element boxed(std::string cls, double z, double depth = 1.0) {
    Element e;
    e.class_name = std::move(cls);
    e.location = entities::Point3{0, 0, z};
    e.profile = entities::Extrusion::rectangle(1, 1, depth);
    e.property_set = entities::PropertySet{"G", {{"BodySource", PropertyValue::Text("partition_element_record_bbox")}}};
    return e;
}

// Expects an Element with a property set. The result points into the entity's own property, which
// is why the loop takes references, and it holds until that property list changes. Null means the
// element has no StoreyBindSource.
const std::string* bind_source(const IfcEntity& entity) {
    for (const auto& p : entity.as<Element>()->property_set->properties)
        if (p.name == "StoreyBindSource") return &p.value.text;
    return nullptr;
}

TEST(StoreyNames, ClassifyAndStoreyNameTests) {
    // A keyword alone is not enough: a path to glass.png and Steel.xml get no bucket, though
    // "Glass - Clear" is Material. "Level 2" needs its space, and the leading blank of " Roof" is
    // not trimmed away.
    const std::pair<std::string, std::optional<Bucket>> classified[] = {
        {"A", std::nullopt},
        {std::string(81, 'a'), std::nullopt},
        {"http://x.example", std::nullopt},
        {"Autodesk.Glass", Bucket::Material},
        {"autodesk.spec.aec:length", std::nullopt},
        {"Uniformat B20", std::nullopt},
        {"6a3d2f80-1234-4000-8000-0123456789ab", std::nullopt},
        {"1234", std::nullopt},
        {"Glass - Clear", Bucket::Material},
        {"textures/mats/glass.png", std::nullopt},
        {"Steel.xml", std::nullopt},
        {"Level 2", Bucket::Level},
        {"Level2", std::nullopt},
        {"Roof", Bucket::Level},
        {" Roof", std::nullopt},
        {"Office 101", Bucket::Room},
        {"Space 12", Bucket::Room},
        {"Office" + std::string(50, 'x'), std::nullopt},
        {"Garage", std::nullopt},
    };
    for (const auto& [text, bucket] : classified) EXPECT_EQ(names::classify_name(text), bucket) << text;
    // Unlike classify_name, this check accepts blanks around the name, so "  Basement  " passes. A
    // trailing word or letter rejects it, as in "Roof Plan" and "level 3a", and so does a Level
    // without a number.
    const std::pair<std::string, bool> storeys[] = {
        {"Level 3", true},       {"level 3a", false},     {"Level", false},        {"Roof Plan", false},
        {"Ground Floor", true},  {"GroundFloor", true},   {"Fourth Floor", false}, {"Level 1 Head", false},
        {"  Basement  ", true},  {"Level 1 2", true},     {"", false},             {"podium", true},
    };
    for (const auto& [text, yes] : storeys) EXPECT_EQ(names::is_building_storey_name(text), yes) << text;
}

TEST(ArcWallStoreys, LevelNumbersOrderAndNames) {
    // Blanks between digits are dropped, so "level 1 2" reads as 12. 4294967296 is one more than a
    // 32-bit unsigned value holds, and it yields nothing rather than wrapping to 0.
    const std::pair<std::string, std::optional<std::uint32_t>> numbers[] = {
        {"Level 3", 3},          {"  LEVEL 12 ", 12},     {"Level", std::nullopt},       {"Level5", std::nullopt},
        {"Level 1A", std::nullopt}, {"Level -1", std::nullopt}, {"Level 4294967296", std::nullopt}, {"Level 007", 7},
        {"level 1 2", 12},
    };
    for (const auto& [text, n] : numbers) EXPECT_EQ(arc::parse_level_number(text), n) << text;
    // Basement moves to the front and Roof, although given first, to the end. Mezzanine and Attic
    // follow the numbered level in their input order.
    const std::vector<std::string> unordered = {"Roof", "Level 2", "Basement", "Mezzanine", "Attic"};
    EXPECT_EQ(arc::order_building_storey_names(unordered),
              (std::vector<std::string>{"Basement", "Level 2", "Mezzanine", "Attic", "Roof"}));

    // Four walls yield just two elevations, 0 and 10. Wall 2 differs from wall 1 by 0.0000005 and
    // joins its storey, wall 3 counts at its base of 10 instead of its z of 99, and the NaN of
    // wall 4 adds nothing.
    const std::vector<rvt::PartitionArcWall> two = {wall(1, {0, 0, 0, 1, 0, 3}), wall(2, {0, 0, 0.0000005, 1, 0, 3}),
                                                    wall(3, {0, 0, 99, 1, 0, 3}, 10.0),
                                                    wall(4, {0, 0, std::nan(""), 1, 0, 3})};
    const std::vector<rvt::PartitionArcWall> three = {wall(1, {0, 0, 0, 1, 0, 3}), wall(2, {0, 0, 10, 1, 0, 3}),
                                                      wall(3, {0, 0, 20, 1, 0, 3})};
    // As many names as elevations are used one to one after ordering. With Level 1 and Roof for 0,
    // 10 and 20, the ends are named and the middle falls back to its elevation text. Three names
    // for two elevations keep the lowest and the roof, dropping Level 5.
    const struct {
        const std::vector<rvt::PartitionArcWall>* walls;
        std::vector<std::string> candidates;
        std::vector<std::string> names;
    } cases[] = {
        {&two, {}, {"Elevation 0.000 ft", "Elevation 10.000 ft"}},
        {&three, {"Roof", "Level 1", "Level 2"}, {"Level 1", "Level 2", "Roof"}},
        {&three, {"Level 1", "Roof"}, {"Level 1", "Elevation 10.000 ft", "Roof"}},
        {&two, {"Level 5", "Roof", "Basement"}, {"Basement", "Roof"}},
        {&three, {"Podium", "Ground Floor"}, {"Podium", "Elevation 10.000 ft", "Elevation 20.000 ft"}},
        {&three, {"Roof ", "Level Plan"}, {"Elevation 0.000 ft", "Elevation 10.000 ft", "Elevation 20.000 ft"}},
    };
    for (const auto& c : cases) EXPECT_EQ(storey_names(arc::recover_storeys_from_arc_walls(*c.walls, c.candidates).storeys), c.names);
    // A name alone makes no storey; the elevations have to come from walls.
    EXPECT_TRUE(arc::recover_storeys_from_arc_walls({}, std::vector<std::string>{"Roof"}).storeys.empty());
}

TEST(Storeys, LevelRecordsMakeStoreysAndBindProducts) {
    StoreySources s;
    s.release_known = true;
    // Each row holds name, elevation, element id and the building-storey flag. Id 12 occurs twice
    // at different elevations: both rows become storeys, but a product that refers to 12 gets the
    // first of them.
    s.levels = {{"Site", -3, 5, false}, {"Level 1", 0, 10, true}, {"Level 1 Ceiling", 9, 11, false},
                {"Level 2", 12, 12, true}, {"Level 2 again", 13, 12, true}};
    s.type_names = {{10, "Level: 8mm Head"}};
    using P = rvt::research::native_parameter_values::ParameterRecord;
    // Level 10 has a plain EntranceLevel of false beside the prefixed ones of true, and the
    // settled value is true. The record of level 12 has no value and leaves its storey without an
    // entry in props.
    s.parameters = {{10, {P{"EntranceLevel", false, false}, P{"Pset_BuildingStoreyCommon.EntranceLevel", true, true},
                          P{"Pset_BuildingStoreyCommon.EntranceLevel", true, false}}},
                    {12, {P{"EntranceLevel", std::nullopt, false}}}};
    std::vector<IfcEntity> entities;
    for (const std::int64_t level : {11, 5, 12}) {
        Element e;
        e.class_name = "IFCWALL";
        // An index out of range for the three storeys made below, so it has to be replaced or
        // cleared for every product.
        e.storey = 7;
        e.property_set = entities::PropertySet{"G", {{"LevelElementId", PropertyValue::Integer(level)}}};
        entities.push_back({e});
    }
    std::vector<Storey> storeys = {{"From mapping", 0}};
    std::map<std::size_t, entities::StoreyProperties> props;
    // The braces bundle references to the three containers, so the call changes these local
    // variables and the checks read them back.
    settle_storeys(s, {entities, storeys, props}, 0);
    EXPECT_EQ(storey_names(storeys), (std::vector<std::string>{"Level 1", "Level 2", "Level 2 again"}));
    // Level 11 is no storey itself and sits at 9. Its product goes down to Level 1 at 0, even
    // though Level 2 at 12 is nearer.
    EXPECT_EQ(entities[0].as<Element>()->storey, 0u);
    ASSERT_TRUE(bind_source(entities[0]));
    EXPECT_EQ(*bind_source(entities[0]), "record_level_reference");
    EXPECT_FALSE(entities[1].as<Element>()->storey);  // the first, unflagged record is not mapped
    EXPECT_EQ(entities[2].as<Element>()->storey, 1u);
    // The map is keyed by storey index. The size is checked first because reading a missing key
    // with operator[] would add an empty entry.
    ASSERT_EQ(props.size(), 1u);
    EXPECT_EQ(props[0].reference, "Level: 8mm Head");
    EXPECT_EQ(props[0].entrance_level, true);

    // Records without any storey flag leave no storeys, and neither arc
    // walls nor columns make any.
    s.levels = {{"Level 1", 0, 10, false}};
    s.arc_walls = std::make_shared<const rvt::PartitionArcWallScan>(rvt::PartitionArcWallScan{{wall(50, {0, 0, 0, 9, 0, 3})}});
    // Columns at 0 and 10 give two storeys when there are no level records, as a later test shows;
    // here one unflagged record is enough to shut that source off.
    entities = {{boxed("IFCCOLUMN", 0)}, {boxed("IFCCOLUMN", 10)}};
    storeys = {{"From mapping", 0}};
    settle_storeys(s, {entities, storeys, props}, 0);
    EXPECT_TRUE(storeys.empty());
    EXPECT_EQ(entities.size(), 3u);  // the arc wall still becomes a product
}

TEST(Storeys, LevelsSharingAnElevationShareOneStorey) {
    // Two building-storey Levels at 0.0: the first in list order makes the
    // storey, the later one resolves to it, as a non-storey Level does.
    StoreySources s;
    s.release_known = true;
    s.levels = {{"Level 1", 0, 10, true}, {"Level 1 Slab", 0, 14, true}, {"Level 2", 10, 12, true},
                {"Level 2 Roof", 10, 15, false}};
    s.type_names = {{10, "Level: Head"}, {14, "Level: Slab Head"}};
    std::vector<IfcEntity> entities;
    // The products name the levels in another order than the list, 14 before 10, so the storey has
    // to follow from the level list and not from the first product.
    for (const std::int64_t level : {14, 10, 15, 12}) {
        Element e;
        e.class_name = "IFCWALL";
        e.property_set = entities::PropertySet{"G", {{"LevelElementId", PropertyValue::Integer(level)}}};
        entities.push_back({e});
    }
    std::vector<Storey> storeys;
    std::map<std::size_t, entities::StoreyProperties> props;
    settle_storeys(s, {entities, storeys, props}, 0);
    EXPECT_EQ(storey_names(storeys), (std::vector<std::string>{"Level 1", "Level 2"}));
    const std::optional<std::size_t> want[] = {0, 0, 1, 1};
    for (std::size_t k = 0; k < entities.size(); ++k) EXPECT_EQ(entities[k].as<Element>()->storey, want[k]) << k;
    // Both levels at 0 have a type name, but the reference comes from id 10, the level that made
    // the storey.
    ASSERT_EQ(props.size(), 1u);
    EXPECT_EQ(props[0].reference, "Level: Head");
}

TEST(Storeys, ArcWallsGiveStoreysAndProducts) {
    StoreySources s;
    s.release_known = true;
    s.name_candidates = {"Level 1"};
    // In plan, wall 41 runs from (0, 0) to (3, 4), a length of 5. Wall 42 is 0.005 long and wall
    // 43 rises by just 0.05; both still become products, but without a location. Wall 43 alone
    // supplies the elevation 10.
    s.arc_walls = std::make_shared<const rvt::PartitionArcWallScan>(rvt::PartitionArcWallScan{{
        wall(40, {0, 0, 0, 3, 4, 10}, 0.0),      // already exported
        wall(41, {0, 0, 0, 3, 4, 10}, 0.0),      // a full wall
        wall(42, {0, 0, 0, 0.004, 0.003, 10}),   // too short in plan
        wall(43, {0, 0, 10, 3, 4, 10.05}),       // too low
    }});
    Element exported;
    exported.class_name = "IFCWALL";
    // Tags are compared as numbers, so "+40" matches wall 40 and prevents a second product for it.
    exported.tag = "+40";
    for (const std::uint8_t mode : {0, 1}) {
        // Converted to int because a uint8_t would stream as a character.
        SCOPED_TRACE(int{mode});
        // Fresh containers for each mode, since the call appends to them and walls added in the
        // first round would count as already exported in the second.
        std::vector<IfcEntity> entities = {{exported}};
        std::vector<Storey> storeys;
        std::map<std::size_t, entities::StoreyProperties> props;
        settle_storeys(s, {entities, storeys, props}, mode);
        EXPECT_EQ(storey_names(storeys), (std::vector<std::string>{"Level 1", "Elevation 10.000 ft"}));
        ASSERT_EQ(entities.size(), 4u);
        const Element& full = *entities[1].as<Element>();
        EXPECT_EQ(full.name, "ArcWall-41");
        EXPECT_EQ(full.tag, "41");
        EXPECT_EQ(full.predefined_type, "NOTDEFINED");
        EXPECT_EQ(full.storey, 0u);
        // Mode 1 keeps the product, its storey and its properties, but gives it no location.
        EXPECT_EQ(full.location.has_value(), mode == 0);
        if (mode == 0) {
            // The location is the middle of the plan line, (0 + 3) / 2 = 1.5.
            EXPECT_EQ(full.location->x, 1.5);
            EXPECT_EQ(full.profile->length, 5.0);
            EXPECT_EQ(full.profile->depth, 10.0);
        }
        std::vector<std::string> props_of_full;
        for (const auto& p : full.property_set->properties) props_of_full.push_back(p.name);
        EXPECT_EQ(props_of_full, (std::vector<std::string>{"ElementId", "BaseElevation", "UnconnectedHeight",
                                                           "ThicknessResolved", "PartitionOffset", "PartitionStream"}));
        EXPECT_FALSE(entities[2].as<Element>()->location);
        const Element& low = *entities[3].as<Element>();
        EXPECT_FALSE(low.location);
        // Binding needs no location: the start z of 10 is enough to reach the second storey.
        EXPECT_EQ(low.storey, 1u);
        EXPECT_EQ(low.property_set->properties[2].name, "ThicknessResolved");  // no UnconnectedHeight
    }

    // Without a known release none of this runs.
    s.release_known = false;
    std::vector<IfcEntity> entities;
    std::vector<Storey> storeys;
    std::map<std::size_t, entities::StoreyProperties> props;
    settle_storeys(s, {entities, storeys, props}, 0);
    EXPECT_TRUE(entities.empty() && storeys.empty());
}

TEST(Storeys, ColumnElevationsAndBindingByElevation) {
    // 0.00004 and 0.00006 print alike but stay two storeys, while 0.00001 and 0.00002 make none,
    // which fits rounding to four decimals and a need for two distinct elevations. Old storeys
    // that share one elevation are put in name order, Ground Floor first; those at different
    // elevations keep their order.
    const struct {
        std::vector<double> columns;
        std::vector<Storey> old;
        std::vector<std::string> names;
    } cases[] = {
        {{0.0, 0.0, 10.0}, {}, {"Elevation 0.000 ft", "Elevation 10.000 ft"}},
        {{0.0, 10.0}, {{"First Floor", 3}, {"Ground Floor", 3}}, {"Ground Floor", "First Floor"}},
        {{0.00004, 0.00006}, {}, {"Elevation 0.000 ft", "Elevation 0.000 ft"}},
        {{0.00001, 0.00002}, {}, {}},
        {{0.0, 10.0}, {{"A", 0}, {"B", 5}}, {"A", "B"}},
    };
    for (const auto& c : cases) {
        std::vector<IfcEntity> entities;
        for (const double z : c.columns) entities.push_back({boxed("IFCCOLUMN", z)});
        std::vector<Storey> storeys = c.old;
        std::map<std::size_t, entities::StoreyProperties> props;
        settle_storeys(StoreySources{}, {entities, storeys, props}, 0);
        EXPECT_EQ(storey_names(storeys), c.names);
    }

    // Columns at 0 and 10: a slab whose top reaches a storey binds by its
    // top, a wall with the same base does not, one near two storeys stays
    // unbound.
    std::vector<IfcEntity> entities = {{boxed("IFCCOLUMN", 0)}, {boxed("IFCCOLUMN", 10)}, {boxed("IFCSLAB", 9.5, 0.5)},
                                       {boxed("IFCWALL", 9.5)}, {boxed("IFCSLAB", 9.5, 0.0)}};
    std::vector<Storey> storeys;
    std::map<std::size_t, entities::StoreyProperties> props;
    settle_storeys(StoreySources{}, {entities, storeys, props}, 0);
    EXPECT_EQ(entities[0].as<Element>()->storey, 0u);
    EXPECT_EQ(*bind_source(entities[0]), "record_base_elevation");
    EXPECT_EQ(entities[2].as<Element>()->storey, 1u);
    EXPECT_EQ(*bind_source(entities[2]), "record_top_elevation");
    EXPECT_FALSE(entities[3].as<Element>()->storey);
    EXPECT_FALSE(entities[4].as<Element>()->storey);

    entities = {{boxed("IFCCOLUMN", 0)}, {boxed("IFCCOLUMN", 10)}, {boxed("IFCWALL", 3.0)}};
    // The wall base of 3.0 is 0.0005 away from both A and B, so neither is a clear match.
    storeys = {{"A", 2.9995}, {"B", 3.0005}, {"C", 7}};
    settle_storeys(StoreySources{}, {entities, storeys, props}, 0);
    EXPECT_FALSE(entities[2].as<Element>()->storey);
}

}  // namespace
