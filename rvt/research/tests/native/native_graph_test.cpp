/*
 * Writes small class schemas and matching byte records in memory, decodes them into object graphs
 * and compares values, edges, offsets and exact error texts. Classes get their tags in the order
 * they are begun, starting at 12, and a record opens with the 16-bit tag of its root class. Fields
 * follow without padding, the parent's before the child's, and pointed-to objects come after the
 * root. Changing a schema or a record builder therefore shifts the offsets written in the
 * expectations. The later tests place a stored entity inside a record and read its values through
 * a separate catalog of schemas.
 */
#include "rvt/research/native_parameters.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "rvt/research/tests/native_fixtures.hpp"

namespace np = rvt::research::native_parameters;
namespace sr = rvt::research::schema_registry;
using native_fixtures::ByteWriter;
using native_fixtures::Bytes;
using native_fixtures::SchemaWriter;
using rvt::research::graph_value::Fv;

namespace {

// Parent(12): x i32, m_a u32. Child(13) of Parent: z f64, m_a u8, p and q
// pointers with class. Leaf(14): v u32, s text.
const sr::Registry& registry() {
    // The schema is parsed once and shared by the tests through a reference. The parse result is
    // dereferenced unchecked, so the writer calls must form a valid schema.
    static const sr::Registry reg = [] {
        SchemaWriter w;
        w.begin_class("Parent", 0);
        w.field("x", 4);
        w.field("m_a", 5);
        w.end_class();
        // The second argument is the tag of the parent class, with 0 for none. Parent was begun
        // first and so has tag 12.
        w.begin_class("Child", 12);
        w.field("z", 7);
        // Parent has a field of this name too. That is why the decoded keys are written
        // Parent::m_a and Child::m_a, while names that occur once stay short.
        w.field("m_a", 2);
        w.field("p", 14, 1);
        w.field("q", 14, 1);
        w.end_class();
        w.begin_class("Leaf", 0);
        w.field("v", 5);
        w.field("s", 8, 96);
        w.end_class();
        return *sr::parse(w.finish());
    }();
    return reg;
}

// By default p and q carry the same token and class and so share one Leaf. A q_token of 0 makes q
// a null pointer.
struct RecordSpec {
    double z = 1.5;
    std::uint16_t q_class = 14;
    std::uint32_t q_token = 5;
    std::size_t trailing = 0;
};

// With the defaults the tag is at 0, x at 2, Parent::m_a at 6, z at 10, Child::m_a at 18, p at 19,
// q at 25 and the Leaf from 31 to 45. The offsets in the expected texts come from this layout.
Bytes record(const RecordSpec& s) {
    ByteWriter w;
    w.raw16(13);
    w.raw32(static_cast<std::uint32_t>(-5));  // x
    w.raw32(0xFFFFFFFFu);                     // Parent::m_a
    w.raw64(std::bit_cast<std::uint64_t>(s.z));
    w.le(7, 1);  // Child::m_a
    w.raw32(5);
    w.raw16(14);
    w.raw32(s.q_token);
    // A null pointer is its zero token alone; writing a class after it would shift everything
    // behind it by two bytes.
    if (s.q_token) w.raw16(s.q_class);
    // The Leaf is written once even when both pointers name it, because the second use of a token
    // refers back to the object already known.
    w.raw32(42);  // Leaf.v
    w.raw32(3);   // Leaf.s: three UTF-16 units
    for (char c : {'a', 'b', 'c'}) w.raw16(static_cast<std::uint16_t>(c));
    for (std::size_t i = 0; i < s.trailing; ++i) w.le(0, 1);
    return w.bytes();
}

// The order is values, objects, recursion depth. These limits are wide enough for the ordinary
// records here.
constexpr np::GraphBudgets kBudgets{100000, 100000, 128};

std::string error_of(const Bytes& b, np::GraphBudgets budgets = kBudgets) {
    auto g = np::decode_graph_with_limits(b, registry(), budgets);
    return g ? std::string("ok") : g.error().text();
}

}  // namespace

