/*
 * Decodes small hand-built records into object graphs and checks values, edges, byte offsets and
 * the exact refusal texts. A shared registry describes three classes, and record() writes one
 * Child whose two pointers lead to the same Leaf. Its RecordSpec changes one detail at a time, so
 * a test can break a single rule and leave the rest valid. The offsets in the expected texts
 * follow from that byte layout, so a change to the schema or to record() moves them all.
 */
#include "rvt/research/native_parameters.hpp"

#include <cmath>
#include <limits>
#include <string>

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
    // Built on first use and kept for the whole run, so the returned reference stays valid. The
    // classes must keep this order: Child names its parent by tag 12, and records use 13 and 14.
    static const sr::Registry reg = [] {
        SchemaWriter w;
        w.begin_class("Parent", 0);
        w.field("x", 4);
        w.field("m_a", 5);
        w.end_class();
        w.begin_class("Child", 12);
        w.field("z", 7);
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

// The defaults describe a record that decodes: q repeats the token and class of p, so both share
// one target.
struct RecordSpec {
    double z = 1.5;
    std::uint16_t q_class = 14;
    std::uint32_t q_token = 5;
    std::size_t trailing = 0;
};

// Layout in bytes: tag 0, x 2, Parent::m_a 6, z 10, Child::m_a 18, p 19, q 25, Leaf 31, end 45.
// The parent's fields come before the child's own, and the pointer target follows the object that
// points to it.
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
    // A null token has no class word after it, so q then takes four bytes instead of six and Leaf
    // starts at 29.
    if (s.q_token) w.raw16(s.q_class);
    w.raw32(42);  // Leaf.v
    w.raw32(3);   // Leaf.s: three UTF-16 units
    for (char c : {'a', 'b', 'c'}) w.raw16(static_cast<std::uint16_t>(c));
    for (std::size_t i = 0; i < s.trailing; ++i) w.le(0, 1);
    return w.bytes();
}

// In order: field values, objects and class recursion depth, as the refusal cases below show by
// lowering one at a time.
constexpr np::GraphBudgets kBudgets{100000, 100000, 128};

// Returns "ok" on success, so a case that decodes by mistake fails the text comparison instead of
// reading an absent error.
std::string error_of(const Bytes& b, np::GraphBudgets budgets = kBudgets) {
    auto g = np::decode_graph_with_limits(b, registry(), budgets);
    return g ? std::string("ok") : g.error().text();
}

}  // namespace

TEST(NativeGraph, DecodesRootAndSharedPointerTarget) {
    auto g = np::decode_graph_with_limits(record({}), registry(), kBudgets);
    ASSERT_TRUE(g) << g.error().text();
    ASSERT_EQ(g->objects.size(), 2u);
    const auto& root = g->objects[0].value;
    // m_a is declared by both Parent and Child, so its keys carry the class name, while unique
    // names stay bare. The offsets 19 and 25 are where the pointer tokens start.
    EXPECT_EQ(root.to_json().dump(),
              R"({"Child::m_a":7,"Parent::m_a":4294967295,"p":{"class_tag":14,"offset":19,"pointer_token":5},)"
              R"("q":{"class_tag":14,"offset":25,"pointer_token":5},"x":-5,"z":1.5})");
    EXPECT_EQ(root["x"], Fv::i64(-5));
    EXPECT_EQ(g->objects[1].class_name, "Leaf");
    EXPECT_EQ(g->objects[1].token, 5u);
    EXPECT_EQ(g->objects[1].value["s"], Fv::str("abc"));
    ASSERT_EQ(g->edges.size(), 2u);
    // Both pointers carry token 5, so two edges lead to the one Leaf at index 1, whose body is in
    // the stream once.
    EXPECT_EQ(g->edges[0].target, 1u);
    EXPECT_EQ(g->edges[1].target, 1u);
    // Equal addresses show that the lookup is kept by the graph and not built anew for each call.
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
    // The offset in a text depends on the check. A NaN is reported at 18, after the eight bytes of
    // z from 10; the unknown class at 31, after its class word; the changed class at 25, where the
    // q pointer starts. With a budget of 3 the values x, Parent::m_a and z fit, and the fourth is
    // refused at its own start, 18. A depth of 1 does not cover Child together with Parent.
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
    // A double of 2e30 decodes to null without failing the record, while 1e30 below is still kept
    // as a number.
    EXPECT_TRUE(big->objects[0].value["z"].is_null());
    auto edge = np::decode_graph_with_limits(record({.z = 1e30}), registry(), kBudgets);
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->objects[0].value["z"], Fv::f64(1e30));

    // A selection keeps one key; the other fields are still read and their
    // pointers still followed.
    const std::vector<std::string> selection = {"z"};
    np::PlanCache cache;
    // q is null here, so the second object can only have been reached through p, a field that the
    // selection leaves out.
    auto g = np::decode_graph_in(record({.q_token = 0}), registry(), kBudgets, &selection, cache);
    ASSERT_TRUE(g) << g.error().text();
    EXPECT_EQ(g->objects[0].value.to_json().dump(), R"({"z":1.5})");
    ASSERT_EQ(g->objects.size(), 2u);
    EXPECT_EQ(g->objects[1].value.to_json().dump(), "{}");  // the selection holds for every object of the graph
    EXPECT_GT(cache.size(), 0u);
}

