// Record-built elements, their Levels, the choice among copies, opening
// hosts, beam cuts and the type names of the 32-bit layouts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/curtain_types.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/levels.hpp"
#include "rvt/research/partition_schema_mvp/records.hpp"
#include "rvt/research/partition_schema_mvp/records_2023.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"

namespace {

using rvt::DecodedElement;
using rvt::InstanceField;
using Record = rvt::research::partition_element_records::PartitionElementRecord;
using Mvp = rvt::research::PartitionSchemaMvp;
namespace psm = rvt::research::partition_schema_mvp;
namespace lv = psm::levels;
namespace rec = psm::records;
namespace r2023 = psm::records_2023;
using Kind = InstanceField::Kind;

// Base record that the tests vary. The box array holds the lower corner and then the upper corner,
// so the default is 2 by 4 by 3 from the origin. Offset 100, class tag 9 and the stream name are
// read back by later expectations, so changing them here breaks tests further down.
Record record(std::uint32_t id, std::int64_t category, std::vector<std::uint64_t> refs = {},
              std::array<double, 6> box = {0, 0, 0, 2, 4, 3}) {
    Record r;
    r.stream = "Partitions/3";
    r.offset = 100;
    r.element_id = id;
    r.category = category;
    r.class_tag = 9;
    r.placement_kind = 0xFFFFEF7F;
    r.references = std::move(refs);
    r.lower_corner = {box[0], box[1], box[2]};
    r.upper_corner = {box[3], box[4], box[5]};
    return r;
}

// Comes back empty when no usable list of that name exists, which lets the tables below use {} for
// a field that was never written.
std::vector<std::uint32_t> ids_of(const DecodedElement& e, std::string_view name) { return lv::element_ids_field(e.fields, name); }

// Returns the first match, or null if the name is absent. The pointer refers into e.fields, so it
// is good only until that vector is changed or the element goes away.
const InstanceField* named(const DecodedElement& e, std::string_view name) {
    for (const auto& [n, v] : e.fields)
        if (n == name) return &v;
    return nullptr;
}

// Fields are a sequence of pairs, so a name can occur more than once. The lookups above would hide
// a second copy; this count shows it.
std::size_t count_named(const DecodedElement& e, std::string_view name) {
    std::size_t n = 0;
    for (const auto& f : e.fields) n += f.first == name;
    return n;
}

TEST(ElementRecordDecoded, BaseFieldsAndBoxReadBack) {
    // The null last argument means no set of Levels is known. The element is then marked
    // unresolved, and its references are kept as a plain list.
    const auto e = rvt::research::element_record_decoded(record(500, -2000011, {7, 500}), "Wall", nullptr);
    EXPECT_EQ(e.class_name, "Wall");
    EXPECT_EQ(e.id, 500u);
    EXPECT_EQ(e.offset, 100u);
    // The end lies 136 bytes after the record's offset: 100 + 136 = 236.
    EXPECT_EQ(e.end, 236u);
    EXPECT_EQ(e.provenance.strategy, "partition_element_record");
    EXPECT_EQ(e.provenance.decoder, "partition_schema_mvp::element_category_record");
    EXPECT_EQ(e.provenance.details, std::vector<std::string>{"level_binding_unresolved"});
    EXPECT_FLOAT_EQ(e.provenance.confidence, 0.8f);
    // X and Y are the centre of the box, and Z is its base. For the default box that gives (0 + 2)
    // / 2 = 1, (0 + 4) / 2 = 2 and 0, followed by the sizes 2, 4 and 3.
    const std::pair<const char*, double> floats[] = {{"m_locationX", 1}, {"m_locationY", 2}, {"m_locationZ", 0},
                                                     {"m_bboxWidth", 2}, {"m_bboxDepth", 4}, {"m_bboxHeight", 3}};
    // Fields are read by index here, so the test fixes their order as well as their values.
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(e.fields[k].first, floats[k].first);
        EXPECT_EQ(e.fields[k].second.number, floats[k].second);
        EXPECT_EQ(e.fields[k].second.width, 8);
    }
    const char* rest[] = {"m_builtinCategory", "m_source_stream", "m_source_offset", "m_class_tag",
                          "m_source",          "m_level_bound",   "m_referenceIds"};
    // Six numbers and seven further fields make 13. The assertion stops the test before the next
    // loop could index past the end. The later indexes follow from this order: 6 + 3 = 9 is
    // m_class_tag and 6 + 5 = 11 is m_level_bound.
    ASSERT_EQ(e.fields.size(), 13u);
    for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(e.fields[6 + k].first, rest[k]);
    EXPECT_EQ(static_cast<std::int64_t>(e.fields[6].second.value), -2000011);
    EXPECT_EQ(e.fields[9].second.width, 2);
    EXPECT_FALSE(e.fields[11].second.flag);
    EXPECT_EQ(ids_of(e, "m_referenceIds"), std::vector<std::uint32_t>{7});  // not its own id
    // The box is rebuilt from centre, base and size, so it has to undo the arithmetic above: X is
    // 1 plus or minus 2 / 2, Y is 2 plus or minus 4 / 2, and Z runs from 0 to 0 + 3.
    const auto box = rvt::research::element_record_bbox(e.fields);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->min, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(box->max, (std::array<double, 3>{2, 4, 3}));

