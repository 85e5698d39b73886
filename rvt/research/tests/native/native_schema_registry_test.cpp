/*
 * Writes small schema streams with SchemaWriter, parses them and checks either the classes that
 * come back or the exact refusal text. Many refusal texts carry a byte offset, so a change in the
 * layout or in where the parser stops shows up here. Tags run upward from 12 in the order in which
 * classes begin, and parents, references and lookups are checked against that numbering.
 */
#include "rvt/research/schema_registry.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rvt/research/tests/native_fixtures.hpp"

namespace sr = rvt::research::schema_registry;
using native_fixtures::Bytes;
using native_fixtures::SchemaWriter;

namespace {

// Folds success into "ok", so a stream that parses by surprise fails with a readable mismatch
// instead of reading an error that is not there.
std::string parse_error(const Bytes& b) {
    auto r = sr::parse(b);
    return r ? std::string("ok") : r.error().text();
}

}  // namespace

TEST(SchemaRegistry, EmptyAndTerminator) {
    // Eight zero bytes are a whole stream: the terminator alone, at offset 0. Seven bytes, or one
    // nonzero byte among the eight, are refused.
    Bytes zero(8, std::byte{0});
    auto r = sr::parse(zero);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(r->classes.empty());
    EXPECT_EQ(r->terminator_offset, 0u);
    EXPECT_EQ(parse_error({}), "truncated schema at 0: need 8 bytes");
    Bytes seven(7, std::byte{0});
    EXPECT_EQ(parse_error(seven), "truncated schema at 0: need 8 bytes");
    Bytes nonzero(8, std::byte{0});
    nonzero[3] = std::byte{1};
    EXPECT_EQ(parse_error(nonzero), "unsupported schema stream terminator");
    // 0x4000000 bytes are 64 MiB, so this buffer is one byte over that.
    Bytes huge(0x4000001, std::byte{0});
    EXPECT_EQ(parse_error(huge), "schema byte budget exceeded");
}

TEST(SchemaRegistry, ClassesFieldsAndLookup) {
    SchemaWriter w;
    w.begin_class("Base", 0);
    w.field("m_a", 2);
    w.end_class();
    w.begin_class("Derived", 12);
    w.field("m_list", 13, 17, 3);  // counted composite whose element is a pointer
    w.element("m_ptr", 14);
    w.ref(12);
    w.ref(12);  // the two further runs repeat the element's tag
    w.ref(12);
    w.end_class(2);
    w.begin_class("Base", 0);
    w.end_class();
    auto r = sr::parse(w.finish());
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_EQ(r->classes.size(), 3u);
    const auto& d = r->classes[1];
    EXPECT_EQ(d.tag, 13);
    EXPECT_EQ(d.parent.tag, 12);
    ASSERT_EQ(d.fields.size(), 1u);
    EXPECT_EQ(d.fields[0].references.size(), 3u);
    ASSERT_TRUE(d.fields[0].element);
    EXPECT_EQ(d.fields[0].element->name, "m_ptr");
    EXPECT_EQ(d.fields[0].element_count, 3u);
    // "Base" is defined twice, as the first and the third class; the lookup gives the first.
    EXPECT_EQ(r->named("Base")->tag, 12);
    // Compares addresses: the lookup points into the registry's own list, so its result must not
    // outlive the registry.
    EXPECT_EQ(r->named("Derived"), &r->classes[1]);
    EXPECT_EQ(r->named("Nothing"), nullptr);
    EXPECT_EQ(r->classes[0].trailer_digest, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(d.trailer_count, 2u);
    // Three parent references, the zeros of both "Base" classes included, plus three element
    // references make six.
    EXPECT_EQ(r->references_read, 6u);
}

TEST(SchemaRegistry, CompositeRunMismatch) {
    SchemaWriter bad;
    bad.begin_class("A", 0);
    bad.field("m_c", 13, 17, 3);
    bad.element("m_e", 14, 80);
    bad.ref(3);
    bad.ref(3);
    // A count of 3 calls for three equal references; 3, 3, 4 breaks the run at its last one.
    bad.ref(4);
    bad.end_class();
    EXPECT_EQ(parse_error(bad.finish()), "schema composite repeated reference mismatch at 45");
}

TEST(SchemaRegistry, Refusals) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string message;
    };
    auto cls = [](auto&& body) {
        SchemaWriter w;
        body(w);
        return w.finish();
    };
    std::vector<Case> cases;
    {
        SchemaWriter w;
        w.raw16(1);
        w.raw16(1);
        w.raw("A");
        cases.push_back({"header", w.finish(), "unsupported schema definition header at 0"});
    }
    {
        SchemaWriter w;
        w.raw16(0);
        w.raw16(0);
        cases.push_back({"empty name", w.finish(), "schema name byte budget at 4: 0"});
    }
    {
        SchemaWriter w;
        w.raw16(0);
        w.raw16(4097);
        cases.push_back({"long name", w.finish(), "schema name byte budget at 4: 4097"});
    }
    cases.push_back({"kind 15", cls([](SchemaWriter& w) {
                         w.begin_class("A", 0);
                         w.field("f", 15);
                         w.end_class();
                     }),
                     "unsupported schema descriptor 0x0000000f at 20"});
    // The descriptor holds the kind in its low byte and the modifier in the next: kind 1 with
    // modifier 5 reads 0x0501.
    cases.push_back({"modifier 5", cls([](SchemaWriter& w) {
                         w.begin_class("A", 0);
                         w.field("f", 1, 5);
                         w.end_class();
                     }),
                     "unsupported schema descriptor 0x00000501 at 20"});
    cases.push_back({"count 0", cls([](SchemaWriter& w) {
                         w.begin_class("A", 0);
                         w.field("f", 1, 16, 0);
                         w.end_class();
                     }),
                     "schema array count budget at 28"});
    cases.push_back({"count too big", cls([](SchemaWriter& w) {
                         w.begin_class("A", 0);
                         w.field("f", 1, 16, 1000001);
                         w.end_class();
                     }),
                     "schema array count budget at 28"});
    // The first class itself holds tag 12, so 13 names nothing yet. Offset 5 lies after two 16-bit
    // words and the one-letter name.
    cases.push_back({"forward", cls([](SchemaWriter& w) { w.begin_class("A", 13); }),
                     "forward/unknown schema reference 13 at 5"});
    // Bit 0x8000 announces a definition in place, which must take the next free tag. That is 13
    // here, so 14 is refused.
    cases.push_back({"nonsequential", cls([](SchemaWriter& w) { w.begin_class("A", 0x8000 | 14); }),
                     "nonsequential schema definition tag 14 at 5"});
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.bytes), c.message) << c.name;
}

TEST(SchemaRegistry, InlineDefinitionGetsNextTag) {
    SchemaWriter w;
    w.begin_class("Outer", 0);
    w.field("m_p", 14);
    w.ref(0x8000 | 13);
    w.begin_class_body("Inner", 12);  // parent: the class being read
    w.end_class();
    w.end_class();
    auto r = sr::parse(w.finish());
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_EQ(r->classes.size(), 2u);
    // Outer comes first although Inner, read in the middle of it, ends earlier: a class takes its
    // tag and place when it begins.
    EXPECT_EQ(r->classes[0].name, "Outer");
    EXPECT_EQ(r->classes[1].name, "Inner");
    EXPECT_EQ(r->classes[1].tag, 13);
}
