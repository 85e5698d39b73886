// The Element part of records read against schemas built in the test: the
// fixed layout, the checks of the file's Element class, and damaged records.

#include <gtest/gtest.h>

#include "rvt/research/native_element.hpp"
#include "rvt/research/tests/native_fixtures.hpp"

namespace {

namespace ne = rvt::research::native_element;
namespace sr = rvt::research::schema_registry;
using native_fixtures::Bytes;
using native_fixtures::ByteWriter;
using native_fixtures::SchemaWriter;

// Each value but none spoils one spot of the schema, so a refusal can be traced to a single check.
enum class Flaw { none, field_count, wrapper_name, no_element };

// These numbers must agree with the order of the classes in the schema below. No tag is passed
// when a class is begun, so a class put in earlier would shift them, along with the numbers given
// to ref and the parent 15 of Wall.
constexpr std::uint16_t kWall = 16, kNote = 17;

// Tags: 12 Identifier (8-byte id), 13 ElementId, 14 DocAccess, 15 Element,
// 16 Wall (an Element), 17 Note (not one).
sr::Registry element_schema(Flaw flaw = Flaw::none) {
    SchemaWriter w;
    w.begin_class("Identifier", 0);
    w.field("m_id64", 11);
    w.end_class();
    w.begin_class(flaw == Flaw::wrapper_name ? "ElementRef" : "ElementId", 0);
    w.field("m_id", 14);
    w.ref(12);
    w.end_class();
    w.begin_class("DocAccess", 0);
    w.field("m_pDoc", 14, 3);
    w.end_class();
    w.begin_class(flaw == Flaw::no_element ? "Thing" : "Element", 0);
    for (const char* p : {"m_pParamValueSetDouble", "m_pParamValueSetInt", "m_pParamValueSetAString", "m_pParamValueSetElementId",
                          "m_geomSteps", "m_pGeomTable"})
        w.field(p, 14, 1);
    w.field("m_constrInfo", 14, 81);
    w.field("m_cellList", 14, 1);
    w.field("m_docAccess", 14);
    w.ref(14);
    // Each id field refers to tag 13, which in turn wraps tag 12 with its 8-byte number. Eight ids
    // therefore take 64 bytes in a record.
    for (const char* id : {"m_id", "m_assocLevelId", "m_famId", "m_unplacedOwnerId", "m_ownerDBViewId", "m_createdPhaseId",
                           "m_demolishedPhaseId", "m_designOptionId"}) {
        w.field(id, 14);
        w.ref(13);
    }
    w.field("m_locked", 1);
    w.field("m_moribund", 1);
    // Leaving out this last flag changes the number of fields while all the others keep their
    // names and order.
    if (flaw != Flaw::field_count) w.field("m_dummy", 1);
    w.end_class();
    w.begin_class("Wall", 15);
    w.end_class();
    w.begin_class("Note", 0);
    w.end_class();
    auto r = sr::parse(w.finish());
    EXPECT_TRUE(r) << r.error().text();
    return *r;
}

// A Wall whose double parameters point at tag 12 (token 5), with two
// constraint entries (the second token 7, tag 13), document token 9 and the
// ids 42, 7, -1, 0, 0, 3, -1, 0; locked.
Bytes wall_record(std::uint16_t tag = kWall) {
    // A token of 0 stands alone in 4 bytes, while any other pointer token is followed by a 2-byte
    // class tag. The document token is the exception and has no tag after it. The ids start at 2 +
    // 6 + 20 + 4 + 4 + 6 + 4 + 4 = 50, and the whole record has 50 + 64 + 3 = 117 bytes.
    ByteWriter w;
    w.raw16(tag);
    w.raw32(5);
    w.raw16(12);
    for (int k = 0; k < 5; ++k) w.raw32(0);
    // The number of constraint entries comes before them; the first entry is null and so has no
    // class tag.
    w.raw32(2);
    w.raw32(0);
    w.raw32(7);
    w.raw16(13);
    w.raw32(0);  // cell list
    w.raw32(9);
    for (std::int64_t id : {42, 7, -1, 0, 0, 3, -1, 0}) w.raw64(static_cast<std::uint64_t>(id));
    for (std::uint8_t flag : {1, 0, 0}) w.le(flag, 1);
    return w.bytes();
}

TEST(NativeElement, FixedLayoutOfTheBase) {
    const auto reg = element_schema();
    const auto record = wall_record();
    auto base = ne::decode_base(record, reg);
    ASSERT_TRUE(base) << base.error().text();
    EXPECT_EQ(base->class_name, "Wall");
    EXPECT_EQ(base->record_class_tag, kWall);
    // Six named pointers, two constraint entries and the cell list make nine; the document token
    // is reported on its own.
    ASSERT_EQ(base->pointers.size(), 9u);
    EXPECT_EQ(base->pointers[0].name, "m_pParamValueSetDouble");
    EXPECT_EQ(base->pointers[0].offset, 2u);
    EXPECT_EQ(base->pointers[0].token, 5u);
    EXPECT_TRUE(base->pointers[0].has_class);
    EXPECT_EQ(base->pointers[0].class_tag, 12);
    EXPECT_FALSE(base->pointers[1].has_class);
    EXPECT_EQ(base->pointers[6].name, "m_constrInfo[0]");
    EXPECT_EQ(base->pointers[7].name, "m_constrInfo[1]");
    EXPECT_EQ(base->pointers[7].class_tag, 13);
    EXPECT_EQ(base->pointers[8].name, "m_cellList");
    EXPECT_EQ(base->document_token, 9u);
    // Counted back from the end: 117 bytes less 3 flags and 64 bytes of ids gives 50.
    EXPECT_EQ(base->id_offset, record.size() - 3 - 64);
    EXPECT_EQ(base->identity_values, (std::array<std::int64_t, 8>{42, 7, -1, 0, 0, 3, -1, 0}));
    EXPECT_TRUE(base->locked);
    EXPECT_FALSE(base->moribund);
    // Wall adds no fields of its own, so the base part ends where the record ends.
    EXPECT_EQ(base->base_end, record.size());
}

// The first three cases pair a good schema with a bad record, the others a good record with a
// spoiled schema. The exact message shows which check refused it.
TEST(NativeElement, RefusedSchemasAndRecords) {
    const Bytes record = wall_record();
    const struct {
        Flaw flaw;
        Bytes record;
        std::string message;
    } cases[] = {
        {Flaw::none, {std::byte{16}}, "truncated Element base at 0"},
        {Flaw::none, wall_record(99), "unknown native class 99"},
        {Flaw::none, wall_record(kNote), "Note does not have a bounded Element ancestry"},
        {Flaw::no_element, record, "Element schema absent"},
        {Flaw::field_count, record, "unsupported Element field count"},
        {Flaw::wrapper_name, record, "unsupported ElementId wrapper"},
    };
    for (const auto& c : cases) {
        auto base = ne::decode_base(c.record, element_schema(c.flaw));
        ASSERT_FALSE(base) << c.message;
        EXPECT_EQ(base.error().text(), c.message);
    }
    // Every cut of the record, and a flag that is no boolean, is refused
    // (after the general decoder had its try), never read past its end.
    const auto reg = element_schema();
    // The cuts start at 2, where the class tag is whole and the base has no bytes yet; the
    // one-byte record is covered above.
    for (std::size_t cut = 2; cut < record.size(); ++cut)
        EXPECT_FALSE(ne::decode_base(std::span(record).first(cut), reg)) << cut;
    Bytes bad_flag = record;
    // The last byte is the third flag, m_dummy. Its value is not among the results checked above,
    // yet it must still be 0 or 1.
    bad_flag.back() = std::byte{2};
    EXPECT_FALSE(ne::decode_base(bad_flag, reg));
}

}  // namespace