TEST(NativeGraph, DecodesRootAndSharedPointerTarget) {
    auto g = np::decode_graph_with_limits(record({}), registry(), kBudgets);
    ASSERT_TRUE(g) << g.error().text();
    // Two pointers but two objects in all, the root and one Leaf. Both edges below end at index 1.
    ASSERT_EQ(g->objects.size(), 2u);
    const auto& root = g->objects[0].value;
    EXPECT_EQ(root.to_json().dump(),
              R"({"Child::m_a":7,"Parent::m_a":4294967295,"p":{"class_tag":14,"offset":19,"pointer_token":5},)"
              R"("q":{"class_tag":14,"offset":25,"pointer_token":5},"x":-5,"z":1.5})");
    EXPECT_EQ(root["x"], Fv::i64(-5));
    EXPECT_EQ(g->objects[1].class_name, "Leaf");
    EXPECT_EQ(g->objects[1].token, 5u);
    EXPECT_EQ(g->objects[1].value["s"], Fv::str("abc"));
    ASSERT_EQ(g->edges.size(), 2u);
    EXPECT_EQ(g->edges[0].target, 1u);
    EXPECT_EQ(g->edges[1].target, 1u);
    // Comparing addresses shows that the lookup is kept by the graph and not built anew on each
    // call.
    EXPECT_EQ(&g->lookup(), &g->lookup());
    EXPECT_EQ(g->lookup().by_token.at(5), std::vector<std::size_t>{1});
}

TEST(NativeGraph, Refusals) {
    struct Case {
        const char* name;
        Bytes bytes;
        np::GraphBudgets budgets;
        std::string message;
    };
    // The budget rows are set to fail at a known place. One object is used up by the root, so the
    // Leaf goes over. Three values cover x, Parent::m_a and z, so Child::m_a at 18 is the first
    // refused. A depth of 1 is too little for Child, which has a parent class. In the class change
    // row, p has already bound token 5 to class 14 when q names it with 12.
    const std::vector<Case> cases = {
        {"one byte", Bytes(1, std::byte{13}), kBudgets, "truncated root object tag"},
        {"trailing", record({.trailing = 3}), kBudgets, "native graph leaves 3 unconsumed bytes"},
        {"class change", record({.q_class = 12}), kBudgets,
         "shared native pointer token 5 at 25 changes class from 14 to 12"},
        {"object budget", record({}), {100000, 1, 128}, "native graph object budget exceeded"},
        {"zero budget", record({}), {0, 1, 128}, "native graph resource budgets must be positive"},
        {"nan", record({.z = std::nan("")}), kBudgets, "graph Child starts2: Child.z at 18: nonfinite native double"},
        {"unknown pointer class", record({.q_class = 5}), kBudgets,
         "graph Child starts2: Child.q at 31: unknown native pointer class 5"},
        {"value budget", record({}), {3, 10, 128}, "graph Child starts2: Child.m_a at 18: native field value budget exceeded (3)"},
        {"class chain over recursion", record({}), {100, 10, 1}, "graph Child starts2: native class recursion budget exceeded"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.bytes, c.budgets), c.message) << c.name;
}

TEST(NativeGraph, LargeDoublesAndSelection) {
    auto big = np::decode_graph_with_limits(record({.z = 2e30}), registry(), kBudgets);
    ASSERT_TRUE(big) << big.error().text();
    // A finite double that is too large becomes null and does not stop the decode, unlike a NaN.
    // The bound itself, 1e30, is still kept as a number.
    EXPECT_TRUE(big->objects[0].value["z"].is_null());
    auto edge = np::decode_graph_with_limits(record({.z = 1e30}), registry(), kBudgets);
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->objects[0].value["z"], Fv::f64(1e30));

    // A selection keeps one key; the other fields are still read and their
    // pointers still followed.
    const std::vector<std::string> selection = {"z"};
    np::PlanCache cache;
    // With q null, p alone leads to the Leaf. Finding two objects shows that a pointer outside the
    // selection was followed.
    auto g = np::decode_graph_in(record({.q_token = 0}), registry(), kBudgets, nullptr, &selection, cache);
    ASSERT_TRUE(g) << g.error().text();
    EXPECT_EQ(g->objects[0].value.to_json().dump(), R"({"z":1.5})");
    ASSERT_EQ(g->objects.size(), 2u);
    EXPECT_EQ(g->objects[1].value.to_json().dump(), "{}");  // the selection holds for every object of the graph
    EXPECT_GT(cache.size(), 0u);

    // Decodes under one schema share the thread's plans; a schema without a
    // digest shares none.
    EXPECT_EQ(np::PlanCache::shared_for(""), nullptr);
    auto* shared = np::PlanCache::shared_for(registry().digest);
    ASSERT_NE(shared, nullptr);
    // The same digest must give back the same cache, so plans made by one decode serve the next on
    // this thread.
    EXPECT_EQ(np::PlanCache::shared_for(registry().digest), shared);
    auto again = np::decode_graph_in(record({.q_token = 0}), registry(), kBudgets, nullptr, &selection, *shared);
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->objects[0].value.to_json().dump(), R"({"z":1.5})");
    EXPECT_GT(shared->size(), 0u);
}

