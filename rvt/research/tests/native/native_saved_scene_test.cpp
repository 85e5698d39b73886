/*
 * Runs the saved-graphics extraction against in-memory records and checks what it delivers, in
 * which order, and which reads it makes to get there. The extract helper passes a fake record walk
 * into the batch extraction and collects elements, progress events and the final result in one
 * Run. The fake logs the options of each walk, so a test can follow the passes: owners first, then
 * standalone owners, then the sizes and graphs of shared symbols. Later tests call the meshing
 * step directly with ready record maps, across several thread counts, and end with the symbol and
 * source helpers.
 */
#include "rvt/research/native_saved_scene.hpp"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rvt/research/tests/partition_file_fixture.hpp"
#include "rvt/research/tests/saved_graphics_fixture.hpp"

namespace ss = rvt::research::native_saved_scene;
namespace nd = rvt::research::native_document;
using namespace saved_graphics_fixture;
using rvt::ProgressEvent;
using rvt::WalkerControl;

namespace {

// The graph of an owner drawing one faceted triangle, and placing the
// external symbols `symbols` (element ids) with a translation each.
ObjectGraph owner_graph(std::uint64_t id, std::vector<std::uint64_t> symbols = {}, bool own_mesh = true) {
    // The root is added first and so becomes object 0, but its fields are set last because its
    // child list needs the indices of the other nodes. Instances go in before the owner's own
    // mesh, which puts placed triangles ahead of its own in the output.
    Builder b;
    const auto root = b.add("GElement");
    std::vector<std::size_t> children;
    for (const auto s : symbols) {
        const auto inst = b.add("GInstance");
        const auto info = b.add("InstanceInfo", {{"m_GRepId", u(0)},
                                                 {"m_Trf", translation(0, 0, 1)},
                                                 {"m_symbolId", Fv::i64(static_cast<std::int64_t>(s))},
                                                 {"m_cda", obj({{"m_pDoc", obj({{"pointer_token", u(1)}})}})}});
        // Set only after the info object exists, since the pointer to it needs both indices.
        b.set(inst, {{"m_bHasScale", flag(false)},
                     {"m_resolveSymInView", flag(false)},
                     {"m_forbiddenTarget", obj({{"m_targets", u(0)}})},
                     {"m_instanceInfo", b.ptr(inst, info)},
                     {"m_oEmbeddedSymbolGRep", null_ptr()}});
        children.push_back(inst);
    }
    if (own_mesh) {
        const auto mesh = b.add("GPolyMesh");
        const auto topology = b.add("FacetedTopology0", {{"m_pointsArr", list({nums({0, 0, 0}), nums({1, 0, 0}), nums({0, 1, 0})})},
                                                         {"m_normalsArr", list({})},
                                                         {"m_normalsFlag", u(0)},
                                                         {"m_facetsArr", list({list({u(0), u(1), u(2)})})}});
        b.set(mesh, {{"m_pFacetedTopology", b.ptr(mesh, topology)}, {"m_interiorGStyleID", i(-1)}, {"m_materialID", i(-1)}});
        children.push_back(mesh);
    }
    b.set(root, {{"m_elementId", u(id)}, {"m_subNodes", b.ptrs(root, children)}});
    // A member of a local is not moved on return by itself, so without the explicit move the whole
    // graph would be copied.
    return std::move(b.g);
}

// The body size matters to batching, which groups work by the stored size of shared records; tests
// that do not care keep the default of 100. An empty graph stands for a record that could not be
// decoded.
nd::Record record(std::uint64_t id, std::optional<ObjectGraph> graph, std::uint64_t body = 100) {
    nd::Record r;
    r.element_id = id;
    r.identity.id = id;
    r.source.stream = "Partitions/5";
    r.source.body_bytes = body;
    r.graph = std::move(graph);
    return r;
}

// Hands over the records whose ids a walk asks for and notes every walk.
struct FakeScene {
    std::vector<nd::Record> records;
    std::vector<nd::Options> walks;
    std::function<void()> during_walk;

