// Project units from "UnitsElem" graphs and the phases collected from the
// records of a walk.

#include <gtest/gtest.h>

#include "rvt/research/native_phases.hpp"
#include "rvt/research/native_project_units.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"

namespace {

namespace nu = rvt::research::native_project_units;
namespace np = rvt::research::native_phases;
using namespace native_graph_fixture;

// Spec, unit and symbol identifiers share this wrapper, a text inside m_typeId.
Fv type_id(std::string t) { return obj({{"m_typeId", Fv::str(std::move(t))}}); }
Fv entry(std::string spec, Fv second) { return obj({{"first", type_id(std::move(spec))}, {"second", std::move(second)}}); }
// Without fam the element has no m_famId member at all, which differs from id(-1), a member that
// is there but names no family.
Fv units_elem(std::vector<Fv> entries, std::optional<Fv> fam = std::nullopt) {
    Members m = {{"m_units", obj({{"m_formatOptionsMap", list(std::move(entries))}})}};
    if (fam) m.insert(m.begin(), {"m_famId", *fam});
    return obj(std::move(m));
}

TEST(NativeUnits, FormatMapEntries) {
    // The second argument is the element id; the refusals below show it in the message about a
    // missing m_units.
    auto read = nu::units_of(units_elem({entry("S", obj({{"m_unitTypeId", type_id("U")}})),
                                      entry("T", obj({{"m_accuracy", Fv::u64(3)},
                                                      {"m_symbolTypeId", type_id("Y")},
                                                      {"m_unitTypeId", type_id("V")}}))},
                                     id(512)),
                          1);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_TRUE(read->names_family);
    ASSERT_TRUE(read->units);
    EXPECT_EQ(read->units->at("S").unit_identifier, "U");
    // An entry without m_accuracy stays without a value and does not become 0; the whole number 3
    // in the other entry is read as 3.0.
    EXPECT_EQ(read->units->at("S").accuracy, std::nullopt);
    EXPECT_EQ(read->units->at("T").accuracy, 3.0);
    EXPECT_EQ(read->units->at("T").symbol, "Y");
    EXPECT_FALSE(nu::units_of(units_elem({}, id(-1)), 1)->names_family);

    // The array form is accepted but gives no units, so a caller has to test units apart from the
    // success of the read.
    auto arr = nu::units_of(obj({{"m_units", obj({{"m_formatOptionsArr", list({})}})}}), 1);
    ASSERT_TRUE(arr);
    EXPECT_FALSE(arr->units);
    // One row for each way a root is refused, with the exact text. A malformed entry refuses the
    // whole element instead of being skipped, and a repeated spec is refused even when both
    // entries name the same unit.
    const struct {
        Fv root;
        std::string message;
    } refusals[] = {
        {obj({}), "UnitsElem 1234 has no m_units"},
        {obj({{"m_units", obj({})}}), "AUnits holds neither a format map nor an array"},
        {obj({{"m_units", obj({{"m_formatOptionsMap", u(1)}})}}), "m_formatOptionsMap is not a list"},
        {units_elem({u(1)}), "a format map entry has no spec"},
        {units_elem({entry("S", obj({}))}), "spec S has no display unit"},
        {units_elem({entry("S", obj({{"m_unitTypeId", type_id("U")}})), entry("S", obj({{"m_unitTypeId", type_id("U")}}))}),
         "spec S is listed twice"},
    };
    for (const auto& r : refusals) {
        auto got = nu::units_of(r.root, 1234);
        // The result must have failed before error() is read; the message tells which row broke.
        ASSERT_FALSE(got) << r.message;
        EXPECT_EQ(got.error().text(), r.message);
    }
}

TEST(NativeUnits, TheProjectElementDecides) {
    // The two unit sets differ in accuracy alone, which is enough for a disagreement.
    rvt::ProjectUnits a = {{"S", {"U", "", std::nullopt}}};
    rvt::ProjectUnits b = {{"S", {"U", "", 0.5}}};
    const nu::UnitsOf project{false, a}, family{true, b}, other{false, b};
    // The record that names no family wins although it comes second, and the differing family
    // record raises no disagreement.
    EXPECT_EQ(nu::choose({family, project})->value(), a);
    EXPECT_EQ(nu::choose({project, project})->value(), a);
    EXPECT_EQ(nu::choose({project, other}).error().text(), "two UnitsElem records disagree");
    // Several family records are refused even when they are equal, while a single one is accepted
    // as the fallback below.
    EXPECT_EQ(nu::choose({family, family, family}).error().text(), "3 UnitsElem records, each naming a family");
    EXPECT_EQ(nu::choose({family})->value(), b);
    // No records at all is a success that holds no units.
    EXPECT_EQ(*nu::choose({}), std::nullopt);
}

// Builds a record that has no graph, just the phase ids of the element base. The optional base has
// to be emplaced before its values can be written.
rvt::research::native_document::Record base_record(std::uint64_t id, std::int64_t created, std::int64_t demolished) {
    rvt::research::native_document::Record r;
    r.element_id = id;
    r.status = "element_base";
    r.base.emplace();
    r.base->identity_values[rvt::research::native_element::CreatedPhase] = created;
    r.base->identity_values[rvt::research::native_element::DemolishedPhase] = demolished;
    return r;
}

TEST(NativePhases, RecordsGiveTheFilter) {
    // The collector gathers facts over all collect calls and filter_of draws the conclusions
    // afterwards, so it can compare copies of one element and place phases in the project's order.
    np::Collected c;
    const std::vector<rvt::research::native_document::Record> records = {
        record(1, "AllProjectPhases", {object("AllProjectPhases", {{"m_famId", id(-1)}, {"m_phaseIds", list({id(10), u(3), id(20)})}})}),
        record(10, "ProjectPhase", {object("ProjectPhase", {{"m_famId", id(-1)}, {"m_name", Fv::str("Existing")}})}),
        record(20, "ProjectPhase", {object("ProjectPhase", {{"m_famId", id(-1)}, {"m_name", Fv::str("New Construction")}})}),
        record(21, "ProjectPhase", {object("ProjectPhase", {{"m_famId", id(5)}, {"m_name", Fv::str("Family phase")}})}),
        record(30, "RoomElem", {object("RoomElem", {{"m_createdPhaseId", id(10)}, {"m_phaseId", id(10)}})}),
        record(30, "RoomElem", {object("RoomElem", {{"m_phaseId", id(20)}})}),  // disagreeing copy: no phase
        record(31, "RoomElem", {object("RoomElem", {{"m_phaseId", id(20)}})}),
        base_record(40, 20, -1),
        base_record(41, 10, 10),
        base_record(42, -1, -1),
    };
    for (const auto& r : records) ASSERT_TRUE(np::collect(r, c));
    const auto f = np::filter_of(c);
    // The bare 3 in the phase list is not an id object and is skipped; the order of the others is
    // kept.
    EXPECT_EQ(f.phase_order, (std::vector<std::int64_t>{10, 20}));
    // With no phase chosen, the last of the order is exported: 20 out of {10, 20}.
    EXPECT_EQ(f.export_phase, 20);
    // Phase 21 belongs to family 5, so its name is left out.
    EXPECT_EQ(f.phase_names, (std::map<std::int64_t, std::string>{{10, "Existing"}, {20, "New Construction"}}));
    EXPECT_EQ(f.room_phases, (std::map<std::uint64_t, std::int64_t>{{31, 20}}));
    // Element 41 is demolished in 10, before the export phase 20. Element 40 is created in 20
    // itself and stays, and 42 has no phases to judge.
    EXPECT_EQ(f.exclusions, (std::map<std::uint64_t, rvt::phases::PhaseExclusion>{{41, rvt::phases::PhaseExclusion::demolished}}));
    EXPECT_EQ(f.element_phases.size(), 3u);  // the room created in 10 and elements 40 and 41
    // The export leaves out the demolished element; rooms go by their own
    // phase, whatever the element exclusions say.
    EXPECT_TRUE(np::leaves_out(f, 41, false));
    EXPECT_FALSE(np::leaves_out(f, 40, false));
    // The last argument asks about a room; 41 has no room phase, so its demolition does not count
    // here.
    EXPECT_FALSE(np::leaves_out(f, 41, true));
    // Choosing by name moves the export phase back to 10, which turns the answer for 40 around.
    auto existing = rvt::phases::choose_export_phase(f, "Existing", 2021);
    ASSERT_TRUE(existing);
    EXPECT_TRUE(np::leaves_out(*existing, 40, false));  // created after the export phase
    EXPECT_TRUE(np::leaves_out(*existing, 31, true));   // a room of the later phase

    // The same collector already holds the list {10, 20} from element 1, so the shorter list of
    // element 2 contradicts it and collect itself fails.
    auto other = record(2, "AllProjectPhases", {object("AllProjectPhases", {{"m_famId", id(-1)}, {"m_phaseIds", list({id(10)})}})});
    auto disagree = np::collect(other, c);
    ASSERT_FALSE(disagree);
    EXPECT_EQ(disagree.error().text(), "two project phase lists disagree");
}

}  // namespace