// Fields left out of a selection are stepped over, yet refused, counted
// against the value budget and followed as the full read does them.
TEST(NativeGraph, SkippedFieldsReadAsFullOnes) {
    SchemaWriter w;
    w.begin_class("Mix", 0);
    w.field("keep", 5);
    w.field("b", 1);
    w.field("f", 6);
    w.field("d", 7, 80);
    w.field("s", 8, 96);
    w.end_class();
    const auto reg = *sr::parse(w.finish());
    // The defaults make a valid record, and each case below spoils one member.
    struct Mix {
        std::uint8_t b = 1;
        float f = 2.5f;
        std::vector<double> d = {1.0, -3.0};
        std::vector<std::uint16_t> s = {'a', 'b'};
    };
    // The default record is 39 bytes: the tag, keep at 2, b at 6, f at 7, the count of d at 11
    // with its elements from 15, and the count of s at 31 with its units from 35.
    auto rec = [](const Mix& m) {
        ByteWriter b;
        b.raw16(12);
        b.raw32(7);
        b.le(m.b, 1);
        b.raw32(std::bit_cast<std::uint32_t>(m.f));
        b.raw32(static_cast<std::uint32_t>(m.d.size()));
        for (double v : m.d) b.raw64(std::bit_cast<std::uint64_t>(v));
        b.raw32(static_cast<std::uint32_t>(m.s.size()));
        for (auto u : m.s) b.raw16(u);
        return b.bytes();
    };
    const std::vector<std::string> keep = {"keep"};
    // The number of values read is part of the result, so two successful decodes that count
    // differently do not compare equal. A new cache for each call keeps one run from using the
    // plans of the other.
    auto outcome = [&](const sr::Registry& r, const Bytes& bytes, np::GraphBudgets budgets, const std::vector<std::string>* only) {
        np::PlanCache cache;
        auto g = np::decode_graph_in(bytes, r, budgets, nullptr, only, cache);
        return g ? fmt::format("ok, {} values", g->values_read) : g.error().text();
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The last row drops 13 of 39 bytes. The remaining 26 end inside the second element of d,
    // which starts at 23, so a skipped array must notice the missing bytes as well.
    const std::vector<std::pair<const char*, Bytes>> records = {
        {"valid", rec({})},
        {"bool 2", rec({.b = 2})},
        {"nan float", rec({.f = std::nanf("")})},
        {"infinite element", rec({.d = {1.0, inf}})},
        {"no elements", rec({.d = {}})},
        {"lone surrogate", rec({.s = {'a', 0xD800}})},
        {"surrogate pair", rec({.s = {0xD83D, 0xDE00}})},
        {"cut short", [&] { auto b = rec({}); b.resize(b.size() - 13); return b; }()},
    };
    for (const auto& [name, bytes] : records)
        for (std::uint64_t values = 1; values <= 9; ++values) {
            // Raising the limit one value at a time moves the point of refusal through the record.
            // Reading and skipping must stop at the same place with the same text at each step.
            const np::GraphBudgets budgets{values, 10, 128};
            EXPECT_EQ(outcome(reg, bytes, budgets, &keep), outcome(reg, bytes, budgets, nullptr)) << name << ", " << values;
        }
    // Skipped fields of the first registry: pointers still followed.
    for (const std::uint64_t depth : {1u, 2u, 3u, 128u}) {
        const np::GraphBudgets budgets{100000, 10, depth};
        const std::vector<std::string> z = {"z"};
        EXPECT_EQ(outcome(registry(), record({}), budgets, &z), outcome(registry(), record({}), budgets, nullptr)) << depth;
    }
}

TEST(NativeGraph, ObjectFieldsWithSpans) {
    Bytes body = record({});
    // Reading starts at 2, behind the root tag, because the class is given as an argument.
    auto o = np::decode_object_fields_spanning(body, registry(), 2, 13, kBudgets, 13, 13);
    ASSERT_TRUE(o) << o.error().text();
    ASSERT_EQ(o->spans.size(), 4u);  // only Child's own fields
    const auto* m_a = o->span(13, "m_a");
    ASSERT_TRUE(m_a);
    EXPECT_EQ(m_a->start, 18u);
    EXPECT_EQ(m_a->end, 19u);
    // The object ends after q, at 31, where the Leaf begins. Pointer fields are read here but
    // their targets are not part of the object.
    EXPECT_EQ(o->end, 31u);
    EXPECT_EQ(np::decode_object_fields_spanning(body, registry(), body.size() + 1, 13, kBudgets, 0, 0).error().text(),
              "native object offset outside bounded body");
    // Tags start at 12, so 11 names no class.
    EXPECT_EQ(np::decode_object_fields_spanning(body, registry(), 0, 11, kBudgets, 0, 0).error().text(),
              "native object class absent");
}

TEST(NativeGraph, CursorForms) {
    SchemaWriter w;
    w.begin_class("Arr", 0);
    w.field("a", 5, 80);
    w.end_class();
    w.begin_class("Dup", 0);
    // Two fields of one class share a name, so even the qualified key Dup::m cannot tell them
    // apart. The whole class is refused.
    w.field("m", 5);
    w.field("m", 5);
    w.end_class();
    w.begin_class("Ptr", 0);
    w.field("p", 14, 1);
    w.end_class();
    const auto reg = *sr::parse(w.finish());
    auto rec = [](std::uint16_t tag, std::vector<std::uint32_t> words) {
        ByteWriter b;
        b.raw16(tag);
        for (auto v : words) b.raw32(v);
        return b.bytes();
    };
    auto decode = [&](const Bytes& b) { return np::decode_graph_with_limits(b, reg, kBudgets); };
    auto empty = decode(rec(12, {0}));
    ASSERT_TRUE(empty) << empty.error().text();
    EXPECT_EQ(empty->objects[0].value.to_json().dump(), R"({"a":[]})");
    auto three = decode(rec(12, {3, 1, 2, 0xFFFFFFFFu}));
    ASSERT_TRUE(three) << three.error().text();
    EXPECT_EQ(three->objects[0].value.to_json().dump(), R"({"a":[1,2,4294967295]})");
    // The record holds a count and no elements. The message gives offset 6, just behind the count,
    // so the count is refused before any element is read.
    EXPECT_EQ(decode(rec(12, {100001})).error().text(), "graph Arr starts2: Arr.a at 6: native container count budget exceeded");
    EXPECT_EQ(decode(rec(13, {1, 2})).error().text(),
              "graph Dup starts2: ambiguous native field key Dup::m in declaring class Dup (tag 13)");
    auto null_pointer = decode(rec(14, {0}));
    ASSERT_TRUE(null_pointer) << null_pointer.error().text();
    // A null pointer adds no object, and its class tag is present in the value but null.
    EXPECT_EQ(null_pointer->objects.size(), 1u);
    EXPECT_TRUE(null_pointer->objects[0].value.pointer("/p/class_tag")->is_null());
}

namespace {

namespace nes = rvt::research::native_extensible_storage;

// ESEntity(12) with its blob pointer; Holder(13): k u32, e an embedded
// ESEntity; Pt(14): x f64; std::pair<int, Pt>(15).
const sr::Registry& entity_registry() {
    static const sr::Registry reg = [] {
        SchemaWriter w;
        w.begin_class("ESEntity", 0);
        w.field("m_blob", 14, 1);
        w.end_class();
        w.begin_class("Holder", 0);
        w.field("k", 5);
        w.field("e", 14);
        // The reference belongs to the field just written and names class 12, so Holder carries
        // the entity in place and not through a pointer.
        w.ref(12);
        w.end_class();
        w.begin_class("Pt", 0);
        w.field("x", 7);
        w.end_class();
        // The pair is an ordinary class whose name matches the type name of the map field in the
        // catalog. The entity reader finds its element types by such names.
        w.begin_class("std::pair<int, Pt>", 0);
        w.field("first", 4);
        w.field("second", 14);
        w.ref(14);
        w.end_class();
        return *sr::parse(w.finish());
    }();
    return reg;
}

constexpr std::string_view kEntityGuid = "00112233-4455-6677-8899-aabbccddeeff";

// In these tests container 0 is a single value, 1 an array and 2 a map; an unknown number is
// refused.
nes::Field es_field(std::string name, std::string type, std::uint32_t index, std::int32_t container = 0) {
    nes::Field f;
    f.name = std::move(name);
    f.type_name = std::move(type);
    f.index = index;
    f.container_type = container;
    return f;
}

// The schema lists its fields out of index order: the values are stored by index.
nes::Catalog entity_catalog() {
    nes::Schema s;
    s.guid = kEntityGuid;
    s.name = "Marks";
    s.fields = {es_field("count", "int", 1), es_field("label", "TCHAR", 0), es_field("pts", "Pt", 2, 1),
                es_field("by_n", "std::pair<int, Pt>", 3, 2)};
    // List position 1 is label, the only field with a saved spec, so the others report
    // no_saved_spec.
    s.fields[1].spec_type_id = "autodesk.spec.aec:length-2.0.1";
    nes::Catalog c;
    c.emplace(s.guid, s);
    return c;
}

// Holder k = 9 whose entity, at 26, holds label "ab", count -3, pts [1.5]
// and by_n [(4, 2.5)]: 66 bytes.
Bytes entity_record(std::int32_t discriminator = -1, bool values = true) {
    ByteWriter w;
    w.raw16(13);
    w.raw32(9);
    w.raw32(static_cast<std::uint32_t>(discriminator));
    // Only -1 is followed by an entity. With any other value the record ends after 10 bytes.
    if (discriminator != -1) return w.bytes();
    // The first three groups of the guid are stored with their low byte first, so 00112233 becomes
    // 33 22 11 00. The last eight bytes keep the order of the text.
    for (int b : {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}) w.le(b, 1);
    if (!values) return w.bytes();
    w.raw32(2);
    w.raw16('a');
    w.raw16('b');
    w.raw32(static_cast<std::uint32_t>(-3));
    w.raw32(1);
    w.raw64(std::bit_cast<std::uint64_t>(1.5));
    w.raw32(1);
    w.raw32(4);
    w.raw64(std::bit_cast<std::uint64_t>(2.5));
    return w.bytes();
}

}  // namespace

TEST(NativeGraph, ExtensibleStorageEntitiesReadWithTheirSchemas) {
    const auto catalog = entity_catalog();
    np::PlanCache cache;
    auto g = np::decode_graph_in(entity_record(), entity_registry(), kBudgets, &catalog, nullptr, cache);
    ASSERT_TRUE(g) << g.error().text();
    ASSERT_EQ(g->objects.size(), 2u);
    EXPECT_EQ(g->objects[0].value.pointer("/e/m_blob")->to_json().dump(),
              R"({"discriminator":-1,"offset":6,"schema_guid":"00112233-4455-6677-8899-aabbccddeeff","state":"serialized_present"})");
    const auto& entity = g->objects[1];
    EXPECT_EQ(entity.class_name, "ExtensibleStorageEntity");
    EXPECT_EQ(entity.class_tag, 0u);
    // The discriminator -1 read as an unsigned number takes the place of a pointer token, and the
    // edge starts at its offset, 6.
    EXPECT_EQ(entity.token, 0xFFFFFFFFu);
    EXPECT_EQ(entity.start, 26u);
    EXPECT_EQ(entity.end, 66u);
    ASSERT_EQ(g->edges.size(), 1u);
    EXPECT_EQ(g->edges[0].offset, 6u);
    EXPECT_EQ(g->edges[0].target, 1u);
    const auto json = entity.value.to_json();
    EXPECT_EQ(json["schema_name"], "Marks");
    EXPECT_EQ(json["schema_guid"], kEntityGuid);
    ASSERT_EQ(json["fields"].size(), 4u);
    // The catalog lists count first, but label has index 0 and so comes first in the result.
    const auto& label = json["fields"][0];
    EXPECT_EQ(label["name"], "label");
    EXPECT_EQ(label["raw_value"], "ab");
    EXPECT_EQ(label["start"], 26);
    // Four bytes of length and two units of two bytes take label from 26 to 34.
    EXPECT_EQ(label["end"], 34);
    EXPECT_EQ(label["unit_status"], "qualified_es_default_metric_length");
    EXPECT_EQ(label["serialized_unit_type_id"], "autodesk.unit.unit:millimeters-1.0.1");
    EXPECT_EQ(label["value_semantics"], "serialized_value");
    EXPECT_EQ(json["fields"][1]["raw_value"], -3);
    EXPECT_EQ(json["fields"][1]["unit_status"], "no_saved_spec");
    EXPECT_TRUE(json["fields"][1]["spec_type_id"].is_null());
    EXPECT_EQ(json["fields"][2]["raw_value"].dump(), R"([{"x":1.5}])");
    EXPECT_EQ(json["fields"][3]["raw_value"].dump(), R"([{"first":4,"second":{"x":2.5}}])");

    // A field the caller did not select still carries its entity.
    const std::vector<std::string> only_k{"k"};
    // The cache already holds plans from the full read above. Reusing it shows that plans for
    // different selections do not get mixed up.
    auto selected = np::decode_graph_in(entity_record(), entity_registry(), kBudgets, &catalog, &only_k, cache);
    ASSERT_TRUE(selected) << selected.error().text();
    EXPECT_EQ(selected->objects.size(), 2u);
    EXPECT_FALSE(selected->objects[0].value.get("e"));

    // An absent entity is only its discriminator.
    auto absent = np::decode_graph_in(entity_record(0), entity_registry(), kBudgets, &catalog, nullptr, cache);
    ASSERT_TRUE(absent) << absent.error().text();
    EXPECT_EQ(absent->objects.size(), 1u);
    EXPECT_EQ(*absent->objects[0].value.pointer("/e/m_blob/state")->as_str(), "serialized_absent");
}

TEST(NativeGraph, ExtensibleStorageRefusals) {
    // The change is applied to a new copy of the catalog. Its positions follow the listed order
    // and not the index: 0 is count, 1 label, 2 pts and 3 by_n.
    auto with = [](auto change) {
        auto c = entity_catalog();
        change(c.begin()->second.fields);
        return c;
    };
    using Fields = std::vector<nes::Field>;
    const std::string absent = fmt::format("graph Holder starts2: Holder.e at 26: ES entity schema catalog absent for {}", kEntityGuid);
    Bytes truncated = entity_record();
    // Cutting at 36 leaves two of the four bytes of count, which starts at 34, so label still
    // reads and the next field fails.
    truncated.resize(36);
    // A missing catalog and an empty one must give the same text. Moving count to index 4 leaves
    // index 1 unused, and moving it to 0 collides with label. Making pts a map fails because Pt is
    // not a pair. The last row ends right behind the guid, so the first value is missing at 26.
    const struct {
        Bytes record;
        std::optional<nes::Catalog> catalog;
        std::string message;
    } cases[] = {
        {entity_record(), std::nullopt, absent},
        {entity_record(), nes::Catalog{}, absent},
        {entity_record(7), entity_catalog(), "graph Holder starts2: Holder.e at 10: unqualified ES entity discriminator 7"},
        {entity_record(), with([](Fields& f) { f[0].index = 4; }), "ES field indices are not unique and contiguous"},
        {entity_record(), with([](Fields& f) { f[0].index = 0; }), "ES field indices are not unique and contiguous"},
        {entity_record(), with([](Fields& f) { f[0].type_name = "Nope"; }), "ES type absent from saved Formats registry: Nope"},
        {entity_record(), with([](Fields& f) { f[1].container_type = 1; }),
         "ES character-string array needs explicit element wrapper"},
        {entity_record(), with([](Fields& f) { f[2].container_type = 2; }), "ES map element lacks pair declaration"},
        {entity_record(), with([](Fields& f) { f[0].container_type = 5; }), "unqualified ES container 5"},
        {truncated, entity_catalog(), "truncated native field at 34"},
        {entity_record(-1, false), entity_catalog(), "truncated native field at 26"},
    };
    for (const auto& c : cases) {
        // A new cache for each row keeps a plan made under one changed catalog from reaching the
        // next.
        np::PlanCache cache;
        auto g = np::decode_graph_in(c.record, entity_registry(), kBudgets, c.catalog ? &*c.catalog : nullptr, nullptr, cache);
        EXPECT_EQ(g ? std::string("<ok>") : g.error().text(), c.message);
    }
}
