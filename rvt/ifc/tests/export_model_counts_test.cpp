// Counts over the written model: every field of the exported-model
// diagnostics, the property values the writer puts in "Pset_" sets, and the
// note a stopped candidate scan leaves.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>

#include <fmt/format.h>

#include "rvt/ifc/export_diagnostics.hpp"
#include "rvt/ifc/export_pipeline.hpp"
#include "rvt/ifc/tests/step_checker.hpp"
#include "rvt/walker.hpp"

namespace {

using namespace rvt::ifc;
using entities::Element;
using entities::IfcEntity;
using entities::PropertySet;
using entities::PropertyValue;
using V = PropertyValue;

// Builds an element whose name repeats its class, so a failing tally can be read back to its row.
// The geometry flag sets location and profile together, so these elements have both or neither.
// The property set exists only when properties are passed, and its name does not begin with
// "Pset_", so nothing put in it here is a common set value.
Element element(std::string cls, std::optional<std::size_t> storey, bool geometry, std::vector<entities::Property> own = {}) {
    Element e;
    e.class_name = std::move(cls);
    e.name = e.class_name;
    e.storey = storey;
    if (geometry) {
        e.location = entities::Point3{1, 2, 3};
        e.profile = entities::Extrusion::rectangle(1, 1, 1);
    }
    if (!own.empty()) e.property_set = PropertySet{"RvtElementRecordGeometry", std::move(own)};
    return e;
}

// Appends one entity and returns its index. The index is the identity other entities refer to:
// hosts, wholes, parts and property set targets are all such numbers, so the order of pushes
// matters and nothing may be inserted ahead of an entity already referred to.
std::size_t push(IfcModel& m, auto value) {
    m.entities.push_back(IfcEntity{std::move(value)});
    return m.entities.size() - 1;
}

using MarkerTally = Tally ExportedModelDiagnostics::*;
// Ties the name of a marker property to the tally that counts it. The table is used twice, to put
// every marker on the wall and to check every tally, so a new marker needs one row here and both
// sides follow.
const std::pair<const char*, MarkerTally> kMarkers[] = {
    {"AreaBodyRefusal", &ExportedModelDiagnostics::area_body_refusals},
    {"SlabShapeRefusal", &ExportedModelDiagnostics::slab_shape_refusals},
    {"SavedMeshRefusal", &ExportedModelDiagnostics::saved_mesh_refusals},
    {"BaseCoverRefusal", &ExportedModelDiagnostics::base_cover_refusals},
    {"BodyEndRefusal", &ExportedModelDiagnostics::body_end_refusals},
    {"BodyEndSource", &ExportedModelDiagnostics::body_end_sources},
    {"TopCoverStub", &ExportedModelDiagnostics::top_cover_stubs},
    {"ProfileTopSource", &ExportedModelDiagnostics::profile_top_sources},
    {"ProfileCutSource", &ExportedModelDiagnostics::profile_cut_sources},
    {"BodyBaseSource", &ExportedModelDiagnostics::body_base_sources},
    {"ProfileStubSource", &ExportedModelDiagnostics::profile_stub_sources},
    {"ProfileStubRefusal", &ExportedModelDiagnostics::profile_stub_refusals},
};

}  // namespace

