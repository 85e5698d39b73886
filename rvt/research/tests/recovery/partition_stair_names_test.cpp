/*
 * Checks the step that gives stairs and stair parts of 2024 models their type, family and element
 * names. An in-memory Model holds the elements together with the lookups the step asks for, so a
 * test edits its maps, calls run() and compares the fields the step appended. A part's element
 * name is built on the name of its stair, so whatever keeps a stair unnamed keeps its parts
 * unnamed too. Fields form an ordered list, and many checks depend on that order as well as on the
 * values.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/stairs.hpp"

namespace {

using rvt::DecodedElement;
using rvt::InstanceField;
namespace mvp = rvt::research::partition_schema_mvp;
namespace stairs = mvp::stairs;
namespace ps = rvt::research::partition_stairs;
using ps::ComponentKind;
using ps::ComponentType;
using rvt::research::partition_element_records::PartitionElementRecord;

DecodedElement element(std::string cls, std::uint32_t id, mvp::Fields fields = {}) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    e.fields = std::move(fields);
    return e;
}

PartitionElementRecord part_record(std::uint32_t id, std::int64_t category, std::vector<std::uint64_t> refs) {
    PartitionElementRecord r;
    r.element_id = id;
    r.category = category;
    r.references = std::move(refs);
    return r;
}

// What the step writes, as (name, value) texts in order.
std::vector<std::pair<std::string, std::string>> written(const DecodedElement& e) {
    // A value that is neither text nor a reference becomes "?", so a field written with the wrong
    // kind fails the comparison instead of dropping out of it.
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [name, value] : e.fields) {
        if (value.kind == InstanceField::Kind::Text) out.emplace_back(name, value.text);
        else if (value.kind == InstanceField::Kind::Reference) out.emplace_back(name, std::to_string(value.reference_id()));
        else out.emplace_back(name, "?");
    }
    return out;
}

// A 2024 model: stairs 10 and 11 with their types, three runs, a landing
// whose record names both stairs and a stringer named by an earlier step.
struct Model {
    // The runs stand as 900, 905, 902 on purpose: numbering by list position would make 905 the
    // second run, numbering by id makes it the third.
    std::vector<DecodedElement> elements{
        element("Stair", 10),
        element("Stair", 11),
        element("StairsRun", 900, {{"m_aggregate_whole", mvp::element_ref(10)}}),
        element("StairsRun", 905, {{"m_aggregate_whole", mvp::element_ref(10)}}),
        element("StairsRun", 902, {{"m_aggregate_whole", mvp::element_ref(10)}}),
        element("StairsLanding", 950),
        element("StairsStringer", 960, {{"m_family_name", InstanceField::text_value("Kept")}}),
    };
    // Stair 10 names its type 100 twice, along with 5, which is no type at all. It must still end
    // up with the single type 100.
    std::map<std::uint32_t, std::vector<std::uint64_t>> refs{
        {10, {100, 5, 100}}, {11, {101}}, {900, {10, 200}}, {905, {10, 200}}, {902, {10, 200}},
        {950, {10, 11, 300}}, {960, {10, 400}}};
    std::map<std::int64_t, std::set<std::uint32_t>> types{
        {-2000120, {100, 101}}, {-2000919, {200}}, {-2000920, {300, 301}}, {-2000123, {400}}};
    // The third member lists the part types a stair type uses. That list settles which stair owns
    // a landing whose record names several: 300 is listed by 100 and not by 101.
    std::map<std::uint32_t, ComponentType> components{
        {100, {"Std", "Assembled Stair", {200, 300, 400}}},
        {101, {"Cast", "Cast-In-Place Stair", {301}}},
        {300, {"Land", "Monolithic Landing", {}}},
        {400, {"Side", "Stringer", {}}},
    };
    // Type 42 is missing from the ids by category above, so a run reaches it through an m_type_id
    // of its own and not through its references.
    std::map<std::uint32_t, ps::RunType> runs{{200, ps::RunType{.name = "Run A"}}, {42, ps::RunType{.name = "Own", .monolithic = true}}};
    // Run 902 names both stairs here, yet its element already has stair 10 as its whole, and that
    // is the stair it is numbered under.
    std::vector<PartitionElementRecord> records{
        part_record(900, -2000919, {10}), part_record(905, -2000919, {10}), part_record(902, -2000919, {10, 11}),
        part_record(950, -2000920, {10, 11})};

    // The id must be in the list. The reference points into the vector, so erasing elements
    // afterwards invalidates it.
    DecodedElement& at(std::uint32_t id) {
        return *std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.id == id; });
    }
    void run(std::uint32_t release = 2024) {
        // The lookups capture the model itself and read its maps when called, so changes a test
        // makes before run() take effect.
        stairs::StairNameSources s;
        // An unknown category yields an empty set, because operator[] adds an empty entry for it.
        s.type_ids = [this](std::int64_t c) { return types[c]; };
        s.references = [this](const DecodedElement& e) -> std::optional<std::vector<std::uint64_t>> {
            const auto it = refs.find(*e.id);
            if (it == refs.end()) return std::nullopt;
            return it->second;
        };
        // Ids without an entry are left out of the answer, so an unknown type shows as a missing
        // key and not as an empty type.
        s.component_types = [this](ComponentKind, const std::set<std::uint32_t>& ids) {
            std::map<std::uint32_t, ComponentType> out;
            for (const auto id : ids)
                if (components.contains(id)) out.emplace(id, components.at(id));
            return out;
        };
        s.run_types = [this](const std::set<std::uint32_t>& ids) {
            std::map<std::uint32_t, ps::RunType> out;
            for (const auto id : ids)
                if (runs.contains(id)) out.emplace(id, runs.at(id));
            return out;
        };
        s.part_records = [this] { return records; };
        stairs::attach_stair_names(release, elements, s);
    }
};

using Written = std::vector<std::pair<std::string, std::string>>;

TEST(StairNames, StairsAndPartsOf2024Files) {
    Model m;
    m.run();
    const std::string family_source = "system_family_by_type_kind";
    EXPECT_EQ(written(m.at(10)), (Written{{"m_type_id", "100"},
                                          {"m_type_name", "Std"},
                                          {"m_family_name", "Assembled Stair"},
                                          {"m_family_name_source", family_source},
                                          {"m_element_name", "Assembled Stair:Stair:10"}}));
    EXPECT_EQ(written(m.at(11)).back(), (std::pair<std::string, std::string>{"m_element_name", "Cast-In-Place Stair:Stair:11"}));
    // Runs 900, 902 and 905 name stair 10: 902 is the second.
    EXPECT_EQ(written(m.at(902)), (Written{{"m_aggregate_whole", "10"},
                                           {"m_type_id", "200"},
                                           {"m_type_name", "Run A"},
                                           {"m_family_name", "Non-Monolithic Run"},
                                           {"m_family_name_source", family_source},
                                           {"m_element_name", "Assembled Stair:Stair:10 Run 2"}}));
    // Sorted by id the runs are 900, 902, 905, so 905 is Run 3 although it stands second in the
    // list.
    EXPECT_EQ(written(m.at(905)).back().second, "Assembled Stair:Stair:10 Run 3");
    // The landing names two stairs; only stair 10's type lists its type.
    EXPECT_EQ(written(m.at(950)), (Written{{"m_aggregate_whole", "10"},
                                           {"m_type_id", "300"},
                                           {"m_type_name", "Land"},
                                           {"m_family_name", "Monolithic Landing"},
                                           {"m_family_name_source", family_source},
                                           {"m_element_name", "Assembled Stair:Stair:10 Landing 1"}}));
    // An earlier step's family stays alone; without a whole there is no name.
    EXPECT_EQ(written(m.at(960)), (Written{{"m_family_name", "Kept"}}));
}

TEST(StairNames, WhatIsLeftUnnamed) {
    auto fields_of = [](Model& m, std::uint32_t id) { return written(m.at(id)); };
    {
        // In other releases the step writes nothing: the stair stays empty and the run keeps just
        // the whole it began with.
        for (const std::uint32_t release : {2023u, 2025u}) {
            Model m;
            m.run(release);
            EXPECT_TRUE(fields_of(m, 10).empty());
            EXPECT_EQ(fields_of(m, 902).size(), 1u);
        }
        Model m;
        // The first two elements are the stairs. Without a stair in the list the run does not even
        // get its type fields.
        m.elements.erase(m.elements.begin(), m.elements.begin() + 2);
        m.run();
        EXPECT_EQ(fields_of(m, 902).size(), 1u);
    }
    {
        // Two stair types: stair 10 gets no type, and its parts no names.
        Model m;
        m.refs[10] = {100, 101};
        m.run();
        EXPECT_TRUE(fields_of(m, 10).empty());
        // The five are the whole it came with, then type id, type name, family and family source;
        // the element name is what is missing.
        EXPECT_EQ(fields_of(m, 902).size(), 5u);  // the run's type and family only
        EXPECT_EQ(fields_of(m, 950).size(), 4u);  // typed, but no stair settled or named
    }
    {
        // A stair type without family word: type fields, no family, no name.
        Model m;
        m.components[100].family.reset();
        m.run();
        EXPECT_EQ(fields_of(m, 10), (Written{{"m_type_id", "100"}, {"m_type_name", "Std"}}));
        // The run still gets its own type and family, but a stair without a name gives it nothing
        // to build an element name on.
        EXPECT_EQ(fields_of(m, 902).back().first, "m_family_name_source");
    }
    {
        // Both stairs' types list the landing's type: its stair is not settled.
        Model m;
        m.components[101].component_types.insert(300);
        m.run();
        // The first field is the type id because no m_aggregate_whole was written ahead of it.
        EXPECT_EQ(fields_of(m, 950).front().first, "m_type_id");
        EXPECT_EQ(fields_of(m, 950).back().first, "m_family_name_source");
    }
    {
        // A part missing from the partition records of its kind.
        Model m;
        // Position 2 holds the record of run 902. Without it 902 gets no number, and it leaves no
        // gap either: 905 moves up from Run 3 to Run 2.
        m.records.erase(m.records.begin() + 2);
        m.run();
        EXPECT_EQ(fields_of(m, 902).back().first, "m_family_name_source");
        EXPECT_EQ(fields_of(m, 905).back().second, "Assembled Stair:Stair:10 Run 2");
    }
}

TEST(StairNames, APartWithItsOwnType) {
    for (const bool named : {false, true}) {
        Model m;
        auto& run = m.at(900);
        // The run's references name type 200, but the type it already carries wins.
        run.fields.emplace_back("m_type_id", mvp::element_ref(42));
        if (named) run.fields.emplace_back("m_type_name", InstanceField::text_value("Given"));
        m.run();
        const auto w = written(m.at(900));
        if (!named) {
            // The type id is appended again with the same value, so 42 shows twice when the type
            // name was missing.
            EXPECT_EQ(w, (Written{{"m_aggregate_whole", "10"},
                                  {"m_type_id", "42"},
                                  {"m_type_id", "42"},
                                  {"m_type_name", "Own"},
                                  {"m_family_name", "Monolithic Run"},
                                  {"m_family_name_source", "system_family_by_type_kind"},
                                  {"m_element_name", "Assembled Stair:Stair:10 Run 1"}}));
        } else {
            // With a type name given, neither type id nor type name is added: whole, type id and
            // given name come first, so the family is at index 3 and six fields remain in all.
            EXPECT_EQ(w[3], (std::pair<std::string, std::string>{"m_family_name", "Monolithic Run"}));
            EXPECT_EQ(w.size(), 6u);
        }
    }
}

}  // namespace