    ss::RecordWalk walk() {
        // The closure keeps a pointer to this scene, so the scene has to stay in place while the
        // walk is in use. Matching records are visited in the order of the vector, not by id, and
        // duplicates are handed over twice.
        return [this](rvt::RevitFile&, const nd::Options& o, const nd::Visitor& visit)
                   -> std::expected<nd::Summary, rvt::error::Error> {
            // Logged before the hook runs, so during the second walk the hook already sees a size
            // of 2.
            walks.push_back(o);
            if (during_walk) during_walk();
            for (const auto& r : records)
                if (o.ids.contains(r.element_id)) {
                    // A copy, because the same record may be asked for again by a later walk.
                    nd::Record copy = r;
                    // An empty class set, as opposed to none at all, asks for records without
                    // graphs; the size pass uses this to learn body sizes only.
                    if (o.graph_classes && o.graph_classes->empty()) copy.graph.reset();
                    visit(std::move(copy));
                }
            return nd::Summary{};
        };
    }
};

// What one extraction produced; delivered, statuses and elements run in parallel, one entry per
// callback.
struct Run {
    std::vector<std::uint64_t> delivered;
    std::vector<std::string> statuses;
    std::vector<ss::SavedElement> elements;
    std::vector<ProgressEvent> events;
    std::expected<void, rvt::error::Error> result;
};

// Runs one extraction to its end. The file is opened from an empty fixture only to satisfy the
// signature, as the fake walk ignores it.
Run extract(FakeScene& scene, std::set<std::uint64_t> candidates, std::shared_ptr<std::atomic<bool>> cancel = nullptr) {
    auto file = partition_fixture::open_file({});
    Run run;
    WalkerControl control;
    control.progress = std::make_shared<const rvt::ProgressFn>([&](const ProgressEvent& e) { run.events.push_back(e); });
    control.cancel = cancel;
    nd::Options options;
    options.ids = std::move(candidates);
    // Deliberately different from the channel 103 that the walks are expected to carry, so the
    // test can see that the extraction sets its own.
    options.channels = {102};
    run.result = ss::extract_in_batches_with_control(
        file, options, control,
        [&](ss::SavedElement e) {
            // Id and status are taken before the element is moved away below.
            run.delivered.push_back(e.element_id);
            run.statuses.push_back(e.status);
            run.elements.push_back(std::move(e));
        },
        scene.walk());
    return run;
}

TEST(SavedScene, DeliversStandaloneThenInstanceOwnersInOrder) {
    FakeScene scene;
    // 30 and 10 draw themselves; 20 places shared symbol 900, which places
    // shared symbol 901; 40 places owner 10, which therefore stays a row.
    scene.records = {record(30, owner_graph(30)), record(10, owner_graph(10)), record(20, owner_graph(20, {900}, false)),
                     record(40, owner_graph(40, {10})), record(900, owner_graph(900, {901})), record(901, owner_graph(901)),
                     record(50, std::nullopt)};
    // The last record is owner 50, which has no graph; its refusal text must come back as the
    // element's issue.
    scene.records.back().refusal = "graph budget exceeded";
    const auto run = extract(scene, {10, 20, 30, 40, 50});
    ASSERT_TRUE(run.result) << run.result.error().text();
    // 30 and 50 place nothing and are placed by nobody, so they come first, in the order the walk
    // visits them. Of the rest, 10 and 40 need no shared symbol and precede 20, which does.
    EXPECT_EQ(run.delivered, (std::vector<std::uint64_t>{30, 50, 10, 40, 20}));
    EXPECT_EQ(run.statuses, (std::vector<std::string>{"decoded_saved_graphics", "partial_saved_graphics", "decoded_saved_graphics",
                                                       "decoded_saved_graphics", "decoded_saved_graphics"}));
    EXPECT_EQ(run.elements[1].meshes.issues, std::vector<std::string>{"graph budget exceeded"});
    const auto& twenty = run.elements[4];
    ASSERT_EQ(twenty.meshes.primitives.size(), 2u);  // 900's own triangle and 901's
    EXPECT_EQ(twenty.meshes.primitives[0].owner, 901u);
    // Owner 20 lifts 900 by 1 and 900 lifts 901 by 1, so the corner (0, 0, 0) of 901 ends at z =
    // 2.
    EXPECT_EQ(twenty.meshes.primitives[0].points[0], (std::array<double, 3>{0, 0, 2}));
    EXPECT_EQ(twenty.symbol_sources.size(), 2u);
    EXPECT_EQ(twenty.source["stream"], "Partitions/5");
    EXPECT_EQ(twenty.source["body_bytes"], 100);
    EXPECT_EQ(run.elements[3].meshes.primitives.size(), 2u);  // 40 and the owner 10 it places

    // Every walk reads channel 103 with the saved-graphics fields and
    // record identities; priming, owners, standalone, sizes, then the batches.
    ASSERT_GE(scene.walks.size(), 5u);
    for (const auto& w : scene.walks) {
        EXPECT_EQ(w.channels, std::set<std::uint64_t>{103});
        EXPECT_TRUE(w.identifiers);
        ASSERT_TRUE(w.selection);
        EXPECT_EQ(w.selection("Any")->size(), 73u);
    }
    EXPECT_EQ(scene.walks[0].classes, std::set<std::string>{""});
    EXPECT_EQ(scene.walks[1].ids, (std::set<std::uint64_t>{10, 20, 30, 40, 50}));
    EXPECT_EQ(scene.walks[2].ids, (std::set<std::uint64_t>{30, 50}));
    // Only 900 is known at this point. Its record comes back without a graph here, so the
    // reference to 901 has to be found by a later walk.
    EXPECT_EQ(scene.walks[3].ids, std::set<std::uint64_t>{900});
    EXPECT_TRUE(scene.walks[3].graph_classes && scene.walks[3].graph_classes->empty());

    // Progress: reading owners, then one meshing report per owner.
    ASSERT_GE(run.events.size(), 3u);
    EXPECT_EQ(run.events[0], (ProgressEvent{4, 0, std::nullopt}));
    EXPECT_EQ(run.events[1], (ProgressEvent{4, 1, 1}));
    EXPECT_EQ(run.events[2], (ProgressEvent{5, 0, 5}));
    // Two events for reading, one that opens meshing at 0 of 5, and five for the owners, the
    // refused owner 50 included.
    ASSERT_EQ(run.events.size(), 8u);
    for (std::uint64_t k = 1; k <= 5; ++k) EXPECT_EQ(run.events[2 + k], (ProgressEvent{5, k, 5}));
}

// With no candidates both stages still report, and meshing opens with a total of 0 rather than an
// unknown one.
TEST(SavedScene, EmptyCandidatesReportAndSucceed) {
    FakeScene scene;
    const auto run = extract(scene, {});
    ASSERT_TRUE(run.result);
    EXPECT_TRUE(run.delivered.empty());
    EXPECT_EQ(run.events, (std::vector<ProgressEvent>{{4, 0, std::nullopt}, {4, 1, 1}, {5, 0, 0}}));
}

TEST(SavedScene, BatchesFollowSharedGraphicsSizes) {
    FakeScene scene;
    // Rows 1 and 2 share symbol 901; row 3's symbol alone passes the batch size.
    scene.records = {record(1, owner_graph(1, {901}, false)), record(2, owner_graph(2, {901}, false)),
                     record(3, owner_graph(3, {902}, false)), record(4, owner_graph(4, {903}, false)),
                     record(901, owner_graph(901), 1'500'000), record(902, owner_graph(902), 1'500'000),
                     record(903, owner_graph(903), 1'000'000)};
    const auto run = extract(scene, {1, 2, 3, 4});
    ASSERT_TRUE(run.result) << run.result.error().text();
    EXPECT_EQ(run.delivered, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    std::vector<std::set<std::uint64_t>> shared_reads;
    // No row here is standalone, so after the priming and owner walks the next one, at index 2, is
    // already the size pass. The single read of 901 afterwards shows that rows 1 and 2 went into
    // one batch.
    for (std::size_t k = 2; k < scene.walks.size(); ++k) shared_reads.push_back(scene.walks[k].ids);
    EXPECT_EQ(shared_reads, (std::vector<std::set<std::uint64_t>>{{901, 902, 903}, {901}, {902}, {903}}));
}

TEST(SavedScene, ExtractionErrors) {
    {
        FakeScene scene;
        // Both records match the requested id, so one walk delivers owner 7 twice.
        scene.records = {record(7, owner_graph(7)), record(7, owner_graph(7))};
        EXPECT_EQ(extract(scene, {7}).result.error().text(), "duplicate current graphics owner");
    }
    {
        FakeScene scene;
        scene.records = {record(1, owner_graph(1, {901}, false)), record(901, owner_graph(901)),
                         record(901, owner_graph(901))};
        EXPECT_EQ(extract(scene, {1}).result.error().text(), "duplicate shared graphics owner");
    }
    {
        // Chains of shared graphics: 128 links are read, 129 are one round too deep.
        const auto chain = [](std::uint64_t links) {
            FakeScene scene;
            scene.records.push_back(record(1, owner_graph(1, {1000}, false)));
            // Symbol 1000 + k places 1001 + k and the last places nothing: 3 links give 1000,
            // 1001, 1002.
            for (std::uint64_t k = 0; k < links; ++k) {
                std::vector<std::uint64_t> next;
                if (k + 1 < links) next.push_back(1001 + k);
                scene.records.push_back(record(1000 + k, owner_graph(1000 + k, next)));
            }
            return scene;
        };
        auto deep = chain(129);
        const auto run = extract(deep, {1});
        EXPECT_EQ(run.result.error().text(), "shared graphics closure depth budget");
        EXPECT_TRUE(run.delivered.empty());
        auto fits = chain(128);
        const auto fitted = extract(fits, {1});
        ASSERT_TRUE(fitted.result) << fitted.result.error().text();
        EXPECT_EQ(fitted.delivered, std::vector<std::uint64_t>{1});
    }
    {
        // Cancelled while the owners are read: nothing further is delivered.
        FakeScene scene;
        scene.records = {record(1, owner_graph(1)), record(2, owner_graph(2, {900})), record(900, owner_graph(900))};
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        scene.during_walk = [&] {
            // The second walk is the one that reads the owners. Owner 1 needs no shared graphics,
            // yet it must not be delivered either.
            if (scene.walks.size() == 2) cancel->store(true);
        };
        const auto run = extract(scene, {1, 2}, cancel);
        EXPECT_EQ(run.result.error().kind(), rvt::error::Kind::Cancelled);
        EXPECT_TRUE(run.delivered.empty());
    }
}

// Keys the records by element id, the form in which the meshing step takes its own and shared
// records.
ss::Records owners(std::vector<nd::Record> records) {
    ss::Records out;
    for (auto& r : records) out.emplace(r.element_id, std::move(r));
    return out;
}

TEST(SavedScene, MeshesElementsInIdOrderOnEveryThreadCount) {
    std::vector<std::uint64_t> ids;
    std::vector<nd::Record> records;
    for (std::uint64_t k = 1; k <= 40; ++k) {
        ids.push_back(k);
        records.push_back(record(k, owner_graph(k)));
    }
    const ss::Records own = owners(std::move(records));
    const ss::Records shared = owners({record(99, owner_graph(99))});
    // 99 exists only among the shared records, so a requested id may be found in either map; it
    // also brings the total to 41.
    ids.push_back(99);
    for (const unsigned threads : {0u, 1u, 4u}) {
        ss::ProgressCounter progress;
        std::vector<std::uint64_t> reported;
        WalkerControl control;
        // Appends without a lock, so the reports have to arrive one at a time even with four
        // workers.
        control.progress = std::make_shared<const rvt::ProgressFn>([&](const ProgressEvent& e) { reported.push_back(e.done); });
        const ss::MeshingContext context{3, 41, control, progress};
        const auto out = ss::mesh_elements(ids, own, shared, context, threads);
        ASSERT_TRUE(out) << out.error().text();
        std::vector<std::uint64_t> got;
        for (const auto& e : *out) got.push_back(e.element_id);
        EXPECT_EQ(got, ids) << threads;
        EXPECT_EQ(progress.done, 41u);
        // Counts must rise by one from report to report, even when elements finish out of order.
        for (std::size_t k = 0; k < reported.size(); ++k) EXPECT_EQ(reported[k], k + 1) << threads;
        EXPECT_TRUE(ss::mesh_elements({}, own, shared, context, threads)->empty());
    }
}

TEST(SavedScene, MeshingErrorsAndCancellation) {
    // Owner 2 is absent altogether, while 42 is present without a graph; the two lead to different
    // outcomes below.
    const ss::Records own = owners({record(1, owner_graph(1)), record(3, owner_graph(3, {42})), record(42, std::nullopt)});
    for (const unsigned threads : {1u, 3u}) {
        ss::ProgressCounter progress;
        WalkerControl control;
        const ss::MeshingContext context{3, 3, control, progress};
        const std::vector<std::uint64_t> ids = {1, 2, 3};
        // A requested owner with no record fails the whole call, even though 1 and 3 could be
        // meshed.
        EXPECT_EQ(ss::mesh_elements(ids, own, {}, context, threads).error().text(), "graphics owner 2 was not decoded");

        const std::vector<std::uint64_t> rewrite = {3};
        const auto out = ss::mesh_elements(rewrite, own, {}, context, threads);
        ASSERT_TRUE(out);
        // An undecoded symbol costs only its own placement: the element is still returned, marked
        // partial. Object 1 is the instance, as the root is object 0.
        EXPECT_EQ((*out)[0].meshes.issues,
                  std::vector<std::string>{"object 1: current symbol graphics 42 not decoded: graph unavailable"});
        EXPECT_EQ((*out)[0].status, "partial_saved_graphics");

        auto cancel = std::make_shared<std::atomic<bool>>(true);
        // Set after the context was built, so the context has to refer to this control rather than
        // hold a copy. Cancellation also wins over the missing owner 2.
        control.cancel = cancel;
        const auto before = progress.done;
        EXPECT_EQ(ss::mesh_elements(ids, own, {}, context, threads).error().kind(), rvt::error::Kind::Cancelled);
        EXPECT_EQ(progress.done, before);
    }
}

TEST(SavedScene, InstanceSymbolsAndSources) {
    Builder b;
    b.add("InstanceInfo", {{"m_symbolId", id(5)}});
    b.add("InstanceInfo", {{"m_symbolId", i(0)}});
    b.add("InstanceInfo", {{"m_symbolId", Fv::str("x")}});
    b.add("InstanceInfo", {});
    b.add("Other", {{"m_symbolId", id(8)}});
    b.add("InstanceInfo", {{"m_symbolId", u(5)}});
    // Zero, text and a missing field are skipped, as is the object of another class. Signedness
    // does not matter for 5, and repeats are kept.
    EXPECT_EQ(ss::instance_symbols(record(1, b.g)), (std::vector<std::uint64_t>{5, 5}));
    EXPECT_TRUE(ss::instance_symbols(record(1, std::nullopt)).empty());

    nd::RecordSource s;
    s.stream = "Partitions/3";
    // The remaining 14 bytes are zero. Each byte becomes two lowercase hex digits, so 1 is written
    // as 01 and the key has 32 digits.
    s.group.content_key = std::array<std::uint8_t, 16>{0xab, 1};
    s.group.channel = 103;
    s.body_sha256 = "00";
    const auto j = ss::source_json(s);
    EXPECT_EQ(j.size(), 11u);
    EXPECT_EQ(j["content_key"], "ab010000000000000000000000000000");
    // A count that was not set is written as null instead of being dropped, so the key is still
    // there.
    EXPECT_TRUE(j["content_element_count"].is_null());
    EXPECT_EQ(j["channel"], 103);
}

}  // namespace