// Each entity is there to move some counts and leave others alone, so adding one means recounting
// the expected numbers below. The indexes run from 0 for the project to 14 for the beam, and
// several tables of the model are keyed by them.
TEST(ExportedModel, EveryCountOfASmallModel) {
    IfcModel m;
    m.storeys = {{"Level 1", 0.0}, {"Level 2", 10.0}};
    // Thirteen materials are one more than the names the diagnostics list. The count below stays
    // 13 while the names end at M11, the twelfth, which shows that the cut applies to the names
    // and not to the total.
    for (int k = 0; k < 13; ++k) m.materials.push_back({fmt::format("M{}", k), std::nullopt, std::nullopt});
    m.classifications.resize(1);
    m.unit_assignments.resize(2);
    push(m, entities::ProjectInformation{});

    // A wall with every marker property, each once; a negative end order
    // adds nothing and a label is no text.
    std::vector<entities::Property> wall_set{{"BodySource", V::Text("partition_element_record_bbox")},
                                             {"EndOrderDependent", V::Integer(3)},
                                             {"EndOrderDependent", V::Integer(-2)},
                                             {"SpaceOutlineSource", V::Text("record_box")},
                                             {"AreaBodyRefusal", V::Label("not text")}};
    // Adds every marker with its own name as the text. AreaBodyRefusal is thereby on the wall
    // twice, as the label above and as this text, and its tally must still come to one.
    for (const auto& [name, member] : kMarkers) wall_set.push_back({name, V::Text(name)});
    const auto wall = push(m, element("IFCWALL", 0, true, wall_set));
    // An empty usage is enough: the key, the wall's entity index, makes it a layered element.
    m.material_layer_usages[wall] = {};

    // Spaces with their kinds and outline sources.
    const auto room = push(m, element("IFCSPACE", 1, true, {{"SpaceKind", V::Text("room")}, {"SpaceOutlineSource", V::Text("record_box")}}));
    push(m, element("IFCSPACE", 0, true, {{"SpaceOutlineSource", V::Text("stored_solid_faces")}}));
    push(m, element("IFCSPACE", 0, true, {{"SpaceKind", V::Text("area")}, {"SpaceOutlineSource", V::Text("stored_solid_edges")}}));
    push(m, element("IFCSPACE", 0, false,
                    {{"SpaceKind", V::Text("room")}, {"SpaceOutlineSource", V::Text("stored_solid_approximate")}}));

    // A curtain wall in the room whose plate carries its body: the plate
    // reaches the storey through two relations, the whole has no geometry.
    const auto curtain = push(m, element("IFCCURTAINWALL", std::nullopt, false));
    const auto plate = push(m, element("IFCPLATE", std::nullopt, true));
    push(m, entities::Aggregate{curtain, {plate}});
    push(m, entities::SpaceContainment{{curtain}, room});

    // An opening counts by class only; a folded piece only as folded.
    Element opening = element("IFCOPENINGELEMENT", 0, true, {{"BodySource", V::Text("ignored")}});
    opening.host = wall;
    push(m, opening);
    const auto covering = push(m, element("IFCCOVERING", 0, true));
    const auto piece = push(m, element("IFCCOVERING", 0, true));
    // The map goes from the index of the element that is written to the indexes of the pieces
    // folded into it. The piece then leaves the ordinary class tally, which expects one covering
    // and not two, and appears in the folded tally.
    m.body_pieces[covering] = {piece};
    push(m, element("IFCBUILDINGELEMENTPROXY", std::nullopt, false));
    // Of several body sources the last text counts; a resolved profile is
    // no record box.
    push(m, element("IFCBEAM", 1, true,
                    {{"BodySource", V::Text("first")},
                     {"BodySource", V::Text("partition_beam_box_along_axis")},
                     {"BodySource", V::Integer(1)},
                     {"ProfileResolved", V::Boolean(true)}}));
    m.end_mark_tally = {{"start", 2}};
    m.stub_check_tally = {{"checked", 1}};
    m.wall_cut_refusals = {{"opening_extent_not_positive", 3}};
    m.mapping_counters = {{"connector_named_with_conflicting_partners", 4}};

    const auto x = exported_model_diagnostics(m);
    EXPECT_EQ(x.storey_names, (std::vector<std::string>{"Level 1", "Level 2"}));
    EXPECT_EQ(x.storey_elevations, (std::vector<double>{0.0, 10.0}));
    // Stops the test here on a wrong size, because back() on an empty list is undefined.
    ASSERT_EQ(x.material_names.size(), 12u);
    EXPECT_EQ(x.material_names.back(), "M11");
    EXPECT_EQ(x.entity_count, m.entities.size());
    // The wall, four spaces, curtain wall, plate, first covering, proxy and beam make 10. The
    // opening and the folded covering are left out.
    EXPECT_EQ(x.placed_elements, 10u);
    // Of those ten, the last space, the curtain wall and the proxy have no geometry, which leaves
    // 7.
    EXPECT_EQ(x.elements_with_geometry, 7u);
    EXPECT_EQ(x.wholes_without_geometry, 1u);
    EXPECT_EQ(x.elements_by_class, (Tally{{"IFCBEAM", 1},
                                          {"IFCBUILDINGELEMENTPROXY", 1},
                                          {"IFCCOVERING", 1},
                                          {"IFCCURTAINWALL", 1},
                                          {"IFCOPENINGELEMENT", 1},
                                          {"IFCPLATE", 1},
                                          {"IFCSPACE", 4},
                                          {"IFCWALL", 1}}));
    EXPECT_EQ(x.classification_count, 1u);
    EXPECT_EQ(x.unit_count, 2u);
    EXPECT_EQ(x.material_count, 13u);
    EXPECT_EQ(x.storey_count, 2u);
    // All but the proxy, which stands in the building.
    EXPECT_EQ(x.elements_in_storeys, 9u);
    EXPECT_EQ(x.layered_element_count, 1u);
    // The opening's "ignored" source must be absent here, although the opening itself is in the
    // class tally above.
    EXPECT_EQ(x.body_sources, (Tally{{"partition_beam_box_along_axis", 1}, {"partition_element_record_bbox", 1}}));
    EXPECT_EQ(x.record_box_bodies, 1u);
    EXPECT_EQ(x.record_box_space_outlines, 1u);
    for (const auto& [name, member] : kMarkers) EXPECT_EQ(x.*member, (Tally{{name, 1}})) << name;
    // The wall has 3 and -2. A plain sum would give 1, so the expected 3 shows that the negative
    // value is dropped before adding.
    EXPECT_EQ(x.end_order_dependent_total, 3u);
    EXPECT_EQ(x.stored_solid_faces_space_outlines, 1u);
    EXPECT_EQ(x.stored_solid_edges_space_outlines, 1u);
    EXPECT_EQ(x.stored_solid_approximate_space_outlines, 1u);
    EXPECT_EQ(x.space_kinds, (Tally{{"area", 1}, {"room", 2}}));
    EXPECT_EQ(x.spaces_without_kind, 1u);
    EXPECT_EQ(x.model_tallies, (ModelTallies{m.end_mark_tally, m.stub_check_tally, m.wall_cut_refusals, m.mapping_counters}));
    EXPECT_EQ(x.folded_elements_by_class, (Tally{{"IFCCOVERING", 1}}));

    // An empty model counts nothing.
    const auto none = exported_model_diagnostics(IfcModel{});
    // The counts are unsigned, so one sum of zero stands for all four being zero.
    EXPECT_EQ(none.placed_elements + none.elements_in_storeys + none.wholes_without_geometry + none.entity_count, 0u);
    EXPECT_TRUE(none.body_sources.empty() && none.space_kinds.empty() && none.storey_names.empty());
}

