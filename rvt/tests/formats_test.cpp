/*
 * Feeds hand-built byte streams to the schema readers and checks the classes, tags, field kinds
 * and exact error texts that come back. Some tests drive the strict reader, which takes records
 * back to back and stops at the first broken rule; another drives the scan, which picks class
 * blocks out from among other bytes. Field type bytes are also decoded on their own. The tests
 * share no state and can run in any order.
 */
#include "rvt/formats.hpp"

#include <gtest/gtest.h>

#include "rvt/tests/schema_fixture.hpp"

namespace {

using namespace rvt_test;
using rvt::formats::FieldType;
using K = FieldType::Kind;

TEST(Grammar, TagsInlineBasesAndZeroTail) {
    // Class A (tag 12) with an inline base B (tag 13), then C (tag 14) based on 12.
    const Bytes b_inline = class_record("Base", 0, {}, 0);
    // The high bit of a parent reference says that the base's own record follows at once, and the
    // low 15 bits must equal the tag that record gets. Tags run up from 12 in reading order: A
    // takes 12, its nested Base 13 and C 14.
    Bytes s = grammar({class_record("A", static_cast<std::int16_t>(0x8000 + 13), {{"m_x", {std::byte{4}, std::byte{0}, std::byte{0}, std::byte{0}}}}, 0, b_inline),
                       class_record("C", 12, {}, 0)});
    s.insert(s.end(), 2, std::byte{0});
    s.insert(s.end(), 7, std::byte{0});
    auto r = rvt::formats::schema_classes(s);
    // gtest evaluates the streamed message only when the check fails, so the empty optional is not
    // dereferenced on success.
    EXPECT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.consumed, s.size());
    ASSERT_EQ(r.classes.size(), 3u);
    EXPECT_EQ(r.classes[0].name, "A");
    EXPECT_EQ(r.classes[0].tag, 12);
    EXPECT_EQ(r.classes[0].parent, 13);
    EXPECT_EQ(r.classes[1].name, "Base");
    EXPECT_EQ(r.classes[2].name, "C");
    EXPECT_EQ(r.classes[2].tag, 14);
    EXPECT_EQ(r.classes[2].parent, 12);

    // The same nested record behind a reference to 14: Base would get 13, so the read fails, and A
    // is dropped along with it.
    const Bytes wrong = grammar({class_record("A", static_cast<std::int16_t>(0x8000 + 14), {}, 0, b_inline)});
    auto w = rvt::formats::schema_classes_in(wrong, true);
    EXPECT_EQ(w.error, "inline tag 13 does not match reference 14 at 0x7");
    EXPECT_TRUE(w.classes.empty());
}