    auto far = record(1, -2000011);
    // Adding 136 to this offset would wrap around to a small number. The end has to stop at the
    // largest 64-bit value instead, so that it never falls before the start.
    far.offset = std::numeric_limits<std::uint64_t>::max() - 10;
    EXPECT_EQ(rvt::research::element_record_decoded(far, "Wall", nullptr).end, std::numeric_limits<std::uint64_t>::max());
    // A text field named m_locationX goes in front of the numeric one. The box must still be
    // found, so the search goes by kind as well as by name.
    auto text_x = e.fields;
    text_x.insert(text_x.begin(), {"m_locationX", InstanceField::text_value("x")});
    EXPECT_TRUE(rvt::research::element_record_bbox(text_x));
    // This erases the original numeric field, now second, and leaves just the text one. With no
    // usable X there is no box.
    text_x.erase(text_x.begin() + 1);
    EXPECT_FALSE(rvt::research::element_record_bbox(text_x));
}

TEST(ElementRecordDecoded, LevelBinding) {
    const std::set<std::uint32_t> levels{7, 9, 11};
    // The number of distinct Levels among the references decides the outcome. One gives m_levelId.
    // Two give a constraint list in order of first appearance, so {9, 7, 9} becomes {9, 7}. Three
    // give a list for a column but nothing for a wall. With none, the other ids are kept once,
    // without the element's own id or ids over 32 bits. An id of 2^32 + 7 must not be cut down to
    // Level 7, or the last row would see two Levels.
    struct Case {
        const char* what;
        const char* cls;
        std::vector<std::uint64_t> refs;
        std::optional<std::uint32_t> level;
        std::vector<std::uint32_t> constraints;
        std::vector<std::uint32_t> references;
    } cases[] = {
        {"one Level twice", "Wall", {7, 30, 7}, 7, {}, {}},
        {"two Levels", "Wall", {7, 9}, std::nullopt, {7, 9}, {}},
        {"two Levels, any class", "Furniture", {9, 7, 9}, std::nullopt, {9, 7}, {}},
        {"three Levels, a wall", "Wall", {7, 9, 11}, std::nullopt, {}, {}},
        {"three Levels, a column", "StructuralColumn", {7, 9, 11}, std::nullopt, {7, 9, 11}, {}},
        {"no Level", "Wall", {30, 500, 30, std::uint64_t{1} << 32, 31}, std::nullopt, {}, {30, 31}},
        {"own id only", "Wall", {500}, std::nullopt, {}, {}},
        {"Level id beyond 32 bits", "Wall", {(std::uint64_t{1} << 32) + 7, 9}, 9, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto e = rvt::research::element_record_decoded(record(500, -2000011, c.refs), c.cls, &levels);
        EXPECT_EQ(named(e, "m_level_bound")->flag, c.level.has_value());
        EXPECT_EQ(psm::first_ref_id(e.fields, "m_levelId"), c.level);
        EXPECT_EQ(ids_of(e, "m_constraintLevelIds"), c.constraints);
        EXPECT_EQ(ids_of(e, "m_referenceIds"), c.references);
        // The three fields exclude one another, and an empty result writes no field at all. The
        // sum is therefore 1 or 0, which also catches a field written twice.
        EXPECT_EQ(count_named(e, "m_levelId") + count_named(e, "m_constraintLevelIds") + count_named(e, "m_referenceIds"),
                  c.level || !c.constraints.empty() || !c.references.empty() ? 1u : 0u);
    }
    // The same record is decoded under two classes. As StructuralFraming it takes Level 9 from the
    // second reference list, although the first names Level 7. As Wall it takes 7 from the first
    // list.
    auto beam = record(500, -2001320, {7});
    beam.second_references = {9};
    EXPECT_EQ(psm::first_ref_id(rvt::research::element_record_decoded(beam, "StructuralFraming", &levels).fields, "m_levelId"), 9u);
    EXPECT_EQ(psm::first_ref_id(rvt::research::element_record_decoded(beam, "Wall", &levels).fields, "m_levelId"), 7u);
}

TEST(LevelHelpers, ChoicesByElevation) {
    // Ids are compared in 64 bits before narrowing, so 2^32 + 7 does not count as 7. Repeats
    // collapse, and the order of first appearance stays.
    EXPECT_EQ(lv::named_levels(std::vector<std::uint64_t>{7, (std::uint64_t{1} << 32) + 7, 9, 7}, {7, 9}),
              (std::vector<std::uint32_t>{7, 9}));
    const lv::LevelElevations two{{1, 0.0}, {2, 10.0}};
    // A base slightly under a Level still counts as on it: 9.9995 is short of 10 by 0.0005 and
    // gets Level 2, while 9.998 is short by 0.002 and falls to Level 1.
    EXPECT_EQ(lv::level_at_or_below(two, 9.9995), 2u);
    EXPECT_EQ(lv::level_at_or_below(two, 9.998), 1u);
    EXPECT_FALSE(lv::level_at_or_below(two, -1));
    EXPECT_FALSE(lv::level_at_or_below(two, std::nan("")));
    // Two Levels share the highest elevation under 12, so the choice is ambiguous and nothing is
    // returned. In the next line the tie at 10 does no harm, because Level 3 at 11 stands alone
    // above it.
    EXPECT_FALSE(lv::level_at_or_below({{1, 0.0}, {2, 10.0}, {3, 10.0}}, 12));
    EXPECT_EQ(lv::level_at_or_below({{1, 10.0}, {2, 10.0}, {3, 11.0}}, 12), 3u);

    const std::vector<std::uint32_t> pair{1, 2}, one{1};
    // Elevations 0.0000005 apart count as equal, so neither Level is the highest. A list with a
    // single Level also gives no answer, as the third check shows.
    EXPECT_FALSE(lv::highest_level(pair, {{1, 10.0}, {2, 10.0000005}}));
    EXPECT_EQ(lv::highest_level(pair, {{1, 10.0}, {2, 12.0}}), 2u);
    EXPECT_FALSE(lv::highest_level(one, {{1, 10.0}}));
    // The pair is ordered by elevation, not by list position: {7, 3} gives base 3 at 0 and top 7
    // at 4. With more Levels the lowest two are taken. A tie for second place leaves the top open
    // and gives nothing, while a tie higher up, such as 3 and 4 at 6, does not matter.
    EXPECT_EQ(lv::stair_levels_from_list(std::vector<std::uint32_t>{7, 3}, {{3, 0.0}, {7, 4.0}}), (std::pair<std::uint32_t, std::uint32_t>{3, 7}));
    EXPECT_FALSE(lv::stair_levels_from_list(std::vector<std::uint32_t>{1, 2, 3}, {{1, 0.0}, {2, 3.0}, {3, 3.0}}));
    EXPECT_EQ(lv::stair_levels_from_list(std::vector<std::uint32_t>{1, 2, 3, 4}, {{1, 0}, {2, 3}, {3, 6}, {4, 6}}),
              (std::pair<std::uint32_t, std::uint32_t>{1, 2}));
}

TEST(LevelHelpers, BindingAndIdLists) {
    DecodedElement e;
    // Both names occur twice on purpose, with one copy of the wrong kind. Binding must turn every
    // m_level_bound into a true boolean, even the text one, so that a first-match reader and a
    // last-match reader agree. Reading the ids must pass over the text field and, inside the list,
    // the plain integer 7.
    e.fields = {{"m_level_bound", InstanceField::boolean(false)},
                {"m_level_bound", InstanceField::text_value("x")},
                {"m_referenceIds", InstanceField::text_value("not a list")},
                {"m_referenceIds", InstanceField::list_of({psm::element_ref(5), InstanceField::integer(7, 8, true), psm::element_ref(9)})}};
    lv::bind_record_level(e, 4, "partition_element_record_host");
    EXPECT_TRUE(e.fields[0].second.flag && e.fields[1].second.kind == Kind::Bool && e.fields[1].second.flag);
    EXPECT_EQ(count_named(e, "m_levelId"), 1u);
    EXPECT_EQ(psm::first_ref_id(e.fields, "m_levelId"), 4u);
    EXPECT_EQ(named(e, "m_levelBindSource")->text, "partition_element_record_host");
    EXPECT_EQ(ids_of(e, "m_referenceIds"), (std::vector<std::uint32_t>{5, 9}));
}

// Builds an element with the fields that the Level passes are tested on: a base elevation, a
// height and an unset bound flag. It has no X or Y.
DecodedElement placed(std::string cls, double z, std::vector<std::uint32_t> constraints = {}, std::vector<std::uint32_t> refs = {},
                      std::optional<std::uint32_t> id = std::nullopt) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    psm::push(e.fields, "m_locationZ", psm::float8(z));
    psm::push(e.fields, "m_bboxHeight", psm::float8(1));
    psm::push(e.fields, "m_level_bound", InstanceField::boolean(false));
    auto list = [](const std::vector<std::uint32_t>& ids) {
        std::vector<InstanceField> items;
        for (const auto i : ids) items.push_back(psm::element_ref(i));
        return InstanceField::list_of(std::move(items));
    };
    // An empty list is left out rather than stored empty, which matches the decoder: it writes no
    // list field when there is nothing to put in it.
    if (!constraints.empty()) psm::push(e.fields, "m_constraintLevelIds", list(constraints));
    if (!refs.empty()) psm::push(e.fields, "m_referenceIds", list(refs));
    return e;
}