// A chain of parts reaches its storey through at most 15 links.
TEST(ExportedModel, StoreysAreReachedThroughAtMostFifteenLinks) {
    // Both sides of the limit are tried. Element k lies links - k steps from the last element, the
    // one with a storey. With 15 links all 16 elements are found; with 16 links element 0 is one
    // step too far, so 16 of 17 are.
    for (const std::size_t links : {15u, 16u}) {
        IfcModel m;
        m.storeys = {{"Level 1", 0.0}};
        for (std::size_t k = 0; k <= links; ++k)
            push(m, element("IFCMEMBER", k == links ? std::optional<std::size_t>(0) : std::nullopt, true));
        // The elements were pushed first into an empty model, so k is also the entity index. Each
        // whole k + 1 holds the single part k, which makes one chain without branches.
        for (std::size_t k = 0; k < links; ++k) push(m, entities::Aggregate{k + 1, {k}});
        const auto x = exported_model_diagnostics(m);
        EXPECT_EQ(x.placed_elements, links + 1);
        EXPECT_EQ(x.elements_in_storeys, links == 15 ? links + 1 : links) << links;
    }
}

// One row per term of the count: each model holds what one term counts.
TEST(ExportedModel, PropertyValuesOfEveryTerm) {
    const std::vector<entities::Property> three{{"A", V::Text("a")}, {"B", V::Text("b")}, {"C", V::Text("c")}};
    const entities::Property reference{"Reference", V::Identifier("R")};
    // A row fills an empty model and states the property values expected of it. The sums are left
    // unreduced so that each addend can be matched to a step of the build.
    struct Row {
        const char* term;
        std::function<void(IfcModel&)> build;
        std::uint64_t count;
    };
    // The builders capture the property lists above by reference, so the rows must not outlive
    // this test body. In every row the literal 0 or 1 passed as a target or host is the index of
    // an entity pushed in that same row.
    const std::vector<Row> rows = {
        {"1: own sets of written elements, by the five bytes of the name",
         [&](IfcModel& m) {
             // The same element is pushed four times under different set names. "Pset_WallCommon"
             // gives 3, "Pset" and "PsetX" give nothing for want of the underscore, and the bare
             // "Pset_" gives 1, together 4. push takes its value by copy, so later renames do not
             // touch the earlier entities.
             Element a = element("IFCWALL", std::nullopt, true);
             a.property_set = PropertySet{"Pset_WallCommon", three};
             push(m, a);
             a.property_set->name = "Pset";
             push(m, a);
             a.property_set->name = "PsetX";
             push(m, a);
             a.property_set->name = "Pset_";
             a.property_set->properties.resize(1);
             push(m, a);
             // A folded piece is not written.
             const auto whole = push(m, element("IFCCOVERING", std::nullopt, true));
             // Its three values would raise the sum from 4 to 7 if folded pieces were counted.
             Element piece = element("IFCCOVERING", std::nullopt, true);
             piece.property_set = PropertySet{"Pset_CoveringCommon", three};
             m.body_pieces[whole] = {push(m, piece)};
         },
         4},
        {"2: property sets of written elements",
         [&](IfcModel& m) {
             push(m, element("IFCWALL", std::nullopt, true));
             // Of three sets with three values each only the first counts: the second has another
             // prefix, and the third points at index 99, which is no entity of this model.
             push(m, entities::ElementPropertySet{{"Pset_WallCommon", three}, 0});
             push(m, entities::ElementPropertySet{{"Qto_WallBaseQuantities", three}, 0});
             push(m, entities::ElementPropertySet{{"Pset_WallCommon", three}, 99});
         },
         3},
        {"3: the host's Reference in both sets of a void or numbered opening",
         [&](IfcModel& m) {
             push(m, element("IFCSLAB", std::nullopt, true));
             push(m, entities::ElementPropertySet{{"Pset_SlabCommon", {reference}}, 0});
             // The slab's own set gives 1 and each of the two openings on host 0 gives 2, one
             // Reference in each of its two sets. Host 1 of the last opening is the property set
             // entity, so it adds nothing and the sum stays 5.
             push(m, entities::VoidOpening{"1", "o", {}, 0, 1.0});
             push(m, entities::NumberedOpening{"2", "o", {}, 0, 1.0, 1});
             push(m, entities::VoidOpening{"3", "o", {}, 1, 1.0});  // its host is no element
         },
         1 + 2 + 2},
        {"4: the host's Reference of a profile opening with at least three points",
         [&](IfcModel& m) {
             push(m, element("IFCWALL", std::nullopt, true));
             push(m, entities::ElementPropertySet{{"Pset_WallCommon", {reference}}, 0});
             entities::WallProfileOpening o;
             // Three points are the smallest outline that counts. The second opening has two and
             // adds nothing, so 1 from the wall's own set and 2 from this opening make 3.
             o.outline = {{0, 0}, {1, 0}, {1, 1}};
             push(m, o);
             entities::LayeredWallOpening short_one;
             short_one.outline = {{0, 0}, {1, 0}};
             push(m, short_one);
         },
         1 + 2},
        {"5: the cutter's Reference and opening sets on the opening it cuts",
         [&](IfcModel& m) {
             push(m, element("IFCWALL", std::nullopt, true));
             push(m, element("IFCDOOR", std::nullopt, true));
             push(m, entities::ElementPropertySet{{"Pset_DoorCommon", {reference}}, 1});
             // The opening is cut in wall 0 by door 1. The Reference it repeats is the door's,
             // found through source_element, because the wall has no set here.
             entities::WallCutOpening o;
             o.host = 0;
             o.source_element = 1;
             push(m, o);
             // Both opening sets name the door, the cutter, and not the opening. The two values of
             // the first reach the opening; the sum of 5 leaves no room for the three of
             // "Pset_Other".
             push(m, entities::OpeningPropertySet{"Pset_OpeningElementCommon", {{"Purpose", V::Label("p")}, {"FireExit", V::Boolean(true)}}, 1});
             push(m, entities::OpeningPropertySet{"Pset_Other", three, 1});
         },
         1 + 2 + 2},
        {"6 and 7: storey sets and the building set",
         [&](IfcModel& m) {
             m.storeys = {{"Level 1", 0.0}};
             m.storey_properties[0] = {std::string("L1"), true};
             push(m, element("IFCWALL", 0, true));
         },
         3 + 2},
        {"7: a storey without an element takes one from the building set",
         [&](IfcModel& m) {
             // Each storey gives 1 and the building set 2, but the second storey has no element,
             // which takes 1 away: 3 in all. The row before shows the full case, where the two
             // storey properties raise the storey's share to 3.
             m.storeys = {{"Level 1", 0.0}, {"Level 2", 10.0}};
             push(m, element("IFCWALL", 0, true));
         },
         1 + 1 + 2 - 1},
        {"8: the sets kept for a type object",
         [&](IfcModel& m) {
             Element w = element("IFCWALL", std::nullopt, true,
                                 {{"FamilyName", V::Text("Basic Wall")}, {"TypeName", V::Text("Generic")}});
             w.tag = "7";
             push(m, w);
             // The lookup runs in steps: tag "7" read as a number, its type id 70, then the set
             // kept for that type under its class. The wall's two own values are in a set without
             // the prefix, so only LoadBearing counts.
             m.element_type_ids[7] = 70;
             m.type_common_sets[70]["IFCWALLTYPE"] = {{"Pset_WallCommon", {{"LoadBearing", V::Boolean(true)}}}};
         },
         1},
    };
    for (const auto& row : rows) {
        IfcModel m;
        row.build(m);
        EXPECT_EQ(pset_property_value_count(m), row.count) << row.term;
    }
}