TEST(NativeGraph, ObjectFieldsWithSpans) {
    Bytes body = record({});
    // Decoding starts at 2, just past the class tag. The parent's fields are still read, or m_a
    // could not start at 18, but the last two arguments limit the spans to tag 13. The end, 31, is
    // where the Leaf body begins.
    auto o = np::decode_object_fields_spanning(body, registry(), 2, 13, kBudgets, 13, 13);
    ASSERT_TRUE(o) << o.error().text();
    ASSERT_EQ(o->spans.size(), 4u);  // only Child's own fields
    const auto* m_a = o->span(13, "m_a");
    ASSERT_TRUE(m_a);
    EXPECT_EQ(m_a->start, 18u);
    EXPECT_EQ(m_a->end, 19u);
    EXPECT_EQ(o->end, 31u);
    EXPECT_EQ(np::decode_object_fields_spanning(body, registry(), body.size() + 1, 13, kBudgets, 0, 0).error().text(),
              "native object offset outside bounded body");
    // Tags in this registry start at 12, so 11 names no class.
    EXPECT_EQ(np::decode_object_fields_spanning(body, registry(), 0, 11, kBudgets, 0, 0).error().text(),
              "native object class absent");
}

// Uses its own small registry for forms the shared one lacks: a counted array, a field name
// declared twice in one class, and a lone pointer. The tags are again 12, 13 and 14 in order of
// declaration.
TEST(NativeGraph, CursorForms) {
    SchemaWriter w;
    w.begin_class("Arr", 0);
    w.field("a", 5, 80);
    w.end_class();
    w.begin_class("Dup", 0);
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
    // No elements follow the count, yet the error is about the budget and sits at 6, right after
    // the count word. The count is thus checked before elements are read.
    EXPECT_EQ(decode(rec(12, {100001})).error().text(), "graph Arr starts2: Arr.a at 6: native container count budget exceeded");
    // Adding the class name cannot separate two fields of the same class, so the record is refused
    // instead of losing one value.
    EXPECT_EQ(decode(rec(13, {1, 2})).error().text(),
              "graph Dup starts2: ambiguous native field key Dup::m in declaring class Dup (tag 13)");
    auto null_pointer = decode(rec(14, {0}));
    ASSERT_TRUE(null_pointer) << null_pointer.error().text();
    EXPECT_EQ(null_pointer->objects.size(), 1u);
    // A null pointer still yields an object for the field, with a null class_tag, and adds no
    // second object to the graph.
    EXPECT_TRUE(null_pointer->objects[0].value.pointer("/p/class_tag")->is_null());
}