TEST(Grammar, ErrorsAndLimits) {
    auto bytes4 = [](std::uint8_t a, std::uint8_t b) { return Bytes{std::byte{a}, std::byte{b}, std::byte{0}, std::byte{0}}; };
    auto arr = [](std::uint32_t count) {
        Bytes t = {std::byte{4}, std::byte{0x10}, std::byte{0}, std::byte{0}};
        put_le32(t, count);
        return t;
    };
    struct Case {
        Bytes stream;
        std::optional<std::string> error;
    };
    // The offsets follow from the layout: separator at 0x0, name length at 0x2, the one-letter
    // name at 0x4, parent reference at 0x5, a 32-bit word at 0x7, field count at 0xb. The first
    // field then has its name length at 0xf, m_a at 0x13, its type at 0x16 and an array count at
    // 0x1a; with no fields, the GUID count sits at 0xf instead. A bad name is reported at its
    // length, hence 0x2.
    const std::vector<Case> cases = {
        {grammar({class_record("A", 0, {{"m_a", arr(65'536)}})}), std::nullopt},
        {grammar({class_record("A", 0, {{"m_a", arr(65'537)}})}), "array count 65537 at 0x1a"},
        {grammar({class_record("A", 0, {{"m_a", bytes4(4, 0x2F)}})}), "unknown modifier 0x2f at 0x16"},
        {grammar({class_record("A", 0, {}, 60'000)}), std::nullopt},
        {grammar({class_record("A", 0, {}, 60'001)}), "GUID count 60001 at 0xf"},
        {Bytes{std::byte{1}, std::byte{0}, std::byte{0}}, "record separator is not 0 at 0x0"},
        {grammar({class_record("A\x01", 0)}), "name is not ASCII at 0x2"},
    };
    for (const auto& c : cases) {
        auto r = rvt::formats::schema_classes_in(c.stream, true);
        EXPECT_EQ(r.error, c.error);
    }
    // Field counts: 2000 accepted, 2001 refused.
    for (std::uint32_t n : {2000u, 2001u}) {
        Bytes rec;
        put16(rec, 1);
        put_text(rec, "A");
        put16(rec, 0);
        put_le32(rec, 1);
        put_le32(rec, n);
        // Only the accepted count gets its fields written. For 2001 the body is skipped, because
        // the count itself must be refused before a field is read.
        for (std::uint32_t i = 0; i < n && n == 2000; ++i) {
            put_le32(rec, 2);
            put_text(rec, "ab");
            put_le32(rec, 4);
        }
        put_le32(rec, 0);
        auto r = rvt::formats::schema_classes_in(grammar({rec}), true);
        if (n == 2000) EXPECT_FALSE(r.error) << *r.error;
        else EXPECT_EQ(r.error, "field count 2001 at 0xb");
    }
    // Without GUID lists the second pass reads further and wins.
    auto no_guids = rvt::formats::schema_classes(grammar({class_record("A", 0, {}, -1), class_record("B", 0, {}, -1)}));
    EXPECT_FALSE(no_guids.error);
    EXPECT_EQ(no_guids.classes.size(), 2u);
}

TEST(FieldTypes, DecodeTable) {
    auto b = [](std::initializer_list<int> v) {
        Bytes out;
        for (int x : v) out.push_back(static_cast<std::byte>(x));
        return out;
    };
    EXPECT_EQ(FieldType::decode(b({0x0E, 0, 0, 0, 0x14, 0})).kind, K::ElementIdRef);
    // The tag's high bit is ignored: 0x8014 decodes like 0x0014, tag 20, while 21 is an ordinary
    // class reference.
    EXPECT_EQ(FieldType::decode(b({0x0E, 0, 0, 0, 0x14, 0x80})).kind, K::ElementIdRef);
    auto cref = FieldType::decode(b({0x0E, 0, 0, 0, 0x15, 0}));
    EXPECT_EQ(cref.kind, K::ClassRef);
    EXPECT_EQ(cref.tag, 21);
    auto prim = FieldType::decode(b({7, 0, 0, 0}));
    EXPECT_EQ(prim.kind, K::Primitive);
    EXPECT_EQ(prim.size, 8);
    auto arr = FieldType::decode(b({7, 0x10, 0, 0}));
    EXPECT_EQ(arr.kind, K::Array);
    EXPECT_EQ(arr.base, 7);
    // A nonzero third byte wraps the primitive and keeps the plain type as inner. Type 8 below
    // differs: 0x60 in either the second or the third byte still gives text.
    auto wrapped = FieldType::decode(b({7, 0, 2, 0}));
    ASSERT_EQ(wrapped.kind, K::Wrapped);
    EXPECT_EQ(wrapped.flags, 2);
    EXPECT_EQ(wrapped.inner->kind, K::Primitive);
    EXPECT_EQ(FieldType::decode(b({8, 0x60, 0, 0})).kind, K::Text);
    EXPECT_EQ(FieldType::decode(b({8, 0, 0x60, 0})).kind, K::Text);
    EXPECT_EQ(FieldType::decode(b({9, 0, 0, 0})).kind, K::Guid);
    EXPECT_EQ(FieldType::decode(b({0x0E, 2, 0, 0})).kind, K::Pointer);
    EXPECT_EQ(FieldType::decode(b({0x0E, 0x53, 0, 0})).kind, K::ModifiedRef);
    EXPECT_EQ(FieldType::decode(b({0x0E, 0x13, 0, 0, 5, 0, 0, 0})).kind, K::CountedRef);
    EXPECT_EQ(FieldType::decode(b({})).kind, K::Opaque);
    EXPECT_EQ(FieldType::decode(b({10, 0, 0, 0})).kind, K::Opaque);
    // The 14 before the text is its 16-bit length: std::vector<X> has 14 characters.
    auto cont = FieldType::decode(concat({b({0x0E, 0x50, 0, 0, 1, 2}), b({14, 0}), text_bytes("std::vector<X>")}));
    EXPECT_EQ(cont.kind, K::Container);
    EXPECT_EQ(cont.type_name, "std::vector<X>");
}

TEST(HeuristicScan, ClassesFieldsAndPlaceholders) {
    Bytes parent_block;  // "Grid" tag 40 with parent "Element" and a declared count of 1
    put16(parent_block, 4);
    put_text(parent_block, "Grid");
    put16(parent_block, 40 | 0x8000);
    put16(parent_block, 0);
    put16(parent_block, 7);
    put_text(parent_block, "Element");
    put16(parent_block, 9);
    put_le32(parent_block, 1);
    put_le32(parent_block, 1);
    put_le32(parent_block, 4);
    put_text(parent_block, "m_id");
    const Bytes ref = element_id_ref();
    parent_block.insert(parent_block.end(), ref.begin(), ref.end());
    const Bytes s = concat({parent_block, Bytes(4), scan_class("Wall", 41, {{"m_levelId", element_id_ref()}, {"m_height", double_type()}}),
                            Bytes(8), text_bytes("\x02\x00Ab")});
    auto t = rvt::formats::parse_schema_with_scan_limit(s);
    ASSERT_EQ(t.classes.size(), 3u);
    EXPECT_EQ(t.classes[0].name, "Grid");
    EXPECT_EQ(t.classes[0].parent, "Element");
    EXPECT_EQ(t.classes[0].parent_tag, 9);
    EXPECT_EQ(t.classes[0].declared_field_count, 1u);
    ASSERT_EQ(t.classes[0].fields.size(), 1u);
    EXPECT_EQ(t.classes[0].fields[0].field_type->kind, K::ElementIdRef);
    EXPECT_EQ(t.classes[1].name, "Wall");
    EXPECT_EQ(t.classes[1].tag, 41);
    ASSERT_EQ(t.classes[1].fields.size(), 2u);
    EXPECT_EQ(t.classes[1].fields[1].name, "m_height");
    EXPECT_EQ(t.classes[1].fields[1].field_type->kind, K::Primitive);
    // No block defines Element; it is known only as Grid's parent, so it is added as a placeholder
    // after the classes found.
    EXPECT_EQ(t.classes[2].name, "Element");
    EXPECT_TRUE(t.classes[2].placeholder);
    EXPECT_EQ(t.total_bytes, s.size());
    EXPECT_FALSE(t.truncated);
}

}  // namespace