TEST(ExportedModel, ScanStopNotes) {
    const std::pair<std::uint8_t, std::optional<std::string>> cases[] = {
        {rvt::walker::kStopBytes, "walker-max-scan-bytes: walker scan stopped at max_scan_bytes"},
        {rvt::walker::kStopCandidates, "walker-max-candidates: walker candidate list stopped at max_candidates"},
        {rvt::walker::kStopTrials, "walker-max-trial-offsets: walker trial scan stopped at max_trial_offsets"},
        {rvt::walker::kStopInstance,
         "walker-max-record-decode-bytes: walker candidate decode stopped at max_per_record_decode_bytes"},
        {rvt::walker::kStopNone, std::nullopt},
        {4, std::nullopt},
    };
    // The last case, 4, is a value without a note and must give none, like kStopNone. The stop
    // code is printed as int because an eight-bit integer would be streamed as a character.
    for (const auto& [stop, note] : cases) EXPECT_EQ(rvt::walker::stop_note(stop), note) << int(stop);

    // The candidate collection of a real file cut at its first bytes.
    const auto path = std::filesystem::path(SKELVANE_CORPUS_DIR) / "rvt" / "wall-level1-to-level2-2014.rvt";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus";
    auto file = rvt::RevitFile::open_with_limits(path, rvt::OpenLimits{});
    ASSERT_TRUE(file);
    rvt::WalkScanLimits limits;
    // Far less than the file holds, so the scan must stop at the byte limit, and the collection
    // must pass on the same note text as the table above.
    limits.max_scan_bytes = 64;
    const auto collected = collect_diagnostic_walker_proxy_candidates(*file, limits);
    ASSERT_EQ(collected.messages.size(), 1u);
    EXPECT_EQ(collected.messages[0], "walker-max-scan-bytes: walker scan stopped at max_scan_bytes");
}

