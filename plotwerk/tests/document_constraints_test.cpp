/*
 * Checks restore_constraint_vertex_ids, which numbers the vertices of a polyline from the edge ids
 * that dependency objects in the same document hold about it. The helpers build the document by
 * hand: one stores an entity with its index entry, one stores a dependency object, and one reads
 * the vertex ids back. The tests then compare the returned count, the ids and the raw record, so
 * they cover what must change as well as what must stay untouched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/document_constraints.hpp"

namespace plotwerk {
namespace {

Handle H(std::uint64_t v) { return Handle(v); }

const RawRecord kRecord = std::make_shared<const std::vector<std::byte>>(4, std::byte{1});

void add(CadDocument& doc, EntityType e) {
    // Every entity shares this one record, so comparing pointers later shows whether the call
    // dropped it.
    e.common_mut().raw_record = kRecord;
    // The index is taken before the push, when the size still equals the position the entity is
    // about to get.
    doc.entity_index[e.handle()] = doc.entities.size();
    doc.entities.push_back(std::make_shared<EntityType>(std::move(e)));
}

EntityType polyline(std::uint64_t handle, std::size_t vertices, std::int32_t first_id = 0) {
    LwPolyline p;
    p.common.handle = H(handle);
    p.vertices.resize(vertices);
    // Needs at least one vertex, since the first id is written without a check of the count.
    p.vertices[0].id = first_id;
    return p;
}

// An edge id of the entity: (start vertex, end vertex) in values 1 and 2.
void add_edge(CadDocument& doc, std::uint64_t key, Handle entity, std::int32_t start, std::int32_t end,
              std::string class_name = "AcDbAssocEdgePersSubentId") {
    objects::AssocGeomDependency d;
    d.dependency.handle_a = entity;
    d.subent_id.class_name = std::move(class_name);
    d.subent_id.code = 3;
    d.subent_id.values = {0, start, end};
    AssociativeObject o;
    o.handle = H(key);
    o.data = d;
    doc.objects.insert_or_assign(H(key), std::move(o));
}

std::vector<std::int32_t> ids(const CadDocument& doc, std::uint64_t handle) {
    std::vector<std::int32_t> out;
    for (const LwVertex& v : doc.get_entity(H(handle))->get_if<LwPolyline>()->vertices) out.push_back(v.id);
    return out;
}

TEST(ConstraintVertexIds, ChainsTheEdgesOntoTheVertices) {
    using Edges = std::vector<std::pair<std::int32_t, std::int32_t>>;
    struct Case {
        const char* name;
        Edges edges;
        std::vector<std::int32_t> expected;  // empty: the ids stay 0
    };
    // The open chain lists its edges out of order, yet 1-2, 2-3 and 3-4 link up to four ids for
    // four vertices. In the ring, edge 4-1 only closes the loop. Two edges yield three ids, one
    // too few, and 1-2-1 returns to its start without reaching 7-8.
    const std::vector<Case> cases = {
        {"open chain", {{2, 3}, {1, 2}, {3, 4}}, {1, 2, 3, 4}},
        {"closed ring", {{1, 2}, {2, 3}, {3, 4}, {4, 1}}, {1, 2, 3, 4}},
        {"too short a chain", {{1, 2}, {2, 3}}, {}},
        {"a cycle inside", {{1, 2}, {2, 1}, {7, 8}}, {}},
    };
    for (const Case& c : cases) {
        CadDocument doc;
        add(doc, polyline(0x100, 4));
        std::uint64_t key = 0x200;
        for (const auto& [s, e] : c.edges) add_edge(doc, key++, H(0x100), s, e);
        const std::size_t changed = restore_constraint_vertex_ids(doc);
        EXPECT_EQ(changed, c.expected.empty() ? 0u : 1u) << c.name;
        EXPECT_EQ(ids(doc, 0x100), c.expected.empty() ? std::vector<std::int32_t>(4, 0) : c.expected) << c.name;
        // The record goes only with a change.
        EXPECT_EQ(doc.get_entity(H(0x100))->common().raw_record == nullptr, !c.expected.empty()) << c.name;
        EXPECT_EQ(restore_constraint_vertex_ids(doc), 0u) << c.name << ": a second run";
    }
}

TEST(ConstraintVertexIds, LeavesOtherEntitiesAndNumberedPolylinesAlone) {
    CadDocument doc;
    add(doc, polyline(0x100, 2, 5));  // numbered already
    add(doc, polyline(0x101, 2));     // no edges of its own
    add(doc, polyline(0x102, 2));     // edges from a class that names no edge
    Line line;
    line.common.handle = H(0x103);
    add(doc, line);
    // Holding the pointer keeps the original entity alive, so the later comparison shows that the
    // slot was not given a clone.
    const std::shared_ptr<EntityType> before = doc.entities[0];
    add_edge(doc, 0x200, H(0x100), 1, 2);
    add_edge(doc, 0x201, H(0x103), 1, 2);
    // The values would fit a polyline of two vertices, so the class name alone rules this edge
    // out.
    add_edge(doc, 0x202, H(0x102), 1, 2, "AcDbAssocAsmBasedEntityPersSubentId");
    EXPECT_EQ(restore_constraint_vertex_ids(doc), 0u);
    EXPECT_EQ(doc.entities[0], before);  // not even copied
    for (const SharedEntity& e : doc.entities) EXPECT_EQ(e->common().raw_record, kRecord);
    EXPECT_EQ(ids(doc, 0x100), (std::vector<std::int32_t>{5, 0}));

    // Without any edge ids nothing is looked at.
    CadDocument plain;
    add(plain, polyline(0x100, 2));
    EXPECT_EQ(restore_constraint_vertex_ids(plain), 0u);
    EXPECT_EQ(plain.entities[0]->common().raw_record, kRecord);
}

}  // namespace
}  // namespace plotwerk