// Shared by the two pass tests below. An unset level goes with a null source. The second test puts
// 0 in release, because the pass it calls takes no release.
struct PassCase {
    const char* what;
    DecodedElement element;
    lv::LevelElevations levels;
    std::uint32_t release;
    std::optional<std::uint32_t> level;
    const char* source;
};

TEST(LevelPasses, ConstraintListsAndExactBases) {
    const lv::LevelElevations l0_10{{1, 0.0}, {2, 10.0}};
    const lv::LevelElevations l0_10_20{{1, 0.0}, {2, 10.0}, {3, 20.0}};
    // Rows come in near pairs that differ in one input. The wall at 9.9995 counts as on Level 2,
    // and at 9.99 it drops to Level 1. The beam ignores its own elevation of -5 and takes the
    // higher Level. The column rule applies in 2027 but not in 2024, and a column below every
    // Level falls back to the lowest. The last stair is 0.0004 from both Levels, so neither is
    // chosen.
    const PassCase cases[] = {
        {"wall just below the upper Level", placed("Wall", 9.9995, {1, 2}), l0_10, 2014, 2, "partition_element_record_base_constraint"},
        {"wall below the upper Level", placed("Wall", 9.99, {1, 2}), l0_10, 2014, 1, "partition_element_record_base_constraint"},
        {"wall between equal Levels", placed("Wall", 10, {1, 2}), {{1, 10.0}, {2, 10.0}}, 2014, std::nullopt, nullptr},
        {"beam takes the higher Level", placed("StructuralFraming", -5, {1, 2}), l0_10, 2014, 2, "partition_element_record_reference_level"},
        {"2027 column", placed("StructuralColumn", 10.0005, {1, 2, 3}), l0_10_20, 2027, 2, "partition_element_record_column_base_level"},
        {"2027 column below all", placed("StructuralColumn", -3, {1, 2, 3}), l0_10_20, 2027, 1, "partition_element_record_column_base_level"},
        {"2024 column", placed("StructuralColumn", 10.0005, {1, 2, 3}), l0_10_20, 2024, std::nullopt, nullptr},
        {"2027 column on a tie", placed("StructuralColumn", 12, {1, 2, 3}), {{1, 0.0}, {2, 10.0}, {3, 10.0}}, 2027, std::nullopt, nullptr},
        {"2027 footing", placed("StructuralFoundation", 3), l0_10, 2027, 1, "partition_element_record_footing_base_level"},
        {"2026 footing", placed("StructuralFoundation", 3), l0_10, 2026, std::nullopt, nullptr},
        {"stair on a Level", placed("Stair", 10.0004), l0_10, 2014, 2, "partition_element_record_base_at_level"},
        {"stair near two Levels", placed("Stair", 0.0004), {{1, 0.0}, {2, 0.0008}}, 2014, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DecodedElement> list{c.element};
        // The passes take pointers to lists and edit the elements in place, so the results are
        // read back from list, not from the table row.
        std::vector<DecodedElement>* lists[] = {&list};
        // Both passes run on every row, so a row without a Level shows that neither of them bound
        // it. The 2026 footing at 3, for example, is left alone by the constraint pass and is not
        // on a Level for the second.
        lv::resolve_base_constraint_levels(c.release, c.levels, lists);
        lv::resolve_base_at_level(c.levels, lists);
        EXPECT_EQ(psm::first_ref_id(list[0].fields, "m_levelId"), c.level);
        const auto* source = named(list[0], "m_levelBindSource");
        // A missing source field and a null expectation both become an empty string. This avoids
        // building a std::string from a null pointer.
        EXPECT_EQ(source ? source->text : std::string(), c.source ? c.source : "");
        if (c.level) {
            EXPECT_TRUE(named(list[0], "m_level_bound")->flag);
        }
    }
}

TEST(LevelPasses, SameClassHostsAndBaseElevations) {
    const lv::LevelElevations l0_10{{1, 0.0}, {2, 10.0}};
    // The stairs trace the elevation rule against a Level at 10. At 9.9 the stair is 0.1 short and
    // goes up to Level 2. At 9.4 it is 0.6 short and stays with Level 1. At 9.6, 0.4 short, it is
    // too uncertain to bind. The rule depends on class, since a wall at 9.9 gets nothing, and
    // equal Levels again give no answer.
    const PassCase cases[] = {
        {"stair just below a Level", placed("Stair", 9.9), l0_10, 0, 2, "partition_element_record_base_elevation"},
        {"stair in the gap", placed("Stair", 9.6), l0_10, 0, std::nullopt, nullptr},
        {"stair well below a Level", placed("Stair", 9.4), l0_10, 0, 1, "partition_element_record_base_elevation"},
        {"stair above every Level", placed("Stair", 10.0005), l0_10, 0, 2, "partition_element_record_base_elevation"},
        {"wall in the same place", placed("Wall", 9.9), l0_10, 0, std::nullopt, nullptr},
        {"fixture under two equal Levels", placed("LightingFixture", 9.9), {{5, 10.0}, {8, 10.0}}, 0, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DecodedElement> list{c.element};
        std::vector<DecodedElement>* lists[] = {&list};
        lv::resolve_remaining_levels(c.levels, lists);
        EXPECT_EQ(psm::first_ref_id(list[0].fields, "m_levelId"), c.level);
        const auto* source = named(list[0], "m_levelBindSource");
        EXPECT_EQ(source ? source->text : std::string(), c.source ? c.source : "");
    }

    // Level 3 does not occur in l0_10, so if the unbound sweep ends up with 3, it can only have
    // come from the sweep it names.
    auto bound_sweep = [](std::uint32_t id) {
        auto e = placed("WallSweep", 50, {}, {}, id);
        lv::bind_record_level(e, 3, "x");
        return e;
    };
    // One bound wall sweep named: its Level. Two: on to the elevation rule,
    // which binds the Level at or below a sweep well above every Level.
    std::vector<DecodedElement> one{bound_sweep(40), placed("WallSweep", 50, {}, {40, 99})};
    std::vector<DecodedElement> two{bound_sweep(40), bound_sweep(41), placed("WallSweep", 50, {}, {40, 41})};
    for (auto* list : {&one, &two}) {
        std::vector<DecodedElement>* lists[] = {list};
        lv::resolve_remaining_levels(l0_10, lists);
    }
    EXPECT_EQ(psm::first_ref_id(one.back().fields, "m_levelId"), 3u);
    EXPECT_EQ(named(one.back(), "m_levelBindSource")->text, "partition_element_record_same_class_host");
    EXPECT_EQ(psm::first_ref_id(two.back().fields, "m_levelId"), 2u);
    EXPECT_EQ(named(two.back(), "m_levelBindSource")->text, "partition_element_record_base_elevation");
}

TEST(InstanceSelection, CopiesAndNestedComponents) {
    auto copy = [](std::uint32_t id, const char* stream, std::uint64_t offset, double height) {
        auto r = record(id, -2000080, {}, {0, 0, 0, 1, 1, height});
        r.stream = stream;
        r.offset = offset;
        return r;
    };
    // The rows rank copies of one id. The partition number decides first and is compared as a
    // number: 12 beats 3, though as text it would sort lower. Next comes the rounded height, then
    // the later offset. Heights 3.00001 and 3.00002 round alike, so offset 9 wins although its
    // copy is slightly lower. A stream without a number ranks as 0 and ties with Partitions/0, so
    // its height of 9 decides.
    struct Case {
        const char* what;
        std::vector<Record> copies;
        std::uint64_t winner_offset;
    } cases[] = {
        {"higher partition", {copy(7, "Partitions/12", 1, 1), copy(7, "Partitions/3", 2, 5)}, 1},
        {"taller copy", {copy(7, "Partitions/3", 1, 3.00004), copy(7, "Partitions/3", 2, 3.00006)}, 2},
        {"same rounded height, later offset", {copy(7, "Partitions/3", 9, 3.00001), copy(7, "Partitions/3", 2, 3.00002)}, 9},
        {"full tie keeps the first", {copy(7, "Partitions/3", 4, 1), copy(7, "Partitions/3", 4, 1)}, 4},
        {"no number ranks as 0", {copy(7, "Partitions/x", 1, 9), copy(7, "Partitions/0", 2, 1)}, 1},
    };
    for (const auto& c : cases) {
        const auto selected = rec::select_instance_records(c.copies);
        ASSERT_EQ(selected.size(), 1u) << c.what;
        EXPECT_EQ(selected.at(7).offset, c.winner_offset) << c.what;
    }
    // The test is on the sides, not on the product. A box of 1 by 1 by 1e-6 is dropped, while one
    // with three sides of 1.1e-6 is kept, though its volume is far smaller.
    EXPECT_TRUE(rec::select_instance_records({record(1, -2000080, {}, {0, 0, 0, 1, 1, 1e-6})}).empty());
    EXPECT_EQ(rec::select_instance_records({record(1, -2000080, {}, {0, 0, 0, 1.1e-6, 1.1e-6, 1.1e-6})}).size(), 1u);
    EXPECT_EQ(rec::select_instance_records({record(1, -2000080, {}, {0, 0, 0, 50000, 1, 1})}).size(), 1u);

    // Two records of this category that name each other count as one device, and 100, the lower id
    // and the first listed, stays. The two checks after it show the limits: another category keeps
    // both, and so does a pair of mixed categories.
    const auto devices = rec::select_instance_records({record(100, -2008087, {140}), record(140, -2008087, {100})});
    EXPECT_EQ(devices.size(), 1u);
    EXPECT_TRUE(devices.contains(100));
    EXPECT_EQ(rec::select_instance_records({record(100, -2001120, {140}), record(140, -2001120, {100})}).size(), 2u);
    EXPECT_EQ(rec::select_instance_records({record(100, -2008087, {140}), record(140, -2001060, {100})}).size(), 2u);
}

TEST(OpeningHosts, CandidatesAndBinding) {
    DecodedElement door;
    const std::set<std::uint32_t> walls{77, 301, 420, 900};
    // 77 comes first as the last wall in the reference list. The others follow as 420, 301 and
    // 900, which lie 80, 199 and 400 away from the opening's id 500. The id 2^32 + 77 must not be
    // read as wall 77. The first candidate also becomes the provisional m_hostId.
    rec::attach_host_candidates(record(500, -2000023, {301, 900, 420, 77, 500, (std::uint64_t{1} << 32) + 77}), walls, door);
    EXPECT_EQ(ids_of(door, "m_hostCandidateIds"), (std::vector<std::uint32_t>{77, 420, 301, 900}));
    EXPECT_EQ(psm::first_ref_id(door.fields, "m_hostId"), 77u);
    EXPECT_EQ(named(door, "m_host_provenance")->text, "partition_element_record_reference_list");

    auto wall = [](std::uint32_t id, const char* cls) {
        DecodedElement w;
        w.id = id;
        w.class_name = cls;
        return w;
    };
    // Candidates are attached before any wall's class is known, so each opening starts with 77 as
    // its host and 420 in reserve. The aggregate field is added afterwards, as a later step would
    // find it.
    auto opening = [](std::vector<std::uint64_t> refs, bool aggregate = false) {
        DecodedElement o;
        rec::attach_host_candidates(record(500, -2000014, std::move(refs)), {77, 420}, o);
        if (aggregate) psm::push(o.fields, "m_aggregate_whole", psm::element_ref(1));
        return o;
    };
    const std::vector<DecodedElement> plain{wall(77, "Wall"), wall(420, "Wall")};
    const std::vector<DecodedElement> curtain{wall(77, "CurtainWall"), wall(420, "Wall")};
    const std::vector<DecodedElement> all_curtain{wall(77, "CurtainWall"), wall(420, "CurtainWall")};
    // Binding corrects the provisional host. If 77 is a curtain wall, the next candidate, 420,
    // takes over. If no candidate is left, or the opening belongs to an aggregate, the host and
    // its provenance must both be removed.
    struct Case {
        const char* what;
        const std::vector<DecodedElement>* walls;
        DecodedElement opening;
        std::optional<std::uint32_t> host;
    } cases[] = {
        {"first candidate", &plain, opening({420, 77}), 77},
        {"past a curtain wall", &curtain, opening({420, 77}), 420},
        {"only curtain walls", &all_curtain, opening({420, 77}), std::nullopt},
        {"part of an aggregate", &plain, opening({420, 77}, true), std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DecodedElement> openings{c.opening};
        rec::bind_opening_hosts(*c.walls, openings);
        EXPECT_EQ(psm::first_ref_id(openings[0].fields, "m_hostId"), c.host);
        // The candidate list is working data for this step and must not remain on the finished
        // element.
        EXPECT_EQ(count_named(openings[0], "m_hostCandidateIds"), 0u);
        EXPECT_EQ(count_named(openings[0], "m_host_provenance"), c.host ? 1u : 0u);
        const auto once = openings[0].fields;
        // With the candidate list gone, a second run has nothing to choose from. It must leave the
        // fields alone rather than take the missing list as a reason to drop the host.
        rec::bind_opening_hosts(*c.walls, openings);
        EXPECT_EQ(openings[0].fields.size(), once.size());
    }
}

TEST(BeamCuts, TrimToTheNamedColumns) {
    const auto first = record(10, -2001330, {}, {-0.5, 4, 0, 0.5, 6, 4});
    const auto second = record(11, -2001330, {}, {9.5, 4, 0, 10.5, 6, 4});
    // The top of this column is at 3, exactly where the beams' underside begins. Touching faces
    // share no height, so it must not cut.
    const auto low = record(12, -2001330, {}, {9.5, 4, -4, 10.5, 6, 3});
    const Record* columns[] = {&first, &second, &low};
    // The beam runs along X from 0 to 10. The first column covers X from -0.5 to 0.5, so the start
    // moves to 0.5, and the second begins at 9.5, so the end moves there. A column cuts only if
    // the beam references it, which is why naming 10 alone leaves the end at 10. A square plan has
    // no longer side to trim along.
    struct Case {
        const char* what;
        std::vector<std::uint64_t> refs;
        std::array<double, 6> box;
        std::optional<std::pair<double, double>> cut;
    } cases[] = {
        {"both ends", {10, 11}, {0, 4.5, 3, 10, 5.5, 3.5}, std::pair{0.5, 9.5}},
        {"first column only", {10}, {0, 4.5, 3, 10, 5.5, 3.5}, std::pair{0.5, 10.0}},
        {"column not named", {}, {0, 4.5, 3, 10, 5.5, 3.5}, std::nullopt},
        {"column touching the bottom face", {12}, {0, 4.5, 3, 10, 5.5, 3.5}, std::nullopt},
        {"square plan", {10, 11}, {0, 0, 3, 10, 10, 3.5}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto cut = r2023::beam_column_trim(record(1, -2001320, c.refs, c.box), columns);
        ASSERT_EQ(cut.has_value(), c.cut.has_value());
        // The assertion above has already matched presence against the table, so an absent cut is
        // a finished case here, and the reads below are never made on an empty optional.
        if (!cut) continue;
        EXPECT_EQ(cut->axis, 0);
        EXPECT_EQ(cut->start, c.cut->first);
        EXPECT_EQ(cut->end, c.cut->second);
    }
}

TEST(Records2023, TypeNames) {
    // A type symbol is a record whose placement kind differs from the one record() sets. The
    // BuildsElementsIntoTheirLists test counts the same value as not placed.
    auto symbol = [](std::uint32_t id, std::int64_t category, std::vector<std::uint64_t> refs) {
        auto r = record(id, category, std::move(refs));
        r.placement_kind = 0xFFFF8000;
        return r;
    };
    const std::map<std::uint32_t, std::string> entries{{20, "36\" x 84\""}, {21, "Single-Flush"}, {22, "Other"}, {23, "Second"}};
    // Record 500 is the one that resolves. It names symbol 20 once, and 30 has no entry. The
    // symbol in turn names 21, which has an entry but no record, and that gives the family. Naming
    // a symbol twice, naming two symbols, or naming a symbol without a clear family leaves the
    // record out of the result altogether.
    const std::vector<Record> scanned{
        symbol(20, -2000023, {21, 20}),
        symbol(22, -2000023, {21, 23}),  // two named non-record ids: no family
        record(500, -2000023, {20, 30}),
        record(501, -2000023, {20, 20}),  // its symbol twice
        record(502, -2000023, {20, 22}),  // two symbols
        record(503, -2000023, {22}),
    };
    const auto types = r2023::instance_types_2023(scanned, entries);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types.at(500).type_id, 20u);
    EXPECT_EQ(types.at(500).type_name, "36\" x 84\"");
    EXPECT_EQ(types.at(500).family_name, "Single-Flush");

    // Wall type 40 is referenced by walls only, material 41 by walls and
    // floors; 42 and 43 by the same categories.
    const std::vector<Record> system{record(600, -2000011, {40, 41}), record(601, -2000032, {41}),
                                     record(602, -2000011, {42, 43}), record(603, -2000011, {41})};
    const std::map<std::uint32_t, std::string> referenced{{40, "Generic - 8\""}, {41, "Concrete"}, {42, "A"}, {43, "B"}};
    const auto cats = r2023::referencing_categories(system, {});
    EXPECT_EQ(cats.at(41), (std::set<std::int64_t>{-2000032, -2000011}));
    // Wall 600 names 40, referenced from one category, and 41, referenced from two, so 40 is the
    // more specific and wins. For 602 the candidates 42 and 43 are equally specific and nothing is
    // chosen. Wall 603 has no rival to 41, so being shared with floors does not rule it out.
    const auto sys = r2023::system_type_names_2023(system, cats, referenced);
    EXPECT_EQ(sys.at(600), (std::pair<std::uint32_t, std::string>{40, "Generic - 8\""}));
    EXPECT_FALSE(sys.contains(602));
    EXPECT_EQ(sys.at(603).first, 41u);  // a single candidate
}

// A placed-instance frame of the 32-bit layout, marker 52 bytes in: own id
// and header tag, category, the words before the marker, the box and an
// empty reference list.
scanner_fixtures::Bytes frame_32(std::uint32_t id, std::int64_t category) {
    // Offsets near the marker are written relative to m, and the id, header tag and category from
    // the start of the frame. Moving m would therefore change the distance between the two groups.
    constexpr std::size_t m = 52;
    scanner_fixtures::Stream s(std::byte{0});
    // The tags 20, 21 and 22 written in this frame have to match the schema numbers that the rooms
    // test declares for the header, outline and parents classes.
    s.put<std::uint32_t>(0, id).put<std::uint16_t>(8, 20).put<std::int64_t>(14, category);
    s.put<std::uint32_t>(m - 26, 0xFFFFFFFF).put<std::uint32_t>(m - 22, 0xFFFFFFFF).put<std::uint32_t>(m - 14, 0xFFFFEF7F);
    s.put<std::uint16_t>(m - 6, 7).put<std::uint16_t>(m, 21).put<std::uint32_t>(m + 2, 0xFFFFFFFF).put<std::uint16_t>(m + 6, 22);
    // Six doubles take 48 bytes, from m + 8 to m + 56, and the zero for the empty list follows
    // directly. The final size of m + 64 = 116 leaves four zero bytes after it.
    s.f64s(m + 8, {0, 0, 0, 10, 8, 9}).put<std::uint32_t>(m + 56, 0);
    return s.resize(m + 64).bytes();
}

TEST(Records2023, RoomsTakeTheirNumbersAndNamesFromParameterEntries) {
    constexpr std::int64_t kRooms = -2000160;
    for (const std::uint32_t release : {2015u, 2019u, 2023u}) {
        SCOPED_TRACE(release);
        partition_fixture::FileSpec spec;
        spec.year = static_cast<int>(release);
        spec.declared = {9, 10};
        spec.schema = {{20, "ElementHeader"}, {21, "Outline"}, {22, "ElementParents"}};
        // Two room frames are followed by parameter entries for room 9 alone, so room 10 shows
        // what happens without them. The entries are built for the release under test, while the
        // frames are the same in each run.
        spec.partitions["Partitions/1"] = scanner_fixtures::cat(
            {frame_32(9, kRooms), frame_32(10, kRooms), scanner_fixtures::room_entries(release, 9, "101", "Kitchen")});
        auto file = partition_fixture::open_file(spec);
        Mvp mvp;
        r2023::recover_2023_records(file, release, mvp);
        const auto& rooms = mvp[Mvp::Rooms];
        ASSERT_EQ(rooms.size(), 2u);
        // Gives no value when the field is missing or is not text, so a failed recovery shows up
        // as a mismatch instead of a null dereference.
        auto text = [](const DecodedElement& e, std::string_view name) {
            const auto* f = e.field(name);
            return f && f->kind == Kind::Text ? std::optional<std::string>(f->text) : std::nullopt;
        };
        EXPECT_EQ(rooms[0].id, 9u);
        EXPECT_EQ(text(rooms[0], "m_name"), "Kitchen");
        EXPECT_EQ(text(rooms[0], "m_number"), "101");
        EXPECT_EQ(text(rooms[0], "m_room_parameter_source"), "partition_room_parameter_entries");
        EXPECT_FALSE(text(rooms[1], "m_number"));  // no entries: unchanged
    }
}

TEST(Records2023, BuildsElementsIntoTheirLists) {
    // A second copy of wall 700 in a higher partition. It should win, and its extra reference 800
    // makes the winner recognisable in the returned map.
    auto copy = record(700, -2000011, {355, 800});
    copy.stream = "Partitions/12";
    copy.offset = 5;
    auto flat = record(701, -2000080, {}, {0, 0, 0, 1, 1, 0});
    auto type_symbol = record(702, -2000080);
    type_symbol.placement_kind = 0xFFFF8000;
    // Window 703 and this record name each other, and its class tag equals the 33 passed to the
    // build below. It should count as part of the window and not become an element.
    auto nested = record(704, -2000080, {703});
    nested.class_tag = 33;
    std::vector<Record> scanned{record(700, -2000011, {355}), copy, flat, type_symbol, record(703, -2000014, {700, 704}),
                                nested, record(705, -2000051), record(706, -2001330, {355})};
    rvt::partition_element_records_2023::RecordStages stages;
    stages.keep_left_out = true;
    Mvp mvp;
    const std::set<std::uint32_t> levels{355};
    // The returned map holds the references of the records that pass selection, not just of those
    // that become elements. Eight records carry seven ids; 701 has no height and 702 is a symbol,
    // which leaves five. 704 and 705 stay in the map although no element is built for them.
    const auto refs = r2023::build_2023_records(scanned, nullptr, nullptr, nullptr, 33, &levels, mvp, stages);
    EXPECT_EQ(refs.size(), 5u);  // 700, 703, 704, 705, 706
    EXPECT_EQ(refs.at(700), (std::vector<std::uint64_t>{355, 800}));
    ASSERT_EQ(mvp[Mvp::Walls].size(), 1u);
    EXPECT_EQ(mvp[Mvp::Walls][0].provenance.stream, "Partitions/12");
    EXPECT_EQ(psm::first_ref_id(mvp[Mvp::Walls][0].fields, "m_levelId"), 355u);
    ASSERT_EQ(mvp[Mvp::Windows].size(), 1u);
    EXPECT_EQ(psm::first_ref_id(mvp[Mvp::Windows][0].fields, "m_hostId"), 700u);
    // The structural column goes to the general instance list, so the Columns list has to stay
    // empty.
    ASSERT_EQ(mvp[Mvp::Instances].size(), 1u);
    EXPECT_EQ(mvp[Mvp::Instances][0].class_name, "StructuralColumn");
    EXPECT_TRUE(mvp[Mvp::Columns].empty());
    ASSERT_EQ(stages.left_out.size(), 1u);
    EXPECT_EQ(stages.left_out[0].label, "without_volume");
    EXPECT_EQ(stages.left_out[0].element_id, 701u);
    // Counters are numbered from 1 and indexed from 0, so counter 9 is p3[8]. Partitions/3 holds
    // seven records: five are counted once each under a reason for leaving them out, and the other
    // two, 703 and 706, become elements.
    const auto& p3 = stages.counts_mut("Partitions/3");
    EXPECT_EQ(p3[8], 1u);   // counter 9: not placed
    EXPECT_EQ(p3[10], 1u);  // counter 11: without volume
    EXPECT_EQ(p3[12], 1u);  // counter 13: the losing copy
    EXPECT_EQ(p3[17], 1u);  // counter 18: nested in the window
    EXPECT_EQ(p3[18], 1u);  // counter 19: no class
    // The three built elements are counted under the partition of the record used: the wall in
    // Partitions/12, the window and the column in Partitions/3.
    EXPECT_EQ(p3[19] + stages.counts_mut("Partitions/12")[19], 3u);
}

TEST(PartitionSchemaMvp, FlattensListAfterList) {
    Mvp mvp;
    // Flattening is called on an rvalue, so a temporary copy is used here and mvp itself remains
    // available for the pushes below.
    EXPECT_TRUE(Mvp(mvp).into_elements().empty());
    // The lists are filled in a different order from the one expected. Level first and Furniture
    // last must therefore come from the order of the lists, not from the order of insertion.
    mvp[Mvp::Instances].push_back(placed("Furniture", 0));
    mvp[Mvp::Levels].push_back(placed("Level", 0));
    mvp[Mvp::Walls].push_back(placed("Wall", 0));
    const auto all = std::move(mvp).into_elements();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.front().class_name, "Level");
    EXPECT_EQ(all.back().class_name, "Furniture");
}

}  // namespace

namespace {

namespace curtain = rvt::research::partition_schema_mvp::curtain;

TEST(CurtainPartTypes, TypeAmongTheReferences) {
    // The keys stand for records and the names for ids with a name. A type is a named reference
    // that is not itself a key, so 30 is ruled out despite its name. Two such ids are ambiguous,
    // but the same id twice still counts as one, unlike in the instance types above. An unknown
    // part or an absent id gives no type.
    const curtain::ReferenceMap refs{{10, {20, 30, 10}}, {11, {20, 21}}, {12, {20, 20}}, {30, {}}};
    const curtain::Names names{{20, "Rectangular Mullion"}, {21, "Other"}, {30, "A record"}};
    EXPECT_EQ(curtain::curtain_part_type(refs, names, 10), 20u);  // 30 is a record
    EXPECT_FALSE(curtain::curtain_part_type(refs, names, 11));     // two plain types
    EXPECT_EQ(curtain::curtain_part_type(refs, names, 12), 20u);
    EXPECT_FALSE(curtain::curtain_part_type(refs, names, 13));
    EXPECT_FALSE(curtain::curtain_part_type(refs, names, std::nullopt));
}

TEST(CurtainPartTypes, FamiliesOfTypeRecords) {
    // 2016's type-record frame (tag 0x0255), the type id, and the family id
    // 283 bytes after the frame.
    auto type_record = [](std::uint32_t type, std::uint32_t family) {
        // Sized up front (g++ 12 warns falsely about growing a vector
        // built from a list).
        std::vector<std::byte> b(300, std::byte{0});
        // The tag 0x0255 is stored low byte first, as 0x55 and then 0x02. The family id ends at
        // 283 + 4 = 287, inside the 300 bytes reserved.
        const std::byte head[] = {std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0x55},
                                  std::byte{0x02}, std::byte{1}};
        std::memcpy(b.data(), head, sizeof head);
        std::memcpy(b.data() + 10, &type, 4);
        std::memcpy(b.data() + 283, &family, 4);
        return b;
    };
    const curtain::Names names{{20, "T"}, {21, "U"}, {40, "Family"}, {41, "Other family"}};
    // A slot can be present yet hold no family, which records that the type was seen but is
    // unsettled. Two different families, or one without a name, lead to that state. It is final: a
    // named family that arrives after an unnamed one does not fill the slot, so the order of the
    // records makes no difference.
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> records;
        std::optional<std::uint32_t> family;
    } cases[] = {
        {"one record", {{20, 40}}, 40},
        {"the same family twice", {{20, 40}, {20, 40}}, 40},
        {"two families", {{20, 40}, {20, 41}}, std::nullopt},
        {"an unnamed family later", {{20, 40}, {20, 99}}, std::nullopt},
        {"unnamed first, then named", {{20, 99}, {20, 40}}, std::nullopt},
    };
    for (const auto& c : cases) {
        curtain::FamilySlots slots;
        // Slots carry over from one call to the next, as if the records came from separate chunks,
        // so agreement and conflict are judged across calls.
        for (const auto& [type, family] : c.records) curtain::note_type_families(type_record(type, family), 2016, {20}, names, slots);
        ASSERT_TRUE(slots.contains(20)) << c.what;
        EXPECT_EQ(slots.at(20), c.family) << c.what;
    }
    curtain::FamilySlots unwanted;
    // Type 21 is not among the wanted ids, and the next call passes release 2024 with a 2016
    // frame. Neither may create a slot, not even an empty one, since an empty slot would mean a
    // conflict.
    curtain::note_type_families(type_record(21, 40), 2016, {20}, names, unwanted);
    curtain::note_type_families(type_record(20, 40), 2024, {20}, names, unwanted);
    EXPECT_TRUE(unwanted.empty());
}

}  // namespace