// Over the corpus the count is what the written file holds: the members of
// its property sets named "Pset_...".
TEST(ExportedModel, CorpusPropertyValuesAreThoseWritten) {
    const auto dir = std::filesystem::path(SKELVANE_CORPUS_DIR) / "rvt";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus";
    // Matches the start of a property set up to its name: a quoted identifier, an owner reference,
    // then a name with the prefix. Quantity sets and sets of other names do not match.
    const std::regex pset(R"(=IFCPROPERTYSET\('[^']*',#\d+,'Pset_)");
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().filename().string());
        auto file = rvt::RevitFile::open_with_limits(entry.path(), rvt::OpenLimits{});
        ASSERT_TRUE(file);
        auto run = run_export_with_limits(*file, ExportOptions{}, ExportLimits{});
        ASSERT_TRUE(run) << run.error().text();
        std::istringstream text(rvt::ifc::testing::write_model(run->model));
        std::uint64_t written = 0;
        // Relies on each entity standing on one line. The member list is the last parenthesis, so
        // the references are counted from there: a line ending in (#7,#8)); adds 2, and the owner
        // reference before it is not counted.
        for (std::string line; std::getline(text, line);)
            if (std::regex_search(line, pset)) written += std::ranges::count(line.substr(line.rfind('(')), '#');
        EXPECT_EQ(run->diagnostics.property_values, written);
    }
}
