// The export-phase filter: exclusions by phase, the rooms' fallback phase and
// the choice of an export phase by name or number.

#include <gtest/gtest.h>

#include "rvt/phases.hpp"

namespace {

using namespace rvt::phases;

// Phases A (10), B (20), C (30).
PhaseFilter abc() {
    // The phase order is the timeline the exclusions are worked out on, and the last phase starts
    // as the export phase. exclusions() is a plain function of that order, an export phase and the
    // element list, so its result has to be stored after those fields are filled.
    PhaseFilter f;
    f.phase_order = {10, 20, 30};
    f.phase_names = {{10, "A"}, {20, "B"}, {30, "C"}};
    f.export_phase = 30;
    // Each entry is an element, the phase that creates it and the phase that demolishes it, with
    // -1 for none. Elements 4 and 5 name phase 99, which is not in the order, and neither of them
    // ends up excluded below.
    f.element_phases = {{1, 30, -1}, {2, 10, 20}, {3, 10, 30}, {4, 99, -1}, {5, 20, 99}};
    f.exclusions = exclusions(f.phase_order, 30, f.element_phases);
    return f;
}

TEST(Phases, ExclusionsFollowTheExportPhase) {
    const auto f = abc();
    // Demolition in the export phase itself already excludes: element 3 goes in phase 30 and is
    // out at 30. Element 1, created in 30, stays.
    EXPECT_EQ(f.exclusions, (std::map<std::uint64_t, PhaseExclusion>{{2, PhaseExclusion::demolished},
                                                                     {3, PhaseExclusion::demolished}}));
    // Moving back to phase 20 recomputes the map. Element 1 (created in 30) is now too late,
    // element 2 (demolished in 20) is still out, and element 3 returns because its demolition in
    // 30 lies ahead.
    auto b = choose_export_phase(f, "B", 2020);
    ASSERT_TRUE(b) << b.error().text();
    EXPECT_TRUE(b->chosen);
    EXPECT_EQ(b->export_phase, 20);
    EXPECT_EQ(b->exclusions, (std::map<std::uint64_t, PhaseExclusion>{{1, PhaseExclusion::not_yet_created},
                                                                      {2, PhaseExclusion::demolished}}));
    EXPECT_TRUE(exclusions(f.phase_order, 99, f.element_phases).empty());
}

TEST(Phases, ChoosingByNameOrNumber) {
    auto f = abc();
    // "20" is now both the name of phase 30 and the ElementId of phase B, and the name decides.
    f.phase_names[30] = "20";  // a name wins over a number
    auto by_name = choose_export_phase(f, "20", 2021);
    ASSERT_TRUE(by_name);
    EXPECT_EQ(by_name->export_phase, 30);
    auto by_number = choose_export_phase(f, "+10", 2021);
    ASSERT_TRUE(by_number);
    EXPECT_EQ(by_number->export_phase, 10);

    // This filter also has no phases, yet the refusal below quotes its error, so the error has to
    // be tested ahead of the empty list.
    PhaseFilter broken;
    broken.error = "two project phase lists disagree";
    const struct {
        PhaseFilter filter;
        std::string text;
        std::optional<std::uint32_t> release;
        std::string message;
    } refusals[] = {
        {f, "+", 2021,
         "the file has no phase named or numbered \"+\"; its phases are \"A\" (ElementId 10), \"B\" (ElementId 20), "
         "\"20\" (ElementId 30)"},
        {f, "say \"x\"", 2021,
         "the file has no phase named or numbered \"say \\\"x\\\"\"; its phases are \"A\" (ElementId 10), \"B\" (ElementId "
         "20), \"20\" (ElementId 30)"},
        {f, "B", 2014,
         "the export phase is applied to Revit 2015 and later, and this file is Revit 2014: it writes every element and "
         "room whatever its phase"},
        {broken, "B", 2021,
         "the project's phases could not be read (two project phase lists disagree), so the export phase cannot be chosen"},
        {PhaseFilter{}, "B", 2021,
         "this file lists no project phases (a family, or a release whose phases are not read), so no export phase can be "
         "chosen"},
    };
    for (const auto& r : refusals) {
        auto got = choose_export_phase(r.filter, r.text, r.release);
        ASSERT_FALSE(got) << r.text;
        EXPECT_EQ(got.error().text(), r.message);
    }
    // A phase without a name is listed by its ElementId alone, and an empty text does not select
    // it.
    PhaseFilter unnamed;
    unnamed.phase_order = {7};
    EXPECT_EQ(choose_export_phase(unnamed, "", 2021).error().text(),
              "the file has no phase named or numbered \"\"; its phases are ElementId 7");
}

TEST(Phases, RoomsAreJudgedByTheFallbackUntilAPhaseIsChosen) {
    auto f = abc();
    f.room_phases = {{100, 10}, {101, 20}, {102, 20}, {103, 30}};
    ASSERT_TRUE(fallback_needs_placed_rooms(f));
    // The placed rooms are in phases 10, 20 and 20 and none is in export phase 30, so the rooms
    // are judged by phase 20, which two of them share.
    settle_room_fallback(f, {100, 101, 102});  // room 103 is not placed
    EXPECT_EQ(f.room_fallback_phase, 20);
    EXPECT_EQ(f.fallback_room_count, 2u);
    EXPECT_TRUE(f.room_outside_export_phase(100));
    EXPECT_FALSE(f.room_outside_export_phase(101));
    EXPECT_FALSE(f.room_outside_export_phase(999));  // no known phase
    auto chosen = choose_export_phase(f, "C", 2021);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->room_fallback_phase, 20);  // kept, but rooms now go by the chosen phase
    EXPECT_TRUE(chosen->room_outside_export_phase(101));
    EXPECT_FALSE(chosen->room_outside_export_phase(103));
    // A placed room in the last phase removes the fallback.
    settle_room_fallback(f, {100, 103});
    // With no fallback the rooms are held against export phase 30 again: room 103 is in it, room
    // 100 (phase 10) is not.
    EXPECT_EQ(f.room_fallback_phase, std::nullopt);
    EXPECT_FALSE(f.room_outside_export_phase(103));
    EXPECT_TRUE(f.room_outside_export_phase(100));
}

}  // namespace
